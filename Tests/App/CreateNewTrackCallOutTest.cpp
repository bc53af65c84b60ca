#include "Gui/Windows/CreateNewTrackCallOut.h"
#include "Model/Edit.h"
#include "Model/FolderTrack.h"
#include "Model/Track.h"

#include <gtest/gtest.h>

// What the create-tracks call-out asks for must make tracks when run, with and without a
// selected folder: an empty project has no folder to select.

namespace
{
std::vector<juce::String> createThrough (Edit& edit, CreateNewTrackCallOut::SelectedFolderContext context)
{
    std::vector<juce::String> ids;
    CreateNewTrackCallOut callOut ([&edit, &ids] (const std::vector<AddTracksCommand::Request>& requests)
                                   { ids = AddTracksCommand (edit, nullptr).run (requests); },
                                   std::move (context));
    callOut.getNameField().setText ("Dialog");
    callOut.getCountField().setText ("2");
    callOut.triggerPrimaryAction();
    return ids;
}

TEST (CreateNewTrackCallOutRequest, MakesTheTracksInAnEmptyProjectAndInTheSelectedFolder)
{
    Edit edit;
    const auto first = createThrough (edit, {});
    ASSERT_EQ (first.size(), 2u) << "an empty project gets its first tracks";

    auto* folder = edit.getTrackMap().at (first[0])->getParent();
    ASSERT_NE (folder, nullptr);
    const auto second = createThrough (edit, {true, folder->getId(), folder->getName()});
    ASSERT_EQ (second.size(), 2u);
    EXPECT_EQ (edit.getTrackMap().at (second[0])->getParent(), folder);
}
} // namespace
