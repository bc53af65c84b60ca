#pragma once

#include "Automation/Automation.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

/** The rules every reader of an automation curve must agree on: the lane, the views, the
    undoable actions, the real-time bridge and the plug-in automation all evaluate points
    through these, so a curve sounds as it is drawn.

    Any thread: pure functions, lock-free, no allocation.
*/
namespace AutomationCurveMath
{
/** The value clamped to [0, 1]; NaN becomes 0. */
inline float clampNormalized (float value) noexcept
{
    if (std::isnan (value))
        return 0.0f;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

/** b - a as a double, exact in sign and free of signed overflow for any two samples. */
inline double sampleDistance (juce::int64 a, juce::int64 b) noexcept
{
    if (b >= a)
        return (double) ((std::uint64_t) b - (std::uint64_t) a);
    return -(double) ((std::uint64_t) a - (std::uint64_t) b);
}

/** The value between two points p and n (p before n) at a sample: p's value at or before
    p, n's at or after n, else p's value held (stepped, or both at one sample) or the
    straight line between them. Point values are clamped to [0, 1] first. */
inline float valueBetween (const Automation::Point& p, const Automation::Point& n, juce::int64 sample,
                           bool stepped) noexcept
{
    const float pValue = clampNormalized (p.value);
    if (sample <= p.sample)
        return pValue;
    const float nValue = clampNormalized (n.value);
    if (sample >= n.sample)
        return nValue;
    if (stepped || p.sample == n.sample)
        return pValue;
    const auto t = (float) (sampleDistance (p.sample, sample) / sampleDistance (p.sample, n.sample));
    return pValue + t * (nValue - pValue);
}

/** The value of a sorted point list at a sample: the first point's value at or before it,
    the last point's at or after the last, else valueBetween the points around it. Empty
    for an empty list. */
inline std::optional<float> evaluate (const std::vector<Automation::Point>& points, juce::int64 sample,
                                      bool stepped) noexcept
{
    if (points.empty())
        return std::nullopt;
    if (sample <= points.front().sample)
        return clampNormalized (points.front().value);
    if (sample >= points.back().sample)
        return clampNormalized (points.back().value);

    const auto next = std::upper_bound (points.begin(), points.end(), sample,
                                        [] (juce::int64 s, const Automation::Point& p) { return s < p.sample; });
    if (next == points.begin() || next == points.end()) // only an unsorted list gets here
        return clampNormalized (points.back().value);
    return valueBetween (*(next - 1), *next, sample, stepped);
}
} // namespace AutomationCurveMath
