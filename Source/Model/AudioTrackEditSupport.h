#pragma once

#include "Model/AudioClip.h"
#include "Model/ClipGainEnvelope.h"
#include "Model/ClipPositionIndex.h"
#include "Model/Fade.h"
#include "Model/TrackCrossfade.h"
#include "Model/TrackCrossfadeIndex.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class AudioFile;

// Internals shared by the clip-editing, crossfade and range-deletion code of AudioTrack.
// Message thread only. The functions that change a clip must run while the owning track's
// clip lock is held (when the clip lies in a track's list); none of them takes the lock.
namespace audiotrack
{
/** The non-empty ids of the list, each once. */
std::unordered_set<juce::String> nonEmptyIds (const std::vector<juce::String>& ids);

/** The first non-null clip in list order with the id, or null. */
std::shared_ptr<AudioClip> findFirstClip (const std::vector<std::shared_ptr<AudioClip>>& clips,
                                          const juce::String& clipId);

/** Sets the fade-in length to 0 when it is positive, keeping its curve and exponent. */
void clearFadeIn (AudioClip& clip);
/** Sets the fade-out length to 0 when it is positive, keeping its curve and exponent. */
void clearFadeOut (AudioClip& clip);

/** The clip's end can be set to `end` exactly: it lies after the start and the source has a
    sample at end - 1 (without a source: end does not lie after the clip's end). */
bool canSetClipEndSampleExactly (const AudioClip& clip, int64_t end);
/** The clip's start can be set to `start` exactly: it lies before the end and the source
    position of start is not negative. */
bool canSetClipStartSampleExactly (const AudioClip& clip, int64_t start);

/** Turns a crossfade that is being dropped into ordinary fades of min(length, half) with its
    curve: a fade-out on the left clip and a fade-in on the right clip (either may be null). */
void applyCrossfadeAsBoundaryFades (AudioClip* left, AudioClip* right, const TrackCrossfade& crossfade);

/** Clears the clip's fade-in, then gives it a fade-in up to `to` (clamped to the clip's end)
    with the crossfade's curve when it fits beside the fade-out. Returns whether it was set. */
bool applyCrossfadeDerivedFadeIn (AudioClip& clip, int64_t to, const TrackCrossfade& crossfade);
/** Clears the clip's fade-out, then gives it a fade-out from `from` (clamped to the clip's
    start) with the crossfade's curve when it fits beside the fade-in. Returns whether it was set. */
bool applyCrossfadeDerivedFadeOut (AudioClip& clip, int64_t from, const TrackCrossfade& crossfade);

/** Where a clip's fades lie on the session timeline: the fade-in's end and the fade-out's
    start, with their curves. Taken before a clip is cut, so that each piece of it can keep
    the parts of the fades that fall inside the piece. */
struct ClipFadeMarks
{
    bool hasFadeIn = false;
    int64_t fadeInEnd = 0;
    FadeCurveType fadeInCurve = FadeCurveType::Linear;
    float fadeInExponent = 2.0f;

    bool hasFadeOut = false;
    int64_t fadeOutStart = 0;
    FadeCurveType fadeOutCurve = FadeCurveType::Linear;
    float fadeOutExponent = 2.0f;

    static ClipFadeMarks of (const AudioClip& clip);

