/*
 * Turns a range over a set of tracks into a selection of clips and crossfades, either in full or
 * as the delta between two states of range and tracks. A clip counts as a whole when it lies
 * inside the range, and otherwise through a fade the range covers. The delta is built in three
 * steps: tracks that left, tracks that joined, and tracks in both states, where only coverage that
 * differs is compared. The Edit is only read; the result is handed back for the caller to apply.
 */
#include "Gui/Components/Track/ClipSelectionFromRangeResolver.h"

#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/TrackContentTypeStore.h"
#include "Model/TrackIdHash.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace
{
using KeySet = std::unordered_set<juce::String, TrackIdHash>;

/** The audio track a range may select on: null for an empty or unknown id, a track that
    holds no clips, or one shown in automation mode (its clips are not what the user sees). */
const AudioTrack* rangeSelectableAudioTrack (const Edit& edit, const juce::String& trackId)
{
    if (trackId.isEmpty())
        return nullptr;
    const auto& tracks = edit.getTrackMap();
    const auto found = tracks.find (trackId);
    if (found == tracks.end() || found->second == nullptr)
        return nullptr;
    const auto* audioTrack = dynamic_cast<const AudioTrack*> (found->second.get());
    if (audioTrack == nullptr)
        return nullptr;
    if (edit.getEditState().getTrackSelectedDisplayMode (trackId) == TrackContentTypeStore::automationDisplayModeId())
        return nullptr;
    return audioTrack;
}

/** Which facets of one clip a range covers: the whole clip, or else the fades whose own
    regions lie inside it (a range over a clip's head selects its fade-in alone). */
struct CoveredFacets
{
    // As coveredFacets fills them, at most one of the three flags is set: a whole clip leaves both
    // fades false, and a range that reached both fades would hold the whole clip.
    bool clip = false;
    bool fadeIn = false;
    bool fadeOut = false;

    bool any() const noexcept { return clip || fadeIn || fadeOut; }
    // Compares all three flags, so going from a covered fade-in to a covered whole clip counts as
    // a change.
    bool operator== (const CoveredFacets&) const = default;
};

// Both ends are inclusive, so a range that matches the clip exactly covers it whole. Take a clip
// from 100 to 500 with a fade-in of 50 and a fade-out of 80: the range 0 to 200 covers the fade-in
// (it ends at 150), 400 to 600 covers the fade-out (it starts at 420), and 0 to 600 covers the
// clip.
CoveredFacets coveredFacets (const AudioClip& clip, const SelectionRange& range)
{
    const auto a = range.start;
    const auto b = range.end;
    const auto s = clip.getSessionStartSample();
    const auto e = clip.getSessionEndSample();
    // A clip that ends before it starts has no region to cover. One of zero length passes on and
    // can still be covered whole.
    if (s > e)
        return {};
    if (a <= s && e <= b)
        return {true, false, false};

    const auto fadeIn = clip.getFadeIn().lengthSamples;
    const auto fadeOut = clip.getFadeOut().lengthSamples;
    // The length tests keep a missing fade from matching: with a length of 0, the fade-in test
    // would hold for any range that merely contains the clip's start.
    return {false, fadeIn >= 1 && a <= s && s + fadeIn <= b, fadeOut >= 1 && a <= e - fadeOut && e <= b};
}

EditState::SelectedClipEntry entryFor (const AudioClip& clip, const juce::String& trackId, CoveredFacets facets)
{
    return {clip.getId(), trackId, facets.clip, facets.fadeIn, facets.fadeOut};
}

/** The crossfade's region [cut - half, cut + half] lies inside the range. */
bool coversCrossfadeRegion (const TrackCrossfade& crossfade, const SelectionRange& range)
{
    const auto start = crossfade.getStartSample();
    const auto end = crossfade.getEndSample();
    // The first test rejects an inverted region. Together the three also mean that a range whose
    // start lies after its end covers no crossfade.
    return start <= end && range.start <= start && end <= range.end;
}

/** Appends the entries the range covers on one track, clips in list order. */
void appendRangeCoveredClipEntries (const AudioTrack& track, const juce::String& trackId, const SelectionRange& range,
                                    std::vector<EditState::SelectedClipEntry>& out)
{
    for (const auto& clip : track.getClips())
        if (clip != nullptr)
            if (const auto facets = coveredFacets (*clip, range); facets.any())
                out.push_back (entryFor (*clip, trackId, facets));
}

/** Appends the crossfades the range covers on one track, unless both of a crossfade's clips
    are among the covered whole clips (given from `firstEntry` on in `entries`): the two
    clips stand for it then. */
void appendRangeCoveredCrossfades (const AudioTrack& track, const juce::String& trackId, const SelectionRange& range,
                                   const std::vector<EditState::SelectedClipEntry>& entries, size_t firstEntry,
                                   std::vector<EditState::SelectedCrossfade>& out)
{
    const auto& crossfades = track.getCrossfades();
    if (crossfades.empty())
        return;

    // Only whole clips go in: a clip selected through its fade alone does not stand for the
    // crossfade.
    KeySet wholeClips;
    // The vector is shared by all tracks of the walk, so starting at firstEntry leaves out the
    // clips of earlier tracks.
    for (auto i = firstEntry; i < entries.size(); ++i)
        if (entries[i].clipSelected)
            wholeClips.insert (entries[i].clipId);

    // One clip outside the whole set is enough to keep the crossfade as an entry of its own, which
    // is the case when the range ends inside the right clip but beyond the crossfade.
    for (const auto& crossfade : crossfades)
        if (coversCrossfadeRegion (crossfade, range) &&
            (wholeClips.count (crossfade.getLeftClipId()) == 0 || wholeClips.count (crossfade.getRightClipId()) == 0))
            out.push_back ({crossfade.getId(), trackId});
}

/** What two ranges cover on one track, kept only where they differ: the entries and
    crossfades whose coverage is the same under both ranges would cancel out in the set
    differences anyway, and leaving them out keeps a drag step from copying (and keying)
    everything the range holds. */
struct CoverageDifference
{
    // A clip whose facets change from one covered form to another is in both lists, with the old
    // flags in the first and the new flags in the second.
    std::vector<EditState::SelectedClipEntry> previousEntries, currentEntries;
    std::vector<EditState::SelectedCrossfade> previousCrossfades, currentCrossfades;
};

// Clips are walked before crossfades, because a crossfade's coverage depends on which clips are
// whole under each range. The single map filled on the way answers that for both ranges.
void appendCoverageDifference (const AudioTrack& track, const juce::String& trackId,
                               const std::optional<SelectionRange>& previous, const SelectionRange& current,
                               CoverageDifference& out)
{
    const auto& crossfades = track.getCrossfades();
    // Clip id -> covered as a whole clip by (previous, current), for the crossfade rule.
    std::unordered_map<juce::String, std::pair<bool, bool>, TrackIdHash> wholeClips;

    for (const auto& clip : track.getClips())
    {
        if (clip == nullptr)
            continue;
        // Without a previous range nothing counts as covered before, so all that the current range
        // covers ends up on the current side.
        const auto before = previous.has_value() ? coveredFacets (*clip, *previous) : CoveredFacets {};
        const auto after = coveredFacets (*clip, current);
        // This has to come before the test that skips unchanged clips: a clip that is whole under
        // both ranges yields no entry, but still decides whether its crossfade is represented by
        // its clips.
        if (! crossfades.empty() && (before.clip || after.clip))
        {
            auto& whole = wholeClips[clip->getId()];
            // The flags are merged, not overwritten, so if an id occurs more than once it counts
            // as whole when any of its clips is, just as with the set in
            // appendRangeCoveredCrossfades.
            whole.first = whole.first || before.clip;
            whole.second = whole.second || after.clip;
        }
        if (before == after)
            continue;
        if (before.any())
            out.previousEntries.push_back (entryFor (*clip, trackId, before));
        if (after.any())
            out.currentEntries.push_back (entryFor (*clip, trackId, after));
    }

    const auto wholeUnder = [&wholeClips] (const juce::String& clipId)
    {
        // An id that is not in the map belongs to a clip that is whole under neither range, or to
        // none on this track.
        const auto found = wholeClips.find (clipId);
        return found != wholeClips.end() ? found->second : std::pair<bool, bool> {false, false};
    };
    for (const auto& crossfade : crossfades)
    {
        const auto left = wholeUnder (crossfade.getLeftClipId());
        const auto right = wholeUnder (crossfade.getRightClipId());
        // A growing range can take a crossfade out. With clips at 0 to 500 and 400 to 900 and a
        // crossfade region of 400 to 500, the range 0 to 600 holds the region and only the left
        // clip, so before is true. The range 0 to 900 holds both clips, so after is false and the
        // crossfade goes to the previous side.
        const bool before =
            previous.has_value() && coversCrossfadeRegion (crossfade, *previous) && ! (left.first && right.first);
        const bool after = coversCrossfadeRegion (crossfade, current) && ! (left.second && right.second);
        // Past this test exactly one of the two is true, so a false before means that the current
        // range covers the crossfade.
        if (before == after)
            continue;
        (before ? out.previousCrossfades : out.currentCrossfades).push_back ({crossfade.getId(), trackId});
    }
}

// A one-sided difference by key: it returns the entries of from whose key does not occur in other,
// in their original order. Repeats within from are kept, so A, B, B against A gives B, B. Callers
// swap the two lists to get additions or removals.
template <typename Entry, typename KeyOf>
std::vector<Entry> rangeEntriesMissingFrom (const std::vector<Entry>& from, const std::vector<Entry>& other,
                                            KeyOf keyOf)
{
    std::vector<Entry> result;
    if (from.empty())
        return result;

    // Hashing the keys once lets each entry be looked up directly, without scanning other again
    // for every one.
    KeySet otherKeys;
    otherKeys.reserve (other.size());
    for (const auto& entry : other)
        otherKeys.insert (keyOf (entry));
    for (const auto& entry : from)
        if (otherKeys.count (keyOf (entry)) == 0)
            result.push_back (entry);
    return result;
}

// Gives the difference template a function for exactly this entry type, since keyOf is used with
// clip entries as well.
juce::String crossfadeKey (const EditState::SelectedCrossfade& crossfade)
{
    return ClipSelectionDelta::keyOf (crossfade);
}

// Moves the elements out, so the source must not be read afterwards; callers collect its track ids
// first.
template <typename Entry>
void appendAll (std::vector<Entry>& to, std::vector<Entry>&& from)
{
    to.insert (to.end(), std::make_move_iterator (from.begin()), std::make_move_iterator (from.end()));
}
} // namespace

