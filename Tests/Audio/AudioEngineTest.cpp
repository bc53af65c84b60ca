#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputEngine.h"
#include "Audio/IPluginParameterValueAccessor.h"
#include "Audio/NativeTrackParameterValueAccessor.h"
#include "Audio/PluginParameterKeyResolver.h"
#include "Audio/TestPluginInstance.h"
#include "Audio/ValueTreeManager.h"
#include "Automation/AutomationManager.h"
#include "Automation/AutomationRtBridge.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/ParameterStore.h"
#include "Automation/PluginAutomationLifecycle.h"
#include "EngineTestSupport.h"
#include "GraphTestSupport.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// The engine over a small edit, with no audio device (the device type "none"): the tests
// drive the graph, the automation and, where needed, the device callback by hand.

namespace
{
/** What a ProbePlugin reports, kept apart from it so that it can be read after the
    plug-in is gone. */
struct ProbeState
{
    std::mutex mutex;
    std::condition_variable condition;
    bool holding = false;
    int entered = 0;
    bool processing = false;
    bool destroyed = false;
    bool destroyedWhileProcessing = false;

    void hold()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        holding = true;
    }

    void release()
    {
        // Notified under the lock: the waiting render may free the plug-in as soon as it
        // leaves, but never this state.
        const std::lock_guard<std::mutex> lock (mutex);
        holding = false;
        condition.notify_all();
    }

    bool waitForEntered (int count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return condition.wait_for (lock, 10s, [&] { return entered >= count; });
    }

    bool isDestroyed()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return destroyed;
    }
};

/** A stereo pass-through plug-in that notes its destruction and, while held, keeps the
    render thread inside processBlock: a slow block. */
class ProbePlugin final : public test::TestPluginInstance
{
public:
    explicit ProbePlugin (std::shared_ptr<ProbeState> stateToUse)
        : TestPluginInstance ("Probe", BusesProperties()
                                           .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
          state (std::move (stateToUse))
    {
    }

    ~ProbePlugin() override
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->destroyed = true;
        state->destroyedWhileProcessing = state->processing;
    }

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        std::unique_lock<std::mutex> lock (state->mutex);
        ++state->entered;
        state->processing = true;
        state->condition.notify_all();
        state->condition.wait_for (lock, 10s, [this] { return ! state->holding; });

        // Touches the plug-in after the wait: freed meanwhile, the sanitizer reports it.
        ++blocksProcessed;
        state->processing = false;
    }

private:
    std::shared_ptr<ProbeState> state;
    int blocksProcessed = 0;
};

/** Counts the curves the automation bridge hands it. */
class CountingConsumer final : public IAutomationRtCurveConsumer
{
public:
    void publishCurve (std::shared_ptr<const ResolvedParameterCurve>) override { ++count; }

    std::atomic<int> count {0};
};

/** Curves published per consumer by the next block (always the same block, so that only a
    refresh makes a new one). */
std::vector<int> publishedByNextBlock (AutomationRtBridge& bridge,
                                       const std::vector<std::shared_ptr<CountingConsumer>>& consumers)
{
    std::vector<int> before;
    for (const auto& consumer : consumers)
        before.push_back (consumer->count.load());
    bridge.publishCurvesForBlock (0, 512);
    std::vector<int> published;
    for (size_t i = 0; i < consumers.size(); ++i)
        published.push_back (consumers[i]->count.load() - before[i]);
    return published;
}

class AudioEngineTest : public graphtest::GraphFixture
{
protected:
    void TearDown() override
    {
        engine.reset();
        GraphFixture::TearDown();
    }

    void makeEngine() { engine = std::make_unique<AudioEngine> (edit); }

    /** An engine whose edit was gone before it was made. */
    static std::unique_ptr<AudioEngine> makeShell()
    {
        auto gone = std::make_shared<Edit>();
        std::weak_ptr<Edit> weak = gone;
        gone.reset();
        return std::make_unique<AudioEngine> (weak);
    }

    GraphManager& engineManager() { return *engine->getGraphInstance()->getGraphManager(); }

