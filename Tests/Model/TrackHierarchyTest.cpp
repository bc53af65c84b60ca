/*
 * Pins down TrackHierarchy, an ordered tree of string ids held as a root list and a map from
 * folder id to child list, with a post-order cache that is rebuilt on demand. The groups cover
 * queries, insertion, moves, removal, copying and moving, and the depth-first walk. Many tests
 * read the ordered ids first, which clears the dirty flag, so that a later check shows whether the
 * operation itself made the cache stale. Where a call must change nothing, the result is compared
 * with a copy taken beforehand and the flag must still be clear.
 */
#include "Model/TrackHierarchy.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using Ids = TrackHierarchy::TrackIdList;
using Folders = TrackHierarchy::FolderChildrenMap;
using IdSet = TrackHierarchy::TrackIdSet;

// Reads the flag and the cached list directly. Asking for the ordered ids instead would rebuild a
// stale cache and hide the very state a test wants to see.
struct TrackHierarchyTestAccess
{
    static bool isDirty (const TrackHierarchy& h) { return h.orderedTrackIdsDirty; }
    static const Ids& rawCache (const TrackHierarchy& h) { return h.orderedTrackIdsCache; }
};

namespace
{
bool isDirty (const TrackHierarchy& h)
{
    return TrackHierarchyTestAccess::isDirty (h);
}

// An empty optional names the root list wherever a container is asked for; a filled one names a
// folder.
const std::optional<juce::String> root;

// The result is filled even for an empty string, so in ("") is a folder with an empty id and not
// the root. The refused moves rely on that difference.
std::optional<juce::String> in (const char* folderId)
{
    return juce::String (folderId);
}

/** root [G1, G2]; G1 has [A, F]; F has [B]; G2 has [C]. Post-order: A, B, F, G1, C, G2. */
TrackHierarchy makeNested()
{
    return TrackHierarchy ({"G1", "G2"}, {{"G1", {"A", "F"}}, {"F", {"B"}}, {"G2", {"C"}}});
}

// Compares the root list and the folder map but not the cache or its flag, so callers check the
// flag separately.
void expectSameStructure (const TrackHierarchy& actual, const TrackHierarchy& expected)
{
    EXPECT_EQ (actual.getRootOrderTrackIds(), expected.getRootOrderTrackIds());
    EXPECT_EQ (actual.getChildrenOrderByFolderId(), expected.getChildrenOrderByFolderId());
}
} // namespace

//==============================================================================
TEST (TrackHierarchyQueries, EmptyHierarchyContainsNothing)
{
    const TrackHierarchy h;

    EXPECT_TRUE (h.getOrderedTrackIds().empty());
    EXPECT_FALSE (h.hasExplicitOrderData());
    EXPECT_FALSE (h.containsTrack ("A"));
    EXPECT_FALSE (h.containsTrack (""));
    EXPECT_FALSE (h.isRootTrack ("A"));
    EXPECT_EQ (h.getParentFolderTrackId ("A"), std::nullopt);
    EXPECT_TRUE (h.getFolderPathTrackIds ("A").empty());
    EXPECT_FALSE (h.isDescendantOf ("A", "G"));
    // Compares addresses: an id without an entry yields the one shared empty list, so the returned
    // reference does not point to a temporary.
    EXPECT_EQ (&h.getChildrenOrderTrackIds ("A"), &TrackHierarchy::emptyTrackIds());
    // The root has a container even when it is empty, while a folder without an entry gives a null
    // pointer that callers must check for.
    EXPECT_EQ (h.getContainer (root), &h.getRootOrderTrackIds());
    EXPECT_EQ (h.getContainer (in ("A")), nullptr);
    EXPECT_TRUE (h.collectTrackIdsRecursively ({"A"}).empty());
}

