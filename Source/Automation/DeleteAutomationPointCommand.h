#pragma once

#include "Automation/ParameterId.h"
#include "Model/Edit.h"

/** Deletes one committed automation point, undoably. The point at sample 0 that every lane
    keeps can never be deleted.

    Message thread only.
*/
class DeleteAutomationPointCommand
{
public:
    explicit DeleteAutomationPointCommand (Edit& edit);

    /** Deletes the point at exactly the sample. With NewTransaction it opens the transaction
        "Delete Automation Point" first; otherwise it joins the open one. Returns whether a
        step was recorded: false for an invalid id, a sample of 0 or less, or no point
        there. */
    bool deleteAutomationPoint (const ParameterId& id, juce::int64 sample, Edit::TransactionMode mode);

private:
    Edit& edit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeleteAutomationPointCommand)
};
