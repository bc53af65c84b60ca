/*
 * Adds one point to a lane by extending a local copy of its committed points and giving the full
 * list back to the automation manager.
 */
#include "Automation/InsertAutomationPointAction.h"

#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

#include <algorithm>
#include <cmath>

namespace
{
bool insertPoint (Edit& edit, const ParameterId& laneId, juce::int64 sample, float value)
{
    // A NaN has no place on the curve; the lane would drop it anyway.
    if (sample < 0 || std::isnan (value))
        return false;

    auto& manager = edit.getAutomationManager();
    auto points = manager.getCommittedPoints (laneId);
    // An occupied sample is refused rather than overwritten, so two points never share a sample
    // through this insert.
    if (std::any_of (points.begin(), points.end(), [sample] (const auto& p) { return p.sample == sample; }))
        return false;

    // Values outside the range are clamped, not rejected: 1.3 is stored as 1.0. The point is
    // appended at the end, so the sort must follow before the list is handed back.
    points.push_back ({sample, juce::jlimit (0.0f, 1.0f, value)});
    Automation::sortPointsBySample (points);
    return manager.restoreCommittedPoints (laneId, points);
}
} // namespace

InsertAutomationPointAction::InsertAutomationPointAction (Edit& editToUse, const ParameterId& id, juce::int64 sample,
                                                          float value)
    : AutomationUndoableAction (editToUse, {id},
                                [&editToUse, id, sample, value] (const ParameterId& laneId)
                                { return isSameLane (id, laneId) && insertPoint (editToUse, laneId, sample, value); })
{
}