TEST (TrackHierarchyQueries, OrderedIdsArePostOrderFromTheRoot)
{
    auto h = makeNested();
    h.getMutableContainer (in ("Orphan")).push_back ("X"); // a map entry the root never reaches

    EXPECT_EQ (h.getOrderedTrackIds(), (Ids {"A", "B", "F", "G1", "C", "G2"}));
}

TEST (TrackHierarchyQueries, OrderedIdsListEachIdOnceAndSurviveCyclesAndEmptyIds)
{
    // A under both G1 and G2; F lists G1 (a cycle); empty ids in the root and in a folder.
    const TrackHierarchy h ({"", "G1", "G2", "G1"}, {{"G1", {"A", "", "F"}}, {"F", {"G1", "B"}}, {"G2", {"A", "C"}}});

    // Inside G1 the walk takes A, skips the empty id and enters F. F names G1 again, which is
    // skipped, so B, F and G1 follow. G2 then finds A already listed and adds just C before
    // itself. The second G1 in the root adds nothing.
    EXPECT_EQ (h.getOrderedTrackIds(), (Ids {"A", "B", "F", "G1", "C", "G2"}));
}

TEST (TrackHierarchyQueries, DeepNestingDoesNotExhaustTheStack)
{
    // Builds a chain in which 0 holds 1, 1 holds 2 and so on up to 100000. The last id is a child
    // without an entry, so 100000 entries give 100001 ids. A walk with one nested call per level
    // could overflow the stack here.
    Folders folders;
    for (int i = 0; i < 100000; ++i)
        folders[juce::String (i)] = {juce::String (i + 1)};

    const TrackHierarchy h ({"0"}, folders);

    const auto& ordered = h.getOrderedTrackIds();
    ASSERT_EQ (ordered.size(), 100001u);
    // Contents come before their folder, so the deepest id is first and the start of the chain is
    // last.
    EXPECT_EQ (ordered.front(), "100000");
    EXPECT_EQ (ordered.back(), "0");
    EXPECT_EQ (h.collectTrackIdsRecursively ({"0"}).size(), 100001u);
}

TEST (TrackHierarchyQueries, ContainmentParentsAndFolderPaths)
{
    auto h = makeNested();
    h.getMutableContainer (in ("Lonely")); // a key that sits in no container

    EXPECT_TRUE (h.hasExplicitOrderData());
    // Being a map key is enough to be contained, which is why Lonely counts although no list names
    // it.
    for (const auto* id : {"G1", "A", "F", "B", "C", "Lonely"})
        EXPECT_TRUE (h.containsTrack (id)) << id;
    EXPECT_FALSE (h.containsTrack ("Z"));

    EXPECT_TRUE (h.isRootTrack ("G2"));
    EXPECT_FALSE (h.isRootTrack ("A"));

    EXPECT_EQ (h.getParentFolderTrackId ("B"), in ("F"));
    // No parent is the answer both for a root track and for an id that is not there, so callers
    // needing the difference must also ask isRootTrack or containsTrack.
    EXPECT_EQ (h.getParentFolderTrackId ("G1"), std::nullopt);
    EXPECT_EQ (h.getParentFolderTrackId (""), std::nullopt);

    // The path runs from the outermost folder to the direct parent and leaves out the track
    // itself.
    EXPECT_EQ (h.getFolderPathTrackIds ("B"), (Ids {"G1", "F"}));
    EXPECT_EQ (h.getFolderPathTrackIds ("F"), (Ids {"G1"}));
    EXPECT_TRUE (h.getFolderPathTrackIds ("G1").empty());
    EXPECT_TRUE (h.getFolderPathTrackIds ("").empty());

    EXPECT_TRUE (h.isDescendantOf ("B", "G1"));
    EXPECT_TRUE (h.isDescendantOf ("B", "F"));
    EXPECT_FALSE (h.isDescendantOf ("B", "G2"));
    EXPECT_FALSE (h.isDescendantOf ("G1", "B"));
    EXPECT_FALSE (h.isDescendantOf ("", "G1"));
    EXPECT_FALSE (h.isDescendantOf ("B", ""));

    EXPECT_EQ (h.getChildrenOrderTrackIds ("G1"), (Ids {"A", "F"}));
    EXPECT_EQ (h.getContainer (in ("F")), &h.getChildrenOrderTrackIds ("F"));
}

