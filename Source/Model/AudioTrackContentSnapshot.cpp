/*
 * Turns the clips and crossfades of an audio track into plain value snapshots and builds them
 * back, either for the whole track or for the one stretch that a run of edits changed. Serializing
 * reads the track; restoring first builds each clip and crossfade apart from the track and hands
 * them over only when all succeeded, so a refused restore changes nothing. For undo and redo, a
 * recorder registers with the track, keeps copies of what its commits replace and reads the
 * resulting entries when it finishes. That change is then checked against the track, prepared for
 * one direction and applied, with no other commit in between because it works by list position.
 */
#include "Model/AudioTrackContentSnapshot.h"

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/ClipLockScope.h"
#include "Model/StoredIds.h"
#include "Model/Track.h"
#include "Model/TrackCrossfade.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace
{
/** The snapshot's source when it can be opened now; empty otherwise. */
std::shared_ptr<AudioFile> openSource (const juce::String& path)
{
    // juce::File insists on absolute paths; anything else cannot name a source.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    auto source = AudioFile::get (juce::File (path));

    // A file the reader cannot open comes back without channels: it has no audio to offer,
    // so the clip is better off unresolved than silently bound to nothing.
    if (source != nullptr && source->getChannelCount() == 0)
        return {};

    return source;
}

/** The sources of one restore, opened once per path: a snapshot of thousands of clips
    usually names a handful of files, and each open asks the file system. */
class SourcesByPath
{
public:
    // Clips that name the same path get the same AudioFile object.
    std::shared_ptr<AudioFile> open (const juce::String& path)
    {
        if (const auto known = sources.find (path); known != sources.end())
            return known->second;
        // A failed open is remembered too, as an empty pointer: a hundred clips on one missing
        // file cost one attempt, and all of them come back unresolved.
        return sources.emplace (path, openSource (path)).first->second;
    }

private:
    std::unordered_map<juce::String, std::shared_ptr<AudioFile>> sources;
};

// The step shared by single and whole-track restores. An absent source is not an error and gives
// an unresolved clip, whereas a malformed audio-file id is refused before the source is touched,
// so no id is bound to it by a call that fails.
std::shared_ptr<AudioClip> clipOnSourceOrUnresolved (std::shared_ptr<AudioFile> source,
                                                     const juce::String& audioFileId, int64_t fileStart,
                                                     int64_t sessionStart, int64_t sessionEnd)
{
    // Stored ids come from files: a malformed one would be dropped by the clip's setter and
    // leave a clip that no longer names its media.
    if (audioFileId.isNotEmpty() && ! storedIds::isWellFormed (audioFileId))
        return {};

    std::shared_ptr<AudioClip> clip;
    if (source != nullptr)
    {
        source->bindAudioFileId (audioFileId);
        clip = AudioClip::create (source, fileStart, sessionStart, sessionEnd);
        // With an empty id the setter is skipped, and the clip keeps whatever creating it on the
        // source gave it.
        if (audioFileId.isNotEmpty())
            clip->setAudioFileId (audioFileId);
    }
    else
    {
        clip = AudioClip::createUnresolved (audioFileId, fileStart, sessionStart, sessionEnd);
    }
    return clip;
}

// Builds the clip in an order that matters: creation fixes its session bounds, and only then can
// the fade setters judge whether a fade fits. The stored clip id must come back exactly, because
// crossfades name their clips by id and prepareTrackChange recognises the entries of a stretch by
// id.
std::shared_ptr<AudioClip> restoreClipFrom (const ClipSnapshot& s, SourcesByPath& sources)
{
    // A missing source must not make the clip unrestorable: undo and redo of every edit on
    // its track would then silently do nothing. Without a source the clip comes back
    // unresolved and keeps everything else, also an empty audio-file id (its clip id still
    // identifies it on the track).
    auto clip = clipOnSourceOrUnresolved (sources.open (s.audioFilePath), s.audioFileId, s.fileStartSample,
                                          s.sessionStartSample, s.sessionEndSample);

    // A malformed stored id fails the restore as a whole rather than leave a clip under an
    // id nobody asked for.
    if (clip == nullptr || ! clip->setIdForRestore (s.clipId))
        return {};
    clip->setSampleRate (s.sampleRate);
    clip->setFormat (s.format);
    clip->setName (s.name);
    clip->setColor (s.color);
    // Each setter refuses a fade that does not fit the clip; the fade then stays at 0.
    clip->setFadeInLength (s.fadeInLength, s.fadeInCurve, s.fadeInExponent);
    clip->setFadeOutLength (s.fadeOutLength, s.fadeOutCurve, s.fadeOutExponent);

    // Gain points are offsets from the clip's start, not session positions, so they go back just
    // as serializeClip read them, without adding sessionStartSample.
    ClipGainEnvelope envelope;
    envelope.setInternalPoints (s.gainPoints);
    clip->setClipGainEnvelope (envelope);
    return clip;
}
TrackCrossfadeSnapshot serializeCrossfade (const TrackCrossfade& crossfade)
{
    // The values are matched to the snapshot's fields by position. The first three are all ids, so
    // swapping two of them here or in the struct would still compile and would exchange, say, the
    // left and right clip.
    return {crossfade.getId(),           crossfade.getLeftClipId(),        crossfade.getRightClipId(),
            crossfade.getCutSample(),    crossfade.getHalfLengthSamples(), crossfade.getCurveType(),
            crossfade.getCurveExponent()};
}

/** The crossfade a snapshot holds, with its stored id; empty, with the reason, when it lacks a
    clip id or its id is malformed. */
std::optional<TrackCrossfade> restoreCrossfade (const TrackCrossfadeSnapshot& c, juce::String& reason)
{
    if (c.leftClipId.isEmpty() || c.rightClipId.isEmpty())
    {
        reason = "crossfade " + c.id.quoted() + " lacks a clip id";
        return std::nullopt;
    }

    TrackCrossfade crossfade (c.leftClipId, c.rightClipId, c.cutSample, c.halfLengthSamples, c.curveType,
                              c.curveExponent);
    // The stored id replaces the one the new object has. With a different id, the next undo or
    // redo over this crossfade would find that the track no longer holds the recorded stretch.
    if (! crossfade.setIdForRestore (c.id))
    {
        reason = "crossfade " + c.id.quoted() + " has a malformed id";
        return std::nullopt;
    }
    return crossfade;
}
} // namespace

