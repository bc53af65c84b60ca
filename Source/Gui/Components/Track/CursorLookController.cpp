/*
 * Swaps the two selection tools while Command is held, then tests the resulting tool id.
 */
#include "Gui/Components/Track/CursorLookController.h"

#include "Model/EditState.h"

bool CursorLookController::isTimeSelectionToolActive (const EditState& editState, const juce::ModifierKeys& modifiers)
{
    auto tool = editState.getSelectedEditTool();
    if (modifiers.isCommandDown())
    {
        // The else keeps the second test from undoing the first swap.
        if (tool == EditState::kTimeSelectionToolId)
            tool = EditState::kObjectSelectionToolId;
        else if (tool == EditState::kObjectSelectionToolId)
            tool = EditState::kTimeSelectionToolId;
    }
    return tool == EditState::kTimeSelectionToolId;
}
