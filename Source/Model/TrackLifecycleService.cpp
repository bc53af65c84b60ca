#include "Model/TrackLifecycleService.h"

#include "Automation/ParameterStore.h"
#include "Model/AddTrackAction.h"
#include "Model/DeleteTracksAction.h"
#include "Model/Edit.h"
#include "Model/FolderTrack.h"
#include "Model/GroupFolder.h"
#include "Model/StoredIds.h"
#include "Model/Track.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackHierarchyController.h"
#include "Model/TrackHierarchyProjection.h"
#include "Model/TrackRouting.h"
#include "Model/TrackRules.h"

#include <algorithm>
#include <utility>

namespace
{
const std::unordered_set<juce::String> noTrackIds;

/** Whether the hierarchy's post-order holds exactly the edit's tracks, with the removed ids
    taken out and the added id (may be empty) put in: each id non-empty, once, naming one of
    those tracks, and as many as there are. */
bool hierarchyReachesExactly (const TrackHierarchy& hierarchy, const Edit& edit,
                              const std::unordered_set<juce::String>& removedTrackIds, const juce::String& addedTrackId)
{
    const auto& trackMap = edit.getTrackMap();
    auto expectedCount = trackMap.size();

    for (const auto& id : removedTrackIds)
        if (trackMap.contains (id))
            --expectedCount;

    if (addedTrackId.isNotEmpty())
        ++expectedCount;

    // The walk behind the ordered ids gives each non-empty id once: only the edit's side is
    // left to check.
    const auto& ordered = hierarchy.getOrderedTrackIds();

    if (ordered.size() != expectedCount)
        return false;

    for (const auto& id : ordered)
    {
        if (id.isEmpty())
            return false;

        if (addedTrackId.isNotEmpty() && id == addedTrackId)
            continue;

        if (removedTrackIds.contains (id))
            return false;

        const auto it = trackMap.find (id);
        if (it == trackMap.end() || it->second == nullptr)
            return false;
    }

    return true;
}

/** The commit check: the hierarchy reaches exactly the edit's tracks, each once. */
bool hierarchyMatchesEditTrackIds (const TrackHierarchy& hierarchy, const Edit& edit)
{
    return hierarchyReachesExactly (hierarchy, edit, noTrackIds, {});
}

/** What a commit of the hierarchy would find once the removed tracks are gone and the added
    track is in: the exact reach and signal flow without loops. */
bool wouldCommitBeAccepted (const TrackHierarchy& hierarchy, const Edit& edit,
                            const std::unordered_set<juce::String>& removedTrackIds,
                            const std::shared_ptr<Track>& addedTrack)
{
    const auto addedTrackId = addedTrack != nullptr ? addedTrack->getId() : juce::String();

    return hierarchyReachesExactly (hierarchy, edit, removedTrackIds, addedTrackId) &&
           ! trackRouting::hierarchyHasRoutingCycle (edit, hierarchy, removedTrackIds, addedTrack);
}

/** Whether every entry of the root order and the folders' lists is an id the walk reaches,
    each listed once: the walk then meets every id where it is listed. */
bool listsEachReachedIdOnce (const TrackHierarchy& hierarchy)
{
    auto listed = hierarchy.getRootOrderTrackIds().size();
    for (const auto& [folderId, children] : hierarchy.getChildrenOrderByFolderId())
        listed += children.size();

    return listed == hierarchy.getOrderedTrackIds().size();
}

/** The root takes group folders only; a folder takes any other track, never a group folder,
    because group folders do not nest. */
bool canMoveTracksToParent (const Edit& edit, const std::vector<juce::String>& trackIds,
                            const std::optional<juce::String>& parentFolderId)
{
    if (trackIds.empty())
        return false;

    const auto isGroupFolder = [&edit] (const juce::String& id)
    {
        const auto track = TrackLookup::findTrackById (edit, id);
        return track != nullptr && track->getType() == TrackType::GroupFolder;
    };

    if (! parentFolderId.has_value())
        return std::all_of (trackIds.begin(), trackIds.end(), isGroupFolder);

    if (parentFolderId->isEmpty())
        return false;

    const auto parent = TrackLookup::findTrackById (edit, *parentFolderId);

    if (parent == nullptr || ! isFolderKind (*parent))
        return false;

    return std::none_of (trackIds.begin(), trackIds.end(), isGroupFolder);
}
} // namespace

//==============================================================================
std::shared_ptr<Track> TrackLifecycleService::createTrack (const CreateTrackRequest& request)
{
    auto track = AddTrackAction::createTrack (request);

    if (track == nullptr)
        return {};

    const auto parent =
        request.parentFolderId.isNotEmpty() ? std::optional<juce::String> (request.parentFolderId) : std::nullopt;

    if (! AddTrackAction::configureTrackRouting (edit, track, request))
        return {};

    if (! attachTrackWithPreparedHierarchy (track, parent))
        return {};

    return track;
}

