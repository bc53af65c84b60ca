#pragma once

#include "Automation/ParameterId.h"
#include "Model/Edit.h"

#include <optional>

/** Shifts the value of one segment of committed automation, undoably, in a transaction of
    its own.

    Message thread only.
*/
class MoveAutomationSegmentValueCommand
{
public:
    explicit MoveAutomationSegmentValueCommand (Edit& edit);

    /** Adds the delta to the point at exactly the start sample and, with an end, to the
        next point, which must sit exactly at the end; the transaction "Move Automation
        Segment Value" is opened first. Returns whether a step was recorded: false for an
        invalid id, a negative start, an end not after the start, a delta that is not
        finite, points that are not where the caller said, or values that move by no more
        than 0.000001 once clamped. */
    bool moveSegmentValue (const ParameterId& id, juce::int64 startSample, std::optional<juce::int64> endSample,
                           float delta);

private:
    Edit& edit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoveAutomationSegmentValueCommand)
};