//==============================================================================
ClipSnapshot serializeClip (const AudioClip& clip, const Track& track)
{
    ClipSnapshot s;
    s.trackId = track.getId();
    s.clipId = clip.getId();
    s.audioFileId = clip.getAudioFileId();
    // Path and id are both needed: the path is what a restore opens, and the id still names the
    // media when the path cannot be opened.
    s.audioFilePath = clip.getAudioFilePath();
    s.fileStartSample = clip.getFileStartSample();
    s.sessionStartSample = clip.getSessionStartSample();
    s.sessionEndSample = clip.getSessionEndSample();
    s.sampleRate = clip.getSampleRate();
    s.format = clip.getFormat();
    s.name = clip.getName();
    s.color = clip.getColor();

    const auto& fadeIn = clip.getFadeIn();
    // A negative length is stored as 0, meaning no fade: -1 becomes 0, while 480 stays 480. The
    // fade-out below follows the same rule.
    s.fadeInLength = std::max<int64_t> (0, fadeIn.lengthSamples);
    s.fadeInCurve = fadeIn.curveType;
    s.fadeInExponent = fadeIn.curveExponent;

    const auto& fadeOut = clip.getFadeOut();
    s.fadeOutLength = std::max<int64_t> (0, fadeOut.lengthSamples);
    s.fadeOutCurve = fadeOut.curveType;
    s.fadeOutExponent = fadeOut.curveExponent;

    s.gainPoints = clip.getClipGainEnvelope().getInternalPoints();
    return s;
}

