/*
 * Shifts the value of one point, or of two adjacent points, in a lane's committed list. The
 * action's callback runs for the lane it was built for: it copies the points, computes the clamped
 * values, and stores the list through the automation manager only if at least one value really
 * changes.
 */
#include "Automation/MoveAutomationSegmentValueAction.h"

#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float changeTolerance = 0.000001f;

bool moveSegment (Edit& edit, const ParameterId& laneId, juce::int64 start, std::optional<juce::int64> end, float delta)
{
    if (start < 0 || (end.has_value() && *end <= start) || ! std::isfinite (delta))
        return false;

    auto& manager = edit.getAutomationManager();
    auto points = manager.getCommittedPoints (laneId);
    const auto it = std::find_if (points.begin(), points.end(), [start] (const auto& p) { return p.sample == start; });
    if (it == points.end())
        return false;

    const auto index = (size_t) std::distance (points.begin(), it);
    auto& startPoint = points[index];
    // Clamping is done per point, so a segment can change its slope: values 0.9 and 0.5 with a
    // delta of 0.2 become 1.0 and 0.7.
    const auto startValue = juce::jlimit (0.0f, 1.0f, startPoint.value + delta);
    const bool startChanged = std::abs (startValue - startPoint.value) > changeTolerance;

    if (end.has_value())
    {
        // The end has to be the very next point; a point in between means the lane is not the one
        // the caller saw.
        if (index + 1 >= points.size() || points[index + 1].sample != *end)
            return false;

        auto& endPoint = points[index + 1];
        const auto endValue = juce::jlimit (0.0f, 1.0f, endPoint.value + delta);
        const bool endChanged = std::abs (endValue - endPoint.value) > changeTolerance;
        // One moving end is enough: from 1.0 and 0.5, a delta of 0.1 leaves the start alone and
        // lifts the end to 0.6.
        if (! startChanged && ! endChanged)
            return false;

        startPoint.value = startValue;
        endPoint.value = endValue;
    }
    else
    {
        if (! startChanged)
            return false;
        startPoint.value = startValue;
    }

    // Skipped when the segment itself starts at 0, since the start point then has index 0.
    if (index == 1 && points[0].sample == 0)
        points[0].value = startValue;

    return manager.restoreCommittedPoints (laneId, points);
}
} // namespace

MoveAutomationSegmentValueAction::MoveAutomationSegmentValueAction (Edit& editToUse, const ParameterId& id,
                                                                    juce::int64 startSample,
                                                                    std::optional<juce::int64> endSample, float delta)
    : AutomationUndoableAction (editToUse, {id},
                                [&editToUse, id, startSample, endSample, delta] (const ParameterId& laneId) {
                                    return isSameLane (id, laneId) &&
                                           moveSegment (editToUse, laneId, startSample, endSample, delta);
                                })
{
}
