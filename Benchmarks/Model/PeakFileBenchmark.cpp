#include "Model/PeakFile.h"
#include "Model/PeakFileBuilder.h"

#include "BenchmarkFiles.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// Peak building over a one-hour stereo 48 kHz 24-bit WAV (about 1 GB), from a mapping already
// faulted in and from a fresh one, the raw read of the same file for comparison, and opening a peak file and reading one 2000-pixel view per level.
//
// The WAV is written on first use into a fresh temporary folder that is deleted at exit; set
// BRINDLEMOOR_BENCH_DIR to a folder to write it there instead and keep it between runs.

namespace
{
constexpr int sampleRate = 48000;
constexpr int channels = 2;
constexpr juce::int64 lengthInSamples = (juce::int64) sampleRate * 3600;
constexpr int viewWidthPixels = 2000;

class BenchmarkMedia
{
public:
    static BenchmarkMedia& get()
    {
        static BenchmarkMedia instance;
        return instance;
    }

    const juce::File& getAudio() const { return audio; }
    const juce::File& getPeak() const { return peak; }
    juce::MemoryMappedAudioFormatReader& getReader() { return *reader; }
    bool isReady() const { return reader != nullptr; }

    ~BenchmarkMedia()
    {
        reader.reset();
        if (ownsFolder)
            folder.deleteRecursively();
    }

private:
    BenchmarkMedia()
    {
        folder = benchsupport::mediaFolder ("brindlemoor-bench", ownsFolder);

        audio = folder.getChildFile ("one-hour-stereo-48k-24bit.wav");
        peak = folder.getChildFile ("one-hour-stereo-48k-24bit.peak");

        if (! openReader())
        {
            writeAudio();
            openReader();
        }
        if (reader != nullptr)
            PeakFileBuilder().build (*reader, peak);
    }

    bool openReader()
    {
        juce::WavAudioFormat wav;
        reader.reset (audio.existsAsFile() ? wav.createMemoryMappedReader (audio) : nullptr);
        if (reader == nullptr || reader->lengthInSamples != lengthInSamples || (int) reader->numChannels != channels ||
            reader->bitsPerSample != 24 || ! reader->mapEntireFile())
        {
            reader.reset();
            return false;
        }
        return true;
    }

    void writeAudio()
    {
        // One second of noise, shaped by a slowly changing gain so blocks differ.
        juce::Random random (42);
        auto noise = std::make_shared<juce::AudioBuffer<float>> (channels, sampleRate);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < sampleRate; ++i)
                noise->setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        benchsupport::writeWav24 (audio, channels, sampleRate, (int64_t) sampleRate * 3600,
                                  [noise] (juce::AudioBuffer<float>& chunk, int64_t start, int count)
                                  {
                                      for (int i = 0; i < count; ++i)
                                      {
                                          const auto n = start + i;
                                          const auto second = (int) (n / sampleRate);
                                          const auto position = (int) (n % sampleRate);
                                          const auto from = (float) (second % 10) / 10.0f;
                                          const auto to = (float) ((second + 1) % 10) / 10.0f;
                                          const auto gain = from + (to - from) * (float) position / (float) sampleRate;
                                          for (int c = 0; c < chunk.getNumChannels(); ++c)
                                              chunk.setSample (c, i, noise->getSample (c, position) * gain);
                                      }
                                  });
    }

    juce::File folder, audio, peak;
    bool ownsFolder = false;
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader;
};

void setAudioCounters (benchmark::State& state)
{
    const auto bytes = (int64_t) BenchmarkMedia::get().getAudio().getSize();
    state.SetBytesProcessed (state.iterations() * bytes);
    state.counters["x_real_time"] = benchmark::Counter (
        (double) state.iterations() * (double) lengthInSamples / sampleRate, benchmark::Counter::kIsRate);
}

//==============================================================================
void BM_RawReadOfTheWav (benchmark::State& state)
{
    auto& media = BenchmarkMedia::get();
    if (! media.isReady())
        return state.SkipWithError ("could not write the benchmark WAV");

    std::vector<char> chunk (1 << 20);
    for (auto _ : state)
    {
        juce::FileInputStream in (media.getAudio());
        int64_t total = 0;
        for (int n; (n = in.read (chunk.data(), (int) chunk.size())) > 0;)
            total += n;
        benchmark::DoNotOptimize (total);
    }
    setAudioCounters (state);
}
BENCHMARK (BM_RawReadOfTheWav)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

void BM_BuildPeaksOfOneHourStereo24Bit (benchmark::State& state)
{
    auto& media = BenchmarkMedia::get();
    if (! media.isReady())
        return state.SkipWithError ("could not write the benchmark WAV");

    const auto target = media.getPeak().getSiblingFile ("built.peak");
    for (auto _ : state)
        if (! PeakFileBuilder().build (media.getReader(), target))
            return state.SkipWithError ("build failed");
    setAudioCounters (state);
    target.deleteFile();
}
BENCHMARK (BM_BuildPeaksOfOneHourStereo24Bit)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

