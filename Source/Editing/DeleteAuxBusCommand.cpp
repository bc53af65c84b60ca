/*
 * Removes a bus family in two steps, first its tracks through DeleteTracksCommand and then the
 * family entry, and ends with one graph rebuild for both. The second step depends on the first: it
 * runs when no concrete track of the family is left.
 */
#include "Editing/DeleteAuxBusCommand.h"

#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/Edit.h"
#include "Model/IRuntimeGraphActions.h"

#include <utility>
#include <vector>

DeleteAuxBusCommand::DeleteAuxBusCommand (Edit& e, IRuntimeGraphActions& actions,
                                          std::function<void (const std::unordered_set<juce::String>&)> onTracksDeleted)
    : edit (e), deleteTracks (e, actions), graphActions (actions)
{
    deleteTracks.onTracksDeleted = std::move (onTracksDeleted);
}

DeleteAuxBusCommand::DeleteAuxBusCommand (Edit& e, IRuntimeGraphActions& actions, PluginEditorWindowsManager& windows)
    : edit (e), deleteTracks (e, actions, windows), graphActions (actions)
{
}

bool DeleteAuxBusCommand::run (const juce::String& familyId)
{
    if (familyId.isEmpty())
        return false;

    auto& auxBuses = edit.getAuxBuses();

    std::vector<juce::String> trackIds;
    for (const auto& track : auxBuses.getConcreteTracksForFamily (familyId))
        trackIds.push_back (track->getId());

    // Set by either step. The family call further down stands left of its ||, so it still runs
    // when tracks have already gone.
    bool changed = false;

    // A family without tracks skips this and can still be forgotten below. Deferred leaves the
    // rebuild to the end of run.
    if (! trackIds.empty())
        changed = deleteTracks.run (trackIds, DeleteTracksRequest::FolderChildrenPolicy::KeepChildren,
                                    DeleteTracksCommand::GraphRebuildPolicy::Deferred);

    // Forgetting the family while its tracks stay would leave buses nobody can delete
    // from the panel any more; keep it so that the user can try again.
    if (auxBuses.getConcreteTracksForFamily (familyId).empty())
        changed = auxBuses.deleteFamily (familyId) || changed;

    if (changed)
        graphActions.rebuildFromEdit();

    return changed;
}
