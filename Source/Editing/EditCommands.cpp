/*
 * Combines two independent deletions, automation points and clips, under one command and one undo
 * transaction. Either helper may be null, and its step then counts as having deleted nothing.
 */
#include "Editing/EditCommands.h"

#include "Editing/ClipEditCommands.h"
#include "Editing/DeleteAutomationPointsInSelectionCommand.h"
#include "Model/Edit.h"

EditCommands::EditCommands (Edit& e, ClipEditCommands* clips, DeleteAutomationPointsInSelectionCommand* automation)
    : edit (e), clipEdit (clips), deleteAutomation (automation)
{
}

void EditCommands::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const
{
    if (id == commandId)
        result.setInfo ("Delete Selection", "Delete clips or automation points in selection", "Edit", 0);
}

bool EditCommands::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (info.commandID != commandId)
        return false;

    // Opened before both steps, which then join it. With NewTransaction the points step would
    // start its own and split the undo in two.
    edit.getUndoManager().beginNewTransaction ("Delete Selection");
    const bool deletedPoints = deleteAutomation != nullptr
                               && deleteAutomation->deleteAutomationPointsInSelection (
                                   Edit::TransactionMode::JoinTransaction);
    // The clips go whatever the points step found: both join the one transaction.
    const bool deletedClips = clipEdit != nullptr
                              && clipEdit->deleteClipsInSelection (Edit::TransactionMode::JoinTransaction);
    // From the points step, true means it had a range and a shown lane, even if no point lay
    // there.
    return deletedPoints || deletedClips;
}
