/*
 * Turns the selected automation-view tracks into the list of parameters they show and hands that
 * list, with the time range, to a single undoable action. Both checks run before the undo manager
 * is touched, so a false return leaves no empty transaction behind.
 */
#include "Editing/DeleteAutomationPointsInSelectionCommand.h"

#include "Automation/DeleteAutomationPointsInSelectionAction.h"
#include "Editing/SelectionManager.h"

DeleteAutomationPointsInSelectionCommand::DeleteAutomationPointsInSelectionCommand (Edit& e, SelectionManager& s)
    : edit (e), selection (s)
{
}

bool DeleteAutomationPointsInSelectionCommand::deleteAutomationPointsInSelection (Edit::TransactionMode mode)
{
    const auto& state = edit.getEditState();
    const auto range = state.getSelectionRange();
    if (! range.has_value())
        return false;

    // A track that shows no parameter is skipped without stopping the others.
    std::vector<ParameterId> ids;
    for (const auto& trackId : selection.getSelectedAutomationViewTrackIds())
        if (auto id = state.getTrackSelectedAutomationParameterId (trackId))
            ids.push_back (std::move (*id));

    if (ids.empty())
        return false;

    auto& undo = edit.getUndoManager();
    if (mode == Edit::TransactionMode::NewTransaction)
        undo.beginNewTransaction ("Delete Automation Points");
    undo.perform (new DeleteAutomationPointsInSelectionAction (edit, ids, range->start, range->end));
    return true;
}