    /** One block of the engine's graph, as its render worker makes it. */
    juce::AudioBuffer<float> renderEngineBlock (int64_t start = 0)
    {
        auto* graph = engine->getGraphInstance();
        juce::AudioBuffer<float> buffer (engineManager().getOutputChannelCount(), 512);
        buffer.clear();
        juce::MidiBuffer midi;
        graph->prepareAutomationForBlock (start, 512);
        graph->processBlock (buffer, midi);
        return buffer;
    }

    const std::vector<PluginAutomationBinding>& bindings()
    {
        return edit->getPluginAutomationLifecycle().getBindings();
    }

    std::shared_ptr<TrackGroupFolder> dir = edittest::groupFolder (*edit, "DIR");
    enginetest::ScopedDeviceChoice noDevice {"none"};
    std::unique_ptr<AudioEngine> engine;
};

bool sameBindings (const std::vector<PluginAutomationBinding>& a, const std::vector<PluginAutomationBinding>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const auto& x, const auto& y)
                       { return x.parameterId == y.parameterId && x.pluginInstanceId == y.pluginInstanceId; });
}

//==============================================================================
// Without a device, and without an edit

TEST_F (AudioEngineTest, WithoutADeviceItSaysSoAndTheGraphStillRenders)
{
    addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);

    audiotest::LogCapture log;
    makeEngine();

    auto& output = *engine->getOutputEngine();
    EXPECT_TRUE (output.isInitialised());
    EXPECT_FALSE (output.hasRunningDevice());
    EXPECT_TRUE (output.getDeviceError().startsWith ("No audio device: ")) << output.getDeviceError();
    EXPECT_TRUE (output.getDeviceError().contains ("\"none\"")) << output.getDeviceError();
    EXPECT_EQ (log.linesContaining ("Audio device init error: ").size(), 1);

    // The output is configured for the project all the same.
    EXPECT_EQ (output.getOutputManager().getFormat(), ChannelsFormat::Stereo);
    EXPECT_EQ (output.getOutputManager().getSampleRate(), 48000.0);
    EXPECT_EQ (output.getOutputManager().getBlockSize(), 512);

    ASSERT_NE (engine->getGraphInstance(), nullptr);
    ASSERT_NE (engine->getMeteringProvider(), nullptr);
    ASSERT_NE (engine->getPluginParameterValueAccessor(), nullptr);
    const auto block = renderEngineBlock();
    EXPECT_TRUE (graphtest::channelIs (block, 0, 0.5f, 0.0f));
    EXPECT_TRUE (graphtest::channelIs (block, 1, 0.5f, 0.0f));
}

TEST_F (AudioEngineTest, WithoutALiveEditItIsAShellThatOpensTheDefaultOutputAndDoesNothingElse)
{
    auto shell = makeShell();

    EXPECT_EQ (shell->getGraphInstance(), nullptr);
    EXPECT_EQ (shell->getMeteringProvider(), nullptr);
    EXPECT_EQ (shell->getPluginParameterValueAccessor(), nullptr);
    EXPECT_EQ (shell->getOrCreatePluginEditor ("a1"), nullptr);

    auto& output = shell->getOutputEngine()->getOutputManager();
    EXPECT_TRUE (shell->getOutputEngine()->isInitialised());
    EXPECT_EQ (output.getFormat(), ChannelsFormat::Stereo);
    EXPECT_EQ (output.getSampleRate(), 48000.0);
    EXPECT_EQ (output.getBlockSize(), 512);

    // None of these has anything to act on.
    shell->rebuildFromEdit();
    shell->unregisterAdHocProcessor ("x");
    shell->handlePluginAutomationParameterRegistered ({ParameterId::fromPluginId ("a1", "gain"), "a1"});
    shell->startRecording();
    shell->stopRecording();
    EXPECT_EQ (shell->getGraphInstance(), nullptr);
}

//==============================================================================
// Graph actions without a graph

