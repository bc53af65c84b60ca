/*
 * Decides whether deleting the selected tracks needs a question first, and which one. perform
 * takes the ids from the selection, inspects the tracks behind them and either calls the delete
 * callback at once or wraps it in actions for a confirmation. The deletion itself is left to that
 * callback.
 */
#include "Editing/DeleteSelectedTracksCommand.h"

#include "Audio/Transport.h"
#include "Editing/SelectionManager.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/TrackHierarchyController.h"

DeleteSelectedTracksCommand::DeleteSelectedTracksCommand (Edit& e, SelectionManager& s, DeleteCallback onDelete,
                                                          ClipConfirmation onConfirmClips,
                                                          FolderConfirmation onConfirmFolders)
    : edit (e),
      selection (s),
      deleteTracks (std::move (onDelete)),
      confirmClips (std::move (onConfirmClips)),
      confirmFolders (std::move (onConfirmFolders))
{
}

void DeleteSelectedTracksCommand::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const
{
    if (id != commandId)
        return;
    result.setInfo ("Delete Selected Tracks", "Delete currently selected tracks", "Track", 0);
    result.setActive (isEnabled());
}

// Asked by getCommandInfo and again by perform, so playback that started after the info was
// fetched still stops the deletion.
bool DeleteSelectedTracksCommand::isEnabled() const
{
    const auto& transport = edit.getTransport();
    const bool playing = transport != nullptr && transport->playing.load();
    return ! playing && ! selection.getSelectedTrackIds().empty();
}

bool DeleteSelectedTracksCommand::hasSelectedFolderWithChildren (const std::vector<juce::String>& trackIds) const
{
    for (const auto& id : trackIds)
    {
        const auto track = TrackLookup::findTrackById (edit, id);
        if (track == nullptr)
            continue;
        const auto type = track->getType();
        if ((type == TrackType::Folder || type == TrackType::GroupFolder)
            && ! edit.getTrackHierarchyController().getChildrenTrackIds (id).empty())
            return true;
    }
    return false;
}

// Stops at the first audio track with a clip. A missing track or one of another type fails the
// cast and does not count.
bool DeleteSelectedTracksCommand::hasAnySelectedTrackWithClips (const std::vector<juce::String>& trackIds) const
{
    for (const auto& id : trackIds)
        if (const auto* audio = dynamic_cast<const AudioTrack*> (TrackLookup::findTrackById (edit, id).get()))
            if (! audio->getClips().empty())
                return true;
    return false;
}

bool DeleteSelectedTracksCommand::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (info.commandID != commandId)
        return false;

    if (! isEnabled())
        return true;

    const auto ids = selection.getSelectedTrackIds();
    if (ids.empty())
        return true;

    // Each action keeps its own copy of the ids: the shell runs it later, after the
    // selection may have changed.
    const auto deleteWith = [this, ids] (DeleteTracksRequest::FolderChildrenPolicy policy)
    {
        // The action captures copies and no this, so it does not read the command object when it
        // finally runs.
        return [callback = deleteTracks, ids, policy]
        {
            if (callback)
                callback (ids, policy);
        };
    };

    using Policy = DeleteTracksRequest::FolderChildrenPolicy;
    // The folder question comes first and is the one question asked: a selection with a filled
    // folder and a track with clips gets no clip question. Without a folder confirmation such a
    // selection falls through to the clip check.
    if (confirmFolders && hasSelectedFolderWithChildren (ids))
        confirmFolders (deleteWith (Policy::KeepChildren), deleteWith (Policy::DeleteChildren));
    else if (confirmClips && hasAnySelectedTrackWithClips (ids))
        confirmClips (deleteWith (Policy::KeepChildren));
    else if (deleteTracks)
        deleteTracks (ids, Policy::KeepChildren);

    return true;
}