TEST (TrackHierarchyQueries, FolderPathStopsAtACycle)
{
    // X is in F, F is in G, G is in F.
    const TrackHierarchy h ({}, {{"F", {"X", "G"}}, {"G", {"F"}}});

    // Going up from X gives F, then G, then F again, where the climb ends. The path is listed
    // outermost first, hence G before F.
    EXPECT_EQ (h.getFolderPathTrackIds ("X"), (Ids {"G", "F"}));
}

TEST (TrackHierarchyQueries, NormalizeMovedTrackIdsPutsReachedIdsInPostOrderThenTheRestAsGiven)
{
    const auto h = makeNested();

    // A and G2 are reached from the root and take their post-order places, although G2 was given
    // first. Q and P are not reached and follow in the order of their first appearance. Repeats
    // and empty ids are dropped.
    EXPECT_EQ (h.normalizeMovedTrackIds ({"G2", "Q", "", "A", "P", "A", "Q"}), (Ids {"A", "G2", "Q", "P"}));
    // A folder and its own child stay side by side, child first.
    EXPECT_EQ (h.normalizeMovedTrackIds ({"F", "B"}), (Ids {"B", "F"}));
    EXPECT_TRUE (h.normalizeMovedTrackIds ({"", ""}).empty());
}

TEST (TrackHierarchyQueries, CollectTrackIdsRecursivelyTakesContainedIdsAndDescendants)
{
    const auto h = makeNested();

    // Z is neither listed nor a key, so it adds nothing, while G1 brings in A, F and, through F,
    // B.
    EXPECT_EQ (h.collectTrackIdsRecursively ({"G1", "Z", ""}), (IdSet {"G1", "A", "F", "B"}));
    EXPECT_EQ (h.collectTrackIdsRecursively ({"F", "B", "C"}), (IdSet {"F", "B", "C"}));
}

//==============================================================================
TEST (TrackHierarchyInsertion, ClampInsertionIndex)
{
    struct Case
    {
        int position, count, expected;
    };

    // A negative position and one past the end both mean append: with three entries, -1 and 4 give
    // 3. A negative count is treated as an empty list and gives 0.
    for (const auto& c : {Case {0, 3, 0}, Case {2, 3, 2}, Case {3, 3, 3}, Case {4, 3, 3}, Case {-1, 3, 3},
                          Case {-7, 3, 3}, Case {0, 0, 0}, Case {5, -1, 0}, Case {-1, -1, 0}})
        EXPECT_EQ (TrackHierarchy::clampInsertionIndex (c.position, c.count), c.expected)
            << "position " << c.position << " count " << c.count;
}

TEST (TrackHierarchyInsertion, PositionsMinusOnePastTheEndAndZero)
{
    struct Case
    {
        int position;
        Ids expectedChildren;
        Ids expectedRoot;
    };

    for (const auto& c : {Case {-1, {"A", "B", "N"}, {"G", "H", "N2"}}, Case {99, {"A", "B", "N"}, {"G", "H", "N2"}},
                          Case {0, {"N", "A", "B"}, {"N2", "G", "H"}}, Case {1, {"A", "N", "B"}, {"G", "N2", "H"}}})
    {
        // Both lists start with two entries, so one position can be tried on a folder and on the
        // root with matching results.
        TrackHierarchy h ({"G", "H"}, {{"G", {"A", "B"}}});

        EXPECT_TRUE (h.insertTrack ("N", "G", c.position));
        EXPECT_TRUE (h.insertGroupFolder ("N2", c.position));
        EXPECT_EQ (h.getChildrenOrderTrackIds ("G"), c.expectedChildren) << "position " << c.position;
        EXPECT_EQ (h.getRootOrderTrackIds(), c.expectedRoot) << "position " << c.position;
    }
}

