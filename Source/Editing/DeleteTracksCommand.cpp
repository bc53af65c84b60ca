/*
 * Runs a deletion through the track lifecycle service and then passes the result on in a fixed
 * order: editor windows, onTracksDeleted, graph. An empty result ends run before any of them is
 * told.
 */
#include "Editing/DeleteTracksCommand.h"

#include "Editing/PluginEditorWindowsManager.h"
#include "Model/Edit.h"
#include "Model/IRuntimeGraphActions.h"
#include "Model/TrackLifecycleService.h"

DeleteTracksCommand::DeleteTracksCommand (Edit& e, IRuntimeGraphActions& actions) : edit (e), graphActions (actions) {}

DeleteTracksCommand::DeleteTracksCommand (Edit& e, IRuntimeGraphActions& actions, PluginEditorWindowsManager& windows)
    : edit (e), graphActions (actions), editorWindows (&windows)
{
}

bool DeleteTracksCommand::run (const std::vector<juce::String>& trackIds,
                               DeleteTracksRequest::FolderChildrenPolicy folderChildrenPolicy,
                               GraphRebuildPolicy graphRebuildPolicy)
{
    DeleteTracksRequest request;
    request.trackIds = trackIds;
    request.folderChildrenPolicy = folderChildrenPolicy;

    // The later steps use the ids the service returns, not the ones requested, so a track that
    // stayed is not reported as deleted.
    const auto deletedTrackIds = edit.getTrackLifecycleService().deleteTracks (request);

    if (deletedTrackIds.empty())
        return false;

    if (editorWindows != nullptr)
        editorWindows->handleTracksDeleted ({deletedTrackIds.begin(), deletedTrackIds.end()});

    if (onTracksDeleted != nullptr)
        onTracksDeleted (deletedTrackIds);

    // With Deferred the caller must rebuild after a true result, as DeleteAuxBusCommand::run does.
    if (graphRebuildPolicy == GraphRebuildPolicy::RebuildNow)
        graphActions.rebuildFromEdit();

    return true;
}