TEST_F (AudioEngineTest, RebuildWithoutAGraphLeavesEvenThePluginBindingsAlone)
{
    addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    makeEngine();

    // A binding that a refresh would drop: no such insert on any track.
    const PluginAutomationBinding ghost {ParameterId::fromPluginId ("ghost", "gain"), "ghost"};
    ASSERT_TRUE (edit->getPluginAutomationLifecycle().addBinding (ghost));
    engine->rebuildFromEdit();
    EXPECT_TRUE (bindings().empty()) << "a rebuild with a graph refreshes the bindings";
    EXPECT_NE (engine->getGraphInstance(), nullptr);

    ASSERT_TRUE (edit->getPluginAutomationLifecycle().addBinding (ghost));
    engine->shutdown();
    ASSERT_EQ (engine->getGraphInstance(), nullptr);
    engine->rebuildFromEdit();
    EXPECT_TRUE (sameBindings (bindings(), {ghost}));
    EXPECT_EQ (engine->getGraphInstance(), nullptr);
}

/** Asks the engine for a rebuild from inside a build (the build's own log line), as a
    callback of the build might: the seam where requests arrive while a build runs. */
class RebuildAskingLogger final : public juce::Logger
{
public:
    RebuildAskingLogger (std::function<void()> askToUse, int timesToAsk)
        : ask (std::move (askToUse)), timesLeft (timesToAsk)
    {
        juce::Logger::setCurrentLogger (this);
    }
    ~RebuildAskingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        if (! message.startsWith ("=== Track plugin lists during graph build ==="))
            return;
        ++builds;
        // Several requests while the first build runs, none afterwards.
        for (; builds == 1 && timesLeft > 0; --timesLeft)
            ask();
    }

    int builds = 0;

private:
    std::function<void()> ask;
    int timesLeft;
};

