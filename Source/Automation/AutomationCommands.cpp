/*
 * Carries written automation passes into the edit's undo manager, one undoable action per pass;
 * the stop path shares one transaction among them.
 */
#include "Automation/AutomationCommands.h"

#include "Automation/AddAutomationSegmentsAction.h"
#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

#include <utility>

AutomationCommands::AutomationCommands (Edit& editToUse) : edit (editToUse) {}

bool AutomationCommands::addAutomationSegment (const ParameterId& id, const std::vector<Automation::Point>& points)
{
    if (! id.isValid() || points.empty())
        return false;

    std::vector<AutomationManager::LaneSegmentsCommitPayload> payloads;
    payloads.push_back ({id, {points}});
    return edit.getUndoManager().perform (new AddAutomationSegmentsAction (edit, std::move (payloads)));
}

bool AutomationCommands::playbackStopped()
{
    // Fetched before the transaction is opened, since collecting also ends the manager's gestures
    // and glides.
    const auto payloads = edit.getAutomationManager().collectPlaybackStopCommitPayload();
    if (payloads.empty())
        return false;

    edit.getUndoManager().beginNewTransaction ("Commit Automation Preview");

    bool anyRecorded = false;
    // The call stands left of || so that it runs for every pass; swapped, the first success would
    // skip the rest.
    for (const auto& payload : payloads)
        for (const auto& segment : payload.segments)
            anyRecorded = addAutomationSegment (payload.id, segment) || anyRecorded;
    return anyRecorded;
}
