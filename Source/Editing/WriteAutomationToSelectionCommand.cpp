/*
 * Checks the time selection and the selected automation-view tracks, then opens one undo
 * transaction and writes a constant value per track into it. Tracks that lack a usable parameter
 * or a cached preview value are skipped without stopping the others. The preview runtime state is
 * cleared once, after the loop, and only if something was written.
 */
#include "Editing/WriteAutomationToSelectionCommand.h"

#include "Automation/AutomationManager.h"
#include "Automation/ParameterStore.h"
#include "Editing/SelectionManager.h"
#include "Model/Edit.h"

WriteAutomationToSelectionCommand::WriteAutomationToSelectionCommand (Edit& e, SelectionManager& s)
    : edit (e), selection (s), writeCommand (e)
{
}

void WriteAutomationToSelectionCommand::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const
{
    if (id == commandId)
        result.setInfo ("Write Automation To Selection", "Write current automation value in selection", "Automation", 0);
}

bool WriteAutomationToSelectionCommand::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (info.commandID != commandId)
        return false;

    auto& state = edit.getEditState();
    const auto range = state.getSelectionRange();
    // Rejects an empty or reversed range before the undo manager is touched, so a refused call
    // does not close the transaction in progress.
    if (! range.has_value() || range->start >= range->end)
        return false;

    const auto trackIds = selection.getSelectedAutomationViewTrackIds();
    if (trackIds.empty())
        return false;

    edit.getUndoManager().beginNewTransaction ("Write Automation To Selection");

    auto& automation = edit.getAutomationManager();
    bool wrote = false;
    for (const auto& trackId : trackIds)
    {
        if (! state.getIsAutomationPreviewEnabled())
            continue;

        const auto parameterId = state.getTrackSelectedAutomationParameterId (trackId);
        if (! parameterId.has_value() || ! parameterId->isValid())
            continue;
        // A valid id is not enough: the parameter must also be present in the store.
        if (! edit.getParameterStore().findParameter (*parameterId).has_value())
            continue;

        const auto previewValue = automation.getCachedPreviewValue (*parameterId);
        if (! previewValue.has_value())
            continue;

        // The call stands to the left of || so that it runs for every track that gets this far;
        // with wrote first, the loop would write nothing after its first success. JoinTransaction
        // puts each write into the transaction opened above, which makes one undo take them all
        // back.
        wrote = writeCommand.run ({*parameterId}, range->start, range->end, *previewValue,
                                  Edit::TransactionMode::JoinTransaction)
                || wrote;
    }

    if (! wrote)
        return false;

    // Must not move into the loop, where later tracks still read their cached preview values.
    automation.clearPreviewRuntimeState();
    return true;
}
