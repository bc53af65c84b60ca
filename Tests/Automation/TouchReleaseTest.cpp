/*
 * Tests the glide that carries a parameter from the value at which a touch was released back to
 * its target within 100 ms. The first half drives TouchReleaseCurveProvider by hand through
 * nextTick() and finishTouchOnPause() and records its two outputs, the points to write and the
 * values to hear. The second half runs the same glide inside AutomationManager, where a timer
 * advances it to the playhead and its points join the preview of the pass. Most numbers rest on a
 * release at sample 10000 and 48 kHz, so the glide ends at 14800 and is halfway at 12400.
 */
#include "AutomationManagerTestSupport.h"

#include "Automation/AutomationManager.h"
#include "Automation/TouchReleaseCurveProvider.h"
#include "TestSupport.h"

#include <utility>

using namespace automation_test;

namespace
{
// Allowance for values that have been through a conversion; values straight from the glide are
// compared exactly.
constexpr float releaseDbTolerance = 1e-4f;

/** What a glide sends, in order. */
struct GlideRecord
{
    // Points and values are recorded apart because the glide sends them through separate
    // callbacks, and not always in equal numbers.
    std::vector<std::pair<juce::int64, float>> points;
    std::vector<float> values;

    // The callbacks capture this record by pointer, so it has to stay in place and outlive the
    // glide; the tests declare it first.
    std::unique_ptr<TouchReleaseCurveProvider> make (juce::int64 release, float start, float target, double rate,
                                                     const ParameterDefinition& definition)
    {
        return std::make_unique<TouchReleaseCurveProvider> (
            release, start, target, rate, definition, [this] (juce::int64 s, float v) { points.emplace_back (s, v); },
            [this] (float v) { values.push_back (v); });
    }
};

using Sent = std::vector<std::pair<juce::int64, float>>;

// Gives each test a volume lane in Touch mode and a gesture that starts a glide, so that the tests
// differ only in what happens after the release.
class TouchReleaseInManager : public ManagerFixture
{
protected:
    void SetUp() override
    {
        registerTrack ("t1"); // the volume lane sits at 0 dB
        setMode (AutomationMode::Touch);
        // The timer learns of the mode with a delay. Going on before it has seen Touch would let a
        // test start its gesture while the timer still works by the old mode.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return manager->getModeSeenByTimer() == AutomationMode::Touch; }));
    }

    /** Touches the volume at 8000 and releases it at 10000 at -6 dB. */
    void releaseAtMinusSix()
    {
        setPlayhead (8000);
        manager->beginPreviewLaneGesture (volumeId, -6.0f);
        setPlayhead (10000);
        manager->endPreviewGesture (volumeId, -6.0f);
    }

    bool previewHasSample (juce::int64 sample)
    {
        const auto points = manager->getPreviewPoints (volumeId);
        return std::any_of (points.begin(), points.end(), [sample] (const Point& p) { return p.sample == sample; });
    }