bool TrackLifecycleService::addExistingTrack (const std::shared_ptr<Track>& track,
                                              const std::optional<juce::String>& parentFolderId)
{
    return attachTrackWithPreparedHierarchy (track, parentFolderId);
}

bool TrackLifecycleService::addImportedTrack (const std::shared_ptr<Track>& track)
{
    if (track == nullptr || ! storedIds::isWellFormed (track->getId()) || edit.getTrackMap().contains (track->getId()))
        return false;

    edit.addTrack (makeAccessKey(), track);
    return true;
}

//==============================================================================
std::unordered_set<juce::String> TrackLifecycleService::deleteTracks (const DeleteTracksRequest& request)
{
    auto candidate = edit.getTrackHierarchy();
    auto trackIds = DeleteTracksAction::resolveTrackIdsToDelete (candidate, request);

    if (trackIds.empty())
        return {};

    for (const auto& id : trackIds)
        if (TrackLookup::findTrackById (edit, id) == nullptr)
            return {};

    const std::vector<juce::String> trackIdList (trackIds.begin(), trackIds.end());

    if (request.folderChildrenPolicy == DeleteTracksRequest::FolderChildrenPolicy::DeleteChildren)
    {
        if (! candidate.removeTracksRecursively (trackIdList))
            return {};
    }
    else
    {
        for (const auto& id : trackIds)
            if (TrackLookup::findTrackById (edit, id)->getType() == TrackType::GroupFolder)
                return {};

        if (! candidate.removeTracksPromotingChildren (trackIdList))
            return {};
    }

    // Checked before anything goes: once the tracks are removed they cannot come back, so
    // a hierarchy the commit would refuse must stop the deletion here.
    if (! wouldCommitBeAccepted (candidate, edit, trackIds, nullptr))
        return {};

    DeleteTracksAction::run (edit, makeAccessKey(), trackIds);

    [[maybe_unused]] const bool committed = commitHierarchy (candidate);
    jassert (committed); // the check above saw exactly this state

    return trackIds;
}

//==============================================================================
std::shared_ptr<TrackGroupFolder> TrackLifecycleService::ensureGroupFolderExists (const juce::String& groupFolderKey)
{
    if (groupFolderKey.isEmpty())
        return {};

    if (auto existing = edit.findGroupFolderTrackByKey (groupFolderKey))
        return existing;

    const auto* record = findGroupFolderByKey (groupFolderKey);

    if (record == nullptr)
        return {};

    auto folder = TrackGroupFolder::create (*record, nullptr);

    if (! attachTrackWithPreparedHierarchy (folder, std::nullopt))
        return {};

    return folder;
}

void TrackLifecycleService::setGroupFolderActive (const juce::String& groupFolderKey, bool active)
{
    const auto folder = ensureGroupFolderExists (groupFolderKey);

    if (folder == nullptr || folder->isActive() == active)
        return;

    folder->setActive (active);
    edit.getTrackHierarchyController().rebuild();
}

//==============================================================================
void TrackLifecycleService::moveTracksByOneStepInContainingFolder (const std::vector<juce::String>& trackIds, bool down)
{
    std::unordered_set<juce::String> selected;

    for (const auto& id : trackIds)
        if (id.isNotEmpty())
            selected.insert (id);

    if (selected.empty())
        return;

    auto working = edit.getTrackHierarchy();
    const auto rootSnapshot = working.getRootOrderTrackIds();
    const auto foldersSnapshot = working.getChildrenOrderByFolderId();
    bool changed = false;

    // Each container moves only within itself, on a local copy that follows its moves.
    const auto processContainer = [&] (TrackHierarchy::TrackIdList local, const std::optional<juce::String>& parent)
    {
        const auto count = static_cast<int> (local.size());

        if (count < 2)
            return;

        const auto tryMove = [&] (int from, int to)
        {
            const std::vector<juce::String> moved {local[(size_t) from]};

            if (! canMoveTracksToParent (edit, moved, parent) || ! working.moveTracksInHierarchy (moved, parent, to))
                return;

            std::swap (local[(size_t) from], local[(size_t) to]);
            changed = true;
        };

        // Walking from the far end lets a block of selected entries move together.
        if (down)
        {
            for (int n = count - 2; n >= 0; --n)
                if (selected.contains (local[(size_t) n]) && ! selected.contains (local[(size_t) n + 1]))
                    tryMove (n, n + 1);
        }
        else
        {
            for (int i = 1; i < count; ++i)
                if (selected.contains (local[(size_t) i]) && ! selected.contains (local[(size_t) i - 1]))
                    tryMove (i, i - 1);
        }
    };

    processContainer (rootSnapshot, std::nullopt);

    for (const auto& [folderId, children] : foldersSnapshot)
        processContainer (children, folderId);

    if (changed)
        commitHierarchy (working);
}