TEST (TrackHierarchyInsertion, InsertTrackCreatesTheEntryOfAContainedFolder)
{
    auto h = makeNested();
    // Clears the dirty flag, so the later check can only succeed if the insertion set it.
    h.getOrderedTrackIds();

    EXPECT_EQ (h.getContainer (in ("A")), nullptr);
    EXPECT_TRUE (h.insertTrack ("N", "A", -1)); // A is contained but has no entry yet
    EXPECT_EQ (h.getChildrenOrderTrackIds ("A"), (Ids {"N"}));
    EXPECT_TRUE (isDirty (h));
    EXPECT_EQ (h.getOrderedTrackIds(), (Ids {"N", "A", "B", "F", "G1", "C", "G2"}));
}

TEST (TrackHierarchyInsertion, RefusedInsertionsChangeNothing)
{
    auto h = makeNested();
    h.getMutableContainer (in ("Lonely"));
    // Rebuilds the order after the entry for Lonely was added, so the flag is clear before the
    // refused calls begin.
    h.getOrderedTrackIds();
    const auto before = h;

    EXPECT_FALSE (h.insertTrack ("N", "Unknown", -1));
    EXPECT_FALSE (h.insertTrack ("", "G1", -1));
    EXPECT_FALSE (h.insertTrack ("N", "", -1));
    EXPECT_FALSE (h.insertTrack ("B", "G2", -1)); // already in F
    EXPECT_FALSE (h.insertTrack ("G1", "G1", -1));

    // In turn an empty id, a root track, a nested track and a bare key. An id may be used once in
    // the whole hierarchy, so being outside the root does not make it free.
    for (const auto* id : {"", "G2", "B", "Lonely"})
        EXPECT_FALSE (h.insertGroupFolder (id, 0)) << id;

    expectSameStructure (h, before);
    EXPECT_FALSE (isDirty (h));
}

//==============================================================================
TEST (TrackHierarchyMove, PositionCountsOnlyTheEntriesNotMoved)
{
    // The position is an index into the target list after the moved ids have been taken out of it,
    // not into the list as it stood before.
    struct Case
    {
        Ids moved;
        int position;
        Ids expected;
    };

    // Taking out B leaves A, C, D, and index 2 gives A, C, B, D. In the last case D and A are
    // first put in post-order as A, D; B and C remain, and index 1 gives B, A, D, C.
    for (const auto& c : {Case {{"B"}, 2, {"A", "C", "B", "D"}}, Case {{"B"}, 0, {"B", "A", "C", "D"}},
                          Case {{"A"}, -1, {"B", "C", "D", "A"}}, Case {{"A"}, 42, {"B", "C", "D", "A"}},
                          Case {{"D", "A"}, 1, {"B", "A", "D", "C"}}})
    {
        TrackHierarchy h ({"G"}, {{"G", {"A", "B", "C", "D"}}});

        EXPECT_TRUE (h.moveTracksInHierarchy (c.moved, in ("G"), c.position));
        EXPECT_EQ (h.getChildrenOrderTrackIds ("G"), c.expected) << "position " << c.position;
    }
}

TEST (TrackHierarchyMove, MovesBetweenContainersAndMarksTheCacheDirty)
{
    auto h = makeNested();
    h.getOrderedTrackIds();

    EXPECT_TRUE (h.moveTracksInHierarchy ({"C"}, in ("F"), 0));
    EXPECT_TRUE (isDirty (h));
    EXPECT_EQ (h.getChildrenOrderTrackIds ("F"), (Ids {"C", "B"}));
    EXPECT_TRUE (h.getChildrenOrderTrackIds ("G2").empty());
    EXPECT_EQ (h.getOrderedTrackIds(), (Ids {"A", "C", "B", "F", "G1", "G2"}));

    // With G2 taken out the root holds just G1, so index 0 puts G2 in front of it.
    EXPECT_TRUE (h.moveTracksInHierarchy ({"G2"}, root, 0));
    EXPECT_EQ (h.getRootOrderTrackIds(), (Ids {"G2", "G1"}));
}

