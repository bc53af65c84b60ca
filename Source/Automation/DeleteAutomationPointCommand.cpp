/*
 * Refuses unusable requests before any transaction is opened, then performs the deletion through
 * the undo manager, which takes ownership of the action.
 */
#include "Automation/DeleteAutomationPointCommand.h"

#include "Automation/DeleteAutomationPointAction.h"

#include <memory>

DeleteAutomationPointCommand::DeleteAutomationPointCommand (Edit& editToUse) : edit (editToUse) {}

bool DeleteAutomationPointCommand::deleteAutomationPoint (const ParameterId& id, juce::int64 sample,
                                                          Edit::TransactionMode mode)
{
    // Sample 0 is refused along with negatives, which protects the point every lane keeps there.
    if (! id.isValid() || sample <= 0)
        return false;

    auto& undoManager = edit.getUndoManager();
    auto action = std::make_unique<DeleteAutomationPointAction> (edit, id, sample);
    if (mode == Edit::TransactionMode::NewTransaction)
        undoManager.beginNewTransaction ("Delete Automation Point");
    return undoManager.perform (action.release());
}
