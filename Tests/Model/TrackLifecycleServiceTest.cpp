/*
 * Checks that creating, attaching, importing, deleting and moving tracks keep an edit's track
 * list, hierarchy, parents and outputs in agreement. The fixture builds a small tree through the
 * same service the tests then drive, and tests that need an empty or short-lived edit make their
 * own. Refused operations are checked with a pattern: take an EditSnapshot, run the operation,
 * then compare the edit with the snapshot, since a false or null result alone would not show a
 * half-applied change. Later tests cover loops in the signal routing, including the fallback to
 * the parent folder, and the verified state that lets adds skip a full commit.
 */
#include "EditTestSupport.h"

#include "Model/AddTrackAction.h"
#include "Model/AudioTrack.h"
#include "Model/AuxBusTrack.h"
#include "Model/FolderTrack.h"
#include "Model/StoredIds.h"
#include "Model/TrackHierarchyController.h"
#include "Model/TrackPluginInstance.h"
#include "Model/Uuid.h"

#include <gtest/gtest.h>

#include <functional>

using namespace edittest;

namespace
{
using Names = std::vector<juce::String>;
// An empty container id stands for the root level, as opposed to the id of some folder. Of the
// track types attached or moved in these tests, group folders are the ones accepted there.
const std::optional<juce::String> atRoot;

// The ids are taken by value and moved on, so a caller can pass a braced list. The policy matters
// when an id names a folder: it decides what happens to the tracks inside it.
DeleteTracksRequest deleteRequest (std::vector<juce::String> ids, DeleteTracksRequest::FolderChildrenPolicy policy)
{
    DeleteTracksRequest request;
    request.trackIds = std::move (ids);
    request.folderChildrenPolicy = policy;
    return request;
}

// With keepChildren the children of a deleted folder move up into its slot; with deleteChildren
// the whole subtree goes and its ids appear in the result as well.
constexpr auto keepChildren = DeleteTracksRequest::FolderChildrenPolicy::KeepChildren;
constexpr auto deleteChildren = DeleteTracksRequest::FolderChildrenPolicy::DeleteChildren;

/** DIR holding A, F (a folder holding B and C) and D; FX empty. */
class TrackLifecycleServiceTest : public ::testing::Test
{
protected:
    // The order of the calls builds the tree: a folder has to exist before something is added to
    // it, and siblings end up in the order they were added. The expected lists in the tests below
    // depend on this order.
    void SetUp() override
    {
        dir = groupFolder (edit, "DIR");
        a = addTrack (edit, TrackType::Audio, "A", dir);
        f = addTrack (edit, TrackType::Folder, "F", dir);
        b = addTrack (edit, TrackType::Audio, "B", f);
        c = addTrack (edit, TrackType::Audio, "C", f);
        d = addTrack (edit, TrackType::Audio, "D", dir);
        fx = groupFolder (edit, "FX");
    }

    TrackLifecycleService& service() { return lifecycle (edit); }

