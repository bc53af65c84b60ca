#include "../Benchmarks/AllocationCounting.h"
#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputBufferController.h"
#include "Audio/AudioOutputEngine.h"
#include "Audio/AudioOutputManager.h"
#include "Audio/GraphInstance.h"
#include "Audio/IPluginParameterValueAccessor.h"
#include "Audio/JackTestSupport.h"
#include "Audio/PluginParameterDescriptor.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/VolumeDbCurve.h"
#include "EngineTestSupport.h"
#include "GraphTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <limits>
#include <chrono>
#include <string>
#include <thread>

using namespace std::chrono_literals;

// The engine playing through JUCE's JACK device while the message thread does what a user
// does: the device and render threads must never wait for it, allocate or free.

namespace
{
constexpr int rtBlockSize = 512;
constexpr int oneSecond = 48000;

/** Forwards the device to the engine's output, counting callbacks and noting the device
    thread's id. */
class TimedOutput final : public juce::AudioIODeviceCallback
{
public:
    explicit TimedOutput (AudioOutputManager& outputIn) : output (outputIn) {}

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        deviceThread.store (std::this_thread::get_id());
        output.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
        totalCallbacks.fetch_add (1);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { output.audioDeviceAboutToStart (device); }
    void audioDeviceStopped() override { output.audioDeviceStopped(); }

    AudioOutputManager& output;
    std::atomic<std::thread::id> deviceThread {};
    std::atomic<juce::int64> totalCallbacks {0};
};

/** Holds the message thread inside a notification, as a slow view would, until the device
    and the render worker have both moved on by some blocks (or a generous deadline passes):
    if either waited for the message thread, its count stops while the listener holds. */
class HoldingListener final : public AutomationManager::Listener
{
public:
    HoldingListener (AudioOutputManager& outputIn, const TimedOutput& deviceIn) : output (outputIn), device (deviceIn) {}

    void automationPreviewDataAvailabilityChanged (bool) override {}
    void automationLaneChanged (const ParameterId&) override { hold(); }
    void automationRuntimeStateInvalidated (const ParameterId&) override { hold(); }

    static constexpr juce::int64 blocksToWaitFor = 16;

    std::atomic<bool> armed {false};
    int holds = 0;
    juce::int64 fewestRenders = std::numeric_limits<juce::int64>::max();
    juce::int64 fewestCallbacks = std::numeric_limits<juce::int64>::max();

private:
    void hold()
    {
        if (! armed.load())
            return;
        const auto rendersBefore = output.getRenderCount();
        const auto callbacksBefore = device.totalCallbacks.load();
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        juce::int64 renders = 0, callbacks = 0;
        while (std::chrono::steady_clock::now() < deadline)
        {
            renders = output.getRenderCount() - rendersBefore;
            callbacks = device.totalCallbacks.load() - callbacksBefore;
            if (renders >= blocksToWaitFor && callbacks >= blocksToWaitFor)
                break;
            std::this_thread::sleep_for (2ms);
        }
        ++holds;
        fewestRenders = std::min (fewestRenders, renders);
        fewestCallbacks = std::min (fewestCallbacks, callbacks);
    }

    AudioOutputManager& output;
    const TimedOutput& device;
};

/** Holds the thread that changes the edit state inside the change, as a slow view would:
    the automation manager sets the preview flag with its data mutex held, so this listener
    keeps that mutex for as long as it holds. It lets go once the render worker has rendered
    some blocks (or a generous deadline passes). */
class DataMutexHoldingListener final : public juce::ValueTree::Listener
{
public:
    explicit DataMutexHoldingListener (AudioOutputManager& outputIn) : output (outputIn) {}

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
    {
        if (! armed)
            return;
        const auto rendersBefore = output.getRenderCount();
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        juce::int64 renders = 0;
        while (std::chrono::steady_clock::now() < deadline)
        {
            renders = output.getRenderCount() - rendersBefore;
            if (renders >= blocksToWaitFor)
                break;
            std::this_thread::sleep_for (2ms);
        }
        ++holds;
        fewestRenders = std::min (fewestRenders, renders);
    }

