/*
 * Drives the cursor controller against the edit's transport and checks the edit cursor, the
 * transport position and the visible range. While stopped, setting the cursor also sets the play
 * position; while playing, the two part, and the stop edge decides which one gives way. The usual
 * cycle asks onPlayRequested for the start sample, starts the transport there, then sets the final
 * position, stops and handles the edge. The last test leaves the edge to the controller's own
 * timer.
 */
#include "Audio/Transport.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
class CursorControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One sample per pixel over 10000 pixels: view ranges keep their length exactly.
        state().setViewWidthPixels (10000.0f);
        state().setSamplesPerPixel (1.0);
        selection.setCursorController (&cursor);
    }

    EditState& state() { return edit.getEditState(); }
    Transport& transport() { return *edit.getTransport(); }

    void setView (int64_t start) { state().setViewStartSampleF ((double) start); }
    std::pair<int64_t, int64_t> view() { return {state().getViewStartSample(), state().getViewEndSample()}; }

    void play (int64_t from)
    {
        transport().position.store (from);
        transport().play();
    }

    // The position is set before the edge is handled, because the handler takes it as the place
    // where playback ended. Calling the handler directly avoids waiting for the timer.
    void stopAt (int64_t sample)
    {
        transport().position.store (sample);
        transport().stop();
        cursor.handleStopEdge();
    }

    Edit edit;
    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
};

TEST_F (CursorControllerTest, StoppedTheCursorCarriesThePlayPositionPlayingItDoesNot)
{
    cursor.setCursorSample (1000);
    EXPECT_EQ (cursor.getCursorSample(), 1000);
    EXPECT_EQ (transport().position.load(), 1000);

    play (cursor.onPlayRequested());
    transport().position.store (5000);
    // This moves the cursor but not the sound, which stays at 5000.
    cursor.setCursorSample (2000);
    EXPECT_EQ (cursor.getCursorSample(), 2000);
    EXPECT_EQ (transport().position.load(), 5000);

    // The user moved the cursor: insertion-follows-playback does not apply.
    stopAt (9000);
    EXPECT_EQ (cursor.getCursorSample(), 2000);
    EXPECT_EQ (transport().position.load(), 2000);
}

TEST_F (CursorControllerTest, StopEdgeFollowsPlaybackOrReturnsToTheCursor)
{
    state().setSelectionRange (100, 200);
    cursor.setCursorSample (1000);
    play (cursor.onPlayRequested());
    // Nothing moved the cursor since play was requested, so it follows to 250000 and the range set
    // above is cleared.
    stopAt (250000);
    EXPECT_EQ (cursor.getCursorSample(), 250000);
    EXPECT_FALSE (state().hasSelectionRange());
    EXPECT_EQ (transport().position.load(), 250000);

    // The edge is handled once.
    transport().position.store (7);
    // The 7 is a marker: handling the edge again would overwrite it with the cursor's 250000.
    cursor.handleStopEdge();
    EXPECT_EQ (transport().position.load(), 7);

    state().setInsertionFollowsPlayback (false);
    play (cursor.onPlayRequested());
    stopAt (300000);
    EXPECT_EQ (cursor.getCursorSample(), 250000);
    EXPECT_EQ (transport().position.load(), 250000);
}

TEST_F (CursorControllerTest, ASelectionDragDuringPlaybackCountsAsMovingTheCursor)
{
    cursor.setCursorSample (1000);
    play (cursor.onPlayRequested());
    // The ends come in drag order and are stored sorted. The cursor stays at 1000, yet the drag
    // alone is enough to stop it from following playback to 90000.
    cursor.onSelectionRangeChanged (3000, 2000);
    EXPECT_EQ (state().getSelectionRange(), (SelectionRange {2000, 3000}));
    stopAt (90000);
    EXPECT_EQ (cursor.getCursorSample(), 1000);
    EXPECT_EQ (transport().position.load(), 1000);
}

TEST_F (CursorControllerTest, PlaybackTickPagesTheView)
{
    transport().play();
    // Each row holds the playhead and the expected view, starting from [10000, 20000). A playhead
    // outside the view puts the new start 1000 samples before it, so 25000 gives 24000; for 500
    // that would be -500, which is held at 0. 15000 is inside and changes nothing.
    const std::tuple<int64_t, int64_t, int64_t> cases[] = {
        {25000, 24000, 34000}, {5000, 4000, 14000}, {500, 0, 10000}, {15000, 10000, 20000}};
    for (const auto& [playhead, start, end] : cases)
    {
        setView (10000);
        cursor.onPlaybackTick (playhead);
        EXPECT_EQ (view(), std::make_pair (start, end)) << playhead;
    }

    transport().stop();
    setView (10000);
    cursor.onPlaybackTick (25000);
    // The explicit types match what view() returns, since plain literals would make a pair of int.
    // The outer parentheses keep the template's comma from splitting the macro argument.
    EXPECT_EQ (view(), (std::make_pair<int64_t, int64_t> (10000, 20000)));
}

TEST_F (CursorControllerTest, PointerNudgesTheViewAtItsEdges)
{
    // Rows are view start, pointer, then the expected view. The last sample in view, 19999, shifts
    // it by 100, and so does 25000 far outside, while 19998 does not. On the left, 10001 still
    // counts as the edge. From 50 the shift would give -50, so the start stops at 0.
    const std::tuple<int64_t, int64_t, int64_t, int64_t> cases[] = {{10000, 19999, 10100, 20100},
                                                                   {10000, 25000, 10100, 20100},
                                                                   {10000, 19998, 10000, 20000},
                                                                   {10000, 10001, 9900, 19900},
                                                                   {50, 50, 0, 10000}};
    for (const auto& [viewStart, pointer, start, end] : cases)
    {
        setView (viewStart);
        cursor.onPointerDown (pointer, pointer);
        EXPECT_EQ (view(), std::make_pair (start, end)) << pointer;
        EXPECT_EQ (cursor.getCursorSample(), pointer);
        EXPECT_EQ (transport().position.load(), pointer);
    }
}

TEST_F (CursorControllerTest, PointerUpPlacesOnlyAfterMovement)
{
    setView (0);
    cursor.setCursorSample (10);
    cursor.onPointerUp (500, 500, false);
    EXPECT_EQ (cursor.getCursorSample(), 10);
    cursor.onPointerUp (500, 500, true);
    EXPECT_EQ (cursor.getCursorSample(), 500);
    EXPECT_EQ (transport().position.load(), 500);

    // During playback a pointer placement is a seek.
    play (cursor.onPlayRequested());
    cursor.onPointerDrag (4000);
    EXPECT_EQ (transport().position.load(), 4000);
    EXPECT_TRUE (cursor.isCursorMovedDuringPlayback());
    // A release with two different samples, here 500 and 800, leaves the cursor at 4000 even
    // though the pointer moved.
    cursor.onPointerUp (500, 800, true);
    EXPECT_EQ (cursor.getCursorSample(), 4000);
}

TEST_F (CursorControllerTest, TheTimerRunsByDefaultAndHandlesTheStopEdge)
{
    cursor.setCursorSample (1000);
    play (cursor.onPlayRequested());
    transport().position.store (48000);
    transport().stop();
    // JUCE delivers timer callbacks through the message loop, so the loop has to run before the
    // edge can be seen.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return cursor.getCursorSample() == 48000; }));
}

} // namespace
