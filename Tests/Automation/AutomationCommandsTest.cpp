/*
 * Drives the automation commands against a real edit and checks how their writes land in the undo
 * history. Each test reads the committed points and the undo manager's transactions side by side,
 * so both the lane data and the grouping into undo steps are pinned down. Segments and inserted
 * points join whatever transaction is open, while a playback stop opens its own, and only when
 * there is something to commit. The stop test also depends on the automation manager's timer, so
 * it pumps messages between moving the playhead and looking at the result.
 */
#include "AutomationEditTestSupport.h"

#include "Automation/AutomationCommands.h"
#include "Automation/InsertAutomationPointCommand.h"
#include "Model/TransportState.h"

#include "TestSupport.h"

#include <algorithm>
#include <chrono>
#include <string>

using namespace automation_test;

namespace
{
class AutomationCommandsTest : public EditFixture
{
protected:
    // The base call comes first because it registers the parameters whose lanes are filled here.
    // The lane of otherUnitId is left with its single default point.
    void SetUp() override
    {
        EditFixture::SetUp();
        setPoints (volumeId, {{0, db (-10.0f)}, {40000, db (-10.0f)}});
        setPoints (unitId, {{0, 0.5f}, {40000, 0.5f}});
    }

    void setPlayhead (juce::int64 sample) { edit.getTransport()->position.store (sample); }

    // Joins the undo step names with a bar, so comparing with "Outer" proves both the name and
    // that it is the only step.
    std::string descriptions() { return undoManager().getUndoDescriptions().joinIntoString ("|").toStdString(); }

    AutomationCommands commands {edit};
};

//==============================================================================
TEST_F (AutomationCommandsTest, ASegmentJoinsTheOpenTransaction)
{
    undoManager().beginNewTransaction ("Outer");

    EXPECT_TRUE (commands.addAutomationSegment (unitId, {{1000, 0.1f}, {2000, 0.1f}}));
    EXPECT_TRUE (commands.addAutomationSegment (otherUnitId, {{1000, 0.9f}, {2000, 0.9f}}));

    EXPECT_EQ (descriptions(), "Outer");
    // One action per lane, both inside the same step, which is why the single undo below empties
    // both lanes of their segments.
    EXPECT_EQ (undoManager().getNumActionsInCurrentTransaction(), 2);
    expectPoints (committed (unitId), {{0, 0.5f}, {1000, 0.1f}, {2000, 0.1f}, {40000, 0.5f}});
    ASSERT_TRUE (undoManager().undo());
    expectPoints (committed (unitId), {{0, 0.5f}, {40000, 0.5f}});
    expectPoints (committed (otherUnitId), {{0, 0.5f}});
}

TEST_F (AutomationCommandsTest, ASegmentWithoutPointsOrLaneIsRefused)
{
    // Three separate refusals: no points, an empty id, and a valid id that has no lane. None may
    // leave an undo step behind.
    EXPECT_FALSE (commands.addAutomationSegment (unitId, {}));
    EXPECT_FALSE (commands.addAutomationSegment (ParameterId {}, {{1000, 0.1f}}));
    EXPECT_FALSE (commands.addAutomationSegment (unknownId, {{1000, 0.1f}}));

    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (AutomationCommandsTest, AStopWithNothingWrittenOpensNothing)
{
    InsertAutomationPointCommand inserter {edit};
    // JUCE's undo manager creates a transaction only when the next action is performed. The step
    // names read right after the stop would therefore not show a stray one, hence the second
    // insert.
    undoManager().beginNewTransaction ("Outer");
    ASSERT_TRUE (inserter.insertAutomationPoint (otherUnitId, 100, 0.1f, Edit::TransactionMode::JoinTransaction));

    EXPECT_FALSE (commands.playbackStopped());

    // Had the stop opened its transaction, this would start a new one.
    ASSERT_TRUE (inserter.insertAutomationPoint (otherUnitId, 200, 0.2f, Edit::TransactionMode::JoinTransaction));
    EXPECT_EQ (descriptions(), "Outer");
}

TEST_F (AutomationCommandsTest, AStopCommitsEveryPassOfATouchRunAsOneUndoStep)
{
    edit.getEditState().setAutomationMode (AutomationMode::Touch);
    // The timer has to have seen Touch before the first gesture, or it would meet the mode change
    // in the middle of the run.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&] { return edit.getAutomationManager().getModeSeenByTimer() == AutomationMode::Touch; }));

    // Volume: a touch whose glide back to the lane ends during playback...
    setPlayhead (8000);
    manager().beginPreviewLaneGesture (volumeId, -6.0f);
    setPlayhead (10000);
    manager().endPreviewGesture (volumeId, -6.0f);
    // The release at 10000 glides for 4800 samples, to 14800. At 20000 the next timer tick finds
    // the glide over and files the pass as completed.
    setPlayhead (20000);
    ASSERT_TRUE (
        test::pumpMessagesUntil ([&] { return ! manager().getLaneCompletedTouchPreviewSegments (volumeId).empty(); }));

    // ...then a second touch, still gliding at the stop; the unit control is still held.
    setPlayhead (30000);
    manager().beginPreviewLaneGesture (volumeId, -3.0f);
    setPlayhead (31000);
    manager().beginPreviewLaneGesture (unitId, 0.9f);
    setPlayhead (32000);
    manager().endPreviewGesture (volumeId, -3.0f);
    setPlayhead (33000);
    // Confirms the mix the stop has to handle: one finished volume pass, one still gliding (32000
    // to 36800), and one held unit control.
    ASSERT_EQ (manager().getLaneCompletedTouchPreviewSegments (volumeId).size(), 1u);
    ASSERT_FALSE (manager().getPreviewPoints (volumeId).empty());
    ASSERT_FALSE (manager().getPreviewPoints (unitId).empty());

    const auto volumeBefore = committed (volumeId);
    const auto unitBefore = committed (unitId);

    EXPECT_TRUE (commands.playbackStopped());

    EXPECT_EQ (descriptions(), "Commit Automation Preview");
    EXPECT_EQ (undoManager().getNumActionsInCurrentTransaction(), 3); // two volume passes, one unit pass
    EXPECT_FALSE (manager().hasPreviewData());
    const auto volumeAfter = committed (volumeId);
    const auto unitAfter = committed (unitId);
    EXPECT_NE (describe (volumeAfter), describe (volumeBefore));
    EXPECT_NE (describe (unitAfter), describe (unitBefore));
    const auto hasPoint = [] (const Points& points, juce::int64 sample, float value)
    {
        return std::any_of (points.begin(), points.end(),
                            [&] (const Point& p) { return p.sample == sample && p.value == value; });
    };
    EXPECT_TRUE (hasPoint (volumeAfter, 8000, db (-6.0f)));  // the first pass
    EXPECT_TRUE (hasPoint (volumeAfter, 30000, db (-3.0f))); // the second pass
    EXPECT_TRUE (hasPoint (unitAfter, 31000, 0.9f));         // the held control

    // The fixture set its points without undo, so after this single undo the history must be
    // empty.
    ASSERT_TRUE (undoManager().undo());
    expectPoints (committed (volumeId), volumeBefore);
    expectPoints (committed (unitId), unitBefore);
    EXPECT_FALSE (undoManager().canUndo());

    ASSERT_TRUE (undoManager().redo());
    expectPoints (committed (volumeId), volumeAfter);
    expectPoints (committed (unitId), unitAfter);
}

} // namespace
