/*
 * Exercises the command targets for the view, the waveform scale and the transport by calling them
 * directly, with no command manager between. The tests set up the edit state, perform a command by
 * its id and read the outcome back from the state, the undo manager or the transport. A true
 * result means that the id was handled, even if nothing changed; an id the target does not serve
 * gives false. The view tests start from one fixture view, and the transport tests share a cursor
 * controller tied to a selection manager.
 */
#include "EditingTestSupport.h"
#include "Audio/Transport.h"
#include "Editing/CursorController.h"
#include "Editing/EditViewCommands.h"
#include "Editing/SelectionManager.h"
#include "Editing/TransportCommands.h"
#include "Editing/WaveformCommands.h"

#include <gtest/gtest.h>

namespace
{
// Carries nothing but the id, which is all the commands here are given to act on.
juce::ApplicationCommandTarget::InvocationInfo invocationOf (int commandId)
{
    return juce::ApplicationCommandTarget::InvocationInfo (commandId);
}

/** A view of 1024 pixels at 16 samples per pixel: [16384, 32768), 16384 samples wide. */
class ViewCommandsTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        auto& state = edit.getEditState();
        state.setViewWidthPixels (1024.0f);
        state.setViewRange (16384, 32768);
        // A fatal failure in SetUp keeps the test body from running, so the sample numbers below
        // can rely on this view.
        ASSERT_EQ (viewRange(), (std::pair<int64_t, int64_t> {16384, 32768}));
    }

    std::pair<int64_t, int64_t> viewRange() const
    {
        return {edit.getEditState().getViewStartSample(), edit.getEditState().getViewEndSample()};
    }

    // The first hook adds 1 and the second 10, so the sum tells which of them ran and how often.
    int calls = 0;
    EditViewCommands commands {edit, [this] { ++calls; }, [this] { calls += 10; }};
};

TEST_F (ViewCommandsTest, ZoomKeepsTheAnchorTheViewNames)
{
    struct Case
    {
        const char* what;
        EditState::TimeSelectionViewAnchor anchor;
        bool withSelection;
        int64_t expectedCentre;
    };
    const Case cases[] = {
        {"anchor 2 centres on the selection end", EditState::TimeSelectionViewAnchor::SelectionEnd, true, 30000},
        {"anchor 1 centres on the selection start", EditState::TimeSelectionViewAnchor::SelectionStart, true, 20000},
        {"anchor 0 centres on the cursor", EditState::TimeSelectionViewAnchor::None, true, 24000},
        {"no selection centres on the cursor", EditState::TimeSelectionViewAnchor::SelectionEnd, false, 24000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& state = edit.getEditState();
        // The zooms of the case before leave the view centred on another sample, so each case
        // starts from the same range again.
        state.setViewRange (16384, 32768);
        state.setCursorSample (24000);
        if (c.withSelection)
            state.setSelectionRange (20000, 30000);
        else
            state.clearSelectionRange();
        state.setTimeSelectionViewAnchor (c.anchor);

        EXPECT_TRUE (commands.perform (invocationOf (EditViewCommands::zoomInId)));
        // Zooming in halves 16 samples per pixel to 8, so the 1024 pixels now span 8192 samples.
        // Around a selection end of 30000 that is [25904, 34096), whose middle is 30000 again.
        EXPECT_EQ (state.getSamplesPerPixel(), 8.0);
        const auto [start, end] = viewRange();
        EXPECT_EQ (end - start, 8192);
        EXPECT_EQ ((start + end) / 2, c.expectedCentre);

        EXPECT_TRUE (commands.perform (invocationOf (EditViewCommands::zoomOutId)));
        EXPECT_EQ (state.getSamplesPerPixel(), 16.0);
    }
}

TEST_F (ViewCommandsTest, ScrollingNeverPassesZeroAndKeepsTheWidth)
{
    struct Case
    {
        float delta;
        int64_t expectedStart;
    };
    // A delta is that many view widths, rounded to the nearest sample, halves away from 0.
    const float halfASample = 1.0f / 32768.0f;
    // Half a view is 8192 samples, so 16384 becomes 24576. Five views to the left would start at
    // 16384 - 81920 = -65536 and stop at 0 instead, with the end moved along so that the width
    // stays 16384. The last two deltas are 0.5 and -0.5 of a sample, and both move the view by a
    // whole one.
    const Case cases[] = {{0.5f, 24576}, {-0.25f, 12288}, {-5.0f, 0}, {halfASample, 16385}, {-halfASample, 16383}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delta);
        edit.getEditState().setViewRange (16384, 32768);
        EXPECT_TRUE (commands.handleWheelCommand (EditViewCommands::scrollViewId, c.delta));
        EXPECT_EQ (viewRange(), (std::pair<int64_t, int64_t> {c.expectedStart, c.expectedStart + 16384}));
    }

    // Scroll View has no key form, and the wheel entry serves no other id.
    EXPECT_FALSE (commands.perform (invocationOf (EditViewCommands::scrollViewId)));
    EXPECT_FALSE (commands.handleWheelCommand (EditViewCommands::zoomInId, 1.0f));
    // Still the range left by the last case, so neither refused call scrolled or zoomed.
    EXPECT_EQ (viewRange(), (std::pair<int64_t, int64_t> {16383, 32767}));
}

