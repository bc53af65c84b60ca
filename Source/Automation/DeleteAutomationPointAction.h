#pragma once

#include "Automation/AutomationUndoableAction.h"

/** Deletes the committed point at exactly the sample. When it is the first point after the
    lane's point at sample 0 and another point follows it, the point at 0 takes that next
    point's value, so that the start of the lane leads straight into what remains.

    Message thread only.
*/
class DeleteAutomationPointAction : public AutomationUndoableAction
{
public:
    DeleteAutomationPointAction (Edit& edit, const ParameterId& id, juce::int64 sample);
};