TEST (TrackHierarchyMove, IntoAFolderWithoutAnEntryCreatesIt)
{
    auto h = makeNested();

    // A is a plain leaf of G1 with no entry. Being contained is enough to become a target, the
    // same rule that insertTrack follows.
    EXPECT_TRUE (h.moveTracksInHierarchy ({"C"}, in ("A"), -1));
    EXPECT_EQ (h.getChildrenOrderTrackIds ("A"), (Ids {"C"}));
    EXPECT_EQ (h.getOrderedTrackIds(), (Ids {"C", "A", "B", "F", "G1", "G2"}));
}

TEST (TrackHierarchyMove, FolderMovedWithItsChildLandsChildFirst)
{
    auto h = makeNested();

    // Every id named is moved on its own. B leaves F and becomes its sibling in G2, so F arrives
    // empty; naming F alone would have kept B inside it.
    EXPECT_TRUE (h.moveTracksInHierarchy ({"F", "B"}, in ("G2"), -1));
    EXPECT_EQ (h.getChildrenOrderTrackIds ("G2"), (Ids {"C", "B", "F"}));
    EXPECT_TRUE (h.getChildrenOrderTrackIds ("F").empty());
    EXPECT_EQ (h.getChildrenOrderTrackIds ("G1"), (Ids {"A"}));
}

TEST (TrackHierarchyMove, RefusedMovesLeaveTheHierarchyUntouched)
{
    struct Case
    {
        const char* what;
        Ids moved;
        std::optional<juce::String> parent;
    };

    // A move is all or nothing: one unknown id keeps the valid A and C where they are. B has no
    // entry of its own, yet G1 may not go into it, because B lies below G1 through F and the move
    // would close a cycle.
    for (const auto& c :
         {Case {"folder into itself", {"F"}, in ("F")}, Case {"folder into its child", {"G1"}, in ("F")},
          Case {"folder into a deeper descendant", {"G1"}, in ("B")},
          Case {"one unknown id among valid ones", {"A", "Z", "C"}, in ("G2")},
          Case {"unknown id to the root", {"Z"}, root}, Case {"unknown parent", {"A"}, in ("Z")},
          Case {"empty parent", {"A"}, in ("")}, Case {"no ids", {}, in ("G2")},
          Case {"only empty ids", {"", ""}, root}})
    {
        auto h = makeNested();
        h.getOrderedTrackIds();
        const auto before = h;

        EXPECT_FALSE (h.moveTracksInHierarchy (c.moved, c.parent, 0)) << c.what;
        expectSameStructure (h, before);
        EXPECT_FALSE (isDirty (h)) << c.what;
    }
}

TEST (TrackHierarchyMove, MoveToTheSamePlaceLeavesTheCacheAsItWas)
{
    auto h = makeNested();
    const auto* cacheBefore = &h.getOrderedTrackIds();
    const auto before = h;

    // Each call puts the ids back where they were. Taking A out of G1 leaves F, and index 0
    // restores A, F; index 5 for B is clamped to 0 in the emptied F. The result is false, just as
    // for a refused move, so false means that nothing changed.
    EXPECT_FALSE (h.moveTracksInHierarchy ({"A"}, in ("G1"), 0));
    EXPECT_FALSE (h.moveTracksInHierarchy ({"A", "F"}, in ("G1"), -1));
    EXPECT_FALSE (h.moveTracksInHierarchy ({"G2"}, root, 1));
    EXPECT_FALSE (h.moveTracksInHierarchy ({"B"}, in ("F"), 5));

    expectSameStructure (h, before);
    EXPECT_FALSE (isDirty (h));
    EXPECT_EQ (&h.getOrderedTrackIds(), cacheBefore);

    // Ordering the moved ids reads the cache, so a stale one is rebuilt rather than left behind.
    h.markOrderedTrackIdsDirty();
    EXPECT_FALSE (h.moveTracksInHierarchy ({"A"}, in ("G1"), 0));
    EXPECT_FALSE (isDirty (h));
    // The cache is read directly, so its contents show that the move itself rebuilt it and not
    // this check.
    EXPECT_EQ (TrackHierarchyTestAccess::rawCache (h), (Ids {"A", "B", "F", "G1", "C", "G2"}));
}

