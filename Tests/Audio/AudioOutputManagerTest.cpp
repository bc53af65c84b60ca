#include "Audio/AudioOutputManager.h"
#include "Audio/AudioOutputBufferController.h"
#include "Audio/IPluginAutomationBlockHook.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/VolumeDbCurve.h"
#include "Debug/DebugSwitches.h"
#include "GraphTestSupport.h"
#include "LogCapture.h"
#include "ReportingDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// The device callback driven by hand over a real graph: one stereo track whose clip holds
// a ramp, so that every output block tells which session block it is.

namespace
{
constexpr int blockSize = 512;
constexpr juce::int64 clipLength = 200000;

/** Sample s of the clip: distinct for every s of the clip, exact in a float. */
float rampValue (int channel, juce::int64 sample)
{
    const auto value = (float) (sample % 65536 + 1) / 131072.0f;
    return channel == 0 ? value : -value;
}

/** Counts the blocks that reach the graph, and can hold the worker inside one. */
class GateHook final : public IPluginAutomationBlockHook
{
public:
    void applyForBlock (int64_t, int) override
    {
        std::unique_lock<std::mutex> lock (mutex);
        ++entered;
        condition.notify_all();
        condition.wait (lock, [this] { return ! holding; });
    }

    void hold()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        holding = true;
    }

    /** Lets the held block go. Notifies under the lock: once the block can go on, this
        call has finished with the condition, so the hook may be destroyed. */
    void release()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        holding = false;
        condition.notify_all();
    }

    /** Waits until count blocks have entered the graph. */
    bool waitForEntered (int count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return condition.wait_for (lock, 5s, [&] { return entered >= count; });
    }

    int getEntered()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return entered;
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    int entered = 0;
    bool holding = false;
};

class AudioOutputManagerTest : public graphtest::GraphFixture
{
protected:
    void SetUp() override
    {
        auto dir = edittest::groupFolder (*edit, "DIR");
        auto track = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (*edit, TrackType::Audio, "Ramp", dir));
        ASSERT_NE (track, nullptr);
        track->setFormat (ChannelsFormat::Stereo);
        const auto file = folder.getChildFile ("ramp.wav");
        ASSERT_TRUE (test::writeFloatWavFile (file, 2, clipLength, 48000.0, rampValue));
        addClip (*track, AudioFile::get (file));
        build();

        auto ownedHook = std::make_unique<GateHook>();
        hook = ownedHook.get();
        instance->setPluginAutomationBlockHook (std::move (ownedHook));

        output = std::make_unique<AudioOutputManager> (instance, transport);
        output->configure (ChannelsFormat::Stereo, 48000.0, blockSize);
        output->audioDeviceAboutToStart (nullptr);
    }

    void TearDown() override
    {
        if (hook != nullptr)
            hook->release();
        output.reset();
        GraphFixture::TearDown();
    }

    AudioOutputBufferController& controller() { return *output->getBufferController(); }

    /** Waits until the worker has finished every job asked of it. */
    bool waitForWorker()
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (controller().isRenderJobPending())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (100us);
        }
        return true;
    }

    /** One device callback of numSamples on numChannels outputs pre-filled with noise, as a
        device's memory may hold; the outputs are returned. */
    juce::AudioBuffer<float> callbackWithoutWaiting (int numSamples = blockSize, int numChannels = 2)
    {
        juce::AudioBuffer<float> device (numChannels, numSamples);
        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::fill (device.getWritePointer (channel), 7.0f, numSamples);
        output->audioDeviceIOCallbackWithContext (nullptr, 0, device.getArrayOfWritePointers(), numChannels, numSamples,
                                                  {});
        return device;
    }

    /** One callback, then the worker's answer to it. */
    juce::AudioBuffer<float> callback (int numSamples = blockSize, int numChannels = 2)
    {
        auto device = callbackWithoutWaiting (numSamples, numChannels);
        EXPECT_TRUE (waitForWorker());
        return device;
    }

    /** The session block that the output holds: its start, or -1 for silence, -2 for
        anything else. */
    static juce::int64 blockStartOf (const juce::AudioBuffer<float>& block)
    {
        if (block.getMagnitude (0, block.getNumSamples()) == 0.0f)
            return -1;

        const auto start = (juce::int64) std::lround (block.getSample (0, 0) * 131072.0f) - 1;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                if (std::abs (block.getSample (channel, i) - rampValue (channel, start + i)) > 2.0e-6f)
                    return -2;
        return start;
    }

    /** Releases the held worker 100 ms from now, on another thread, noting it first; the
        message thread meanwhile runs what must wait for the render. The time shows that
        what waits does not return within it. */
    std::future<void> releaseHookLater()
    {
        return std::async (std::launch::async,
                           [this]
                           {
                               std::this_thread::sleep_for (100ms);
                               released = true;
                               hook->release();
                           });
    }

    std::shared_ptr<Transport> transport = edit->getTransport();
    GateHook* hook = nullptr;
    std::atomic<bool> released {false};
    std::unique_ptr<AudioOutputManager> output;
};

