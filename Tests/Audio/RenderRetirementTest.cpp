#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputEngine.h"
#include "Audio/GraphRuntimeUpdater.h"
#include "Audio/RenderSchedule.h"
#include "EngineTestSupport.h"
#include "GraphTestSupport.h"
#include "LogCapture.h"
#include "TestPluginCountersAccess.h"

#include <gtest/gtest.h>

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
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (1ms);
    }
    return true;
}

TEST_F (RenderRetirementTest, WithoutADeviceAHundredRebuildsLeaveOneScheduleAndNothingPending)
{
    addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    addAudioTrack ("B", dir, ChannelsFormat::Mono, 0.25f);
    const auto before = RenderSchedule::getLiveCount();
    build();
    const auto first = render();

    for (int i = 0; i < 100; ++i)
        instance->getRuntimeUpdater()->rebuildFromEdit();

    // Each rebuild frees what the one before left; the last one's leftovers go at the
    // queue's next look, with no block rendered in between.
    EXPECT_LE (RenderSchedule::getLiveCount(), before + 2);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return manager().getRetirementQueue().getPendingCount() == 0; }));
    EXPECT_EQ (RenderSchedule::getLiveCount(), before + 1);

    // The graph still plays what it played, on every channel.
    const auto after = render();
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
} // namespace
