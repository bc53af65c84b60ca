/*
 * Plays automation gestures against the manager with a playhead the tests move by hand, and checks
 * what is written, what is heard and what is handed over at the stop. A gesture begins, updates
 * and ends at the playhead position read at each call; its points gather in a preview that stays
 * apart from the committed lane until a commit. The audio side is observed through a consumer that
 * gets a curve from a block only when something changed, or through a snapshot built on demand.
 * Glides and mode changes are also followed by a timer, so some tests pump messages while others
 * rely on no tick having run.
 */
#include "AutomationManagerTestSupport.h"

#include "TestSupport.h"

#include <limits>

using namespace automation_test;

namespace
{
// Allows for rounding when a decibel value goes through its normalised form and back. A latched
// value is compared exactly instead.
constexpr float dbTolerance = 1e-4f;

// Positions must match exactly and only values get a tolerance. The size check is an ASSERT so
// that the loop never indexes past the shorter list; it leaves this helper only, and the calling
// test goes on.
void expectPointsNear (const Points& actual, const Points& expected, float tolerance = 1e-6f)
{
    ASSERT_EQ (actual.size(), expected.size()) << describe (actual);
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ (actual[i].sample, expected[i].sample) << "point " << i << ": " << describe (actual);
        EXPECT_NEAR (actual[i].value, expected[i].value, tolerance) << "point " << i << ": " << describe (actual);
    }
}

/** A track "t1" whose volume lane sits flat at -10 dB from 0 to 40000. */
class GestureFixture : public ManagerFixture
{
protected:
    // The lane gets two points on purpose: a lane with a single point follows the control directly
    // instead of being overridden or recorded.
    void SetUp() override
    {
        registerTrack ("t1");
        registerPlugin ("p1");
        manager->restoreCommittedPoints (volumeId, flatVolume);
    }

    // The playhead is moved before each call because the manager reads it at that moment. It is
    // left at endSample, and the values are in the parameter's own units, such as -6.0f for dB,
    // not normalised.
    void gestureAt (juce::int64 beginSample, float beginValue, juce::int64 endSample, float endValue,
                    const ParameterId& id)
    {
        setPlayhead (beginSample);
        manager->beginPreviewLaneGesture (id, beginValue);
        setPlayhead (endSample);
        manager->endPreviewGesture (id, endValue);
    }

    // True when the audio side would get one fixed value instead of the lane's curve. A parameter
    // without a snapshot also gives false.
    bool isConstantSnapshot (const ParameterId& id)
    {
        const auto snapshot = manager->buildRtParameterSnapshot (id);
        return snapshot != nullptr && ! snapshot->useCurve;
    }

    const Points flatVolume {{0, db (-10.0f)}, {40000, db (-10.0f)}};
};

using LatchGesture = GestureFixture;
using TouchGesture = GestureFixture;
using ReadGesture = GestureFixture;
using PreviewMode = GestureFixture;
using PlaybackStop = GestureFixture;
using PreviewClearing = GestureFixture;
using SnapshotProvider = GestureFixture;