//==============================================================================
TEST (AudioOutputManagerStatistics, CallbackIntervalAccumulatorCountsCallbacksAndIntervals)
{
    AudioOutputManager::CallbackIntervalDebugAccumulator stats;
    EXPECT_EQ (stats.minMs, std::numeric_limits<double>::max());
    EXPECT_EQ (stats.getAverageCallbackIntervalMilliseconds(), 0.0);

    // The first callback of a run has no interval: it counts as a callback only.
    stats.addMeasurement (std::nullopt);
    stats.addMeasurement (10.0);
    stats.addMeasurement (12.0);
    EXPECT_EQ (stats.callbacks, 3);
    EXPECT_EQ (stats.intervalCount, 2);
    EXPECT_DOUBLE_EQ (stats.getAverageCallbackIntervalMilliseconds(), 11.0);
    EXPECT_EQ (stats.minMs, 10.0);
    EXPECT_EQ (stats.maxMs, 12.0);

    for (int i = 3; i < 99; ++i)
        stats.addMeasurement (std::nullopt);
    EXPECT_FALSE (stats.shouldFlush());
    stats.addMeasurement (std::nullopt);
    EXPECT_TRUE (stats.shouldFlush());

    stats.reset();
    EXPECT_EQ (stats.callbacks, 0);
    EXPECT_EQ (stats.intervalCount, 0);
    EXPECT_EQ (stats.totalMs, 0.0);
    EXPECT_EQ (stats.minMs, std::numeric_limits<double>::max());
    EXPECT_EQ (stats.maxMs, 0.0);
}

//==============================================================================
// Starting, seeking, looping and stopping

TEST_F (AudioOutputManagerTest, FirstPlayWithoutAPreparedBlockIsSilentTwiceThenPlaysTheThirdBlock)
{
    transport->position = 4096;
    transport->play();

    EXPECT_EQ (blockStartOf (callback()), -1);
    EXPECT_EQ (blockStartOf (callback()), -1);
    EXPECT_EQ (blockStartOf (callback()), 4096 + 2 * blockSize);
    EXPECT_EQ (blockStartOf (callback()), 4096 + 3 * blockSize);

    EXPECT_EQ (output->getSilentBlockCount(), 2);
    EXPECT_EQ (output->getSilentBlocks().getBlockStarts(), (std::vector<juce::int64> {4096, 4096 + blockSize}));
    EXPECT_EQ (output->getRepeatedBlockCount(), 0);
    EXPECT_EQ (transport->position.load(), 4096 + 4 * blockSize);
}

TEST_F (AudioOutputManagerTest, BlockPreparedWhileStoppedPlaysAtOnce)
{
    transport->position = 4096;
    EXPECT_EQ (blockStartOf (callback()), -1); // stopped: silence, the start block is prepared
    EXPECT_EQ (transport->position.load(), 4096);
    EXPECT_TRUE (controller().hasPreparedBlockFor (4096, blockSize));

    transport->play();
    EXPECT_EQ (blockStartOf (callback()), 4096);
    EXPECT_EQ (blockStartOf (callback()), 4096 + blockSize);
    EXPECT_EQ (output->getSilentBlockCount(), 0);
    EXPECT_EQ (output->getRepeatedBlockCount(), 0);
}

