/*
 * Checks that a position index which follows edits to a clip list gives the same answers as
 * searching the list itself. Edits go through one helper that changes the list first and then
 * tells the index what left, how many came in and what the list looks like now. Each test queries
 * the index before it edits, so the edits meet an index already in use. The build count then shows
 * whether a later answer came from following the edits or from indexing the list again.
 */
#include "Model/AudioClip.h"
#include "Model/ClipPositionIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <memory>
#include <vector>

// The index follows the splices a commit makes instead of being rebuilt: after any run of
// them every clip is found at its position, and the index was built once.

namespace
{
using ClipList = ClipPositionIndex::ClipList;

// Every call passes the same times, so these clips differ by id and object but not by their place
// in time.
std::shared_ptr<AudioClip> newClip()
{
    return AudioClip::createUnresolved ({}, 0, 0, 100);
}

/** Applies one splice to the list and tells the index, as a commit does. */
void splice (ClipList& clips, ClipPositionIndex& index, size_t position, size_t erased, ClipList inserted)
{
    // Copied out before the erase, because the index needs to know which clips left. The copy also
    // keeps them alive until follow() has returned.
    ClipList gone (clips.begin() + (std::ptrdiff_t) position, clips.begin() + (std::ptrdiff_t) (position + erased));
    clips.erase (clips.begin() + (std::ptrdiff_t) position, clips.begin() + (std::ptrdiff_t) (position + erased));
    // Inserting where the erase happened makes a replacement: position 5 with one erased and two
    // inserted turns ten clips into eleven, the new ones at 5 and 6.
    clips.insert (clips.begin() + (std::ptrdiff_t) position, inserted.begin(), inserted.end());
    // Must come last, since follow() is given the list as it stands after the splice. Only the
    // number of inserted clips is passed; they sit in the list from position onwards.
    index.follow (position, gone.data(), gone.size(), inserted.size(), clips);
}

struct SpliceCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Runs on a list of ten clips whose index is already built; the positions in the cases rely on
    // that size.
    std::function<void (ClipList&, ClipPositionIndex&)> splices;
};

// GoogleTest finds this by argument lookup and prints the name instead of the bytes of the struct.
void PrintTo (const SpliceCase& c, std::ostream* os)
{
    *os << c.name;
}

class FollowedSplices : public ::testing::TestWithParam<SpliceCase>
{
};

