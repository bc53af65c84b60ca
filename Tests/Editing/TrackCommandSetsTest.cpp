/*
 * Runs two sets of track commands, one acting on tracks and one moving the selection, over a small
 * folder tree. A test usually sets a selection, triggers a command by id or by direct call, and
 * reads the outcome from the edit, the visible track order or the selection. Both sets share one
 * Edit and one SelectionManager, so whatever is selected last is what the next command works on.
 * Several tests carry folder or order changes from one step to the next, so their steps cannot be
 * rearranged freely.
 */
#include "Editing/SelectionManager.h"
#include "Editing/TrackCommandManager.h"
#include "Editing/TrackCommands.h"
#include "Editing/TrackSelectionCommands.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackHierarchyController.h"

#include <gtest/gtest.h>

namespace
{
using Ids = std::vector<juce::String>;

struct CountingTrackSelectionListener : SelectionManager::Listener
{
    // Tests set this back to 0 after preparing a selection, so that the preparation itself is not
    // counted.
    int calls = 0;
    void trackSelectionChanged() override { ++calls; }
};

// Builds the call as if it came from the keyboard. The id picks the command; the key press is
// there to carry the shift modifier, which the selection commands read.
juce::ApplicationCommandTarget::InvocationInfo invocation (int commandId, bool shift = false)
{
    juce::ApplicationCommandTarget::InvocationInfo info (commandId);
    info.keyPress = juce::KeyPress ('a', shift ? juce::ModifierKeys::shiftModifier : 0, 0);
    return info;
}

/** DIR holds A, the folder F (holding B and C) and D. */
class TrackCommandSetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = edittest::groupFolder (edit);
        a = edittest::addTrack (edit, TrackType::Audio, "A", dir);
        f = edittest::addTrack (edit, TrackType::Folder, "F", dir);
        b = edittest::addTrack (edit, TrackType::Audio, "B", f);
        c = edittest::addTrack (edit, TrackType::Audio, "C", f);
        d = edittest::addTrack (edit, TrackType::Audio, "D", dir);
        selection.addListener (&listener);
    }

    Ids visibleNames() const
    {
        Ids names;
        for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
            names.push_back (track->getName());
        return names;
    }

    Ids selectedNames() const { return edittest::namesOf (edit, selection.getSelectedTrackIds()); }

    Edit edit;
    // This and the members below take references to earlier ones, so the declaration order has to
    // be kept.
    SelectionManager selection {edit};
    TrackCommandManager manager {edit};
    TrackCommands commands {edit, selection, manager};
    TrackSelectionCommands selectionCommands {edit, selection};
    CountingTrackSelectionListener listener;
    std::shared_ptr<Track> dir, a, f, b, c, d;
};

