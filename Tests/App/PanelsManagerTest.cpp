/*
 * Puts a selection into a shared ShellFixture, asks its panels object for a call-out and reads
 * that back through activeAs as the concrete type, so the tests see both the gathered data and the
 * call-out that carries it. Triggering the primary action then sends the answer on to callbacks,
 * whose requests the tests read from f.created and f.renamed. GoogleTest builds a new fixture for
 * each test, so those lists and the selection carry nothing over from one test to the next.
 */
#include "ShellTestFixture.h"

#include "Model/EditTestSupport.h"
#include "Model/Track.h"

#include <gtest/gtest.h>

// What the panels manager gathers from the model for the call-outs: the folder new tracks go
// into and the rows to rename, seen in the call-out it opens.

namespace
{
using shelltest::ShellFixture;

/** DIR (group folder) > Scenes (folder) > Dialogue (audio); MUS (group folder) > Music (audio).
    The model keeps every track that is not a folder inside a folder. */
struct PanelsManagerTest : ::testing::Test
{
    PanelsManagerTest()
    {
        dir = edittest::groupFolder (f.edit);
        scenes = edittest::addTrack (f.edit, TrackType::Folder, "Scenes", dir);
        dialogue = edittest::addTrack (f.edit, TrackType::Audio, "Dialogue", scenes);
        mus = edittest::groupFolder (f.edit, "MUS");
        music = edittest::addTrack (f.edit, TrackType::Audio, "Music", mus);
    }