// Empty entries of the clip list are left out, so an index into the snapshot need not be an index
// into the track: [A, empty, B] gives two snapshots, with B at 1 instead of 2. Code that works by
// position uses serializeEntry, which keeps them.
AudioTrackContentSnapshot serializeAudioTrackContent (const AudioTrack& track)
{
    AudioTrackContentSnapshot snapshot;
    snapshot.trackId = track.getId();

    snapshot.clips.reserve (track.getClips().size());
    for (const auto& clip : track.getClips())
        if (clip != nullptr)
            snapshot.clips.push_back (serializeClip (*clip, track));

    snapshot.crossfades.reserve (track.getCrossfades().size());
    for (const auto& crossfade : track.getCrossfades())
        snapshot.crossfades.push_back (serializeCrossfade (crossfade));

    return snapshot;
}

//==============================================================================
std::shared_ptr<AudioClip> createClipOnSourceOrUnresolved (const juce::String& audioFilePath,
                                                           const juce::String& audioFileId, int64_t fileStart,
                                                           int64_t sessionStart, int64_t sessionEnd)
{
    // clipOnSourceOrUnresolved checks the id as well, but its source argument is opened before the
    // call; refusing here spares that file access.
    if (audioFileId.isNotEmpty() && ! storedIds::isWellFormed (audioFileId))
        return {};
    return clipOnSourceOrUnresolved (openSource (audioFilePath), audioFileId, fileStart, sessionStart, sessionEnd);
}

std::shared_ptr<AudioClip> restoreClip (const ClipSnapshot& s)
{
    SourcesByPath sources;
    return restoreClipFrom (s, sources);
}

// Builds the content without changing the track. The result is all or nothing: one malformed clip
// or crossfade id discards everything built so far and leaves the cause in `reason`. An empty
// track id is refused even if the track's own id were empty too, since it identifies nothing.
std::optional<RestoredTrackContent> prepareAudioTrackRestore (const AudioTrack& track,
                                                              const AudioTrackContentSnapshot& snapshot,
                                                              juce::String& reason)
{
    if (snapshot.trackId.isEmpty() || snapshot.trackId != track.getId())
    {
        reason = "the snapshot names track " + snapshot.trackId.quoted();
        return std::nullopt;
    }

    // Checked before the first source is opened, so a restore asked for in the middle of a write
    // fails without any file access.
    if (! ClipLockScope::expectNotWritten (track))
    {
        reason = "the track's clips are being written on this thread";
        return std::nullopt;
    }

    RestoredTrackContent content;
    content.clips.reserve (snapshot.clips.size());
    SourcesByPath sources;
    for (const auto& clipSnapshot : snapshot.clips)
    {
        auto clip = restoreClipFrom (clipSnapshot, sources);
        if (clip == nullptr)
        {
            reason = "clip " + clipSnapshot.clipId.quoted() + " has a malformed clip or audio-file id";
            return std::nullopt;
        }
        content.clips.push_back (std::move (clip));
    }

    content.crossfades.reserve (snapshot.crossfades.size());
    for (const auto& c : snapshot.crossfades)
    {
        auto crossfade = restoreCrossfade (c, reason);
        if (! crossfade)
            return std::nullopt;
        content.crossfades.push_back (std::move (*crossfade));
    }
    return content;
}

bool restoreAudioTrackContent (AudioTrack& track, const AudioTrackContentSnapshot& snapshot, juce::String& reason)
{
    // Everything is built first, so that a failure leaves the track as it was.
    auto content = prepareAudioTrackRestore (track, snapshot, reason);
    if (! content.has_value())
        return false;

    // Both lists go in with one call, as the crossfades refer by id to clips of this same
    // snapshot.
    track.replaceContent (std::move (content->clips), std::move (content->crossfades));
    return true;
}

bool restoreAudioTrackContent (AudioTrack& track, const AudioTrackContentSnapshot& snapshot)
{
    juce::String reason;
    return restoreAudioTrackContent (track, snapshot, reason);
}

