#pragma once

#include "Automation/AutomationUndoableAction.h"

/** Inserts one committed point (value clamped to [0, 1]). A point already at that sample
    is never replaced: the action then changes nothing.

    Message thread only.
*/
class InsertAutomationPointAction : public AutomationUndoableAction
{
public:
    InsertAutomationPointAction (Edit& edit, const ParameterId& id, juce::int64 sample, float value);
};