void TrackLifecycleService::moveTracksToContainer (const std::vector<juce::String>& trackIds,
                                                   const std::optional<juce::String>& parentFolderId, int position)
{
    std::vector<juce::String> moved;
    std::unordered_set<juce::String> seen;

    for (const auto& id : trackIds)
        if (id.isNotEmpty() && seen.insert (id).second)
            moved.push_back (id);

    if (moved.empty())
        return;

    for (const auto& id : moved)
        if (TrackLookup::findTrackById (edit, id) == nullptr)
            return;

    if (! canMoveTracksToParent (edit, moved, parentFolderId))
        return;

    commitHierarchyMutation ([&] (TrackHierarchy& hierarchy)
                             { return hierarchy.moveTracksInHierarchy (moved, parentFolderId, position); });
}

void TrackLifecycleService::reorderTracksInContainingFolder (const std::vector<juce::String>& trackIds,
                                                             const std::optional<juce::String>& parentFolderId,
                                                             int position)
{
    moveTracksToContainer (trackIds, parentFolderId, position);
}

//==============================================================================
bool TrackLifecycleService::commitHierarchy (const TrackHierarchy& candidate)
{
    return commitHierarchy (candidate, true);
}

bool TrackLifecycleService::commitHierarchy (const TrackHierarchy& candidate, bool check)
{
    const TrackHierarchyProjection projection (edit);
    auto normalized = projection.normalizeForEdit (candidate);

    if (check && (! hierarchyMatchesEditTrackIds (normalized, edit) ||
                  trackRouting::hierarchyHasRoutingCycle (edit, normalized, noTrackIds, nullptr)))
        return false;

    edit.setTrackHierarchy (makeAccessKey(), std::move (normalized));
    projection.applyHierarchyToTracks (edit.getTrackHierarchy(), makeAccessKey());

    // Checked, here or by the caller: later adds need only check what they change, as long
    // as the walk meets each track where it is listed.
    edit.setTrackHierarchyVerified (makeAccessKey(), listsEachReachedIdOnce (edit.getTrackHierarchy()));
    edit.getTrackHierarchyController().rebuild();
    return true;
}

bool TrackLifecycleService::applyHierarchy (const TrackHierarchy& candidate)
{
    return commitHierarchy (candidate);
}

bool TrackLifecycleService::commitHierarchyMutation (const std::function<bool (TrackHierarchy&)>& mutation)
{
    auto copy = edit.getTrackHierarchy();

    if (mutation == nullptr || ! mutation (copy))
        return false;

    return commitHierarchy (copy);
}

void TrackLifecycleService::refreshHierarchyProjection()
{
    const auto copy = edit.getTrackHierarchy();
    commitHierarchy (copy);
}

TrackHierarchy TrackLifecycleService::getCurrentHierarchy() const
{
    return edit.getTrackHierarchy();
}

//==============================================================================
bool TrackLifecycleService::attachTrackWithPreparedHierarchy (const std::shared_ptr<Track>& track,
                                                              const std::optional<juce::String>& parentFolderId)
{
    if (track == nullptr || track->getId().isEmpty() || edit.getTrackMap().contains (track->getId()))
        return false;

    if (! prevalidateTrackPlacement (*track, parentFolderId))
        return false;

    if (edit.isTrackHierarchyVerified())
        return attachTrackToVerifiedHierarchy (track, parentFolderId);

    const auto trackId = track->getId();
    auto candidate = edit.getTrackHierarchy();

    const bool inserted = parentFolderId.has_value() ? candidate.insertTrack (trackId, *parentFolderId, -1)
                                                     : candidate.insertGroupFolder (trackId, -1);
    if (! inserted)
        return false;

    // Refused before the track joins the edit, so a refusal leaves nothing behind (joining
    // registers parameters and state that a rollback could only partly take back).
    if (! wouldCommitBeAccepted (candidate, edit, noTrackIds, track))
        return false;

    // Joining the edit and the commit each rebuild the controller's infos of every track:
    // one rebuild, at the end, is enough.
    const TrackHierarchyController::RebuildBatch rebuildOnce (edit.getTrackHierarchyController());
    edit.addTrack (makeAccessKey(), track);

    // The check above is the commit's own check on this very hierarchy (normalising only
    // reorders aux bus tracks within their folders): not repeated.
    if (commitHierarchy (candidate, false) && postvalidateInsertedTrack (trackId, parentFolderId))
        return true;

    rollbackInsertedTrack (trackId);
    return false;
}