    static constexpr juce::int64 blocksToWaitFor = 16;

    bool armed = false;
    int holds = 0;
    juce::int64 fewestRenders = std::numeric_limits<juce::int64>::max();

private:
    AudioOutputManager& output;
};

class RealTimePathTest : public graphtest::GraphFixture
{
protected:
    void SetUp() override
    {
        if (! test::jackServerAvailable())
            GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";
    }

    /** A stereo track playing a constant 0.5 for twelve seconds through the test plug-in,
        with lanes on volume, pan and the plug-in's gain. */
    void buildEdit()
    {
        track = addAudioTrack ("A", edittest::groupFolder (*edit, "DIR"), ChannelsFormat::Stereo, 0.0f);
        addClip (*track, constantFile ("A", 2, [] (int) { return 0.5f; }, 12 * oneSecond));
        ASSERT_TRUE (track->getPlugins().appendRestored (graphtest::makeInsert ("9a1e", test::getTestPluginBundle())));

        auto& manager = edit->getAutomationManager();
        volumeId = ParameterId::fromTrackId (track->getId(), NativeParameterKeys::volume);
        panId = ParameterId::fromTrackId (track->getId(), NativeParameterKeys::pan);
        const auto db = [] (float value) { return VolumeDbCurve::dbToNormalized (value); };
        ASSERT_TRUE (manager.restoreCommittedPoints (volumeId, {{0, db (-6.0f)}, {6 * oneSecond, db (0.0f)}}));
        ASSERT_TRUE (manager.restoreCommittedPoints (panId, {{0, 0.2f}, {12 * oneSecond, 0.8f}}));
    }