    Edit edit;
    // These shared pointers keep the tracks alive after the service deletes them, so tests can
    // still inspect a deleted track. They are declared after the edit and therefore released
    // before it is destroyed.
    std::shared_ptr<TrackGroupFolder> dir, fx;
    std::shared_ptr<Track> a, f, b, c, d;
};

//==============================================================================
TEST_F (TrackLifecycleServiceTest, TheSetUpIsCommittedInPostOrder)
{
    // Post-order puts a folder after its contents: A, then B and C before F, then D, then DIR,
    // which closes the first tree, and the childless FX last.
    EXPECT_EQ (trackNames (edit), (Names {"A", "B", "C", "F", "D", "DIR", "FX"}));
    EXPECT_EQ (namesOf (edit, edit.getTrackHierarchy().getRootOrderTrackIds()), (Names {"DIR", "FX"}));
    EXPECT_EQ (b->getParent(), f.get());
    EXPECT_EQ (f->getParent(), dir.get());
    // Seven entries: the two group folders DIR and FX plus A, F, B, C and D. The hierarchy order
    // and the display infos must both cover the whole set.
    EXPECT_EQ (edit.getTracksInHierarchyOrder().size(), 7u);
    EXPECT_EQ (edit.getTrackHierarchyController().getTrackInfosInDisplayOrder().size(), 7u);
}

// The aux bus track is attached first, so a plain append would put E after it. E must land between
// D and Bus instead.
TEST_F (TrackLifecycleServiceTest, CreatedTracksGoLastBeforeTheFoldersAuxBusTracks)
{
    auto bus = std::make_shared<AuxBusTrack> ("Bus", "family", "DIR");
    bus->setOutput (dir);
    ASSERT_TRUE (service().addExistingTrack (bus, dir->getId()));

    const auto e = addTrack (edit, TrackType::Audio, "E", dir);

    EXPECT_EQ (childNames (edit, dir), (Names {"A", "F", "D", "E", "Bus"}));
    EXPECT_EQ (e->getFormat(), ChannelsFormat::Mono);
    EXPECT_EQ (e->getOutput().lock(), dir); // no output track named: the parent folder
}

// X sits in DIR but names F as its output and gets F. Y names an id that matches no track, so it
// falls back to the folder it is created in, which is also F.
TEST_F (TrackLifecycleServiceTest, ARequestedOutputTrackIsUsedWhenItExists)
{
    EXPECT_EQ (addTrack (edit, TrackType::Aux, "X", dir, f->getId())->getOutput().lock(), f);
    EXPECT_EQ (addTrack (edit, TrackType::Aux, "Y", f, "0123-abcd")->getOutput().lock(), f);
}

// The factory gets a request and no edit, so it builds a detached track: it can choose by type but
// cannot place or route the result. Types it does not create come back as null.
TEST_F (TrackLifecycleServiceTest, OnlyAudioRecordAuxAndFolderTracksAreCreatedByRequest)
{
    EXPECT_NE (AddTrackAction::createTrack ({TrackType::Record, "R", {}, {}}), nullptr);
    EXPECT_EQ (AddTrackAction::createTrack ({TrackType::AuxBus, "B", {}, {}}), nullptr);
    EXPECT_EQ (AddTrackAction::createTrack ({TrackType::GroupFolder, "G", {}, {}}), nullptr);
    EXPECT_EQ (AddTrackAction::createTrack ({TrackType::Unknown, "U", {}, {}}), nullptr);

    const auto folder = AddTrackAction::createTrack ({TrackType::Folder, "New", {}, {}});
    ASSERT_NE (folder, nullptr);
    EXPECT_EQ (folder->getType(), TrackType::Folder);
    // Still without a parent, because attaching the track to a folder is a separate step done by
    // the service.
    EXPECT_EQ (folder->getParent(), nullptr);
    EXPECT_EQ (folder->getName(), "New");
}

//==============================================================================
TEST_F (TrackLifecycleServiceTest, EveryFailedOperationLeavesTheEditAsItWas)
{
    // Not part of the edit, so the case that attaches it at the root fails because of the
    // destination and not because the track is already in.
    const auto outside = std::make_shared<AudioTrack> ("Outside");

    // One row of the table. Operations that return nothing are wrapped to return false, so for
    // those the snapshot comparison is the real check.
    struct Case
    {
        const char* what;
        std::function<bool()> run; // true when the operation claims success
    };

    // The rows run one after another on the same edit. That works because a refused operation must
    // leave the edit as it was, so a later row sees the same starting tree.
    const std::vector<Case> cases {
        {"create at the root",
         [&] {
             // Both ids in the request are empty: without a parent folder an audio track has no
             // place to go.
             return service().createTrack ({TrackType::Audio, "N", {}, {}}) != nullptr;
         }},
        {"create an aux bus",
         [&] {
             return service().createTrack ({TrackType::AuxBus, "N", dir->getId(), {}}) != nullptr;
         }},
        {"create a group folder",
         [&] {
             return service().createTrack ({TrackType::GroupFolder, "N", dir->getId(), {}}) != nullptr;
         }},
        {"create inside an audio track",
         [&] {
             return service().createTrack ({TrackType::Audio, "N", a->getId(), {}}) != nullptr;
         }},
        {"create inside an unknown folder",
         [&] {
             return service().createTrack ({TrackType::Audio, "N", "abcd", {}}) != nullptr;
         }},
        {"attach a track that is already in", [&] { return service().addExistingTrack (a, dir->getId()); }},
        {"attach a null track", [&] { return service().addExistingTrack (nullptr, dir->getId()); }},
        {"attach an audio track at the root", [&] { return service().addExistingTrack (outside, atRoot); }},
        {"attach a group folder into a folder",
         [&]
         {
             // MUS is a standard key with no folder in this edit yet, so the refusal comes from
             // putting a group folder inside another folder, not from a duplicate.
             const auto* record = findGroupFolderByKey ("MUS");
             return service().addExistingTrack (TrackGroupFolder::create (*record, nullptr), dir->getId());
         }},
        {"import a track that is already in", [&] { return service().addImportedTrack (a); }},
        {"import a null track", [&] { return service().addImportedTrack (nullptr); }},
        {"group folder of no standard key", [&] { return service().ensureGroupFolderExists ("NOPE") != nullptr; }},
        {"group folder of an empty key", [&] { return service().ensureGroupFolderExists ({}) != nullptr; }},
        {"delete nothing", [&] { return ! service().deleteTracks (deleteRequest ({}, keepChildren)).empty(); }},
        {"delete empty ids",
         [&] {
             return ! service().deleteTracks (deleteRequest ({{}, {}}, keepChildren)).empty();
         }},
        {"delete with an unknown id",
         [&] {
             // A is a valid id, but one unknown id refuses the whole request, so A has to survive.
             return ! service().deleteTracks (deleteRequest ({a->getId(), "abcd"}, deleteChildren)).empty();
         }},
        {"delete a group folder keeping children",
         [&] {
             // Keeping the children would leave A, F and D at the root, where tracks other than
             // group folders may not sit. A is named as well, and it must not be deleted on its
             // own.
             return ! service().deleteTracks (deleteRequest ({dir->getId(), a->getId()}, keepChildren)).empty();
         }},
        {"move into an audio track",
         [&]
         {
             service().moveTracksToContainer ({b->getId()}, a->getId(), -1);
             return false;
         }},
        {"move a group folder into a folder",
         [&]
         {
             service().moveTracksToContainer ({fx->getId()}, dir->getId(), 0);
             return false;
         }},
        {"move an audio track to the root",
         [&]
         {
             service().moveTracksToContainer ({a->getId()}, atRoot, 0);
             return false;
         }},
        {"move a folder into itself",
         [&]
         {
             // A folder placed in itself would no longer be reachable from the root.
             service().moveTracksToContainer ({f->getId()}, f->getId(), 0);
             return false;
         }},
        {"move with an unknown id",
         [&]
         {
             // As with deletion, the valid id must not be moved when another id in the list is
             // unknown.
             service().moveTracksToContainer ({a->getId(), "abcd"}, f->getId(), 0);
             return false;
         }},
        {"move to where it is",
         [&]
         {
             // A is already at index 0 of DIR, so this is a valid request with nothing to do; it
             // must leave no trace in the edit either.
             service().moveTracksToContainer ({a->getId()}, dir->getId(), 0);
             return false;
         }},
        {"step the first entry up",
         [&]
         {
             service().moveTracksByOneStepInContainingFolder ({a->getId()}, false);
             return false;
         }},
        {"step the last entry down",
         [&]
         {
             // The two tracks live in different containers: C is last in F and FX is last at the
             // root. The flag is true for a step down and false for a step up.
             service().moveTracksByOneStepInContainingFolder ({c->getId(), fx->getId()}, true);
             return false;
         }},
        {"commit a hierarchy missing a track",
         [&]
         {
             // The change is made to a local copy. It drops D while the edit still owns that
             // track, and a hierarchy that does not place a track the edit holds cannot be
             // committed.
             auto h = edit.getTrackHierarchy();
             h.removeTracksRecursively ({d->getId()});
             return service().commitHierarchy (h);
         }},
        {"commit a hierarchy naming an unknown id",
         [&]
         {
             // The opposite mismatch: the hierarchy lists an id for which the edit has no track.
             auto h = edit.getTrackHierarchy();
             h.insertTrack ("abcd", dir->getId(), -1);
             return service().applyHierarchy (h);
         }},
        {"mutation that reports no change",
         [&] { return service().commitHierarchyMutation ([] (TrackHierarchy&) { return false; }); }},
    };

    // The loop variable hides the fixture's track c in this scope. The lambdas above were written
    // outside it and still mean the track.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Taken anew for each row, so a row that does change the edit is reported under its own
        // name and does not make the following rows fail too.
        const auto before = EditSnapshot::of (edit);
        EXPECT_FALSE (c.run());
        expectUnchanged (before, edit);
    }
}