    /** The sample of the glide's final point when the transport stops at once. */
    juce::int64 glideEndWhenStoppedAtOnce()
    {
        releaseAtMinusSix();
        const auto payload = manager->collectPlaybackStopCommitPayload();
        // -1 is no sample a glide can end at, so an empty payload shows up as a failed comparison
        // instead of a read from an empty vector.
        if (payload.empty() || payload[0].segments.empty())
            return -1;
        return payload[0].segments.back().back().sample;
    }
};

//==============================================================================
TEST (TouchReleaseCurveProvider, LastsOneHundredMilliseconds)
{
    const auto definition = volumeDefinition();
    // 100 ms is 4800 samples at 48 kHz and 9600 at 96 kHz. A rate of zero or below falls back to
    // 44100 Hz, which gives 4410.
    for (const auto& [rate, duration] :
         {std::pair {48000.0, juce::int64 {4800}}, std::pair {96000.0, juce::int64 {9600}},
          std::pair {0.0, juce::int64 {4410}}, std::pair {-1.0, juce::int64 {4410}}})
    {
        SCOPED_TRACE (rate);
        GlideRecord record;
        auto glide = record.make (1000, -6.0f, 0.0f, rate, definition);
        // Finishing sends the end point at once whatever position is passed, so the end, here 1000
        // plus the duration, can be read without ticking through the glide.
        glide->finishTouchOnPause (0);
        ASSERT_EQ (record.points.size(), 1u);
        EXPECT_EQ (record.points[0].first, 1000 + duration);
    }

    EXPECT_EQ (TouchReleaseCurveProvider::msToSamples (100.0, 48000.0), 4800);
    EXPECT_EQ (TouchReleaseCurveProvider::msToSamples (10.0, 44100.0), 441);
    EXPECT_EQ (TouchReleaseCurveProvider::msToSamples (100.0, 0.0), 4410);
    EXPECT_EQ (TouchReleaseCurveProvider::msToSamples (1.5, 1000.0), 1); // truncated
}

TEST (TouchReleaseCurveProvider, TicksFollowTheLineFromReleaseToTarget)
{
    const auto definition = volumeDefinition(); // a glide refers to its definition
    GlideRecord record;
    auto glide = record.make (10000, -6.0f, 0.0f, 48000.0, definition);

    glide->nextTick (9000); // the playhead jumped back: the start value at the release
    // 2400 of 4800 samples have passed, half the way from -6 to 0 dB, hence -3.
    glide->nextTick (12400);
    EXPECT_FALSE (glide->isFinished());
    EXPECT_EQ (record.points, (Sent {{10000, -6.0f}, {12400, -3.0f}}));
    EXPECT_EQ (record.values, (std::vector<float> {-6.0f, -3.0f}));

    // At or beyond the end: the interpolated end, then the target at the same sample.
    glide->nextTick (20000);
    EXPECT_TRUE (glide->isFinished());
    EXPECT_EQ (record.points, (Sent {{10000, -6.0f}, {12400, -3.0f}, {14800, 0.0f}, {14800, 0.0f}}));
    // The end is written as two points but heard only once: four points against three values.
    EXPECT_EQ (record.values, (std::vector<float> {-6.0f, -3.0f, 0.0f}));

    // Once finished, a glide ignores further ticks and a late pause, so nothing is sent twice.
    glide->nextTick (30000);
    glide->finishTouchOnPause (30000);
    EXPECT_EQ (record.points.size(), 4u);
    EXPECT_EQ (record.values.size(), 3u);
}

TEST (TouchReleaseCurveProvider, FinishingOnPauseSendsTheTargetAsPointThenValue)
{
    const auto definition = volumeDefinition();
    GlideRecord record;
    std::vector<std::string> order;
    // Built directly instead of through the record, because both callbacks must also log into one
    // list to show which came first.
    TouchReleaseCurveProvider glide (
        10000, -6.0f, -1.0f, 48000.0, definition,
        [&] (juce::int64 s, float v)
        {
            order.push_back ("point");
            record.points.emplace_back (s, v);
        },
        [&] (float v)
        {
            order.push_back ("value");
            record.values.push_back (v);
        });

    glide.finishTouchOnPause (11000);

    EXPECT_TRUE (glide.isFinished());
    EXPECT_EQ (order, (std::vector<std::string> {"point", "value"}));
    // Paused at 11000, the glide still places its target at its full end, 10000 + 4800, and writes
    // nothing for the pause position.
    EXPECT_EQ (record.points, (Sent {{14800, -1.0f}}));
    EXPECT_EQ (record.values, (std::vector<float> {-1.0f}));
}

TEST (TouchReleaseCurveProvider, ValuesStayInsideTheRange)
{
    const auto pan = panDefinition();
    GlideRecord record;
    // Both ends lie outside the pan range: the start 2 is held at 1 and the target -3 at -1.
    auto glide = record.make (0, 2.0f, -3.0f, 48000.0, pan);
    glide->nextTick (0);
    glide->nextTick (4800);
    EXPECT_EQ (record.points, (Sent {{0, 1.0f}, {4800, -1.0f}, {4800, -1.0f}}));

    EXPECT_EQ (glide->clampValue (0.5f), 0.5f);
    EXPECT_EQ (glide->clampValue (-7.0f), -1.0f);

    // With start above end there is no range to hold a value in, so clampValue() passes 5 through
    // unchanged.
    auto reversed = panDefinition();
    reversed.range.start = 1.0f;
    reversed.range.end = -1.0f;
    GlideRecord unclamped;
    auto unclampedGlide = unclamped.make (0, 2.0f, 0.0f, 48000.0, reversed);
    EXPECT_EQ (unclampedGlide->clampValue (5.0f), 5.0f);
}

//==============================================================================
TEST_F (TouchReleaseInManager, GlideIsWrittenAndHeardTickByTick)
{
    auto consumer = attachConsumer (volumeId, volumeDefinition());
    releaseAtMinusSix();

    // The real 100 Hz timer advances the glide to the playhead.
    setPlayhead (12400);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return previewHasSample (12400); }));

    const auto preview = manager->getPreviewPoints (volumeId);
    // Touch, release and the one tick at the halfway point. Preview points are compared through
    // db(), while the driven value below is in plain decibels.
    expectPoints (preview, {{8000, db (-6.0f)}, {10000, db (-6.0f)}, {12400, db (-3.0f)}});
    EXPECT_EQ (manager->getAutomationDrivenValue (volumeId), -3.0f);
    const auto curve = publishBlock (*consumer, 12400);
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve->kind, 0);
    EXPECT_NEAR (curve->constantValue, -3.0f, releaseDbTolerance);

    // Past the end the pass moves to the completed segments and the lane takes over.
    setPlayhead (20000);
    ASSERT_TRUE (
        test::pumpMessagesUntil ([&] { return ! manager->getLaneCompletedTouchPreviewSegments (volumeId).empty(); }));

    const auto completed = manager->getLaneCompletedTouchPreviewSegments (volumeId);
    ASSERT_EQ (completed.size(), 1u);
    // The four are 8000, 10000, 12400 and 14800: the two end points that the glide sends at the
    // same sample leave just one in the pass.
    ASSERT_EQ (completed[0].size(), 4u);
    EXPECT_EQ (completed[0][3].sample, 14800);
    EXPECT_NEAR (completed[0][3].value, db (0.0f), 1e-6f);
    EXPECT_TRUE (manager->getPreviewPoints (volumeId).empty());
    EXPECT_NEAR (*manager->getAutomationDrivenValue (volumeId), 0.0f, releaseDbTolerance);
    EXPECT_TRUE (manager->hasPreviewData()); // waiting for the stop

    // Ending the glide only parks the pass; it is collected when playback stops, as one segment
    // with the same four points.
    const auto payload = manager->collectPlaybackStopCommitPayload();
    ASSERT_EQ (payload.size(), 1u);
    ASSERT_EQ (payload[0].segments.size(), 1u);
    EXPECT_EQ (payload[0].segments[0].size(), 4u);
}