TEST_F (AudioEngineTest, RebuildsAskedForDuringABuildMakeOneMoreBuildAfterIt)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    addAudioTrack ("B", dir, ChannelsFormat::Mono, 0.25f);
    makeEngine();
    const auto trackCount = engineManager().getModules().size();
    const auto reference = renderEngineBlock();
    ASSERT_GT (reference.getSample (0, 0), 0.5f);

    struct Case
    {
        const char* name;
        int requests;
        std::function<void()> build;
    };
    const Case cases[] = {
        {"through the engine", 3, [this] { engine->rebuildFromEdit(); }},
        {"through the graph's updater", 2, [this] { engine->getGraphInstance()->build(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RebuildAskingLogger logger (c.build, c.requests);
        c.build();
        EXPECT_EQ (logger.builds, 2) << "one build asked for, one more for all the requests made during it";

        // The graph is the last build's alone: one module per track, the same sound on
        // every channel, and its strips follow the current parameter tree.
        EXPECT_EQ (engineManager().getModules().size(), trackCount);
        const auto block = renderEngineBlock();
        for (int channel = 0; channel < reference.getNumChannels(); ++channel)
            EXPECT_TRUE (graphtest::channelIs (block, channel, reference.getSample (channel, 0), 0.0f)) << channel;

        auto* volume = engineManager().getValueTreeManager()->getRawParameterValue (
            ParameterId::fromTrackId (track->getId(), NativeParameterKeys::volume));
        ASSERT_NE (volume, nullptr);
        volume->store (-60.0f);
        const auto quieter = renderEngineBlock();
        volume->store (0.0f);
        for (int channel = 0; channel < reference.getNumChannels(); ++channel)
            EXPECT_LT (quieter.getSample (channel, 100), reference.getSample (channel, 100)) << channel;
    }
}

TEST_F (AudioEngineTest, AdHocProcessorIsDestroyedWithoutAGraphAndKeptByOne)
{
    addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);

    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<AudioEngine>()> make;
    };
    const Case cases[] = {
        {"edit gone before construction", [] { return makeShell(); }},
        {"after shutdown",
         [this]
         {
             auto shutDown = std::make_unique<AudioEngine> (edit);
             shutDown->shutdown();
             return shutDown;
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto withoutGraph = c.make();
        auto state = std::make_shared<ProbeState>();
        withoutGraph->registerAdHocProcessor ("offline", std::make_unique<ProbePlugin> (state));
        EXPECT_TRUE (state->isDestroyed());
    }

    makeEngine();
    auto state = std::make_shared<ProbeState>();
    auto probe = std::make_unique<ProbePlugin> (state);
    auto* registered = probe.get();
    engine->registerAdHocProcessor ("offline", std::move (probe));
    EXPECT_FALSE (state->isDestroyed());
    auto* instance = engineManager().getPluginRuntimeInstanceStore()->get ("offline");
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->processor.get(), registered);

    engine->unregisterAdHocProcessor ("offline");
    EXPECT_EQ (engineManager().getPluginRuntimeInstanceStore()->get ("offline"), nullptr);
    engine->shutdown();
    EXPECT_TRUE (state->isDestroyed());
}

//==============================================================================
// Plug-in automation registrations

TEST_F (AudioEngineTest, InvalidPluginParameterRegistrationsLeaveTheBindingsAndTheQueueAlone)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    ASSERT_TRUE (track->getPlugins().appendRestored (graphtest::makeInsert ("a1", test::getTestPluginBundle())));
    makeEngine();

    auto* runtime = engineManager().getPluginRuntimeInstanceStore()->get ("a1");
    ASSERT_NE (runtime, nullptr);
    auto& processor = *runtime->processor;
    const auto key = PluginParameterKeyResolver::resolveKey (processor, 0);
    ASSERT_TRUE (key.has_value());
    auto* gain = processor.getParameters()[0];

    // A valid registration binds the parameter: its lane reaches the plug-in at the next
    // block.
    PluginParameterDescriptor descriptor;
    descriptor.pluginInstanceId = "a1";
    descriptor.parameterKey = *key;
    descriptor.displayName = "Gain";
    const auto id = engine->getPluginParameterValueAccessor()->ensureRegistered (descriptor);
    ASSERT_TRUE (id.has_value());
    const std::vector<PluginAutomationBinding> bound {{*id, "a1"}};
    ASSERT_TRUE (sameBindings (bindings(), bound));

    ASSERT_TRUE (edit->getAutomationManager().restoreCommittedPoints (*id, {{0, 0.25f}}));
    renderEngineBlock();
    ASSERT_EQ (gain->getValue(), 0.25f);

    // Moved by hand, the plug-in keeps its value: the runtime writes only what it has not
    // written yet, so any write from now on comes from a change that reached it.
    gain->setValue (0.5f);
    renderEngineBlock();
    ASSERT_EQ (gain->getValue(), 0.5f);

    const struct
    {
        const char* name;
        PluginAutomationBinding binding;
    } invalid[] = {
        {"invalid parameter id", {ParameterId (AutomationOwnerType::plugin, "a1", ""), "a1"}},
        {"empty instance id", {*id, ""}},
    };
    for (const auto& c : invalid)
    {
        SCOPED_TRACE (c.name);
        engine->handlePluginAutomationParameterRegistered (c.binding);
        EXPECT_TRUE (sameBindings (bindings(), bound));
        renderEngineBlock();
        EXPECT_EQ (gain->getValue(), 0.5f);
    }

    // Registered again, the parameter is not bound twice.
    engine->handlePluginAutomationParameterRegistered ({*id, "a1"});
    EXPECT_TRUE (sameBindings (bindings(), bound));
}

//==============================================================================
// Cursor prewarm

TEST_F (AudioEngineTest, EachCursorMoveRefreshesEveryCurveOnceAndOtherChangesRefreshNothing)
{
    auto a = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    auto b = addAudioTrack ("B", dir, ChannelsFormat::Mono, 0.5f);
    makeEngine();

    auto& bridge = edit->getAutomationManager().getRtBridge();
    std::vector<std::shared_ptr<CountingConsumer>> consumers;
    for (const auto& track : {a, b})
    {
        const auto id = ParameterId::fromTrackId (track->getId(), NativeParameterKeys::volume);
        const auto definition = edit->getParameterStore().findParameter (id);
        ASSERT_TRUE (definition.has_value());
        consumers.push_back (std::make_shared<CountingConsumer>());
        bridge.registerRtCurveConsumer (id, definition->range, consumers.back());
    }

    EXPECT_EQ (publishedByNextBlock (bridge, consumers), (std::vector<int> {1, 1})) << "the first curves";
    EXPECT_EQ (publishedByNextBlock (bridge, consumers), (std::vector<int> {0, 0})) << "nothing changed";

    auto& state = edit->getEditState();
    for (const int64_t cursor : {48000, 96000, 0})
    {
        state.setCursorSample (cursor);
        EXPECT_EQ (publishedByNextBlock (bridge, consumers), (std::vector<int> {1, 1})) << "cursor at " << cursor;
    }

    state.setSelectionRange (100, 2000);
    state.setViewStartSampleF (1000.0);
    state.setTrackSelectedDisplayMode (a->getId(), "automation");
    EXPECT_EQ (publishedByNextBlock (bridge, consumers), (std::vector<int> {0, 0})) << "other properties";

    // After shutdown the cursor is no longer watched.
    engine->shutdown();
    state.setCursorSample (12345);
    EXPECT_EQ (publishedByNextBlock (bridge, consumers), (std::vector<int> {0, 0})) << "after shutdown";
}

