/*
 * Turns a request to insert a point into an undoable action on the edit's undo manager and reports
 * whether that action went through. A bad id or sample is refused before the undo manager is
 * touched.
 */
#include "Automation/InsertAutomationPointCommand.h"

#include "Automation/InsertAutomationPointAction.h"

#include <memory>

InsertAutomationPointCommand::InsertAutomationPointCommand (Edit& editToUse) : edit (editToUse) {}

bool InsertAutomationPointCommand::insertAutomationPoint (const ParameterId& id, juce::int64 sample, float value,
                                                          Edit::TransactionMode mode)
{
    if (! id.isValid() || sample < 0)
        return false;

    auto& undoManager = edit.getUndoManager();
    auto action = std::make_unique<InsertAutomationPointAction> (edit, id, sample, juce::jlimit (0.0f, 1.0f, value));
    if (mode == Edit::TransactionMode::NewTransaction)
        undoManager.beginNewTransaction ("Insert Automation Point");
    // The undo manager takes ownership of the raw pointer, so the unique_ptr has to let go.
    return undoManager.perform (action.release());
}