    /** Gives a piece of the clip the parts of the former fades that fall inside it (each
        becoming a complete fade of the piece, shortened to fit); the other fades go. */
    void applyTo (AudioClip& piece, bool withFadeIn, bool withFadeOut) const;
};

/** Cuts the clip down to exactly [from, to), which must lie within it, whatever its fades
    and with or without a source: the source alignment stays, the gain points keep their
    session positions, and the fades are those of `marks` that fall inside (see
    ClipFadeMarks::applyTo). Range deletion and the overwrite rule remove exactly their
    range with it; the interactive trims keep AudioClip's own minimum-length rule. */
void cutClipToRange (AudioClip& clip, int64_t from, int64_t to, const ClipFadeMarks& marks, bool withFadeIn = true,
                     bool withFadeOut = true);

/** The same with the clip's own fades. */
void cutClipToRange (AudioClip& clip, int64_t from, int64_t to);

/** Equality of two ids; a copy shares its text, so that is compared by address first. */
inline bool sameId (const juce::String& a, const juce::String& b) noexcept
{
    return a.getCharPointer() == b.getCharPointer() || a == b;
}

/** Field-by-field equality of two crossfades (id, clip pair, cut, half length, curve). */
bool sameCrossfade (const TrackCrossfade& a, const TrackCrossfade& b) noexcept;

//==============================================================================
using ClipList = std::vector<std::shared_ptr<AudioClip>>;

/** A change of a track's clip list: at `position` of the track's list, `erased` entries
    give way to `inserted`, clips the edit made. */
struct ClipSplice
{
    size_t position = 0;
    size_t erased = 0;
    ClipList inserted;
};

/** A track's sounding ranges by list position, with what lets an edit find those that
    meet a stretch of time without a pass over them. */
struct SoundingRangeTable
{
    const std::vector<std::pair<int64_t, int64_t>>& byPosition;
    /** The track's clips, whose positions the table follows. */
    const ClipList& clips;
    /** Every entry of clips is a clip and they lie in time order (by start, then end). */
    bool clipsInTimeOrder = false;
    /** No range of the table is longer than this. */
    int64_t longestRange = 0;

    /** The positions [first, end) outside which no range [f, t) has f < to and t > from
        (it meets [from, to), or holds from when the two are equal): all of them, or, for
        clips in time order, those that start less than the longest range away, found by
        binary search (a range starts at most that far before its clip does). O(log N) then. */
    std::pair<size_t, size_t> positionsMeeting (int64_t from, int64_t to) const;
};

/** The crossfades of a draft. A draft begun from the track shares the track's list: the
    crossfades the edit changes in place (keeping their ids and clip pairs) get stand-ins,
    so that the commit compares and swaps in only those. An edit that adds, removes or
    reorders crossfades, or needs the whole list, asks all(), which makes it once (O(C));
    the commit then judges and installs it whole. */
class DraftCrossfades
{
public:
    /** Shares the track's list; the index finds its crossfades by id and by clip. */
    void share (const std::vector<TrackCrossfade>& trackCrossfades, const TrackCrossfadeIndex& index) noexcept;

    size_t size() const noexcept { return shared() ? trackList->size() : own.size(); }
    bool empty() const noexcept { return size() == 0; }

    /** The crossfade at an index of the draft's list. */
    const TrackCrossfade& operator[] (size_t index) const;

    /** The changeable form of the crossfade at an index: while the list is shared, a
        stand-in made on first use, whose id and clip pair the edit must keep. Valid until
        all(), set() or eraseAt(). */
    TrackCrossfade& writableAt (size_t index);

    /** The index of the first crossfade with the id, or nothing. O(1) while shared. */
    std::optional<size_t> findById (const juce::String& crossfadeId) const;

    /** The indices of the crossfades that name the clip on either side, in list order.
        O(1) while shared and the track's index can tell, else one pass. */
    std::vector<size_t> findByClip (const juce::String& clipId) const;

    /** The whole list, made on first use from the track's and the stand-ins (O(C)); the
        edit may then change it freely. */
    std::vector<TrackCrossfade>& all();

    /** Replaces the list with the given one. */
    void set (std::vector<TrackCrossfade> crossfades);

    /** Removes the entries at the indices (ascending), keeping the others' order. */
    void eraseAt (const std::vector<size_t>& indices);

    /** Whether the list is the track's, shared: then only the stand-ins differ from it. */
    bool shared() const noexcept { return trackList != nullptr; }

    /** While shared: the stand-ins by the index of the crossfade they stand for. */
    const std::map<size_t, TrackCrossfade>& getStandIns() const noexcept { return standIns; }

