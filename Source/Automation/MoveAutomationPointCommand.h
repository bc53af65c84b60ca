#pragma once

#include "Automation/ParameterId.h"
#include "Model/Edit.h"

/** Moves one committed automation point, undoably, in a transaction of its own. The point
    never passes or lands on a neighbour, and the point at sample 0 never moves.

    Message thread only.
*/
class MoveAutomationPointCommand
{
public:
    explicit MoveAutomationPointCommand (Edit& edit);

    /** Moves the point at exactly the from sample to the target, kept strictly between its
        neighbours, with the value clamped to [0, 1]; the transaction "Move Automation Point"
        is opened first. Returns whether a step was recorded: false for an invalid id, a from
        sample of 0 or less, a negative target, no point at the from sample, a move to where
        the point already is with the value it already has (no transaction is opened then),
        or a NaN value. */
    bool moveAutomationPoint (const ParameterId& id, juce::int64 fromSample, juce::int64 toSample, float value);

private:
    Edit& edit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoveAutomationPointCommand)
};
