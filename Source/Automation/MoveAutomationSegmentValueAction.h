#pragma once

#include "Automation/AutomationUndoableAction.h"

#include <optional>

/** Shifts the value of one segment by a delta: the point at exactly the start sample and,
    when an end is given, the next point, which must sit exactly at the end. Values are
    clamped to [0, 1]; a change of no more than 0.000001 does not count. When the start
    point is the first after the lane's point at sample 0, the point at 0 follows it.

    Message thread only.
*/
class MoveAutomationSegmentValueAction : public AutomationUndoableAction
{
public:
    MoveAutomationSegmentValueAction (Edit& edit, const ParameterId& id, juce::int64 startSample,
                                      std::optional<juce::int64> endSample, float delta);
};
