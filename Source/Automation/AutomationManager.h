#pragma once

#include "Automation/Automation.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The automation hub of one edit. */
class AutomationManager
{
public:
    /** The value of a sorted point list at a sample: the first point's value at or before
        it, the last point's value at or after the last, else the value of the point before
        the sample held (stepped) or interpolated linearly towards the next one. Every point
        value is clamped to [0, 1] before use. Empty for an empty list.
        Any thread: lock-free, no allocation. */
    static std::optional<float> evaluateNormalizedPointsAtSample (const std::vector<Automation::Point>& points,
                                                                  juce::int64 sample, bool stepped);
};