    /** Whether the list holds the same crossfades as the track's, field by field. O(C)
        once all() was made, else O(stand-ins). */
    bool sameAs (const std::vector<TrackCrossfade>& trackCrossfades) const;

private:
    const std::vector<TrackCrossfade>* trackList = nullptr;
    const TrackCrossfadeIndex* trackIndex = nullptr;
    std::map<size_t, TrackCrossfade> standIns;
    std::vector<TrackCrossfade> own;
};

/** A track's content while an edit is prepared: the track's clips, stand-ins for those the
    edit changes (same ids), the clips the edit makes, and the crossfades (shared with the
    track, see DraftCrossfades). The edit
    changes it freely on the message thread while the render worker goes on reading the
    track; the track then swaps it in under its lock (AudioTrack::commitEdit).

    A draft begun from the track does not copy its list: it records what the edit changed,
    the stand-ins and the splices (insertBefore, erase), so that the commit patches the
    track's list and tables by what moved. An edit that needs the whole list asks list(),
    which makes it once (O(N)); the commit then installs that list whole. */
struct TrackContentDraft
{
    DraftCrossfades crossfades;

    /** (stand-in, the track's clip it stands for), sorted by the stand-in's address. */
    std::vector<std::pair<std::shared_ptr<AudioClip>, std::shared_ptr<AudioClip>>> originals;

    /** The track's clip positions by id (checked against the track's list), or null for
        lists the draft did not take from the track. */
    const ClipPositionIndex* positionIndex = nullptr;

    /** The track's list when the draft began from the track, else null: then every clip of
        the draft is the edit's own. */
    const ClipList* trackClips = nullptr;

    /** Whether the commit puts the changed clips' stand-ins themselves in the list, as new
        clip objects, instead of handing their content over to the track's clips (which keep
        their identity): a restore builds new clips. */
    bool installStandIns = false;

    /** The draft's whole list: made on first use from the track's list, the stand-ins and
        the splices (O(N)); the edit may then change it freely. */
    ClipList& list();

    /** Replaces the draft's list with the given one (taken as it is). */
    void setList (ClipList clips);

    /** Whether list() was made (or set): the commit then installs it whole. */
    bool isListed() const noexcept { return listed; }

    /** The splices recorded while the draft is not listed, sorted by position. */
    std::vector<ClipSplice>& getSplices() noexcept { return splices; }

    /** Inserts a clip the edit made before the track's entry at `position` (after those
        inserted there before), or at the end for the track's list size. */
    void insertBefore (size_t position, std::shared_ptr<AudioClip> clip);

    /** Removes the track's entry at `position` from the draft. */
    void erase (size_t position);

    /** The track's clip the given draft clip stands for, or null for a clip the edit made. */
    std::shared_ptr<AudioClip> originalOf (const AudioClip* draftClip) const;

    /** The form of a clip of the draft that the edit may change: the clip itself when the
        edit made it or it already stands in for one of the track's clips; for a clip the
        track holds, a stand-in made on first use, which takes its place wherever the draft
        lists it (the track's clip stays as it is until the commit hands the content over). */
    std::shared_ptr<AudioClip> writable (std::shared_ptr<AudioClip> clip);

    /** writable of the track's clip at `position` of the track's list. */
    std::shared_ptr<AudioClip> writableAt (size_t position);

    /** writable of the first clip with the id, or null. */
    std::shared_ptr<AudioClip> findWritable (const juce::String& clipId);

    /** The first non-null clip of the draft's list with the id, or null: O(1) while the
        track's ids are unique, else one pass over the list. */
    std::shared_ptr<AudioClip> find (const juce::String& clipId);

    /** Where the track holds the original of a stand-in, when the edit found it by
        position; else nothing. */
    std::optional<size_t> knownPositionOf (const AudioClip* original) const;

    /** Whether the splices removed the track's entry at `position`. */
    bool erasedBySplice (size_t position) const;

    /** The stand-in of a track's clip, or null. */
    std::shared_ptr<AudioClip> standInFor (const AudioClip* original) const;

    /** The draft's clip at a position of the track's list (its stand-in, or the track's
        clip), for a draft without splices; from the list once it is made. */
    std::shared_ptr<AudioClip> clipAt (size_t position);

