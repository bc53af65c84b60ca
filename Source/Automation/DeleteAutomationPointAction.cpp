/*
 * Deletes one point of a lane by editing a local copy of its committed points and handing the
 * whole list back to the automation manager. The lambda holds the edit by reference, so the edit
 * must outlive the action.
 */
#include "Automation/DeleteAutomationPointAction.h"

#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

#include <algorithm>

namespace
{
bool deletePoint (Edit& edit, const ParameterId& laneId, juce::int64 sample)
{
    if (sample < 0)
        return false;

    auto& manager = edit.getAutomationManager();
    auto points = manager.getCommittedPoints (laneId);
    const auto it =
        std::find_if (points.begin(), points.end(), [sample] (const auto& p) { return p.sample == sample; });
    if (it == points.end())
        return false;

    const auto index = (size_t) std::distance (points.begin(), it);
    // With points (0, 0.2), (100, 0.8) and (200, 0.5), deleting 100 sets the point at 0 to 0.5. If
    // 100 were the last point, the one at 0 would keep 0.2.
    if (index == 1 && points[0].sample == 0 && index + 1 < points.size())
        points[0].value = points[index + 1].value;

    points.erase (points.begin() + (std::ptrdiff_t) index);
    return manager.restoreCommittedPoints (laneId, points);
}
} // namespace

DeleteAutomationPointAction::DeleteAutomationPointAction (Edit& editToUse, const ParameterId& id, juce::int64 sample)
    : AutomationUndoableAction (editToUse, {id},
                                [&editToUse, id, sample] (const ParameterId& laneId)
                                { return isSameLane (id, laneId) && deletePoint (editToUse, laneId, sample); })
{
}
