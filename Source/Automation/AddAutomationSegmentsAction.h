#pragma once

#include "Automation/AutomationManager.h"
#include "Automation/AutomationUndoableAction.h"

#include <map>
#include <utility>
#include <vector>

/** Commits the passes that an automation pass wrote: each payload's segments go to its
    lane through AutomationManager::addAutomationSegments. When two payloads carry the same
    lane, the later one's segments replace the earlier one's.

    Message thread only.
*/
class AddAutomationSegmentsAction : public AutomationUndoableAction
{
public:
    using Segments = std::vector<std::vector<Automation::Point>>;

    AddAutomationSegmentsAction (Edit& edit, std::vector<AutomationManager::LaneSegmentsCommitPayload> payloads);

    /** The valid payload ids, in payload order. */
    static std::vector<ParameterId>
    collectParameterIds (const std::vector<AutomationManager::LaneSegmentsCommitPayload>& payloads);

    /** The segments of each valid payload by the id's text form; a later payload for the
        same id replaces an earlier one. */
    static std::map<juce::String, Segments>
    buildPayloadByParameterId (std::vector<AutomationManager::LaneSegmentsCommitPayload>&& payloads);

private:
    //==============================================================================
    using IdsAndSegments = std::pair<std::vector<ParameterId>, std::map<juce::String, Segments>>;

    AddAutomationSegmentsAction (Edit& edit, IdsAndSegments idsAndSegments);

    /** The ids are collected before the payloads are consumed. */
    static IdsAndSegments split (std::vector<AutomationManager::LaneSegmentsCommitPayload>&& payloads);
};