TEST_F (AudioOutputManagerTest, TheBlockPreparedWhileStoppedFollowsTheVolumeLaneLikeThePlayedOnes)
{
    // The strip's raw volume still says 0 dB (nothing has played); the lane says -20 dB.
    std::shared_ptr<Track> track;
    for (const auto& candidate : edit->getTracksInHierarchyOrder())
        if (candidate->getName() == "Ramp")
            track = candidate;
    ASSERT_NE (track, nullptr);
    const auto volumeId = ParameterId::fromTrackId (track->getId(), NativeParameterKeys::volume);
    ASSERT_TRUE (
        edit->getAutomationManager().restoreCommittedPoints (volumeId, {{0, VolumeDbCurve::dbToNormalized (-20.0f)}}));
    edit->getAutomationManager().getRtBridge().refreshAllFromLane();

    transport->position = 4096;
    callback(); // stopped: the start block is prepared
    transport->play();

    for (const juce::int64 start : {4096, 4096 + blockSize})
    {
        const auto block = callback();
        for (int i = 0; i < blockSize; i += 31)
            ASSERT_NEAR (block.getSample (0, i), 0.1f * rampValue (0, start + i), 1.0e-6f)
                << "block " << start << " sample " << i;
    }
    EXPECT_EQ (output->getSilentBlockCount(), 0);
}

TEST_F (AudioOutputManagerTest, SeekWhilePlayingRepeatsOneBlockThenPlaysFromOneBlockAfterTheTarget)
{
    callback();
    transport->play();
    callback();
    EXPECT_EQ (blockStartOf (callback()), blockSize);

    transport->position = 20000;
    EXPECT_EQ (blockStartOf (callback()), blockSize); // the previous block once more
    EXPECT_EQ (output->getRepeatedBlockCount(), 1);
    EXPECT_EQ (blockStartOf (callback()), 20000 + blockSize);
    EXPECT_EQ (blockStartOf (callback()), 20000 + 2 * blockSize);
    EXPECT_EQ (output->getRepeatedBlockCount(), 1);
    EXPECT_EQ (output->getRepeatedBlocks().getBlockStarts(), std::vector<juce::int64> {20000});
}

TEST_F (AudioOutputManagerTest, ALoopWrapPlaysTheRangeStartNextWithNoBlockRepeated)
{
    transport->position = 1000;
    callback();
    transport->playRange (2500, true);

    // Three wraps: every block of the loop in order, the range start right after the block
    // that passes the range end.
    for (int wrap = 0; wrap < 3; ++wrap)
    {
        SCOPED_TRACE (wrap);
        EXPECT_EQ (blockStartOf (callback()), 1000);
        EXPECT_EQ (blockStartOf (callback()), 1512);
        EXPECT_EQ (blockStartOf (callback()), 2024); // ends past 2500: the position jumps back
        EXPECT_EQ (transport->position.load(), 1000);
    }
    EXPECT_EQ (output->getRepeatedBlockCount(), 0);
    EXPECT_TRUE (output->getRepeatedBlocks().getBlockStarts().empty());
    EXPECT_EQ (output->getSilentBlockCount(), 0);
    EXPECT_TRUE (transport->looping.load());
    EXPECT_TRUE (transport->playing.load());
}

TEST_F (AudioOutputManagerTest, APeriodRightAfterALateOneStillFindsItsBlock)
{
    callback();
    transport->play();
    EXPECT_EQ (blockStartOf (callback()), 0);
    EXPECT_EQ (blockStartOf (callback()), blockSize);

    // The worker is stuck in the block after next while two periods come back to back, as
    // after a period the device delivered late: the second one plays the block rendered
    // ahead, and the block being rendered is not asked for a second time.
    hook->hold();
    const auto enteredBefore = hook->getEntered();
    EXPECT_EQ (blockStartOf (callbackWithoutWaiting()), 2 * blockSize);
    ASSERT_TRUE (hook->waitForEntered (enteredBefore + 1));
    EXPECT_EQ (blockStartOf (callbackWithoutWaiting()), 3 * blockSize);
    hook->release();
    ASSERT_TRUE (waitForWorker());

    EXPECT_EQ (blockStartOf (callback()), 4 * blockSize);
    EXPECT_EQ (blockStartOf (callback()), 5 * blockSize);
    EXPECT_EQ (output->getRepeatedBlockCount(), 0);
    EXPECT_EQ (output->getSilentBlockCount(), 0);
    // Every block rendered once: the stopped start block, then 512 to 6 × 512 (the last two ahead).
    EXPECT_EQ (output->getRenderCount(), 8);
}