/** The same build from a reader and mapping made afresh in each timed iteration, as when a
    file is opened for the first time: the pages are in the page cache but not yet in this
    process's mapping. */
void BM_BuildPeaksOfOneHourStereo24BitFreshMapping (benchmark::State& state)
{
    auto& media = BenchmarkMedia::get();
    if (! media.isReady())
        return state.SkipWithError ("could not write the benchmark WAV");

    const auto target = media.getPeak().getSiblingFile ("built-fresh.peak");
    for (auto _ : state)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader (wav.createMemoryMappedReader (media.getAudio()));
        if (reader == nullptr || ! reader->mapEntireFile() || ! PeakFileBuilder().build (*reader, target))
            return state.SkipWithError ("build failed");
    }
    setAudioCounters (state);
    target.deleteFile();
}
BENCHMARK (BM_BuildPeaksOfOneHourStereo24BitFreshMapping)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

/** One build as a whole process makes it, for timing the process beside `cat` of the same file
    (scripts/bench-peers): opens the WAV already written to BRINDLEMOOR_BENCH_DIR, maps it,
    builds its peak file once and writes it; nothing else (the media class above would build
    the peaks once more on the way). Skipped when the WAV is not there. */
void BM_BuildPeaksOfOneHourStereo24BitOnce (benchmark::State& state)
{
    bool ownsFolder = false;
    const auto folder = benchsupport::mediaFolder ("brindlemoor-bench", ownsFolder);
    const auto audio = folder.getChildFile ("one-hour-stereo-48k-24bit.wav");
    const auto target = folder.getChildFile ("built-once.peak");
    if (ownsFolder)
        folder.deleteRecursively();
    if (ownsFolder || ! audio.existsAsFile())
        return state.SkipWithError ("no WAV in BRINDLEMOOR_BENCH_DIR: run BM_BuildPeaksOfOneHourStereo24Bit first");

    for (auto _ : state)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader (wav.createMemoryMappedReader (audio));
        if (reader == nullptr || ! reader->mapEntireFile() || ! PeakFileBuilder().build (*reader, target))
            return state.SkipWithError ("build failed");
    }
    target.deleteFile();
}
BENCHMARK (BM_BuildPeaksOfOneHourStereo24BitOnce)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();

/** Opens the peak file and reads the blocks of a 2000-pixel view drawn at the level's own
    resolution (one block per pixel), from a quarter into the file. */
void BM_OpenAndReadA2000PixelView (benchmark::State& state)
{
    auto& media = BenchmarkMedia::get();
    if (! media.isReady())
        return state.SkipWithError ("could not write the benchmark WAV");

    const auto samplesPerBlock = (uint32_t) state.range (0);
    const auto span = (uint64_t) samplesPerBlock * viewWidthPixels;
    const auto start =
        std::min<uint64_t> (lengthInSamples / 4, lengthInSamples - std::min<uint64_t> (span, lengthInSamples));

    std::vector<PeakFile::PeakBlock> blocks;
    for (auto _ : state)
    {
        const auto peak = PeakFile::open (media.getPeak());
        if (peak == nullptr ||
            ! peak->readBlocksForRange (peak->getBestResolution (samplesPerBlock), start, start + span, blocks))
            return state.SkipWithError ("peak file did not open or read");
        benchmark::DoNotOptimize (blocks.data());
    }
    state.counters["blocks"] = (double) blocks.size() / channels;
}
BENCHMARK (BM_OpenAndReadA2000PixelView)->Arg (128)->Arg (1024)->Arg (65536)->Unit (benchmark::kMicrosecond);

void BM_ReadA2000PixelViewFromAnOpenFile (benchmark::State& state)
{
    auto& media = BenchmarkMedia::get();
    const auto peak = media.isReady() ? PeakFile::open (media.getPeak()) : nullptr;
    if (peak == nullptr)
        return state.SkipWithError ("peak file did not open");

    const auto samplesPerBlock = (uint32_t) state.range (0);
    const auto span = (uint64_t) samplesPerBlock * viewWidthPixels;
    const auto start =
        std::min<uint64_t> (lengthInSamples / 4, lengthInSamples - std::min<uint64_t> (span, lengthInSamples));

    std::vector<PeakFile::PeakBlock> blocks;
    for (auto _ : state)
    {
        peak->readBlocksForRange (samplesPerBlock, start, start + span, blocks);
        benchmark::DoNotOptimize (blocks.data());
    }
}
BENCHMARK (BM_ReadA2000PixelViewFromAnOpenFile)->Arg (128)->Arg (1024)->Arg (65536)->Unit (benchmark::kMicrosecond);
} // namespace
