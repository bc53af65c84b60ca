#pragma once

#include "Model/DeleteTracksRequest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class Edit;
class SelectionManager;

/** "Delete Selected Tracks": asks the shell to confirm when a selected folder has children
    (keep them or delete them too) or else when a selected audio track has clips, then
    hands the selected ids to the shell's delete callback. Not undoable.

    Message thread only.
*/
class DeleteSelectedTracksCommand
{
public:
    static constexpr int commandId = 0x2308;

    using DeleteCallback = std::function<void (const std::vector<juce::String>&, DeleteTracksRequest::FolderChildrenPolicy)>;
    using ClipConfirmation = std::function<void (std::function<void()> deleteAction)>;
    using FolderConfirmation = std::function<void (std::function<void()> keepAction, std::function<void()> deleteAllAction)>;

    /** A missing confirmation deletes without asking, keeping folder children. */
    DeleteSelectedTracksCommand (Edit& edit, SelectionManager& selection, DeleteCallback deleteTracks,
                                 ClipConfirmation confirmClips, FolderConfirmation confirmFolders);

    /** The info is active only while isEnabled holds. */
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const;
    /** True for this id whatever happened (also when disabled); false for any other. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

    /** Stopped (or no transport) and some track selected. */
    bool isEnabled() const;
    bool hasSelectedFolderWithChildren (const std::vector<juce::String>& trackIds) const;
    bool hasAnySelectedTrackWithClips (const std::vector<juce::String>& trackIds) const;

private:
    Edit& edit;
    SelectionManager& selection;
    DeleteCallback deleteTracks;
    ClipConfirmation confirmClips;
    FolderConfirmation confirmFolders;

    JUCE_DECLARE_NON_COPYABLE (DeleteSelectedTracksCommand)
};