TEST_F (AudioOutputManagerTest, EndOfARangeOutputsItsBlockAndTheNextCallbackDrains)
{
    callback();
    transport->playRange (1000, false);

    EXPECT_EQ (blockStartOf (callback()), 0);
    EXPECT_EQ (blockStartOf (callback()), blockSize); // crosses the range end: heard whole
    EXPECT_FALSE (transport->playing.load());
    EXPECT_EQ (transport->position.load(), 1000);
    EXPECT_EQ (transport->stopSample.load(), 1000);
    EXPECT_FALSE (transport->draining.load());

    EXPECT_EQ (blockStartOf (callback()), -1); // the track sources are quiet while draining
    EXPECT_TRUE (transport->draining.load());
    EXPECT_TRUE (controller().isDraining());
}

TEST_F (AudioOutputManagerTest, DrainingEndsOnTheCallbackAfterTheNinetyFourthSilentDrainBlock)
{
    callback();
    transport->play();
    callback();
    callback();
    transport->stop();

    // Callback 1 enters draining; each callback asks for one drain block, and the 94th
    // brings one second of silence (94 × 512 ≥ 48000): the worker stops draining, and the
    // callback after it clears the transport's flag.
    int drainingCallbacks = 0;
    while (drainingCallbacks < 200)
    {
        EXPECT_EQ (blockStartOf (callback()), -1);
        if (! transport->draining.load())
            break;
        ++drainingCallbacks;
    }
    EXPECT_EQ (drainingCallbacks, 94);
    EXPECT_FALSE (controller().isDraining());

    // Stopped again: the start block at the stop position is kept ready.
    EXPECT_TRUE (controller().hasPreparedBlockFor (transport->position.load(), blockSize));
}

TEST_F (AudioOutputManagerTest, DeviceStopEndsTheDrainAndForgetsTheBlocks)
{
    callback();
    transport->play();
    callback();
    transport->stop();
    callback();
    ASSERT_TRUE (transport->draining.load());

    output->audioDeviceStopped();
    EXPECT_FALSE (transport->draining.load());
    EXPECT_FALSE (controller().isDraining());
    EXPECT_FALSE (controller().hasLastCommittedPlaybackBlock());
    EXPECT_FALSE (controller().getPreparedSample().has_value());
}

//==============================================================================
// Coalescing

TEST_F (AudioOutputManagerTest, IdenticalRequestsBeforeTheWorkerWakesRenderOnce)
{
    hook->hold();
    callbackWithoutWaiting(); // the worker takes the block at 0 and is held inside it
    ASSERT_TRUE (hook->waitForEntered (1));

    transport->position = 8192;
    callbackWithoutWaiting();
    callbackWithoutWaiting(); // the same request again while the first is still pending
    hook->release();
    ASSERT_TRUE (waitForWorker());

    EXPECT_EQ (output->getRenderCount(), 2);
    EXPECT_TRUE (controller().hasPreparedBlockFor (8192, blockSize));

    // A request for the block that is already prepared renders nothing.
    callback();
    EXPECT_EQ (output->getRenderCount(), 2);
}

//==============================================================================
// The render gate

