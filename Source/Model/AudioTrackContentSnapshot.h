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
#include <utility>
#include <vector>

class AudioClip;
class AudioTrack;
class Track;

// Value copies of an audio track's content: the stretches an edit changed, kept so that undo
// and redo can put a track back; whole tracks; and single clips, which the clipboard and
// clip moves use. Message thread only: restores change the track under its clip lock and
// then notify.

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

//==============================================================================
/** What an undoable edit changed on one audio track, as the changes they are: the stretch of
    the clip list and the stretch of the crossfade list its commits touched, as value copies
    from before and after the edit. Everything outside the two stretches was left as it
    was, so putting one stretch in the other's place undoes or redoes the edit. */
struct AudioTrackContentChange
{
    juce::String trackId; ///< id of the audio track

    size_t clipPosition = 0;               ///< where both clip stretches begin in the clip list
    std::vector<ClipSnapshot> clipsBefore; ///< an empty clip id stands for an empty entry
    std::vector<ClipSnapshot> clipsAfter;

    size_t crossfadePosition = 0; ///< where both crossfade stretches begin in the crossfade list
    std::vector<TrackCrossfadeSnapshot> crossfadesBefore;
    std::vector<TrackCrossfadeSnapshot> crossfadesAfter;

    /** Whether the edit changed anything: the stretches differ in size or in a value. */
    bool changesAnything() const;
};

/** Records what the commits of one audio track change while it lives: installed on the track
    when made, removed when finished or destroyed. Each commit tells it, before its change is
    swapped in, which stretch of each list gives way to how many entries; it copies the
    entries that leave (and those between the stretches it already holds) as they are then.
    Its cost is that of the stretches, whatever the track holds. Message thread only. */
class AudioTrackContentRecorder
{
public:
    /** Starts recording the track's commits; the track must not have a recorder already
        (the second one records nothing). */
    explicit AudioTrackContentRecorder (AudioTrack& track);
    ~AudioTrackContentRecorder();

    /** Called by the track's commit, before the change is swapped in: at clipPosition of the
        clip list, clipsReplaced entries give way to clipsInserted; likewise the crossfades. */
    void noteCommit (size_t clipPosition, size_t clipsReplaced, size_t clipsInserted, size_t crossfadePosition,
                     size_t crossfadesReplaced, size_t crossfadesInserted);

    /** The number of commits noted so far. */
    int getCommitCount() const noexcept { return commits; }

    /** The stretch of the clip list [first, end) that holds what changed, as the track is
        now, and the copies of what it held before the first commit (empty before one). */
    std::pair<size_t, size_t> getClipStretch() const noexcept { return {clips.first, clips.currentEnd}; }
    const std::vector<ClipSnapshot>& getClipsBefore() const noexcept { return change.clipsBefore; }

    /** The same for the crossfade list. */
    std::pair<size_t, size_t> getCrossfadeStretch() const noexcept { return {crossfades.first, crossfades.currentEnd}; }
    const std::vector<TrackCrossfadeSnapshot>& getCrossfadesBefore() const noexcept { return change.crossfadesBefore; }

    /** Stops recording and returns the change, with the after copies taken from the track as
        it is now. */
    AudioTrackContentChange finish();

private:
    /** One list's stretch: [first, currentEnd) of the list as it is now, which held the
        `before` entries when recording began. */
    struct Stretch
    {
        bool any = false;
        size_t first = 0, currentEnd = 0;
    };

    template <typename Entry, typename Copy>
    void widen (Stretch& stretch, std::vector<Entry>& before, size_t position, size_t replaced, size_t inserted,
                Copy&& copyAt);

    AudioTrack* track;
    AudioTrackContentChange change;
    Stretch clips, crossfades;
    int commits = 0;

    JUCE_DECLARE_NON_COPYABLE (AudioTrackContentRecorder)
};

/** Puts a recorded change back onto its track (toBefore: the stretches as they were before the
    edit; else as after it), in one commit (AudioTrack::replaceStretches). Empty, with the
    reason, when the change names another track, when the track does not hold the stretch the
    change expects there (its size or a clip or crossfade id differs), when this thread is
    writing the track, or when a clip or crossfade cannot be rebuilt (malformed ids); the
    track is then untouched. The content is rebuilt first: apply it with applyPreparedChange. */
struct PreparedTrackChange
{
    size_t clipPosition = 0, clipsReplaced = 0;
    std::vector<std::shared_ptr<AudioClip>> clips;
    size_t crossfadePosition = 0, crossfadesReplaced = 0;
    std::vector<TrackCrossfade> crossfades;
};

std::optional<PreparedTrackChange> prepareTrackChange (const AudioTrack& track, const AudioTrackContentChange& change,
                                                       bool toBefore, juce::String& reason);

/** Applies what prepareTrackChange made, in one commit; listeners hear once. */
void applyPreparedChange (AudioTrack& track, PreparedTrackChange prepared);

/** An estimate of the bytes a change holds. */
size_t estimateChangeBytes (const AudioTrackContentChange& change);