//==============================================================================
namespace
{
// Decides, with the clip overload below, whether a recorded change counts as a change. A field
// added to a snapshot must be compared here too, or an edit that alters only that field is taken
// for no edit.
bool sameSnapshot (const TrackCrossfadeSnapshot& a, const TrackCrossfadeSnapshot& b)
{
    return a.id == b.id && a.leftClipId == b.leftClipId && a.rightClipId == b.rightClipId &&
           a.cutSample == b.cutSample && a.halfLengthSamples == b.halfLengthSamples && a.curveType == b.curveType &&
           a.curveExponent == b.curveExponent;
}

bool sameSnapshot (const ClipSnapshot& a, const ClipSnapshot& b)
{
    return a.trackId == b.trackId && a.clipId == b.clipId && a.audioFileId == b.audioFileId &&
           a.audioFilePath == b.audioFilePath && a.fileStartSample == b.fileStartSample &&
           a.sessionStartSample == b.sessionStartSample && a.sessionEndSample == b.sessionEndSample &&
           a.sampleRate == b.sampleRate && a.format == b.format && a.name == b.name && a.color == b.color &&
           a.fadeInLength == b.fadeInLength && a.fadeInCurve == b.fadeInCurve && a.fadeInExponent == b.fadeInExponent &&
           a.fadeOutLength == b.fadeOutLength && a.fadeOutCurve == b.fadeOutCurve &&
           a.fadeOutExponent == b.fadeOutExponent && ClipGainEnvelope::arePointsEqual (a.gainPoints, b.gainPoints);
}

// Compares entry by entry in order, so the same clips in another order count as different: [A, B]
// is not [B, A].
template <typename Entry>
bool sameStretch (const std::vector<Entry>& a, const std::vector<Entry>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (! sameSnapshot (a[i], b[i]))
            return false;
    return true;
}

/** A clip entry of a stretch: an empty entry is kept as a snapshot without a clip id. */
ClipSnapshot serializeEntry (const std::shared_ptr<AudioClip>& clip, const Track& track)
{
    // The entry must stay because stretches are replaced by position and count. prepareTrackChange
    // reads the missing clip id as an empty entry and puts one back.
    if (clip == nullptr)
    {
        ClipSnapshot empty;
        empty.trackId = track.getId();
        return empty;
    }
    return serializeClip (*clip, track);
}
} // namespace

// False for a run of edits that ends where it began, such as a trim that is trimmed back. The
// after lists are filled by finish(), so the answer means something only for a finished change.
bool AudioTrackContentChange::changesAnything() const
{
    return ! sameStretch (clipsBefore, clipsAfter) || ! sameStretch (crossfadesBefore, crossfadesAfter);
}

// A track has one recorder at a time. A second one asserts in debug builds and stays detached: it
// drops its track pointer, so noteCommit and finish do no recording and its destructor leaves the
// first one registered.
AudioTrackContentRecorder::AudioTrackContentRecorder (AudioTrack& trackToRecord) : track (&trackToRecord)
{
    change.trackId = trackToRecord.getId();
    if (trackToRecord.getContentRecorder() != nullptr)
    {
        jassertfalse;
        track = nullptr;
        return;
    }
    trackToRecord.setContentRecorder (this);
}

// Unregisters unless finish() already did, so the track is not left pointing at a destroyed
// recorder. The track must therefore outlive a recorder that is still attached.
AudioTrackContentRecorder::~AudioTrackContentRecorder()
{
    if (track != nullptr)
        track->setContentRecorder (nullptr);
}

// Extends one recorded stretch to take in a commit that puts `inserted` entries in place of
// `replaced` ones at `position`. The stretch covers [first, currentEnd) in the list's current
// layout, while `before` holds what stood there before the first commit, so their lengths may
// differ. `copyAt` must still read the list as it is ahead of this commit.
template <typename Entry, typename Copy>
void AudioTrackContentRecorder::widen (Stretch& stretch, std::vector<Entry>& before, size_t position, size_t replaced,
                                       size_t inserted, Copy&& copyAt)
{
    // A commit that touches only clips reports zeros for the crossfades, and the reverse. Without
    // this exit its position would pull untouched entries into the stretch.
    if (replaced == 0 && inserted == 0)
        return;
    if (! stretch.any)
    {
        // The stretch starts empty at the commit's position, so the loops below copy exactly the
        // replaced entries; a pure insertion copies none.
        stretch = {true, position, position};
    }

    // The stretch grows over the entries between it and the commit's: they are still as they
    // were before the first commit, so their copies are taken now.
    const auto first = std::min (stretch.first, position);
    // Entries already inside the stretch are not copied again: their earlier state is in `before`,
    // or they did not exist then. Example: splitting clip 3 (1 replaced, 2 inserted) copies entry
    // 3 and gives [3, 5). A later change of entry 1 copies 1 and 2 in front, so `before` holds the
    // old 1, 2, 3 and the stretch is [1, 5).
    const auto end = std::max (stretch.currentEnd, position + replaced);
    std::vector<Entry> front;
    for (auto i = first; i < stretch.first; ++i)
        front.push_back (copyAt (i));
    // Collected in ascending order and inserted as one block, so `before` keeps the order of the
    // list.
    before.insert (before.begin(), std::make_move_iterator (front.begin()), std::make_move_iterator (front.end()));
    for (auto i = stretch.currentEnd; i < end; ++i)
        before.push_back (copyAt (i));

    stretch.first = first;
    // Moves the end into the layout after the commit: with end 4, one entry replaced and two
    // inserted, it becomes 5. `end` is at least position + replaced, so the unsigned subtraction
    // cannot wrap.
    stretch.currentEnd = end + inserted - replaced;
}

