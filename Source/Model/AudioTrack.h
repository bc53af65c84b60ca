#pragma once

#include "Model/ClipCrossfadeContext.h"
#include "Model/ClipPositionIndex.h"
#include "Model/Track.h"
#include "Model/TrackCrossfade.h"
#include "Model/TrackCrossfadeIndex.h"

#include <juce_core/juce_core.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class AudioClip;
class AudioFile;
class AudioTrackContentRecorder;

namespace audiotrack
{
struct TrackContentDraft;
struct SoundingRangeTable;
} // namespace audiotrack

/** The track kind that carries clips: its clip list, its crossfades between
    neighbouring clips, and the listeners that show them.

    Threading: everything here runs on the message thread, except that the render worker
    reads the clips and crossfades while holding getClipsLock(), which it only tries
    (never waits for). An edit is prepared off the lock on a draft that records what it
    changes (stand-ins for the clips it changes, the clips it inserts and the entries it
    erases) and the lock is held only to patch that in; the edited clips keep their
    identity. The lock is released before listeners are told, and what the edit replaced is
    freed after that. The listener list has no lock: message thread only.

    Cost in N clips and C crossfades: an edit that finds its clips by id or by the sounding
    ranges and changes crossfades only in place (the draft shares the track's crossfades)
    costs what it touches, plus, for the edits that look for overlapping clips, a binary
    search when the clips lie in time order (else one flat pass over the sounding ranges),
    plus, when it inserts or erases clips, a copy of the per-position tables and a move of
    the clip pointers behind them, off the lock; the lock is held to swap the new list and
    tables in. An edit that adds or removes crossfades, one on a track out of time order,
    or one that works on the whole list (range deletion, heal, restores), costs
    O((N + C) log N), off the lock.
*/
class AudioTrack : public Track
{
public:
    /** Whoever shows a track's clips. Message thread only.

        The track keeps plain pointers: a listener must call removeListener on every track
        it was added to before it is destroyed (a lane does so in its destructor). A track
        that goes first needs nothing: its list dies with it, so a listener that may
        outlive its track holds the track in shared ownership or by weak reference. */
    class Listener
    {
    public:
        virtual ~Listener();

        /** Called after every change of the track's clips or crossfades. A listener may
            remove itself from the track during the call. */
        virtual void clipsChanged (AudioTrack& track) = 0;
    };

    /** How a fade taken from a selection edge treats a crossfade on that side of the clip. */
    enum class FadeApplicationMode : int32_t
    {
        ClipFade = 0,     ///< set the clip's own fade; crossfades on that side are dropped
        TrimCrossfade = 1 ///< trim the crossfade on that side instead, when there is one
    };

    /** An empty audio track: type Audio, audio flag set. */
    explicit AudioTrack (const juce::String& name);
    ~AudioTrack() override;

    //==============================================================================
    /** The clips in list order (insertion order, never sorted; entries may be null).
        Read under getClipsLock() off the message thread. */
    const std::vector<std::shared_ptr<AudioClip>>& getClips() const noexcept { return clips; }

    /** The crossfades in list order. Read under getClipsLock() off the message thread. */
    const std::vector<TrackCrossfade>& getCrossfades() const noexcept { return crossfades; }

    /** The lock guarding the clips, the crossfades, their index and every clip held in
        the list. The render worker only tries it. */
    juce::SpinLock& getClipsLock() const noexcept { return clipsLock; }

    //==============================================================================
    /** Told how long each edit held a track's clip lock: for benchmarks and tests. */
    class LockHoldProbe
    {
    public:
        virtual ~LockHoldProbe() = default;

        /** Called on the message thread at the end of each hold of the lock by an edit,
            with the lock still held: the track's lists are then what the render worker
            reads next. */
        virtual void clipLockHeld (int64_t nanoseconds) = 0;
    };

    /** Installs the probe for every audio track; null removes it. While none is installed
        an edit pays one relaxed atomic load for it. Message thread only. */
    static void setLockHoldProbe (LockHoldProbe* probe) noexcept;

    //==============================================================================
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Tells every listener that the clips or crossfades changed. The track's own edits
        call it after swapping in their change, whose crossfades they have already pruned
        and indexed; whoever changes a clip in place under the lock (clip gain) calls it
        after releasing the lock. */
    void notifyClipsChanged();

    //==============================================================================
    // Clip editing. Message thread only; each change holds the lock and notifies once.