TEST_F (ViewCommandsTest, CentringOnTheSelectionEdgesSetsTheAnchor)
{
    auto& state = edit.getEditState();
    state.setSelectionRange (50000, 70000);
    EXPECT_TRUE (commands.perform (invocationOf (EditViewCommands::centerViewOnSelectionEndId)));
    EXPECT_EQ (state.getTimeSelectionViewAnchor(), EditState::TimeSelectionViewAnchor::SelectionEnd);
    // Half of the 16384 samples goes to each side: 70000 - 8192 = 61808 and 70000 + 8192 = 78192.
    EXPECT_EQ (viewRange(), (std::pair<int64_t, int64_t> {61808, 78192}));

    EXPECT_TRUE (commands.perform (invocationOf (EditViewCommands::centerViewOnSelectionStartId)));
    EXPECT_EQ (state.getTimeSelectionViewAnchor(), EditState::TimeSelectionViewAnchor::SelectionStart);
    EXPECT_EQ (viewRange(), (std::pair<int64_t, int64_t> {41808, 58192}));

    // Without a selection: anchor 0 and the cursor; never left of 0.
    state.clearSelectionRange();
    state.setCursorSample (3000);
    EXPECT_TRUE (commands.perform (invocationOf (EditViewCommands::centerViewOnSelectionEndId)));
    EXPECT_EQ (state.getTimeSelectionViewAnchor(), EditState::TimeSelectionViewAnchor::None);
    // Centring on 3000 would start the view at 3000 - 8192 = -5192. The start is held at 0 and the
    // width is kept, so the cursor is no longer in the middle.
    EXPECT_EQ (viewRange(), (std::pair<int64_t, int64_t> {0, 16384}));

    // A negative target moves nothing.
    commands.centerViewOnSample (-1);
    EXPECT_EQ (viewRange(), (std::pair<int64_t, int64_t> {0, 16384}));
}

