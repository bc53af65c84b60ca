/*
 * Checks the arguments of a clip-gain edit, builds the matching action and runs it through the
 * edit's undo manager. Rejected arguments return before performInTransaction is reached, so they
 * neither open a transaction nor create an action. Whether a clip really changed is known only
 * once the action has run, and that result is passed back to the caller.
 */
#include "Automation/ClipGainPointCommands.h"

#include "Automation/ClipGainPointActions.h"

#include <cmath>
#include <memory>

namespace
{
/** Opens the named transaction when asked to, then lets the undo manager perform (and,
    when nothing changed, drop) the action. */
bool performInTransaction (Edit& edit, std::unique_ptr<ClipGainUndoableAction> action, const juce::String& name,
                           Edit::TransactionMode mode)
{
    auto& undoManager = edit.getUndoManager();
    // The transaction has to begin before perform, since the undo manager files an action under
    // the transaction current at that moment. JUCE only marks a new transaction here, so an action
    // that then changes nothing leaves no empty step.
    if (mode == Edit::TransactionMode::NewTransaction)
        undoManager.beginNewTransaction (name);

    // The undo manager takes ownership of the raw pointer and deletes the action itself when
    // perform returns false, hence release().
    return undoManager.perform (action.release());
}
} // namespace

//==============================================================================
bool DeleteClipGainPointCommand::run (const std::vector<ClipGainTarget>& targets, int64_t sample,
                                      Edit::TransactionMode mode) const
{
    if (sample < 0 || targets.empty())
        return false;

    return performInTransaction (edit, std::make_unique<DeleteClipGainPointAction> (edit, targets, sample),
                                 "Delete Clip Gain Point", mode);
}

bool InsertClipGainPointCommand::run (const std::vector<ClipGainTarget>& targets, int64_t sample, float value,
                                      Edit::TransactionMode mode) const
{
    if (sample < 0 || targets.empty())
        return false;

    return performInTransaction (edit, std::make_unique<InsertClipGainPointAction> (edit, targets, sample, value),
                                 "Insert Clip Gain Point", mode);
}

bool MoveClipGainPointCommand::run (const std::vector<ClipGainTarget>& targets, int64_t fromSample, int64_t toSample,
                                    float value, Edit::TransactionMode mode) const
{
    if (fromSample < 0 || toSample < 0 || targets.empty())
        return false;

    return performInTransaction (edit,
                                 std::make_unique<MoveClipGainPointAction> (edit, targets, fromSample, toSample, value),
                                 "Move Clip Gain Point", mode);
}

bool MoveClipGainSegmentValueCommand::run (const std::vector<ClipGainTarget>& targets, int64_t startSample,
                                           std::optional<int64_t> endSample, float delta,
                                           Edit::TransactionMode mode) const
{
    // A missing end passes, meaning only the start value moves. The order of the two samples is
    // not checked here: start 500 with end 400 gets through and is left to moveSegment to refuse
    // on each clip.
    if (startSample < 0 || (endSample.has_value() && *endSample < 0) || ! std::isfinite (delta) || targets.empty())
        return false;

    return performInTransaction (
        edit, std::make_unique<MoveClipGainSegmentValueAction> (edit, targets, startSample, endSample, delta),
        "Move Clip Gain Segment Value", mode);
}