TEST_F (TrackLifecycleServiceTest, WithALoadedTrackNotYetPlacedNothingIsCreatedOrDeleted)
{
    // The edit's hierarchy does not reach the loaded track, so no commit can pass: every
    // change is refused before it touches the edit (deleting used to remove the tracks and
    // then report that nothing was deleted).
    ASSERT_TRUE (service().addImportedTrack (std::make_shared<AudioTrack> ("Loaded")));
    // The import itself succeeds and changes the edit, so the snapshot is taken after it. The
    // three operations below are then compared with this same state.
    const auto before = EditSnapshot::of (edit);

    EXPECT_EQ (service().createTrack ({TrackType::Audio, "N", dir->getId(), {}}), nullptr);
    expectUnchanged (before, edit);

    EXPECT_TRUE (service().deleteTracks (deleteRequest ({a->getId()}, keepChildren)).empty());
    expectUnchanged (before, edit);

    // MUS does not exist yet, so ensuring it would need a new track and a commit, and that commit
    // is refused.
    EXPECT_EQ (service().ensureGroupFolderExists ("MUS"), nullptr);
    expectUnchanged (before, edit);
}

//==============================================================================
TEST_F (TrackLifecycleServiceTest, EnsuringAGroupFolderAppendsTheStandardRecordOrReturnsTheExistingOne)
{
    // Reads the revision number straight from the GLOBALS node of the edit's state. A commit has
    // to raise it, which is why the test compares the values before and after.
    const auto revisionOf = [this]
    { return (int) edit.getEditState().getRoot().getChildWithName ("GLOBALS").getProperty ("trackHierarchyRevision"); };
    const auto revision = revisionOf();
    const auto mus = service().ensureGroupFolderExists ("MUS");

    ASSERT_NE (mus, nullptr);
    EXPECT_EQ (mus->getName(), "MUS");
    EXPECT_EQ (mus->getType(), TrackType::GroupFolder);
    EXPECT_EQ (namesOf (edit, edit.getTrackHierarchy().getRootOrderTrackIds()), (Names {"DIR", "FX", "MUS"}));
    EXPECT_GT (revisionOf(), revision);

    // Switching DIR off first shows that an inactive group folder still counts as existing: the
    // same object comes back and no second DIR is made.
    dir->setActive (false);
    EXPECT_EQ (service().ensureGroupFolderExists ("DIR"), dir);
    // The seven tracks of the fixture plus MUS; the call for DIR added nothing.
    EXPECT_EQ (edit.getTracks().size(), 8u);
}