TEST_F (ViewCommandsTest, EditToolToggleUndoRedoAndShellHooks)
{
    auto& state = edit.getEditState();
    struct Case
    {
        juce::String from, to;
    };
    // Only the time selection tool leads to the object selection tool. A tool that is neither of
    // the two goes to the time selection as well.
    const Case cases[] = {{"timeSelection", "objectSelection"}, {"objectSelection", "timeSelection"},
                          {"lasso", "timeSelection"}};
    for (const auto& c : cases)
    {
        state.setSelectedEditTool (c.from);
        EXPECT_TRUE (commands.perform (invocationOf (EditViewCommands::toggleSelectionEditToolId)));
        EXPECT_EQ (state.getSelectedEditTool(), c.to) << c.from;
    }

    // This first set is given no undo manager; the move to 500 is, inside its own transaction, so
    // one undo leads back to 0.
    state.setCursorSample (0);
    edit.getUndoManager().beginNewTransaction ("Move");
    state.setCursorSample (500, &edit.getUndoManager());
    EXPECT_TRUE (commands.perform (invocationOf (EditViewCommands::undoId)));
    EXPECT_EQ (state.getCursorSample(), 0);
    EXPECT_TRUE (commands.perform (invocationOf (EditViewCommands::redoId)));
    EXPECT_EQ (state.getCursorSample(), 500);
    // Nothing left to redo: still handled.
    EXPECT_TRUE (commands.perform (invocationOf (EditViewCommands::redoId)));

    EXPECT_TRUE (commands.perform (invocationOf (EditViewCommands::toggleDebugWatchId)));
    EXPECT_TRUE (commands.perform (invocationOf (EditViewCommands::debugLogAudioGraphId)));
    // Each hook ran once: 1 + 10.
    EXPECT_EQ (calls, 11);

    // Empty functions stand for a shell that offers no hooks. The commands must still count as
    // handled and must not call the empty function, which would throw.
    EditViewCommands withoutHooks {edit, {}, {}};
    EXPECT_TRUE (withoutHooks.perform (invocationOf (EditViewCommands::toggleDebugWatchId)));
    EXPECT_TRUE (withoutHooks.perform (invocationOf (EditViewCommands::debugLogAudioGraphId)));
    EXPECT_FALSE (withoutHooks.perform (invocationOf (0x2204)));
}

//==============================================================================
TEST (WaveformCommandsTest, StepsOfAFifthNeverBelowATenth)
{
    Edit edit;
    WaveformCommands commands {edit};
    auto& state = edit.getEditState();

    struct Case
    {
        float from;
        int commandId;
        float expected;
    };
    // The step is 0.2 whatever the scale, as 40 to 40.2 shows; it is not a fifth of the current
    // value. From 0.25 a step down would give 0.05, which is raised to the floor of 0.1, and at
    // the floor a further step changes nothing.
    const Case cases[] = {
        {1.0f, WaveformCommands::increaseWaveformScaleId, 1.2f},
        {1.0f, WaveformCommands::decreaseWaveformScaleId, 0.8f},
        {0.25f, WaveformCommands::decreaseWaveformScaleId, 0.1f},
        {0.1f, WaveformCommands::decreaseWaveformScaleId, 0.1f},
        {40.0f, WaveformCommands::increaseWaveformScaleId, 40.2f},
    };
    for (const auto& c : cases)
    {
        state.setWaveformScale (c.from);
        EXPECT_TRUE (commands.perform (invocationOf (c.commandId)));
        EXPECT_FLOAT_EQ (state.getWaveformScale(), c.expected) << c.from;
    }
    EXPECT_FALSE (commands.perform (invocationOf (0x2200)));
}

//==============================================================================
class TransportCommandsTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        // The cursor controller takes the selection manager in its constructor, so the link the
        // other way can only be made once both exist.
        selection.setCursorController (&cursor);
        edit.getEditState().setCursorSample (1000);
        cursor.setCursorSample (1000);
    }

    Transport& transport() { return *edit.getTransport(); }

    // Members are initialised in the order of their declaration: the cursor controller needs the
    // selection manager, and the commands need the cursor controller.
    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
    TransportCommands commands {edit, cursor};
};

