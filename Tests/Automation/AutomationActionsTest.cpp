/*
 * Exercises the undoable edits of automation lanes: what each one writes, what it refuses, and how
 * undo and redo bring states back. Most tests set the points of a lane, hand a new action to
 * record and compare the committed points afterwards. An edit that changes nothing makes record
 * return false and must leave no undo step, which is why many tests end by checking canUndo. Some
 * tests call the static helpers of an action directly on a plain list of points, without a lane or
 * an undo step. Ranges are half-open throughout: the start sample is inside, the end sample is
 * not.
 */
#include "AutomationEditTestSupport.h"

#include "Automation/AddAutomationSegmentsAction.h"
#include "Automation/AutomationManager.h"
#include "Automation/AutomationUndoableAction.h"
#include "Automation/DeleteAutomationPointAction.h"
#include "Automation/DeleteAutomationPointsInSelectionAction.h"
#include "Automation/InsertAutomationPointAction.h"
#include "Automation/MoveAutomationPointAction.h"
#include "Automation/MoveAutomationSegmentValueAction.h"
#include "Automation/OffsetAutomationPointsInRangeAction.h"
#include "Automation/WriteConstantAutomationValueToRangeAction.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace automation_test;

namespace
{
// A NaN compares false with every number, so a plain "less than" or "greater than" check lets it
// through. The refusal tests use it to show that edits look for it explicitly.
constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();
// Used as an exclusive range end, this makes endOfTimeline - 1 the last sample inside the range.
constexpr auto endOfTimeline = std::numeric_limits<juce::int64>::max();

using Payloads = std::vector<AutomationManager::LaneSegmentsCommitPayload>;

// Turns ids into text so that a whole list can be compared in one expectation and a mismatch
// prints readable ids.
std::vector<std::string> texts (const std::vector<ParameterId>& ids)
{
    std::vector<std::string> result;
    for (const auto& id : ids)
        result.push_back (id.toString().toStdString());
    return result;
}

/** A lane with the four points most edits here work on. */
const Points fourPoints {{0, 0.2f}, {1000, 0.5f}, {2000, 0.9f}, {3000, 0.4f}};

using AutomationUndoableActionTest = EditFixture;
using InsertAutomationPointActionTest = EditFixture;
using DeleteAutomationPointActionTest = EditFixture;
using MoveAutomationPointActionTest = EditFixture;
using MoveAutomationSegmentValueActionTest = EditFixture;
using OffsetAutomationPointsInRangeActionTest = EditFixture;
using RangeActionsTest = EditFixture;
using AddAutomationSegmentsActionTest = EditFixture;
using AutomationActionsRoundTrip = EditFixture;
} // namespace

//==============================================================================
TEST_F (AutomationUndoableActionTest, DeduplicationKeepsTheFirstOfEachValidIdInOrder)
{
    // Seven ids go in and three come out. The default-constructed id and the one with an empty
    // track are invalid and dropped. The id built from "t2" and "unit" equals otherUnitId by
    // value, so it counts as a duplicate, as does the second unitId. Order follows the first
    // appearance.
    const auto ids = AutomationUndoableAction::deduplicateParameterIds (
        {otherUnitId, ParameterId {}, unitId, ParameterId::fromTrackId ("t2", "unit"),
         ParameterId::fromTrackId ("", "x"), volumeId, unitId});

    EXPECT_EQ (texts (ids), (std::vector<std::string> {"track:t2:unit", "track:t1:unit", "track:t1:native.volume"}));
}

TEST_F (AutomationUndoableActionTest, SnapshotsHoldTheCommittedPointsOfEachIdInOrder)
{
    setPoints (unitId, fourPoints);

    // An id without a lane still gets an entry, with no points, so that snapshot positions match
    // id positions. The lane of otherUnitId is not set here and shows the single point at 0 that
    // it starts with.
    const auto snapshots = AutomationUndoableAction::snapshotLanes (edit, {unitId, unknownId, otherUnitId});

    ASSERT_EQ (snapshots.size(), 3u);
    EXPECT_EQ (snapshots[0].id, unitId);
    expectPoints (snapshots[0].points, fourPoints);
    EXPECT_EQ (snapshots[1].id, unknownId);
    EXPECT_TRUE (snapshots[1].points.empty()); // no lane
    expectPoints (snapshots[2].points, {{0, 0.5f}});
}

