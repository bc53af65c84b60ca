/*
 * Both commands reject unusable arguments before an action exists, then share one helper that
 * performs the action, so a rejected call touches neither the edit nor the undo history.
 */
#include "Editing/OffsetPointsInRangeCommands.h"

#include "Automation/ClipGainPointActions.h"
#include "Automation/OffsetAutomationPointsInRangeAction.h"

#include <cmath>
#include <memory>

namespace offsetcommands_detail
{
bool performNamed (Edit& edit, std::unique_ptr<juce::UndoableAction> action, const juce::String& name,
                   Edit::TransactionMode mode)
{
    auto& undoManager = edit.getUndoManager();
    // In another mode the action joins the transaction already open, so consecutive calls can be
    // undone together.
    if (mode == Edit::TransactionMode::NewTransaction)
        undoManager.beginNewTransaction (name);
    // The undo manager takes ownership and deletes the action itself, even when the perform fails,
    // so the unique_ptr must let go here.
    return undoManager.perform (action.release());
}
} // namespace offsetcommands_detail

bool OffsetAutomationPointsInRangeCommand::run (const std::vector<ParameterId>& ids, int64_t start, int64_t end,
                                                float offset, Edit::TransactionMode mode) const
{
    if (end < start || start < 0 || end < 0 || start == end || ids.empty())
        return false;

    return offsetcommands_detail::performNamed (
        edit, std::make_unique<OffsetAutomationPointsInRangeAction> (edit, ids, start, end, offset),
        "Offset Automation Points In Range", mode);
}

bool OffsetClipGainPointsInRangeCommand::run (const std::vector<ClipGainTarget>& targets, int64_t start, int64_t end,
                                              float offset, Edit::TransactionMode mode) const
{
    // The finite check keeps NaN and infinity from being added to gain values.
    if (start >= end || start < 0 || end < 0 || ! std::isfinite (offset) || targets.empty())
        return false;

    return offsetcommands_detail::performNamed (
        edit, std::make_unique<OffsetClipGainPointsInRangeAction> (edit, targets, start, end, offset),
        "Offset Clip Gain Points In Range", mode);
}
