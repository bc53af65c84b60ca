#include "Model/AudioTrackEditSupport.h"

#include "Model/AudioFile.h"

#include <algorithm>
#include <limits>

namespace audiotrack
{
// Duplicates collapse in the set, and empty ids are dropped so that an unset id can never match a
// clip.
std::unordered_set<juce::String> nonEmptyIds (const std::vector<juce::String>& ids)
{
    std::unordered_set<juce::String> set;
    for (const auto& id : ids)
        if (id.isNotEmpty())
            set.insert (id);
    return set;
}

// Null entries are skipped, and when several clips share an id the one earliest in the list wins.
std::shared_ptr<AudioClip> findFirstClip (const std::vector<std::shared_ptr<AudioClip>>& clips,
                                          const juce::String& clipId)
{
    for (const auto& clip : clips)
        if (clip != nullptr && clip->getId() == clipId)
            return clip;

    return nullptr;
}

// Only the length goes to zero. The curve type and exponent are handed back unchanged, and a clip
// without a fade is not touched at all.
void clearFadeIn (AudioClip& clip)
{
    const auto& fade = clip.getFadeIn();
    if (fade.lengthSamples > 0)
        clip.setFadeInLength (0, fade.curveType, fade.curveExponent);
}

void clearFadeOut (AudioClip& clip)
{
    const auto& fade = clip.getFadeOut();
    if (fade.lengthSamples > 0)
        clip.setFadeOutLength (0, fade.curveType, fade.curveExponent);
}

// With a file, the limit is the audio left after the clip's file offset: file start 100 and
// session start 1000 allow an end of 1500 only if the file has at least 600 samples. Without a
// file the length of the source is unknown here, so the end may stay or move earlier but not
// later.
bool canSetClipEndSampleExactly (const AudioClip& clip, int64_t end)
{
    const auto start = clip.getSessionStartSample();
    if (end <= start)
        return false;

    if (const auto& file = clip.getAudioFile())
        return clip.getFileStartSample() + (end - start) <= file->getLengthInSamples();

    return end <= clip.getSessionEndSample();
}

// Moving the start moves the file offset by the same amount, and that offset may not go below
// zero. With file start 200 and session start 1000, a start of 800 is allowed (offset 0) and 799
// is not.
bool canSetClipStartSampleExactly (const AudioClip& clip, int64_t start)
{
    return start < clip.getSessionEndSample() &&
           clip.getFileStartSample() + (start - clip.getSessionStartSample()) >= 0;
}

// Each side gets a fade of half the crossfade's length, capped at the length of its clip. Either
// pointer may be null, in which case the other side is still handled. A half length below 1
// changes nothing.
void applyCrossfadeAsBoundaryFades (AudioClip* left, AudioClip* right, const TrackCrossfade& crossfade)
{
    const auto half = crossfade.getHalfLengthSamples();
    if (half < 1)
        return;

    if (left != nullptr && left->getClipLength() >= 1)
        left->setFadeOutLength (std::min (left->getClipLength(), half), crossfade.getCurveType(),
                                crossfade.getCurveExponent());

    if (right != nullptr && right->getClipLength() >= 1)
        right->setFadeInLength (std::min (right->getClipLength(), half), crossfade.getCurveType(),
                                crossfade.getCurveExponent());
}

// Fades in from the clip's start up to the session position given, or to the clip's end if that
// comes first. The old fade-in is cleared before any check, so it is gone even when the result is
// false.
bool applyCrossfadeDerivedFadeIn (AudioClip& clip, int64_t to, const TrackCrossfade& crossfade)
{
    clearFadeIn (clip);

    const auto start = clip.getSessionStartSample();
    const auto length = clip.getClipLength();
    const auto until = std::min (clip.getSessionEndSample(), to);
    const auto fadeOut = clip.getFadeOut().lengthSamples;

    // The two fades may touch but not overlap. A clip of 500 samples from 1000 with a target of
    // 1200 needs 200 samples, so a fade-out of 300 fits and one of 301 fails.
    if (until <= start || length <= 0 || (fadeOut >= 1 && fadeOut + (until - start) > length))
        return false;

    clip.setFadeInLength (until - start, crossfade.getCurveType(), crossfade.getCurveExponent());
    // The length is read back because the setter may refuse or adjust it; only an exact match
    // counts as success.
    return clip.getFadeIn().lengthSamples == until - start;
}

// Mirror of the fade-in version: the fade runs from the given session position, or from the clip's
// start if that is later, to the clip's end. The old fade-out is lost on failure too.
bool applyCrossfadeDerivedFadeOut (AudioClip& clip, int64_t from, const TrackCrossfade& crossfade)
{
    clearFadeOut (clip);

    const auto end = clip.getSessionEndSample();
    const auto length = clip.getClipLength();
    const auto since = std::max (clip.getSessionStartSample(), from);
    const auto fadeIn = clip.getFadeIn().lengthSamples;

    if (since >= end || length <= 0 || (fadeIn >= 1 && fadeIn + (end - since) > length))
        return false;

    clip.setFadeOutLength (end - since, crossfade.getCurveType(), crossfade.getCurveExponent());
    return clip.getFadeOut().lengthSamples == end - since;
}

// Records fades as session positions instead of lengths, so they keep their place on the timeline
// when the clip is cut. A fade-in of 100 on a clip starting at 1000 is stored as ending at 1100.
// Take the marks before the clip's bounds or fades change.
ClipFadeMarks ClipFadeMarks::of (const AudioClip& clip)
{
    ClipFadeMarks marks;

    if (const auto& fadeIn = clip.getFadeIn(); fadeIn.lengthSamples > 0)
    {
        marks.hasFadeIn = true;
        marks.fadeInEnd = clip.getSessionStartSample() + fadeIn.lengthSamples;
        marks.fadeInCurve = fadeIn.curveType;
        marks.fadeInExponent = fadeIn.curveExponent;
    }

    if (const auto& fadeOut = clip.getFadeOut(); fadeOut.lengthSamples > 0)
    {
        marks.hasFadeOut = true;
        marks.fadeOutStart = clip.getSessionEndSample() - fadeOut.lengthSamples;
        marks.fadeOutCurve = fadeOut.curveType;
        marks.fadeOutExponent = fadeOut.curveExponent;
    }

    return marks;
}

// Gives the piece whatever part of the marked fades falls inside it. With a fade-in ending at
// 1100, a piece starting at 1040 gets 60 samples and one starting at 1100 or later gets none. The
// flags let a caller leave out a side. Existing fades on the piece are removed in any case.
void ClipFadeMarks::applyTo (AudioClip& piece, bool withFadeIn, bool withFadeOut) const
{
    clearFadeIn (piece);
    clearFadeOut (piece);

    const auto start = piece.getSessionStartSample();
    const auto end = piece.getSessionEndSample();
    const auto length = end - start;
    if (length <= 0)
        return;

    int64_t fadeIn = 0;
    if (withFadeIn && hasFadeIn && start < fadeInEnd)
        fadeIn = std::min (fadeInEnd, end) - start;

    int64_t fadeOut = 0;
    if (withFadeOut && hasFadeOut && fadeOutStart < end)
        fadeOut = end - std::max (fadeOutStart, start);

    // When both fades do not fit, the fade-in keeps its length and the fade-out takes the rest.
    // For a piece from 1000 to 1200 with marks at 1100 and 1050, the lengths are 100 and 150, so
    // the fade-out shrinks to 100.
    if (fadeIn + fadeOut > length)
    {
        if (fadeIn > length)
        {
            fadeIn = length;
            fadeOut = 0;
        }
        else
        {
            fadeOut = length - fadeIn;
        }
    }

    if (fadeIn != 0)
        piece.setFadeInLength (fadeIn, fadeInCurve, fadeInExponent);
    if (fadeOut != 0)
        piece.setFadeOutLength (fadeOut, fadeOutCurve, fadeOutExponent);
}

// Trims the clip in place. The range is first clamped to the clip's bounds, so this can shorten a
// clip but never extend it, and a range that lies outside collapses to an empty one at the nearer
// edge.
void cutClipToRange (AudioClip& clip, int64_t from, int64_t to, const ClipFadeMarks& marks, bool withFadeIn,
                     bool withFadeOut)
{
    const auto start = clip.getSessionStartSample();
    const auto end = clip.getSessionEndSample();
    from = std::clamp (from, start, end);
    to = std::clamp (to, from, end);

    // The fades go first: a fade longer than the cut clip would be refused by its setter.
    clearFadeIn (clip);
    clearFadeOut (clip);

    // The file offset advances with the session start, which keeps the remaining audio at its old
    // place in time. A clip at 1000 with file start 200, cut to begin at 1300, reads from file
    // sample 500.
    if (from != start)
    {
        clip.setFileStartSample (clip.getFileStartSample() + (from - start));
        clip.setSessionStartSample (from);
    }

    if (to != end)
        clip.setSessionEndSample (to);

    marks.applyTo (clip, withFadeIn, withFadeOut);
}

// The marks are taken from the clip as an argument, so they are complete before the other overload
// clears the fades.
void cutClipToRange (AudioClip& clip, int64_t from, int64_t to)
{
    cutClipToRange (clip, from, to, ClipFadeMarks::of (clip));
}

// Compares by start, then by end, and answers true for two equal ranges. That suits checking that
// neighbours are in order, but it is not a strict ordering and must not be given to std::sort. A
// null on either side counts as out of order.
bool inTimeOrder (const AudioClip* a, const AudioClip* b) noexcept
{
    if (a == nullptr || b == nullptr)
        return false;
    if (a->getSessionStartSample() != b->getSessionStartSample())
        return a->getSessionStartSample() < b->getSessionStartSample();
    return a->getSessionEndSample() <= b->getSessionEndSample();
}

// Empty and reversed ranges have length 0. The subtraction can overflow only when the first value
// is negative, so that case is tested beforehand: from -10 to the maximum minus 5 would exceed the
// type and returns the maximum.
int64_t rangeLength (const std::pair<int64_t, int64_t>& range) noexcept
{
    if (range.second <= range.first)
        return 0;
    if (range.first < 0 && range.second > std::numeric_limits<int64_t>::max() + range.first)
        return std::numeric_limits<int64_t>::max();
    return range.second - range.first;
}

// Compares every field that sameAs must notice, the ids as well as the cut, length and curve.
bool sameCrossfade (const TrackCrossfade& a, const TrackCrossfade& b) noexcept
{
    return sameId (a.getId(), b.getId()) && sameId (a.getLeftClipId(), b.getLeftClipId()) &&
           sameId (a.getRightClipId(), b.getRightClipId()) && a.getCutSample() == b.getCutSample() &&
           a.getHalfLengthSamples() == b.getHalfLengthSamples() && a.getCurveType() == b.getCurveType() &&
           a.getCurveExponent() == b.getCurveExponent();
}

//==============================================================================
std::pair<size_t, size_t> SoundingRangeTable::positionsMeeting (int64_t from, int64_t to) const
{
    if (! clipsInTimeOrder || byPosition.size() != clips.size())
        return {0, byPosition.size()};

    // A range [f, t) that meets [from, to) belongs to a clip starting in [f, t): so after
    // from - longest and before to + longest. Saturating, for absurd values.
    constexpr auto lowest = std::numeric_limits<int64_t>::min(), highest = std::numeric_limits<int64_t>::max();
    const auto after = from < lowest + longestRange ? lowest : from - longestRange;
    const auto before = to > highest - longestRange ? highest : to + longestRange;

    // Dereferences without a check, so the search must only be reached when the list has no null
    // clips.
    const auto startsBefore = [] (const std::shared_ptr<AudioClip>& clip, int64_t sample)
    { return clip->getSessionStartSample() < sample; };
    const auto first = std::lower_bound (clips.begin(), clips.end(), after, startsBefore);
    const auto last = std::lower_bound (first, clips.end(), before, startsBefore);
    return {(size_t) (first - clips.begin()), (size_t) (last - clips.begin())};
}

//==============================================================================
void DraftCrossfades::share (const std::vector<TrackCrossfade>& trackCrossfades,
                             const TrackCrossfadeIndex& index) noexcept
{
    trackList = &trackCrossfades;
    trackIndex = &index;
    standIns.clear();
    splices.clear();
    own.clear();
}

// While shared, the count is the track's size plus what each splice inserts minus what it erases.
// No list is built for this.
size_t DraftCrossfades::size() const noexcept
{
    if (! shared())
        return own.size();
    auto count = trackList->size();
    for (const auto& splice : splices)
        count = count + splice.inserted.size() - splice.erased;
    return count;
}

// Counts erased and inserted entries together as a measure of how much the draft differs from the
// track. eraseAt uses it to decide when splicing stops paying off.
size_t DraftCrossfades::splicedEntries() const noexcept
{
    size_t count = 0;
    for (const auto& splice : splices)
        count += splice.erased + splice.inserted.size();
    return count;
}

// Maps a draft index to either a splice's inserted entry or a track index, and needs the splices
// ordered by position. With one splice at 3 that erases 2 and inserts 1, draft index 3 is the
// inserted entry; index 4 passes the splice with a shift of -1 and becomes track index 5.
DraftCrossfades::Place DraftCrossfades::locate (size_t draftIndex) const
{
    // The track's entries before a splice keep the shift of the splices before it; the
    // splice's own entries follow them.
    std::ptrdiff_t shift = 0;
    for (size_t k = 0; k < splices.size(); ++k)
    {
        const auto& splice = splices[k];
        const auto first = (std::ptrdiff_t) splice.position + shift;
        if ((std::ptrdiff_t) draftIndex < first)
            break;
        if ((std::ptrdiff_t) draftIndex < first + (std::ptrdiff_t) splice.inserted.size())
            return {true, k, (size_t) ((std::ptrdiff_t) draftIndex - first)};
        shift += (std::ptrdiff_t) splice.inserted.size() - (std::ptrdiff_t) splice.erased;
    }
    return {false, 0, (size_t) ((std::ptrdiff_t) draftIndex - shift)};
}

size_t DraftCrossfades::draftIndexOfTrackEntry (size_t trackIndexToFind) const
{
    return splicedPositionOf (splices, spliceShifts (splices), trackIndexToFind);
}

const TrackCrossfade& DraftCrossfades::atTrackIndex (size_t index) const
{
    jassert (shared());
    if (! standIns.empty())
        if (const auto found = standIns.find (index); found != standIns.end())
            return found->second;
    return (*trackList)[index];
}

const TrackCrossfade& DraftCrossfades::operator[] (size_t index) const
{
    if (! shared())
        return own[index];
    if (splices.empty())
        return atTrackIndex (index);
    const auto place = locate (index);
    return place.added ? splices[place.splice].inserted[place.index] : atTrackIndex (place.index);
}

TrackCrossfade& DraftCrossfades::writableAt (size_t index)
{
    if (! shared())
        return own[index];
    auto place = splices.empty() ? Place {false, 0, index} : locate (index);
    if (place.added)
        return splices[place.splice].inserted[place.index];
    jassert (place.index < trackList->size());
    return standIns.try_emplace (place.index, (*trackList)[place.index]).first->second;
}

// Returns the lowest draft index carrying the id, as a front-to-back scan would. The index finds
// the track's entry, and only the inserted entries need to be searched for an earlier one. Once
// the list is no longer shared, it is a plain scan.
std::optional<size_t> DraftCrossfades::findById (const juce::String& crossfadeId) const
{
    if (shared())
    {
        // Stand-ins keep their ids: the track's index answers while the list is shared.
        const auto held = trackIndex->findById (crossfadeId);
        if (splices.empty())
            return held;
        if (! held || ! erasesTrackIndex (*held))
        {
            std::optional<size_t> first;
            if (held)
                first = draftIndexOfTrackEntry (*held);
            const auto shifts = spliceShifts (splices);
            for (size_t k = 0; k < splices.size(); ++k)
                for (size_t j = 0; j < splices[k].inserted.size(); ++j)
                    if (splices[k].inserted[j].getId() == crossfadeId)
                    {
                        const auto at = (size_t) ((std::ptrdiff_t) splices[k].position + shifts[k]) + j;
                        if (! first || at < *first)
                            first = at;
                    }
            return first;
        }
        // The track's crossfade with the id is gone: another may still carry it.
    }

    for (size_t i = 0; i < size(); ++i)
        if ((*this)[i].getId() == crossfadeId)
            return i;
    return std::nullopt;
}

// Gives the draft indices of crossfades that have the clip on either side, in ascending order and
// without repeats, which is the form eraseAt asks for.
std::vector<size_t> DraftCrossfades::findByClip (const juce::String& clipId) const
{
    std::vector<size_t> found;
    if (shared())
        if (const auto ofClip = trackIndex->findByClip (clipId))
        {
            for (const auto& index : {ofClip->incoming, ofClip->outgoing})
                if (index && ! erasesTrackIndex (*index))
                    found.push_back (splices.empty() ? *index : draftIndexOfTrackEntry (*index));
            const auto shifts = spliceShifts (splices);
            for (size_t k = 0; k < splices.size(); ++k)
                for (size_t j = 0; j < splices[k].inserted.size(); ++j)
                    if (const auto& added = splices[k].inserted[j];
                        added.getLeftClipId() == clipId || added.getRightClipId() == clipId)
                        found.push_back ((size_t) ((std::ptrdiff_t) splices[k].position + shifts[k]) + j);
            // Track entries and inserted ones are gathered separately, so they need sorting. A
            // crossfade can also turn up twice if it is both the incoming and the outgoing one.
            std::sort (found.begin(), found.end());
            found.erase (std::unique (found.begin(), found.end()), found.end());
            return found;
        }

    for (size_t i = 0; i < size(); ++i)
        if (const auto& crossfade = (*this)[i];
            crossfade.getLeftClipId() == clipId || crossfade.getRightClipId() == clipId)
            found.push_back (i);
    return found;
}

// Ends the sharing: the merged entries move into the draft's own list in draft order, so indices
// obtained before stay valid. The caller may then change the list freely. Further calls just
// return it.
std::vector<TrackCrossfade>& DraftCrossfades::all()
{
    if (shared())
    {
        own.clear();
        own.reserve (size());
        size_t next = 0;
        const auto takeTrackEntriesUpTo = [this, &next] (size_t end)
        {
            for (; next < end; ++next)
            {
                const auto standIn = standIns.find (next);
                own.push_back (standIn != standIns.end() ? std::move (standIn->second) : (*trackList)[next]);
            }
        };
        for (auto& splice : splices)
        {
            takeTrackEntriesUpTo (splice.position);
            for (auto& added : splice.inserted)
                own.push_back (std::move (added));
            // Resuming after the erased stretch is what leaves those track entries out.
            next = splice.position + splice.erased;
        }
        takeTrackEntriesUpTo (trackList->size());
        standIns.clear();
        splices.clear();
        // Must come last, since the merge above still reads the track's list.
        trackList = nullptr;
    }
    return own;
}

void DraftCrossfades::set (std::vector<TrackCrossfade> crossfades)
{
    own = std::move (crossfades);
    standIns.clear();
    splices.clear();
    trackList = nullptr;
}

// Expects ascending draft indices. A small number is recorded as splices so the track's list stays
// shared; beyond the limit the full list is built and compacted instead.
void DraftCrossfades::eraseAt (const std::vector<size_t>& indices)
{
    if (indices.empty())
        return;
    jassert (std::is_sorted (indices.begin(), indices.end()));

    if (shared() && splicedEntries() + indices.size() <= maxSplicedEntries)
    {
        // From the last: erasing an entry moves the indices of those after it.
        std::vector<size_t> trackIndices;
        std::vector<std::pair<size_t, size_t>> added;
        for (const auto index : indices)
        {
            // All indices are translated before anything is erased, because they refer to the
            // draft as it stands now.
            const auto place = splices.empty() ? Place {false, 0, index} : locate (index);
            if (place.added)
                added.emplace_back (place.splice, place.index);
            else
                trackIndices.push_back (place.index);
        }
        eraseTrackEntries (trackIndices, std::move (added));
        return;
    }

    // Survivors slide down over the gaps in one pass. Erasing 1 and 3 from five entries moves 2 to
    // slot 1 and 4 to slot 2, then cuts the tail from slot 3. Repeated indices are consumed
    // together and erase once.
    auto& list = all();
    size_t kept = 0;
    for (size_t i = 0, next = 0; i < list.size(); ++i)
    {
        if (next < indices.size() && indices[next] == i)
        {
            while (next < indices.size() && indices[next] == i)
                ++next;
            continue;
        }
        if (kept != i)
            list[kept] = std::move (list[i]);
        ++kept;
    }
    list.erase (list.begin() + (std::ptrdiff_t) kept, list.end());
}

// Track indices name entries of the track's list, while each pair names a splice and an entry
// inserted by it.
void DraftCrossfades::eraseTrackEntries (const std::vector<size_t>& trackIndices,
                                         std::vector<std::pair<size_t, size_t>> addedEntries)
{
    jassert (shared());
    // The added entries go first, from the last of each splice, while the splices stand.
    std::sort (addedEntries.begin(), addedEntries.end());
    addedEntries.erase (std::unique (addedEntries.begin(), addedEntries.end()), addedEntries.end());
    for (auto entry = addedEntries.rbegin(); entry != addedEntries.rend(); ++entry)
    {
        auto& inserted = splices[entry->first].inserted;
        inserted.erase (inserted.begin() + (std::ptrdiff_t) entry->second);
    }
    // Emptied splices are dropped only now, since removing one earlier would shift the splice
    // numbers held in the pairs.
    std::erase_if (splices,
                   [] (const CrossfadeSplice& splice) { return splice.erased == 0 && splice.inserted.empty(); });

    for (const auto index : trackIndices)
    {
        standIns.erase (index);
        spliceErase (splices, index);
    }
}

// The position counts in the track's list, whatever has been spliced already. The track's size is
// allowed and appends at the end.
void DraftCrossfades::insertBefore (size_t trackPosition, TrackCrossfade crossfade)
{
    jassert (shared() && trackPosition <= trackList->size());
    spliceInsertBefore (splices, trackPosition, std::move (crossfade));
}

bool DraftCrossfades::sameAs (const std::vector<TrackCrossfade>& trackCrossfades) const
{
    if (shared() && trackList == &trackCrossfades)
    {
        if (! std::all_of (standIns.begin(), standIns.end(),
                           [&trackCrossfades] (const auto& entry)
                           { return sameCrossfade (entry.second, trackCrossfades[entry.first]); }))
            return false;
        if (splices.empty())
            return true;
        if (size() != trackCrossfades.size())
            return false;
        // The splices shift nothing once they add as many as they remove: only the stretch
        // from the first splice to the end of the last can differ.
        const auto first = splices.front().position;
        // The stretch is counted in track positions and covers at least one entry for a pure
        // insertion. Erasing at 3 and inserting before 7 leaves positions 3 to 7 to compare; from
        // 8 on, both lists line up again.
        const auto end = std::max (splices.back().position + splices.back().erased, splices.back().position + 1);
        for (auto i = first; i < std::min (end, trackCrossfades.size()); ++i)
            if (! sameCrossfade ((*this)[i], trackCrossfades[i]))
                return false;
        return true;
    }

    if (size() != trackCrossfades.size())
        return false;
    for (size_t i = 0; i < trackCrossfades.size(); ++i)
        if (! sameCrossfade ((*this)[i], trackCrossfades[i]))
            return false;
    return true;
}

//==============================================================================
std::shared_ptr<AudioClip> TrackContentDraft::originalOf (const AudioClip* draftClip) const
{
    const auto found = std::lower_bound (originals.begin(), originals.end(), draftClip,
                                         [] (const auto& entry, const AudioClip* c) { return entry.first.get() < c; });
    return found != originals.end() && found->first.get() == draftClip ? found->second : nullptr;
}

// The reverse lookup, in a table sorted by the original's address. It holds raw pointers, which
// stay valid because the originals table shares ownership of the same clips.
std::shared_ptr<AudioClip> TrackContentDraft::standInFor (const AudioClip* original) const
{
    const auto found = std::lower_bound (standInsByOriginal.begin(), standInsByOriginal.end(), original,
                                         [] (const StandIn& entry, const AudioClip* c) { return entry.original < c; });
    return found != standInsByOriginal.end() && found->original == original ? found->standIn : nullptr;
}

std::optional<size_t> TrackContentDraft::knownPositionOf (const AudioClip* original) const
{
    const auto found = std::lower_bound (standInsByOriginal.begin(), standInsByOriginal.end(), original,
                                         [] (const StandIn& entry, const AudioClip* c) { return entry.original < c; });
    return found != standInsByOriginal.end() && found->original == original ? found->position : std::nullopt;
}

bool TrackContentDraft::erasedBySplice (size_t position) const
{
    return spliceErases (splices, position);
}

ClipList& TrackContentDraft::list()
{
    if (listed)
        return ownList;
    listed = true;
    if (trackClips == nullptr)
        return ownList;

    auto size = trackClips->size();
    for (const auto& splice : splices)
        size = size + splice.inserted.size() - splice.erased;
    ownList.reserve (size);

    const auto take = [this] (const std::shared_ptr<AudioClip>& clip)
    {
        if (clip != nullptr && ! standInsByOriginal.empty())
            if (auto standIn = standInFor (clip.get()))
                return ownList.push_back (std::move (standIn));
        ownList.push_back (clip);
    };

    size_t next = 0;
    for (auto& splice : splices)
    {
        for (; next < splice.position; ++next)
            take ((*trackClips)[next]);
        for (auto& clip : splice.inserted)
            ownList.push_back (std::move (clip));
        next = splice.position + splice.erased;
    }
    for (; next < trackClips->size(); ++next)
        take ((*trackClips)[next]);

    splices.clear();
    return ownList;
}

void TrackContentDraft::setList (ClipList clips)
{
    ownList = std::move (clips);
    listed = true;
    splices.clear();
}

// Positions refer to the track's list and do not shift as splices are added. This holds for erase
// as well.
void TrackContentDraft::insertBefore (size_t position, std::shared_ptr<AudioClip> clip)
{
    jassert (! listed && trackClips != nullptr && position <= trackClips->size());
    spliceInsertBefore (splices, position, std::move (clip));
}

void TrackContentDraft::erase (size_t position)
{
    jassert (! listed && trackClips != nullptr && position < trackClips->size());
    spliceErase (splices, position);
}

// May build the list as a side effect when the track's ids are not indexed as unique, since only a
// full scan then finds the first match.
std::shared_ptr<AudioClip> TrackContentDraft::find (const juce::String& clipId)
{
    const bool indexed = positionIndex != nullptr && trackClips != nullptr && positionIndex->idsUnique (*trackClips);

    // With every id held once by the track, a hit where the track held the id is the first
    // one: the clips an edit makes carry new ids.
    if (listed)
    {
        // The list may have shifted since the index was made, so the position is only a hint and
        // the id is checked again before it is trusted.
        if (indexed)
            if (const auto at = positionIndex->find (clipId, *trackClips); at && *at < ownList.size())
                if (const auto& clip = ownList[*at]; clip != nullptr && clip->getId() == clipId)
                    return clip;

        return findFirstClip (ownList, clipId);
    }

    if (trackClips == nullptr)
        return nullptr;
    if (! indexed)
        return findFirstClip (list(), clipId);

    const auto at = positionIndex->find (clipId, *trackClips);
    // Entries inserted at or before the track's own hit come first in draft order, so they are
    // searched first. With no hit in the track, every splice is searched.
    for (const auto& splice : splices)
    {
        if (at && splice.position > *at)
            break;
        for (const auto& clip : splice.inserted)
            if (clip != nullptr && clip->getId() == clipId)
                return clip;
    }
    if (! at || erasedBySplice (*at))
        return nullptr;

    const auto& held = (*trackClips)[*at];
    auto standIn = standInFor (held.get());
    if (standIn == nullptr)
        return held;
    // A stand-in whose id the edit changed is no longer found under the old one.
    return standIn->getId() == clipId ? standIn : findFirstClip (list(), clipId);
}

std::shared_ptr<AudioClip> TrackContentDraft::makeStandIn (std::shared_ptr<AudioClip> original,
                                                           std::optional<size_t> position)
{
    auto standIn = original->duplicateForEdit();
    if (listed)
    {
        // An already built list still contains the original and has to be switched over. The known
        // position saves a search, but only if the original is still there; otherwise each
        // occurrence is replaced.
        if (position && *position < ownList.size() && ownList[*position] == original)
            ownList[*position] = standIn;
        else
            for (auto& entry : ownList)
                if (entry == original)
                    entry = standIn;
    }

    // Both inserts go to the sorted place, as the lookups rely on binary search. The original is
    // moved from only in the second, after its address has been stored.
    const auto byOriginal = std::lower_bound (standInsByOriginal.begin(), standInsByOriginal.end(), original.get(),
                                              [] (const StandIn& entry, const AudioClip* c) { return entry.original < c; });
    standInsByOriginal.insert (byOriginal, StandIn {original.get(), standIn, position});

    const auto at = std::lower_bound (originals.begin(), originals.end(), standIn.get(),
                                      [] (const auto& entry, const AudioClip* c) { return entry.first.get() < c; });
    originals.emplace (at, standIn, std::move (original));
    return standIn;
}

std::shared_ptr<AudioClip> TrackContentDraft::writable (std::shared_ptr<AudioClip> clip)
{
    if (clip == nullptr || trackClips == nullptr || originalOf (clip.get()) != nullptr)
        return clip;
    if (auto standIn = standInFor (clip.get()))
        return standIn;

    // A clip the track does not hold is the edit's own.
    std::optional<size_t> position;
    bool held = false;
    if (positionIndex != nullptr && positionIndex->idsUnique (*trackClips))
    {
        // With every id held once, the clip lies only where the index puts it.
        position = positionIndex->find (clip->getId(), *trackClips);
        // Compares pointers, because a clip of the edit could carry the same id as one the track
        // holds.
        held = position && (*trackClips)[*position] == clip;
    }
    else
    {
        held = std::find (trackClips->begin(), trackClips->end(), clip) != trackClips->end();
    }
    if (! held)
        return clip;

    return makeStandIn (std::move (clip), held ? position : std::nullopt);
}

// Works from a track position, so it needs no id lookup and also serves tracks with repeated ids.
// A null entry gives null.
std::shared_ptr<AudioClip> TrackContentDraft::writableAt (size_t position)
{
    jassert (trackClips != nullptr && position < trackClips->size());
    const auto& clip = (*trackClips)[position];
    if (clip == nullptr)
        return nullptr;
    if (auto standIn = standInFor (clip.get()))
        return standIn;
    return makeStandIn (clip, position);
}

// Until the list is built, draft and track positions agree only without splices, hence the
// assertion. The result may be the track's own clip and must go through writable before it is
// changed.
std::shared_ptr<AudioClip> TrackContentDraft::clipAt (size_t position)
{
    if (listed || trackClips == nullptr)
        return list()[position];

    jassert (splices.empty());
    const auto& clip = (*trackClips)[position];
    auto standIn = clip != nullptr && ! standInsByOriginal.empty() ? standInFor (clip.get()) : nullptr;
    return standIn != nullptr ? standIn : clip;
}

bool TrackContentDraft::hasIndexedUniqueIds() const
{
    return positionIndex != nullptr && trackClips != nullptr && positionIndex->idsUnique (*trackClips);
}

// A missing id gives null, which writable passes through.
std::shared_ptr<AudioClip> TrackContentDraft::findWritable (const juce::String& clipId)
{
    return writable (find (clipId));
}

namespace
{
    bool sameFade (const Fade& a, const Fade& b) noexcept
    {
        return a.lengthSamples == b.lengthSamples && a.curveType == b.curveType && a.curveExponent == b.curveExponent;
    }
} // namespace

// Compares the clips' settings, fades and gain points, including the id, so a copy under a new id
// counts as different. Fades are compared with their curve even at length 0, so two clips without
// an audible fade can still differ.
bool sameClipContent (const AudioClip& a, const AudioClip& b)
{
    const auto& envelopeA = a.getClipGainEnvelope();
    const auto& envelopeB = b.getClipGainEnvelope();

    return a.getId() == b.getId() && a.getAudioFile() == b.getAudioFile() &&
           a.isUnresolvedAudioReference() == b.isUnresolvedAudioReference() &&
           a.getAudioFileId() == b.getAudioFileId() && a.getFileStartSample() == b.getFileStartSample() &&
           a.getSessionStartSample() == b.getSessionStartSample() &&
           a.getSessionEndSample() == b.getSessionEndSample() && a.getSampleRate() == b.getSampleRate() &&
           a.getFormat() == b.getFormat() && a.getName() == b.getName() && a.getColor() == b.getColor() &&
           sameFade (a.getFadeIn(), b.getFadeIn()) && sameFade (a.getFadeOut(), b.getFadeOut()) &&
           envelopeA.getClipStartSample() == envelopeB.getClipStartSample() &&
           ClipGainEnvelope::arePointsEqual (envelopeA.getInternalPoints(), envelopeB.getInternalPoints());
}
} // namespace audiotrack
