#include "../Persistence/GeneratedProjectFolder.h"
#include "App/BrindlemoorApplication.h"
#include "App/MainComponent.h"
#include "Audio/AudioOutputManager.h"
#include "Audio/Transport.h"
#include "Model/Edit.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>

// Playback of 128 audio tracks (40 clips each, 100 volume lanes) through the JACK device for
// the benchmark's argument in seconds, with the main window open, as a person would play a
// session. Reports the UI refresh tick's cost from its own timing log
// (DEBUG_PLAYBACK_UI_REFRESH_TIMING, read once, so it must be set when the program starts):
// the largest time one listener took in one tick, and the largest sum over the listeners of
// their largest times within one two-second report, which bounds every tick of that report
// from above. Goal: every tick at most 2 ms. These are wall-clock times: on a busy machine
// a tick during which the scheduler runs another thread counts in full. Also counts, over
// the played seconds, the device blocks that repeated the previous one because the render
// worker was late (goal: none), those that played silence, and the blocks the worker
// rendered.
//
// Needs an X display and a JACK server (for example the dummy driver):
//   jackd -n bench -S -d dummy -r 48000 -p 512 &
//   export JACK_DEFAULT_SERVER=bench DEBUG_PLAYBACK_UI_REFRESH_TIMING=1
//   taskset -c 2-3 xvfb-run -a build/release/Benchmarks/AppBenchmarks --benchmark_filter=Playback

namespace
{
GeneratedProjectFolder& playbackProject()
{
    generatedproject::Shape shape;
    shape.tracks = 7 + 21 + 128;
    shape.clips = 128 * 40;
    static GeneratedProjectFolder instance (shape, "PlaybackWindow");
    return instance;
}

class PlaybackApplication final : public BrindlemoorApplication
{
protected:
    void quitProcess() override {}
};

/** Keeps the UI refresh timing reports and prints every line, as the default logger does. */
class TimingLog final : public juce::Logger
{
public:
    TimingLog() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~TimingLog() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("[PlaybackUiRefreshTiming]"))
        {
            const auto maxMs = message.fromFirstOccurrenceOf ("maxMs=", false, false).getDoubleValue();
            const std::scoped_lock lock (mutex);
            maxListenerMs = std::max (maxListenerMs, maxMs);
            // A report's lines come together; a line whose listener was seen starts a new one.
            const auto listener =
                message.fromFirstOccurrenceOf ("listener=", false, false).upToFirstOccurrenceOf (" ", false, false);
            if (reportListeners.contains (listener))
            {
                reportListeners.clear();
                reportSumMs = 0.0;
            }
            reportListeners.add (listener);
            reportSumMs += maxMs;
            maxTickBoundMs = std::max (maxTickBoundMs, reportSumMs);
            ++lines;
        }
        juce::Logger::outputDebugString (message);
    }

    std::mutex mutex;
    double maxListenerMs = 0.0, maxTickBoundMs = 0.0, reportSumMs = 0.0;
    juce::StringArray reportListeners;
    int lines = 0;

private:
    juce::Logger* previous;
};

void pumpFor (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

void BM_PlaybackWithWindowOpen (benchmark::State& state)
{
    auto& project = playbackProject();
    if (project.error.isNotEmpty())
    {
        state.SkipWithError (project.error.toRawUTF8());
        return;
    }
    setenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", "JACK", 1);
    const auto bmk = project.root.getChildFile ("Playback.bmk");
    project.root.getChildFile ("brindlemoor.manifest.json").copyFileTo (bmk);

    TimingLog log;
    for (auto _ : state)
    {
        PlaybackApplication app;
        app.initialise (bmk.getFullPathName().quoted());
        while (app.getMainWindow() == nullptr)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        pumpFor (std::chrono::seconds (2));

        auto& content = app.getMainWindow()->getMainComponent();
        auto& transport = *content.getEdit().getTransport();
        const auto* output = content.getAudioOutputManager();
        if (output == nullptr)
        {
            state.SkipWithError ("the main component has no audio output");
            app.shutdown();
            return;
        }
        // From before the start: the first blocks of a play count too.
        const auto repeatedBefore = output->getRepeatedBlockCount();
        const auto silentBefore = output->getSilentBlockCount();
        const auto renderedBefore = output->getRenderCount();
        content.getCommandManager().invokeDirectly (0x2000, false);
        pumpFor (std::chrono::milliseconds (200));
        if (! transport.playing.load())
        {
            state.SkipWithError ("the transport did not start: is a JACK server running?");
            app.shutdown();
            return;
        }
        const auto startPosition = transport.position.load();
        pumpFor (std::chrono::seconds (state.range (0)));
        const auto played = transport.position.load() - startPosition;
        state.counters["repeatedBlocks"] = (double) (output->getRepeatedBlockCount() - repeatedBefore);
        state.counters["silentBlocks"] = (double) (output->getSilentBlockCount() - silentBefore);
        state.counters["renderedBlocks"] = (double) (output->getRenderCount() - renderedBefore);
        content.getCommandManager().invokeDirectly (0x2000, false);
        pumpFor (std::chrono::milliseconds (500));
        app.shutdown();
        state.counters["playedSeconds"] = (double) played / 48000.0;
    }
    const std::scoped_lock lock (log.mutex);
    state.counters["maxListenerTickMs"] = log.maxListenerMs;
    state.counters["maxTickBoundMs"] = log.maxTickBoundMs;
    state.counters["timingLines"] = log.lines;
}
BENCHMARK (BM_PlaybackWithWindowOpen)->Arg (60)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
} // namespace