TEST_F (TrackCommandSetsTest, CommandTablesAndDispatch)
{
    juce::Array<juce::CommandID> ids;
    commands.getAllCommands (ids);
    selectionCommands.getAllCommands (ids);
    // Both calls append to the same array, so the eleven ids of the first set come before the two
    // of the second. The gap at 0x2308 is intended.
    EXPECT_EQ (ids, (juce::Array<juce::CommandID> {0x2300, 0x2301, 0x2302, 0x2303, 0x2304, 0x2305, 0x2306, 0x2307,
                                                   0x2309, 0x230a, 0x230b, 0x2210, 0x2211}));

    juce::ApplicationCommandInfo info (0x2309);
    commands.getCommandInfo (0x2309, info);
    EXPECT_EQ (info.shortName, "Toggle Selected Folders Visibility");
    EXPECT_EQ (info.description, "Toggle expanded/collapsed visibility on selected folders");
    EXPECT_EQ (info.categoryName, "Track");

    juce::ApplicationCommandInfo next (0x2211);
    selectionCommands.getCommandInfo (0x2211, next);
    EXPECT_EQ (next.shortName, "Select Next Track");
    EXPECT_EQ (next.categoryName, "Edit");

    juce::ApplicationCommandInfo untouched (0x2308);
    commands.getCommandInfo (0x2308, untouched);
    // Asking for an id outside the set leaves the info as it was constructed, with an empty name.
    EXPECT_TRUE (untouched.shortName.isEmpty());
    EXPECT_FALSE (commands.handlesCommand (0x2308)) << "track deletion belongs to another set";
    EXPECT_FALSE (commands.perform (invocation (0x2308)));
    EXPECT_FALSE (selectionCommands.handlesCommand (0x2300));
    EXPECT_FALSE (selectionCommands.perform (invocation (0x2300)));

    selection.setSelection ({b->getId()});
    EXPECT_TRUE (commands.perform (invocation (TrackCommands::toggleSoloSelectionId)));
    EXPECT_EQ (edit.getEditState().getTrackSoloState (b->getId()), 1);
    // A is muted by B's solo, which shows that the command reached the manager's solo logic and
    // did more than set B's own state.
    EXPECT_EQ (edit.getEditState().getTrackMuteState (a->getId()), 1);
    EXPECT_TRUE (commands.perform (invocation (TrackCommands::clearAllSoloId)));
    EXPECT_EQ (edit.getEditState().getTrackSoloState (b->getId()), 0);
    EXPECT_TRUE (commands.perform (invocation (TrackCommands::toggleMuteSelectionId)));
    // Reads the mute the user set, which is stored separately from the effective mute that a solo
    // can change.
    EXPECT_EQ (edit.getEditState().getTrackUserMuteState (b->getId()), 2);
    EXPECT_TRUE (commands.perform (invocation (TrackCommands::increaseSelectedTrackHeightsId)));
    EXPECT_EQ (b->getHeight(), 120.0f);
}

TEST_F (TrackCommandSetsTest, MovingSelectedTracksStaysInsideTheirFolder)
{
    selection.setSelection ({c->getId()});
    commands.moveSelectedTracksUpInFolder();
    EXPECT_EQ (edittest::childNames (edit, f), (Ids {"C", "B"}));
    // C is already at the top of F. A further move up does nothing; it does not lift C out into
    // DIR.
    commands.moveSelectedTracksUpInFolder();
    EXPECT_EQ (edittest::childNames (edit, f), (Ids {"C", "B"})) << "already first in its folder";
    EXPECT_TRUE (commands.perform (invocation (TrackCommands::moveSelectedTracksDownId)));
    EXPECT_EQ (edittest::childNames (edit, f), (Ids {"B", "C"}));
}

TEST_F (TrackCommandSetsTest, FolderVisibilityTogglesEachFolderOnceAndSelectsThem)
{
    struct Case
    {
        const char* what;
        std::vector<std::shared_ptr<Track>> selected;
        Ids visibleAfter;
        Ids selectedAfter;
    };
    // Each case starts from the folder state the one before it left: collapsed, expanded,
    // collapsed. In the last one both tracks lead to F, and toggling it twice would leave B and C
    // visible.
    const std::vector<Case> cases {
        {"a child collapses its folder", {b}, {"A", "F", "D", "DIR"}, {"F"}},
        {"the folder alone expands it", {f}, {"A", "B", "C", "F", "D", "DIR"}, {"F"}},
        {"folder and child toggle once", {f, c}, {"A", "F", "D", "DIR"}, {"F"}},
    };
    // Inside this loop `c` is the case and hides the fixture's track of that name. The table above
    // still refers to the track.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Ids ids;
        for (const auto& track : c.selected)
            ids.push_back (track->getId());
        selection.setSelection (ids);
        EXPECT_TRUE (commands.perform (invocation (TrackCommands::toggleSelectedFoldersVisibilityId)));
        EXPECT_EQ (visibleNames(), c.visibleAfter);
        // The folder replaces the old selection, so a child that has just been hidden does not
        // stay selected.
        EXPECT_EQ (selectedNames(), c.selectedAfter);
    }

    // DIR is the parent of A, so A toggles DIR; nothing selected does nothing.
    selection.setSelection ({});
    commands.toggleSelectedFoldersVisibility();
    // F is still collapsed from the last case, which is why B and C are absent although this call
    // did nothing.
    EXPECT_EQ (visibleNames(), (Ids {"A", "F", "D", "DIR"}));
    selection.setSelection ({a->getId()});
    commands.toggleSelectedFoldersVisibility();
    // Collapsing DIR hides everything inside it, but the folder's own row remains.
    EXPECT_EQ (visibleNames(), (Ids {"DIR"}));
    EXPECT_EQ (selectedNames(), (Ids {"DIR"}));
}