    /** Whether the track's index finds every clip by its id: no id is held twice. */
    bool hasIndexedUniqueIds() const;

private:
    /** Records a stand-in made for a track's clip. */
    std::shared_ptr<AudioClip> makeStandIn (std::shared_ptr<AudioClip> original, std::optional<size_t> position);

    struct StandIn
    {
        const AudioClip* original;
        std::shared_ptr<AudioClip> standIn;
        std::optional<size_t> position;
    };

    std::vector<StandIn> standInsByOriginal; ///< sorted by original address
    std::vector<ClipSplice> splices;
    ClipList ownList;
    bool listed = false;
};

/** Whether two clips hold the same content: id, source, positions, fades, gain points and
    the rest of what an edit or a snapshot can set. */
bool sameClipContent (const AudioClip& a, const AudioClip& b);

//==============================================================================
/** Judges crossfades against one clip list and one crossfade list, sorting and indexing
    them once: O(N log N) to build for N clips and crossfades, O(log N) per crossfade
    judged. The lists must not change while it is in use. */
class CrossfadeValidator
{
public:
    CrossfadeValidator (const ClipList& clips, const std::vector<TrackCrossfade>& crossfades);

    /** 0 when the crossfade is valid beside the lists, else the first failing reason code
        (AudioTrack::validateCrossfade). */
    int reasonFor (const TrackCrossfade& crossfade) const;

private:
    std::unordered_map<juce::String, size_t> lastTimeOrderIndex; // of the last clip with the id in time order
    std::unordered_map<juce::String, const AudioClip*> firstInList;
    std::vector<const TrackCrossfade*> byId, byPair;
};

/** A crossfade's own checks and those against its two clips, in CrossfadeValidator's
    order: `leftOrder` and `rightOrder` are the places in time order (by start, then end,
    ties in list order) of the last clip with each id (none when there is no such clip),
    `firstLeft` and `firstRight` the first such clips in list order. The checks against the
    other crossfades (an id or a pair used twice) are the caller's. 0 when it passes. */
int crossfadeReasonByClips (const TrackCrossfade& crossfade, std::optional<size_t> leftOrder,
                            std::optional<size_t> rightOrder, const AudioClip* firstLeft, const AudioClip* firstRight);

/** resolveCrossfadeCutBounds over a clip list. */
std::optional<std::pair<int64_t, int64_t>> cutBoundsInClips (const ClipList& clips, const TrackCrossfade& crossfade);

/** The same from the two clips themselves (either may be null). */
std::optional<std::pair<int64_t, int64_t>> cutBoundsOfClips (const AudioClip* left, const AudioClip* right,
                                                             int64_t halfLength);

/** Imposes the crossfade's geometry on its two clips of the draft, all or nothing: the
    trims are tried on stand-in clips first, so a false result leaves both untouched.
    `clipsChanged` (optional) tells whether a clip was changed. */
bool realizeGeometryInDraft (TrackContentDraft& draft, const TrackCrossfade& crossfade, bool* clipsChanged = nullptr);

/** Repairs the crossfades of clips that were moved; true when one involved them. */
bool reconcileMovedClipsInDraft (TrackContentDraft& draft, const std::unordered_set<juce::String>& clipIds);

/** Repairs the crossfades of one clip after its head (or tail) was trimmed. */
void reconcileTrimmedClipInDraft (TrackContentDraft& draft, const juce::String& clipId, bool headSide);

/** AudioTrack::addOrUpdateCrossfade on a draft: false, changing nothing, when the crossfade
    is not valid beside the draft's lists or its geometry cannot be imposed. O(N log N). */
bool addOrUpdateCrossfadeInDraft (TrackContentDraft& draft, TrackCrossfade crossfade);

/** Removes every crossfade that is not valid beside the others, keeping the order of the
    rest; each is judged against the list as it was. */
void pruneInvalidCrossfadesInDraft (TrackContentDraft& draft);

} // namespace audiotrack