//==============================================================================
TEST_F (LatchGesture, PassRunsFromTheTouchToTheStopAndIsHeardUntilThen)
{
    setMode (AutomationMode::Latch);
    auto consumer = attachConsumer (volumeId, volumeDefinition());
    // Takes the initial curve out of the way, so that a later null means nothing new and a later
    // curve is the effect of the gesture.
    ASSERT_NE (publishBlock (*consumer, 0), nullptr);

    setPlayhead (1000);
    manager->beginPreviewLaneGesture (volumeId, -6.0f);
    EXPECT_EQ (consumer->curves.size(), 1u); // heard from the next block on, not before
    auto curve = publishBlock (*consumer, 1000);
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve->kind, 0);
    EXPECT_NEAR (curve->constantValue, -6.0f, dbTolerance);

    setPlayhead (5000);
    manager->endPreviewGesture (volumeId, -3.0f);
    curve = publishBlock (*consumer, 5000);
    ASSERT_NE (curve, nullptr);
    EXPECT_NEAR (curve->constantValue, -3.0f, dbTolerance);
    EXPECT_EQ (publishBlock (*consumer, 8000), nullptr); // the latched value holds
    EXPECT_EQ (manager->getAutomationDrivenValue (volumeId), -3.0f);

    setPlayhead (9000);
    const auto payload = manager->collectPlaybackStopCommitPayload();

    ASSERT_EQ (payload.size(), 1u);
    EXPECT_EQ (payload[0].id, volumeId);
    ASSERT_EQ (payload[0].segments.size(), 1u);
    // The latched -3 dB is held up to the stop at 9000, and one sample later, at 9001, the pass
    // steps back to the lane's -10 dB. Without that last point the value would ramp towards the
    // lane's next point at 40000.
    expectPoints (payload[0].segments[0],
                  {{1000, db (-6.0f)}, {5000, db (-3.0f)}, {9000, db (-3.0f)}, {9001, db (-10.0f)}});

    // The pass waits in the preview for the caller to commit it, and the released control no
    // longer overrides the lane: the audio side hears the lane with the pass.
    EXPECT_TRUE (manager->hasPreviewDataForLane (volumeId));
    curve = publishBlock (*consumer, 9000);
    ASSERT_NE (curve, nullptr);
    // The end of the block is checked because the curve is not constant: it still falls from -3 to
    // -10 dB just after 9000.
    EXPECT_NEAR (curve->lastValue, -10.0f, dbTolerance);

    // Committing the segments also removes the pass from the preview; collecting the payload alone
    // did not.
    EXPECT_TRUE (manager->addAutomationSegments (payload[0].id, payload[0].segments));
    EXPECT_FALSE (manager->hasPreviewData());
    expectPoints (manager->getCommittedPoints (volumeId), {{0, db (-10.0f)},
                                                           {1000, db (-6.0f)},
                                                           {5000, db (-3.0f)},
                                                           {9000, db (-3.0f)},
                                                           {9001, db (-10.0f)},
                                                           {40000, db (-10.0f)}});
}

TEST_F (LatchGesture, UpdatesWritePointsOnlyWhileHeld)
{
    setMode (AutomationMode::Latch);
    setPlayhead (500);
    manager->updatePreviewGesture (volumeId, -1.0f); // not held: nothing written
    EXPECT_TRUE (manager->getPreviewPoints (volumeId).empty());

    // The release latches -6 dB for the audio side, yet the gesture counts as over, so the later
    // update at 3000 adds no third point.
    gestureAt (1000, -6.0f, 2000, -6.0f, volumeId);
    setPlayhead (3000);
    manager->updatePreviewGesture (volumeId, -2.0f); // released: nothing written
    expectPoints (manager->getPreviewPoints (volumeId), {{1000, db (-6.0f)}, {2000, db (-6.0f)}});
}

TEST_F (LatchGesture, OneStepOnSeveralLanesUnderAHoldLandsAtOnePosition)
{
    // The transport moves on between the lanes of one step, as it does when the message
    // thread is preempted while it walks them.
    setMode (AutomationMode::Latch);
    registerTrack ("t2");
    const auto otherVolumeId = ParameterId::fromTrackId ("t2", NativeParameterKeys::volume);
    manager->restoreCommittedPoints (otherVolumeId, flatVolume);
    setPlayhead (1000);
    {
        // The hold fixes the position at 1000, so the second lane also writes there although the
        // transport has reached 1512 by then.
        const AutomationManager::PlayheadHold hold (*manager);
        manager->beginPreviewLaneGesture (volumeId, -6.0f);
        setPlayhead (1512);
        manager->beginPreviewLaneGesture (otherVolumeId, -6.0f);
    }
    setPlayhead (3000);
    {
        const AutomationManager::PlayheadHold hold (*manager);
        manager->updatePreviewGesture (volumeId, -4.0f);
        setPlayhead (4024);
        {
            // Taken while the transport is at 4024, the inner hold must neither adopt that
            // position nor end the outer hold when it goes out of scope. The releases at 5048
            // would otherwise land there instead of at 3000.
            const AutomationManager::PlayheadHold inner (*manager); // nested: the outer position holds
            manager->updatePreviewGesture (otherVolumeId, -4.0f);
        }
        setPlayhead (5048);
        manager->endPreviewGesture (volumeId, -4.0f);
        manager->endPreviewGesture (otherVolumeId, -4.0f);
    }
    // The update and the release both fall on 3000 with the same value, so they leave one point
    // there, not two.
    for (const auto& id : {volumeId, otherVolumeId})
        expectPoints (manager->getPreviewPoints (id), {{1000, db (-6.0f)}, {3000, db (-4.0f)}});

    // Without a hold each call reads the transport again.
    manager->beginPreviewLaneGesture (volumeId, -2.0f);
    setPlayhead (6000);
    manager->updatePreviewGesture (volumeId, -1.0f);
    const auto points = manager->getPreviewPoints (volumeId);
    ASSERT_GE (points.size(), 2u);
    EXPECT_EQ (points[points.size() - 2].sample, 5048);
    EXPECT_EQ (points.back().sample, 6000);
}

