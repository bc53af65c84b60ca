#pragma once

#include "Automation/AutomationUndoableAction.h"

#include <vector>

/** Makes a constant plain value (dB for volumes) hold from start through end - 1 on every
    given lane, keeping each curve's former values at start - 1 and at end. An empty range
    changes nothing; so do a negative start and a reversed range.

    Message thread only.
*/
class WriteConstantAutomationValueToRangeAction : public AutomationUndoableAction
{
public:
    WriteConstantAutomationValueToRangeAction (Edit& edit, const std::vector<ParameterId>& ids, juce::int64 start,
                                               juce::int64 end, float plainValue);
};
