/*
 * Creates tracks in batches, with the folders, sends and aux bus tracks they need, and renames
 * tracks. AddTracksCommand::run settles the names for the whole batch first, then resolves each
 * request's parent and creates its tracks one at a time, handing each to the live graph. Category
 * folders met on the way are collected and get their aux bus tracks only after the last request,
 * when the new tracks exist. The graph rebuild comes last and covers both stages. Renaming only
 * converts the requests and passes them to RenameTracksAction.
 */
#include "Editing/TrackLifecycleCommands.h"

#include "Audio/AudioEngine.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/CreateTrackRequest.h"
#include "Model/Edit.h"
#include "Model/RenameTracksAction.h"
#include "Model/Track.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackHierarchyController.h"
#include "Model/TrackLifecycleService.h"
#include "Model/TrackNameAllocator.h"

#include <map>
#include <unordered_set>

namespace tracklifecyclecommands_detail
{
IRuntimeGraphActions& graphActionsOf (AudioEngine* engine, IRuntimeGraphActions& fallback)
{
    if (engine != nullptr)
        return *engine;
    return fallback;
}
} // namespace tracklifecyclecommands_detail

// With a null engine syncChains is built on noGraphActions, so that member must stay declared
// before syncChains: members are constructed in declaration order.
AddTracksCommand::AddTracksCommand (Edit& e, AudioEngine* engine)
    : edit (e),
      liveGraph (engine),
      syncChains (e, tracklifecyclecommands_detail::graphActionsOf (engine, noGraphActions))
{
}

std::shared_ptr<Track> AddTracksCommand::resolveParentFolder (const Request& request) const
{
    // A named folder is only looked up, never created or activated; an empty or unknown id gives
    // null, which makes run skip the request.
    if (request.parentKind == ParentKind::InFolder)
    {
        if (request.parentFolderTrackId.isEmpty())
            return {};
        const auto found = edit.getTrackMap().find (request.parentFolderTrackId);
        if (found == edit.getTrackMap().end())
            return {};
        const auto type = found->second->getType();
        // A track of another type cannot be a parent, even though its id was found.
        return type == TrackType::Folder || type == TrackType::GroupFolder ? found->second : nullptr;
    }

    auto& lifecycle = edit.getTrackLifecycleService();
    auto folder = lifecycle.ensureGroupFolderExists (request.categoryKey);
    if (folder == nullptr)
        return {};

    if (! folder->isActive())
        lifecycle.setGroupFolderActive (request.categoryKey, true);

    // The module check keeps several requests for one category from adding the same folder twice.
    if (liveGraph.isLive() && ! liveGraph.hasModuleFor (folder->getId()))
        liveGraph.addTrack (folder);

    return folder;
}

bool AddTracksCommand::provisionAuxFamilyTracksForGroupFolder (const std::shared_ptr<TrackGroupFolder>& folder) const
{
    if (folder == nullptr)
        return false;

    auto& auxBuses = edit.getAuxBuses();
    // Only tracks created by this call come back, so a folder that already has its aux bus tracks
    // returns false below and triggers no notification.
    const auto created = auxBuses.ensureProvisionedForGroupFolder (folder).createdTracks;
    if (created.empty())
        return false;

    // Family id -> its new tracks, families in order of first appearance.
    std::vector<juce::String> familyOrder;
    // The map sorts by family id; familyOrder keeps the creation order that the copy loop follows.
    std::map<juce::String, std::vector<juce::String>> newByFamily;
    std::unordered_set<juce::String> newIds;
    for (const auto& track : created)
    {
        liveGraph.addTrack (track);
        const auto& familyId = track->getAuxBusFamilyId();
        if (! newByFamily.contains (familyId))
            familyOrder.push_back (familyId);
        newByFamily[familyId].push_back (track->getId());
        newIds.insert (track->getId());
    }

    for (const auto& familyId : familyOrder)
    {
        // The new tracks are left out of the sources, as their own chains would distort what the
        // family has in common. With bus tracks A and B present and C new, the sources are A and B
        // and the target is C.
        std::vector<juce::String> sources;
        for (const auto& busTrack : auxBuses.getConcreteTracksForFamily (familyId))
            if (! newIds.contains (busTrack->getId()))
                sources.push_back (busTrack->getId());

        syncChains.run (sources, newByFamily[familyId], false);
    }

    auxBuses.notifyTopologyChanged();
    return true;
}

std::vector<juce::String> AddTracksCommand::run (const std::vector<Request>& requests)
{
    TrackNameAllocator names (edit.getTracks());

    // A base asked for more than once in the batch is numbered from its first copy.
    std::map<juce::String, int64_t> tally;
    // Negative counts add nothing rather than lowering the tally, and the 64-bit sum holds totals
    // beyond the int range.
    for (const auto& request : requests)
        tally[request.name] += std::max (request.count, 0);
    for (const auto& [base, total] : tally)
    {
        // Two requests for one "Vox" each give a total of 2, so the bare name is reserved here and
        // both copies get numbers; a total of 1 leaves it available.
        if (total >= 2)
        {
            names.registerExistingName (base);
            names.markNameUsed (base);
        }
    }

    std::vector<juce::String> createdIds;
    std::vector<std::shared_ptr<TrackGroupFolder>> groupFolders;
    std::unordered_set<juce::String> rememberedFolders;
    bool changed = false;
    auto& lifecycle = edit.getTrackLifecycleService();
    // The hierarchy infos of every track are rebuilt once for the batch, not once per track.
    const TrackHierarchyController::RebuildBatch rebuildOnce (edit.getTrackHierarchyController());

    for (const auto& request : requests)
    {
        // Skipped before the parent is resolved, so an empty request does not create or activate a
        // category folder.
        if (request.count <= 0)
            continue;

        const auto parent = resolveParentFolder (request);
        if (parent == nullptr)
            continue;

        // Only category requests lead to aux bus tracks, even if a named parent is itself a group
        // folder. The insert result keeps a folder shared by several requests from being listed
        // twice.
        if (request.parentKind != ParentKind::InFolder)
            if (auto groupFolder = std::dynamic_pointer_cast<TrackGroupFolder> (parent);
                groupFolder != nullptr && rememberedFolders.insert (groupFolder->getId()).second)
                groupFolders.push_back (std::move (groupFolder));

        for (int i = 0; i < request.count; ++i)
        {
            // A refused track still uses up its name within the run.
            const auto name = names.allocateUniqueName (request.name);
            auto track = lifecycle.createTrack ({request.type, name, parent->getId(), parent->getId()});
            if (track == nullptr)
                continue;

            edit.getAuxBuses().provisionDefaultSendsForTrack (track);
            liveGraph.addTrack (track);
            createdIds.push_back (track->getId());
            changed = true;
        }
    }

    // The call stands left of the || so that it runs for every folder; the other way round, an
    // earlier change would short-circuit it.
    for (const auto& folder : groupFolders)
        changed = provisionAuxFamilyTracksForGroupFolder (folder) || changed;

    if (changed)
        liveGraph.rebuildFromEdit();

    // Holds the requested tracks only; aux bus tracks made along the way are not reported.
    return createdIds;
}

//==============================================================================
RenameTracksCommand::RenameTracksCommand (Edit& e) : edit (e) {}

// Requests are passed on in their order, with no trimming or checking of ids and names here.
void RenameTracksCommand::run (const std::vector<Request>& requests) const
{
    std::vector<RenameTrackParams> params;
    params.reserve (requests.size());
    for (const auto& request : requests)
        params.push_back ({request.trackId, request.newName});
    RenameTracksAction::run (edit, params);
}
