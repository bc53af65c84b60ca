/*
 * Works out which tracks a deletion covers, then takes them out of the edit in an order where each
 * step still finds what it needs. The plug-in instance ids are gathered first, while the tracks
 * are still in the list. Next the sends and outputs that lead to the deleted tracks are cut. Then
 * the tracks leave the edit, followed by their automation, their state and the plug-in parameters.
 */
#include "Model/DeleteTracksAction.h"

#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/PluginAutomationLifecycle.h"
#include "Model/Edit.h"
#include "Model/Track.h"

#include <unordered_map>
#include <vector>

std::unordered_set<juce::String> DeleteTracksAction::resolveTrackIdsToDelete (const TrackHierarchy& hierarchy,
                                                                              const DeleteTracksRequest& request)
{
    std::unordered_set<juce::String> resolved;
    for (const auto& id : request.trackIds)
        if (id.isNotEmpty())
            resolved.insert (id);

    // merge takes over only ids the set does not hold yet, so asking for a folder and its child
    // together still gives each id once.
    if (request.folderChildrenPolicy == DeleteTracksRequest::FolderChildrenPolicy::DeleteChildren)
        resolved.merge (hierarchy.collectTrackIdsRecursively (request.trackIds));

    return resolved;
}

bool DeleteTracksAction::run (Edit& edit, const TrackLifecycleAccessKey& key,
                              const std::unordered_set<juce::String>& trackIds)
{
    if (trackIds.empty())
        return false;

    std::unordered_map<juce::String, std::shared_ptr<Track>> tracksById;

    for (const auto& track : edit.getTracks())
        if (track != nullptr)
            tracksById[track->getId()] = track;

    std::vector<juce::String> removedPluginInstanceIds;

    for (const auto& id : trackIds)
        if (const auto it = tracksById.find (id); it != tracksById.end())
            for (const auto& instance : it->second->getPlugins().getInstances())
                removedPluginInstanceIds.push_back (instance.getInstanceId());

    // A copy: removing parameters may rebuild views that read the track list.
    const auto tracks = edit.getTracks();

    for (const auto& track : tracks)
    {
        if (track == nullptr)
            continue;

        for (const auto& send : track->getSends())
        {
            if (send == nullptr)
                continue;

            const auto destination = send->getDestination().lock();

            if (destination == nullptr || ! trackIds.contains (destination->getId()))
                continue;

            // The parameter's key is built from the destination's id, which is read from the send,
            // so this has to happen before the send is removed.
            if (track->getId().isNotEmpty() && destination->getId().isNotEmpty())
                edit.removeTrackParameter (track->getId(), NativeParameterKeys::sendVolume (destination->getId()));
        }

        // Called after the loop, not inside it, because it changes the list of sends the loop
        // walks.
        track->removeSendsToDestinationTrackIds (trackIds);

        // A surviving track routed to a deleted one falls back to its parent folder, as it
        // would once the deleted track is released, whoever still holds it.
        if (const auto output = track->getOutput().lock(); output != nullptr && trackIds.contains (output->getId()))
            track->setOutput ({});
    }

    edit.removeTracksById (key, trackIds);

    for (const auto& id : trackIds)
    {
        edit.getAutomationManager().removeTrackAutomationData (id);
        edit.getEditState().removeTrackState (id);
    }

    // The ids were copied out earlier, as the tracks can no longer be looked up in the edit by
    // now.
    edit.getPluginAutomationLifecycle().handlePluginsWillBeRemoved (removedPluginInstanceIds);
    return true;
}