TEST_F (TransportCommandsTest, LoopingPlaysTheSelectionOnlyWhenThereIsOne)
{
    // Without a selection: an unranged play from the cursor, looping or not.
    EXPECT_TRUE (commands.perform (invocationOf (TransportCommands::playPauseLoopingId)));
    EXPECT_TRUE (transport().playing.load());
    EXPECT_FALSE (transport().ranged.load());
    EXPECT_FALSE (transport().looping.load());
    EXPECT_EQ (transport().position.load(), 1000);

    // Play while playing stops with the stop sample at the position reached.
    transport().position.store (7777);
    EXPECT_TRUE (commands.perform (invocationOf (TransportCommands::playPauseId)));
    EXPECT_FALSE (transport().playing.load());
    EXPECT_TRUE (transport().stopped.load());
    EXPECT_FALSE (transport().ranged.load());
    EXPECT_EQ (transport().stopSample.load(), 7777);

    // With a selection: from the cursor to the selection end, looping.
    cursor.handleStopEdge();
    edit.getEditState().setSelectionRange (500, 9000);
    edit.getEditState().setCursorSample (2000);
    EXPECT_TRUE (commands.perform (invocationOf (TransportCommands::playPauseLoopingId)));
    EXPECT_TRUE (transport().playing.load());
    EXPECT_TRUE (transport().ranged.load());
    EXPECT_TRUE (transport().looping.load());
    // Ties the start of the range to the sample where playback begins, while the end is pinned to
    // the selection's 9000.
    EXPECT_EQ (transport().rangeStart.load(), transport().position.load());
    EXPECT_EQ (transport().rangeEnd.load(), 9000);
    EXPECT_FALSE (transport().stopped.load());

    // Plain play over a selection loops only when the edit loops.
    commands.togglePlayPause (false);
    commands.togglePlayPause (false);
    EXPECT_TRUE (transport().ranged.load());
    EXPECT_FALSE (transport().looping.load());
    // Stops again first: the edit's loop setting is checked on a fresh start, not on a play
    // already running.
    commands.togglePlayPause (false);
    edit.getEditState().setIsLooping (true);
    commands.togglePlayPause (false);
    EXPECT_TRUE (transport().looping.load());
}

TEST_F (TransportCommandsTest, InsertionFollowsPlaybackIsAnUndoStepOfItsOwn)
{
    auto& state = edit.getEditState();
    auto& undo = edit.getUndoManager();
    ASSERT_TRUE (state.getInsertionFollowsPlayback());

    // Left open by an earlier edit: the toggle must not join it.
    undo.beginNewTransaction ("Earlier Edit");
    state.setWaveformScale (3.0f, &undo);

    EXPECT_TRUE (commands.perform (invocationOf (TransportCommands::toggleInsertionFollowsPlaybackId)));
    EXPECT_FALSE (state.getInsertionFollowsPlayback());
    EXPECT_EQ (undo.getUndoDescription(), "Toggle insertion follows playback");

    // One undo takes back the toggle alone. The scale of 3 survives and the earlier transaction is
    // on top again, which would fail if the toggle had joined it.
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (state.getInsertionFollowsPlayback());
    EXPECT_EQ (state.getWaveformScale(), 3.0f);
    EXPECT_EQ (undo.getUndoDescription(), "Earlier Edit");
}

TEST_F (TransportCommandsTest, InfosBringTheirDefaultKeys)
{
    juce::ApplicationCommandInfo play (TransportCommands::playPauseId);
    commands.getCommandInfo (TransportCommands::playPauseId, play);
    EXPECT_EQ (play.shortName, "Play/Pause");
    EXPECT_EQ (play.categoryName, "Transport");
    EXPECT_EQ (play.defaultKeypresses, juce::Array<juce::KeyPress> {juce::KeyPress (juce::KeyPress::spaceKey)});

    juce::ApplicationCommandInfo looping (TransportCommands::playPauseLoopingId);
    commands.getCommandInfo (TransportCommands::playPauseLoopingId, looping);
    // Key presses compare their modifiers too, so this default does not equal the plain space of
    // Play/Pause.
    EXPECT_EQ (looping.defaultKeypresses,
               juce::Array<juce::KeyPress> {
                   juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier, 0)});

    // A foreign id must leave the info as it was constructed, with an empty name.
    juce::ApplicationCommandInfo untouched (0x2200);
    commands.getCommandInfo (0x2200, untouched);
    EXPECT_TRUE (untouched.shortName.isEmpty());
    EXPECT_FALSE (commands.perform (invocationOf (0x2200)));
}

} // namespace
