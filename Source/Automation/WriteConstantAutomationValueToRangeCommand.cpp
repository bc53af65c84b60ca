/*
 * Checks the request and the mode, then hands one action covering all the ids to the edit's undo
 * manager. Refusals come before any transaction is opened.
 */
#include "Automation/WriteConstantAutomationValueToRangeCommand.h"

#include "Automation/AutomationMode.h"
#include "Automation/WriteConstantAutomationValueToRangeAction.h"

#include <memory>

WriteConstantAutomationValueToRangeCommand::WriteConstantAutomationValueToRangeCommand (Edit& editToUse)
    : edit (editToUse)
{
}

bool WriteConstantAutomationValueToRangeCommand::run (const std::vector<ParameterId>& ids, juce::int64 start,
                                                      juce::int64 end, float plainValue,
                                                      Edit::TransactionMode mode) const
{
    // Stricter than the action's own test, which lets start == end through.
    if (start < 0 || end < 0 || start >= end || ids.empty())
        return false;

    // Writing over a range belongs to the writing modes; Read only plays the lanes back.
    if (edit.getEditState().getAutomationMode() == AutomationMode::Read)
        return false;

    auto& undoManager = edit.getUndoManager();
    auto action = std::make_unique<WriteConstantAutomationValueToRangeAction> (edit, ids, start, end, plainValue);
    // Must come before perform, because the new transaction collects the actions performed after
    // it.
    if (mode == Edit::TransactionMode::NewTransaction)
        undoManager.beginNewTransaction ("Write Constant Automation Value To Range");
    // The undo manager takes ownership of the released pointer and deletes the action even when
    // performing it fails.
    return undoManager.perform (action.release());
}