//==============================================================================
juce::String ClipSelectionFromRangeResolver::detail::toClipEntryKey (const EditState::SelectedClipEntry& entry)
{
    return ClipSelectionDelta::keyOf (entry);
}

std::vector<EditState::SelectedClipEntry> ClipSelectionFromRangeResolver::detail::computeAddedClipEntries (
    const std::vector<EditState::SelectedClipEntry>& previous, const std::vector<EditState::SelectedClipEntry>& current)
{
    // An entry is new when its key is in current but not in previous. One whose key is in both
    // lists is neither added nor removed.
    return rangeEntriesMissingFrom (current, previous, toClipEntryKey);
}

std::vector<EditState::SelectedClipEntry> ClipSelectionFromRangeResolver::detail::computeRemovedClipEntries (
    const std::vector<EditState::SelectedClipEntry>& previous, const std::vector<EditState::SelectedClipEntry>& current)
{
    return rangeEntriesMissingFrom (previous, current, toClipEntryKey);
}

std::vector<EditState::SelectedCrossfade> ClipSelectionFromRangeResolver::detail::computeAddedCrossfades (
    const std::vector<EditState::SelectedCrossfade>& previous, const std::vector<EditState::SelectedCrossfade>& current)
{
    return rangeEntriesMissingFrom (current, previous, crossfadeKey);
}

