#include "Gui/Components/Track/AudioClip/WaveformPaintStrategy.h"

#include "Automation/VolumeDbCurve.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/PeakCacheManager.h"

#include "AllocationCounting.h"
#include "BenchmarkFiles.h"

#include <benchmark/benchmark.h>

// One 2,000 x 80 px stereo clip painted into a software image from a one-hour 48 kHz stereo
// file: from the peak file at 128, 1,024 and 65,536 samples per pixel and at full width (the
// whole hour), from the samples at 1, 64 and 127 samples per pixel, and each of those with
// 200 gain points and both fades. The file and its peak file are made once per process
// (kept between runs in BRINDLEMOOR_BENCH_DIR).
//
// Counters: allocs_per_paint (allocations of one paint), sample_reads_per_paint.

namespace
{
constexpr int64_t oneHour = 3600 * 48000;
constexpr int paintWidth = 2000;
constexpr int paintHeight = 80;

struct WaveformBenchMedia
{
    WaveformBenchMedia()
    {
        folder = benchsupport::mediaFolder ("brindlemoor-waveform-bench", ownsFolder);
        PeakCacheManager::get().setResolvePeakStorageTargetFn (
            [dir = folder] (const juce::File& audio, const std::optional<juce::String>&) {
                return std::optional<PeakCacheManager::PeakStorageTarget> (
                    { dir.getChildFile (audio.getFileNameWithoutExtension() + ".peak"), "bench:" + audio.getFullPathName() });
            });
        const auto wav = folder.getChildFile ("one-hour-stereo.wav");
        if (! wav.existsAsFile() && ! benchsupport::writeWav24 (wav, 2, 48000.0, oneHour, benchsupport::noise (7, 0.8f)))
            return;
        file = AudioFile::get (wav);
    }

    ~WaveformBenchMedia()
    {
        file.reset();
        PeakCacheManager::get().setResolvePeakStorageTargetFn ({});
        if (ownsFolder)
            folder.deleteRecursively();
    }

    juce::File folder;
    bool ownsFolder = false;
    std::shared_ptr<AudioFile> file;
};

WaveformBenchMedia& media()
{
    static WaveformBenchMedia instance;
    return instance;
}

/** args: visible samples per pixel (0: the whole hour), 1 for 200 gain points and both fades. */
void BM_WaveformPaint2000x80Stereo (benchmark::State& state)
{
    auto& bench = media();
    if (bench.file == nullptr || bench.file->getPeakFile() == nullptr)
    {
        state.SkipWithError ("the one-hour file or its peak file could not be made");
        return;
    }

    const auto visible = state.range (0) == 0 ? oneHour : state.range (0) * paintWidth;
    const auto clip = AudioClip::create (bench.file, 0, 0, oneHour);
    if (state.range (1) != 0)
    {
        ClipGainEnvelope envelope;
        envelope.setClipStartSample (0);
        std::vector<ClipGainPoint> points;
        for (int i = 0; i < 200; ++i)
            points.push_back ({ (int64_t) i * (visible / 200), VolumeDbCurve::dbToNormalized (i % 2 == 0 ? -12.0f : 3.0f) });
        envelope.setPoints (points);
        clip->setClipGainEnvelope (envelope);
        clip->setFadeInLength (visible / 4, FadeCurveType::ExponentialOut, 2.0f);
        clip->setFadeOutLength (visible / 4, FadeCurveType::ConstantPower, 2.0f);
    }

    int64_t reads = 0;
    WaveformPaintStrategy strategy ([&reads] (const AudioClip& c, juce::AudioBuffer<float>& into, int64_t offset, int64_t length) {
        ++reads;
        c.readInto (into, offset, length);
    });
    juce::Image image (juce::Image::ARGB, paintWidth, paintHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) paintWidth, (float) paintHeight);
    const ClipContentLayout layout { bounds, bounds.withHeight (0.0f), bounds, 9.0f };

    int64_t allocations = 0;
    for (auto _ : state)
    {
        const auto before = benchsupport::allocationCount.load();
        benchsupport::countAllocations = true;
        strategy.paint (g, layout, *clip, juce::Colour (0xff63a129), 1.0f, 0, visible, std::nullopt, true, std::nullopt);
        benchsupport::countAllocations = false;
        allocations += benchsupport::allocationCount.load() - before;
    }
    state.counters["allocs_per_paint"] = benchmark::Counter ((double) allocations / (double) state.iterations());
    state.counters["sample_reads_per_paint"] = benchmark::Counter ((double) reads / (double) state.iterations());
}
BENCHMARK (BM_WaveformPaint2000x80Stereo)
    ->ArgNames ({ "spp", "gain_and_fades" })
    ->ArgsProduct ({ { 128, 1024, 65536, 0, 1, 64, 127 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
} // namespace