TEST (TrackLifecycleService, ANewDirGroupFolderIsGreenAndActive)
{
    Edit edit;
    const auto folder = lifecycle (edit).ensureGroupFolderExists ("DIR");

    ASSERT_NE (folder, nullptr);
    EXPECT_EQ (folder->getName(), "DIR");
    // The digits are alpha, red, green and blue: fully opaque, no red, cc green and 66 blue.
    EXPECT_EQ (folder->getColour(), juce::Colour (0xff00cc66));
    EXPECT_TRUE (folder->isActive());
    EXPECT_EQ (trackNames (edit), (Names {"DIR"}));
}

TEST_F (TrackLifecycleServiceTest, SettingAGroupFolderActiveCreatesItWhenMissing)
{
    service().setGroupFolderActive ("FX", false);
    EXPECT_FALSE (fx->isActive());
    service().setGroupFolderActive ("FX", true);
    EXPECT_TRUE (fx->isActive());

    // AMB is not in the fixture. Asking for it to be inactive still creates it, and the new folder
    // must then carry the requested state instead of being left active.
    service().setGroupFolderActive ("AMB", false);
    const auto amb = edit.findGroupFolderTrackByKey ("AMB");
    ASSERT_NE (amb, nullptr);
    EXPECT_FALSE (amb->isActive());
}

//==============================================================================
TEST_F (TrackLifecycleServiceTest, DeletingAFolderKeepingChildrenPutsThemInItsPlace)
{
    // The result names the deleted tracks only. B and C are moved and not deleted, so F's id
    // stands alone in the set.
    const auto deleted = service().deleteTracks (deleteRequest ({f->getId()}, keepChildren));

    EXPECT_EQ (deleted, (std::unordered_set<juce::String> {f->getId()}));
    // F was at index 1 between A and D. Its children take that slot in their own order, which
    // gives A, B, C, D.
    EXPECT_EQ (childNames (edit, dir), (Names {"A", "B", "C", "D"}));
    // The fixture still holds F, so a weak reference to it would not have expired by itself. The
    // empty output on the next line therefore shows that the deletion cleared it.
    EXPECT_EQ (b->getParent(), dir.get());
    EXPECT_EQ (b->getOutput().lock(), nullptr); // its folder is gone: the signal goes to the new parent
    EXPECT_EQ (trackNames (edit), (Names {"A", "B", "C", "D", "DIR", "FX"}));
    EXPECT_EQ (TrackLookup::findTrackById (edit, f->getId()), nullptr);
    EXPECT_FALSE (edit.getEditState().getTrackState (f->getId()).isValid());
}

TEST_F (TrackLifecycleServiceTest, DeletingAGroupFolderWithItsChildrenTakesEverythingBelowIt)
{
    const auto deleted = service().deleteTracks (deleteRequest ({dir->getId()}, deleteChildren));

    // Naming DIR is enough: the set also holds its direct children and, one level deeper, B and C
    // from F.
    EXPECT_EQ (deleted, (std::unordered_set<juce::String> {dir->getId(), a->getId(), f->getId(), b->getId(), c->getId(),
                                                           d->getId()}));
    EXPECT_EQ (trackNames (edit), (Names {"FX"}));
    EXPECT_EQ (namesOf (edit, edit.getTrackHierarchy().getRootOrderTrackIds()), (Names {"FX"}));
    // Asking for the children of an id that is no longer in the hierarchy gives an empty list.
    EXPECT_TRUE (edit.getTrackHierarchy().getChildrenOrderTrackIds (dir->getId()).empty());
    EXPECT_EQ (edit.getTrackHierarchyController().getTrackInfosInDisplayOrder().size(), 1u);
}

TEST_F (TrackLifecycleServiceTest, DeletedTracksKeepNoRawPointerIntoTheEdit)
{
    // Whoever still holds a deleted track (an undo step, a view) must not reach the edit's
    // state or a folder through it: both are plain pointers.
    ASSERT_EQ (b->getParent(), f.get());
    ASSERT_EQ (b->getEditState(), &edit.getEditState());

    const auto deleted = service().deleteTracks (deleteRequest ({dir->getId()}, deleteChildren));
    ASSERT_EQ (deleted.size(), 6u);
    // DIR is held as a TrackGroupFolder pointer, so it is converted here to give the braced list
    // one element type.
    for (const auto& track : {std::shared_ptr<Track> (dir), a, f, b, c, d})
    {
        SCOPED_TRACE (track->getName());
        EXPECT_EQ (track->getParent(), nullptr);
        EXPECT_EQ (track->getEditState(), nullptr);
    }
    // The detaching is limited to the deleted tracks: FX stays in the edit and must keep its link
    // to the state.
    EXPECT_EQ (fx->getEditState(), &edit.getEditState());
}

