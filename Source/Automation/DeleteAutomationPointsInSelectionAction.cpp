/*
 * Hands one sample range to the automation manager for each lane the base class passes in, as a
 * single undoable action.
 */
#include "Automation/DeleteAutomationPointsInSelectionAction.h"

#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

DeleteAutomationPointsInSelectionAction::DeleteAutomationPointsInSelectionAction (Edit& editToUse,
                                                                                  const std::vector<ParameterId>& ids,
                                                                                  juce::int64 start, juce::int64 end)
    : AutomationUndoableAction (editToUse, ids,
                                [&editToUse, start, end] (const ParameterId& laneId)
                                {
                                    // Equal start and end pass this check, but the range is
                                    // half-open, so [500, 500) holds no point. The test runs per
                                    // lane and leaves every lane alone when the range is invalid.
                                    if (start < 0 || end < start)
                                        return false;
                                    return editToUse.getAutomationManager().deleteCommittedPointsInRange (laneId, start,
                                                                                                          end);
                                })
{
}
