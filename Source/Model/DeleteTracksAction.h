#pragma once

#include "Model/DeleteTracksRequest.h"
#include "Model/TrackHierarchy.h"
#include "Model/TrackLifecycleAccessKey.h"

#include <juce_core/juce_core.h>

#include <unordered_set>

class Edit;

/** The steps of track deletion that the track lifecycle service runs. Stateless; neither
    touches the edit's hierarchy, which the service commits around them.

    Message thread only.
*/
class DeleteTracksAction
{
public:
    /** The request's non-empty ids and, with DeleteChildren, every descendant of them in
        the hierarchy (each id expanded once). */
    static std::unordered_set<juce::String> resolveTrackIdsToDelete (const TrackHierarchy& hierarchy,
                                                                     const DeleteTracksRequest& request);

    /** Takes the tracks out of the edit: sends to them and their send volume parameters go
        from every track, outputs routed to them are cleared, the tracks leave the list and
        the id map, their automation and state nodes go, and the parameters of their
        plug-in inserts are unregistered. Ids that name no track are passed over. False
        only for an empty set (nothing changes). */
    static bool run (Edit& edit, const TrackLifecycleAccessKey& key, const std::unordered_set<juce::String>& trackIds);

    DeleteTracksAction() = delete;
};