//==============================================================================
TEST (TrackHierarchyRemoval, RecursiveRemovalTakesDescendantsAndTheirEntries)
{
    auto h = makeNested();
    h.getOrderedTrackIds();

    // Unlike a move, a removal passes over unknown ids: Z is ignored and G1 is still removed.
    EXPECT_TRUE (h.removeTracksRecursively ({"G1", "Z"}));
    EXPECT_TRUE (isDirty (h));
    EXPECT_EQ (h.getRootOrderTrackIds(), (Ids {"G2"}));
    // The entries of G1 and F leave the map as well. A leftover key would still count as
    // contained.
    EXPECT_EQ (h.getChildrenOrderByFolderId(), (Folders {{"G2", {"C"}}}));
    EXPECT_EQ (h.getOrderedTrackIds(), (Ids {"C", "G2"}));
    for (const auto* id : {"G1", "A", "F", "B"})
        EXPECT_FALSE (h.containsTrack (id)) << id;
}

TEST (TrackHierarchyRemoval, RecursiveRemovalOfNothingKnownChangesNothing)
{
    auto h = makeNested();
    h.getOrderedTrackIds();
    const auto before = h;

    EXPECT_FALSE (h.removeTracksRecursively ({"Z", ""}));
    EXPECT_FALSE (h.removeTracksRecursively ({}));
    expectSameStructure (h, before);
    EXPECT_FALSE (isDirty (h));
}

TEST (TrackHierarchyRemoval, PromotionPutsChildrenInTheFoldersPlace)
{
    TrackHierarchy h ({"G"}, {{"G", {"A", "F", "B"}}, {"F", {"C", "D"}}});

    // F is at index 1 of G, and its children C and D take that place in their own order, ahead of
    // B.
    EXPECT_TRUE (h.removeTracksPromotingChildren ({"F"}));
    EXPECT_EQ (h.getChildrenOrderTrackIds ("G"), (Ids {"A", "C", "D", "B"}));
    EXPECT_EQ (h.getChildrenOrderByFolderId().count ("F"), 0u);
    EXPECT_EQ (h.getOrderedTrackIds(), (Ids {"A", "C", "D", "B", "G"}));
}

TEST (TrackHierarchyRemoval, PromotionHandlesNestedFoldersInnermostFirst)
{
    // F holds E, E holds X; removing both leaves X where F was.
    TrackHierarchy h ({"G"}, {{"G", {"A", "F", "B"}}, {"F", {"E", "C"}}, {"E", {"X"}}});

    // The ids are given outer folder first, but E is dissolved before F. F then holds X, C, and
    // these replace F in G, giving A, X, C, B.
    EXPECT_TRUE (h.removeTracksPromotingChildren ({"F", "E"}));
    EXPECT_EQ (h.getChildrenOrderByFolderId(), (Folders {{"G", {"A", "X", "C", "B"}}}));
}

TEST (TrackHierarchyRemoval, PromotionOfAFolderInNoContainerAppendsToTheRoot)
{
    TrackHierarchy h ({"G"}, {{"G", {"A"}}, {"Lonely", {"P", "Q"}}});

    // No list names Lonely, so there is no place for its children to take over. P and Q go to the
    // end of the root instead of being lost.
    EXPECT_TRUE (h.removeTracksPromotingChildren ({"Lonely"}));
    EXPECT_EQ (h.getRootOrderTrackIds(), (Ids {"G", "P", "Q"}));
    EXPECT_EQ (h.getChildrenOrderByFolderId().count ("Lonely"), 0u);
}