TEST_F (LatchGesture, WritingAConstantOverASelectionKeepsThePassJustReleased)
{
    // The inspector releases its control and writes the value over the time selection.
    setMode (AutomationMode::Latch);
    // The released pass covers 1000 to 2000 and stays latched, well clear of the range from 20000
    // to 30000 written next.
    gestureAt (1000, -6.0f, 2000, -4.0f, volumeId);

    EXPECT_TRUE (manager->writeConstantValueToRange (volumeId, 20000, 30000, -4.0f));

    expectPoints (manager->getPreviewPoints (volumeId), {{1000, db (-6.0f)}, {2000, db (-4.0f)}});
    setPlayhead (4000);
    const auto payload = manager->collectPlaybackStopCommitPayload();
    ASSERT_EQ (payload.size(), 1u);
    // The pass ends on the lane's value at 4001, which is still -10 dB because the constant begins
    // at 20000.
    expectPoints (payload[0].segments[0],
                  {{1000, db (-6.0f)}, {2000, db (-4.0f)}, {4000, db (-4.0f)}, {4001, db (-10.0f)}});
}

TEST_F (LatchGesture, NaNValuesAreIgnoredAndAReleaseStillCloses)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    setMode (AutomationMode::Latch);
    auto consumer = attachConsumer (volumeId, volumeDefinition());
    publishBlock (*consumer, 0);

    setPlayhead (1000);
    // A NaN touch must neither start a pass nor reach the audio side, so the next block has
    // nothing new.
    manager->beginPreviewLaneGesture (volumeId, nan);
    EXPECT_FALSE (manager->hasPreviewData());
    EXPECT_EQ (publishBlock (*consumer, 1000), nullptr);

    manager->beginPreviewLaneGesture (volumeId, -6.0f);
    setPlayhead (1500);
    manager->updatePreviewGesture (volumeId, nan);
    setPlayhead (2000);
    // The release still counts: it closes the pass at 2000 with the last usable value, -6 dB. The
    // NaN update at 1500 leaves no point.
    manager->endPreviewGesture (volumeId, nan); // released at the last value the control gave

    expectPoints (manager->getPreviewPoints (volumeId), {{1000, db (-6.0f)}, {2000, db (-6.0f)}});
    EXPECT_EQ (manager->getAutomationDrivenValue (volumeId), -6.0f);
}

//==============================================================================
TEST_F (TouchGesture, StopDuringTheGlideWritesItsEndAndNothingAtTheStop)
{
    // In Touch a release starts a glide back to the lane that lasts 4800 samples: released at
    // 10000, it ends at 14800. The stop at 12000 falls inside it, and the payload still carries
    // the glide's end, with no points at 12000 or 12001.
    setMode (AutomationMode::Touch);
    gestureAt (1000, -6.0f, 10000, -6.0f, volumeId);
    EXPECT_EQ (manager->getAutomationDrivenValue (volumeId), -6.0f); // gliding from the released value

    setPlayhead (12000); // no tick has run
    const auto payload = manager->collectPlaybackStopCommitPayload();

    ASSERT_EQ (payload.size(), 1u);
    ASSERT_EQ (payload[0].segments.size(), 1u);
    expectPointsNear (payload[0].segments[0], {{1000, db (-6.0f)}, {10000, db (-6.0f)}, {14800, db (-10.0f)}});
}

