/*
 * Turns a batch of lane payloads into the two things the base action is built from: a list of lane
 * ids and a function that writes one lane's segments. The public constructor sends the payloads
 * through split, which reads the ids and then moves the segments into a map keyed by the id's text
 * form. The function given to the base looks up its lane in that map and passes the segments on to
 * the automation manager.
 */
#include "Automation/AddAutomationSegmentsAction.h"

#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

#include <memory>
#include <utility>

namespace
{
using PayloadMap = std::map<juce::String, AddAutomationSegmentsAction::Segments>;

bool addSegmentsToLane (Edit& edit, const PayloadMap& segmentsById, const ParameterId& laneId)
{
    const auto entry = segmentsById.find (laneId.toString());
    if (entry == segmentsById.end())
        return false;
    return edit.getAutomationManager().addAutomationSegments (laneId, entry->second);
}
} // namespace

AddAutomationSegmentsAction::AddAutomationSegmentsAction (
    Edit& editToUse, std::vector<AutomationManager::LaneSegmentsCommitPayload> payloads)
    : AddAutomationSegmentsAction (editToUse, split (std::move (payloads)))
{
}

// The function holds the edit by reference, so the edit must outlive it. Its copies share one
// const map, so a repeated run finds the same segments.
AddAutomationSegmentsAction::AddAutomationSegmentsAction (Edit& editToUse, IdsAndSegments idsAndSegments)
    : AutomationUndoableAction (editToUse, idsAndSegments.first,
                                [&editToUse, segmentsById = std::make_shared<const PayloadMap> (
                                                 std::move (idsAndSegments.second))] (const ParameterId& laneId)
                                { return addSegmentsToLane (editToUse, *segmentsById, laneId); })
{
}

AddAutomationSegmentsAction::IdsAndSegments
AddAutomationSegmentsAction::split (std::vector<AutomationManager::LaneSegmentsCommitPayload>&& payloads)
{
    auto ids = collectParameterIds (payloads);
    return {std::move (ids), buildPayloadByParameterId (std::move (payloads))};
}

std::vector<ParameterId> AddAutomationSegmentsAction::collectParameterIds (
    const std::vector<AutomationManager::LaneSegmentsCommitPayload>& payloads)
{
    std::vector<ParameterId> ids;
    ids.reserve (payloads.size());
    for (const auto& payload : payloads)
    {
        // A lane named by two payloads is listed twice here but has one entry in the map.
        if (payload.id.isValid())
            ids.push_back (payload.id);
    }
    return ids;
}

std::map<juce::String, AddAutomationSegmentsAction::Segments> AddAutomationSegmentsAction::buildPayloadByParameterId (
    std::vector<AutomationManager::LaneSegmentsCommitPayload>&& payloads)
{
    PayloadMap segmentsById;
    for (auto& payload : payloads)
    {
        if (payload.id.isValid())
            segmentsById[payload.id.toString()] = std::move (payload.segments);
    }
    payloads.clear();
    return segmentsById;
}