TEST (TrackLifecycleService, TracksThatOutliveTheirEditKeepNoRawPointerIntoIt)
{
    // Held by pointer so the edit can be destroyed in the middle of the test while the tracks live
    // on.
    auto edit = std::make_unique<Edit>();
    const auto dir = groupFolder (*edit, "DIR");
    const auto a = addTrack (*edit, TrackType::Audio, "A", dir);
    ASSERT_EQ (a->getParent(), dir.get());

    // From here the test owns the last references to the tracks. A parent or state pointer that
    // was not cleared would point at something the track does not keep alive.
    edit.reset();
    EXPECT_EQ (a->getParent(), nullptr);
    EXPECT_EQ (a->getEditState(), nullptr);
    EXPECT_EQ (dir->getEditState(), nullptr);
}

//==============================================================================
TEST (TrackLifecycleService, SteppingABlockDownMovesItPastTheNextEntryOnce)
{
    Edit edit;
    const auto dir = groupFolder (edit);
    const auto a = addTrack (edit, TrackType::Audio, "A", dir);
    const auto b = addTrack (edit, TrackType::Audio, "B", dir);
    const auto c = addTrack (edit, TrackType::Audio, "C", dir);
    const auto d = addTrack (edit, TrackType::Audio, "D", dir);
    auto& service = lifecycle (edit);

    // B and C move as one block: D goes in front of both, turning A, B, C, D into A, D, B, C.
    // Stepping them one at a time could let one selected track merely swap places with the other.
    service.moveTracksByOneStepInContainingFolder ({b->getId(), c->getId()}, true);
    EXPECT_EQ (childNames (edit, dir), (Names {"A", "D", "B", "C"}));
    EXPECT_EQ (trackNames (edit), (Names {"A", "D", "B", "C", "DIR"}));

    // The block is already at the end, so a further step down changes nothing, and B and C do not
    // swap.
    service.moveTracksByOneStepInContainingFolder ({b->getId(), c->getId()}, true);
    EXPECT_EQ (childNames (edit, dir), (Names {"A", "D", "B", "C"}));

    // The empty id is skipped here and does not refuse the request, unlike an unknown id in a move
    // to a container.
    service.moveTracksByOneStepInContainingFolder ({b->getId(), c->getId(), {}}, false);
    EXPECT_EQ (childNames (edit, dir), (Names {"A", "B", "C", "D"}));

    // With nothing but an empty id there is no block to move.
    service.moveTracksByOneStepInContainingFolder ({{}}, false);
    EXPECT_EQ (childNames (edit, dir), (Names {"A", "B", "C", "D"}));
    EXPECT_EQ (a->getParent(), dir.get());
    EXPECT_EQ (d->getParent(), dir.get());
}

TEST_F (TrackLifecycleServiceTest, SteppingAtTheRootMovesOnlyGroupFolders)
{
    // FX steps up past DIR as a whole entry. Because FX has no children it now opens the
    // post-order list, where A stood before.
    service().moveTracksByOneStepInContainingFolder ({fx->getId()}, false);
    EXPECT_EQ (namesOf (edit, edit.getTrackHierarchy().getRootOrderTrackIds()), (Names {"FX", "DIR"}));
    EXPECT_EQ (trackNames (edit).front(), "FX");
}

// The index is a position in the target folder. Both -1 and a value beyond the last child, such as
// 99 in a folder of three, mean append.
TEST_F (TrackLifecycleServiceTest, MovingIntoAFolderAppendsForMinusOneOrPastTheEnd)
{
    service().moveTracksToContainer ({a->getId()}, f->getId(), -1);
    EXPECT_EQ (childNames (edit, f), (Names {"B", "C", "A"}));
    EXPECT_EQ (a->getParent(), f.get());

    service().moveTracksToContainer ({d->getId()}, f->getId(), 99);
    EXPECT_EQ (childNames (edit, f), (Names {"B", "C", "A", "D"}));

    // The request names D before B, yet the result is B, D: the moved tracks keep the order they
    // had in the folder. From B, C, A, D the block is taken out, leaving C, A, and goes back in at
    // index 0.
    service().reorderTracksInContainingFolder ({d->getId(), b->getId()}, f->getId(), 0);
    EXPECT_EQ (childNames (edit, f), (Names {"B", "D", "C", "A"}));
    EXPECT_EQ (trackNames (edit), (Names {"B", "D", "C", "A", "F", "DIR", "FX"}));
}