//==============================================================================
TEST_F (ReadGesture, ASinglePointLaneFollowsTheControlAndTellsAtOnce)
{
    setPlayhead (1000);
    listen();
    std::vector<std::string> laneEventsLocked;
    // Keeps the probes alive until the test is over. Destroying the future of a task started with
    // std::async waits for that task, which inside the callback could block the thread the task is
    // waiting for.
    std::vector<std::future<void>> pending;
    listener.onEvent = [&] (const std::string& event)
    {
        if (event.rfind ("lane ", 0) != 0)
            return;
        // The probe goes for the data mutex while the listener is still being called. If the
        // manager held the mutex during the call, the probe would not be ready soon and "locked"
        // would be recorded.
        auto check = probeDataMutex (*manager, cutoffId);
        laneEventsLocked.push_back (isReadySoon (check) ? "unlocked" : "locked");
        pending.push_back (std::move (check));
    };

    manager->beginPreviewLaneGesture (panId, 0.2f);
    manager->updatePreviewGesture (panId, 0.5f);
    manager->updatePreviewGesture (panId, 0.5004f); // less than 0.001 normalised: no change

    // Pan 0.5 is stored as 0.75, since -1 to 1 maps to 0 to 1: (0.5 + 1) / 2. The move to 0.5004
    // shifts that by only 0.0002, so the point stays and no second lane event is sent.
    expectPoints (manager->getCommittedPoints (panId), {{0, 0.75f}});
    EXPECT_TRUE (manager->getPreviewPoints (panId).empty());
    // Told once the data mutex is released: a listener never holds up the render thread.
    EXPECT_EQ (laneEventsLocked, (std::vector<std::string> {"unlocked"}));

    manager->endPreviewGesture (panId, 0.5004f);
    EXPECT_FALSE (isConstantSnapshot (panId));
}

TEST_F (ReadGesture, ATwoPointLaneIsOnlyOverriddenWhileHeld)
{
    // With two points the lane has a shape worth keeping, so a held control overrides it for the
    // audio side without changing it.
    manager->restoreCommittedPoints (panId, {{0, 0.0f}, {1000, 1.0f}});
    auto consumer = attachConsumer (panId, panDefinition());
    publishBlock (*consumer, 0);

    manager->beginPreviewLaneGesture (panId, 0.4f);
    manager->updatePreviewGesture (panId, 0.6f);
    auto curve = publishBlock (*consumer, 64);
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve->kind, 0);
    // Only the latest value of the control, 0.6, is heard; the 0.4 of the touch was replaced
    // before any block ran.
    EXPECT_NEAR (curve->constantValue, 0.6f, 1e-6f);

    manager->endPreviewGesture (panId, 0.6f);
    expectPoints (manager->getCommittedPoints (panId), {{0, 0.0f}, {1000, 1.0f}});
    EXPECT_TRUE (manager->getPreviewPoints (panId).empty());
    curve = publishBlock (*consumer, 128);
    ASSERT_NE (curve, nullptr);
    EXPECT_NE (curve->kind, 0); // back on the ramp
}

TEST_F (ReadGesture, AMoveWithoutATouchLeavesNoOverrideBehind)
{
    // Stopped, controls send moves but no touch or release: nothing may stay held.
    manager->restoreCommittedPoints (panId, {{0, 0.0f}, {1000, 1.0f}});
    manager->updatePreviewGesture (panId, 0.9f);

    EXPECT_FALSE (isConstantSnapshot (panId));
    // The lane's first point, 0.0 normalised, reads back as pan -1.0. A leftover override would
    // give 0.9.
    EXPECT_EQ (manager->getResolvedParameterValueAtPlayheadSample (panId), -1.0f);
}

TEST_F (ReadGesture, AMoveOfASinglePointLaneInLatchReachesTheAudioSide)
{
    setMode (AutomationMode::Latch);
    auto consumer = attachConsumer (volumeId, volumeDefinition());
    // A single point makes the lane follow the control even without a touch. With the fixture's
    // two points, an update that is not held would write nothing.
    manager->restoreCommittedPoints (volumeId, {{0, db (-10.0f)}});
    publishBlock (*consumer, 0);
    listen();

    manager->updatePreviewGesture (volumeId, -6.0f); // stopped, not held

    expectPoints (manager->getCommittedPoints (volumeId), {{0, db (-6.0f)}});
    // The lane event tells of the changed point; the runtime event must follow as well, or the
    // audio side would keep playing -10 dB.
    EXPECT_EQ (listener.events,
               (std::vector<std::string> {"lane track:t1:native.volume", "runtime track:t1:native.volume"}));
    const auto curve = publishBlock (*consumer, 64);
    ASSERT_NE (curve, nullptr);
    EXPECT_NEAR (curve->constantValue, -6.0f, dbTolerance);
}

