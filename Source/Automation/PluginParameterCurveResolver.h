#pragma once

#include "Automation/Automation.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** One block's curve of an automated plug-in parameter, in normalised values. */
struct ResolvedPluginParameterCurve
{
    bool isRamp = false;              ///< false: a constant; true: a straight ramp
    float constantValue = 0.0f;       ///< the constant when not a ramp
    float startValue = 0.0f;          ///< ramp value at startSample
    float endValue = 0.0f;            ///< ramp value at endSample
    juce::int64 startSample = 0;      ///< ramp start
    juce::int64 endSample = 0;        ///< ramp end
    juce::int64 validUntilSample = 0; ///< reusable for blocks that start before this sample

    /** The normalised value at the sample: the constant, or the ramp clamped to its ends
        and interpolated linearly; values clamped to [0, 1]. Any thread; no allocation. */
    float evaluateAtSample (juce::int64 sample) const noexcept;
};

/** Turns a lane's committed points into the curve a plug-in parameter follows for one
    block: a constant or the straight ramp between the points around the block, with how
    long it may be reused.

    Any thread (the render thread calls it inside the automation manager's data mutex):
    pure functions, no allocation, no lock.
*/
namespace PluginParameterCurveResolver
{
/** A constant curve at the normalised value (clamped), reusable until validUntil. */
ResolvedPluginParameterCurve constant (float normalized, juce::int64 validUntil) noexcept;

/** The block's curve of sorted, normalised points; empty for no points. */
std::optional<ResolvedPluginParameterCurve> resolve (const std::vector<Automation::Point>& points, bool stepped,
                                                     juce::int64 blockStart, int blockLength) noexcept;
} // namespace PluginParameterCurveResolver
