/*
 * Turns small action values into changes of the edit state. A factory fills in the fields its type
 * needs, and dispatch names a transaction, applies the action and then notifies the listeners
 * synchronously. applyAction alone skips the naming and the notification, so a caller can use it
 * inside a transaction already open.
 */
#include "Model/EditActionStore.h"

#include "Model/EditState.h"

EditAction EditAction::makeViewRange (int64_t start, int64_t end)
{
    EditAction action;
    action.type = EditActionType::SetViewRange;
    action.viewStart = start;
    action.viewEnd = end;
    return action;
}

EditAction EditAction::makeZoom (float factor, int64_t anchorSample)
{
    EditAction action;
    action.type = EditActionType::Zoom;
    action.zoomFactor = factor;
    action.zoomAnchor = anchorSample;
    return action;
}

EditAction EditAction::makeFrameRate (float rate)
{
    EditAction action;
    action.type = EditActionType::SetFrameRate;
    action.frameRate = rate;
    return action;
}

juce::String getEditActionName (EditActionType type)
{
    switch (type)
    {
        case EditActionType::SetViewRange:
            return "Edit: Set View Range";
        case EditActionType::Zoom:
            return "Edit: Zoom";
        case EditActionType::SetFrameRate:
            return "Edit: Set Frame Rate";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "Edit: Action";
}

EditActionStore::EditActionStore (EditState& editStateIn, juce::UndoManager& undoManagerIn)
    : editState (editStateIn), undoManager (undoManagerIn)
{
}

EditActionStore::~EditActionStore() = default;

void EditActionStore::dispatch (const EditAction& action)
{
    // Must come before applyAction, so that a frame-rate change lands in its own step. JUCE
    // creates the step only when something is performed, so a zoom adds none.
    undoManager.beginNewTransaction (getEditActionName (action.type));
    applyAction (action);
    listeners.call ([&action] (EditActionListener& listener) { listener.editActionDispatched (action); });
}

void EditActionStore::applyAction (const EditAction& action)
{
    switch (action.type)
    {
        case EditActionType::SetViewRange:
            editState.setViewRange (action.viewStart, action.viewEnd, nullptr);
            break;
        case EditActionType::Zoom:
            editState.zoom (action.zoomFactor, action.zoomAnchor, nullptr);
            break;
        case EditActionType::SetFrameRate:
            // Passing the undo manager makes this change undoable; the null in the other cases
            // keeps navigation out of the history.
            editState.setFrameRate (action.frameRate, &undoManager);
            break;
    }
}

void EditActionStore::addListener (EditActionListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void EditActionStore::removeListener (EditActionListener* listener)
{
    listeners.remove (listener);
}
