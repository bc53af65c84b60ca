/*
 * Raises or lowers a stretch of automation without disturbing the curve around it. For each lane,
 * the action's callback fetches the parameter's definition and a copy of the committed points,
 * lets the static computation edit the copy, and stores it only if something changed. The
 * computation pins the curve at both edges of the range before it shifts the points inside, so its
 * steps have to stay in this order.
 */
#include "Automation/OffsetAutomationPointsInRangeAction.h"

#include "Automation/AutomationCurveMath.h"

#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace
{
using Point = Automation::Point;

constexpr auto openEndSample = std::numeric_limits<juce::int64>::max();

/** Sorted by sample, one point per sample carrying the value of the last of its equals. */
void sortAndCollapse (std::vector<Point>& points)
{
    // Stable, so points on the same sample keep their incoming order and the last one given
    // decides the value below.
    std::stable_sort (points.begin(), points.end(),
                      [] (const Point& a, const Point& b) { return a.sample < b.sample; });

    std::vector<Point> collapsed;
    collapsed.reserve (points.size());
    for (const auto& p : points)
    {
        if (! collapsed.empty() && collapsed.back().sample == p.sample)
            collapsed.back().value = p.value;
        else
            collapsed.push_back (p);
    }
    points = std::move (collapsed);
}

/** Gives the point at exactly the sample the value, or appends one. */
void setOrAppend (std::vector<Point>& points, juce::int64 sample, float value)
{
    const auto it =
        std::find_if (points.begin(), points.end(), [sample] (const Point& p) { return p.sample == sample; });
    if (it != points.end())
        it->value = value;
    else
        points.push_back ({sample, value});
}

bool offsetLane (Edit& edit, const ParameterId& laneId, juce::int64 start, juce::int64 end, float offset)
{
    if (start < 0 || end < start)
        return false;

    // The definition says whether the curve is stepped and which value applies where it has none.
    const auto definition = edit.getParameterStore().findParameter (laneId);
    if (! definition.has_value())
        return false;

    auto& manager = edit.getAutomationManager();
    auto points = manager.getCommittedPoints (laneId);
    if (! OffsetAutomationPointsInRangeAction::applyOffsetToPointsInRange (*definition, start, end, offset, points))
        return false;
    return manager.restoreCommittedPoints (laneId, points);
}
} // namespace

OffsetAutomationPointsInRangeAction::OffsetAutomationPointsInRangeAction (Edit& editToUse,
                                                                          const std::vector<ParameterId>& ids,
                                                                          juce::int64 start, juce::int64 end,
                                                                          float offset)
    : AutomationUndoableAction (editToUse, ids,
                                [&editToUse, start, end, offset] (const ParameterId& laneId)
                                { return offsetLane (editToUse, laneId, start, end, offset); })
{
}

bool OffsetAutomationPointsInRangeAction::applyOffsetToPointsInRange (const ParameterDefinition& definition,
                                                                      juce::int64 start, juce::int64 end, float offset,
                                                                      std::vector<Automation::Point>& points)
{
    if (start >= end || start < 0 || end < 0 || ! std::isfinite (offset) ||
        definition.range.start > definition.range.end)
        return false;

    // Copied before sorting, so the final comparison is against the list exactly as the caller
    // gave it.
    const auto incoming = points;
    sortAndCollapse (points);

    const auto defaultValue = AutomationManager::toNormalizedValue (definition, definition.defaultValue);
    const auto valueAt = [&] (juce::int64 sample)
    { return AutomationCurveMath::evaluate (points, sample, definition.isDiscrete).value_or (defaultValue); };

    // Every anchor value is taken from the curve as it was, before any point changes.
    const bool anchorBefore = start > 0;
    // An end at the largest sample means the range is open, with no curve after it to preserve.
    const bool anchorAfter = end != openEndSample;
    const auto valueAtStart = valueAt (start);
    const auto valueAtLast = valueAt (end - 1);
    const auto valueBefore = anchorBefore ? valueAt (start - 1) : 0.0f;
    const auto valueAfter = anchorAfter ? valueAt (end) : 0.0f;

    // For a curve flat at 0.5, a range from 100 to 200 and an offset of 0.2, anchors at 99 and 200
    // stay at 0.5 while those at 100 and 199 rise to 0.7.
    setOrAppend (points, start, valueAtStart);
    // In a range of one sample this is the start anchor again, and the same value is simply
    // written twice.
    setOrAppend (points, end - 1, valueAtLast);
    if (anchorBefore)
        setOrAppend (points, start - 1, valueBefore);
    if (anchorAfter)
        setOrAppend (points, end, valueAfter);

    for (auto& p : points)
    {
        // Half-open like the range itself: the anchors at start - 1 and end fall outside and keep
        // their values.
        if (p.sample >= start && p.sample < end)
            p.value = juce::jlimit (0.0f, 1.0f, p.value + offset);
    }

    // The anchors were appended at the back, so the list needs sorting again.
    sortAndCollapse (points);
    // New anchors count as a difference too, even where clamping cancels the offset.
    return ! Automation::pointListsEqual (points, incoming);
}
