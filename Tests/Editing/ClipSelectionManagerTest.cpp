/*
 * Drives a ClipSelectionManager over a fresh Edit and compares the deltas its listener receives
 * with the selection left behind. Entries are matched by text key, track first and then clip, with
 * three facet digits for clips, so the same clip with other facets is a different entry. An
 * operation called without an id takes the next one from a counter that starts at 1, even when
 * nothing changed and no delta goes out. Because the listener keeps every delta, tests that
 * prepare a selection first either clear the recording or look at its last element.
 */
#include "Editing/ClipSelectionManager.h"
#include "Model/Edit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using Facet = EditState::SelectedClipFacet;

// Stores a copy of each delta, so a test can check how many notifications came and in which order.
struct RecordingListener : ClipSelectionManager::Listener
{
    std::vector<ClipSelectionDelta> deltas;
    void clipSelectionChanged (const ClipSelectionDelta& delta) override { deltas.push_back (delta); }
};

// A template because clips and crossfades are different types with different keys, such as
// "T1::C1::100" and "T1::X1". Sorting keeps the comparisons independent of the order inside a
// delta.
template <typename Entry>
std::vector<juce::String> sortedKeys (const std::vector<Entry>& entries)
{
    std::vector<juce::String> keys;
    for (const auto& entry : entries)
        keys.push_back (ClipSelectionDelta::keyOf (entry));
    std::sort (keys.begin(), keys.end());
    return keys;
}

using Keys = std::vector<juce::String>;

class ClipSelectionManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { manager.addListener (&listener); }

    // The manager is constructed from the edit, so the edit must stay declared before it.
    Edit edit;
    ClipSelectionManager manager {edit};
    RecordingListener listener;
};

TEST_F (ClipSelectionManagerTest, AFacetChangeIsTheOldKeyRemovedAndTheNewAdded)
{
    manager.selectOnlyFacet ("C1", "T1", Facet::Clip);
    manager.selectOnlyFacet ("C1", "T1", Facet::FadeIn);
    ASSERT_EQ (listener.deltas.size(), 2u);
    const auto& delta = listener.deltas[1];
    // The digits are the clip, fade-in and fade-out flags. Going from Clip to FadeIn turns 100
    // into 010, so one clip appears on both sides of the delta.
    EXPECT_EQ (sortedKeys (delta.removedClips), Keys {"T1::C1::100"});
    EXPECT_EQ (sortedKeys (delta.addedClips), Keys {"T1::C1::010"});
    // T1 is touched by both the removal and the addition but is listed once.
    EXPECT_EQ (delta.impactedTrackIds, Keys {"T1"});
    EXPECT_EQ (delta.source, ClipSelectionChangeSource::unknown);
    EXPECT_EQ (listener.deltas[0].operationId, 1u);
    EXPECT_EQ (delta.operationId, 2u);
}

TEST_F (ClipSelectionManagerTest, AnEmptyChangeNotifiesNobodyButUsesAnId)
{
    manager.selectOnlyFacet ("C1", "T1", Facet::Clip);
    // Selecting what is already selected uses id 2, and removing an unknown clip uses id 3.
    // Neither sends a delta, so clearing is the second notification and carries id 4.
    manager.selectOnlyFacet ("C1", "T1", Facet::Clip);
    manager.removeSelectedClip ("nothing");
    ASSERT_EQ (listener.deltas.size(), 1u);
    manager.clearSelectedClips();
    ASSERT_EQ (listener.deltas.size(), 2u);
    EXPECT_EQ (listener.deltas[1].operationId, 4u);
}

