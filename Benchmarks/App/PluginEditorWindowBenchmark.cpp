/*
 * Two benchmarks share one approach: each builds an Edit and an AudioEngine, drives GUI code from
 * the calling thread, and pumps the JUCE message loop by hand so that pending GUI work gets done.
 * The first inserts the test plug-in on one track and times either the opening or the closing of
 * its editor window, with the opposite step done while timing is paused. The second plays a
 * 64-track edit through JACK while LockWaitLog, installed as JUCE's logger, sorts reported lock
 * waits by thread. Its maxima become the benchmark's counters once the engine has shut down.
 */
#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputBufferController.h"
#include "Audio/AudioOutputEngine.h"
#include "Audio/AudioOutputManager.h"
#include "Audio/PluginSearchLocations.h"
#include "Audio/Transport.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/ParameterId.h"
#include "Editing/PluginChainCommands.h"
#include "Editing/PluginEditorDisplaySession.h"
#include "Editing/PluginEditorWindow.h"
#include "Editing/PluginEditorWindowsManager.h"
#include "Gui/Components/Track/Automation/IAutomationGestureInput.h"
#include "Gui/Panels/Inspector/InspectorMultiTargetParameterBinder.h"
#include "Gui/Panels/Inspector/InspectorMultiTargetSendBinder.h"
#include "Gui/Panels/Inspector/SendsComponent.h"
#include "Gui/Panels/Inspector/VolumeAndPan.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/Send.h"
#include "Model/TrackPluginList.h"

#include "Editing/EditingBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

// The plug-in editor window with the in-tree test plug-in: opening and closing its editor
// (goal: 50 ms each), and the lock waits of ten seconds of playback with the inspector's
// binders ticking over 64 tracks (goal: no render-worker wait on the automation data above
// 0.1 ms).
//
// Needs an X display; the playback one a JACK server too (for example the dummy driver):
//   jackd -n bench -S -d dummy -r 48000 -p 512 &
//   taskset -c 2 xvfb-run -a build/release/Benchmarks/AppBenchmarks \
//     --benchmark_filter=PluginEditorWindow --benchmark_repetitions=5
//   JACK_DEFAULT_SERVER=bench DEBUG_LOCK_WAITS=1 taskset -c 2-3 xvfb-run -a \
//     build/release/Benchmarks/AppBenchmarks --benchmark_filter=LockWaits