    // Declared before the tracks, so it is destroyed after them: the test's own track pointers are
    // released while the edit's fixture still exists.
    ShellFixture f;
    std::shared_ptr<Track> dir, scenes, dialogue, mus, music;
};

// No case closes its call-out, so each later one opens while the one before is still up, and
// activeAs has to give the one with the new context.
TEST_F (PanelsManagerTest, TheCreateTracksCallOutGetsTheFolderOfTheFirstSelectedTrack)
{
    struct Case
    {
        const char* what;
        std::vector<juce::String> selected;
        bool hasSelection;
        std::shared_ptr<Track> folder;
    };
    // In the last case Music is passed first, yet DIR stands above MUS in the edit, so Dialogue is
    // the first selected track and its folder Scenes is expected, not MUS.
    const std::vector<Case> cases {
        {"nothing selected", {}, false, nullptr},
        {"an audio track directly in a group folder", {music->getId()}, true, mus},
        {"an audio track inside a folder", {dialogue->getId()}, true, scenes},
        {"a folder is its own folder", {scenes->getId()}, true, scenes},
        {"a group folder is its own folder", {dir->getId()}, true, dir},
        {"the first in display order counts", {music->getId(), dialogue->getId()}, true, scenes},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        f.selection.setSelection (c.selected);
        f.panels.showCreateNewTrackCallOut();
        auto* callOut = f.activeAs<CreateNewTrackCallOut>();
        ASSERT_NE (callOut, nullptr);
        EXPECT_EQ (callOut->getContext().hasSelection, c.hasSelection);
        EXPECT_EQ (callOut->getContext().folderTrackId, c.folder != nullptr ? c.folder->getId() : juce::String());
        EXPECT_EQ (callOut->getContext().folderName, c.folder != nullptr ? c.folder->getName() : juce::String());
    }

    // The call-out's request goes to the host's create callback, into that folder.
    f.selection.setSelection ({dialogue->getId()});
    f.panels.showCreateNewTrackCallOut();
    f.activeAs<CreateNewTrackCallOut>()->getRow (0)->getCountField().setText ("2");
    f.activeAs<CreateNewTrackCallOut>()->triggerPrimaryAction();
    // The outer size counts calls of the callback, the inner one the requests in that call: a
    // count of 2 typed in one row is one request for two tracks, not two requests.
    ASSERT_EQ (f.created.size(), 1u);
    ASSERT_EQ (f.created[0].size(), 1u);
    EXPECT_EQ (f.created[0][0].count, 2);
    EXPECT_EQ (f.created[0][0].parentKind, AddTracksCommand::ParentKind::InFolder);
    EXPECT_EQ (f.created[0][0].parentFolderTrackId, scenes->getId());
    EXPECT_FALSE (f.host.hasActiveCallOut());
}

TEST_F (PanelsManagerTest, RenameRowsCarryTheFolderPathOutermostFirst)
{
    f.selection.setSelection ({music->getId(), "no-such-track", dialogue->getId(), scenes->getId()});
    f.panels.showRenameTracksCallOut();
    auto* callOut = f.activeAs<RenameTracksCallOut>();
    ASSERT_NE (callOut, nullptr);
    std::vector<RenameTracksCallOut::RowEntry> rows;
    for (const auto& model : callOut->getModels())
        rows.push_back (model.entry);
    ASSERT_EQ (rows.size(), 3u) << "the unknown id is skipped";

    // Depth is the number of folders above the track, and the path joins their names with " / ":
    // Dialogue lies in DIR and Scenes, so it has depth 2 and both names, DIR first.
    const auto expectRow = [] (const RenameTracksCallOut::RowEntry& row, const std::shared_ptr<Track>& track, int depth,
                               const juce::String& path)
    {
        EXPECT_EQ (row.trackId, track->getId());
        EXPECT_EQ (row.currentName, track->getName());
        EXPECT_EQ (row.type, track->getType());
        EXPECT_EQ (row.depth, depth);
        EXPECT_EQ (row.folderPath, path);
    };
    // Rows follow the selection's display order.
    std::vector<juce::String> order, expectedOrder;
    // The ids are copied out, because order[0] is still compared after the call-out has been
    // deleted.
    for (const auto& row : rows)
        order.push_back (row.trackId);
    // Read back from the selection, not from the list passed to it, so this holds whatever order
    // the selection puts the ids in.
    for (const auto& id : f.selection.getSelectedTrackIds())
        if (id != "no-such-track")
            expectedOrder.push_back (id);
    EXPECT_EQ (order, expectedOrder);
    // The last branch needs no test of its own: expectRow compares the id as well, so a row for
    // any other track fails there.
    for (const auto& row : rows)
    {
        if (row.trackId == music->getId())
            expectRow (row, music, 1, mus->getName());
        else if (row.trackId == dialogue->getId())
            expectRow (row, dialogue, 2, dir->getName() + " / " + scenes->getName());
        else
            expectRow (row, scenes, 1, dir->getName());
    }

    // Every row goes to the rename callback, an empty one too: the command keeps its name.
    callOut->getRow (0)->getNewNameField().setText ("Renamed");
    callOut->triggerPrimaryAction(); // deletes the call-out
    ASSERT_EQ (f.renamed.size(), 1u);
    ASSERT_EQ (f.renamed[0].size(), 3u);
    EXPECT_EQ (f.renamed[0][0].trackId, order[0]);
    EXPECT_EQ (f.renamed[0][0].newName, "Renamed");
    EXPECT_EQ (f.renamed[0][1].newName, "");
}

TEST_F (PanelsManagerTest, TheRenameCallOutStaysClosedWhenNoSelectedIdNamesATrack)
{
    // With no id, or only ids that match no track, there is no row to show. No pass opens a
    // call-out, so an active one could only come from the request just made.
    for (const auto& selected : std::vector<std::vector<juce::String>> {{}, {"no-such-track"}, {""}})
    {
        f.selection.setSelection (selected);
        f.panels.showRenameTracksCallOut();
        EXPECT_FALSE (f.panels.hasActiveCallOut());
    }
}

TEST_F (PanelsManagerTest, ConfirmationsShowTheirMessageWithASecondaryButton)
{
    // Primary callbacks add 1 and the secondary one adds 10, so the total tells them apart: after
    // the third request it must be 3, where the secondary callback alone would give 12.
    int calls = 0;
    const std::vector<std::function<void()>> requests {
        [&] { f.panels.requestDestructiveImportConfirmation ([&] { ++calls; }); },
        [&] { f.panels.requestDeleteTracksClipConfirmation ([&] { ++calls; }); },
        [&] { f.panels.requestDeleteTracksFolderConfirmation ([&] { ++calls; }, [&] { calls += 10; }); },
    };
    for (size_t i = 0; i < requests.size(); ++i)
    {
        requests[i]();
        auto* message = f.activeAs<MessageCallOut>();
        ASSERT_NE (message, nullptr) << i;
        EXPECT_TRUE (message->getSecondaryButton().isVisible()) << i;
        message->triggerPrimaryAction();
        EXPECT_EQ (calls, (int) i + 1);
        EXPECT_FALSE (f.panels.hasActiveCallOut());
    }
}
} // namespace
