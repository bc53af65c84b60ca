#include "Automation/PluginParameterCurveResolver.h"

#include "Automation/AutomationCurveMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using AutomationCurveMath::clampNormalized;
using AutomationCurveMath::sampleDistance;

// Two points closer than this in value make a flat stretch: a constant, not a ramp.
constexpr float pluginCurveFlatTolerance = 1.1920929e-7f;
constexpr auto forever = std::numeric_limits<juce::int64>::max();
} // namespace

//==============================================================================
float ResolvedPluginParameterCurve::evaluateAtSample (juce::int64 sample) const noexcept
{
    if (! isRamp)
        return clampNormalized (constantValue);
    if (startSample >= endSample)
        return clampNormalized (endValue);

    const auto clamped = std::clamp (sample, startSample, endSample);
    const double t = sampleDistance (startSample, clamped) / sampleDistance (startSample, endSample);
    return clampNormalized ((float) ((double) startValue + t * ((double) endValue - (double) startValue)));
}

//==============================================================================
ResolvedPluginParameterCurve PluginParameterCurveResolver::constant (float normalized, juce::int64 validUntil) noexcept
{
    ResolvedPluginParameterCurve curve;
    curve.isRamp = false;
    curve.constantValue = clampNormalized (normalized);
    curve.validUntilSample = validUntil;
    return curve;
}

std::optional<ResolvedPluginParameterCurve> PluginParameterCurveResolver::resolve (
    const std::vector<Automation::Point>& points, bool stepped, juce::int64 blockStart, int blockLength) noexcept
{
    using Point = Automation::Point;

    if (points.empty())
        return std::nullopt;

    const auto blockEnd = blockStart + (juce::int64) blockLength;
    const auto bySample = [] (const Point& p, juce::int64 s) { return p.sample < s; };

    const auto firstAfterStart = std::upper_bound (points.begin(), points.end(), blockStart,
                                                   [] (juce::int64 s, const Point& p) { return s < p.sample; });
    const auto sIndex =
        firstAfterStart == points.begin() ? size_t {0} : (size_t) (firstAfterStart - points.begin()) - 1;

    const auto firstAtOrAfterEnd = std::lower_bound (points.begin(), points.end(), blockEnd, bySample);
    const bool hasPointAtOrAfterEnd = firstAtOrAfterEnd != points.end();
    const auto eIndex = hasPointAtOrAfterEnd ? (size_t) (firstAtOrAfterEnd - points.begin()) : points.size() - 1;

    auto middle = blockStart + (juce::int64) (blockLength / 2);
    if (! hasPointAtOrAfterEnd && points.back().sample < middle)
        middle = points.back().sample;

    // A constant taken at or after the last point is the lane's value for good: it stays
    // valid until the lane changes (which publishes a new source), so a flat lane is
    // resolved once, not every block.
    const bool constantForGood = ! hasPointAtOrAfterEnd && middle >= points.back().sample;
    const auto constantValidUntil = constantForGood ? forever : blockEnd;

    // Points between S and E lie inside the block: one S-to-E segment would skip them and,
    // valid until E, keep skipping them for every later block. The block gets its own value.
    if (eIndex > sIndex + 1)
        return constant (AutomationCurveMath::evaluate (points, middle, stepped).value_or (0.0f), constantValidUntil);

    const auto& s = points[sIndex];
    const auto& e = points[eIndex];

    if (stepped || s.sample >= e.sample ||
        std::abs (clampNormalized (s.value) - clampNormalized (e.value)) <= pluginCurveFlatTolerance)
        return constant (AutomationCurveMath::valueBetween (s, e, middle, stepped),
                         hasPointAtOrAfterEnd ? e.sample : constantValidUntil);

    ResolvedPluginParameterCurve ramp;
    ramp.isRamp = true;
    ramp.startSample = s.sample;
    ramp.endSample = e.sample;
    ramp.startValue = clampNormalized (s.value);
    ramp.endValue = clampNormalized (e.value);
    // The ramp ends at E and holds E's value after it: when E is the last point it describes
    // every later block too.
    ramp.validUntilSample = hasPointAtOrAfterEnd ? e.sample : forever;
    return ramp;
}

