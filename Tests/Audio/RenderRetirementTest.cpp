#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputEngine.h"
#include "Audio/GraphRuntimeUpdater.h"
#include "Audio/IPluginAutomationBlockHook.h"
#include "Audio/RenderSchedule.h"
#include "EngineTestSupport.h"
#include "GraphTestSupport.h"
#include "LogCapture.h"
#include "TestPluginCountersAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// What a rebuild leaves behind and what shutdown waits for, with no audio device: the
// retired schedules and modules must go at once, and a plug-in that never returns from its
// block must not keep shutdown waiting.

namespace
{
using namespace std::chrono_literals;

class RenderRetirementTest : public graphtest::GraphFixture
{
protected:
    void TearDown() override
    {
        if (auto* counters = test::findTestPluginCounters())
            counters->holdProcessBlock = 0;
        engine.reset();
        GraphFixture::TearDown();
    }

    std::shared_ptr<TrackGroupFolder> dir = edittest::groupFolder (*edit, "DIR");
    enginetest::ScopedDeviceChoice noDevice {"none"};
    std::unique_ptr<AudioEngine> engine;
};

/** Polls the condition (no message loop) for up to ten seconds. */
bool waitUntil (const std::function<bool()>& condition)
{
    return test::waitWithoutMessages (condition, 10s);
}

TEST_F (RenderRetirementTest, WithoutADeviceAHundredRebuildsLeaveOneScheduleAndNothingPending)
{
    addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    addAudioTrack ("B", dir, ChannelsFormat::Mono, 0.25f);
    const auto before = RenderSchedule::getLiveCount();
    build();
    const auto first = renderPlayedBlock();

    for (int i = 0; i < 100; ++i)
        instance->getRuntimeUpdater()->rebuildFromEdit();

    // Each rebuild frees what the one before left; the last one's leftovers go at the
    // queue's next look, with no block rendered in between.
    EXPECT_LE (RenderSchedule::getLiveCount(), before + 2);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return manager().getRetirementQueue().getPendingCount() == 0; }));
    EXPECT_EQ (RenderSchedule::getLiveCount(), before + 1);

    // The graph still plays what it played, on every channel.
    const auto after = renderPlayedBlock();
    ASSERT_EQ (after.getNumChannels(), first.getNumChannels());
    for (int channel = 0; channel < first.getNumChannels(); ++channel)
        for (int i = 0; i < first.getNumSamples(); ++i)
            ASSERT_EQ (after.getSample (channel, i), first.getSample (channel, i)) << channel << " " << i;
    EXPECT_GT (after.getMagnitude (0, after.getNumSamples()), 0.0f);

    instance->shutdown();
    EXPECT_EQ (RenderSchedule::getLiveCount(), before);
}

TEST_F (RenderRetirementTest, APlugInStuckInItsBlockDoesNotHangEngineShutdown)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    ASSERT_TRUE (track->getPlugins().appendRestored (graphtest::makeInsert ("5c", test::getTestPluginBundle())));
    engine = std::make_unique<AudioEngine> (edit);

    auto* counters = test::findTestPluginCounters();
    ASSERT_NE (counters, nullptr);
    counters->reset();
    counters->holdProcessBlock = 1;

    // One device callback: while stopped it asks the worker for the block at the cursor,
    // which enters the plug-in and stays there.
    juce::AudioBuffer<float> device (2, 512);
    engine->getOutputEngine()->getOutputManager().audioDeviceIOCallbackWithContext (
        nullptr, 0, device.getArrayOfWritePointers(), 2, 512, {});
    ASSERT_TRUE (waitUntil ([&] { return counters->heldBlockCount.load() >= 1; }));

    audiotest::LogCapture log;
    engine->shutdown();

    EXPECT_EQ (counters->holdProcessBlock.load(), 1) << "shutdown returned while the plug-in was still stuck";
    EXPECT_FALSE (log.linesContaining ("renderCallStillRunning=true").isEmpty());

    // Let go: the worker leaves the plug-in, and the engine can be destroyed.
    counters->holdProcessBlock = 0;
    engine.reset();
}

TEST_F (RenderRetirementTest, APlugInStuckInItsBlockLeavesAFormatChangeUndoneInsteadOfHangingIt)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    ASSERT_TRUE (track->getPlugins().appendRestored (graphtest::makeInsert ("5c", test::getTestPluginBundle())));
    engine = std::make_unique<AudioEngine> (edit);
    auto& output = engine->getOutputEngine()->getOutputManager();

    auto* counters = test::findTestPluginCounters();
    ASSERT_NE (counters, nullptr);
    counters->reset();
    counters->holdProcessBlock = 1;

    juce::AudioBuffer<float> device (2, 512);
    output.audioDeviceIOCallbackWithContext (nullptr, 0, device.getArrayOfWritePointers(), 2, 512, {});
    ASSERT_TRUE (waitUntil ([&] { return counters->heldBlockCount.load() >= 1; }));

    // The stuck render still writes into the buffers of the current shape: they keep it.
    const auto blockSize = output.getBlockSize();
    audiotest::LogCapture log;
    output.configure (ChannelsFormat::Stereo, 48000.0, blockSize * 2);

    EXPECT_EQ (counters->holdProcessBlock.load(), 1) << "configure returned only once the plug-in let go";
    EXPECT_FALSE (log.linesContaining ("configure renderCallStillRunning=true changeSkipped=true").isEmpty());
    EXPECT_EQ (output.getBlockSize(), blockSize);

    counters->holdProcessBlock = 0;
    engine.reset();
}

/** Blocks its first call until released, as a plug-in stuck in a parameter change would
    keep the plug-in automation step inside the store. */
class StuckAutomationHook final : public IPluginAutomationBlockHook
{
public:
    void applyForBlock (int64_t, int) override
    {
        if (calls.fetch_add (1) != 0)
            return;
        entered = true;
        while (! released.load())
            std::this_thread::sleep_for (1ms);
    }

    std::atomic<int> calls {0};
    std::atomic<bool> entered {false};
    std::atomic<bool> released {false};
};

TEST_F (RenderRetirementTest, AReadStuckInThePlugInStoreLeavesItToTheReadAndTheRebuildPlays)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    ASSERT_TRUE (track->getPlugins().appendRestored (graphtest::makeInsert ("5c", test::getTestPluginBundle())));
    build();
    const auto before = renderPlayedBlock();
    ASSERT_GT (before.getMagnitude (0, before.getNumSamples()), 0.0f);

    auto hook = std::make_unique<StuckAutomationHook>();
    auto* stuck = hook.get();
    instance->setPluginAutomationBlockHook (std::move (hook));
    std::thread renderThread ([&] { instance->prepareAutomationForBlock (0, 512); });
    ASSERT_TRUE (waitUntil ([&] { return stuck->entered.load(); }));

    audiotest::LogCapture log;
    instance->getRuntimeUpdater()->rebuildFromEdit();
    EXPECT_FALSE (stuck->released.load());
    EXPECT_FALSE (log.linesContaining ("build pluginStoreStillRead=true objectsLeaked=true").isEmpty());

    // The new build made its own plug-in and plays as the old one did, on every channel.
    ASSERT_NE (processorOf ("5c"), nullptr);
    const auto after = renderPlayedBlock();
    ASSERT_EQ (after.getNumChannels(), before.getNumChannels());
    for (int channel = 0; channel < before.getNumChannels(); ++channel)
        for (int i = 0; i < before.getNumSamples(); ++i)
            ASSERT_EQ (after.getSample (channel, i), before.getSample (channel, i)) << channel << " " << i;

    stuck->released = true;
    renderThread.join();
}
} // namespace