TEST_F (AutomationUndoableActionTest, WithoutAnEditOrAValidIdNothingIsRecorded)
{
    int calls = 0;
    // Reports a change on every call, so a refusal below can't be put down to an edit that did
    // nothing.
    const auto counting = [&calls] (const ParameterId&) { return ++calls > 0; };

    // Three ways to have nothing to do: no edit function, no ids, and an id list that is empty
    // once invalid ids are dropped. The edit function must not run in any of them.
    EXPECT_FALSE (record (new AutomationUndoableAction (edit, {unitId}, nullptr)));
    EXPECT_FALSE (record (new AutomationUndoableAction (edit, {}, counting)));
    EXPECT_FALSE (record (new AutomationUndoableAction (edit, {ParameterId {}}, counting)));

    EXPECT_EQ (calls, 0);
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (AutomationUndoableActionTest, EveryLaneIsEditedOnceWhateverTheEarlierLanesReported)
{
    std::vector<std::string> visited;
    // The action is performed directly, without the undo manager, so the unique_ptr keeps
    // ownership.
    auto action = std::make_unique<AutomationUndoableAction> (
        edit, std::vector<ParameterId> {unitId, otherUnitId, unitId, volumeId},
        [&] (const ParameterId& id)
        {
            visited.push_back (id.toString().toStdString());
            // Only the middle lane reports a change. The volume lane after it must still be
            // visited, so a true result may not end the loop, and one true among several false
            // results is enough for perform to succeed.
            return id == otherUnitId && manager().restoreCommittedPoints (id, {{0, 0.9f}});
        });

    EXPECT_TRUE (action->perform());
    EXPECT_EQ (visited, (std::vector<std::string> {"track:t1:unit", "track:t2:unit", "track:t1:native.volume"}));
}

TEST_F (AutomationUndoableActionTest, AFirstPerformThatChangesNothingLeavesNoUndoStep)
{
    int calls = 0;
    EXPECT_FALSE (record (new AutomationUndoableAction (edit, {unitId, otherUnitId},
                                                        [&calls] (const ParameterId&)
                                                        {
                                                            ++calls;
                                                            return false;
                                                        })));

    // Both lanes were tried before the action was judged to have no effect.
    EXPECT_EQ (calls, 2);
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (AutomationUndoableActionTest, RedoRestoresTheFirstResultWithoutEditingAgain)
{
    // The edit would write a different value on every call: a redo must not call it.
    int calls = 0;
    // The first call writes 0.1 at sample 0 and a second call would write 0.2, so a redo that ran
    // the edit again would show up in the points as well as in the counter.
    ASSERT_TRUE (record (new AutomationUndoableAction (
        edit, {unitId},
        [&] (const ParameterId& id)
        {
            ++calls;
            return manager().restoreCommittedPoints (id, {{0, 0.1f * (float) calls}, {500, 0.7f}});
        })));
    const Points afterFirst {{0, 0.1f}, {500, 0.7f}};

    // Several rounds show that neither undo nor redo uses up or alters the stored states. Undo
    // goes back to the point the lane had before the action.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (undoManager().undo());
        expectPoints (committed (unitId), {{0, 0.5f}});
        ASSERT_TRUE (undoManager().redo());
        expectPoints (committed (unitId), afterFirst);
    }
    EXPECT_EQ (calls, 1);
}

TEST_F (AutomationUndoableActionTest, UndoLeavesALaneThatNoLongerExistsAlone)
{
    ASSERT_TRUE (record (new InsertAutomationPointAction (edit, otherUnitId, 100, 0.3f)));
    // The lane disappears between the edit and its undo. Both undo and redo must then succeed as
    // steps while skipping the lane. Creating it again would leave automation for a parameter that
    // is gone.
    edit.removeTrackParameter ("t2", "unit");

    EXPECT_TRUE (undoManager().undo());
    EXPECT_FALSE (manager().hasAutomationLane (otherUnitId));
    EXPECT_TRUE (undoManager().redo());
    EXPECT_FALSE (manager().hasAutomationLane (otherUnitId));
}

//==============================================================================
TEST_F (AutomationActionsRoundTrip, UndoRedoUndoGivesBackExactlyTheEarlierStates)
{
    // Holds a factory rather than a finished action, because the action must be built after the
    // loop has set up the lanes for its case.
    struct Case
    {
        const char* name;
        std::function<juce::UndoableAction*()> make;
    };

    const std::vector<Case> cases {
        {"AddAutomationSegments",
         [this]
         {
             // The unit lane gets two separate segments and the other lane gets one, so undo has
             // to restore lanes with different numbers of commits.
             return new AddAutomationSegmentsAction (
                 edit, Payloads {{unitId, {{{500, 0.1f}, {1500, 0.8f}}, {{2600, 0.3f}, {2800, 0.35f}}}},
                                 {otherUnitId, {{{100, 0.9f}, {200, 0.9f}}}}});
         }},
        {"DeleteAutomationPointsInSelection",
         [this] {
             // The range takes in the unit point at 1000 and the other lane's point at 1500, so
             // both lanes lose a point.
             return new DeleteAutomationPointsInSelectionAction (edit, {unitId, otherUnitId}, 900, 1600);
         }},
        {"InsertAutomationPoint", [this] { return new InsertAutomationPointAction (edit, unitId, 1500, 0.7f); }},
        {"MoveAutomationSegmentValue",
         [this] { return new MoveAutomationSegmentValueAction (edit, unitId, 1000, 2000, -0.1f); }},
        {"OffsetAutomationPointsInRange",
         [this] {
             // On the unit lane this moves 1000 from 0.5 to 0.55 and 2000 from 0.9 to 0.95. On the
             // other lane 1500 goes from 0.6 to 0.65.
             return new OffsetAutomationPointsInRangeAction (edit, {unitId, otherUnitId}, 500, 2500, 0.05f);
         }},
        {"WriteConstantAutomationValueToRange",
         [this] {
             return new WriteConstantAutomationValueToRangeAction (edit, {unitId, otherUnitId}, 1200, 2200, 0.25f);
         }},
        {"DeleteAutomationPoint", [this] { return new DeleteAutomationPointAction (edit, unitId, 2000); }},
        {"MoveAutomationPoint", [this] { return new MoveAutomationPointAction (edit, unitId, 2000, 2500, 0.1f); }},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        // Starting each case with an empty history means that its undo and redo calls can reach
        // its own action only. The points are set again as well, so the cases don't depend on
        // their order.
        undoManager().clearUndoHistory();
        setPoints (unitId, fourPoints);
        setPoints (otherUnitId, {{0, 0.3f}, {1500, 0.6f}});
        const auto unitBefore = committed (unitId);
        const auto otherBefore = committed (otherUnitId);

        ASSERT_TRUE (record (testCase.make()));
        const auto unitAfter = committed (unitId);
        const auto otherAfter = committed (otherUnitId);
        // Guards against a round trip that passes because nothing happened. Only the unit lane is
        // compared, since some cases don't touch the other one.
        EXPECT_NE (describe (unitAfter), describe (unitBefore));

        // Both lanes are checked after every step, including the lane a case does not edit, so a
        // stray change there is caught too. The extra undo after the loop ends the case on its
        // starting state.
        for (int round = 0; round < 2; ++round)
        {
            ASSERT_TRUE (undoManager().undo());
            expectPoints (committed (unitId), unitBefore);
            expectPoints (committed (otherUnitId), otherBefore);
            ASSERT_TRUE (undoManager().redo());
            expectPoints (committed (unitId), unitAfter);
            expectPoints (committed (otherUnitId), otherAfter);
        }
        ASSERT_TRUE (undoManager().undo());
        expectPoints (committed (unitId), unitBefore);
        expectPoints (committed (otherUnitId), otherBefore);
    }
}

//==============================================================================
TEST_F (InsertAutomationPointActionTest, InsertsSortedWithTheValueClamped)
{
    setPoints (unitId, {{0, 0.2f}, {2000, 0.9f}});

    // The value is clamped to 0..1 instead of being refused: 1.7 is stored as 1.0 and -0.5 as 0.0.
    // Sample 1000 lands between the two existing points and 3000 after the last.
    EXPECT_TRUE (record (new InsertAutomationPointAction (edit, unitId, 1000, 1.7f)));
    EXPECT_TRUE (record (new InsertAutomationPointAction (edit, unitId, 3000, -0.5f)));

    expectPoints (committed (unitId), {{0, 0.2f}, {1000, 1.0f}, {2000, 0.9f}, {3000, 0.0f}});
}

TEST_F (InsertAutomationPointActionTest, AnExistingPointIsNeverReplaced)
{
    setPoints (unitId, fourPoints);

    // The new value 0.7 differs from the stored 0.5, so the refusal comes from the occupied sample
    // and not from an edit without effect.
    EXPECT_FALSE (record (new InsertAutomationPointAction (edit, unitId, 1000, 0.7f)));

    expectPoints (committed (unitId), fourPoints);
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (InsertAutomationPointActionTest, BadInputIsRefusedWithoutEffect)
{
    setPoints (unitId, fourPoints);

    // In turn: a negative sample, a value that clamping can't repair, an invalid id and a valid id
    // without a lane.
    EXPECT_FALSE (record (new InsertAutomationPointAction (edit, unitId, -1, 0.5f)));
    EXPECT_FALSE (record (new InsertAutomationPointAction (edit, unitId, 1500, notANumber)));
    EXPECT_FALSE (record (new InsertAutomationPointAction (edit, ParameterId {}, 1500, 0.5f)));
    EXPECT_FALSE (record (new InsertAutomationPointAction (edit, unknownId, 1500, 0.5f)));

    expectPoints (committed (unitId), fourPoints);
    // A refused insert must not create the lane it was aimed at.
    EXPECT_FALSE (manager().hasAutomationLane (unknownId));
    EXPECT_FALSE (undoManager().canUndo());
}

//==============================================================================
TEST_F (DeleteAutomationPointActionTest, DeletingTheFirstPointAfterZeroCarriesTheNextValueToZero)
{
    setPoints (unitId, fourPoints);

    // Once 1000 is gone, the next point is the one at 2000 with 0.9, and the point at 0 takes that
    // value in place of its own 0.2. The start of the lane thus stays level with the first point
    // after it.
    EXPECT_TRUE (record (new DeleteAutomationPointAction (edit, unitId, 1000)));

    expectPoints (committed (unitId), {{0, 0.9f}, {2000, 0.9f}, {3000, 0.4f}});
}

TEST_F (DeleteAutomationPointActionTest, TheOnlyPointAfterZeroLeavesTheStartAlone)
{
    setPoints (unitId, {{0, 0.2f}, {1000, 0.5f}});

    // There is no later point to take a value from, so the start keeps its 0.2.
    EXPECT_TRUE (record (new DeleteAutomationPointAction (edit, unitId, 1000)));

    expectPoints (committed (unitId), {{0, 0.2f}});
}

TEST_F (DeleteAutomationPointActionTest, ALaterPointLeavesTheStartAlone)
{
    setPoints (unitId, fourPoints);

    // The point at 1000 is still the first after zero, so the start has no reason to change.
    EXPECT_TRUE (record (new DeleteAutomationPointAction (edit, unitId, 2000)));

    expectPoints (committed (unitId), {{0, 0.2f}, {1000, 0.5f}, {3000, 0.4f}});
}

TEST_F (DeleteAutomationPointActionTest, NoPointAtTheSampleChangesNothing)
{
    setPoints (unitId, fourPoints);

    // The sample has to match exactly. 1001 is one past a real point and must not pick the nearest
    // one.
    EXPECT_FALSE (record (new DeleteAutomationPointAction (edit, unitId, 1001)));
    EXPECT_FALSE (record (new DeleteAutomationPointAction (edit, unitId, -1000)));
    EXPECT_FALSE (record (new DeleteAutomationPointAction (edit, unknownId, 1000)));

    expectPoints (committed (unitId), fourPoints);
    EXPECT_FALSE (undoManager().canUndo());
}

//==============================================================================
TEST_F (MoveAutomationPointActionTest, TheFirstPointAfterZeroTakesTheStartWithIt)
{
    setPoints (unitId, fourPoints);

    // Position and value change together. The point at 0 stays at sample 0 but takes the new 0.75,
    // because the moved point is the first one after it.
    EXPECT_TRUE (record (new MoveAutomationPointAction (edit, unitId, 1000, 1200, 0.75f)));

    expectPoints (committed (unitId), {{0, 0.75f}, {1200, 0.75f}, {2000, 0.9f}, {3000, 0.4f}});
}

TEST_F (MoveAutomationPointActionTest, ALaterPointMovesAloneWithItsValueClamped)
{
    setPoints (unitId, fourPoints);

    // The requested 1.5 is stored as 1.0. With 1000 still the first point after zero, the start
    // keeps 0.2.
    EXPECT_TRUE (record (new MoveAutomationPointAction (edit, unitId, 2000, 2500, 1.5f)));

    expectPoints (committed (unitId), {{0, 0.2f}, {1000, 0.5f}, {2500, 1.0f}, {3000, 0.4f}});
}

TEST_F (MoveAutomationPointActionTest, RefusalsChangeNothing)
{
    setPoints (unitId, fourPoints);

    // Position and value both equal what is stored, so there is nothing to record. The lines below
    // cover a missing source point, a negative target, a negative source and a missing lane.
    EXPECT_FALSE (record (new MoveAutomationPointAction (edit, unitId, 2000, 2000, 0.9f))); // already there
    EXPECT_FALSE (record (new MoveAutomationPointAction (edit, unitId, 1500, 1600, 0.3f))); // no point there
    EXPECT_FALSE (record (new MoveAutomationPointAction (edit, unitId, 2000, -5, 0.3f)));
    EXPECT_FALSE (record (new MoveAutomationPointAction (edit, unitId, -2000, 5, 0.3f)));
    EXPECT_FALSE (record (new MoveAutomationPointAction (edit, unknownId, 2000, 2100, 0.3f)));

    expectPoints (committed (unitId), fourPoints);
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (MoveAutomationPointActionTest, ANaNValueLosesNoPoint)
{
    // Stored as it came, the NaN point would be dropped by the lane: the moved point and the
    // point at 0 would both be gone.
    setPoints (unitId, fourPoints);

    // The source is the first point after zero, the case in which the value would be written
    // twice: to the moved point and to the start.
    EXPECT_FALSE (record (new MoveAutomationPointAction (edit, unitId, 1000, 1200, notANumber)));

    expectPoints (committed (unitId), fourPoints);
    EXPECT_FALSE (undoManager().canUndo());
}

//==============================================================================
TEST_F (MoveAutomationSegmentValueActionTest, ASegmentWithAnEndMovesBothPointsAndTheStart)
{
    setPoints (unitId, fourPoints);

    // The delta goes to both ends: 0.5 becomes 0.25 at 1000 and 0.9 becomes 0.65 at 2000. The
    // start is not shifted by the delta. It takes the new value of the first point after it, 0.25,
    // and not 0.2 - 0.25 clamped to 0.
    EXPECT_TRUE (record (new MoveAutomationSegmentValueAction (edit, unitId, 1000, 2000, -0.25f)));

    expectPoints (committed (unitId), {{0, 0.25f}, {1000, 0.25f}, {2000, 0.9f - 0.25f}, {3000, 0.4f}});
}

TEST_F (MoveAutomationSegmentValueActionTest, WithoutAnEndOnlyThePointMoves)
{
    setPoints (unitId, fourPoints);

    // The point at 3000 would be the other end of this segment, but without an end sample it stays
    // as it is.
    EXPECT_TRUE (record (new MoveAutomationSegmentValueAction (edit, unitId, 2000, std::nullopt, 0.05f)));

    expectPoints (committed (unitId), {{0, 0.2f}, {1000, 0.5f}, {2000, 0.9f + 0.05f}, {3000, 0.4f}});
}

TEST_F (MoveAutomationSegmentValueActionTest, ValuesAreClampedAndOneChangingPointIsEnough)
{
    setPoints (unitId, {{0, 0.2f}, {1000, 0.8f}, {2000, 1.0f}});

    // 0.8 + 0.5 = 1.3 is clamped to 1.0, and the start follows to 1.0. The point at 2000 is
    // already there and is not part of the edit.
    EXPECT_TRUE (record (new MoveAutomationSegmentValueAction (edit, unitId, 1000, std::nullopt, 0.5f)));
    expectPoints (committed (unitId), {{0, 1.0f}, {1000, 1.0f}, {2000, 1.0f}});

    setPoints (unitId, {{0, 0.2f}, {1000, 1.0f}, {2000, 0.5f}});
    // The point at 1000 can't rise any further, but 2000 goes from 0.5 to 0.75, which makes the
    // edit count. The start then takes the value at 1000 although that point did not move.
    EXPECT_TRUE (record (new MoveAutomationSegmentValueAction (edit, unitId, 1000, 2000, 0.25f)));
    expectPoints (committed (unitId), {{0, 1.0f}, {1000, 1.0f}, {2000, 0.75f}});
}

TEST_F (MoveAutomationSegmentValueActionTest, RefusalsChangeNothing)
{
    setPoints (unitId, fourPoints);

    // One rejected call, with the text that SCOPED_TRACE prints when its expectation fails. An
    // empty end means that only the start point is to be moved.
    struct Refusal
    {
        const char* why;
        juce::int64 start;
        std::optional<juce::int64> end;
        float delta;
    };
    // An end sample is accepted only when it is exactly the next point after the start: from 1000
    // that is 2000, so 2500 fails even though it lies further along the lane. Deltas too small to
    // matter and non-finite deltas fail with or without an end.
    const std::vector<Refusal> refusals {
        {"a delta within 0.000001", 1000, std::nullopt, 0.0000005f},
        {"both points within 0.000001", 1000, 2000, 0.0000005f},
        {"the next point is not at the end", 1000, 2500, 0.1f},
        {"the end is the start", 1000, 1000, 0.1f},
        {"the end is before the start", 1000, 500, 0.1f},
        {"no point at the start", 1500, std::nullopt, 0.1f},
        {"a negative start", -1000, std::nullopt, 0.1f},
        {"an infinite delta", 1000, std::nullopt, infinity},
        {"a NaN delta", 1000, 2000, notANumber},
        {"the last point has no next point", 3000, 4000, 0.1f},
    };
    for (const auto& refusal : refusals)
    {
        SCOPED_TRACE (refusal.why);
        EXPECT_FALSE (
            record (new MoveAutomationSegmentValueAction (edit, unitId, refusal.start, refusal.end, refusal.delta)));
    }

    // Both points are at 1.0, so adding 0.3 and clamping leaves them there. The start differs from
    // them at 0.2, but that alone is no reason to edit: it must still be 0.2 afterwards.
    setPoints (unitId, {{0, 0.2f}, {1000, 1.0f}, {2000, 1.0f}});
    EXPECT_FALSE (record (new MoveAutomationSegmentValueAction (edit, unitId, 1000, 2000, 0.3f))); // both at the top
    EXPECT_FALSE (record (new MoveAutomationSegmentValueAction (edit, unknownId, 1000, 2000, -0.3f)));

    expectPoints (committed (unitId), {{0, 0.2f}, {1000, 1.0f}, {2000, 1.0f}});
    EXPECT_FALSE (undoManager().canUndo());
}

//==============================================================================
TEST_F (OffsetAutomationPointsInRangeActionTest, TheRangeMovesAndTheCurveOutsideStays)
{
    setPoints (unitId, {{0, 0.5f}, {3000, 0.5f}});

    // Four anchors pin the edit down. 1000 and 1999 are the first and last samples inside the
    // range and carry the offset. 999 and 2000 are the nearest samples outside and keep the old
    // value, so the rest of the curve is not bent.
    EXPECT_TRUE (record (new OffsetAutomationPointsInRangeAction (edit, {unitId}, 1000, 2000, 0.1f)));

    expectPoints (committed (unitId), {{0, 0.5f}, {999, 0.5f}, {1000, 0.6f}, {1999, 0.6f}, {2000, 0.5f}, {3000, 0.5f}});
}

TEST_F (OffsetAutomationPointsInRangeActionTest, AnchorsFollowTheSlopedCurve)
{
    const auto definition = unitDefinition ("unit");
    Points points {{0, 0.0f}, {4000, 1.0f}};

    // With an offset of 0 the points inside the range show the plain curve value, which makes the
    // anchor positions easy to check. The call still returns true because anchors were added.
    EXPECT_TRUE (
        OffsetAutomationPointsInRangeAction::applyOffsetToPointsInRange (definition, 1000, 2000, 0.0f, points));

    // The straight line from 0 at sample 0 to 1 at sample 4000, so 1000 gives 0.25 and 2000 gives
    // 0.5. The division is done in double and narrowed at the end.
    const auto at = [] (juce::int64 sample) { return (float) ((double) sample / 4000.0); };
    expectPoints (points,
                  {{0, 0.0f}, {999, at (999)}, {1000, at (1000)}, {1999, at (1999)}, {2000, at (2000)}, {4000, 1.0f}});
}

TEST_F (OffsetAutomationPointsInRangeActionTest, NoAnchorBeforeARangeAtZeroNorAfterOneEndingAtTheLastSample)
{
    const auto definition = unitDefinition ("unit");

    Points fromZero {{0, 0.5f}, {3000, 0.5f}};
    // A range that starts at 0 has no sample before it, so no outer anchor is added there and the
    // point at 0 itself takes the offset. The end still gets its pair, 999 inside and 1000
    // outside.
    EXPECT_TRUE (OffsetAutomationPointsInRangeAction::applyOffsetToPointsInRange (definition, 0, 1000, 0.2f, fromZero));
    expectPoints (fromZero, {{0, 0.5f + 0.2f}, {999, 0.5f + 0.2f}, {1000, 0.5f}, {3000, 0.5f}});

    Points toTheEnd {{0, 0.5f}, {3000, 0.5f}};
    // The exclusive end is the largest sample there is, so the last anchor sits one before it,
    // inside the range, and none is placed at the end itself. That anchor holds the value of the
    // last point, 3000, with the offset.
    EXPECT_TRUE (OffsetAutomationPointsInRangeAction::applyOffsetToPointsInRange (definition, 2000, endOfTimeline, 0.2f,
                                                                                  toTheEnd));
    expectPoints (
        toTheEnd,
        {{0, 0.5f}, {1999, 0.5f}, {2000, 0.5f + 0.2f}, {3000, 0.5f + 0.2f}, {endOfTimeline - 1, 0.5f + 0.2f}});
}

TEST_F (OffsetAutomationPointsInRangeActionTest, AZeroOffsetReportsAChangeOnlyWhereAnchorsWereAdded)
{
    const auto definition = unitDefinition ("unit");
    const Points anchored {{0, 0.5f}, {999, 0.5f}, {1000, 0.6f}, {1999, 0.6f}, {2000, 0.5f}, {3000, 0.5f}};

    auto points = anchored;
    // All four anchors are already in the list and the offset is 0, so nothing is added or moved
    // and the result is false.
    EXPECT_FALSE (
        OffsetAutomationPointsInRangeAction::applyOffsetToPointsInRange (definition, 1000, 2000, 0.0f, points));
    expectPoints (points, anchored);

    // The curve stays the same but gains anchors: the action is recorded.
    setPoints (unitId, {{0, 0.5f}, {3000, 0.5f}});
    EXPECT_TRUE (record (new OffsetAutomationPointsInRangeAction (edit, {unitId}, 1000, 2000, 0.0f)));
    expectPoints (committed (unitId), {{0, 0.5f}, {999, 0.5f}, {1000, 0.5f}, {1999, 0.5f}, {2000, 0.5f}, {3000, 0.5f}});
}

TEST_F (OffsetAutomationPointsInRangeActionTest, ASteppedParameterTakesTheHeldValuesAtItsAnchors)
{
    // A stepped parameter holds its value until the next point. The anchor at 1000 is therefore
    // 0.0, where a straight line would give about 0.67, and the one at 2000 is 1.0, where it would
    // give 0.8.
    setPoints (muteId, {{0, 0.0f}, {1500, 1.0f}, {4000, 0.0f}});

    EXPECT_TRUE (record (new OffsetAutomationPointsInRangeAction (edit, {muteId}, 1000, 2000, 0.0f)));

    expectPoints (committed (muteId),
                  {{0, 0.0f}, {999, 0.0f}, {1000, 0.0f}, {1500, 1.0f}, {1999, 1.0f}, {2000, 1.0f}, {4000, 0.0f}});
}

TEST_F (OffsetAutomationPointsInRangeActionTest, AnEmptyListStartsFromTheNormalisedDefault)
{
    // With no points to read a curve from, the anchors are based on the default of the definition,
    // which is 0 dB for the volume. Only the four anchors appear; no point at 0 is added.
    const auto zeroDb = db (0.0f);
    Points points;

    EXPECT_TRUE (OffsetAutomationPointsInRangeAction::applyOffsetToPointsInRange (volumeDefinition(), 1000, 2000, -0.1f,
                                                                                  points));

    expectPoints (points, {{999, zeroDb}, {1000, zeroDb - 0.1f}, {1999, zeroDb - 0.1f}, {2000, zeroDb}});
}

TEST_F (OffsetAutomationPointsInRangeActionTest, ValuesAreClampedAndTheListIsSortedWithOnePointPerSample)
{
    const auto definition = unitDefinition ("unit");
    // Out of order and with two points at 1500, so the expected result shows that the list is put
    // in order and reduced before the curve is read.
    Points points {{3000, 0.5f}, {1500, 0.8f}, {0, 0.5f}, {1500, 0.9f}};

    EXPECT_TRUE (
        OffsetAutomationPointsInRangeAction::applyOffsetToPointsInRange (definition, 1000, 2000, 0.5f, points));

    // The later of the two points at 1500 is the one that stays.
    const auto at1000 = 0.5f + (float) (1000.0 / 1500.0) * (0.9f - 0.5f);
    // In numbers: about 0.767 at 1000 and at 1999, which both pass 1.0 with the offset of 0.5 and
    // are clamped. The outer anchors at 999 and 2000 lie on the same slopes at about 0.766 and
    // 0.767 and stay unclamped, since they get no offset.
    const auto at1999 = 0.9f + (float) (499.0 / 1500.0) * (0.5f - 0.9f);
    const auto at999 = 0.5f + (float) (999.0 / 1500.0) * (0.9f - 0.5f);
    const auto at2000 = 0.9f + (float) (500.0 / 1500.0) * (0.5f - 0.9f);
    expectPoints (points, {{0, 0.5f},
                           {999, at999},
                           {1000, juce::jmin (1.0f, at1000 + 0.5f)},
                           {1500, 1.0f},
                           {1999, juce::jmin (1.0f, at1999 + 0.5f)},
                           {2000, at2000},
                           {3000, 0.5f}});
}

TEST_F (OffsetAutomationPointsInRangeActionTest, BadArgumentsLeaveThePointsUntouched)
{
    const auto unit = unitDefinition ("unit");
    // A copy of a valid definition in which only the value range is turned round, so the refusal
    // can have no other cause.
    auto reversed = unit;
    reversed.range.start = 2.0f;
    reversed.range.end = 1.0f;

    // One set of bad arguments. It carries its own definition because one of the rows is about the
    // definition and not about the range or the offset.
    struct Refusal
    {
        const char* why;
        ParameterDefinition definition;
        juce::int64 start, end;
        float offset;
    };
    const std::vector<Refusal> refusals {
        {"an empty range", unit, 1000, 1000, 0.1f},
        {"a reversed range", unit, 2000, 1000, 0.1f},
        {"a negative start", unit, -1, 1000, 0.1f},
        {"a NaN offset", unit, 1000, 2000, notANumber},
        {"an infinite offset", unit, 1000, 2000, -infinity},
        {"a reversed definition range", reversed, 1000, 2000, 0.1f},
    };
    const Points original {{3000, 0.5f}, {0, 0.5f}}; // unsorted: even sorting must not happen
    for (const auto& refusal : refusals)
    {
        SCOPED_TRACE (refusal.why);
        // A fresh copy for each row, so one refusal that altered the list could not affect the
        // next.
        auto points = original;
        EXPECT_FALSE (OffsetAutomationPointsInRangeAction::applyOffsetToPointsInRange (
            refusal.definition, refusal.start, refusal.end, refusal.offset, points));
        expectPoints (points, original);
    }
}

TEST_F (OffsetAutomationPointsInRangeActionTest, ALaneWithoutADefinitionIsLeftAlone)
{
    // The lane exists in the automation manager but the parameter store has no definition.
    const auto orphanId = ParameterId::fromTrackId ("t3", "unit");
    manager().registerTrackParameters ("t3", {unitDefinition ("unit")});
    ASSERT_TRUE (manager().hasAutomationLane (orphanId));

    EXPECT_FALSE (record (new OffsetAutomationPointsInRangeAction (edit, {orphanId}, 1000, 2000, 0.1f)));
    // This lane does have a definition. It is the negative start that is refused here, through the
    // action this time and not through the static helper.
    EXPECT_FALSE (record (new OffsetAutomationPointsInRangeAction (edit, {unitId}, -5, 2000, 0.1f)));

    expectPoints (committed (orphanId), {{0, 0.5f}});
    expectPoints (committed (unitId), {{0, 0.5f}});
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (OffsetAutomationPointsInRangeActionTest, SeveralLanesAreOneStep)
{
    setPoints (unitId, {{0, 0.5f}, {3000, 0.5f}});
    setPoints (otherUnitId, {{0, 0.2f}, {3000, 0.2f}});

    // The lane that doesn't exist is passed over without stopping the other two. A single undo
    // below must then bring both edited lanes back, so they share one step.
    EXPECT_TRUE (
        record (new OffsetAutomationPointsInRangeAction (edit, {unitId, otherUnitId, unknownId}, 1000, 2000, 0.25f)));

    expectPoints (committed (unitId),
                  {{0, 0.5f}, {999, 0.5f}, {1000, 0.75f}, {1999, 0.75f}, {2000, 0.5f}, {3000, 0.5f}});
    expectPoints (committed (otherUnitId),
                  {{0, 0.2f}, {999, 0.2f}, {1000, 0.2f + 0.25f}, {1999, 0.2f + 0.25f}, {2000, 0.2f}, {3000, 0.2f}});
    ASSERT_TRUE (undoManager().undo());
    expectPoints (committed (unitId), {{0, 0.5f}, {3000, 0.5f}});
    expectPoints (committed (otherUnitId), {{0, 0.2f}, {3000, 0.2f}});
}

//==============================================================================
TEST_F (RangeActionsTest, DeletingASelectionKeepsADefaultPointWhenNothingWouldRemain)
{
    setPoints (unitId, fourPoints);
    setPoints (otherUnitId, {{0, 0.3f}, {1500, 0.6f}});

    // The points at 1000 and 2000 go, while 3000 is the exclusive end and stays. Unlike the
    // deletion of a single point, this leaves the start at 0.2. The other lane loses 1500 and
    // keeps its point at 0.
    EXPECT_TRUE (record (new DeleteAutomationPointsInSelectionAction (edit, {unitId, otherUnitId}, 1000, 3000)));
    expectPoints (committed (unitId), {{0, 0.2f}, {3000, 0.4f}});
    expectPoints (committed (otherUnitId), {{0, 0.3f}});

    setPoints (otherUnitId, {{0, 0.3f}, {1500, 0.6f}});
    // The range now includes sample 0, so every point would go. A lane is not left empty: it gets
    // one point at 0 with the default value.
    EXPECT_TRUE (record (new DeleteAutomationPointsInSelectionAction (edit, {otherUnitId}, 0, 5000)));
    expectPoints (committed (otherUnitId), {{0, 0.5f}}); // the normalised default
}

TEST_F (RangeActionsTest, DeletingASelectionRefusesBadRanges)
{
    setPoints (unitId, fourPoints);

    // The first range would cover all four points if its start were accepted, so a negative start
    // is refused and not cut to 0. The other two are a reversed and an empty range.
    EXPECT_FALSE (record (new DeleteAutomationPointsInSelectionAction (edit, {unitId}, -1, 5000)));
    EXPECT_FALSE (record (new DeleteAutomationPointsInSelectionAction (edit, {unitId}, 3000, 1000)));
    EXPECT_FALSE (record (new DeleteAutomationPointsInSelectionAction (edit, {unitId}, 1500, 1500)));

    expectPoints (committed (unitId), fourPoints);
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (RangeActionsTest, WritingAConstantUsesPlainUnitsOnEveryLane)
{
    setPoints (volumeId, {{0, db (-10.0f)}, {40000, db (-10.0f)}});

    // The value is given in the unit of the parameter, here -6 dB, and each lane normalises it
    // with its own range. Anchors at 999 and 2000 hold the earlier -10 dB outside the written
    // range.
    EXPECT_TRUE (
        record (new WriteConstantAutomationValueToRangeAction (edit, {volumeId, otherUnitId}, 1000, 2000, -6.0f)));

    expectPoints (committed (volumeId), {{0, db (-10.0f)},
                                         {999, db (-10.0f)},
                                         {1000, db (-6.0f)},
                                         {1999, db (-6.0f)},
                                         {2000, db (-10.0f)},
                                         {40000, db (-10.0f)}});
    // -6 is outside the unit lane's range: it is clamped to 0 there.
    expectPoints (committed (otherUnitId), {{0, 0.5f}, {999, 0.5f}, {1000, 0.0f}, {1999, 0.0f}, {2000, 0.5f}});
}

TEST_F (RangeActionsTest, WritingAConstantRefusesEmptyAndBadRanges)
{
    // The lane starts at 0.5 and 0.9 is asked for, so a write that slipped through would be
    // visible. The last call has a good range but no lane.
    EXPECT_FALSE (record (new WriteConstantAutomationValueToRangeAction (edit, {unitId}, 1000, 1000, 0.9f)));
    EXPECT_FALSE (record (new WriteConstantAutomationValueToRangeAction (edit, {unitId}, -1, 1000, 0.9f)));
    EXPECT_FALSE (record (new WriteConstantAutomationValueToRangeAction (edit, {unitId}, 2000, 1000, 0.9f)));
    EXPECT_FALSE (record (new WriteConstantAutomationValueToRangeAction (edit, {unknownId}, 1000, 2000, 0.9f)));

    expectPoints (committed (unitId), {{0, 0.5f}});
    EXPECT_FALSE (undoManager().canUndo());
}

//==============================================================================
TEST_F (AddAutomationSegmentsActionTest, IdsAndSegmentsComeFromTheValidPayloads)
{
    // Each payload pairs an id with a list of segments, and each segment is a list of points. The
    // unit id appears twice and one payload has an invalid id.
    Payloads payloads {{unitId, {{{100, 0.1f}}}},
                       {ParameterId {}, {{{200, 0.2f}}}},
                       {otherUnitId, {{{300, 0.3f}}}},
                       {unitId, {{{400, 0.4f}}, {{500, 0.5f}}}}};

    // Invalid ids are left out, but the repeated id is kept at this stage.
    EXPECT_EQ (texts (AddAutomationSegmentsAction::collectParameterIds (payloads)),
               (std::vector<std::string> {"track:t1:unit", "track:t2:unit", "track:t1:unit"}));

    // The payloads are moved into the call, so the ids have to be collected before it. Keys are
    // the text form of the ids, and the invalid id gets no entry.
    const auto byId = AddAutomationSegmentsAction::buildPayloadByParameterId (std::move (payloads));
    ASSERT_EQ (byId.size(), 2u);
    ASSERT_EQ (byId.at ("track:t1:unit").size(), 2u); // the later payload replaced the earlier one
    expectPoints (byId.at ("track:t1:unit")[0], {{400, 0.4f}});
    expectPoints (byId.at ("track:t1:unit")[1], {{500, 0.5f}});
    expectPoints (byId.at ("track:t2:unit")[0], {{300, 0.3f}});
}

TEST_F (AddAutomationSegmentsActionTest, TwoPayloadsForOneLaneCommitOnlyTheSecond)
{
    setPoints (unitId, {{0, 0.5f}, {40000, 0.5f}});

    // The points at 1000 and 2000 from the first payload never reach the lane, because the second
    // payload for the same id takes its place instead of being joined to it.
    EXPECT_TRUE (record (new AddAutomationSegmentsAction (
        edit, Payloads {{unitId, {{{1000, 0.1f}, {2000, 0.1f}}}}, {unitId, {{{5000, 0.9f}, {6000, 0.9f}}}}})));

    expectPoints (committed (unitId), {{0, 0.5f}, {5000, 0.9f}, {6000, 0.9f}, {40000, 0.5f}});
}

TEST_F (AddAutomationSegmentsActionTest, EverySegmentIsCommittedAsItsOwnPass)
{
    setPoints (unitId, {{0, 0.5f}, {40000, 0.5f}});

    // Two segments inside one payload are both kept, unlike two payloads for one lane. The payload
    // for the missing lane is skipped and doesn't stop the action from being recorded.
    EXPECT_TRUE (record (new AddAutomationSegmentsAction (
        edit, Payloads {{unitId, {{{1000, 0.1f}, {2000, 0.1f}}, {{5000, 0.9f}, {6000, 0.9f}}}},
                        {unknownId, {{{1000, 0.1f}, {2000, 0.1f}}}}})));

    // The segment points go in as given. No anchors are added around them, in contrast to the
    // range edits.
    expectPoints (committed (unitId),
                  {{0, 0.5f}, {1000, 0.1f}, {2000, 0.1f}, {5000, 0.9f}, {6000, 0.9f}, {40000, 0.5f}});
    EXPECT_FALSE (manager().hasAutomationLane (unknownId));
}

TEST_F (AddAutomationSegmentsActionTest, NothingToCommitIsNotRecorded)
{
    // No payloads at all, a lane with no segments, and a segment for a lane that doesn't exist.
    EXPECT_FALSE (record (new AddAutomationSegmentsAction (edit, Payloads {})));
    EXPECT_FALSE (record (new AddAutomationSegmentsAction (edit, Payloads {{unitId, {}}})));
    EXPECT_FALSE (record (new AddAutomationSegmentsAction (edit, Payloads {{unknownId, {{{1000, 0.1f}}}}})));
    EXPECT_FALSE (undoManager().canUndo());
}
