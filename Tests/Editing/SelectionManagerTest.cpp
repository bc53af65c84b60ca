/*
 * Drives the selection manager with synthetic pointer events and direct calls, then reads back the
 * sample range, the cursor, the ordered track ids and the listener's count. Expected values follow
 * from a fixed layout: x = 300 at 100 samples per pixel is sample 30000, and a lane number picks a
 * row. A gesture runs down, drag, up. The range is already in the edit state while dragging, and
 * the release settles whether it stays or becomes a click.
 */
#include "Audio/Transport.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/EditTestSupport.h"
#include "Model/TrackDisplayController.h"

#include <gtest/gtest.h>

namespace
{
using Ids = std::vector<juce::String>;

struct CountingSelectionListener : SelectionManager::Listener
{
    int calls = 0;
    void trackSelectionChanged() override { ++calls; }
};

/** Ten visible rows of 80 px; the lane is 1000 px wide at 100 samples per pixel from 0. */
class SelectionManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto dir = edittest::groupFolder (edit);
        for (int i = 0; i < 9; ++i)
            edittest::addTrack (edit, TrackType::Audio, "T" + juce::String (i), dir);
        for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
            track->setHeight (80.0f);
        // Nine tracks and their folder make the ten rows. A fatal failure in SetUp keeps the test
        // body from running, so `block` does not index into a shorter list.
        ASSERT_EQ (visible().size(), 10u);
        setSamplesPerPixel (100.0);
        selection.setCursorController (&cursor);
        selection.addListener (&listener);
    }

    void setSamplesPerPixel (double samplesPerPixel)
    {
        // Stored as is: the edit state's setter would snap it to a power of two.
        state().getRoot().getChildWithName ("VIEW").setProperty ("samplesPerPixel", samplesPerPixel, nullptr);
    }

    EditState& state() { return edit.getEditState(); }
    Ids visible() const { return edit.getTrackDisplayController().getVisibleTrackIdsInOrder(); }
    // Both bounds are inclusive, hence the + 1 on the end. The ids are kept in a local because
    // both iterators must come from the same vector.
    Ids block (int first, int last) const
    {
        const auto ids = visible();
        return {ids.begin() + first, ids.begin() + last + 1};
    }

    // Puts y 10 px below the top of the row, so lane 3 gives 250. This relies on the 80 px rows
    // from SetUp; lane 12 gives 970, below the 800 px they fill.
    static SelectionPointerEvent at (float x, int lane, int modifiers = 0, int width = 1000)
    {
        SelectionPointerEvent event;
        event.x = x;
        event.y = (float) (lane * 80 + 10);
        event.componentWidth = width;
        event.modifiers = modifiers;
        return event;
    }

    std::optional<SelectionRange> committed() { return state().getSelectionRange(); }

    // The declaration order matters: the manager is built from the edit, and the cursor controller
    // from both.
    Edit edit;
    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
    CountingSelectionListener listener;
};

TEST_F (SelectionManagerTest, AReleaseWithinTwoTenthsOfAPercentIsAClick)
{
    // Of the 1000 px lane, 1.9 px is 0.19 %, so the release drops the live range and leaves the
    // cursor at the press. The second gesture moves 2 px, 0.2 %, and two rows down, and keeps its
    // range.
    selection.pointerDown (at (300.0f, 3));
    selection.pointerDrag (at (301.9f, 3));
    EXPECT_EQ (committed(), (SelectionRange {30000, 30190})); // live while dragging
    selection.pointerUp();
    EXPECT_EQ (state().getCursorSample(), 30000);
    EXPECT_FALSE (committed().has_value());
    EXPECT_EQ (selection.getSelectedTrackIds(), block (3, 3));

    selection.pointerDown (at (300.0f, 3));
    selection.pointerDrag (at (302.0f, 5));
    selection.pointerUp();
    EXPECT_EQ (committed(), (SelectionRange {30000, 30200}));
    EXPECT_EQ (state().getCursorSample(), 30000);
    EXPECT_EQ (selection.getSelectedTrackIds(), block (3, 5));
}

TEST_F (SelectionManagerTest, ADragBackToThePressIsAClick)
{
    selection.pointerDown (at (300.0f, 0));
    selection.pointerDrag (at (400.0f, 0));
    selection.pointerDrag (at (300.0f, 0));
    // Returning to the press removes the range before the release; the release must not bring it
    // back.
    EXPECT_FALSE (committed().has_value());
    selection.pointerUp();
    EXPECT_FALSE (committed().has_value());
    EXPECT_EQ (state().getCursorSample(), 30000);
}

TEST_F (SelectionManagerTest, ShiftClickMovesTheNearerEndOfTheCommittedRange)
{
    // One sample per pixel makes x the sample. Against 1000 to 2000, 1200 is nearer the start and
    // moves it, and 2500 moves the end. 1500 is equally far from both and moves the end, while
    // 1499 moves the start.
    setSamplesPerPixel (1.0);
    const std::tuple<float, int64_t, int64_t> cases[] = {
        {2500.0f, 1000, 2500}, {500.0f, 500, 2000}, {1200.0f, 1200, 2000}, {1500.0f, 1000, 1500}, {1499.0f, 1499, 2000}};
    for (const auto& [x, start, end] : cases)
    {
        selection.setSelectionRangeFromCommand (1000, 2000);
        // On this 10000 px lane the 300 px drag below is 3 %, far more than a click, so the range
        // would change if the drag were followed.
        selection.pointerDown (at (x, 0, 1, 10000));
        selection.pointerDrag (at (x + 300.0f, 0, 1, 10000)); // ignored after a Shift-click
        selection.pointerUp();
        EXPECT_EQ (committed(), (SelectionRange {start, end})) << x;
        EXPECT_EQ (state().getCursorSample(), start) << x;
    }
}

