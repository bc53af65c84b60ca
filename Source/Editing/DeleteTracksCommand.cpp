#include "Editing/DeleteTracksCommand.h"

#include "Model/Edit.h"
#include "Model/IRuntimeGraphActions.h"
#include "Model/TrackLifecycleService.h"

DeleteTracksCommand::DeleteTracksCommand (Edit& e, IRuntimeGraphActions& actions) : edit (e), graphActions (actions) {}

bool DeleteTracksCommand::run (const std::vector<juce::String>& trackIds,
                               DeleteTracksRequest::FolderChildrenPolicy folderChildrenPolicy,
                               GraphRebuildPolicy graphRebuildPolicy)
{
    DeleteTracksRequest request;
    request.trackIds = trackIds;
    request.folderChildrenPolicy = folderChildrenPolicy;

    const auto deletedTrackIds = edit.getTrackLifecycleService().deleteTracks (request);

    if (deletedTrackIds.empty())
        return false;

    if (onTracksDeleted != nullptr)
        onTracksDeleted (deletedTrackIds);

    if (graphRebuildPolicy == GraphRebuildPolicy::RebuildNow)
        graphActions.rebuildFromEdit();

    return true;
}