    /** The vector becomes the clip list; crossfades that no longer fit are pruned. */
    void replaceClips (std::vector<std::shared_ptr<AudioClip>> newClips);

    /** replaceClips, then addOrUpdateCrossfades, in one commit: the render worker never
        sees the new clips without their crossfades. Listeners are told once. */
    void replaceClipsAddingCrossfades (std::vector<std::shared_ptr<AudioClip>> newClips,
                                       std::vector<TrackCrossfade> toAdd);

    /** Replaces [clipPosition, clipPosition + clipsReplaced) of the clip list by the clips and
        [crossfadePosition, crossfadePosition + crossfadesReplaced) of the crossfade list by
        the crossfades, in one commit: the render worker never sees the one without the
        other. The given clips come in as new clip objects (a clip whose content is the same as
        the entry's keeps that entry); a crossfade under the id and pair of the one it
        replaces changes that one in place.
        Crossfades that do not fit are pruned; listeners are told once. False, changing
        nothing, when a stretch reaches past its list or the commit is refused. Costs what
        the stretches hold where they keep the lists' layout (undo and redo of a clip edit). */
    bool replaceStretches (size_t clipPosition, size_t clipsReplaced, std::vector<std::shared_ptr<AudioClip>> newClips,
                           size_t crossfadePosition, size_t crossfadesReplaced,
                           std::vector<TrackCrossfade> newCrossfades);

    /** Installs the recorder that every commit tells what it changes, before swapping it in;
        null removes it. AudioTrackContentRecorder installs itself. Message thread only. */
    void setContentRecorder (AudioTrackContentRecorder* recorder) noexcept { contentRecorder = recorder; }
    AudioTrackContentRecorder* getContentRecorder() const noexcept { return contentRecorder; }

    /** Both lists at once, in one commit: the render worker sees the old content or the
        new one, never the new clips with the old crossfades. The clips are taken over as
        they are; crossfades that do not fit are pruned; listeners are told once. Returns
        whether the track changed. */
    bool replaceContent (std::vector<std::shared_ptr<AudioClip>> newClips, std::vector<TrackCrossfade> newCrossfades);

    /** What a write given to writeClips may change: fields of the track's clips (fades,
        gain, source, name), each on a stand-in that the commit hands over to the clip; and
        the list itself, through the operations below, which do on the write's draft what
        the track's operations of the same name do, so that a command of many steps
        commits once. Each step sees what the earlier ones left. */
    class ClipWriter
    {
    public:
        /** The track's clips as they were when the write began, read only. */
        const std::vector<std::shared_ptr<AudioClip>>& getClips() const noexcept { return trackClips; }

        /** The clip list as the write has left it so far, read only. */
        const std::vector<std::shared_ptr<AudioClip>>& getEditedClips() const;

        /** The writable stand-in of one of the track's clips (one per clip, however often
            asked); null for a clip the track does not hold. */
        AudioClip* forWrite (const AudioClip& clip);

        /** The writable form of the first clip with the id in the edited list (a clip the
            write made is its own), or null. */
        AudioClip* findForWrite (const juce::String& clipId);

        /** AudioTrack::splitClipsAtSample. */
        bool splitClipsAtSample (int64_t sessionSample);

        /** AudioTrack::deleteClipsInRange. */
        void deleteClipsInRange (int64_t start, int64_t end);

        /** Adds a clip the caller made at the end of the list. */
        void appendClip (std::shared_ptr<AudioClip> clip);

        /** AudioTrack::replaceClipAudioFile. */
        bool replaceClipAudioFile (const juce::String& clipId, std::shared_ptr<AudioFile> file,
                                   const juce::String& audioFileId, int64_t fileStartSample);

        /** AudioTrack::applyFadeInFromSelection and applyFadeOutFromSelection in ClipFade mode. */
        bool applyFadeInFromSelection (const juce::String& clipId, int64_t sessionSample);
        bool applyFadeOutFromSelection (const juce::String& clipId, int64_t sessionSample);

        /** AudioTrack::applyCrossfadeFromSelection. */
        bool applyCrossfadeFromSelection (const juce::String& leftClipId, const juce::String& rightClipId,
                                          int64_t cutSample, int64_t halfLengthSamples);

        /** AudioTrack::trimClipHead and trimClipTail. */
        void trimClipHead (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions);
        void trimClipTail (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions);

        /** Drops everything the write did: the track stays as it was and writeClips
            returns false. */
        void abandon() noexcept { abandoned = true; }