TEST_F (AudioOutputManagerTest, StopRenderingWaitsForTheBlockInProgressAndKeepsLaterRendersOutOfTheGraph)
{
    hook->hold();
    callbackWithoutWaiting();
    ASSERT_TRUE (hook->waitForEntered (1));

    auto releaser = releaseHookLater();
    output->stopRendering();
    EXPECT_TRUE (released) << "returned while a block was rendering";

    transport->position = 4096;
    EXPECT_EQ (blockStartOf (callback()), -1);
    EXPECT_EQ (output->getRenderCount(), 2);
    EXPECT_EQ (hook->getEntered(), 1);
    EXPECT_TRUE (controller().hasPreparedBlockFor (4096, blockSize));

    // Now the graph may go while the worker keeps answering requests; the hook goes with
    // it, once the thread that released it is done.
    releaser.wait();
    hook = nullptr;
    instance.reset();
    transport->position = 8192;
    EXPECT_EQ (blockStartOf (callback()), -1);
    EXPECT_EQ (output->getRenderCount(), 3);
}

TEST_F (AudioOutputManagerTest, DeviceRestartWaitsForARenderOfThePreviousConfiguration)
{
    hook->hold();
    callbackWithoutWaiting();
    ASSERT_TRUE (hook->waitForEntered (1));

    audiotest::ReportingDevice device (48000.0, 256);
    auto releaser = releaseHookLater();
    output->audioDeviceAboutToStart (&device);
    EXPECT_TRUE (released) << "reconfigured under a render";

    EXPECT_EQ (output->getBlockSize(), 256);
    EXPECT_EQ (transport->blockSize.load(), 256);

    // The new shape plays correctly from a block prepared while stopped.
    transport->position = 3000;
    callback (256);
    transport->play();
    const auto block = callback (256);
    EXPECT_EQ (block.getNumSamples(), 256);
    EXPECT_EQ (blockStartOf (block), 3000);
}

TEST_F (AudioOutputManagerTest, EveryDeviceStartIsToldOnTheMessageThread)
{
    // What the fixture's own start posted is handled first.
    const auto handlePosted = []
    {
        auto ran = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([ran] { *ran = true; });
        return test::pumpMessagesUntil ([ran] { return *ran; }, 20s);
    };
    ASSERT_TRUE (handlePosted());

    std::vector<bool> told; // whether each call came on the message thread
    output->setOnDeviceStarted ([&] { told.push_back (juce::MessageManager::existsAndIsCurrentThread()); });
    audiotest::ReportingDevice device (44100.0, 256);
    std::thread starting ([&] { output->audioDeviceAboutToStart (&device); });
    starting.join();
    EXPECT_TRUE (told.empty()) << "told on the thread that started the device";
    ASSERT_TRUE (handlePosted());
    ASSERT_EQ (told, std::vector<bool> {true});

    // A restart is told again.
    output->audioDeviceStopped();
    output->audioDeviceAboutToStart (&device);
    ASSERT_TRUE (handlePosted());
    EXPECT_EQ (told, (std::vector<bool> {true, true}));
    output->setOnDeviceStarted ({});
}

//==============================================================================
// Devices that deliver another shape than configured

TEST_F (AudioOutputManagerTest, ExtraDeviceChannelsAndSamplesGetSilenceAndNothingIsReadPastTheBlock)
{
    transport->position = 4096;
    callback();
    transport->play();

    // Four outputs of 1024 samples for a stereo output of 512: the block cannot be played,
    // the position still advances, and every output sample is written with silence.
    const auto wide = callback (1024, 4);
    EXPECT_EQ (wide.getMagnitude (0, 1024), 0.0f);
    EXPECT_EQ (transport->position.load(), 4096 + 1024);

    // Back to the configured length: more channels than the block has get silence.
    callback (blockSize, 4);
    const auto block = callback (blockSize, 4);
    EXPECT_EQ (blockStartOf (block), 4096 + 1024 + blockSize);
    EXPECT_EQ (block.getMagnitude (2, 0, blockSize), 0.0f);
    EXPECT_EQ (block.getMagnitude (3, 0, blockSize), 0.0f);

    // Fewer outputs than the block has: only those are written.
    const auto mono = callback (blockSize, 1);
    EXPECT_EQ (mono.getSample (0, 0), rampValue (0, 4096 + 1024 + 2 * blockSize));
}

