#pragma once

class Track;

// Which tracks may hold clips or other tracks. Message thread only (they read a track's type).

/** True for folder and group folder tracks, the kinds that hold other tracks. */
bool isFolderKind (const Track& track) noexcept;

/** True for audio and record tracks, the only kinds that hold audio clips. */
bool canHostAudioClips (const Track& track);

/** True when a clip may be moved onto the destination: it must be an audio or record
    track. The source is not examined. */
bool canMoveClipToTrack (const Track& source, const Track& destination);