bool TrackLifecycleService::attachTrackToVerifiedHierarchy (const std::shared_ptr<Track>& track,
                                                            const std::optional<juce::String>& parentFolderId)
{
    // The hierarchy lists exactly the edit's tracks, each once, and the track list follows
    // its post-order; no signal loops. So the new track can clash only with a folder entry
    // of its own id, its place in the list follows from its neighbours, and a loop would
    // have to run through it: each is checked locally, where a commit walks every track.
    const auto& hierarchy = edit.getTrackHierarchy();
    const auto& trackMap = edit.getTrackMap();
    const auto& trackId = track->getId();

    if (hierarchy.getChildrenOrderByFolderId().contains (trackId))
        return false;

    std::shared_ptr<Track> parent;
    if (parentFolderId.has_value())
        parent = TrackLookup::findTrackById (edit, *parentFolderId);

    const auto* container = hierarchy.getContainer (parentFolderId);
    const auto& siblings = container != nullptr ? *container : TrackHierarchy::emptyTrackIds();

    // Where a commit's normalising would put it; the root order is not normalised.
    const auto slot = parentFolderId.has_value()
                          ? TrackHierarchyProjection (edit).findNormalizedAppendIndex (siblings, *track)
                          : siblings.size();

    // In post-order the new track comes just before the first id below the sibling that
    // follows it, or just before its parent when it is last.
    const Track* placeBefore = parent.get();
    if (slot < siblings.size())
    {
        const auto* first = &siblings[slot];
        for (size_t depth = 0; depth <= trackMap.size(); ++depth)
        {
            const auto& children = hierarchy.getChildrenOrderTrackIds (*first);
            if (children.empty())
                break;
            first = &children.front();
        }

        const auto it = trackMap.find (*first);
        placeBefore = it != trackMap.end() ? it->second.get() : nullptr;
    }

    auto* parentFolder = dynamic_cast<FolderTrack*> (parent.get());

    if (trackRouting::wouldAttachedTrackCreateCycle (*track, parentFolder))
        return false;

    // Only the new track's rows change: the controller updates them in place when this ends,
    // where rebuilding every track's info for each add made adding tracks quadratic.
    const TrackHierarchyController::TrackInsertion insertion (edit.getTrackHierarchyController(), trackId,
                                                              parentFolderId);
    edit.addTrack (makeAccessKey(), track, placeBefore);

    auto& list = edit.getTrackHierarchyForChange (makeAccessKey()).getMutableContainer (parentFolderId);
    list.insert (list.begin() + (std::ptrdiff_t) slot, trackId);
    track->setParent (parentFolder);

    edit.setTrackHierarchyVerified (makeAccessKey(), true);
    return true;
}

bool TrackLifecycleService::prevalidateTrackPlacement (const Track& track,
                                                       const std::optional<juce::String>& parentFolderId) const
{
    if (track.getId().isEmpty())
        return false;

    const bool isGroupFolder = track.getType() == TrackType::GroupFolder;

    if (! parentFolderId.has_value())
        return isGroupFolder;

    if (parentFolderId->isEmpty() || isGroupFolder)
        return false;

    const auto parent = TrackLookup::findTrackById (edit, *parentFolderId);
    return parent != nullptr && isFolderKind (*parent);
}

bool TrackLifecycleService::postvalidateInsertedTrack (const juce::String& trackId,
                                                       const std::optional<juce::String>& expectedParentFolderId) const
{
    if (trackId.isEmpty() || TrackLookup::findTrackById (edit, trackId) == nullptr)
        return false;

    const auto& hierarchy = edit.getTrackHierarchy();

    if (! hierarchy.containsTrack (trackId))
        return false;

    const auto& ordered = hierarchy.getOrderedTrackIds();

    if (std::count (ordered.begin(), ordered.end(), trackId) != 1)
        return false;

    if (hierarchy.getParentFolderTrackId (trackId) != expectedParentFolderId)
        return false;

    return hierarchyMatchesEditTrackIds (hierarchy, edit);
}

bool TrackLifecycleService::rollbackInsertedTrack (const juce::String& trackId)
{
    if (trackId.isEmpty())
        return false;

    if (TrackLookup::findTrackById (edit, trackId) == nullptr)
        return true;

    if (! DeleteTracksAction::run (edit, makeAccessKey(), {trackId}))
        return false;

    // A deletion keeps a track's own definitions; taking back an insertion must not.
    edit.getParameterStore().removeParameters ({AutomationOwnerType::track, trackId});

    auto hierarchy = edit.getTrackHierarchy();
    hierarchy.removeTracksRecursively ({trackId});
    return commitHierarchy (hierarchy);
}