TEST_F (AudioOutputManagerTest, ShorterDeviceBlocksAreRenderedAndPlayedExactly)
{
    transport->position = 6000;
    callback (200);
    transport->play();

    for (juce::int64 start = 6000; start < 6000 + 5 * 200; start += 200)
    {
        const auto block = callback (200);
        ASSERT_EQ (blockStartOf (block), start);
    }
    EXPECT_EQ (output->getRepeatedBlockCount(), 0);
}

TEST_F (AudioOutputManagerTest, NullOutputChannelsAreSkipped)
{
    juce::AudioBuffer<float> device (2, blockSize);
    device.clear();
    float* channels[] = {nullptr, device.getWritePointer (1)};
    output->audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, blockSize, {});
    EXPECT_TRUE (waitForWorker());
    EXPECT_EQ (device.getMagnitude (0, blockSize), 0.0f);
}

//==============================================================================
// Diagnostics: the lines need DEBUG_ADVANCE_DURATION, read once per process, so a ctest
// entry of its own runs this suite with the switch on; without it, nothing is written.

class AudioOutputManagerDebugLogging : public AudioOutputManagerTest
{
};

TEST_F (AudioOutputManagerDebugLogging, CallbackAndSlowRenderLinesOnlyWithTheSwitch)
{
    audiotest::LogCapture log;

    // The first callback asks for the block at 0, whose render is held for 20 ms: longer
    // than the 10.6667 ms of a block. The other 99 find it prepared and render nothing.
    hook->hold();
    callbackWithoutWaiting();
    ASSERT_TRUE (hook->waitForEntered (1));
    std::this_thread::sleep_for (20ms);
    hook->release();
    ASSERT_TRUE (waitForWorker());
    for (int i = 1; i < 100; ++i)
        callback();

    if (! Debug::isAdvanceDurationLoggingEnabled())
    {
        EXPECT_TRUE (log.linesContaining ("[AudioOutputManager]").isEmpty());
        return;
    }

    const auto number = std::string (R"(\d+\.\d{4})");
    const auto callbackLines = log.linesContaining ("[AudioOutputManager] callbackDelta");
    ASSERT_EQ (callbackLines.size(), 1);
    const std::regex callbackLine (R"(\[AudioOutputManager\] callbackDelta playRunElapsedMs=\{0\.0000\} callbacks=100 )"
                                   R"(callbackDeltaMinMs=\{)" +
                                   number + R"(\} / \{10\.6667\} callbackDeltaAvgMs=\{)" + number +
                                   R"(\} / \{10\.6667\} callbackDeltaMaxMs=\{)" + number +
                                   R"(\} / \{10\.6667\} numSamples=512)");
    EXPECT_TRUE (std::regex_match (callbackLines[0].toStdString(), callbackLine)) << callbackLines[0];

    const auto slowLines = log.linesContaining ("[AudioOutputManager] renderBlockSlow");
    ASSERT_EQ (slowLines.size(), 1);
    const std::regex slowLine (R"(\[AudioOutputManager\] renderBlockSlow playRunElapsedMs=\{0\.0000\} totalMs=\{)" +
                               number + R"(\} totalCpuMs=\{)" + number + R"(\} / \{10\.6667\} automationMs=\{)" +
                               number + R"(\} automationCpuMs=\{)" + number + R"(\} processMs=\{)" + number +
                               R"(\} processCpuMs=\{)" + number + R"(\} copyMs=\{)" + number + R"(\} copyCpuMs=\{)" +
                               number + R"(\} startSample=0 numSamples=512)");
    const auto slow = slowLines[0].toStdString();
    ASSERT_TRUE (std::regex_match (slow, slowLine)) << slow;

    // The held render is in the automation stage, and it waited rather than worked.
    const auto valueOf = [&] (const juce::String& key)
    {
        return slowLines[0]
            .fromFirstOccurrenceOf (key + "={", false, false)
            .upToFirstOccurrenceOf ("}", false, false)
            .getDoubleValue();
    };
    EXPECT_GE (valueOf ("automationMs"), 20.0);
    EXPECT_GE (valueOf ("totalMs"), valueOf ("automationMs"));
    EXPECT_LT (valueOf ("automationCpuMs"), valueOf ("automationMs"));
}

} // namespace