// A rebuild republishes only the curves whose lane changed since their handles took it.
TEST_F (AudioEngineTest, ARebuildRepublishesOnlyWhatChanged)
{
    auto a = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    auto b = addAudioTrack ("B", dir, ChannelsFormat::Mono, 0.5f);
    makeEngine();

    auto& automation = edit->getAutomationManager();
    auto& bridge = automation.getRtBridge();
    std::vector<std::shared_ptr<CountingConsumer>> consumers;
    std::vector<ParameterId> ids;
    for (const auto& track : {a, b})
    {
        ids.push_back (ParameterId::fromTrackId (track->getId(), NativeParameterKeys::pan));
        const auto definition = edit->getParameterStore().findParameter (ids.back());
        ASSERT_TRUE (definition.has_value());
        consumers.push_back (std::make_shared<CountingConsumer>());
        bridge.registerRtCurveConsumer (ids.back(), definition->range, consumers.back());
    }

    ASSERT_EQ (publishedByNextBlock (bridge, consumers), (std::vector<int> {1, 1}));

    engine->rebuildFromEdit();
    EXPECT_EQ (publishedByNextBlock (bridge, consumers), (std::vector<int> {0, 0})) << "nothing changed";

    // A change the edit state makes on its own (the preview flag hides a cached preview
    // value) reaches only the parameter it affects.
    edit->getEditState().setIsAutomationPreviewEnabled (true);
    automation.beginPreviewLaneGesture (ids[0], 0.5f);
    ASSERT_EQ (publishedByNextBlock (bridge, consumers), (std::vector<int> {1, 0}));
    edit->getEditState().setIsAutomationPreviewEnabled (false);
    engine->rebuildFromEdit();
    EXPECT_EQ (publishedByNextBlock (bridge, consumers), (std::vector<int> {1, 0})) << "the lane again";
}

//==============================================================================
// Shutdown

TEST_F (AudioEngineTest, ShutdownTwiceAndDestructionAfterShutdownAreHarmless)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    ASSERT_TRUE (track->getPlugins().appendRestored (graphtest::makeInsert ("a1", test::getTestPluginBundle())));
    makeEngine();
    ASSERT_NE (engine->getGraphInstance(), nullptr);

    engine->shutdown();
    EXPECT_EQ (engine->getGraphInstance(), nullptr);
    EXPECT_EQ (engine->getMeteringProvider(), nullptr);
    EXPECT_EQ (engine->getPluginParameterValueAccessor(), nullptr);
    EXPECT_EQ (engine->getOrCreatePluginEditor ("a1"), nullptr);
    EXPECT_FALSE (engine->getOutputEngine()->isInitialised());

    engine->shutdown();
    EXPECT_EQ (engine->getGraphInstance(), nullptr);
    engine.reset();

    auto shell = makeShell();
    shell->shutdown();
    shell->shutdown();
    shell.reset();

    // The edit is untouched by the engine's going.
    edit->getEditState().setCursorSample (1000);
    EXPECT_EQ (edit->getEditState().getCursorSample(), 1000);
}