std::vector<EditState::SelectedCrossfade> ClipSelectionFromRangeResolver::detail::computeRemovedCrossfades (
    const std::vector<EditState::SelectedCrossfade>& previous, const std::vector<EditState::SelectedCrossfade>& current)
{
    return rangeEntriesMissingFrom (previous, current, crossfadeKey);
}

//==============================================================================
std::vector<EditState::SelectedClipEntry> ClipSelectionFromRangeResolver::resolveFullyContainedClipEntries (
    const Edit& edit, const std::vector<juce::String>& trackIds, const SelectionRange& range)
{
    // Entries follow the order of trackIds and then the clip order within each track. An id listed
    // twice gives its clips twice.
    std::vector<EditState::SelectedClipEntry> entries;
    for (const auto& trackId : trackIds)
        if (const auto* track = rangeSelectableAudioTrack (edit, trackId))
            appendRangeCoveredClipEntries (*track, trackId, range, entries);
    return entries;
}

ClipSelectionFromRangeResolver::ResolvedRangeSelection ClipSelectionFromRangeResolver::resolveFullyContainedSelection (
    const Edit& edit, const std::vector<juce::String>& trackIds, const SelectionRange& range)
{
    // One walk per track gives its clip entries and then its crossfades, so that the
    // "both clips covered" test looks only at that track's entries.
    ResolvedRangeSelection resolved;
    for (const auto& trackId : trackIds)
    {
        const auto* track = rangeSelectableAudioTrack (edit, trackId);
        if (track == nullptr)
            continue;
        // Marks where this track's entries begin in the shared vector: if the first track gave 3
        // entries, the second starts at 3.
        const auto first = resolved.clipEntries.size();
        appendRangeCoveredClipEntries (*track, trackId, range, resolved.clipEntries);
        appendRangeCoveredCrossfades (*track, trackId, range, resolved.clipEntries, first, resolved.crossfades);
    }
    return resolved;
}