//==============================================================================
TEST_F (TrackLifecycleServiceTest, LoadedTracksJoinTheHierarchyOnlyThroughACompleteStoredHierarchy)
{
    // A separate empty edit, since loading means that tracks are imported first and placed
    // afterwards.
    Edit loaded;
    auto& loader = lifecycle (loaded);
    const auto group = TrackGroupFolder::create (*findGroupFolderByKey ("DIR"), nullptr);
    const auto one = std::make_shared<AudioTrack> ("One");
    const auto two = std::make_shared<AudioTrack> ("Two");
    for (const auto& track : std::vector<std::shared_ptr<Track>> {group, one, two})
        ASSERT_TRUE (loader.addImportedTrack (track));

    // Importing hands the tracks to the edit without placing them, so the hierarchy stays empty
    // until a stored one is applied.
    EXPECT_TRUE (loaded.getTrackHierarchy().getOrderedTrackIds().empty());
    EXPECT_TRUE (loaded.getTracksInHierarchyOrder().empty());

    // Two is left out, so the hierarchy is incomplete and refused, and the part that would have
    // fitted is not stored either.
    EXPECT_FALSE (loader.applyHierarchy (TrackHierarchy ({group->getId()}, {{group->getId(), {one->getId()}}})));
    EXPECT_TRUE (loaded.getTrackHierarchy().getOrderedTrackIds().empty());

    // Two is listed before One, the reverse of the import order, so the result shows that the
    // stored hierarchy decides the order.
    ASSERT_TRUE (
        loader.applyHierarchy (TrackHierarchy ({group->getId()}, {{group->getId(), {two->getId(), one->getId()}}})));
    EXPECT_EQ (trackNames (loaded), (Names {"Two", "One", "DIR"}));
    EXPECT_EQ (one->getParent(), group.get());
}

TEST (TrackLifecycleService, StoredIdsMustBeWellFormed)
{
    const auto uuidText = uuid::generate_uuid_v4();
    // Covers the empty id, separators, a path, a space and a word that is no id. The last entry is
    // one character over maxLength, while exactly maxLength is accepted below, so the limit is
    // inclusive.
    const std::vector<juce::String> refused {{},
                                             "a:b",
                                             "../etc",
                                             "ab/cd",
                                             "ab cd",
                                             "stored-id",
                                             juce::String::repeatedString ("a", storedIds::maxLength + 1)};

    for (const auto& text : refused)
    {
        SCOPED_TRACE (text);
        EXPECT_FALSE (storedIds::isWellFormed (text));

        AudioTrack track ("T");
        // A refused id must leave the track with the one it was created with, never with an empty
        // or partly set one.
        const auto original = track.getId();
        EXPECT_FALSE (track.setIdForImport (text));
        EXPECT_EQ (track.getId(), original);

        TrackPluginInstance instance ("0000", {}, ChannelsFormat::Mono, ChannelsFormat::Mono);
        EXPECT_FALSE (instance.setInstanceIdForRestore (text));
        EXPECT_EQ (instance.getInstanceId(), "0000");
    }

    // Upper, lower and mixed case are accepted, and the id is kept exactly as written: the
    // comparison below would fail if the case were normalised.
    const std::vector<juce::String> accepted {uuidText, uuidText.toUpperCase(), "0123456789abcdef0123456789ABCDEF",
                                              juce::String::repeatedString ("f", storedIds::maxLength)};

    for (const auto& text : accepted)
    {
        SCOPED_TRACE (text);
        AudioTrack track ("T");
        EXPECT_TRUE (track.setIdForImport (text));
        EXPECT_EQ (track.getId(), text);
    }
}

//==============================================================================
TEST_F (TrackLifecycleServiceTest, RoutingThatWouldFeedATrackBackIntoItselfIsRefused)
{
    // F routes into A. Routing A into F would close a loop.
    f->setOutput (a);
    // The last two fields are the parent folder and the output track. The parent is valid here, so
    // the requested output F is what gets refused, and A keeps its routing to DIR.
    CreateTrackRequest request {TrackType::Audio, "A", dir->getId(), f->getId()};

    EXPECT_FALSE (AddTrackAction::configureTrackRouting (edit, a, request));
    EXPECT_EQ (a->getOutput().lock(), dir);

    // D leads on to DIR and not back to A, so the same request passes once the output is changed.
    request.outputTrackId = d->getId();
    EXPECT_TRUE (AddTrackAction::configureTrackRouting (edit, a, request));
    EXPECT_EQ (a->getOutput().lock(), d);

    // The output D would suit C, so the refusal comes from the parent, which is now an audio
    // track.
    request.parentFolderId = a->getId();
    EXPECT_FALSE (AddTrackAction::configureTrackRouting (edit, c, request)); // the parent is no folder
    EXPECT_FALSE (AddTrackAction::configureTrackRouting (edit, nullptr, request));
}

TEST_F (TrackLifecycleServiceTest, AMoveThatMakesAParentFallbackLoopIsRefused)
{
    // A has no output of its own, so its signal goes to its parent; F routes into A.
    a->setOutput ({});
    f->setOutput (a);
    const auto before = EditSnapshot::of (edit);

    // Inside F the fallback of A would become F, and F routes into A, so the signal would go
    // round. Nothing in the routing itself changes; the move alone creates the loop.
    service().moveTracksToContainer ({a->getId()}, f->getId(), -1);
    expectUnchanged (before, edit);

    // A track with an explicit output can sit anywhere.
    a->setOutput (dir);
    service().moveTracksToContainer ({a->getId()}, f->getId(), -1);
    EXPECT_EQ (a->getParent(), f.get());
}

