/*
 * Runs the undoable point commands (delete, insert, move, shift a segment, write a constant over a
 * range) against one known lane. A typical test calls a command, then compares the committed
 * points exactly and reads the undo history: step names, action counts, and what an undo brings
 * back. A refused call has to return false, leave the points alone and record no action. Delete,
 * insert and range write are told whether to start an undo step or add to the open one, while the
 * two move commands are called without that choice and start their own.
 */
#include "AutomationEditTestSupport.h"

#include "Automation/DeleteAutomationPointCommand.h"
#include "Automation/InsertAutomationPointCommand.h"
#include "Automation/MoveAutomationPointCommand.h"
#include "Automation/MoveAutomationSegmentValueCommand.h"
#include "Automation/WriteConstantAutomationValueToRangeCommand.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace automation_test;

namespace
{
// NaN compares false with every number, so range checks built from comparisons can let it through
// to a later stage.
constexpr auto nanValue = std::numeric_limits<float>::quiet_NaN();
constexpr auto newTransaction = Edit::TransactionMode::NewTransaction;
constexpr auto joinTransaction = Edit::TransactionMode::JoinTransaction;

/** Points at 0, 1000, 5000 and 8000. */
class PointCommandsTest : public EditFixture
{
protected:
    void SetUp() override
    {
        EditFixture::SetUp();
        // Must leave no undo history behind, because the refusal tests expect canUndo() to be
        // false after nothing but this setup and refused calls.
        setPoints (unitId, lane);
    }

    /** Opens a caller's transaction and records one insert in it, so that what a command
        does to the open transaction can be seen afterwards. */
    void openOuterTransaction()
    {
        // A JUCE transaction only comes into being with its first action, so the insert below is
        // needed for "Outer" to appear in the history at all. It goes to the other lane, which
        // keeps unitId's points untouched for the test.
        undoManager().beginNewTransaction ("Outer");
        ASSERT_TRUE (inserter.insertAutomationPoint (otherUnitId, 100, 0.1f, joinTransaction));
    }

    /** Whether everything since openOuterTransaction is still one transaction "Outer". */
    void expectStillOneOuterTransaction (int expectedActions)
    {
        // A command that started its own step would put a second name in front, as in "Delete
        // Automation Point|Outer". The expected count includes the insert made by
        // openOuterTransaction, so one joined command gives 2.
        EXPECT_EQ (descriptions(), "Outer");
        EXPECT_EQ (undoManager().getNumActionsInCurrentTransaction(), expectedActions);
    }

    /** The names of the undo steps, most recent first. */
    std::string descriptions() { return undoManager().getUndoDescriptions().joinIntoString ("|").toStdString(); }

    // The 4000 samples between the second and third point leave room for moves and range writes
    // inside one segment, and give simple interpolation fractions.
    const Points lane {{0, 0.2f}, {1000, 0.4f}, {5000, 0.6f}, {8000, 0.8f}};

