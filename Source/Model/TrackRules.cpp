/*
 * Decides from a track's type alone which tracks hold other tracks or audio clips, so a clip move
 * depends only on its destination.
 */
#include "Model/TrackRules.h"

#include "Model/Track.h"

bool isFolderKind (const Track& track) noexcept
{
    return track.getType() == TrackType::Folder || track.getType() == TrackType::GroupFolder;
}

bool canHostAudioClips (const Track& track)
{
    return track.getType() == TrackType::Audio || track.getType() == TrackType::Record;
}

bool canMoveClipToTrack (const Track&, const Track& destination)
{
    return canHostAudioClips (destination);
}
