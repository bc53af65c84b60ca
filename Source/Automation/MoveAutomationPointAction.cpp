/*
 * Rewrites one lane's committed points with a single point moved. The action hands its base class
 * a callback; for the lane it was built for, that callback takes a copy of the points, edits it
 * and passes the whole list back to the automation manager.
 */
#include "Automation/MoveAutomationPointAction.h"

#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

#include <algorithm>
#include <cmath>

namespace
{
bool movePoint (Edit& edit, const ParameterId& laneId, juce::int64 from, juce::int64 to, float value)
{
    // The lane drops points with a NaN value: storing one would delete the moved point, and
    // the point at 0 along with it.
    if (from < 0 || to < 0 || std::isnan (value))
        return false;

    auto& manager = edit.getAutomationManager();
    auto points = manager.getCommittedPoints (laneId);
    const auto it = std::find_if (points.begin(), points.end(), [from] (const auto& p) { return p.sample == from; });
    if (it == points.end())
        return false;

    const auto clamped = juce::jlimit (0.0f, 1.0f, value);
    if (it->sample == to && it->value == clamped)
        return false;

    // The point at 0 mirrors the first point after it: with points at 0 and 480, giving the one at
    // 480 the value 0.7 sets both to 0.7.
    const auto index = (size_t) std::distance (points.begin(), it);
    if (index == 1 && points[0].sample == 0)
        points[0].value = clamped;

    // Replaced in place without sorting, so the list stays ordered only if the target lies between
    // the neighbours.
    points[index] = {to, clamped};
    return manager.restoreCommittedPoints (laneId, points);
}
} // namespace

MoveAutomationPointAction::MoveAutomationPointAction (Edit& editToUse, const ParameterId& id, juce::int64 fromSample,
                                                      juce::int64 toSample, float value)
    : AutomationUndoableAction (editToUse, {id},
                                [&editToUse, id, fromSample, toSample, value] (const ParameterId& laneId) {
                                    return isSameLane (id, laneId) &&
                                           movePoint (editToUse, laneId, fromSample, toSample, value);
                                })
{
}