//==============================================================================
TEST_F (PreviewMode, ControlsCacheTheirValueWhichIsHeardAtOnceAndWrittenNowhere)
{
    setMode (AutomationMode::Latch);
    setPreview (true);
    auto consumer = attachConsumer (volumeId, volumeDefinition());
    publishBlock (*consumer, 0);

    gestureAt (1000, -6.0f, 2000, -4.0f, volumeId);
    // Unlike a pass, a cached value still takes moves after the release, so -5 dB replaces the -4
    // dB of the release.
    manager->updatePreviewGesture (volumeId, -5.0f);

    EXPECT_EQ (manager->getCachedPreviewValue (volumeId), -5.0f);
    EXPECT_TRUE (manager->getPreviewPoints (volumeId).empty());
    const auto curve = publishBlock (*consumer, 2000);
    ASSERT_NE (curve, nullptr);
    EXPECT_NEAR (curve->constantValue, -5.0f, dbTolerance);

    // Read with the preview on: a release does nothing at all.
    setMode (AutomationMode::Read);
    listen();
    manager->endPreviewGesture (volumeId, -5.0f);
    EXPECT_TRUE (listener.events.empty());
}

TEST_F (PreviewMode, PunchTurnsCachedValuesIntoLatchedPasses)
{
    setMode (AutomationMode::Latch);
    setPreview (true);
    // Has no lane. Its value can still be cached, so the punch has to cope with a cached id that
    // it cannot write.
    const auto unregistered = ParameterId::fromTrackId ("t9", NativeParameterKeys::volume);
    manager->beginPreviewLaneGesture (volumeId, -6.0f);
    manager->beginPreviewLaneGesture (unregistered, -3.0f);

    setPlayhead (3000);
    manager->previewPunch();

    // The punch at 3000 first writes the lane's own -10 dB and then the cached -6 dB one sample
    // later. This gives a step at the punch instead of a ramp from the previous point.
    expectPoints (manager->getPreviewPoints (volumeId), {{3000, db (-10.0f)}, {3001, db (-6.0f)}});
    EXPECT_FALSE (editState.getIsAutomationPreviewEnabled());
    EXPECT_FALSE (manager->getCachedPreviewValue (volumeId).has_value());
    EXPECT_FALSE (manager->getCachedPreviewValue (unregistered).has_value()); // no lane: dropped
    EXPECT_FALSE (manager->hasAutomationLane (unregistered));
    EXPECT_EQ (manager->getAutomationDrivenValue (volumeId), -6.0f);

    // Punched parameters are held: a later move writes.
    setPlayhead (4000);
    // Needs no new touch, because the punch leaves the parameter held. The stop then closes the
    // pass as for any latch: -5 dB up to 6000, back to -10 dB at 6001.
    manager->updatePreviewGesture (volumeId, -5.0f);
    setPlayhead (6000);
    const auto payload = manager->collectPlaybackStopCommitPayload();
    ASSERT_EQ (payload.size(), 1u);
    expectPoints (
        payload[0].segments[0],
        {{3000, db (-10.0f)}, {3001, db (-6.0f)}, {4000, db (-5.0f)}, {6000, db (-5.0f)}, {6001, db (-10.0f)}});
}

TEST_F (PreviewMode, PunchNeedsThePreviewFlagAndAWritingMode)
{
    // Each punch lacks one condition: the first has the preview on but the mode is Read, the
    // second has a writing mode but the preview off. A refused punch keeps the cached value for a
    // later one.
    setPreview (true);
    manager->beginPreviewLaneGesture (volumeId, -6.0f);

    manager->previewPunch(); // Read
    setMode (AutomationMode::Touch);
    setPreview (false);
    manager->previewPunch(); // preview off

    EXPECT_TRUE (manager->getPreviewPoints (volumeId).empty());
    EXPECT_EQ (manager->getCachedPreviewValue (volumeId), -6.0f);
}