    private:
        friend class AudioTrack;
        ClipWriter (AudioTrack& t, audiotrack::TrackContentDraft& d) noexcept
            : track (t), trackClips (t.clips), draft (d)
        {
        }

        /** A trim step; the first step of a write finds its clips as the track's own trims do. */
        void trimStep (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions, bool headSide);

        AudioTrack& track;
        const std::vector<std::shared_ptr<AudioClip>>& trackClips;
        audiotrack::TrackContentDraft& draft;
        bool abandoned = false;
    };

    /** The one way to write clip fields from outside the track: the write runs on a draft
        off the lock, and whatever it changed is committed like any track operation
        (crossfades pruned, one lock hold, listeners told unless notifyListeners is false).
        The write must not call an operation of this track: that operation is refused (a
        log line) instead of spinning on the lock. Returns whether the track changed;
        false, running nothing, when this thread is already writing the track. */
    bool writeClips (const std::function<void (ClipWriter&)>& write, bool notifyListeners = true);

    /** Re-points one clip to another source; positions, fades and gain stay. False, changing
        nothing, when no clip has the id or a non-empty audio-file id is not a well-formed
        stored id (storedIds::isWellFormed). An empty audio-file id keeps the clip's old one. */
    bool replaceClipAudioFile (const juce::String& clipId, std::shared_ptr<AudioFile> file,
                               const juce::String& audioFileId, int64_t fileStartSample);

    /** Resets one clip's gain envelope to neutral. False when no clip has the id. */
    bool resetClipGain (const juce::String& clipId);

    /** Replaces both lists after a move and repairs the crossfades of the moved clips. */
    void restoreMovedContent (std::vector<std::shared_ptr<AudioClip>> newClips,
                              std::vector<TrackCrossfade> newCrossfades, const std::vector<juce::String>& movedClipIds);

    /** Splits every clip that strictly contains the sample; each right part follows its
        left part in the list. True when anything was split. */
    bool splitClipsAtSample (int64_t sessionSample);

    /** Joins neighbouring pieces of one recording whose seam lies in [start, end]. */
    bool healClipsInRange (int64_t start, int64_t end);

    /** Trims the outermost clips that reach outside [start, end). */
    void trimIntersectingClipsToRange (int64_t start, int64_t end);

    /** Keeps only the parts of clips inside [start, end). */
    void trimClipsToRange (int64_t start, int64_t end);

    /** Trims one clip, then applies the overwrite rule and repairs its crossfades. */
    void trimClipHead (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions);
    void trimClipTail (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions);

    /** Trims one clip without the overwrite rule or crossfade repair. */
    void previewTrimClipHead (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions);
    void previewTrimClipTail (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions);

    //==============================================================================
    // Crossfades. Message thread only.

    /** 0 when the crossfade is valid on this track, else the first failing reason code. */
    int validateCrossfade (const TrackCrossfade& crossfade) const;

    /** Imposes the crossfade's geometry on its two clips. */
    bool realizeCrossfadeGeometry (const TrackCrossfade& crossfade);

    /** Adds the crossfade, replacing any with its id or its clip pair. */
    bool addOrUpdateCrossfade (TrackCrossfade crossfade);
    /** Adds each crossfade in turn as addOrUpdateCrossfade would, in one commit. Returns
        whether the track changed. */
    bool addOrUpdateCrossfades (std::vector<TrackCrossfade> toAdd);

    /** Moves a crossfade's cut, clamped into its bounds. */
    bool moveCrossfadeCut (const juce::String& crossfadeId, int64_t newCutSample);
    /** Moves several cuts, (crossfade id, new cut) each in turn as moveCrossfadeCut would,
        in one commit. Returns whether any moved. */
    bool moveCrossfadeCuts (const std::vector<std::pair<juce::String, int64_t>>& moves);

    /** Changes a crossfade's half length. */
    bool trimCrossfade (const juce::String& crossfadeId, int64_t newHalfLengthSamples);

    bool removeCrossfadeById (const juce::String& crossfadeId);
    /** Removes every crossfade whose id is listed, in one commit. Returns whether any was
        removed. */
    bool removeCrossfadesByIds (const std::vector<juce::String>& crossfadeIds);
    bool removeCrossfadeForClipPair (const juce::String& leftClipId, const juce::String& rightClipId);
    void clearCrossfades();
    void replaceCrossfades (std::vector<TrackCrossfade> newCrossfades);

    /** Removes every crossfade that validateCrossfade refuses, keeping the others' order. */
    void pruneInvalidCrossfades();
    /** Indexes every crossfade under its left and right clip ids (later ones win). */
    void rebuildCrossfadeIndex();