    /** Opens the engine on the JACK device and registers the plug-in's gain lane. */
    juce::String openEngine()
    {
        capture = std::make_unique<test::JackCaptureClient> (2, 60 * oneSecond);
        if (capture->getError().isNotEmpty())
            return capture->getError();

        {
            const enginetest::ScopedDeviceChoice jack ("JACK", "system");
            engine = std::make_unique<AudioEngine> (edit);
        }
        auto& outputEngine = *engine->getOutputEngine();
        if (! outputEngine.hasRunningDevice())
            return outputEngine.getDeviceError();
        if (const auto error = test::waitForActiveOutputs (*outputEngine.getDeviceManager().getCurrentAudioDevice(), 2);
            error.isNotEmpty())
            return error;
        if (const auto error = capture->connectToOutputsOf (test::juceJackClientName); error.isNotEmpty())
            return error;

        auto& output = outputEngine.getOutputManager();
        timed = std::make_unique<TimedOutput> (output);
        outputEngine.getDeviceManager().removeAudioCallback (&output);
        outputEngine.getDeviceManager().addAudioCallback (timed.get());

        auto* processor = engine->getGraphInstance()->getGraphManager()->getPluginRuntimeInstanceStore()->get ("9a1e");
        if (processor == nullptr)
            return "the insert was not instantiated";
        juce::String gainKey;
        for (auto* parameter : processor->processor->getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                if (hosted->getName (64) == "Gain")
                    gainKey = hosted->getParameterID();

        PluginParameterDescriptor descriptor;
        descriptor.pluginInstanceId = "9a1e";
        descriptor.parameterKey = gainKey;
        descriptor.displayName = "Gain";
        descriptor.defaultValue = 0.25f;
        const auto registered = engine->getPluginParameterValueAccessor()->ensureRegistered (descriptor);
        if (! registered.has_value())
            return "the plug-in's gain could not be registered";
        gainId = *registered;
        edit->getAutomationManager().restoreCommittedPoints (gainId, {{0, 0.2f}, {12 * oneSecond, 0.3f}});
        if (! edit->getAutomationManager().hasAutomationLane (gainId))
            return "the plug-in's gain has no lane";
        return {};
    }

    void closeEngine()
    {
        if (engine != nullptr)
        {
            engine->getOutputEngine()->getDeviceManager().removeAudioCallback (timed.get());
            engine->shutdown();
        }
        engine.reset();
        timed.reset();
        if (capture != nullptr)
            capture->stop();
        capture.reset();
    }

    void TearDown() override
    {
        closeEngine();
        GraphFixture::TearDown();
    }

    AudioOutputManager& output() { return engine->getOutputEngine()->getOutputManager(); }

    /** Plays from 0 until the position reaches the sample, running step on the message
        thread between short pumps of the message loop (the automation timer ticks). */
    bool playUntil (juce::int64 sample, const std::function<void()>& step)
    {
        const auto transport = edit->getTransport();
        engine->start();
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (transport->position.load() < sample && std::chrono::steady_clock::now() < deadline)
        {
            step();
            test::pumpMessagesUntil ([] { return false; }, 5ms);
        }
        transport->stop();
        return transport->position.load() >= sample;
    }

    std::shared_ptr<AudioTrack> track;
    ParameterId volumeId, panId, gainId;
    std::unique_ptr<test::JackCaptureClient> capture;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<TimedOutput> timed;
};

TEST_F (RealTimePathTest, AListenerThatSleepsInANotificationNeverDelaysTheAudio)
{
    buildEdit();
    ASSERT_FALSE (HasFatalFailure());
    const auto error = openEngine();
    ASSERT_TRUE (error.isEmpty()) << error;

    HoldingListener listener (output(), *timed);
    auto& manager = edit->getAutomationManager();
    manager.addListener (&listener);

    // Each edit of the gain lane makes the render worker resolve the plug-in curve again,
    // while the listener holds the message thread inside the edit's notifications. The
    // first quarter second (the start) is left alone.
    int edits = 0;
    const auto played = playUntil (3 * oneSecond,
                                   [&]
                                   {
                                       listener.armed = edit->getTransport()->position.load() >= oneSecond / 4 &&
                                                        listener.holds < 6;
                                       const float end = (edits++ % 2) == 0 ? 0.6f : 0.3f;
                                       manager.restoreCommittedPoints (gainId, {{0, 0.2f}, {12 * oneSecond, end}});
                                   });
    manager.removeListener (&listener);
    closeEngine();

    ASSERT_TRUE (played) << "playback stalled";
    ASSERT_GE (listener.holds, 6);
    std::cout << "[ figures  ] " << listener.holds << " holds; fewest blocks rendered during one " << listener.fewestRenders
              << ", fewest device callbacks " << listener.fewestCallbacks << std::endl;
    EXPECT_GE (listener.fewestRenders, HoldingListener::blocksToWaitFor) << "the render worker waited for the message thread";
    EXPECT_GE (listener.fewestCallbacks, HoldingListener::blocksToWaitFor) << "the device waited for the message thread";
}

// What a hosted plug-in allocates inside its own processing is out of the host's reach and
// counted apart: the in-tree test plug-in's VST3 wrapper (JUCE's client side, compiled into
// the plug-in) copies each bus's channel mapping, a vector, for every block it processes
// (ClientBufferMapperData::setUpInputChannels), whatever buffers and layouts the host hands
// it. Everything the engine does around it must neither allocate nor free.
TEST_F (RealTimePathTest, TenSecondsOfAutomatedPlaybackNeitherAllocateNorFreeOnTheAudioThreads)
{
    if (! benchsupport::isCountingAvailable())
        GTEST_SKIP() << "allocation counting is not available in this build";

    buildEdit();
    ASSERT_FALSE (HasFatalFailure());
    const auto error = openEngine();
    ASSERT_TRUE (error.isEmpty()) << error;

    auto& manager = edit->getAutomationManager();
    edit->getEditState().setAutomationMode (AutomationMode::Touch);

    // Touch passes on the volume every 150 ms: touched, moved, released (a 100 ms glide).
    int step = 0;
    const auto touch = [&]
    {
        const auto phase = step++ % 30;
        if (phase == 0)
            manager.beginPreviewLaneGesture (volumeId, -3.0f);
        else if (phase < 15)
            manager.updatePreviewGesture (volumeId, -3.0f - (float) phase * 0.2f);
        else if (phase == 15)
            manager.endPreviewGesture (volumeId, -6.0f);
    };

    // Half a second to settle, then ten oneSecond counted on the device and render threads.
    const auto transport = edit->getTransport();
    engine->start();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return transport->position.load() >= oneSecond / 2; }, 30s));
    const auto deviceThread = timed->deviceThread.load();
    const auto renderThread = output().getBufferController()->getWorkerThreadId();
    ASSERT_NE (deviceThread, std::thread::id());

    const auto allocationsBefore = benchsupport::allocationCount.load();
    const auto freesBefore = benchsupport::freeCount.load();
    const auto pluginAllocationsBefore = benchsupport::pluginCallAllocationCount.load();
    const auto pluginFreesBefore = benchsupport::pluginCallFreeCount.load();
    const auto repeatedBefore = output().getRepeatedBlockCount();
    ASSERT_TRUE (benchsupport::watchThread (deviceThread));
    ASSERT_TRUE (benchsupport::watchThread (renderThread));

    const auto countedFrom = transport->position.load();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (transport->position.load() < countedFrom + 10 * oneSecond && std::chrono::steady_clock::now() < deadline)
    {
        touch();
        test::pumpMessagesUntil ([] { return false; }, 5ms);
    }
    benchsupport::unwatchAllThreads();
    const auto played = transport->position.load() - countedFrom;
    transport->stop();

    const auto pluginAllocations = benchsupport::pluginCallAllocationCount.load() - pluginAllocationsBefore;
    const auto pluginFrees = benchsupport::pluginCallFreeCount.load() - pluginFreesBefore;
    const auto allocations = benchsupport::allocationCount.load() - allocationsBefore - pluginAllocations;
    const auto frees = benchsupport::freeCount.load() - freesBefore - pluginFrees;
    const auto repeated = output().getRepeatedBlockCount() - repeatedBefore;
    std::cout << "[ figures  ] " << played << " samples played, allocations " << allocations << ", frees " << frees
              << " (inside the plug-in's processing: allocations " << pluginAllocations << ", frees " << pluginFrees
              << "), repeated blocks " << repeated << std::endl;

    EXPECT_GE (played, 10 * oneSecond);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}

