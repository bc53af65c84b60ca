#pragma once

#include "Model/CreateTrackRequest.h"

#include <memory>

class Edit;
class Track;

/** The steps of track creation that the track lifecycle service runs: building the track
    of a request and routing its output. Stateless.

    Message thread only.
*/
class AddTrackAction
{
public:
    /** A new track of the request's kind with its name: an AudioTrack set to Mono, a
        RecordTrack, an AuxTrack or a FolderTrack without parent. Null for AuxBus,
        GroupFolder and every other kind. */
    static std::shared_ptr<Track> createTrack (const CreateTrackRequest& request);

    /** Routes the track's output to the request's output track or, when that names no
        track, to the parent folder (none without either). False, changing nothing, for a
        null track, for a non-empty parent id that names no folder or group folder of the
        edit, and for an output through which the track's signal would come back to it. */
    static bool configureTrackRouting (Edit& edit, const std::shared_ptr<Track>& track,
                                       const CreateTrackRequest& request);

    AddTrackAction() = delete;
};
