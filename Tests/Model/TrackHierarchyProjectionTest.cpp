/*
 * Checks how a TrackHierarchy is carried over to the tracks of an Edit. Normalising reorders the
 * ids inside folders by the kind of track behind them, while applying writes each track's parent
 * and the edit's own track order. Each test first registers its tracks, because the hierarchy is
 * written with the ids those objects carry, then runs the projection and reads back ids, parent
 * pointers or track names.
 */
#include "EditTestSupport.h"

#include "Model/AudioTrack.h"
#include "Model/AuxBusTrack.h"
#include "Model/FolderTrack.h"
#include "Model/TrackHierarchyProjection.h"

#include <gtest/gtest.h>

using namespace edittest;

namespace
{
using Ids = TrackHierarchy::TrackIdList;

/** An edit whose tracks are registered but placed nowhere, so each test can project any
    hierarchy onto them. */
class TrackHierarchyProjectionTest : public ::testing::Test
{
protected:
    // Returns the concrete track type, so tests can compare parents with raw folder pointers. A
    // failed registration is recorded, but the track is still returned and the test runs on.
    template <typename TrackKind, typename... Args>
    std::shared_ptr<TrackKind> add (Args&&... args)
    {
        auto track = std::make_shared<TrackKind> (std::forward<Args> (args)...);
        EXPECT_TRUE (lifecycle (edit).addImportedTrack (track));
        return track;
    }

    juce::String id (const std::shared_ptr<Track>& track) const { return track->getId(); }

    // The access key is made by the lifecycle of the same edit that the temporary projection works
    // on.
    void apply (const TrackHierarchy& hierarchy)
    {
        TrackHierarchyProjection (edit).applyHierarchyToTracks (hierarchy, lifecycle (edit).makeAccessKey());
    }

    // GoogleTest builds a new fixture object for each test, so tracks added in one cannot appear
    // in another's order.
    Edit edit;
};

//==============================================================================
TEST_F (TrackHierarchyProjectionTest, NormalisingPutsAuxBusTracksLastInEveryFolder)
{
    const auto g = add<FolderTrack> (nullptr, "G");
    const auto dialog1 = add<AudioTrack> ("Dialog 1");
    const auto busA = add<AuxBusTrack> ("Bus A", "fam", "DIR");
    const auto dialog2 = add<AudioTrack> ("Dialog 2");
    const auto busB = add<AuxBusTrack> ("Bus B", "fam", "FX");
    const auto busC = add<AuxBusTrack> ("Bus C", "fam", "FX");
    const auto f = add<FolderTrack> (nullptr, "F");

    // Bus B sits both in the root and in F, and G has a bus between audio tracks plus an id that
    // no track owns.
    const TrackHierarchy hierarchy (
        {id (busB), id (g), id (f)},
        {{id (g), {id (dialog1), id (busA), "unknown", id (dialog2)}}, {id (f), {id (busC), id (busB)}}});

    const auto normalized = TrackHierarchyProjection (edit).normalizeForEdit (hierarchy);

    // Ids without a track stay among the others; the root is never reordered.
    EXPECT_EQ (normalized.getChildrenOrderTrackIds (id (g)), (Ids {id (dialog1), "unknown", id (dialog2), id (busA)}));
    // F holds buses alone, so moving buses last must keep their given order: C stays ahead of B,
    // although B was added first.
    EXPECT_EQ (normalized.getChildrenOrderTrackIds (id (f)), (Ids {id (busC), id (busB)}));
    EXPECT_EQ (normalized.getRootOrderTrackIds(), (Ids {id (busB), id (g), id (f)}));
    EXPECT_EQ (normalized.getChildrenOrderByFolderId().size(), 2u);
}

TEST_F (TrackHierarchyProjectionTest, ApplyingWritesParentsAndTheEditsTrackOrder)
{
    const auto g = add<FolderTrack> (nullptr, "G");
    const auto f = add<FolderTrack> (nullptr, "F");
    const auto a = add<AudioTrack> ("A");
    const auto b = add<AudioTrack> ("B");

    apply (TrackHierarchy ({id (g)}, {{id (g), {id (a), id (f)}}, {id (f), {id (b)}}}));

    // Folders follow their contents: A, then B inside F, then F, then G. The tracks were added as
    // G, F, A, B, so this order can only come from the hierarchy.
    EXPECT_EQ (trackNames (edit), (std::vector<juce::String> {"A", "B", "F", "G"}));
    EXPECT_EQ (a->getParent(), g.get());
    EXPECT_EQ (f->getParent(), g.get());
    EXPECT_EQ (b->getParent(), f.get());
    EXPECT_EQ (g->getParent(), nullptr);
}

TEST_F (TrackHierarchyProjectionTest, AFolderKeyThatIsNoFolderTrackGivesNoParent)
{
    const auto g = add<FolderTrack> (nullptr, "G");
    const auto a = add<AudioTrack> ("A");
    const auto b = add<AudioTrack> ("B");

    // A is an audio track that still has an entry holding B. The order follows that entry and puts
    // B before A, but B gets a null parent, since only a folder track can be one.
    apply (TrackHierarchy ({id (g)}, {{id (g), {id (a)}}, {id (a), {id (b)}}}));

    EXPECT_EQ (a->getParent(), g.get());
    EXPECT_EQ (b->getParent(), nullptr);
    EXPECT_EQ (trackNames (edit), (std::vector<juce::String> {"B", "A", "G"}));
}

TEST_F (TrackHierarchyProjectionTest, AnIdListedTwiceIsReachedOnce)
{
    const auto g1 = add<FolderTrack> (nullptr, "G1");
    const auto g2 = add<FolderTrack> (nullptr, "G2");
    const auto a = add<AudioTrack> ("A");

    apply (TrackHierarchy ({id (g1), id (g2)}, {{id (g1), {id (a)}}, {id (g2), {id (a)}}}));

    EXPECT_EQ (trackNames (edit), (std::vector<juce::String> {"A", "G1", "G2"}));
    // Either folder is accepted as the parent, so the test sets no rule for which entry wins when
    // an id is listed twice.
    EXPECT_TRUE (a->getParent() == g1.get() || a->getParent() == g2.get());
}

TEST_F (TrackHierarchyProjectionTest, AnUnlistedTrackLosesItsParentAndAnIncompleteHierarchyKeepsTheOrder)
{
    const auto g = add<FolderTrack> (nullptr, "G");
    const auto a = add<AudioTrack> ("A");
    const auto b = add<AudioTrack> ("B");
    // A complete hierarchy comes first, giving B a parent to lose and the edit an order that
    // differs from the one in which the tracks were added.
    apply (TrackHierarchy ({id (g)}, {{id (g), {id (b), id (a)}}}));
    ASSERT_EQ (trackNames (edit), (std::vector<juce::String> {"B", "A", "G"}));
    ASSERT_EQ (b->getParent(), g.get());

    // B is listed nowhere now: its parent goes, but the order stays as the hierarchy does
    // not reach every track.
    apply (TrackHierarchy ({id (g)}, {{id (g), {id (a), "unknown"}}}));

    EXPECT_EQ (b->getParent(), nullptr);
    EXPECT_EQ (a->getParent(), g.get());
    EXPECT_EQ (trackNames (edit), (std::vector<juce::String> {"B", "A", "G"}));
}

} // namespace
