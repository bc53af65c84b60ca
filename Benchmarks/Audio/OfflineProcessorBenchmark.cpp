#include "Audio/OfflineRenderJob.h"
#include "Audio/PluginRuntimeFactory.h"
#include "Audio/TrackChainPreviewPlayer.h"
#include "Audio/WavAudioWriter.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/TrackPluginList.h"

#include "AllocationCounting.h"
#include "BenchmarkFiles.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

// The offline processor's chain of three stereo zam-plugins, a dynamics chain (ZamCompX2,
// ZamGateX2, ZaMultiCompX2, from Debian's zam-plugins in /usr/lib/vst3), on a stereo track
// of 60 s of 24-bit noise in four clips:
// - the preview's device callback, 512 samples at 48 kHz (goal: at most 25 % of the
//   10.67 ms period, no allocation, no lock wait);
// - Apply as a grouped render of the 60 s through an OfflineRenderJob into a 24-bit WAV
//   (goal: at least 20 times real time).
//
//   taskset -c 3 build/release/Benchmarks/AudioBenchmarks --benchmark_filter=OfflineProcessor
//
// Counters: period_percent (mean callback time over the period), allocations (the host's on
// the callback thread, over every measured block), plugin_allocations (the plug-ins' own,
// inside their processing, out of the host's reach), x_real_time (audio seconds rendered per
// wall-clock second). The callback takes no lock of its own: the preview's state is handed
// over through two atomics; each plug-in's callback lock is taken as the live graph takes
// it and nothing else holds it here.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int64_t trackLength = (int64_t) sampleRate * 60;

class ChainMedia
{
public:
    static ChainMedia& get()
    {
        static ChainMedia instance;
        return instance;
    }

    ~ChainMedia()
    {
        track.reset();
        file.reset();
        if (ownsFolder)
            folder.deleteRecursively();
    }

    juce::String error;
    juce::File folder;
    std::shared_ptr<AudioTrack> track;

    /** Fresh processors of the chain, prepared for the block size. */
    std::vector<PluginProcessorHandle> makeChain()
    {
        std::vector<PluginProcessorHandle> chain;
        TrackPluginList list;
        for (const auto* name : {"ZamCompX2", "ZamGateX2", "ZaMultiCompX2"})
        {
            const auto path = "/usr/lib/vst3/" + juce::String (name) + ".vst3";
            list.append ({"VST3:" + path, name, "Damien Zammit", path, PluginFileFormat::VST3}, ChannelsFormat::Stereo);
        }
        for (const auto& instance : list.getInstances())
        {
            auto made = factory.createProcessor (instance, sampleRate, blockSize);
            if (! made.wasSuccessful())
            {
                error = made.errorMessage;
                return {};
            }
            chain.push_back (std::move (made.processor));
        }
        return chain;
    }

private:
    ChainMedia()
    {
        folder = benchsupport::mediaFolder ("brindlemoor-offline-processor-bench", ownsFolder);
        const auto wav = folder.getChildFile ("noise-60s-stereo-24bit.wav");
        if (! wav.existsAsFile()
            && ! benchsupport::writeWav24 (wav, 2, sampleRate, trackLength, benchsupport::noise (11, 0.3f)))
        {
            error = "could not write the source";
            return;
        }
        file = AudioFile::get (wav);
        benchmark::DoNotOptimize (file->read (0, trackLength).getMagnitude (0, (int) trackLength)); // warm pages

        track = std::make_shared<AudioTrack> ("Dialogue");
        track->setFormat (ChannelsFormat::Stereo);
        std::vector<std::shared_ptr<AudioClip>> clips;
        for (int i = 0; i < 4; ++i)
            clips.push_back (AudioClip::create (file, trackLength / 4 * i, trackLength / 4 * i, trackLength / 4 * (i + 1)));
        track->replaceClips (clips);
    }

    bool ownsFolder = false;
    std::shared_ptr<AudioFile> file;
    PluginRuntimeFactory factory;
};

std::vector<juce::AudioProcessor*> pointersOf (const std::vector<PluginProcessorHandle>& chain)
{
    std::vector<juce::AudioProcessor*> pointers;
    for (const auto& p : chain)
        pointers.push_back (p.get());
    return pointers;
}

void BM_OfflineProcessorPreviewCallback (benchmark::State& state)
{
    auto& media = ChainMedia::get();
    auto chain = media.makeChain();
    if (! media.error.isEmpty() || chain.empty())
    {
        state.SkipWithError (media.error.toRawUTF8());
        return;
    }

    TrackChainPreviewPlayer player;
    juce::AudioBuffer<float> outputs (2, blockSize);
    const benchsupport::ScopedThreadWatch watch;
    int64_t allocations = 0, pluginAllocations = 0;
    double seconds = 0.0;
    int64_t blocks = 0;

    for (auto _ : state)
    {
        if (! player.isPlaying())
        {
            state.PauseTiming();
            player.start (media.track, 0, trackLength, true, pointersOf (chain), 2, blockSize);
            state.ResumeTiming();
        }
        const auto before = benchsupport::threadAllocationCount;
        const auto pluginBefore = benchsupport::pluginCallAllocationCount.load();
        const auto start = std::chrono::steady_clock::now();
        player.renderDeviceBlock (outputs.getArrayOfWritePointers(), 2, blockSize);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        allocations += benchsupport::threadAllocationCount - before;
        pluginAllocations += benchsupport::pluginCallAllocationCount.load() - pluginBefore;
        ++blocks;
    }
    player.stop();

    const double period = blockSize / sampleRate;
    state.counters["period_percent"] = blocks > 0 ? 100.0 * seconds / (double) blocks / period : 0.0;
    state.counters["allocations"] = (double) (allocations - pluginAllocations);
    state.counters["plugin_allocations"] = (double) pluginAllocations;
    state.counters["counting"] = watch.isWatching() ? 1.0 : 0.0;
}
BENCHMARK (BM_OfflineProcessorPreviewCallback)->Unit (benchmark::kMicrosecond);


/** Collects the job's end on the message thread. */
struct EndListener final : IOfflineProcessorListener
{
    void onPreviewFinished() override {}
    void onRenderProgress (float) override {}
    void onRenderFinished() override { ended = true; }
    void onRenderError (const juce::String& message) override
    {
        error = message;
        ended = true;
    }
    bool ended = false;
    juce::String error;
};

void BM_OfflineProcessorApply60sStereo (benchmark::State& state)
{
    auto& media = ChainMedia::get();
    if (! media.error.isEmpty())
    {
        state.SkipWithError (media.error.toRawUTF8());
        return;
    }
    const auto output = media.folder.getChildFile ("apply-render.wav");
    double wall = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto chain = media.makeChain();
        EndListener listener;
        OfflineRenderJob job (std::make_unique<WavAudioWriter> (24), media.track, 0, trackLength, true,
                              pointersOf (chain), sampleRate, 2, output, &listener);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        job.startThread();
        while (! listener.ended)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        wall += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        if (listener.error.isNotEmpty())
            state.SkipWithError (listener.error.toRawUTF8());
        job.cancelAndWait();
        output.deleteFile();
        state.ResumeTiming();
    }
    state.counters["x_real_time"] = wall > 0.0 ? (double) state.iterations() * 60.0 / wall : 0.0;
}
BENCHMARK (BM_OfflineProcessorApply60sStereo)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
} // namespace
