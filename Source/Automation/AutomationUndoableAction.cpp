/*
 * Wraps a per-lane edit function as a reversible step held in two snapshot lists, before and
 * after. The constructor reduces the ids to one per lane, and both snapshots and the edit loop
 * walk that same list. perform() fills the lists around the edit, and from then on perform() and
 * undo() only write one list or the other back through restore().
 */
#include "Automation/AutomationUndoableAction.h"

#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

#include <set>
#include <utility>

AutomationUndoableAction::AutomationUndoableAction (Edit& editToUse, const std::vector<ParameterId>& laneIds,
                                                    EditFunction function)
    : edit (editToUse), ids (deduplicateParameterIds (laneIds)), editFunction (std::move (function))
{
}

AutomationUndoableAction::~AutomationUndoableAction() = default;

bool AutomationUndoableAction::perform()
{
    if (! editFunction || ids.empty())
        return false;

    // undo() leaves this flag set, so a perform() that follows it lands here and never calls
    // editFunction again.
    if (performed)
    {
        restore (after);
        return true;
    }

    before = snapshotLanes (edit, ids);

    // Every lane gets its edit, whatever the earlier lanes reported.
    bool anyChanged = false;
    // The call stands left of ||, so an earlier true cannot short-circuit it.
    for (const auto& id : ids)
        anyChanged = editFunction (id) || anyChanged;

    // performed stays false here, so another perform() would run the edit afresh.
    if (! anyChanged)
    {
        before.clear();
        after.clear();
        return false;
    }

    after = snapshotLanes (edit, ids);
    performed = true;
    return true;
}

bool AutomationUndoableAction::undo()
{
    restore (before);
    return true;
}

void AutomationUndoableAction::restore (const std::vector<AutomationLaneSnapshot>& snapshots)
{
    auto& manager = edit.getAutomationManager();
    for (const auto& snapshot : snapshots)
        manager.restoreCommittedPoints (snapshot.id, snapshot.points);
}

//==============================================================================
std::vector<ParameterId> AutomationUndoableAction::deduplicateParameterIds (const std::vector<ParameterId>& laneIds)
{
    std::vector<ParameterId> result;
    std::set<juce::String> seen;
    for (const auto& id : laneIds)
    {
        // Validity is tested first, so an invalid id never enters seen; ids A, B, A give A, B.
        if (id.isValid() && seen.insert (id.toString()).second)
            result.push_back (id);
    }
    return result;
}

std::vector<AutomationLaneSnapshot> AutomationUndoableAction::snapshotLanes (const Edit& edit,
                                                                             const std::vector<ParameterId>& laneIds)
{
    std::vector<AutomationLaneSnapshot> snapshots;
    snapshots.reserve (laneIds.size());
    for (const auto& id : laneIds)
        snapshots.push_back ({id, edit.getAutomationManager().getCommittedPoints (id)});
    return snapshots;
}

bool AutomationUndoableAction::isSameLane (const ParameterId& actionId, const ParameterId& laneId)
{
    return actionId.isValid() && laneId.isValid() && actionId.toString() == laneId.toString();
}