// Must be called before the commit swaps its lists in: the positions and the copies taken here
// refer to the old layout, and afterwards the replaced entries would be gone.
void AudioTrackContentRecorder::noteCommit (size_t clipPosition, size_t clipsReplaced, size_t clipsInserted,
                                            size_t crossfadePosition, size_t crossfadesReplaced,
                                            size_t crossfadesInserted)
{
    if (track == nullptr)
        return;
    ++commits;
    const auto& trackClips = track->getClips();
    widen (clips, change.clipsBefore, clipPosition, clipsReplaced, clipsInserted,
           [&] (size_t i) { return serializeEntry (trackClips[i], *track); });
    const auto& trackCrossfades = track->getCrossfades();
    widen (crossfades, change.crossfadesBefore, crossfadePosition, crossfadesReplaced, crossfadesInserted,
           [&] (size_t i) { return serializeCrossfade (trackCrossfades[i]); });
}

// Reads the after side once, from the track as it stands now, so states between the commits are
// not kept. It also detaches the recorder and moves the change out, so it belongs after the last
// commit and yields the recording once.
AudioTrackContentChange AudioTrackContentRecorder::finish()
{
    if (track == nullptr)
        return change;

    change.clipPosition = clips.first;
    const auto& trackClips = track->getClips();
    for (auto i = clips.first; i < clips.currentEnd && i < trackClips.size(); ++i)
        change.clipsAfter.push_back (serializeEntry (trackClips[i], *track));

    change.crossfadePosition = crossfades.first;
    const auto& trackCrossfades = track->getCrossfades();
    for (auto i = crossfades.first; i < crossfades.currentEnd && i < trackCrossfades.size(); ++i)
        change.crossfadesAfter.push_back (serializeCrossfade (trackCrossfades[i]));

    track->setContentRecorder (nullptr);
    track = nullptr;
    return std::move (change);
}