    TrackCrossfade* findCrossfadeById (const juce::String& crossfadeId);
    const TrackCrossfade* findCrossfadeById (const juce::String& crossfadeId) const;
    TrackCrossfade* findCrossfadeForClipPair (const juce::String& leftClipId, const juce::String& rightClipId);
    const TrackCrossfade* findCrossfadeForClipPair (const juce::String& leftClipId,
                                                    const juce::String& rightClipId) const;
    /** From the index: a crossfade the clip takes part in, or null. */
    const TrackCrossfade* findCrossfadeForClip (const juce::String& clipId) const;

    /** Repairs the crossfades of clips that were moved. Does not notify. */
    bool reconcileCrossfadesTouchingClipSet (const std::unordered_set<juce::String>& clipIds);
    /** The same from a list of ids; notifies when anything was involved. */
    bool reconcileCrossfadesTouchingClips (const std::vector<juce::String>& clipIds);

    /** A fade-in ending at the sample (or a crossfade trim, by mode). */
    bool applyFadeInFromSelection (const juce::String& clipId, int64_t sessionSample, FadeApplicationMode mode);
    /** A fade-out starting at the sample (or a crossfade trim, by mode). */
    bool applyFadeOutFromSelection (const juce::String& clipId, int64_t sessionSample, FadeApplicationMode mode);
    /** A ConstantPower crossfade between two clips (reusing the pair's existing id). */
    bool applyCrossfadeFromSelection (const juce::String& leftClipId, const juce::String& rightClipId,
                                      int64_t cutSample, int64_t halfLengthSamples);

    //==============================================================================
    // Range deletion. Message thread only.

    /** Cuts [start, end) out of every clip, keeping the crossfades consistent. */
    void deleteClipsInRange (int64_t start, int64_t end);
    /** Removes whole clips; crossfades with one surviving clip become plain fades. */
    void deleteClipsByIds (const std::vector<juce::String>& clipIds);

    //==============================================================================
    // Rendering.

    /** The memory a block's render read outside the buffers: the track's clip tables and
        what the clips it played point at. The next block mostly reads the same, so a
        caller rendering many tracks in turn can start loading one track's while the one
        before renders. The addresses may be stale by then (freed or reused): they are only
        ever prefetched, never read. Render worker; no allocation. */
    class RenderFootprint
    {
    public:
        /** Forgets every noted span. */
        void clear() noexcept { count = 0; }

        /** Notes [start, start + bytes), at most maxSpanBytes of it; nothing once full. */
        void note (const void* start, size_t bytes) noexcept;

        /** Starts loading every cache line of the noted spans. Changes nothing. */
        void prefetch() const noexcept;

        int getSpanCount() const noexcept { return count; }

        static constexpr int maxSpans = 24;
        static constexpr size_t maxSpanBytes = 512;

    private:
        std::array<std::pair<const char*, size_t>, maxSpans> spans {};
        int count = 0;
    };

    /** Adds the track's clips for [blockStart, blockStart + output samples) into the
        output (clearing it first). Render worker: tries the lock once and renders
        silence for this track when it is busy; never allocates once the scratch buffer
        is large enough. footprint (optional) is cleared and then notes what the render
        read (see RenderFootprint). */
    void renderInto (juce::AudioBuffer<float>& output, juce::AudioBuffer<float>& scratch, int64_t blockStart,
                     bool applyClipGain, RenderFootprint* footprint = nullptr) const;

    /** The same with a scratch buffer made for the call (allocates). */
    void renderInto (juce::AudioBuffer<float>& output, int64_t blockStart, bool applyClipGain) const;

    /** The offline form: waits for the lock instead of skipping the block, so that no
        block of a rendered file is lost to an edit made at the same time. Offline render
        threads only. */
    void renderIntoWaitingForLock (juce::AudioBuffer<float>& output, juce::AudioBuffer<float>& scratch,
                                   int64_t blockStart, bool applyClipGain) const;

