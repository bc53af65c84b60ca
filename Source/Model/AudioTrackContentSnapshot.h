#pragma once

#include "Model/ChannelsFormat.h"
#include "Model/ClipGainEnvelope.h"
#include "Model/Fade.h"
#include "Model/TrackCrossfade.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class AudioClip;
class AudioTrack;
class Track;

// Value copies of an audio track's content, taken before and after an edit so that undo
// and redo can put a track back, and used per clip by the clipboard and clip moves.
// Message thread only: restores change the track under its clip lock and then notify.

/** A value copy of one clip. */
struct ClipSnapshot
{
    juce::String trackId;       ///< id of the track the clip was on
    juce::String clipId;        ///< the clip's id
    juce::String audioFileId;   ///< the project's id of the clip's source; may be empty
    juce::String audioFilePath; ///< full path of the source; empty when the clip had none
    int64_t fileStartSample = 0;
    int64_t sessionStartSample = 0;
    int64_t sessionEndSample = 0;
    double sampleRate = 48000.0;
    ChannelsFormat format = ChannelsFormat::Mono;
    juce::String name;
    juce::Colour color {0xffffffff};

    int64_t fadeInLength = 0; ///< never negative
    FadeCurveType fadeInCurve = FadeCurveType::Linear;
    float fadeInExponent = 2.0f;

    int64_t fadeOutLength = 0; ///< never negative
    FadeCurveType fadeOutCurve = FadeCurveType::Linear;
    float fadeOutExponent = 2.0f;

    /** The envelope's stored points, offsets relative to the clip start (negative ones
        included). */
    std::vector<ClipGainPoint> gainPoints;
};

/** A value copy of one TrackCrossfade. */
struct TrackCrossfadeSnapshot
{
    juce::String id;
    juce::String leftClipId;
    juce::String rightClipId;
    int64_t cutSample = 0;
    int64_t halfLengthSamples = 0;
    FadeCurveType curveType = FadeCurveType::Linear;
    float curveExponent = 2.0f;
};

/** A value copy of an audio track's clips and crossfades. */
struct AudioTrackContentSnapshot
{
    juce::String trackId;                           ///< id of the audio track
    std::vector<ClipSnapshot> clips;                ///< the non-empty clips in list order
    std::vector<TrackCrossfadeSnapshot> crossfades; ///< the crossfades in list order
};

//==============================================================================
/** Copies every field of the clip; `trackId` is the given track's id. Never fails. */
ClipSnapshot serializeClip (const AudioClip& clip, const Track& track);

/** Copies the track's non-empty clips and its crossfades, in list order. Never fails. */
AudioTrackContentSnapshot serializeAudioTrackContent (const AudioTrack& track);

/** A new clip (with a new id) on the audio file at the path, covering [sessionStart,
    sessionEnd) from fileStart and carrying the audio-file id. When there is no path, the
    file is gone or it cannot be opened, the clip is made unresolved instead: no source, the
    audio-file id kept (possibly empty), so that a clip whose media is offline survives
    whatever copies it. Null when a non-empty audio-file id is not a well-formed stored id
    (storedIds::isWellFormed). */
std::shared_ptr<AudioClip> createClipOnSourceOrUnresolved (const juce::String& audioFilePath,
                                                           const juce::String& audioFileId, int64_t fileStart,
                                                           int64_t sessionStart, int64_t sessionEnd);

/** A new clip with the snapshot's identity and content.

    The source is looked up by the snapshot's path. When there is no path, the file is
    gone or it cannot be opened, the clip is made unresolved (no source, the snapshot's
    audio-file id kept, possibly empty) with the same id, range, fades and gain, so that
    undo and redo keep working on a track whose media went missing; the project's
    audio-file resolution can find its source again later by the audio-file id, and a
    later restore from the same snapshot by its path. Empty when the clip id, or a
    non-empty audio-file id, is not a well-formed stored id (storedIds::isWellFormed). */
std::shared_ptr<AudioClip> restoreClip (const ClipSnapshot& snapshot);

/** What a snapshot holds, rebuilt as new clips and crossfades that carry the stored ids. */
struct RestoredTrackContent
{
    std::vector<std::shared_ptr<AudioClip>> clips;
    std::vector<TrackCrossfade> crossfades;
};

/** Checks that the snapshot can be put back onto the track and rebuilds its content,
    changing nothing yet. Empty, with the reason in `reason`, when the snapshot names
    another track (or none), when this thread is already writing the track (ClipLockScope),
    when a clip cannot be restored or when a crossfade lacks a clip id or has a malformed
    id. */
std::optional<RestoredTrackContent> prepareAudioTrackRestore (const AudioTrack& track,
                                                              const AudioTrackContentSnapshot& snapshot,
                                                              juce::String& reason);

/** Puts the snapshot back onto the track: both lists in one commit (replaceContent), so the
    render worker never sees the restored clips with the crossfades of before; the
    listeners hear once. False, with the track untouched and the reason in `reason`, when
    prepareAudioTrackRestore refuses. Crossfades are validated only as every change does:
    invalid ones are pruned. */
bool restoreAudioTrackContent (AudioTrack& track, const AudioTrackContentSnapshot& snapshot, juce::String& reason);

/** The same without the reason. */
bool restoreAudioTrackContent (AudioTrack& track, const AudioTrackContentSnapshot& snapshot);