//==============================================================================
ClipSelectionDelta ClipSelectionFromRangeResolver::resolveSelectionDelta (const Edit& edit,
                                                                          const ResolveSelectionDeltaRequest& request)
{
    // The sets serve only for membership tests. The loops below run over the request's vectors, so
    // the tracks keep the order they were given in.
    const KeySet previousIds (request.previousTrackIds.begin(), request.previousTrackIds.end());
    const KeySet currentIds (request.currentTrackIds.begin(), request.currentTrackIds.end());

    std::vector<juce::String> addedTracks, keptTracks;
    for (const auto& id : request.currentTrackIds)
        (previousIds.count (id) != 0 ? keptTracks : addedTracks).push_back (id);
    KeySet removedTracks;
    for (const auto& id : request.previousTrackIds)
        if (currentIds.count (id) == 0)
            removedTracks.insert (id);

    ClipSelectionDelta delta;
    // An alias into the result, so the tracks noted so far are also part of the delta when the
    // function returns early.
    std::vector<juce::String>& impacted = delta.impactedTrackIds;
    KeySet impactedSet;
    // Lists each non-empty track id once, in the order first met: insert reports true only for a
    // new id, so a track with both clips and crossfades is not repeated.
    const auto noteImpacted = [&impacted, &impactedSet] (const auto& entries)
    {
        for (const auto& entry : entries)
            if (entry.trackId.isNotEmpty() && impactedSet.insert (entry.trackId).second)
                impacted.push_back (entry.trackId);
    };

    // A deselected track loses everything selected on it, whatever selected it.
    if (! removedTracks.empty())
    {
        // Taken from the current selection and not from a range, and done before the range test
        // below, so leaving a track clears it even when there is no current range.
        std::vector<EditState::SelectedClipEntry> removedClips;
        for (const auto& entry : request.selectedClipEntries)
            if (removedTracks.count (entry.trackId) != 0)
                removedClips.push_back (entry);
        std::vector<EditState::SelectedCrossfade> removedCrossfades;
        for (const auto& crossfade : request.selectedCrossfades)
            if (removedTracks.count (crossfade.trackId) != 0)
                removedCrossfades.push_back (crossfade);
        // Noted before the moves below, which leave these vectors' entries without dependable
        // contents.
        noteImpacted (removedClips);
        noteImpacted (removedCrossfades);
        appendAll (delta.removedClips, std::move (removedClips));
        appendAll (delta.removedCrossfades, std::move (removedCrossfades));
    }

    // Without a range (cleared by a command or a click) nothing more changes: clips
    // selected through the range stay selected.
    if (! request.currentRange.has_value())
        return delta;
    const auto& current = *request.currentRange;

    if (! addedTracks.empty())
    {
        // The previous range plays no part here, as it did not apply to these tracks. All that the
        // current range covers on them is an addition.
        auto covered = resolveFullyContainedSelection (edit, addedTracks, current);
        noteImpacted (covered.clipEntries);
        noteImpacted (covered.crossfades);
        appendAll (delta.addedClips, std::move (covered.clipEntries));
        appendAll (delta.addedCrossfades, std::move (covered.crossfades));
    }

    // With equal ranges each clip and crossfade would have the same coverage before and after, so
    // the walk is skipped. A previous range that is absent differs from the current one and does
    // lead to a comparison.
    if (! keptTracks.empty() && request.previousRange != request.currentRange)
    {
        // Collects the changes of all kept tracks. Only the coverage of the two ranges is
        // compared, so a clip selected by other means outside both of them is left as it is.
        CoverageDifference difference;
        for (const auto& trackId : keptTracks)
            if (const auto* track = rangeSelectableAudioTrack (edit, trackId))
                appendCoverageDifference (*track, trackId, request.previousRange, current, difference);

        // The lists already leave out unchanged coverage, but the comparison by key still drops
        // entries whose keys occur on both sides. All four results are computed before any of them
        // is moved into the delta.
        auto addedClips = detail::computeAddedClipEntries (difference.previousEntries, difference.currentEntries);
        auto removedClips = detail::computeRemovedClipEntries (difference.previousEntries, difference.currentEntries);
        auto addedCrossfades =
            detail::computeAddedCrossfades (difference.previousCrossfades, difference.currentCrossfades);
        auto removedCrossfades =
            detail::computeRemovedCrossfades (difference.previousCrossfades, difference.currentCrossfades);
        noteImpacted (addedClips);
        noteImpacted (removedClips);
        noteImpacted (addedCrossfades);
        noteImpacted (removedCrossfades);
        appendAll (delta.addedClips, std::move (addedClips));
        appendAll (delta.removedClips, std::move (removedClips));
        appendAll (delta.addedCrossfades, std::move (addedCrossfades));
        appendAll (delta.removedCrossfades, std::move (removedCrossfades));
    }
    return delta;
}