TEST (TrackHierarchyRemoval, PromotionOfARootLeafAndOfNothingKnown)
{
    TrackHierarchy h ({"G", "H"}, {{"G", {"A"}}});
    h.getOrderedTrackIds();
    const auto before = h;

    EXPECT_FALSE (h.removeTracksPromotingChildren ({"Z", ""}));
    expectSameStructure (h, before);
    EXPECT_FALSE (isDirty (h));

    // G stands at index 0 of the root, so its child A becomes a root track there, ahead of H.
    EXPECT_TRUE (h.removeTracksPromotingChildren ({"G"}));
    EXPECT_EQ (h.getRootOrderTrackIds(), (Ids {"A", "H"}));
    EXPECT_TRUE (isDirty (h));
}

TEST (TrackHierarchyRemoval, RemoveFromAllContainersKeepsKeysAndRefreshesTheOrder)
{
    auto h = makeNested();
    h.getOrderedTrackIds();

    // An id found in no list must not make the cache stale.
    h.removeTrackIdsFromAllContainers ({"Z"});
    EXPECT_FALSE (isDirty (h));

    // Ids leave the lists, but the entry of F stays in the map with B inside. The root no longer
    // reaches it, so neither F nor B appears in the order. Callers who want the contents gone as
    // well need removeTracksRecursively.
    h.removeTrackIdsFromAllContainers ({"F", "G2"});
    EXPECT_EQ (h.getRootOrderTrackIds(), (Ids {"G1"}));
    EXPECT_EQ (h.getChildrenOrderTrackIds ("G1"), (Ids {"A"}));
    EXPECT_EQ (h.getChildrenOrderTrackIds ("F"), (Ids {"B"}));
    EXPECT_TRUE (h.containsTrack ("F")); // still a key
    EXPECT_EQ (h.getOrderedTrackIds(), (Ids {"A", "G1"}));
}

//==============================================================================
TEST (TrackHierarchyValue, CopiesAreIndependentAndCarryTheStaleCache)
{
    auto original = makeNested();
    // Held by value, because a reference would show whatever the cache holds later.
    const Ids cachedBefore = original.getOrderedTrackIds();
    // Makes the cache stale on purpose: it still holds the order without G3 while the flag is set.
    // The copy must take over both, since old contents with a clear flag would be served as
    // current.
    ASSERT_TRUE (original.insertGroupFolder ("G3", -1));

    TrackHierarchy copy (original);
    EXPECT_TRUE (isDirty (copy));
    EXPECT_EQ (TrackHierarchyTestAccess::rawCache (copy), cachedBefore);

    EXPECT_EQ (copy.getOrderedTrackIds(), (Ids {"A", "B", "F", "G1", "C", "G2", "G3"}));
    EXPECT_TRUE (isDirty (original)); // the copy rebuilt on its own

    ASSERT_TRUE (copy.insertTrack ("N", "G3", -1));
    EXPECT_FALSE (original.containsTrack ("N"));

    TrackHierarchy assigned;
    assigned = copy;
    expectSameStructure (assigned, copy);
}

TEST (TrackHierarchyValue, MoveAssignmentCarriesTheCacheAndFlag)
{
    auto source = makeNested();
    // Remembers the address of the cached elements. Moving a vector hands over its buffer, so
    // finding the same address in the target shows that the list was neither copied nor rebuilt.
    const auto* sourceCache = source.getOrderedTrackIds().data();

    TrackHierarchy target;
    target = std::move (source);

    EXPECT_FALSE (isDirty (target));
    EXPECT_EQ (TrackHierarchyTestAccess::rawCache (target).data(), sourceCache); // moved, not rebuilt
    EXPECT_EQ (target.getOrderedTrackIds(), (Ids {"A", "B", "F", "G1", "C", "G2"}));

    // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from value is left empty and usable.
    EXPECT_FALSE (source.hasExplicitOrderData());
    // The moved-from hierarchy must not go on serving its old order.
    EXPECT_TRUE (source.getOrderedTrackIds().empty());

    TrackHierarchy constructed (std::move (target));
    EXPECT_EQ (constructed.getOrderedTrackIds(), (Ids {"A", "B", "F", "G1", "C", "G2"}));
}