TEST_F (TrackLifecycleServiceTest, ADeletionThatWouldLeaveALoopIsRefusedBeforeAnythingGoes)
{
    // B routes to D, F routes into B. Without D, B falls back to its parent F: a loop.
    b->setOutput (d);
    f->setOutput (b);
    const auto before = EditSnapshot::of (edit);

    // The empty set is how a refusal shows. D has no children, so the policy makes no difference
    // here.
    EXPECT_TRUE (service().deleteTracks (deleteRequest ({d->getId()}, keepChildren)).empty());
    expectUnchanged (before, edit);
}

TEST (TrackLifecycleService, ALoadedEditWhoseOutputsLoopIsNotAccepted)
{
    Edit loaded;
    auto& loader = lifecycle (loaded);
    const auto group = TrackGroupFolder::create (*findGroupFolderByKey ("DIR"), nullptr);
    const auto one = std::make_shared<AudioTrack> ("One");
    const auto two = std::make_shared<AudioTrack> ("Two");
    // Setting an output does not look for loops, and neither does importing. The check comes when
    // the hierarchy is applied.
    one->setOutput (two);
    two->setOutput (one);
    for (const auto& track : std::vector<std::shared_ptr<Track>> {group, one, two})
        ASSERT_TRUE (loader.addImportedTrack (track));

    // This hierarchy places the three imported tracks, so the loop is the one reason left to
    // refuse it. The same object is applied again below.
    const TrackHierarchy stored ({group->getId()}, {{group->getId(), {one->getId(), two->getId()}}});
    EXPECT_FALSE (loader.applyHierarchy (stored));
    EXPECT_TRUE (loaded.getTracksInHierarchyOrder().empty());

    // With the loop broken the same hierarchy is accepted.
    two->setOutput (group);
    EXPECT_TRUE (loader.applyHierarchy (stored));
    EXPECT_EQ (loaded.getTracksInHierarchyOrder().size(), 3u);
}

//==============================================================================
// Once a checked commit has stored the hierarchy, adds change it in place and check only the
// new track: the result must be what a full commit of the same hierarchy gives.

TEST_F (TrackLifecycleServiceTest, TracksAddedInPlaceEndWhereAFullCommitPutsThem)
{
    // Without this the adds below could go through full commits, and the test would pass without
    // touching the path it is about.
    ASSERT_TRUE (edit.isTrackHierarchyVerified());

    // Attached before the others, so later adds to DIR have to insert in front of it instead of
    // simply appending.
    const auto bus = std::make_shared<AuxBusTrack> ("Bus", "family", "DIR");
    ASSERT_TRUE (service().addExistingTrack (bus, dir->getId()));
    addTrack (edit, TrackType::Audio, "E", dir);                 // before the aux bus track
    const auto g = addTrack (edit, TrackType::Folder, "G", dir); // likewise
    const auto h = addTrack (edit, TrackType::Audio, "H", g);    // first child of a new folder
    const auto i = addTrack (edit, TrackType::Record, "I", f);   // last child of a folder
    const auto mus = groupFolder (edit, "MUS");                  // last at the root
    const auto j = addTrack (edit, TrackType::Aux, "J", mus);

    EXPECT_EQ (trackNames (edit), (Names {"A", "B", "C", "I", "F", "D", "E", "H", "G", "Bus", "DIR", "FX", "J", "MUS"}));
    EXPECT_EQ (childNames (edit, dir), (Names {"A", "F", "D", "E", "G", "Bus"}));
    EXPECT_EQ (childNames (edit, f), (Names {"B", "C", "I"}));
    EXPECT_EQ (h->getParent(), g.get());
    EXPECT_EQ (i->getParent(), f.get());
    EXPECT_EQ (j->getParent(), mus.get());
    EXPECT_EQ (mus->getParent(), nullptr);
    EXPECT_EQ (namesOf (edit, edit.getTrackHierarchy().getOrderedTrackIds()), trackNames (edit));
    EXPECT_TRUE (edit.isTrackHierarchyVerified());

    const auto* info = edit.getTrackHierarchyController().getTrackInfo (h->getId());
    ASSERT_NE (info, nullptr);
    // The path of H has two folders, DIR and G.
    EXPECT_EQ (info->folderPath.size(), 2u);

    // A full commit of the same hierarchy changes nothing.
    const auto before = EditSnapshot::of (edit);
    service().refreshHierarchyProjection();
    expectUnchanged (before, edit);
}