TEST_F (AudioEngineTest, ShutdownWaitsForTheBlockTheWorkerIsRenderingBeforeFreeingTheGraph)
{
    addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    makeEngine();

    // A slow node in the engine's graph: the worker stays inside it until released.
    auto probe = std::make_shared<ProbeState>();
    probe->hold();
    ASSERT_NE (engine->getGraphInstance()->getGraph()->addNode (std::make_unique<ProbePlugin> (probe), {},
                                                                juce::AudioProcessorGraph::UpdateKind::sync),
               nullptr);

    // One device callback (while stopped it asks the worker for the block at the cursor).
    juce::AudioBuffer<float> device (2, 512);
    engine->getOutputEngine()->getOutputManager().audioDeviceIOCallbackWithContext (
        nullptr, 0, device.getArrayOfWritePointers(), 2, 512, {});
    ASSERT_TRUE (probe->waitForEntered (1));

    std::atomic<bool> released {false};
    auto releaser = std::async (std::launch::async,
                                [&]
                                {
                                    // Shows that shutdown does not return within a time.
                                    std::this_thread::sleep_for (100ms);
                                    released = true;
                                    probe->release();
                                });

    engine->shutdown();
    EXPECT_TRUE (released) << "shutdown returned while a block was rendering";
    releaser.get();

    const std::lock_guard<std::mutex> lock (probe->mutex);
    EXPECT_EQ (probe->entered, 1);
    EXPECT_TRUE (probe->destroyed);
    EXPECT_FALSE (probe->destroyedWhileProcessing);
}

//==============================================================================
// Native parameter accessor

using NativeTrackParameterValueAccessorTest = AudioEngineTest;

TEST_F (NativeTrackParameterValueAccessorTest, ReadsAndWritesTheEnginesCurrentParameterTree)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    const auto volume = ParameterId::fromTrackId (track->getId(), NativeParameterKeys::volume);
    const auto pan = ParameterId::fromTrackId (track->getId(), NativeParameterKeys::pan);
    const auto unknown = ParameterId::fromTrackId ("no-such-track", NativeParameterKeys::volume);
    makeEngine();

    NativeTrackParameterValueAccessor accessor (*engine);
    const auto* tree = engineManager().getValueTreeManager();

    EXPECT_TRUE (accessor.setValue (volume, -6.0f));
    ASSERT_TRUE (accessor.getValue (volume).has_value());
    EXPECT_NEAR (*accessor.getValue (volume), -6.0f, 1.0e-4f);
    EXPECT_NEAR (tree->getRawParameterValue (volume)->load(), -6.0f, 1.0e-4f);

    EXPECT_TRUE (accessor.setValue (pan, -0.5f));
    EXPECT_NEAR (*accessor.getValue (pan), -0.5f, 1.0e-6f);
    EXPECT_NEAR (*accessor.getValue (volume), -6.0f, 1.0e-4f) << "another parameter is untouched";

    // A parameter the tree does not hold reads as 0 and cannot be written.
    EXPECT_EQ (accessor.getValue (unknown), std::optional<float> (0.0f));
    EXPECT_FALSE (accessor.setValue (unknown, -6.0f));
    EXPECT_EQ (accessor.getValue (unknown), std::optional<float> (0.0f));

    // A rebuild makes a new tree at the defaults; the accessor follows it.
    engine->rebuildFromEdit();
    EXPECT_NE (engineManager().getValueTreeManager()->getRawParameterValue (volume), nullptr);
    EXPECT_NEAR (*accessor.getValue (volume), 0.0f, 1.0e-4f);
    EXPECT_TRUE (accessor.setValue (volume, -12.0f));
    EXPECT_NEAR (*accessor.getValue (volume), -12.0f, 1.0e-4f);

    // Without a graph: nothing to read or write.
    engine->shutdown();
    EXPECT_EQ (accessor.getValue (volume), std::nullopt);
    EXPECT_FALSE (accessor.setValue (volume, -6.0f));

    auto shell = makeShell();
    NativeTrackParameterValueAccessor shellAccessor (*shell);
    EXPECT_EQ (shellAccessor.getValue (volume), std::nullopt);
    EXPECT_FALSE (shellAccessor.setValue (volume, -6.0f));
}

} // namespace
