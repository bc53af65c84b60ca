/*
 * Checks how a time range and a list of track ids become a selection of clips and crossfades, and
 * how a change of either becomes a delta. The first tests look at what a single range covers and
 * at the set differences by key. The others put clips on the fixture's tracks, fill a request with
 * the previous and current ranges, track ids and selection, and check the delta. Results are
 * compared as key strings in sequence, so a wrong track, facet or order fails too.
 */
#include "RangeSelectionFixture.h"

#include "Gui/Components/Track/ClipSelectionFromRangeResolver.h"

#include <optional>

namespace
{
using Resolver = ClipSelectionFromRangeResolver;
using Request = ClipSelectionFromRangeResolver::ResolveSelectionDeltaRequest;

// Keeps order and duplicates, so an expectation checks the sequence as well as the content. An
// empty list gives an empty vector.
std::vector<juce::String> keysOf (const std::vector<EditState::SelectedClipEntry>& entries)
{
    std::vector<juce::String> keys;
    for (const auto& entry : entries)
        keys.push_back (Resolver::detail::toClipEntryKey (entry));
    return keys;
}

std::vector<juce::String> keysOf (const std::vector<EditState::SelectedCrossfade>& crossfades)
{
    std::vector<juce::String> keys;
    for (const auto& crossfade : crossfades)
        keys.push_back (ClipSelectionDelta::keyOf (crossfade));
    return keys;
}

class ClipSelectionFromRange : public rangeselectiontest::RangeSelectionFixture
{
};

//==============================================================================
TEST_F (ClipSelectionFromRange, CoversClipsAndFadesByTheirOwnRegionsWithBothEndsInclusive)
{
    // The digits of facets stand for the clip, its fade-in and its fade-out, in that order. With
    // nullptr no entry at all is expected, not one that reads "000".
    struct Case
    {
        const char* what;
        int64_t start, end, fadeIn, fadeOut;
        SelectionRange range;
        const char* facets; // expected digits, or nullptr for nothing covered
    };
    // A region is covered when it starts no earlier and ends no later than the range. A fade-in of
    // 100 on a clip from 0 spans 0 to 100, so a range end of 100 covers it and 99 does not. A
    // fade-out of 100 starts at 1000 - 100 = 900, so a range from 901 misses it. With {0, 999}
    // both the clip and its fade-out end one sample too late, which leaves the fade-in alone.
    const Case cases[] = {
        {"both ends inclusive", 100, 200, 0, 0, {100, 200}, "100"},
        {"start one sample late", 100, 200, 0, 0, {101, 200}, nullptr},
        {"end one sample early", 100, 200, 0, 0, {100, 199}, nullptr},
        {"range over a fade-in only", 0, 1000, 100, 0, {0, 150}, "010"},
        {"range ends on the fade-in's end", 0, 1000, 100, 0, {0, 100}, "010"},
        {"range ends inside the fade-in", 0, 1000, 100, 0, {0, 99}, nullptr},
        {"whole clip with fades: clip facet only", 0, 1000, 100, 100, {0, 1000}, "100"},
        {"range over a fade-out only", 0, 1000, 0, 100, {850, 1000}, "001"},
        {"range starts on the fade-out's start", 0, 1000, 0, 100, {900, 1000}, "001"},
        {"range starts inside the fade-out", 0, 1000, 0, 100, {901, 1000}, nullptr},
        {"both fades, not the middle", 0, 1000, 100, 100, {0, 999}, "010"},
        {"no fades, partly covered", 0, 1000, 0, 0, {0, 999}, nullptr},
        {"range wider than the clip", 300, 400, 0, 0, {0, 5000}, "100"},
    };

    for (const auto& c : cases)
    {
        // Empty the track first, or clips of earlier cases could fall inside this case's range and
        // add entries of their own.
        trackA->replaceClips ({});
        const auto clip = addClip (*trackA, c.start, c.end, c.fadeIn, c.fadeOut);
        const auto entries = Resolver::resolveFullyContainedClipEntries (edit, {trackA->getId()}, c.range);
        if (c.facets == nullptr)
            EXPECT_TRUE (entries.empty()) << c.what;
        else
            EXPECT_EQ (keysOf (entries), std::vector<juce::String> ({key (*trackA, *clip, c.facets)})) << c.what;
    }
}

TEST_F (ClipSelectionFromRange, SkipsTracksThatCannotBeRangeSelected)
{
    const auto a = addClip (*trackA, 100, 200);
    const auto b = addClip (*trackB, 100, 200);
    trackA->replaceClips ({nullptr, a});

    // Empty, unknown and non-audio ids, and a track shown as automation, give nothing;
    // null clips are skipped; the order of the ids is kept.
    showAutomation (*trackB);
    const std::vector<juce::String> ids {"", "no-such-track", folderTrack->getId(), trackB->getId(), trackA->getId()};
    EXPECT_EQ (keysOf (Resolver::resolveFullyContainedClipEntries (edit, ids, {0, 1000})),
               std::vector<juce::String> ({key (*trackA, *a)}));

    // Once B shows its content again its clip counts, with clip and range unchanged. It comes
    // before A's because B stands first in ids.
    edit.getEditState().setTrackSelectedDisplayMode (trackB->getId(), TrackContentTypeStore::contentDisplayModeId());
    EXPECT_EQ (keysOf (Resolver::resolveFullyContainedClipEntries (edit, ids, {0, 1000})),
               std::vector<juce::String> ({key (*trackB, *b), key (*trackA, *a)}));
}

TEST_F (ClipSelectionFromRange, ACrossfadeIsSelectedOnItsOwnOnlyWhenNotBothOfItsClipsAre)
{
    // After the crossfade the left clip is [1000, 2100) and the right one [1900, 3000).
    const auto left = addClip (*trackA, 1000, 2000);
    const auto right = addClip (*trackA, 2000, 3000);
    // The half length of 100 stretches both clips around the cut: the left one ends at 2000 + 100,
    // the right one starts at 2000 - 100. The overlap, 1900 to 2100, is the crossfade's own
    // region.
    const auto crossfade = addCrossfade (*trackA, left, right, 2000, 100);

    struct Case
    {
        const char* what;
        SelectionRange range;
        std::vector<juce::String> clips;
        std::vector<juce::String> crossfades;
    };
    // {1500, 3000} misses the left clip's start at 1000 but holds the right clip and the overlap,
    // so the crossfade is listed by itself. With both clips inside it is covered too, yet not
    // listed. {1901, 2100} starts one sample after the overlap does.
    const Case cases[] = {
        {"both clips inside", {1000, 3000}, {key (*trackA, *left), key (*trackA, *right)}, {}},
        {"only the right clip inside", {1500, 3000}, {key (*trackA, *right)}, {key (*trackA, crossfade)}},
        {"only the left clip inside", {1000, 2500}, {key (*trackA, *left)}, {key (*trackA, crossfade)}},
        {"only the crossfade", {1900, 2100}, {}, {key (*trackA, crossfade)}},
        {"one sample short of the crossfade", {1901, 2100}, {}, {}},
    };
    for (const auto& c : cases)
    {
        const auto covered = Resolver::resolveFullyContainedSelection (edit, {trackA->getId()}, c.range);
        EXPECT_EQ (keysOf (covered.clipEntries), c.clips) << c.what;
        EXPECT_EQ (keysOf (covered.crossfades), c.crossfades) << c.what;
    }
}

TEST_F (ClipSelectionFromRange, SetDifferencesGoByKeyAndKeepTheirListsOrder)
{
    // The flags are the clip, fade-in and fade-out facets. y and yFade share clip and track, but
    // their differing flags make them two separate entries.
    const EditState::SelectedClipEntry x {"x", "T", true, false, false};
    const EditState::SelectedClipEntry y {"y", "T", true, false, false};
    const EditState::SelectedClipEntry yFade {"y", "T", false, true, false};
    const EditState::SelectedClipEntry z {"z", "T", true, false, false};

    EXPECT_EQ (Resolver::detail::toClipEntryKey (yFade), "T::y::010");
    // Added means in the second list but not in the first, in the second list's order: z is new,
    // yFade does not match y, and x is in both. Removed, below, is the reverse and follows the
    // first list.
    EXPECT_EQ (Resolver::detail::computeAddedClipEntries ({x, y}, {z, yFade, x}),
               (std::vector<EditState::SelectedClipEntry> {z, yFade}));
    EXPECT_EQ (Resolver::detail::computeRemovedClipEntries ({y, z, x}, {x, yFade}),
               (std::vector<EditState::SelectedClipEntry> {y, z}));

    // qElsewhere has q's id on another track. The track is part of the key, so below it counts as
    // added and q as removed.
    const EditState::SelectedCrossfade p {"p", "T"}, q {"q", "T"}, qElsewhere {"q", "U"};
    EXPECT_EQ (Resolver::detail::computeAddedCrossfades ({p, q}, {qElsewhere, p}),
               (std::vector<EditState::SelectedCrossfade> {qElsewhere}));
    EXPECT_EQ (Resolver::detail::computeRemovedCrossfades ({p, q}, {qElsewhere, p}),
               (std::vector<EditState::SelectedCrossfade> {q}));
}

//==============================================================================
TEST_F (ClipSelectionFromRange, MovingTheRangeChangesOnlyWhatOneOfTheRangesCovers)
{
    const auto early = addClip (*trackA, 0, 150);    // old range only
    const auto middle = addClip (*trackA, 250, 450); // both ranges
    const auto late = addClip (*trackA, 550, 700);   // new range only
    const auto other = addClip (*trackB, 300, 400);  // both ranges

    Request request;
    request.previousRange = SelectionRange {0, 500};
    // Late ends exactly on 700 and is still covered, as range ends are inclusive.
    request.currentRange = SelectionRange {200, 700};
    request.previousTrackIds = {trackA->getId(), trackB->getId()};
    request.currentTrackIds = request.previousTrackIds;
    request.selectedClipEntries = {wholeClip (*trackA, *early), wholeClip (*trackA, *middle),
                                   wholeClip (*trackB, *other)};

    const auto delta = Resolver::resolveSelectionDelta (edit, request);
    EXPECT_EQ (keysOf (delta.addedClips), std::vector<juce::String> ({key (*trackA, *late)}));
    EXPECT_EQ (keysOf (delta.removedClips), std::vector<juce::String> ({key (*trackA, *early)}));
    EXPECT_TRUE (delta.addedCrossfades.empty());
    EXPECT_TRUE (delta.removedCrossfades.empty());
    // B's clip lies in both ranges, so B has no change and is not listed, although the request
    // names it.
    EXPECT_EQ (delta.impactedTrackIds, std::vector<juce::String> ({trackA->getId()}));
    EXPECT_EQ (delta.source, ClipSelectionChangeSource::unknown);
    EXPECT_EQ (delta.operationId, 0u);

    // The same range again changes nothing.
    request.previousRange = request.currentRange;
    // The request still lists early as selected and lacks late. The delta is empty all the same,
    // because the coverage of the two ranges is compared, not coverage with selection.
    EXPECT_TRUE (Resolver::resolveSelectionDelta (edit, request).isEmpty());
}

TEST_F (ClipSelectionFromRange, AMovedRangeSelectsACrossfadeOnceOneOfItsClipsLeavesTheRange)
{
    // After the crossfade the left clip is [1000, 2100) and the right one [1900, 3000).
    const auto left = addClip (*trackA, 1000, 2000);
    const auto right = addClip (*trackA, 2000, 3000);
    const auto crossfade = addCrossfade (*trackA, left, right, 2000, 100);

    Request request;
    request.previousRange = SelectionRange {1000, 3000};
    request.currentRange = SelectionRange {1500, 3000};
    request.previousTrackIds = {trackA->getId()};
    request.currentTrackIds = request.previousTrackIds;

    // A start of 1500 drops the left clip, which begins at 1000, while the right one stays
    // covered. The crossfade is then no longer implied by its two clips and needs an entry of its
    // own. The request's selection lists are empty, so these changes come from the ranges alone.
    const auto shrunk = Resolver::resolveSelectionDelta (edit, request);
    EXPECT_EQ (keysOf (shrunk.removedClips), std::vector<juce::String> ({key (*trackA, *left)}));
    EXPECT_TRUE (shrunk.addedClips.empty());
    EXPECT_EQ (keysOf (shrunk.addedCrossfades), std::vector<juce::String> ({key (*trackA, crossfade)}));
    EXPECT_TRUE (shrunk.removedCrossfades.empty());

    // Swapped, the same ranges give the mirror image: the left clip returns and the crossfade's
    // own entry goes, since both of its clips are covered again.
    std::swap (request.previousRange, request.currentRange);
    const auto grown = Resolver::resolveSelectionDelta (edit, request);
    EXPECT_EQ (keysOf (grown.addedClips), std::vector<juce::String> ({key (*trackA, *left)}));
    EXPECT_EQ (keysOf (grown.removedCrossfades), std::vector<juce::String> ({key (*trackA, crossfade)}));
    EXPECT_TRUE (grown.removedClips.empty() && grown.addedCrossfades.empty());
}

TEST_F (ClipSelectionFromRange, ANewlySelectedTrackAddsItsCoveredClipsOnly)
{
    const auto a = addClip (*trackA, 100, 200);
    const auto b = addClip (*trackB, 100, 200);
    addClip (*trackB, 600, 700); // outside the range

    Request request;
    request.previousRange = SelectionRange {0, 500};
    request.currentRange = request.previousRange;
    request.previousTrackIds = {trackA->getId()};
    request.currentTrackIds = {trackA->getId(), trackB->getId()};
    request.selectedClipEntries = {wholeClip (*trackA, *a)};

    // The ranges are equal, so a, on a kept track, is not added again. On B the range up to 500
    // takes in b but not the clip that starts at 600.
    const auto delta = Resolver::resolveSelectionDelta (edit, request);
    EXPECT_EQ (keysOf (delta.addedClips), std::vector<juce::String> ({key (*trackB, *b)}));
    EXPECT_TRUE (delta.removedClips.empty());
    EXPECT_EQ (delta.impactedTrackIds, std::vector<juce::String> ({trackB->getId()}));
}

TEST_F (ClipSelectionFromRange, ACoverageChangeFromClipToFadeInIsOneRemovalAndOneAddition)
{
    const auto clip = addClip (*trackA, 0, 1000, 100);

    Request request;
    request.previousRange = SelectionRange {0, 1000};
    // The clip's end at 1000 is now outside, but its fade-in from 0 to 100 is still covered. The
    // facet digits are part of the key, so the old entry is replaced rather than altered.
    request.currentRange = SelectionRange {0, 150};
    request.previousTrackIds = {trackA->getId()};
    request.currentTrackIds = request.previousTrackIds;
    request.selectedClipEntries = {wholeClip (*trackA, *clip)};

    const auto delta = Resolver::resolveSelectionDelta (edit, request);
    EXPECT_EQ (keysOf (delta.removedClips), std::vector<juce::String> ({key (*trackA, *clip, "100")}));
    EXPECT_EQ (keysOf (delta.addedClips), std::vector<juce::String> ({key (*trackA, *clip, "010")}));
}

TEST_F (ClipSelectionFromRange, ADeselectedTrackLosesEverythingSelectedOnItWhateverSelectedIt)
{
    const auto a = addClip (*trackA, 100, 200);
    const auto left = addClip (*trackB, 1000, 2000);
    const auto right = addClip (*trackB, 2000, 3000);
    const auto crossfade = addCrossfade (*trackB, left, right, 2000, 100);
    const auto farAway = addClip (*trackB, 9000, 9500); // selected by a click, outside the range

    Request request;
    request.previousRange = SelectionRange {0, 500};
    request.currentRange = request.previousRange;
    request.previousTrackIds = {trackA->getId(), trackB->getId()};
    request.currentTrackIds = {trackA->getId()};
    request.selectedClipEntries = {wholeClip (*trackA, *a), wholeClip (*trackB, *farAway)};
    request.selectedCrossfades = {{crossfade, trackB->getId()}};

    // farAway, at 9000, was outside both ranges, so comparing coverage could not find it: removals
    // for a dropped track come from the request's selection lists. The clips left and right are
    // not in those lists and so are not reported.
    const auto delta = Resolver::resolveSelectionDelta (edit, request);
    EXPECT_EQ (keysOf (delta.removedClips), std::vector<juce::String> ({key (*trackB, *farAway)}));
    EXPECT_EQ (keysOf (delta.removedCrossfades), std::vector<juce::String> ({key (*trackB, crossfade)}));
    EXPECT_TRUE (delta.addedClips.empty());
    EXPECT_EQ (delta.impactedTrackIds, std::vector<juce::String> ({trackB->getId()}));

    // With the range cleared at the same time, the deselected track still loses its
    // selection, and nothing else changes.
    request.currentRange.reset();
    // The clip a was selected and covered by the previous range, yet it is not removed, because
    // its track is still selected.
    const auto cleared = Resolver::resolveSelectionDelta (edit, request);
    EXPECT_EQ (keysOf (cleared.removedClips), std::vector<juce::String> ({key (*trackB, *farAway)}));
    EXPECT_TRUE (cleared.addedClips.empty());
}

TEST_F (ClipSelectionFromRange, ClearingTheRangeDeselectsNothing)
{
    const auto a = addClip (*trackA, 100, 200);

    // currentRange stays unset, which differs from a range that covers nothing: under such a range
    // a, covered before, would come out as removed.
    Request request;
    request.previousRange = SelectionRange {0, 500};
    request.previousTrackIds = {trackA->getId()};
    request.currentTrackIds = request.previousTrackIds;
    request.selectedClipEntries = {wholeClip (*trackA, *a)};
    EXPECT_TRUE (Resolver::resolveSelectionDelta (edit, request).isEmpty());
}

TEST_F (ClipSelectionFromRange, ATrackShownAsAutomationContributesNothingEvenWhenSelected)
{
    addClip (*trackA, 100, 200);
    const auto b = addClip (*trackB, 100, 200);
    showAutomation (*trackA);

    // With no previous range or tracks, whatever is covered now counts as added. Both clips lie at
    // 100 to 200, inside the range, so A's display mode is what keeps its clip out.
    Request request;
    request.currentRange = SelectionRange {0, 500};
    request.currentTrackIds = {trackA->getId(), trackB->getId()};
    const auto delta = Resolver::resolveSelectionDelta (edit, request);
    EXPECT_EQ (keysOf (delta.addedClips), std::vector<juce::String> ({key (*trackB, *b)}));
    EXPECT_EQ (delta.impactedTrackIds, std::vector<juce::String> ({trackB->getId()}));
}

TEST_F (ClipSelectionFromRange, ImpactedTracksFollowTheOrderOfTheLists)
{
    // B is deselected, A newly selected and C kept while the range moves: B's removal
    // comes first, then A's addition, then C's change.
    auto dir = edittest::groupFolder (edit);
    auto trackC = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "C", dir));
    ASSERT_NE (trackC, nullptr);
    const auto a = addClip (*trackA, 300, 400);
    const auto b = addClip (*trackB, 100, 200);
    const auto c = addClip (*trackC, 300, 400);

    Request request;
    // The ranges meet at 250 and no clip touches that point: b belongs to the old range, a and c
    // to the new one. So c is a plain addition, although its track is in both lists.
    request.previousRange = SelectionRange {0, 250};
    request.currentRange = SelectionRange {250, 500};
    request.previousTrackIds = {trackB->getId(), trackC->getId()};
    request.currentTrackIds = {trackC->getId(), trackA->getId()};
    request.selectedClipEntries = {wholeClip (*trackB, *b)};

    const auto delta = Resolver::resolveSelectionDelta (edit, request);
    // The current ids name C before A, yet A comes first: newly selected tracks are handled ahead
    // of kept ones. The added clips follow the same order.
    EXPECT_EQ (delta.impactedTrackIds, std::vector<juce::String> ({trackB->getId(), trackA->getId(), trackC->getId()}));
    EXPECT_EQ (keysOf (delta.addedClips), std::vector<juce::String> ({key (*trackA, *a), key (*trackC, *c)}));
    EXPECT_EQ (keysOf (delta.removedClips), std::vector<juce::String> ({key (*trackB, *b)}));
}
} // namespace