TEST_F (SelectionManagerTest, ShiftClickWithoutAnythingToAnchorIsAPlainPress)
{
    selection.pointerDown (at (300.0f, 2, 1));
    EXPECT_TRUE (selection.isSelectingRange());
    EXPECT_EQ (selection.getSelectedTrackIds(), block (2, 2));
}

TEST_F (SelectionManagerTest, ShiftClickOnALaneExtendsTheTrackBlock)
{
    // Outside the block 2 to 5, the edge on that side moves out to the lane. Inside it the first
    // row moves, even for lane 4, which is nearer the last row.
    const std::tuple<int, int, int> cases[] = {{8, 2, 8}, {0, 0, 5}, {4, 4, 5}, {2, 2, 5}};
    for (const auto& [lane, first, last] : cases)
    {
        selection.setSelectionRangeFromCommand (1000, 2000);
        selection.applySelectionRange (2, 5);
        selection.pointerDown (at (100.0f, lane, 1));
        selection.pointerUp();
        EXPECT_EQ (selection.getSelectedTrackIds(), block (first, last)) << lane;
    }
}

TEST_F (SelectionManagerTest, ShiftClickOnAHeaderExtendsTowardsTheTrack)
{
    // Unlike a lane press, a header moves the nearer edge of the block 2 to 6. Track 5 is one row
    // from the end and gives 2 to 5; track 4 is two rows from either edge, and the tie moves the
    // first.
    const std::tuple<int, int, int> cases[] = {{5, 2, 5}, {4, 4, 6}, {9, 2, 9}};
    for (const auto& [track, first, last] : cases)
    {
        selection.applySelectionRange (2, 6);
        selection.extendSelectionToTrack (visible()[(size_t) track]);
        EXPECT_EQ (selection.getSelectedTrackIds(), block (first, last)) << track;
    }
    selection.applySelectionRange (2, 6);
    listener.calls = 0;
    selection.extendSelectionToTrack ("not-visible");
    EXPECT_EQ (selection.getSelectedTrackIds(), block (2, 6));
    EXPECT_EQ (listener.calls, 0);
}

TEST_F (SelectionManagerTest, PressesThatDoNotStartAGesture)
{
    selection.setSelectionRangeFromCommand (1000, 2000);
    selection.applySelectionRange (1, 2);
    listener.calls = 0;

    auto right = at (300.0f, 1);
    right.leftButton = false;
    selection.pointerDown (right);
    EXPECT_EQ (listener.calls, 0);
    EXPECT_TRUE (committed().has_value());

    // Below the last track: the range goes, the tracks stay.
    selection.pointerDown (at (300.0f, 12));
    EXPECT_FALSE (committed().has_value());
    EXPECT_EQ (selection.getSelectedTrackIds(), block (1, 2));
}

TEST_F (SelectionManagerTest, NotificationsCountRealChanges)
{
    const auto id = visible()[3];
    listener.calls = 0;
    // Two toggles cancel out, yet each is a change and notifies. The repeated collapse and the
    // repeated setSelection below add no call, because they find the state as they would leave it.
    selection.toggleTrackSelection (id);
    selection.toggleTrackSelection (id);
    EXPECT_EQ (listener.calls, 2);
    EXPECT_TRUE (selection.getSelectedTrackIds().empty());

    listener.calls = 0;
    selection.collapseSelectionToSample (700);
    selection.collapseSelectionToSample (700);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (state().getCursorSample(), 700);

    listener.calls = 0;
    selection.setSelection ({id});
    selection.setSelection ({id});
    EXPECT_EQ (listener.calls, 1);
}

TEST_F (SelectionManagerTest, PreviewFrameFollowsTheSelectionEdge)
{
    // The project's rate converts, not the transport's.
    state().setFrameRate (24.0f);
    state().setProjectSampleRate (44100.0);
    edit.getTransport()->sampleRate.store (48000);
    // At 44100 Hz, sample 44100 is one second, or frame 24; the transport's 48000 would give
    // 22.05. Sample 88199 gives 47.9995, so the expected 47 shows that frames round down.
    selection.setSelectionRangeFromCommand (44100, 88199);
    EXPECT_EQ (selection.getVideoThumbnailFrameFromSelection(), 24);
    // From here the frame follows the second sample, not the start of the range.
    selection.setVideoSelectionEdgeFromSamples (44100, 88199);
    EXPECT_EQ (selection.getVideoThumbnailFrameFromSelection(), 47);
}

TEST_F (SelectionManagerTest, HiddenSelectedTracksAreLeftOutOfOrderedReads)
{
    // The selection may hold ids that no visible row has. The ordered list omits them, so its size
    // need not match the selection's.
    selection.setSelection ({visible()[1], "gone"});
    EXPECT_TRUE (selection.isSelected ("gone"));
    EXPECT_EQ (selection.getSelectedTrackIds(), block (1, 1));
}

} // namespace