TEST_F (TrackLifecycleServiceTest, ALoopThroughAnAddedTrackIsRefusedAfterAddsInPlace)
{
    // Tracks already routed to the one being attached (as after an undone deletion): its
    // signal must not come back to it.
    struct Case
    {
        // The route is set up before the track is attached, while the edit does not know it yet.
        // In the first row T has no output, so it falls back to F, which leads to A and back to T.
        // In the second, T and B feed each other, whichever folder T goes into.
        const char* what;
        std::function<void (const std::shared_ptr<Track>&)> route;
        std::function<std::shared_ptr<Track>()> parent;
    };

    const std::vector<Case> cases {
        {"through its folder's output",
         [&] (const std::shared_ptr<Track>& t)
         {
             a->setOutput (t);
             f->setOutput (a);
         },
         [&] { return f; }},
        {"through its own output",
         [&] (const std::shared_ptr<Track>& t)
         {
             b->setOutput (t);
             t->setOutput (b);
         },
         [&] { return std::shared_ptr<Track> (dir); }},
    };

    {
        // The check holds inside a batch too, after many adds in place.
        const TrackHierarchyController::RebuildBatch batch (edit.getTrackHierarchyController());
        // Even numbers go into F and odd ones into DIR, ten each, so both containers grow.
        for (int n = 0; n < 20; ++n)
            addTrack (edit, TrackType::Audio, "N", n % 2 == 0 ? f : std::shared_ptr<Track> (dir));
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new track for each row, because the one from the row before stays in the edit once it
        // has been accepted.
        const auto t = std::make_shared<AudioTrack> ("T");
        c.route (t);
        ASSERT_TRUE (edit.isTrackHierarchyVerified());
        // Taken after the routing is changed, so the comparison covers what the refused attach
        // does and not the setup.
        const auto before = EditSnapshot::of (edit);

        EXPECT_FALSE (service().addExistingTrack (t, c.parent()->getId()));
        expectUnchanged (before, edit);

        // Routed elsewhere, the same track is accepted.
        t->setOutput (d);
        EXPECT_TRUE (service().addExistingTrack (t, c.parent()->getId()));
        EXPECT_EQ (t->getParent(), c.parent().get());
        EXPECT_EQ (edit.getTracksInHierarchyOrder().size(), edit.getTracks().size());
    }
}

TEST_F (TrackLifecycleServiceTest, AHierarchyListingATrackTwiceIsAddedToByFullCommits)
{
    // Listed under F and under DIR, B could have either parent: adds walk every track again.
    auto twice = edit.getTrackHierarchy();
    // Adds B to the children of DIR in the copy while it stays listed under F. The commit accepts
    // this but cannot count the hierarchy as verified.
    twice.getMutableContainer (dir->getId()).push_back (b->getId());
    ASSERT_TRUE (service().commitHierarchy (twice));
    EXPECT_FALSE (edit.isTrackHierarchyVerified());

    const auto e = addTrack (edit, TrackType::Audio, "E", f);
    EXPECT_EQ (e->getParent(), f.get());
    EXPECT_EQ (edit.getTracksInHierarchyOrder().size(), edit.getTracks().size());
    // An add does not restore the verified state, because B is still listed twice.
    EXPECT_FALSE (edit.isTrackHierarchyVerified());

    // Once B is gone, each track is listed once again; a loaded track not yet placed then
    // leaves nothing verified either.
    ASSERT_FALSE (service().deleteTracks (deleteRequest ({b->getId()}, deleteChildren)).empty());
    ASSERT_TRUE (edit.isTrackHierarchyVerified());
    ASSERT_TRUE (service().addImportedTrack (std::make_shared<AudioTrack> ("Loaded")));
    EXPECT_FALSE (edit.isTrackHierarchyVerified());
    // The folder F is a valid parent, so the refusal comes from the loaded track that no container
    // lists.
    EXPECT_EQ (service().createTrack ({TrackType::Audio, "N", f->getId(), {}}), nullptr);
}

//==============================================================================
TEST_F (TrackLifecycleServiceTest, AddingATrackRebuildsAndPublishesTheInfosOnceWithTheNewTrackIn)
{
    // Counts the changes of the revision property, which stands for one publication of the track
    // infos. The revision sits in a child node, and a listener on the root hears of changes
    // further down too.
    struct RevisionCounter final : juce::ValueTree::Listener
    {
        int count = 0;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            if (property == EditState::kTrackHierarchyRevisionId)
                ++count;
        }
    } revisions;

    // Kept in a variable because a ValueTree listener belongs to the particular ValueTree object
    // it was added to, and is lost when that object goes.
    auto root = edit.getEditState().getRoot();
    root.addListener (&revisions);
    const auto e = service().createTrack ({TrackType::Audio, "E", f->getId(), {}});
    const auto refused = service().createTrack ({TrackType::Audio, "G", a->getId(), {}}); // not a folder
    root.removeListener (&revisions);

    ASSERT_NE (e, nullptr);
    EXPECT_EQ (refused, nullptr);
    // The accepted add accounts for the single change; the refused one must not publish anything.
    EXPECT_EQ (revisions.count, 1);

    const auto* info = edit.getTrackHierarchyController().getTrackInfo (e->getId());
    ASSERT_NE (info, nullptr);
    EXPECT_EQ (info->parentFolderTrackId, std::optional<juce::String> (f->getId()));
    // Positions start at 0: B is 0, C is 1 and E is 2.
    EXPECT_EQ (info->positionInFolder, 2);
}

} // namespace