TEST_F (TouchReleaseInManager, AJumpBackHoldsTheReleasedValue)
{
    // The gesture ends before listen(), so that its own notices are not counted below.
    releaseAtMinusSix();
    listen();
    setPlayhead (5000);
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&] {
            // Neither the value nor the points change here, so there is nothing else to wait for;
            // the notices show that the timer has run since.
            return std::count (listener.events.begin(), listener.events.end(), "runtime track:t1:native.volume") >= 2;
        }));

    expectPoints (manager->getPreviewPoints (volumeId), {{8000, db (-6.0f)}, {10000, db (-6.0f)}});
    EXPECT_EQ (manager->getAutomationDrivenValue (volumeId), -6.0f);
}

TEST_F (TouchReleaseInManager, WithThePreviewOnTheGlideMovesTheValueButWritesNothing)
{
    releaseAtMinusSix();
    setPreview (true);
    setPlayhead (12400);
    // The driven value reaches the halfway -3 dB, which proves the glide ran; the preview must
    // still end at the release.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return manager->getAutomationDrivenValue (volumeId) == -3.0f; }));
    expectPoints (manager->getPreviewPoints (volumeId), {{8000, db (-6.0f)}, {10000, db (-6.0f)}});
}

TEST_F (TouchReleaseInManager, ALaneWithoutPointsGlidesToTheDefault)
{
    auto quieter = volumeDefinition();
    // A default well away from the 0 dB of the lane, so the two possible targets cannot be
    // confused.
    quieter.defaultValue = -20.0f;
    manager->registerTrackParameters ("t1", {quieter});
    // Empties the lane: without a committed point there is no lane value to return to.
    manager->restoreCommittedPoints (volumeId, {});

    releaseAtMinusSix();
    // The stop finishes the running glide, so its end is in the payload though the playhead never
    // got there.
    const auto payload = manager->collectPlaybackStopCommitPayload();

    ASSERT_EQ (payload.size(), 1u);
    const auto& pass = payload[0].segments.back();
    EXPECT_EQ (pass.back().sample, 14800);
    EXPECT_NEAR (pass.back().value, db (-20.0f), 1e-6f);
}