TEST_F (RealTimePathTest, HoldingTheAutomationDataMutexNeverStopsTheRenderWorker)
{
    buildEdit();
    ASSERT_FALSE (HasFatalFailure());
    const auto error = openEngine();
    ASSERT_TRUE (error.isEmpty()) << error;

    // A flat gain lane: its curve is the same for every block, and the render worker must
    // not ask the automation data for it again.
    auto& manager = edit->getAutomationManager();
    ASSERT_TRUE (manager.restoreCommittedPoints (gainId, {{0, 0.4f}}));

    DataMutexHoldingListener listener (output());
    auto stateTree = edit->getEditState().getRoot();
    stateTree.addListener (&listener);

    // Each step edits the lane (the next block resolves its curve again), then switches the
    // preview flag, whose listeners run with the data mutex held.
    int steps = 0;
    const auto played = playUntil (3 * oneSecond,
                                   [&]
                                   {
                                       if (edit->getTransport()->position.load() < oneSecond / 4 || listener.holds >= 6)
                                           return;
                                       manager.restoreCommittedPoints (gainId, {{0, (steps % 2) == 0 ? 0.6f : 0.4f}});
                                       listener.armed = true;
                                       if (steps++ % 2 == 0)
                                           manager.previewRetrieve();
                                       else
                                           manager.previewSuspend();
                                       listener.armed = false;
                                   });
    stateTree.removeListener (&listener);
    closeEngine();

    ASSERT_TRUE (played) << "playback stalled";
    ASSERT_GE (listener.holds, 6);
    std::cout << "[ figures  ] " << listener.holds << " holds of the data mutex; fewest blocks rendered during one "
              << listener.fewestRenders << std::endl;
    EXPECT_GE (listener.fewestRenders, DataMutexHoldingListener::blocksToWaitFor)
        << "the render worker waited for the automation data mutex";
}

