#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"

#include "BenchmarkFiles.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// The cost of AudioTrack::renderInto for one 512-sample stereo block at 48 kHz: a track whose
// 10-second view holds 1, 10 or 100 clips of one 24-bit stereo file, joined by crossfades,
// with a fade-in on the first and a fade-out on the last clip; optionally every clip with a
// moving clip-gain curve. Each iteration renders the next block of the view, wrapping
// around. The file's pages are read before timing, so disk reads are not measured.
//
// Counters: time_per_block (CPU time per block), and x_real_time (seconds of audio rendered
// per CPU second).

namespace
{
constexpr int sampleRate = 48000;
constexpr int channels = 2;
constexpr int blockSize = 512;
constexpr int64_t viewLength = (int64_t) sampleRate * 10;
constexpr int64_t handle = sampleRate;                  // source before the first clip
constexpr int64_t fileLength = viewLength + 2 * handle; // and after the last one

class RenderMedia
{
public:
    static RenderMedia& get()
    {
        static RenderMedia instance;
        return instance;
    }

    const std::shared_ptr<AudioFile>& getFile() const { return audioFile; }

    ~RenderMedia()
    {
        audioFile.reset();
        folder.deleteRecursively();
    }

private:
    RenderMedia()
    {
        folder = benchsupport::makeTemporaryFolder ("brindlemoor-render-bench");
        const auto wav = folder.getChildFile ("stereo-48k-24bit.wav");
        if (! benchsupport::writeWav24 (wav, channels, sampleRate, fileLength, benchsupport::noise (11, 0.5f)))
            return;

        audioFile = AudioFile::get (wav);

        // Warm pages: touch the whole mapped file once.
        if (audioFile != nullptr)
            benchmark::DoNotOptimize (audioFile->read (0, fileLength).getMagnitude (0, (int) fileLength));
    }

    juce::File folder;
    std::shared_ptr<AudioFile> audioFile;
};

/** Clips tiling the view, each reading the file where the view reads it, crossfaded to its
    neighbours over up to 50 ms. */
std::unique_ptr<AudioTrack> makeTrack (int clipCount, bool withClipGainCurves)
{
    auto track = std::make_unique<AudioTrack> ("Bench");
    const auto& file = RenderMedia::get().getFile();
    const auto clipLength = viewLength / clipCount;
    const auto half = std::min<int64_t> (clipLength / 4, sampleRate / 20);

    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i < clipCount; ++i)
    {
        const auto start = i * clipLength;
        auto clip = AudioClip::create (file, handle + start, start, start + clipLength);
        if (withClipGainCurves)
        {
            ClipGainEnvelope curve;
            curve.setInternalPoints ({{0, 0.6f}, {clipLength / 3, 0.8f}, {clipLength - 1, 0.7f}});
            clip->setClipGainEnvelope (curve);
        }
        clips.push_back (clip);
    }
    clips.front()->setFadeInLength (std::min<int64_t> (clipLength / 4, 4800), FadeCurveType::ExponentialOut, 2.0f);
    clips.back()->setFadeOutLength (std::min<int64_t> (clipLength / 4, 4800), FadeCurveType::ExponentialIn, 2.0f);
    track->replaceClips (clips);

    for (int i = 0; i + 1 < clipCount; ++i)
        track->addOrUpdateCrossfade (TrackCrossfade (clips[(size_t) i]->getId(), clips[(size_t) i + 1]->getId(),
                                                     (i + 1) * clipLength, half, FadeCurveType::ConstantPower, 2.0f));
    return track;
}

void BM_RenderTrackBlock (benchmark::State& state)
{
    if (RenderMedia::get().getFile() == nullptr)
        return state.SkipWithError ("could not write the benchmark WAV");

    const auto clipCount = (int) state.range (0);
    const auto track = makeTrack (clipCount, state.range (1) != 0);
    if ((int) track->getCrossfades().size() != clipCount - 1)
        return state.SkipWithError ("crossfades were refused");

    juce::AudioBuffer<float> output (channels, blockSize);
    juce::AudioBuffer<float> scratch;

    // One pass over the view first: the scratch grows and the pages are touched.
    for (int64_t t = 0; t + blockSize <= viewLength; t += blockSize)
        track->renderInto (output, scratch, t, true);

    int64_t blockStart = 0;
    for (auto _ : state)
    {
        track->renderInto (output, scratch, blockStart, true);
        benchmark::DoNotOptimize (output.getReadPointer (0));
        benchmark::ClobberMemory();

        blockStart += blockSize;
        if (blockStart + blockSize > viewLength)
            blockStart = 0;
    }

    const auto blocks = (double) state.iterations();
    state.counters["time_per_block"] =
        benchmark::Counter (blocks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_real_time"] = benchmark::Counter (blocks * blockSize / sampleRate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_RenderTrackBlock)
    ->ArgNames ({"clips", "gainCurves"})
    ->ArgsProduct ({{1, 10, 100}, {0, 1}})
    ->Unit (benchmark::kMicrosecond);
} // namespace