TEST (TrackHierarchyValue, ResetAndMutableContainerInvalidateTheCache)
{
    auto h = makeNested();
    h.getOrderedTrackIds();

    h.markOrderedTrackIdsDirty();
    EXPECT_TRUE (isDirty (h));
    h.getOrderedTrackIds();

    // The push_back goes straight into the list and cannot tell the hierarchy, so the cache is
    // invalidated when the reference is handed out. To change the list again after the order has
    // been read, fetch the container again.
    auto& g2 = h.getMutableContainer (in ("G2"));
    g2.push_back ("D");
    EXPECT_EQ (h.getOrderedTrackIds(), (Ids {"A", "B", "F", "G1", "C", "D", "G2"}));

    // The iterator must belong to the vector that insert is called on; both calls refer to the
    // same root list.
    h.getMutableContainer (root).insert (h.getRootOrderTrackIds().begin(), "G0");
    EXPECT_EQ (h.getOrderedTrackIds().front(), "G0");

    // Root list and folder map are both replaced, so G1 is no longer contained even as a key.
    h.reset ({"X"}, {{"X", {"Y"}}});
    EXPECT_TRUE (isDirty (h));
    EXPECT_EQ (h.getOrderedTrackIds(), (Ids {"Y", "X"}));
    EXPECT_FALSE (h.containsTrack ("G1"));
}

//==============================================================================
TEST (TrackHierarchyWalk, LeavesEachIdOnceAfterItsContentsAndSkipsRefusedSubtrees)
{
    // Runs the walk with the given enter test and records the ids in the order in which they are
    // left. Refusing an id in enter keeps out both the id and what is reached only through it.
    const auto walk = [] (const TrackHierarchy& h, const Ids& starts, const std::function<bool (const juce::String&)>& enter)
    {
        Ids left;
        h.walkDepthFirst (starts, enter, [&left] (const juce::String& id) { left.push_back (id); });
        return left;
    };
    const auto any = [] (const juce::String& id) { return id.isNotEmpty(); };

    const auto nested = makeNested();
    EXPECT_EQ (walk (nested, nested.getRootOrderTrackIds(), any), (Ids {"A", "B", "F", "G1", "C", "G2"}));
    EXPECT_EQ (walk (nested, {"F", "G2", "F"}, any), (Ids {"B", "F", "C", "G2"})); // a start met before is skipped
    EXPECT_EQ (walk (nested, nested.getRootOrderTrackIds(), [] (const juce::String& id) { return id != "F"; }),
               (Ids {"A", "G1", "C", "G2"})); // F and everything below it

    // A folder nested in itself and an id listed twice: each is left once, where first met.
    const TrackHierarchy cyclic ({"G"}, {{"G", {"X", "A", "X"}}, {"X", {"G", "B"}}});
    // G enters X, where G is met again and skipped, so B and then X are left first. A follows, the
    // second X is skipped, and G comes last.
    EXPECT_EQ (walk (cyclic, cyclic.getRootOrderTrackIds(), any), (Ids {"B", "X", "A", "G"}));

    // Deep nesting does not exhaust the call stack.
    Folders chain;
    for (int i = 0; i < 100000; ++i)
        chain[juce::String (i)] = {juce::String (i + 1)};
    EXPECT_EQ (walk (TrackHierarchy ({"0"}, chain), {"0"}, any).size(), 100001u);
}
