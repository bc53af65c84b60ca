#pragma once

#include "Automation/AutomationUndoableAction.h"

/** Moves the committed point at exactly the from sample to the target sample and value
    (clamped to [0, 1]). When it is the first point after the lane's point at sample 0, the
    point at 0 takes the new value too. The action does not keep the point between its
    neighbours: MoveAutomationPointCommand clamps the target beforehand. A NaN value changes
    nothing.

    Message thread only.
*/
class MoveAutomationPointAction : public AutomationUndoableAction
{
public:
    MoveAutomationPointAction (Edit& edit, const ParameterId& id, juce::int64 fromSample, juce::int64 toSample,
                               float value);
};
