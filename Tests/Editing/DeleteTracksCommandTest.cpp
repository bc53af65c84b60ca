#include "Editing/DeleteTracksCommand.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackLifecycleService.h"

#include "CountingGraphActions.h"

#include <gtest/gtest.h>

namespace
{
using Policy = DeleteTracksRequest::FolderChildrenPolicy;
using Rebuild = DeleteTracksCommand::GraphRebuildPolicy;

/** DIR holding A and the folder F, which holds B. */
class DeleteTracksCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& service = edit.getTrackLifecycleService();
        dir = service.ensureGroupFolderExists ("DIR");
        a = service.createTrack ({TrackType::Audio, "A", dir->getId(), {}});
        f = service.createTrack ({TrackType::Folder, "F", dir->getId(), {}});
        b = service.createTrack ({TrackType::Audio, "B", f->getId(), {}});
        ASSERT_TRUE (dir && a && f && b);

        // Each call is kept as its own set, so a test can tell one report of two ids from two
        // reports.
        command.onTracksDeleted = [this] (const std::unordered_set<juce::String>& ids) { reported.push_back (ids); };
    }

    Edit edit;
    editingtest::CountingGraphActions graph;
    DeleteTracksCommand command {edit, graph};
    std::vector<std::unordered_set<juce::String>> reported;
    std::shared_ptr<TrackGroupFolder> dir;
    std::shared_ptr<Track> a, f, b;
};

TEST_F (DeleteTracksCommandTest, RebuildNowReportsTheDeletedIdsAndRebuildsOnce)
{
    EXPECT_TRUE (command.run ({f->getId()}, Policy::DeleteChildren, Rebuild::RebuildNow));

    EXPECT_EQ (graph.rebuilds, 1);
    ASSERT_EQ (reported.size(), 1u);
    // Only F was asked for, but B goes with it and must be reported too. DIR and A are the two
    // tracks left.
    EXPECT_EQ (reported.front(), (std::unordered_set<juce::String> {f->getId(), b->getId()}));
    EXPECT_EQ (edit.getTracks().size(), 2u);
}

TEST_F (DeleteTracksCommandTest, DeferredDeletesWithoutRebuilding)
{
    EXPECT_TRUE (command.run ({f->getId()}, Policy::KeepChildren, Rebuild::Deferred));

    EXPECT_EQ (graph.rebuilds, 0);
    ASSERT_EQ (reported.size(), 1u);
    // B is kept, so it is not reported; it moves up from F to F's parent, DIR.
    EXPECT_EQ (reported.front(), (std::unordered_set<juce::String> {f->getId()}));
    EXPECT_EQ (b->getParent(), dir.get());
}

TEST_F (DeleteTracksCommandTest, ARefusedDeletionTouchesNothing)
{
    struct Case
    {
        const char* what;
        std::vector<juce::String> ids;
        Policy policy;
    };
    // In the second row A is a valid id, yet the unknown one beside it refuses the whole request.
    const std::vector<Case> cases {
        {"group folder keeping children", {dir->getId()}, Policy::KeepChildren},
        {"unknown id", {a->getId(), "abcd"}, Policy::DeleteChildren},
        {"nothing", {}, Policy::DeleteChildren},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (command.run (c.ids, c.policy, Rebuild::RebuildNow));
        // All four tracks, folders included, must still be there, as the next case uses the same
        // edit.
        EXPECT_EQ (edit.getTracks().size(), 4u);
    }

    EXPECT_EQ (graph.rebuilds, 0);
    EXPECT_TRUE (reported.empty());
}

TEST_F (DeleteTracksCommandTest, AHierarchyTheCommitWouldRefuseStopsTheDeletionBeforeAnyTrackGoes)
{
    // A loaded track that no hierarchy names yet: no commit can pass until one does.
    ASSERT_TRUE (edit.getTrackLifecycleService().addImportedTrack (std::make_shared<AudioTrack> ("Loaded")));

    // A itself could be deleted; the loaded track blocks it. The count of five below is the four
    // from the setup plus that track.
    EXPECT_FALSE (command.run ({a->getId()}, Policy::DeleteChildren, Rebuild::RebuildNow));

    EXPECT_NE (TrackLookup::findTrackById (edit, a->getId()), nullptr);
    EXPECT_EQ (edit.getTracks().size(), 5u);
    EXPECT_EQ (graph.rebuilds, 0);
    EXPECT_TRUE (reported.empty());
}

TEST_F (DeleteTracksCommandTest, WorksWithoutAHook)
{
    // The hook is optional: without one, the deletion must still succeed and rebuild once.
    command.onTracksDeleted = nullptr;
    EXPECT_TRUE (command.run ({a->getId()}, Policy::KeepChildren, Rebuild::RebuildNow));
    EXPECT_EQ (graph.rebuilds, 1);
}

} // namespace