TEST_F (RealTimePathTest, ATrackMutedWhileStoppedIsSilentFromTheFirstBlockPlayed)
{
    buildEdit();
    ASSERT_FALSE (HasFatalFailure());
    const auto error = openEngine();
    ASSERT_TRUE (error.isEmpty()) << error;

    // The block at the cursor is prepared with the track audible...
    auto& controller = *output().getBufferController();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return controller.hasPreparedBlockFor (0, rtBlockSize); }, 10s));

    // ...then the track is muted and playback starts at once.
    edit->getEditState().setTrackMuteState (track->getId(), (int) TrackMuteState::MutedByUser);
    ASSERT_EQ (track->getMuteState(), TrackMuteState::MutedByUser);
    ASSERT_TRUE (playUntil (8 * rtBlockSize, [] {}));
    capture->waitForRecordedSamples (capture->getNumRecordedSamples() + 4 * rtBlockSize, 10s);
    capture->stop();
    const auto heard = capture->getRecording();
    const auto xruns = capture->getXrunCount();
    closeEngine();

    // Nothing of the track is heard, on any channel: the first block played is not the one
    // prepared before the mute.
    ASSERT_GT (heard.getNumSamples(), 8 * rtBlockSize);
    for (int channel = 0; channel < 2; ++channel)
    {
        int audible = 0, first = -1;
        for (int i = 0; i < heard.getNumSamples(); ++i)
            if (heard.getSample (channel, i) != 0.0f && audible++ == 0)
                first = i;
        EXPECT_EQ (audible, 0) << "channel " << channel << " sounds from captured sample " << first << " (JACK xruns "
                               << xruns << ")";
    }
}

//==============================================================================
class RenderedBlockLabel : public graphtest::GraphFixture
{
};

TEST_F (RenderedBlockLabel, ASeekDuringARenderNeverStoresOnePositionsAudioUnderAnothersLabel)
{
    // A mono track whose sample s holds (s + 1) / 100000: every position sounds different.
    auto track = addAudioTrack ("A", edittest::groupFolder (*edit, "DIR"), ChannelsFormat::Mono, 0.0f);
    const auto path = folder.getChildFile ("ramp.wav");
    ASSERT_TRUE (test::writeFloatWavFile (path, 1, 96000, 48000.0,
                                          [] (int, juce::int64 s) { return (float) (s + 1) / 100000.0f; }));
    addClip (*track, AudioFile::get (path));

    std::unique_ptr<AudioEngine> engine;
    {
        const enginetest::ScopedDeviceChoice none ("none");
        engine = std::make_unique<AudioEngine> (edit);
    }
    auto& output = engine->getOutputEngine()->getOutputManager();
    const auto transport = edit->getTransport();

    // The block at 0 rendered while the transport is at 0, and again after a seek to 24000
    // that happened while it was being rendered: both are the audio at 0.
    const auto renderAt = [&] (juce::int64 transportPosition)
    {
        transport->position = transportPosition;
        juce::AudioBuffer<float> block (getChannelCount (output.getFormat()), rtBlockSize);
        output.renderBlockAtSample (0, rtBlockSize, block);
        return block;
    };
    const auto atZero = renderAt (0);
    const auto afterSeek = renderAt (24000);
    engine->shutdown();

    ASSERT_GT (std::abs (atZero.getSample (0, 10)), 0.0f) << "the track is not heard";
    for (int channel = 0; channel < atZero.getNumChannels(); ++channel)
        for (int i = 0; i < rtBlockSize; ++i)
            ASSERT_EQ (afterSeek.getSample (channel, i), atZero.getSample (channel, i))
                << "channel " << channel << ", sample " << i;
}

} // namespace
