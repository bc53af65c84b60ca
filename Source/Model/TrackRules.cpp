#include "Model/TrackRules.h"

#include "Model/Track.h"

bool canHostAudioClips (const Track& track)
{
    return track.getType() == TrackType::Audio || track.getType() == TrackType::Record;
}

bool canMoveClipToTrack (const Track&, const Track& destination)
{
    return canHostAudioClips (destination);
}