TEST_F (PreviewMode, PunchLeavesOtherLatchedControlsAudible)
{
    setMode (AutomationMode::Latch);
    gestureAt (1000, 0.6f, 2000, 0.6f, panId); // latched with the preview off
    // Used here to turn the preview on, which the punch below requires. Only volume gets a cached
    // value; pan is latched from before.
    manager->previewRetrieve();
    manager->beginPreviewLaneGesture (volumeId, -6.0f);

    auto consumer = attachConsumer (panId, panDefinition());
    publishBlock (*consumer, 0);
    manager->previewPunch();

    // The punch handles the cached volume only. Pan must come out as its latched constant of 0.6
    // and not fall back to its lane.
    const auto curve = publishBlock (*consumer, 64);
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve->kind, 0);
    EXPECT_NEAR (curve->constantValue, 0.6f, 1e-6f);
}

TEST_F (PreviewMode, SuspendAndRetrieveSwitchWhatIsHeard)
{
    setMode (AutomationMode::Latch);
    setPreview (true);
    manager->beginPreviewLaneGesture (volumeId, -6.0f);
    auto consumer = attachConsumer (volumeId, volumeDefinition());
    EXPECT_NEAR (publishBlock (*consumer, 0)->constantValue, -6.0f, dbTolerance);

    // Suspending turns the preview off but keeps the cached value, so the lane is heard again and
    // retrieving brings back -6 dB without a new gesture.
    manager->previewSuspend();
    EXPECT_FALSE (editState.getIsAutomationPreviewEnabled());
    EXPECT_EQ (manager->getCachedPreviewValue (volumeId), -6.0f);
    EXPECT_NEAR (publishBlock (*consumer, 64)->constantValue, -10.0f, dbTolerance);

    manager->previewRetrieve();
    EXPECT_TRUE (editState.getIsAutomationPreviewEnabled());
    EXPECT_NEAR (publishBlock (*consumer, 128)->constantValue, -6.0f, dbTolerance);
}

TEST_F (PreviewMode, AutoMatchGlidesLatchedLanesBackOnlyInLatch)
{
    setMode (AutomationMode::Latch);
    gestureAt (1000, -6.0f, 2000, -6.0f, volumeId);

    setPlayhead (3000);
    // No messages are pumped between these mode changes. A timer tick that saw Touch or Read would
    // itself send the latched lane back, and the test could not tell that the calls did nothing.
    setMode (AutomationMode::Touch);
    manager->triggerLatchAutoMatchForActivePreviewLanes();
    setMode (AutomationMode::Read);
    manager->triggerLatchAutoMatchForActivePreviewLanes();

    setMode (AutomationMode::Latch);
    // Glides for 4800 samples from 3000 to 7800. Had the call at 4000 started the glide again, it
    // would end at 8800.
    manager->triggerLatchAutoMatchForActivePreviewLanes(); // glide from 3000
    setPlayhead (4000);
    manager->triggerLatchAutoMatchForActivePreviewLanes(); // still gliding: skipped

    setPlayhead (5000);
    const auto payload = manager->collectPlaybackStopCommitPayload();
    ASSERT_EQ (payload.size(), 1u);
    // Only the glide started at 3000 ends (at 7800); the stop adds nothing for a glided lane.
    expectPointsNear (payload[0].segments[0], {{1000, db (-6.0f)}, {2000, db (-6.0f)}, {7800, db (-10.0f)}});
}

//==============================================================================
TEST_F (PlaybackStop, NothingWrittenGivesAnEmptyPayload)
{
    setMode (AutomationMode::Latch);
    setPlayhead (9000);
    EXPECT_TRUE (manager->collectPlaybackStopCommitPayload().empty());
}

TEST_F (PlaybackStop, AControlHeldInReadIsReleasedOnTheAudioSide)
{
    // The control's release never arrives once the transport stopped.
    auto consumer = attachConsumer (volumeId, volumeDefinition());
    publishBlock (*consumer, 0);
    listen();
    manager->beginPreviewLaneGesture (volumeId, -2.0f);
    EXPECT_NEAR (publishBlock (*consumer, 64)->constantValue, -2.0f, dbTolerance);

    // Drops the events of the touch, so the check below sees only what the stop sent.
    listener.events.clear();
    EXPECT_TRUE (manager->collectPlaybackStopCommitPayload().empty());

    // Nothing was recorded in Read, so the payload is empty, yet the stop must still end the
    // override and tell the audio side.
    EXPECT_EQ (listener.events, (std::vector<std::string> {"runtime track:t1:native.volume"}));
    const auto curve = publishBlock (*consumer, 128);
    ASSERT_NE (curve, nullptr);
    EXPECT_NEAR (curve->constantValue, -10.0f, dbTolerance);
    EXPECT_FALSE (isConstantSnapshot (volumeId));
}

