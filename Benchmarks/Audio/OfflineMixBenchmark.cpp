#include "Audio/OfflineRenderJob.h"
#include "Audio/ParameterOnlyProcessor.h"
#include "Audio/WavAudioWriter.h"
#include "GeneratedSession.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"

#include "BenchmarkFiles.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

// Offline mix of 64 stereo 48 kHz 24-bit WAV files of 60 s into one stereo 24-bit WAV through
// an OfflineRenderJob: one track holding one clip per file over the whole minute, and a chain
// of one gain stage of 1/64, so the result is the average of the inputs (what `sox -m` and
// ecasound's "-z:mixmode,avg" write). Each iteration opens the 64 files afresh (new
// AudioFiles, new mappings: what a whole process does) and renders; the page cache is warm.
//
// The inputs are written on first use into a temporary folder deleted at exit; set
// BRINDLEMOOR_BENCH_DIR to keep them there between runs. The last mix is kept there as
// "mix-brindlemoor.wav" so that scripts/bench-peers can compare it with the peers' mixes.

namespace
{
constexpr int sampleRate = 48000;
constexpr int channels = 2;
constexpr int fileCount = 64;
constexpr int64_t fileLength = (int64_t) sampleRate * 60;

/** Scales the block by 1/64: the average of the 64 clips the track sums. */
class AverageOf64 final : public ParameterOnlyProcessor
{
public:
    const juce::String getName() const override { return "AverageOf64"; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        buffer.applyGain (1.0f / (float) fileCount);
    }
};

class MixInputs
{
public:
    static MixInputs& get()
    {
        static MixInputs instance;
        return instance;
    }

    ~MixInputs()
    {
        if (ownsFolder)
            folder.deleteRecursively();
    }

    bool isReady() const { return ready; }
    const std::vector<juce::File>& getInputs() const { return inputs; }
    juce::File getOutput() const { return folder.getChildFile ("mix-brindlemoor.wav"); }

private:
    MixInputs()
    {
        folder = benchsupport::mediaFolder ("brindlemoor-mix-bench", ownsFolder);

        // Plain PCM WAVs (stereo needs no extensible header), so every peer reads them.
        constexpr int64_t expectedBytes = fileLength * channels * 3;
        ready = true;
        for (int i = 0; i < fileCount; ++i)
        {
            const auto file = folder.getChildFile ("mix-input-" + juce::String (i + 1).paddedLeft ('0', 2) + ".wav");
            if (file.getSize() < expectedBytes &&
                ! benchsupport::writeWav24 (file, channels, sampleRate, fileLength, benchsupport::noise (100 + i, 0.9f)))
                ready = false;
            inputs.push_back (file);
        }
    }

    juce::File folder;
    bool ownsFolder = false;
    bool ready = false;
    std::vector<juce::File> inputs;
};

/** Opens the inputs and renders their average; false when a file did not open or the job
    did not write the output. */
bool mixOnce (const std::vector<juce::File>& inputs, const juce::File& output, AverageOf64& average)
{
    auto track = std::make_shared<AudioTrack> ("Mix");
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (const auto& input : inputs)
    {
        auto audioFile = AudioFile::get (input);
        if (audioFile == nullptr || audioFile->getLengthInSamples() != fileLength)
            return false;
        clips.push_back (AudioClip::create (audioFile, 0, 0, fileLength));
    }
    track->replaceClips (std::move (clips));

    output.deleteFile();
    OfflineRenderJob job (std::make_unique<WavAudioWriter> (24), track, 0, fileLength, false,
                          std::vector<juce::AudioProcessor*> {&average}, (double) sampleRate, channels, output,
                          nullptr);
    job.startThread();
    job.waitForThreadToExit (-1);
    return output.getSize() >= fileLength * channels * 3;
}

void BM_OfflineMixOf64StereoFilesOf60s (benchmark::State& state)
{
    const bench::DiscardingLogger logger;
    auto& media = MixInputs::get();
    if (! media.isReady())
        return state.SkipWithError ("could not write the mix inputs");

    AverageOf64 average;
    average.setPlayConfigDetails (channels, channels, sampleRate, 512);
    average.prepareToPlay (sampleRate, 512);

    for (auto _ : state)
        if (! mixOnce (media.getInputs(), media.getOutput(), average))
            return state.SkipWithError ("the mix failed");

    state.counters["x_real_time"] =
        benchmark::Counter ((double) state.iterations() * (double) fileLength / sampleRate, benchmark::Counter::kIsRate);
    state.SetBytesProcessed (state.iterations() * fileCount * fileLength * channels * 3);
}
BENCHMARK (BM_OfflineMixOf64StereoFilesOf60s)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
/** Opening the 64 inputs afresh (checks, mapping, peak file found in the cache), the part of
    a mix's whole process before the first block is rendered. */
void BM_OpenThe64MixInputs (benchmark::State& state)
{
    const bench::DiscardingLogger logger;
    auto& media = MixInputs::get();
    if (! media.isReady())
        return state.SkipWithError ("could not write the mix inputs");

    for (auto _ : state)
    {
        std::vector<std::shared_ptr<AudioFile>> opened;
        for (const auto& input : media.getInputs())
            opened.push_back (AudioFile::get (input));
        if (std::any_of (opened.begin(), opened.end(),
                         [] (const auto& f) { return f == nullptr || f->getLengthInSamples() != fileLength; }))
            return state.SkipWithError ("an input did not open");
    }
}
BENCHMARK (BM_OpenThe64MixInputs)->Unit (benchmark::kMillisecond)->UseRealTime();

// One mix alone, for scripts/bench-peers, which times whole processes: this one's start, the
// opening of the 64 files, the mix and the written WAV, as a peer's run does.
BENCHMARK (BM_OfflineMixOf64StereoFilesOf60s)
    ->Name ("BM_OfflineMixOf64StereoFilesOf60sOnce")
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->UseRealTime();
} // namespace
