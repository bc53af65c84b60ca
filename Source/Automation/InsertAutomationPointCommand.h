#pragma once

#include "Automation/ParameterId.h"
#include "Model/Edit.h"

/** Inserts one committed automation point, undoably.

    Message thread only.
*/
class InsertAutomationPointCommand
{
public:
    explicit InsertAutomationPointCommand (Edit& edit);

    /** Inserts (sample, value clamped to [0, 1]). With NewTransaction it opens the
        transaction "Insert Automation Point" first; otherwise it joins the open one.
        Returns whether a step was recorded: false for an invalid id, a negative sample or a
        sample that already holds a point (whose value is not replaced). */
    bool insertAutomationPoint (const ParameterId& id, juce::int64 sample, float value, Edit::TransactionMode mode);

private:
    Edit& edit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertAutomationPointCommand)
};