TEST_F (TrackCommandSetsTest, PreviousAndNextTrack)
{
    ASSERT_EQ (visibleNames(), (Ids {"A", "B", "C", "F", "D", "DIR"})) << "a folder shows below its tracks";
    struct Case
    {
        const char* what;
        Ids selected;
        bool next;
        bool shift;
        Ids expected;
    };
    // Going back starts from the first selected track, B, and reaches A; going forward starts from
    // the last, C, and reaches F. Shift keeps the old selection and adds the new track. With
    // nothing selected, both directions pick the first visible track.
    const std::vector<Case> cases {
        {"previous", {"B", "C"}, false, false, {"A"}},
        {"previous with shift", {"B", "C"}, false, true, {"A", "B", "C"}},
        {"next", {"B", "C"}, true, false, {"F"}},
        {"next with shift", {"B", "C"}, true, true, {"B", "C", "F"}},
        {"previous from nothing", {}, false, false, {"A"}},
        {"next from nothing", {}, true, false, {"A"}},
    };

    const auto idOf = [this] (const juce::String& name)
    {
        for (const auto& track : edit.getTracks())
            if (track->getName() == name)
                return track->getId();
        // An unknown name gives an empty id; the cases above use only names that exist.
        return juce::String();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Ids ids;
        for (const auto& name : c.selected)
            ids.push_back (idOf (name));
        // Every case sets its own selection, so none depends on the result of the one before.
        selection.setSelection (ids);
        EXPECT_TRUE (selectionCommands.perform (
            invocation (c.next ? TrackSelectionCommands::selectNextTrackId : TrackSelectionCommands::selectPreviousTrackId,
                        c.shift)));
        EXPECT_EQ (selectedNames(), c.expected);
    }
}

TEST_F (TrackCommandSetsTest, AtTheEdgesNothingChangesAndNobodyIsTold)
{
    const auto first = edit.getTrackDisplayController().getVisibleTrackIdsInOrder().front();
    selection.setSelection ({first});
    listener.calls = 0;
    selectionCommands.selectPreviousTrack (false);
    // With shift there is no further track to add either, so the selection stays as it is and
    // listeners are not called.
    selectionCommands.selectPreviousTrack (true);
    EXPECT_EQ (selection.getSelectedTrackIds(), (Ids {first}));
    EXPECT_EQ (listener.calls, 0);

    const auto last = edit.getTrackDisplayController().getVisibleTrackIdsInOrder().back();
    selection.setSelection ({last});
    listener.calls = 0;
    selectionCommands.selectNextTrack (false);
    selectionCommands.selectNextTrack (true);
    EXPECT_EQ (selection.getSelectedTrackIds(), (Ids {last}));
    EXPECT_EQ (listener.calls, 0);

    // A hidden selected track counts as nothing selected.
    edit.getTrackHierarchyController().toggleFolderCollapsed (f->getId());
    selection.setSelection ({b->getId()});
    selectionCommands.selectNextTrack (false);
    // Collapsing F hid B, so there is no visible starting point and the first visible track is
    // chosen, not the one after F.
    EXPECT_EQ (selectedNames(), (Ids {"A"}));

    Edit empty;
    SelectionManager emptySelection (empty);
    TrackSelectionCommands emptyCommands (empty, emptySelection);
    // With no visible tracks to choose from, both directions leave the selection empty.
    emptyCommands.selectNextTrack (false);
    emptyCommands.selectPreviousTrack (true);
    EXPECT_TRUE (emptySelection.getSelectedTrackIds().empty());
}

} // namespace