TEST_F (ClipSelectionManagerTest, AnExplicitIdLeavesTheCounter)
{
    ClipSelectionDelta delta;
    delta.addedClips.push_back ({"C2", "T2", true, false, false});
    manager.applySelectionDelta (delta, {ClipSelectionChangeSource::timeSelection, 42});
    // Without an explicit id the counter supplies 1: the 42 before it neither used up a number nor
    // moved the counter on.
    manager.addSelectedClip ({"C3", "T2"});
    ASSERT_EQ (listener.deltas.size(), 2u);
    EXPECT_EQ (listener.deltas[0].operationId, 42u);
    EXPECT_EQ (listener.deltas[0].source, ClipSelectionChangeSource::timeSelection);
    EXPECT_EQ (listener.deltas[1].operationId, 1u);
    EXPECT_EQ (toString (ClipSelectionChangeSource::timeSelection), "timeSelection");
    EXPECT_EQ (toString ((ClipSelectionChangeSource) 9), "unknown");
}

TEST_F (ClipSelectionManagerTest, SelectingOneThingReportsEverythingItReplaced)
{
    manager.setSelectedCrossfades ({{"X1", "T1"}, {"X2", "T3"}});
    // Adding a clip leaves the crossfades selected, so the next call has one clip and two
    // crossfades to replace. Given only its ids, the clip gets the clip facet, hence 100 below.
    manager.addSelectedClip ({"C1", "T2"});
    manager.selectOnlyFacet ("C5", "T4", Facet::FadeOut);
    const auto& delta = listener.deltas.back();
    EXPECT_EQ (sortedKeys (delta.removedCrossfades), (Keys {"T1::X1", "T3::X2"}));
    EXPECT_EQ (sortedKeys (delta.removedClips), Keys {"T2::C1::100"});
    EXPECT_EQ (sortedKeys (delta.addedClips), Keys {"T4::C5::001"});
    // Added clips, removed clips, then the removed crossfades in no particular order.
    ASSERT_EQ (delta.impactedTrackIds.size(), 4u);
    EXPECT_EQ (delta.impactedTrackIds[0], "T4");
    EXPECT_EQ (delta.impactedTrackIds[1], "T2");
    EXPECT_EQ ((Keys {delta.impactedTrackIds[2], delta.impactedTrackIds[3]}) == (Keys {"T1", "T3"})
                   || (Keys {delta.impactedTrackIds[2], delta.impactedTrackIds[3]}) == (Keys {"T3", "T1"}),
               true);
}

TEST_F (ClipSelectionManagerTest, ToggleTwiceGivesInverseDeltas)
{
    manager.toggleFacet ("C1", "T1", Facet::FadeIn);
    manager.toggleFacet ("C1", "T1", Facet::FadeIn);
    ASSERT_EQ (listener.deltas.size(), 2u);
    // The keys the first toggle added are the keys the second removes.
    EXPECT_EQ (sortedKeys (listener.deltas[0].addedClips), sortedKeys (listener.deltas[1].removedClips));
    EXPECT_TRUE (listener.deltas[1].addedClips.empty());
    EXPECT_TRUE (manager.getSelectedClipEntries().empty());

    manager.toggleCrossfadeSelection ("X1", "T1");
    EXPECT_TRUE (manager.isCrossfadeSelected ("X1", "T1"));
    manager.toggleCrossfadeSelection ("X1", "T1");
    EXPECT_FALSE (manager.isCrossfadeSelected ("X1", "T1"));
}

TEST_F (ClipSelectionManagerTest, ApplyingADeltaReportsOnlyWhatChanged)
{
    manager.setSelectedClipEntries ({{"C1", "T1", true, false, false}, {"C2", "T1", false, true, false}});
    manager.removeSelectedClip ("C9");
    // Drops the delta of the setup, so that index 0 below is the applied one.
    listener.deltas.clear();

    ClipSelectionDelta delta;
    delta.addedClips.push_back ({"C1", "T1", true, false, false}); // already selected
    delta.addedClips.push_back ({"C3", "T5", true, false, false});
    // The selected key is T1::C2::010 and this names T1::C2::100, so nothing is removed and the
    // count goes from 2 to 3.
    delta.removedClips.push_back ({"C2", "T1", true, false, false}); // other facets: another key
    manager.applySelectionDelta (delta);
    ASSERT_EQ (listener.deltas.size(), 1u);
    EXPECT_EQ (sortedKeys (listener.deltas[0].addedClips), Keys {"T5::C3::100"});
    EXPECT_TRUE (listener.deltas[0].removedClips.empty());
    EXPECT_EQ (manager.getSelectedClipEntries().size(), 3u);

    manager.applySelectionDelta ({});
    EXPECT_EQ (listener.deltas.size(), 1u);
}

