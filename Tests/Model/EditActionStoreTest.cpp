/*
 * Checks the way an edit action travels: a factory fills it, the store applies it to the edit
 * state, and listeners receive it. A dispatched frame rate change opens its own named undo
 * transaction, while dispatched view changes leave nothing to undo. Applying an action without
 * dispatching it writes into the transaction already open and notifies nobody. The fixture gives
 * each store test its own state and undo manager.
 */
#include "Model/EditActionStore.h"
#include "Model/EditState.h"

#include <gtest/gtest.h>

namespace
{
// Keeps a copy of each action it hears, so a test can check number, order and content afterwards.
struct RecordingActionListener : EditActionListener
{
    std::vector<EditAction> received;
    void editActionDispatched (const EditAction& action) override { received.push_back (action); }
};

class EditActionStoreTest : public ::testing::Test
{
protected:
    EditState state;
    juce::UndoManager undoManager;
    // Built from the two members above, so it has to be declared after them.
    EditActionStore store {state, undoManager};
};

TEST (EditAction, FactoriesFillOnlyTheirOwnMembers)
{
    const auto range = EditAction::makeViewRange (100, 2100);
    EXPECT_EQ (range.type, EditActionType::SetViewRange);
    EXPECT_EQ (range.viewStart, 100);
    EXPECT_EQ (range.viewEnd, 2100);
    EXPECT_EQ (range.zoomFactor, 0.0f);
    EXPECT_EQ (range.zoomAnchor, 0);
    EXPECT_EQ (range.frameRate, 0.0f);

    const auto zoom = EditAction::makeZoom (-1.0f, 48000);
    EXPECT_EQ (zoom.type, EditActionType::Zoom);
    EXPECT_EQ (zoom.zoomFactor, -1.0f);
    EXPECT_EQ (zoom.zoomAnchor, 48000);
    EXPECT_EQ (zoom.viewStart, 0);
    EXPECT_EQ (zoom.viewEnd, 0);
    EXPECT_EQ (zoom.frameRate, 0.0f);

    const auto rate = EditAction::makeFrameRate (29.97f);
    EXPECT_EQ (rate.type, EditActionType::SetFrameRate);
    EXPECT_EQ (rate.frameRate, 29.97f);
    EXPECT_EQ (rate.viewStart, 0);
    EXPECT_EQ (rate.zoomFactor, 0.0f);
    EXPECT_EQ (rate.zoomAnchor, 0);
}

TEST (EditAction, NamesOfTheActionTypes)
{
    EXPECT_EQ (getEditActionName (EditActionType::SetViewRange), "Edit: Set View Range");
    EXPECT_EQ (getEditActionName (EditActionType::Zoom), "Edit: Zoom");
    EXPECT_EQ (getEditActionName (EditActionType::SetFrameRate), "Edit: Set Frame Rate");
    // The values just outside the three action types get the generic name.
    EXPECT_EQ (getEditActionName ((EditActionType) 3), "Edit: Action");
    EXPECT_EQ (getEditActionName ((EditActionType) -1), "Edit: Action");
}

TEST_F (EditActionStoreTest, ViewActionsChangeTheViewWithoutUndo)
{
    store.dispatch (EditAction::makeViewRange (-100, 1900));
    // The start is clamped to 0, but the zoom comes from the full 2000 samples over the default
    // width of 1000 pixels.
    EXPECT_EQ (state.getViewStartSampleF(), 0.0);
    EXPECT_EQ (state.getSamplesPerPixel(), 2.0);

    store.dispatch (EditAction::makeZoom (1.0f, 48000));
    EXPECT_EQ (state.getSamplesPerPixel(), 4.0);
    // The anchor ends up mid-view: 48000 - 4 * 500 = 46000.
    EXPECT_EQ (state.getViewStartSampleF(), 46000.0);

    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (EditActionStoreTest, FrameRateChangeIsANamedUndoTransaction)
{
    store.dispatch (EditAction::makeFrameRate (25.0f));
    EXPECT_EQ (state.getFrameRate(), 25.0f);
    ASSERT_TRUE (undoManager.canUndo());
    EXPECT_EQ (undoManager.getUndoDescription(), "Edit: Set Frame Rate");

    // A second dispatch is a second transaction, so undo steps from 30 to 25 and then to the
    // initial 24.
    store.dispatch (EditAction::makeFrameRate (30.0f));
    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (state.getFrameRate(), 25.0f);
    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (state.getFrameRate(), 24.0f);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (EditActionStoreTest, ApplyActionRecordsIntoTheCurrentTransactionAndTellsNobody)
{
    RecordingActionListener listener;
    store.addListener (&listener);

    undoManager.beginNewTransaction ("Outer");
    store.applyAction (EditAction::makeFrameRate (25.0f));
    store.applyAction (EditAction::makeViewRange (0, 4000));
    EXPECT_EQ (state.getFrameRate(), 25.0f);
    EXPECT_EQ (state.getSamplesPerPixel(), 4.0);
    // The open transaction keeps its name; dispatch() would have started one of its own.
    EXPECT_EQ (undoManager.getUndoDescription(), "Outer");
    EXPECT_TRUE (listener.received.empty());

    store.removeListener (&listener);
}

TEST_F (EditActionStoreTest, ListenersHearEveryDispatchOnce)
{
    RecordingActionListener first, second;
    store.addListener (&first);
    store.addListener (&first); // already there
    store.addListener (nullptr);
    store.addListener (&second);

    store.dispatch (EditAction::makeZoom (-1.0f, 0));
    EditAction unknown;
    unknown.type = (EditActionType) 9;
    // A deep copy to compare by content; a plain ValueTree copy would share the node and always
    // match.
    const auto before = state.getRoot().createCopy();
    store.dispatch (unknown); // applies nothing, still heard
    EXPECT_TRUE (state.getRoot().isEquivalentTo (before));

    // The zoom and the unknown action, each heard once although the listener was added twice.
    ASSERT_EQ (first.received.size(), 2u);
    EXPECT_EQ (first.received[0].type, EditActionType::Zoom);
    EXPECT_EQ (first.received[0].zoomFactor, -1.0f);
    EXPECT_EQ (first.received[1].type, (EditActionType) 9);
    EXPECT_EQ (second.received.size(), 2u);

    store.removeListener (&first);
    store.dispatch (EditAction::makeFrameRate (25.0f));
    EXPECT_EQ (first.received.size(), 2u);
    // The third dispatch reaches only the listener that is still registered.
    EXPECT_EQ (second.received.size(), 3u);
    store.removeListener (&second);
    store.removeListener (&second); // not there any more
}

} // namespace