TEST_F (PlaybackStop, PlaybackStoppedCommitsWithoutUndo)
{
    setMode (AutomationMode::Latch);
    gestureAt (1000, -6.0f, 5000, -3.0f, volumeId);
    setPlayhead (9000);

    // Collects and commits in one call, with the same closing points as a collected payload: the
    // latched -3 dB up to 9000, then -10 dB at 9001.
    manager->playbackStopped();

    expectPoints (manager->getCommittedPoints (volumeId), {{0, db (-10.0f)},
                                                           {1000, db (-6.0f)},
                                                           {5000, db (-3.0f)},
                                                           {9000, db (-3.0f)},
                                                           {9001, db (-10.0f)},
                                                           {40000, db (-10.0f)}});
    EXPECT_FALSE (manager->hasPreviewData());
    EXPECT_FALSE (isConstantSnapshot (volumeId));
}

TEST_F (PlaybackStop, AModeChangeWhileLatchedReturnsToTheLaneAtTheNextTick)
{
    setMode (AutomationMode::Latch);
    gestureAt (1000, -6.0f, 2000, -3.0f, volumeId);
    ASSERT_TRUE (isConstantSnapshot (volumeId));

    setMode (AutomationMode::Touch);
    EXPECT_TRUE (isConstantSnapshot (volumeId)); // until the timer notices
    // The override is dropped by the timer and not by the mode change itself, so the message loop
    // has to run here.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! isConstantSnapshot (volumeId); }));

    expectPoints (manager->getPreviewPoints (volumeId), {{1000, db (-6.0f)}, {2000, db (-3.0f)}});
    // Position 1500 lies inside the pass, whose values there are between -6 and -3 dB. Reading -10
    // dB shows that the value comes from the committed curve; the pass itself is still in the
    // preview.
    setPlayhead (1500);
    EXPECT_NEAR (*manager->getAutomationDrivenValue (volumeId), -10.0f, dbTolerance); // the committed curve
}

//==============================================================================
TEST_F (PreviewClearing, LaneDataAndRuntimeStateClearSeparately)
{
    setMode (AutomationMode::Latch);
    gestureAt (1000, -6.0f, 2000, -3.0f, volumeId); // pass and latched value
    // The preview is on only while pan is touched, so pan gets a cached value and no points, and
    // volume keeps its latched pass.
    setPreview (true);
    manager->beginPreviewLaneGesture (panId, 0.5f); // cached value
    setPreview (false);
    listen();

    // Removes the recorded points only. The latched volume still overrides its lane until the
    // runtime state is cleared as well.
    manager->clearPreviewLaneData();
    EXPECT_TRUE (manager->getPreviewPoints (volumeId).empty());
    EXPECT_EQ (listener.events, (std::vector<std::string> {"runtime track:t1:native.volume", "preview 1"}));
    EXPECT_EQ (manager->getAutomationDrivenValue (volumeId), -3.0f); // still latched

    listener.events.clear();
    // Clears both kinds of override, the cached pan and the latched volume, and each one gets its
    // own runtime event so that the audio side returns to the lanes.
    manager->clearPreviewRuntimeState();
    EXPECT_FALSE (manager->getCachedPreviewValue (panId).has_value());
    EXPECT_NEAR (*manager->getAutomationDrivenValue (volumeId), -10.0f, dbTolerance);
    EXPECT_EQ (listener.events, (std::vector<std::string> {"runtime track:t1:native.pan",
                                                           "runtime track:t1:native.volume", "preview 0"}));
}

