#include "Automation/AutomationManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
float clampNormalized (float value) noexcept
{
    if (std::isnan (value))
        return 0.0f;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

/** b - a as a double, free of signed overflow for any two samples. */
double sampleDistance (juce::int64 a, juce::int64 b) noexcept
{
    if (b >= a)
        return (double) ((std::uint64_t) b - (std::uint64_t) a);
    return -(double) ((std::uint64_t) a - (std::uint64_t) b);
}
} // namespace

std::optional<float> AutomationManager::evaluateNormalizedPointsAtSample (const std::vector<Automation::Point>& points,
                                                                          juce::int64 sample, bool stepped)
{
    // Called per block on the render side: no allocation, no locking.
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

    const auto& n = *next;
    const auto& p = *(next - 1);

    const float pValue = clampNormalized (p.value);
    if (stepped || p.sample == n.sample)
        return pValue;

    const float nValue = clampNormalized (n.value);
    const auto t = (float) (sampleDistance (p.sample, sample) / sampleDistance (p.sample, n.sample));
    return pValue + t * (nValue - pValue);
}