TEST_F (ClipSelectionManagerTest, ApplyingADeltaChangesOnlyTheEntriesItNamesAndKeepsTheOthersInOrder)
{
    using Entry = EditState::SelectedClipEntry;
    const Entry c1 {"C1", "T1", true, false, false}, c2 {"C2", "T1", true, false, false},
        c3 {"C3", "T2", false, true, true}, c4 {"C4", "T2", true, false, false};
    manager.setSelectedClipEntries ({c1, c2, c3});
    manager.setSelectedCrossfades ({{"X1", "T1"}, {"X2", "T2"}});
    listener.deltas.clear();

    // Removals come before additions: c1, c2, c3 shrinks to c3, then c1 and c4 are appended, which
    // gives c3, c1, c4. X2 is already selected and keeps its place ahead of X3.
    ClipSelectionDelta delta;
    delta.removedClips = {c2, c1, {"C3", "T2", false, true, false}}; // the last: another key
    // An entry needs a clip id and at least one facet; these two lack one or the other and are
    // skipped without stopping the rest.
    delta.addedClips = {c1, c4, {"", "T2", true, false, false}, {"C5", "T2", false, false, false}}; // the last two: invalid
    delta.removedCrossfades = {{"X1", "T1"}};
    delta.addedCrossfades = {{"X3", "T1"}, {"X2", "T2"}};
    manager.applySelectionDelta (delta, {ClipSelectionChangeSource::timeSelection, 9});

    // c1 removed and added again counts as neither; c3 and X2 stay where they were.
    EXPECT_EQ (manager.getSelectedClipEntries(), (std::vector<Entry> {c3, c1, c4}));
    EXPECT_EQ (manager.getSelectedCrossfades(),
               (std::vector<EditState::SelectedCrossfade> {{"X2", "T2"}, {"X3", "T1"}}));
    ASSERT_EQ (listener.deltas.size(), 1u);
    const auto& applied = listener.deltas[0];
    EXPECT_EQ (sortedKeys (applied.removedClips), Keys {"T1::C2::100"});
    EXPECT_EQ (sortedKeys (applied.addedClips), Keys {"T2::C4::100"});
    EXPECT_EQ (sortedKeys (applied.removedCrossfades), Keys {"T1::X1"});
    EXPECT_EQ (sortedKeys (applied.addedCrossfades), Keys {"T1::X3"});
    // Added clips come first, so T2 from c4 precedes T1 from c2. The crossfades are on T1 and add
    // no further track.
    EXPECT_EQ (applied.impactedTrackIds, Keys ({"T2", "T1"}));
    EXPECT_EQ (applied.operationId, 9u);
    EXPECT_EQ (applied.source, ClipSelectionChangeSource::timeSelection);

    // Removing what is not selected and adding what is changes nothing and tells nobody.
    manager.applySelectionDelta (delta);
    // c1 is again removed and added back, which cancels out in the reported delta.
    EXPECT_EQ (listener.deltas.size(), 1u);
}

TEST_F (ClipSelectionManagerTest, RemovingAClipRemovesItOnEveryTrack)
{
    manager.setSelectedClips ({{"C1", "T1"}, {"C1", "T2"}, {"C2", "T1"}});
    // Takes a clip id without a track, so both C1 entries go in one delta while C2 stays.
    manager.removeSelectedClip ("C1");
    EXPECT_EQ (manager.getSelectedClips(), (std::vector<EditState::SelectedClip> {{"C2", "T1"}}));
    EXPECT_EQ (sortedKeys (listener.deltas.back().removedClips), (Keys {"T1::C1::100", "T2::C1::100"}));
}

} // namespace