    /** Where a clip sounds: its own range [first, end), widened over the part of its
        crossfades outside it. Any thread. */
    static std::pair<int64_t, int64_t> soundingRangeOf (const AudioClip& clip,
                                                        const ClipCrossfadeContext& context) noexcept;

private:
    //==============================================================================
    std::vector<std::shared_ptr<AudioClip>> clips;
    std::vector<TrackCrossfade> crossfades;
    std::unordered_map<juce::String, TrackCrossfade*> crossfadeByClipId;
    /** Per entry of clips, its crossfades (pointers into crossfades), found when the lists
        are installed, so that rendering looks no clip id up. */
    std::vector<ClipCrossfadeContext> crossfadesByClipPosition;
    /** Per entry of clips, the session samples [first, end) where it sounds, found with
        its crossfades: a block passes the clips it does not reach without reading them
        (hundreds of tracks of many clips would otherwise fetch every clip from memory
        for every block). */
    std::vector<std::pair<int64_t, int64_t>> soundingRangeByClipPosition;
    /** No entry of soundingRangeByClipPosition is longer: found when the table is made
        whole, raised by the patches (never lowered by them). Message thread only. */
    int64_t longestSoundingRange = 0;
    /** The first position of each clip id in clips, so that an edit finds its clips
        without a pass over the list; commits that insert or erase clips tell it what
        moved. Message thread only. */
    ClipPositionIndex clipIndex;
    /** Where each crossfade lies by its id and by its clips, so that an edit and its commit
        find the crossfades they change without a pass; message thread only. */
    TrackCrossfadeIndex crossfadeIndex {crossfades, clips, clipIndex, crossfadesByClipPosition};

    /** The buffers an edit that inserts or erases clips makes the new list and tables in,
        off the lock, before swapping them with the track's; message thread only. The spare
        list holds the same clips as clips while spareClipsInSync, so that it is patched
        rather than copied (a list installed whole clears it); the tables likewise while
        spareTablesInSync. */
    std::vector<std::shared_ptr<AudioClip>> spareClips;
    bool spareClipsInSync = false;
    /** Whether every entry of clips is a clip and they lie in time order (by start, then
        end): then a clip's place in time order is its position, and an edit that keeps
        the order only near the clips it changed keeps it everywhere. Found when a list is
        installed whole, kept by the patches; message thread only. */
    bool clipsInTimeOrder = false;
    std::vector<ClipCrossfadeContext> spareContexts;
    std::vector<std::pair<int64_t, int64_t>> spareRanges;
    /** The spare tables hold what the track's do, so that an insert or erase patches them
        instead of copying them: set by such an edit, which patches the old tables once
        swapped out as it did the new ones; cleared by any other change of the tables. */
    bool spareTablesInSync = false;

    juce::ListenerList<Listener> listeners;
    mutable juce::SpinLock clipsLock;
    AudioTrackContentRecorder* contentRecorder = nullptr;

    /** A stretch of a list that a commit changes: at `position`, `replaced` entries give way
        to `inserted`. */
    struct Stretch
    {
        size_t position = 0, replaced = 0, inserted = 0;
    };

    /** Tells the recorder, if any, what a commit is about to swap in. */
    void tellRecorder (const Stretch& clipStretch, const Stretch& crossfadeStretch);

    /** The stretch of the crossfade list that differs between the track's list and the
        draft's: O(C). */
    Stretch crossfadeStretchOf (audiotrack::TrackContentDraft& draft) const;

    /** Renders with the lock already held; footprint may be null. */
    void renderLocked (juce::AudioBuffer<float>& output, juce::AudioBuffer<float>& scratch, int64_t blockStart,
                       bool applyClipGain, RenderFootprint* footprint) const;

    //==============================================================================
    // Editing internals. An edit is prepared on a draft off the lock and swapped in by
    // commitEdit, which holds the lock only for the swap.

    /** Measures one hold of clipsLock for the installed probe, if any: made right after
        the lock is taken, destroyed right before it is released. */
    class LockHoldTimer
    {
    public:
        LockHoldTimer() noexcept;
        ~LockHoldTimer();

    private:
        LockHoldProbe* probe;
        int64_t startNanoseconds = 0;
        JUCE_DECLARE_NON_COPYABLE (LockHoldTimer)
    };

    /** A draft of the track's content as it is: the track's clips and crossfades
        themselves, of which the edit asks the draft's writable forms for those it changes.
        It records what the edit changes; it copies a list only when the edit asks for the
        whole of it. */
    audiotrack::TrackContentDraft beginEdit() const;

    enum class Notify
    {
        whenChanged, ///< tell the listeners when the track changed
        always,      ///< tell them in any case
        never        ///< the caller does not notify
    };