    // The commands work on the fixture's edit and hold no lane of their own; the lane is named in
    // each call.
    DeleteAutomationPointCommand deleter {edit};
    InsertAutomationPointCommand inserter {edit};
    MoveAutomationPointCommand mover {edit};
    MoveAutomationSegmentValueCommand segmentMover {edit};
    WriteConstantAutomationValueToRangeCommand rangeWriter {edit};
};

using DeleteAutomationPointCommandTest = PointCommandsTest;
using InsertAutomationPointCommandTest = PointCommandsTest;
using MoveAutomationPointCommandTest = PointCommandsTest;
using MoveAutomationSegmentValueCommandTest = PointCommandsTest;
using WriteConstantAutomationValueToRangeCommandTest = PointCommandsTest;

//==============================================================================
TEST_F (DeleteAutomationPointCommandTest, DeletesInATransactionOfItsOwn)
{
    EXPECT_TRUE (deleter.deleteAutomationPoint (unitId, 5000, newTransaction));

    expectPoints (committed (unitId), {{0, 0.2f}, {1000, 0.4f}, {8000, 0.8f}});
    EXPECT_EQ (undoManager().getUndoDescription(), "Delete Automation Point");
    ASSERT_TRUE (undoManager().undo());
    expectPoints (committed (unitId), lane);
}

// Sample 0 does hold a point, but the start of a lane can't be deleted. 4999 misses the point at
// 5000 by one, which shows that the sample must match exactly.
TEST_F (DeleteAutomationPointCommandTest, ThePointAtZeroAndMissingPointsAreRefused)
{
    EXPECT_FALSE (deleter.deleteAutomationPoint (unitId, 0, newTransaction));
    EXPECT_FALSE (deleter.deleteAutomationPoint (unitId, -1000, newTransaction));
    EXPECT_FALSE (deleter.deleteAutomationPoint (unitId, 4999, newTransaction));
    EXPECT_FALSE (deleter.deleteAutomationPoint (ParameterId {}, 5000, newTransaction));
    EXPECT_FALSE (deleter.deleteAutomationPoint (unknownId, 5000, newTransaction));

    expectPoints (committed (unitId), lane);
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (DeleteAutomationPointCommandTest, JoiningLandsInTheCallersTransaction)
{
    openOuterTransaction();

    EXPECT_TRUE (deleter.deleteAutomationPoint (unitId, 5000, joinTransaction));

    expectStillOneOuterTransaction (2);
}

//==============================================================================
TEST_F (InsertAutomationPointCommandTest, InsertsWithTheValueClamped)
{
    // Values are clamped to 0..1 rather than refused: -3 is stored as 0 and 4 as 1. The second
    // insert lies past the last point and simply extends the lane.
    EXPECT_TRUE (inserter.insertAutomationPoint (unitId, 3000, -3.0f, newTransaction));
    EXPECT_EQ (undoManager().getUndoDescription(), "Insert Automation Point");
    EXPECT_TRUE (inserter.insertAutomationPoint (unitId, 9000, 4.0f, newTransaction));

    expectPoints (committed (unitId),
                  {{0, 0.2f}, {1000, 0.4f}, {3000, 0.0f}, {5000, 0.6f}, {8000, 0.8f}, {9000, 1.0f}});
    EXPECT_EQ (undoManager().getUndoDescriptions().size(), 2);
}

// Inserting never overwrites: 0.1 differs from the values stored at 5000 and 0, yet both calls are
// refused and those values stay.
TEST_F (InsertAutomationPointCommandTest, AnOccupiedSampleRecordsNothing)
{
    EXPECT_FALSE (inserter.insertAutomationPoint (unitId, 5000, 0.1f, newTransaction));
    EXPECT_FALSE (inserter.insertAutomationPoint (unitId, 0, 0.1f, newTransaction));
    EXPECT_FALSE (inserter.insertAutomationPoint (unitId, -1, 0.1f, newTransaction));
    EXPECT_FALSE (inserter.insertAutomationPoint (ParameterId {}, 3000, 0.1f, newTransaction));

    expectPoints (committed (unitId), lane);
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (InsertAutomationPointCommandTest, JoiningLandsInTheCallersTransaction)
{
    openOuterTransaction();

    EXPECT_TRUE (inserter.insertAutomationPoint (unitId, 3000, 0.5f, joinTransaction));

    expectStillOneOuterTransaction (2);
    // One undo takes back both inserts, so the other lane is again just its starting point at 0.5.
    ASSERT_TRUE (undoManager().undo());
    expectPoints (committed (unitId), lane);
    expectPoints (committed (otherUnitId), {{0, 0.5f}});
}

//==============================================================================
TEST_F (MoveAutomationPointCommandTest, APointNeverPassesOrLandsOnANeighbour)
{
    // The target is limited to one sample after the previous point: 200 becomes 1000 + 1 = 1001.
    EXPECT_TRUE (mover.moveAutomationPoint (unitId, 5000, 200, 0.6f));
    expectPoints (committed (unitId), {{0, 0.2f}, {1000, 0.4f}, {1001, 0.6f}, {8000, 0.8f}});
    EXPECT_EQ (undoManager().getUndoDescription(), "Move Automation Point");

    // Puts the point back at 5000, since the next move looks it up by that sample. There the limit
    // is one sample before the following point, 8000 - 1 = 7999.
    ASSERT_TRUE (undoManager().undo());
    EXPECT_TRUE (mover.moveAutomationPoint (unitId, 5000, 9000, 0.6f));
    expectPoints (committed (unitId), {{0, 0.2f}, {1000, 0.4f}, {7999, 0.6f}, {8000, 0.8f}});

    ASSERT_TRUE (undoManager().undo());
    EXPECT_TRUE (mover.moveAutomationPoint (unitId, 8000, 20000, 0.8f)); // the last point has no successor
    expectPoints (committed (unitId), {{0, 0.2f}, {1000, 0.4f}, {5000, 0.6f}, {20000, 0.8f}});
}

TEST_F (MoveAutomationPointCommandTest, ThePointAtZeroNeverMoves)
{
    EXPECT_FALSE (mover.moveAutomationPoint (unitId, 0, 500, 0.9f));

    // The target 0 is limited to 0 + 1 = 1. As this is the first point after the start, its value
    // 0.3 is also written to the point at 0.
    EXPECT_TRUE (mover.moveAutomationPoint (unitId, 1000, 0, 0.3f)); // stops right after it
    expectPoints (committed (unitId), {{0, 0.3f}, {1, 0.3f}, {5000, 0.6f}, {8000, 0.8f}});
}

TEST_F (MoveAutomationPointCommandTest, TheFirstPointAfterZeroTakesTheStartWithIt)
{
    // Keeping the sample and changing only the value still counts as a move. The start goes from
    // 0.2 to 0.9 along with the point.
    EXPECT_TRUE (mover.moveAutomationPoint (unitId, 1000, 1000, 0.9f));

    expectPoints (committed (unitId), {{0, 0.9f}, {1000, 0.9f}, {5000, 0.6f}, {8000, 0.8f}});
}

TEST_F (MoveAutomationPointCommandTest, AMoveToWhereThePointIsOpensNoTransaction)
{
    openOuterTransaction();

    // Neither sample nor value changes, so there is nothing to record. canUndo() could not reveal
    // a transaction opened here without an action, hence the joined insert that follows. The total
    // of 2 is the outer insert plus that one.
    EXPECT_FALSE (mover.moveAutomationPoint (unitId, 5000, 5000, 0.6f));

    // Had the refused move opened its transaction, this would start a new one.
    ASSERT_TRUE (inserter.insertAutomationPoint (otherUnitId, 200, 0.2f, joinTransaction));
    expectStillOneOuterTransaction (2);
    expectPoints (committed (unitId), lane);
}

TEST_F (MoveAutomationPointCommandTest, RefusalsRecordNothing)
{
    // A negative target is refused outright, unlike a target of 0, which is moved to the nearest
    // free sample.
    EXPECT_FALSE (mover.moveAutomationPoint (unitId, 5000, -1, 0.6f));
    EXPECT_FALSE (mover.moveAutomationPoint (unitId, -5000, 100, 0.6f));
    EXPECT_FALSE (mover.moveAutomationPoint (unitId, 4000, 4500, 0.6f)); // no point there
    EXPECT_FALSE (mover.moveAutomationPoint (ParameterId {}, 5000, 4500, 0.6f));
    EXPECT_FALSE (mover.moveAutomationPoint (unknownId, 5000, 4500, 0.6f));

    expectPoints (committed (unitId), lane);
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (MoveAutomationPointCommandTest, ReportsWhetherTheMoveWasRecorded)
{
    // A NaN value passes the command's own checks but the action refuses it: the command
    // must say so rather than report a move that did not happen.
    EXPECT_FALSE (mover.moveAutomationPoint (unitId, 1000, 1500, nanValue));

    expectPoints (committed (unitId), lane);
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (MoveAutomationPointCommandTest, EachMoveIsItsOwnStepWithTheValueClamped)
{
    EXPECT_TRUE (mover.moveAutomationPoint (unitId, 5000, 6000, 7.0f));
    // The point has to be addressed by its new sample, 6000. The single undo below reverts only
    // this second move, leaving the clamped value 1 at 6000.
    EXPECT_TRUE (mover.moveAutomationPoint (unitId, 6000, 6500, -7.0f));

    expectPoints (committed (unitId), {{0, 0.2f}, {1000, 0.4f}, {6500, 0.0f}, {8000, 0.8f}});
    EXPECT_EQ (descriptions(), "Move Automation Point|Move Automation Point");
    ASSERT_TRUE (undoManager().undo());
    expectPoints (committed (unitId), {{0, 0.2f}, {1000, 0.4f}, {6000, 1.0f}, {8000, 0.8f}});
}

//==============================================================================
TEST_F (MoveAutomationSegmentValueCommandTest, MovesTheSegmentInATransactionOfItsOwn)
{
    EXPECT_TRUE (segmentMover.moveSegmentValue (unitId, 1000, 5000, 0.25f));
    EXPECT_EQ (undoManager().getUndoDescription(), "Move Automation Segment Value");
    // No end sample means the stretch after the last point, so only the point at 8000 changes.
    EXPECT_TRUE (segmentMover.moveSegmentValue (unitId, 8000, std::nullopt, -0.5f));

    // The start takes the new value of the point at 1000, 0.4 + 0.25, and not its own 0.2 + 0.25.
    // The sums are left unevaluated because the comparison is exact.
    expectPoints (committed (unitId),
                  {{0, 0.4f + 0.25f}, {1000, 0.4f + 0.25f}, {5000, 0.6f + 0.25f}, {8000, 0.8f - 0.5f}});
    EXPECT_EQ (undoManager().getUndoDescriptions().size(), 2);
}

TEST_F (MoveAutomationSegmentValueCommandTest, SegmentsThatAreNotThereOrDoNotMoveRecordNothing)
{
    EXPECT_FALSE (segmentMover.moveSegmentValue (unitId, 1000, 4000, 0.1f)); // next point is at 5000
    EXPECT_FALSE (segmentMover.moveSegmentValue (unitId, 1000, 8000, 0.1f)); // not the next point
    EXPECT_FALSE (segmentMover.moveSegmentValue (unitId, 1000, 1000, 0.1f)); // end equals start
    EXPECT_FALSE (segmentMover.moveSegmentValue (unitId, 1500, std::nullopt, 0.1f));
    EXPECT_FALSE (segmentMover.moveSegmentValue (unitId, -1, std::nullopt, 0.1f));
    EXPECT_FALSE (segmentMover.moveSegmentValue (unitId, 1000, std::nullopt, nanValue));
    EXPECT_FALSE (segmentMover.moveSegmentValue (unitId, 1000, std::nullopt, std::numeric_limits<float>::infinity()));
    EXPECT_FALSE (segmentMover.moveSegmentValue (ParameterId {}, 1000, std::nullopt, 0.1f));
    // Both samples are valid here, so the size of the shift alone causes the refusal.
    EXPECT_FALSE (segmentMover.moveSegmentValue (unitId, 1000, 5000, 0.0000005f)); // too small to count

    expectPoints (committed (unitId), lane);
    EXPECT_FALSE (undoManager().canUndo());
}

//==============================================================================
TEST_F (WriteConstantAutomationValueToRangeCommandTest, ReadModeRefusesTheWrite)
{
    // Makes sure the refusal below comes from the mode: the same range and value are accepted in
    // Latch and Touch.
    ASSERT_EQ (edit.getEditState().getAutomationMode(), AutomationMode::Read);

    EXPECT_FALSE (rangeWriter.run ({unitId}, 2000, 3000, 0.9f, newTransaction));

    expectPoints (committed (unitId), lane);
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (WriteConstantAutomationValueToRangeCommandTest, LatchAndTouchRecordOneActionForEveryListedLane)
{
    for (const auto mode : {AutomationMode::Latch, AutomationMode::Touch})
    {
        SCOPED_TRACE ((int) mode);
        edit.getEditState().setAutomationMode (mode);
        // Both passes need the same start. Without the reset, the second would find the first
        // one's points and undo step.
        undoManager().clearUndoHistory();
        setPoints (unitId, lane);
        setPoints (otherUnitId, {{0, 0.5f}});

        EXPECT_TRUE (rangeWriter.run ({unitId, otherUnitId}, 2000, 3000, 0.9f, newTransaction));

        EXPECT_EQ (descriptions(), "Write Constant Automation Value To Range");
        // Two lanes in one call make a single action, whereas two joined calls make two.
        EXPECT_EQ (undoManager().getNumActionsInCurrentTransaction(), 1);
        // The range excludes its end, so 0.9 covers 2000 to 2999. Points at 1999 and 3000 pin the
        // old curve on either side, interpolated between 1000 and 5000: 999/4000 of the way gives
        // about 0.45, and 2000/4000 gives 0.5.
        const auto at1999 = 0.4f + (float) (999.0 / 4000.0) * (0.6f - 0.4f);
        const auto at3000 = 0.4f + (float) (2000.0 / 4000.0) * (0.6f - 0.4f);
        expectPoints (committed (unitId), {{0, 0.2f},
                                           {1000, 0.4f},
                                           {1999, at1999},
                                           {2000, 0.9f},
                                           {2999, 0.9f},
                                           {3000, at3000},
                                           {5000, 0.6f},
                                           {8000, 0.8f}});
        // With no later point the lane is flat at 0.5, so both pinning points get that value.
        expectPoints (committed (otherUnitId), {{0, 0.5f}, {1999, 0.5f}, {2000, 0.9f}, {2999, 0.9f}, {3000, 0.5f}});
    }
}

TEST_F (WriteConstantAutomationValueToRangeCommandTest, BadRangesAndNoLanesAreRefused)
{
    // Read mode would refuse all of these calls anyway and hide the reason under test. A range
    // with equal ends is empty, because the end is excluded.
    edit.getEditState().setAutomationMode (AutomationMode::Latch);

    EXPECT_FALSE (rangeWriter.run ({unitId}, 2000, 2000, 0.9f, newTransaction));
    EXPECT_FALSE (rangeWriter.run ({unitId}, 3000, 2000, 0.9f, newTransaction));
    EXPECT_FALSE (rangeWriter.run ({unitId}, -1, 2000, 0.9f, newTransaction));
    EXPECT_FALSE (rangeWriter.run ({}, 2000, 3000, 0.9f, newTransaction));
    EXPECT_FALSE (rangeWriter.run ({unknownId}, 2000, 3000, 0.9f, newTransaction));

    expectPoints (committed (unitId), lane);
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (WriteConstantAutomationValueToRangeCommandTest, TwoJoinedWritesUndoTogether)
{
    edit.getEditState().setAutomationMode (AutomationMode::Latch);
    // The caller names the step, and the joined writes add their actions without renaming it.
    undoManager().beginNewTransaction ("Write To Selection");

    EXPECT_TRUE (rangeWriter.run ({unitId}, 2000, 3000, 0.9f, joinTransaction));
    EXPECT_TRUE (rangeWriter.run ({otherUnitId}, 2000, 3000, 0.1f, joinTransaction));

    EXPECT_EQ (descriptions(), "Write To Selection");
    EXPECT_EQ (undoManager().getNumActionsInCurrentTransaction(), 2);
    ASSERT_TRUE (undoManager().undo());
    expectPoints (committed (unitId), lane);
    expectPoints (committed (otherUnitId), {{0, 0.5f}});
    EXPECT_FALSE (undoManager().canUndo());
}

} // namespace