TEST_F (TouchReleaseInManager, DurationFollowsTheSampleRate)
{
    // Each call collects its own pass, so the next one starts a fresh touch on the same manager
    // and differs only in the rate.
    EXPECT_EQ (glideEndWhenStoppedAtOnce(), 14800);

    manager->setSampleRate (0.0); // ignored
    EXPECT_EQ (glideEndWhenStoppedAtOnce(), 14800);

    manager->setSampleRate (96000.0);
    // 9600 samples after the release at 10000.
    EXPECT_EQ (glideEndWhenStoppedAtOnce(), 19600);

    // A manager takes the transport's rate at construction.
    manager.reset();
    // Has to be stored before the new manager is built, since setSampleRate() is not called on it.
    // At 44100 Hz the glide lasts 4410 samples and ends at 14410.
    transport->sampleRate.store (44100);
    manager = std::make_unique<AutomationManager> (editState, transport);
    registerTrack ("t1");
    EXPECT_EQ (glideEndWhenStoppedAtOnce(), 14410);
}

TEST_F (TouchReleaseInManager, ANewTouchDropsTheGlide)
{
    releaseAtMinusSix();
    setPlayhead (11000);
    // Falls inside the first glide, which would have run until 14800.
    manager->beginPreviewLaneGesture (volumeId, -2.0f);
    setPlayhead (13000);
    manager->endPreviewGesture (volumeId, -2.0f);

    const auto payload = manager->collectPlaybackStopCommitPayload();
    ASSERT_EQ (payload.size(), 1u);
    // One glide ends, the second's, at 13000 + 4800.
    EXPECT_EQ (payload[0].segments.back().back().sample, 17800);
    // The end of the dropped glide must not turn up among the preview points either.
    EXPECT_FALSE (previewHasSample (14800));
}

TEST_F (TouchReleaseInManager, TheTimerIsSwitchedUnderTheDebugTimers)
{
    // The manager's timer is looked up by the name in its node, and it is expected to be enabled
    // without any setup.
    const auto timers = editState.getDebugTimersRoot();
    const auto node = timers.getChildWithProperty ("name", "AutomationManager");
    ASSERT_TRUE (node.isValid());
    EXPECT_TRUE (node.hasType ("DEBUG_TIMER"));
    EXPECT_TRUE ((bool) node["enabled"]);
}

} // namespace
