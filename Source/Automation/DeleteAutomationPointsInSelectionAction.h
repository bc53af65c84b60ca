#pragma once

#include "Automation/AutomationUndoableAction.h"

#include <vector>

/** Deletes the committed points with start <= sample < end on every given lane; a lane
    left without points gets the single point (0, normalised default). A negative start or
    a reversed range changes nothing.

    Message thread only.
*/
class DeleteAutomationPointsInSelectionAction : public AutomationUndoableAction
{
public:
    DeleteAutomationPointsInSelectionAction (Edit& edit, const std::vector<ParameterId>& ids, juce::int64 start,
                                             juce::int64 end);
};