namespace
{
// Also registers the bundle's folder as a plug-in search location. Without the path macro it
// returns an empty File, whose exists() is false, so the caller skips the benchmark.
juce::File testPluginBundle()
{
#ifdef BRINDLEMOOR_TEST_PLUGIN_PATH
    const juce::File bundle (juce::File (BRINDLEMOOR_TEST_PLUGIN_PATH).getFullPathName());
    if (bundle.exists())
        PluginSearchLocations::addSearchLocation (bundle.getParentDirectory());
    return bundle;
#else
    return {};
#endif
}

// Fills the catalog entry straight from the path, with no scan. A bundle /p/Foo.vst3 gives the id
// "VST3:/p/Foo.vst3", the name "Foo", and the path again as the last field.
PluginCatalogEntry entryFor (const juce::File& bundle)
{
    const auto path = bundle.getFullPathName();
    return {"VST3:" + path, bundle.getFileNameWithoutExtension(), "Maker", path};
}

// Dispatches in slices of 5 ms, so it can overrun the duration by a slice, or by more if a message
// handler runs long.
void pumpFor (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

/** Arg 0: opening (the window and the editor made and shown); arg 1: closing. */
void BM_PluginEditorWindow (benchmark::State& state)
{
    const auto bundle = testPluginBundle();
    if (! bundle.exists())
    {
        state.SkipWithError ("the test plug-in is not built in this tree");
        return;
    }
    // Must be set before the engine is constructed. It stays set for the process; the playback
    // benchmark overwrites it with its own type.
    setenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", "none", 1);
    auto edit = std::make_shared<Edit>();
    auto track = editingbench::addAudioTrack (*edit, "A");
    AudioEngine engine (edit);
    AppendPluginToTracksCommand append (*edit, engine);
    if (! append.run ({track->getId()}, entryFor (bundle)))
    {
        state.SkipWithError ("the test plug-in could not be inserted");
        return;
    }
    const auto pluginId = track->getPlugins().getInstances().front().getInstanceId();
    // Declared after the engine it refers to, so it is destroyed first.
    PluginEditorWindowsManager windows (engine);
    const bool opening = state.range (0) == 0;

    for (auto _ : state)
    {
        // Closing needs an open window, so one is opened off the clock. The 20 ms of pumping keep
        // messages left over from opening out of the measured time.
        if (! opening)
        {
            state.PauseTiming();
            windows.togglePluginDisplay (PluginEditorDisplaySessionBuilder::build ({{track->getId(), pluginId}}));
            pumpFor (std::chrono::milliseconds (20));
            state.ResumeTiming();
        }
        if (opening)
            windows.togglePluginDisplay (PluginEditorDisplaySessionBuilder::build ({{track->getId(), pluginId}}));
        else
            windows.closeAll();
        state.PauseTiming();
        if (opening && windows.getWindow() == nullptr)
            state.SkipWithError ("no window opened");
        // Opening goes through a toggle, so each iteration has to end with no window, or the next
        // toggle would not open one.
        windows.closeAll();
        pumpFor (std::chrono::milliseconds (20));
        state.ResumeTiming();
    }
}
BENCHMARK (BM_PluginEditorWindow)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (20)->UseRealTime();

//==============================================================================
struct NullGestureInput : IAutomationGestureInput
{
    void beginGesture (const ParameterId&, float) override {}
    void updateGesture (const ParameterId&, float) override {}
    void endGesture (const ParameterId&, float) override {}
};

/** Keeps the "[LockWait]" lines: per lock, the longest wait, and whether the render worker
    waited. */
class LockWaitLog final : public juce::Logger
{
public:
    // Replaces the current logger for the object's lifetime. Messages are not passed on to the
    // previous one, which the destructor puts back.
    LockWaitLog() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LockWaitLog() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        if (! message.startsWith ("[LockWait]"))
            return;
        // "[LockWait] name={A} waitMs={0.25}" yields "A" and 0.25. A missing field yields an empty
        // name or 0.
        const auto name = message.fromFirstOccurrenceOf ("name={", false, false).upToFirstOccurrenceOf ("}", false, false);
        const auto waitMs =
            message.fromFirstOccurrenceOf ("waitMs={", false, false).upToFirstOccurrenceOf ("}", false, false).getDoubleValue();
        // Any thread may log, so the mutex guards both maps and the line count. A lock's first
        // entry starts at 0, and later waits only raise it: 0.2 then 0.05 stays 0.2.
        const std::scoped_lock lock (mutex);
        auto& longest = std::this_thread::get_id() == renderThread.load() ? renderWorst[name] : otherWorst[name];
        longest = std::max (longest, waitMs);
        ++lines;
    }

    // Atomic because it is stored while other threads may already be logging. Until then it holds
    // the default id, which matches no running thread, so every wait counts as another thread's.
    std::atomic<std::thread::id> renderThread {};
    std::mutex mutex;
    std::map<juce::String, double> renderWorst, otherWorst;
    int lines = 0;

private:
    juce::Logger* previous;
};

/** 64 tracks, each with volume and pan lanes and eight sends, played for ten seconds while
    both binders tick 30 times a second over all of them. */
void BM_PlaybackLockWaitsWithBinders (benchmark::State& state)
{
    setenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", "JACK", 1);
    auto edit = std::make_shared<Edit>();
    std::vector<juce::String> ids;
    std::vector<std::shared_ptr<AudioTrack>> destinations;
    for (int d = 0; d < 8; ++d)
        destinations.push_back (editingbench::addAudioTrack (*edit, "Bus " + juce::String (d)));
    auto& manager = edit->getAutomationManager();
    for (int t = 0; t < 64; ++t)
    {
        auto track = editingbench::addAudioTrack (*edit, "Track " + juce::String (t));
        for (const auto& destination : destinations)
        {
            // 64 tracks times 8 buses makes 512 sends, each with its volume registered as an
            // automation parameter.
            track->addSend (Send::create (destination, {}));
            edit->registerTrackSendVolumeParameter (track->getId(), destination->getId(), destination->getName());
        }
        // The second point lies at 960,000 samples, 20 s at 48 kHz, which is twice the playing
        // time.
        manager.restoreCommittedPoints (ParameterId::fromTrackId (track->getId(), NativeParameterKeys::volume),
                                        {{0, 0.5f}, {48000 * 20, 0.9f}});
        manager.restoreCommittedPoints (ParameterId::fromTrackId (track->getId(), NativeParameterKeys::pan),
                                        {{0, 0.2f}, {48000 * 20, 0.8f}});
        ids.push_back (track->getId());
    }

    // Declared before the engine, so the logger is still there while the engine is being
    // destroyed.
    LockWaitLog log;
    AudioEngine engine (edit);
    auto* output = engine.getOutputEngine();
    if (output == nullptr || ! output->hasRunningDevice())
    {
        state.SkipWithError ("no JACK device: is a JACK server running?");
        return;
    }
    log.renderThread.store (output->getOutputManager().getBufferController()->getWorkerThreadId());

    NullGestureInput input;
    VolumeAndPan volumeAndPan;
    SendsComponent sends;
    volumeAndPan.setBounds (0, 0, 300, 220);
    sends.setBounds (0, 0, 300, 288);
    // The binders come after the controls they attach to and the input they use, so they are
    // destroyed before them.
    InspectorMultiTargetParameterBinder parameters (*edit, input);
    InspectorMultiTargetSendBinder sendBinder (*edit, input);
    parameters.attach (volumeAndPan);
    sendBinder.attach (sends);
    parameters.setTargetScope ({ids, false});
    sendBinder.setTargetScope ({ids, false});

    const auto transport = edit->getTransport();
    for (auto _ : state)
    {
        engine.start();
        const auto startPosition = transport->position.load();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        // Pumping 33 ms after each pair of ticks gives at most about 303 rounds in ten seconds;
        // the time the ticks take lowers that.
        while (std::chrono::steady_clock::now() < end)
        {
            parameters.tick();
            sendBinder.tick();
            pumpFor (std::chrono::milliseconds (33));
        }
        // Shows whether the transport really advanced: 480,000 samples give 10.0.
        state.counters["playedSeconds"] = (double) (transport->position.load() - startPosition) / 48000.0;
        transport->stop();
    }
    engine.shutdown();

    // Declared last, so it is released before the engine's destructor runs and anything logged
    // from there can take the mutex.
    const std::scoped_lock lock (log.mutex);
    double renderData = 0.0, renderAny = 0.0, otherAny = 0.0;
    // With 0.05 ms on the automation data and 0.3 ms on another lock, renderData is 0.05 and
    // renderAny 0.3. A lock with no entry leaves 0, which also happens when nothing was logged, so
    // read these figures together with lockWaitLines.
    for (const auto& [name, ms] : log.renderWorst)
    {
        renderAny = std::max (renderAny, ms);
        if (name == "AutomationManager.automationDataMutex")
            renderData = ms;
    }
    for (const auto& [name, ms] : log.otherWorst)
        otherAny = std::max (otherAny, ms);
    state.counters["lockWaitLines"] = log.lines;
    state.counters["renderWaitOnAutomationDataMs"] = renderData;
    state.counters["renderWorstWaitAnyLockMs"] = renderAny;
    state.counters["otherThreadsWorstWaitMs"] = otherAny;
}
// A single iteration already plays for ten seconds. Wall time is used because much of that is
// spent waiting in the message loop.
BENCHMARK (BM_PlaybackLockWaitsWithBinders)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
} // namespace
