/*
 * Gives the base class a function that writes one lane through the edit's automation manager. The
 * function holds the edit by reference, so the edit must outlive the action.
 */
#include "Automation/WriteConstantAutomationValueToRangeAction.h"

#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

WriteConstantAutomationValueToRangeAction::WriteConstantAutomationValueToRangeAction (
    Edit& editToUse, const std::vector<ParameterId>& ids, juce::int64 start, juce::int64 end, float plainValue)
    : AutomationUndoableAction (editToUse, ids,
                                [&editToUse, start, end, plainValue] (const ParameterId& laneId)
                                {
                                    // An end equal to start passes on to the manager; start 100
                                    // with end 99 stops here.
                                    if (start < 0 || end < start)
                                        return false;
                                    return editToUse.getAutomationManager().writeConstantValueToRange (laneId, start,
                                                                                                       end, plainValue);
                                })
{
}