TEST_P (FollowedSplices, LeaveEveryClipFoundAtItsPositionWithoutARebuild)
{
    ClipList clips;
    for (int i = 0; i < 10; ++i)
        clips.push_back (newClip());
    ClipPositionIndex index;
    // This lookup triggers the one build that the final check allows.
    ASSERT_EQ (index.find (clips[3]->getId(), clips), 3u);
    ASSERT_EQ (index.getBuildCount(), 1u);

    const auto before = clips;
    GetParam().splices (clips, index);

    for (size_t i = 0; i < clips.size(); ++i)
        EXPECT_EQ (index.find (clips[i]->getId(), clips), i) << "clip at " << i;
    // A moved clip is in both lists, so only clips that really left are expected to be missing.
    for (const auto& clip : before)
        if (std::find (clips.begin(), clips.end(), clip) == clips.end())
            EXPECT_EQ (index.find (clip->getId(), clips), std::nullopt) << "an erased clip is still found";
    EXPECT_TRUE (index.idsUnique (clips));
    EXPECT_EQ (index.getBuildCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P (
    Splices, FollowedSplices,
    ::testing::Values (
        SpliceCase {"InsertAtTheFront", [] (ClipList& c, ClipPositionIndex& x) { splice (c, x, 0, 0, {newClip()}); }},
        SpliceCase {"InsertInTheMiddle",
                    [] (ClipList& c, ClipPositionIndex& x) { splice (c, x, 4, 0, {newClip(), newClip()}); }},
        SpliceCase {"InsertAtTheEnd", [] (ClipList& c, ClipPositionIndex& x) { splice (c, x, 10, 0, {newClip()}); }},
        SpliceCase {"EraseTheFirst", [] (ClipList& c, ClipPositionIndex& x) { splice (c, x, 0, 1, {}); }},
        SpliceCase {"EraseARun", [] (ClipList& c, ClipPositionIndex& x) { splice (c, x, 3, 3, {}); }},
        SpliceCase {"EraseTheLast", [] (ClipList& c, ClipPositionIndex& x) { splice (c, x, 9, 1, {}); }},
        SpliceCase {"ReplaceOneByTwo",
                    [] (ClipList& c, ClipPositionIndex& x) { splice (c, x, 5, 1, {newClip(), newClip()}); }},
        SpliceCase {"MoveAClipByEraseAndInsert",
                    [] (ClipList& c, ClipPositionIndex& x)
                    {
                        // Held by value: after the erase, c[2] is a different clip.
                        const auto moved = c[2];
                        splice (c, x, 2, 1, {});
                        // The position counts in the nine clips left by the erase, so the clip
                        // lands between those that began at 7 and 8.
                        splice (c, x, 7, 0, {moved});
                    }},
        SpliceCase {"ManySplicesEachWhereTheEarlierLeftTheList",
                    [] (ClipList& c, ClipPositionIndex& x)
                    {
                        for (int round = 0; round < 20; ++round)
                        {
                            // Each round starts with ten clips and has eleven between its two
                            // splices. Round 5 inserts at 15 % 10 = 5 and then erases at 35 % 11 =
                            // 2.
                            splice (c, x, (size_t) (round * 3) % c.size(), 0, {newClip()});
                            splice (c, x, (size_t) (round * 7) % c.size(), 1, {});
                        }
                    }}),
    [] (const auto& info) { return std::string (info.param.name); });

// Past the shifts it keeps, the index drops them: a list in time order still finds every
// clip (by its place in time) without being indexed again; one out of time order is.
TEST (ClipPositionIndex, ManySplicesLaterEveryClipIsFoundAndOnlyAListOutOfTimeOrderIsIndexedAgain)
{
    for (const bool inTimeOrder : {true, false})
    {
        SCOPED_TRACE (inTimeOrder ? "in time order" : "out of time order");
        const auto clipAt = [] (int64_t start) { return AudioClip::createUnresolved ({}, 0, start, start + 10); };
        ClipList clips;
        // Starts 1000 apart leave room to halve a gap several times.
        for (int i = 0; i < 50; ++i)
            clips.push_back (clipAt (i * 1000));
        if (! inTimeOrder)
            std::swap (clips[10], clips[40]);
        ClipPositionIndex index;
        ASSERT_EQ (index.find (clips[7]->getId(), clips), 7u);

        // 200 clips in time order each before the one they precede.
        for (int round = 0; round < 200; ++round)
        {
            // Stays between 1 and the last position, so both neighbours exist. Round 0 gives 1,
            // and the new clip starts at 500, between 0 and 1000.
            const auto at = (size_t) (round * 37) % (clips.size() - 1) + 1;
            const auto before = clips[at - 1]->getSessionStartSample(), after = clips[at]->getSessionStartSample();
            // No whole sample lies strictly inside a gap below 2. This also skips the places where
            // the swapped list steps back in time.
            if (after - before < 2)
                continue;
            splice (clips, index, at, 0, {clipAt ((before + after) / 2)});
        }

        for (size_t i = 0; i < clips.size(); ++i)
            ASSERT_EQ (index.find (clips[i]->getId(), clips), i) << "clip at " << i;
        EXPECT_EQ (index.getBuildCount(), inTimeOrder ? 1u : 2u);
    }
}

// A restore puts a new clip object under the id at a position: the index finds that one.
TEST (ClipPositionIndex, AClipReplacedByAnotherObjectWithItsIdIsFoundAsTheNewOne)
{
    ClipList clips {newClip(), newClip(), newClip()};
    ClipPositionIndex index;
    ASSERT_EQ (index.find (clips[1]->getId(), clips), 1u);

    clips[1] = clips[1]->duplicateForEdit();
    index.followReplacedClip (1, clips);
    // A hundred inserts at the front push the replaced clip from 1 to 101, and the index must
    // still know it without a second build.
    for (int round = 0; round < 100; ++round)
        splice (clips, index, 0, 0, {newClip()});

    EXPECT_EQ (index.find (clips[101]->getId(), clips), 101u);
    EXPECT_EQ (index.getBuildCount(), 1u);
}

TEST (ClipPositionIndex, AnIdInsertedTwiceIsNoLongerUniqueAndTheFirstPositionIsFound)
{
    ClipList clips {newClip(), newClip(), newClip()};
    ClipPositionIndex index;
    ASSERT_TRUE (index.idsUnique (clips));

    // The same clip now stands at 0 and at 3, so its id occurs twice and the lookup has to give
    // the lower position.
    splice (clips, index, 0, 0, {clips[2]});

    EXPECT_FALSE (index.idsUnique (clips));
    EXPECT_EQ (index.find (clips[0]->getId(), clips), 0u);
}

TEST (ClipPositionIndex, AReplacedListIsIndexedAfreshOnTheNextLookup)
{
    ClipList clips {newClip(), newClip()};
    ClipPositionIndex index;
    ASSERT_EQ (index.find (clips[1]->getId(), clips), 1u);

    // Assigning a whole list is no splice, so the index is told through markStale() instead of
    // follow().
    clips = {newClip(), clips[1], nullptr};
    index.markStale();

    // The clip kept its position, so only the build count below proves that the list was indexed
    // again.
    EXPECT_EQ (index.find (clips[1]->getId(), clips), 1u);
    EXPECT_TRUE (index.mayHaveNullEntries (clips));
    EXPECT_EQ (index.getBuildCount(), 2u);
}
} // namespace