    /** Drops the draft's invalid crossfades (the only pruning of an edit), indexes the
        crossfades, and when the draft differs from the track swaps it in: under the lock
        only the lists, the index and the content of each changed clip (which keeps its
        identity) are exchanged; what they replace is freed after the lock is released.
        Returns whether the track changed; false, changing nothing, when this thread is
        already writing the track (ClipLockScope). */
    bool commitEdit (audiotrack::TrackContentDraft& draft, Notify notify = Notify::whenChanged);

    /** commitEdit for an operation that reports its own success: true unless the commit
        was refused, whether or not the track changed. */
    bool commitSucceeded (audiotrack::TrackContentDraft& draft, Notify notify = Notify::whenChanged);

    /** The body of both: `refused` tells a refused commit from one that changed nothing. */
    bool commitEdit (audiotrack::TrackContentDraft& draft, Notify notify, bool& refused);

    /** The commit of a draft that recorded its changes: the lists and per-position tables
        are patched under the lock where the splices and stand-ins say, the clips that
        leave are freed after it. Nothing, changing nothing, when the draft cannot be
        applied so (then it is installed whole). */
    std::optional<bool> commitPatch (audiotrack::TrackContentDraft& draft, bool sameCrossfades, Notify notify,
                                     bool& refused);

    /** Installs a draft that keeps the list's layout and ids: the changed clips' contents,
        the crossfades when they changed, and the tables at the touched positions. False
        when the commit was refused. */
    bool installKeepingLayout (audiotrack::TrackContentDraft& draft,
                               const std::vector<std::pair<AudioClip*, AudioClip*>>& contentSwaps,
                               std::vector<size_t> touched, bool sameCrossfades,
                               const std::vector<size_t>* crossfadesChangedInPlace = nullptr);

    /** When the draft's crossfades are the track's with the same ids and clip pairs in the
        same order, the indices of those whose other fields changed; else nothing.
        O(changed) while the draft shares the track's list, else O(C). */
    std::optional<std::vector<size_t>> crossfadesChangedInPlace (const audiotrack::TrackContentDraft& draft) const;

    /** Drops the draft's invalid crossfades judging only those the edit can have made
        invalid: the changed crossfades and those of the changed, erased and inserted clips
        and of the clips beside each splice. Applies to a draft that changed crossfades in
        place and clips in place or by a few splices that do not meet (the clips they bring
        carry ids of their own, time order kept around every change), on a track in time
        order whose ids are unique and whose crossfades all passed at their commit; false,
        changing nothing, for any other draft. O(changes) plus O(C) once a crossfade fails. */
    bool pruneCrossfadesOfEditedClips (audiotrack::TrackContentDraft& draft) const;

    /** Clears clipsInTimeOrder unless the entry at `position` of clips and its neighbours
        are clips in time order. */
    void keepTimeOrderAround (size_t position);

    /** The sounding ranges with what bounds a search in them. Message thread only. */
    audiotrack::SoundingRangeTable soundingRanges() const noexcept;

    /** The position of the first clip with the id, or null. O(1). Message thread only. */
    std::optional<size_t> positionOfClip (const juce::String& clipId) const;

    /** The first clip with the id, or null. O(1). Message thread only. */
    std::shared_ptr<AudioClip> findClip (const juce::String& clipId) const;

    /** Gives the clip's fade-in (or fade-out) the length, keeping its curve, and drops the
        crossfades on that side, clearing the partner's facing fade; notifies and returns
        true unless nothing changed. */
    bool setFadeDroppingCrossfades (const juce::String& clipId, bool fadeIn, int64_t newLength);

    /** The body of the four clip trims: trims the first clip with the id and, for the
        editing trims, applies the overwrite rule and repairs the clip's crossfades.
        Notifies when anything changed. */
    void trimClip (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions, bool headSide,
                   bool resolveOverlaps);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrack)
};

//==============================================================================
/** The overwrite rule: the list that results from placing the clip with the given id over
    [start, end). Other clips are trimmed, cut in three or dropped; the given clip and the
    protected ids stay unchanged; list order is kept. Message thread only. */
std::vector<std::shared_ptr<AudioClip>> resolveOverlapWithClip (std::vector<std::shared_ptr<AudioClip>> clips,
                                                                const juce::String& clipId, int64_t start, int64_t end,
                                                                const std::unordered_set<juce::String>& protectedIds);

/** The range (lowest cut, highest cut) in which the crossfade's cut may lie so that both
    clips' sources cover the whole crossfade region; empty when there is none. */
std::optional<std::pair<int64_t, int64_t>> resolveCrossfadeCutBounds (const AudioTrack& track,
                                                                      const TrackCrossfade& crossfade);