TEST_F (PreviewClearing, ClearingEverythingLeavesNoPreviewData)
{
    setMode (AutomationMode::Latch);
    gestureAt (1000, -6.0f, 2000, -3.0f, volumeId);
    setPreview (true);
    manager->beginPreviewLaneGesture (panId, 0.5f);

    manager->clearAutomationLaneAndStatePreview();

    EXPECT_FALSE (manager->hasPreviewData());
    EXPECT_FALSE (isConstantSnapshot (volumeId));
    // A stop after the clearing must not bring the pass back from a latch that was left behind.
    setPlayhead (9000);
    EXPECT_TRUE (manager->collectPlaybackStopCommitPayload().empty());
}

//==============================================================================
TEST_F (SnapshotProvider, FollowsTheModeThePreviewFlagAndThePass)
{
    manager->restoreCommittedPoints (cutoffId, {{0, 0.1f}, {1000, 0.1f}, {2000, 0.1f}, {3000, 0.1f}});
    // The pass runs from 900 to 2100, so in Touch it replaces the lane's points at 1000 and 2000
    // and keeps those at 0 and 3000.
    manager->restorePreviewPoints (cutoffId, {{900, 0.5f}, {2100, 0.6f}});

    auto snapshot = manager->buildRtParameterSnapshot (cutoffId);
    ASSERT_NE (snapshot, nullptr);
    EXPECT_TRUE (snapshot->useCurve);
    expectPoints (snapshot->points, {{0, 0.1f}, {1000, 0.1f}, {2000, 0.1f}, {3000, 0.1f}}); // Read: lane only

    setMode (AutomationMode::Touch);
    snapshot = manager->buildRtParameterSnapshot (cutoffId);
    expectPoints (snapshot->points, {{0, 0.1f}, {900, 0.5f}, {2100, 0.6f}, {3000, 0.1f}});

    setPreview (true);
    snapshot = manager->buildRtParameterSnapshot (cutoffId);
    expectPoints (snapshot->points, {{0, 0.1f}, {1000, 0.1f}, {2000, 0.1f}, {3000, 0.1f}}); // preview on: lane

    // With the preview on, the touch caches 0.7, and that constant takes the place of the curve in
    // the snapshot.
    manager->beginPreviewLaneGesture (cutoffId, 0.7f);
    snapshot = manager->buildRtParameterSnapshot (cutoffId);
    EXPECT_FALSE (snapshot->useCurve);
    EXPECT_EQ (snapshot->constantNormalized, 0.7f);

    EXPECT_TRUE (manager->buildRtParameterSnapshot (muteId)->stepped);
    EXPECT_EQ (manager->buildRtParameterSnapshot (ParameterId::fromPluginId ("p9", "cutoff")), nullptr);
}

//==============================================================================
TEST_F (TouchGesture, AParameterRemovedByAListenerDuringATickIsDroppedSafely)
{
    setMode (AutomationMode::Touch);
    // Lets the timer take in Touch before any glide starts, so that its next ticks advance the
    // glides instead of reacting to a mode change.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return manager->getModeSeenByTimer() == AutomationMode::Touch; }));
    gestureAt (1000, -6.0f, 2000, -6.0f, volumeId);
    gestureAt (1000, 0.5f, 2000, 0.5f, panId);
    gestureAt (1000, 0.2f, 2000, 0.2f, cutoffId);
    listen();

    // The first glide's refresh makes a listener delete the track while the glides are ticking.
    bool removed = false;
    listener.onEvent = [&] (const std::string& event)
    {
        // The flag is set before the removal, because removing the track may send events of its
        // own and this callback must not run the removal twice.
        if (! removed && event == "runtime track:t1:native.volume")
        {
            removed = true;
            manager->removeTrackAutomationData ("t1");
        }
    };

    // All three glides run from 2000 to 6800, so at 3000 they are still under way when the
    // listener removes two of their parameters.
    setPlayhead (3000);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return removed; }));
    // Past 6800, the surviving cutoff glide has to finish, which shows that the timer kept working
    // after the removal during its tick.
    setPlayhead (20000);
    ASSERT_TRUE (
        test::pumpMessagesUntil ([&] { return ! manager->getLaneCompletedTouchPreviewSegments (cutoffId).empty(); }));

    EXPECT_FALSE (manager->hasAutomationLane (volumeId));
    EXPECT_FALSE (manager->hasAutomationLane (panId));
    const auto payload = manager->collectPlaybackStopCommitPayload();
    ASSERT_EQ (payload.size(), 1u);
    EXPECT_EQ (payload[0].id, cutoffId);
}

} // namespace