// Prepares an undo (`toBefore`) or a redo without changing the track. It first checks that the
// track holds the opposite side of the change, then builds the wanted side in full, so a refusal
// leaves nothing half done.
std::optional<PreparedTrackChange> prepareTrackChange (const AudioTrack& track, const AudioTrackContentChange& change,
                                                       bool toBefore, juce::String& reason)
{
    if (change.trackId.isEmpty() || change.trackId != track.getId())
    {
        reason = "the change names track " + change.trackId.quoted();
        return std::nullopt;
    }
    if (! ClipLockScope::expectNotWritten (track))
    {
        reason = "the track's clips are being written on this thread";
        return std::nullopt;
    }

    // One change serves both directions by swapping roles. For a split, undo wants the one old
    // clip and expects the two pieces; redo wants the two pieces and expects the old clip. The
    // position is the same for both, since nothing ahead of the stretch was changed.
    const auto& wantedClips = toBefore ? change.clipsBefore : change.clipsAfter;
    const auto& heldClips = toBefore ? change.clipsAfter : change.clipsBefore;
    const auto& wantedCrossfades = toBefore ? change.crossfadesBefore : change.crossfadesAfter;
    const auto& heldCrossfades = toBefore ? change.crossfadesAfter : change.crossfadesBefore;

    // The track must hold what the edit left there (or, for a redo, what it found): the ids
    // of the stretch tell, without a pass over the rest of the track.
    const auto& clips = track.getClips();
    const auto& crossfades = track.getCrossfades();
    // The sizes are checked first because they keep the indexing below in bounds: a stretch of 2
    // clips at position 4 needs a list of at least 6. The loops then stop at the first mismatch.
    bool holdsStretch = change.clipPosition + heldClips.size() <= clips.size() &&
                        change.crossfadePosition + heldCrossfades.size() <= crossfades.size();
    for (size_t i = 0; holdsStretch && i < heldClips.size(); ++i)
    {
        const auto& clip = clips[change.clipPosition + i];
        holdsStretch = clip != nullptr ? clip->getId() == heldClips[i].clipId : heldClips[i].clipId.isEmpty();
    }
    for (size_t i = 0; holdsStretch && i < heldCrossfades.size(); ++i)
        holdsStretch = crossfades[change.crossfadePosition + i].getId() == heldCrossfades[i].id;
    if (! holdsStretch)
    {
        reason = "the track no longer holds what the edit changed";
        return std::nullopt;
    }

    PreparedTrackChange prepared;
    prepared.clipPosition = change.clipPosition;
    // The count to take out comes from the held side, not from the clips being put in: undoing a
    // split replaces 2 entries with 1.
    prepared.clipsReplaced = heldClips.size();
    prepared.crossfadePosition = change.crossfadePosition;
    prepared.crossfadesReplaced = heldCrossfades.size();

    SourcesByPath sources;
    prepared.clips.reserve (wantedClips.size());
    for (const auto& snapshot : wantedClips)
    {
        if (snapshot.clipId.isEmpty())
        {
            // Skipping the empty entry would shift the clips after it, and the reverse change
            // would then not find its stretch.
            prepared.clips.push_back (nullptr);
            continue;
        }
        auto clip = restoreClipFrom (snapshot, sources);
        if (clip == nullptr)
        {
            reason = "clip " + snapshot.clipId.quoted() + " has a malformed clip or audio-file id";
            return std::nullopt;
        }
        prepared.clips.push_back (std::move (clip));
    }

    prepared.crossfades.reserve (wantedCrossfades.size());
    for (const auto& snapshot : wantedCrossfades)
    {
        auto crossfade = restoreCrossfade (snapshot, reason);
        if (! crossfade)
            return std::nullopt;
        prepared.crossfades.push_back (std::move (*crossfade));
    }
    return prepared;
}

// Uses the positions and counts checked by prepareTrackChange without checking them again, so the
// track must not be edited between the two calls.
void applyPreparedChange (AudioTrack& track, PreparedTrackChange prepared)
{
    track.replaceStretches (prepared.clipPosition, prepared.clipsReplaced, std::move (prepared.clips),
                            prepared.crossfadePosition, prepared.crossfadesReplaced, std::move (prepared.crossfades));
}

// An estimate, not an exact size: each text counts in full with its terminator ("ab" is 3 bytes),
// though juce::String can share one buffer among copies. Gain points count by capacity, as that is
// what the vector has allocated.
size_t estimateChangeBytes (const AudioTrackContentChange& change)
{
    const auto textBytes = [] (const juce::String& s) { return s.getNumBytesAsUTF8() + 1; };
    size_t bytes = sizeof (change) + textBytes (change.trackId);
    for (const auto* list : {&change.clipsBefore, &change.clipsAfter})
        for (const auto& clip : *list)
            bytes += sizeof (clip) + textBytes (clip.trackId) + textBytes (clip.clipId) + textBytes (clip.audioFileId) +
                     textBytes (clip.audioFilePath) + textBytes (clip.name) +
                     clip.gainPoints.capacity() * sizeof (ClipGainPoint);
    for (const auto* list : {&change.crossfadesBefore, &change.crossfadesAfter})
        for (const auto& crossfade : *list)
            bytes += sizeof (crossfade) + textBytes (crossfade.id) + textBytes (crossfade.leftClipId) +
                     textBytes (crossfade.rightClipId);
    return bytes;
}
