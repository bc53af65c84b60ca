#include "Model/TrackHierarchyProjection.h"

#include "Model/Edit.h"
#include "Model/FolderTrack.h"
#include "Model/Track.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace
{
bool namesAuxBusTrack (const Edit::TrackMap& trackMap, const juce::String& id)
{
    const auto it = trackMap.find (id);
    return it != trackMap.end() && it->second != nullptr && it->second->getType() == TrackType::AuxBus;
}

/** The hierarchy's post-order restricted to ids that name tracks of the edit: an id without
    a track, or one met before, is skipped together with everything below it. */
std::vector<juce::String> buildOrderedTrackIds (const TrackHierarchy& hierarchy, const Edit& edit)
{
    const auto& trackMap = edit.getTrackMap();
    const auto namesTrack = [&trackMap] (const juce::String& id)
    {
        const auto it = trackMap.find (id);
        return it != trackMap.end() && it->second != nullptr;
    };

    std::vector<juce::String> ordered;
    ordered.reserve (trackMap.size());
    hierarchy.walkDepthFirst (hierarchy.getRootOrderTrackIds(), namesTrack,
                              [&ordered] (const juce::String& id) { ordered.push_back (id); });
    return ordered;
}
} // namespace

//==============================================================================
TrackHierarchy TrackHierarchyProjection::normalizeForEdit (const TrackHierarchy& hierarchy) const
{
    const auto& trackMap = edit.getTrackMap();
    std::vector<std::pair<const juce::String*, TrackHierarchy::TrackIdList>> reordered;

    for (const auto& [folderId, children] : hierarchy.getChildrenOrderByFolderId())
    {
        TrackHierarchy::TrackIdList others;
        TrackHierarchy::TrackIdList auxBuses;
        bool auxBusBeforeOther = false;

        for (const auto& childId : children)
        {
            const bool isAuxBus = namesAuxBusTrack (trackMap, childId);
            auxBusBeforeOther = auxBusBeforeOther || (! isAuxBus && ! auxBuses.empty());
            (isAuxBus ? auxBuses : others).push_back (childId);
        }

        if (auxBusBeforeOther)
        {
            others.insert (others.end(), auxBuses.begin(), auxBuses.end());
            reordered.emplace_back (&folderId, std::move (others));
        }
    }

    // Already in order: the copy keeps the ordered ids found so far.
    if (reordered.empty())
        return hierarchy;

    auto folders = hierarchy.getChildrenOrderByFolderId();
    for (auto& [folderId, children] : reordered)
        folders[*folderId] = std::move (children);
    return TrackHierarchy (hierarchy.getRootOrderTrackIds(), folders);
}

size_t TrackHierarchyProjection::findNormalizedAppendIndex (const TrackHierarchy::TrackIdList& folderChildren,
                                                           const Track& track) const
{
    auto index = folderChildren.size();

    if (track.getType() != TrackType::AuxBus)
        while (index > 0 && namesAuxBusTrack (edit.getTrackMap(), folderChildren[index - 1]))
            --index;

    return index;
}

void TrackHierarchyProjection::applyHierarchyToTracks (const TrackHierarchy& hierarchy,
                                                       const TrackLifecycleAccessKey& key) const
{
    const auto& trackMap = edit.getTrackMap();

    // The parents no longer need to be those of the edit's hierarchy.
    edit.setTrackHierarchyVerified (key, false);

    for (const auto& [id, track] : trackMap)
        if (track != nullptr)
            track->setParent (nullptr);

    for (const auto& [folderId, children] : hierarchy.getChildrenOrderByFolderId())
    {
        const auto folderIt = trackMap.find (folderId);
        if (folderIt == trackMap.end())
            continue;

        auto* folder = dynamic_cast<FolderTrack*> (folderIt->second.get());
        if (folder == nullptr)
            continue;

        for (const auto& childId : children)
            if (const auto childIt = trackMap.find (childId); childIt != trackMap.end() && childIt->second != nullptr)
                childIt->second->setParent (folder);
    }

    // The parents are always rewritten; the order only when the hierarchy reaches every track.
    // Where every id the hierarchy reaches names a track, nothing is cut from its own ordered
    // ids: those are used (and stay cached for later queries) instead of a second walk.
    const auto& reached = hierarchy.getOrderedTrackIds();
    const auto allNameTracks = reached.size() == trackMap.size() &&
                               std::all_of (reached.begin(), reached.end(),
                                            [&trackMap] (const juce::String& id)
                                            {
                                                const auto it = trackMap.find (id);
                                                return it != trackMap.end() && it->second != nullptr;
                                            });
    if (allNameTracks)
    {
        edit.applyTrackOrderProjection (key, reached);
        return;
    }

    const auto ordered = buildOrderedTrackIds (hierarchy, edit);

    if (ordered.size() == trackMap.size())
        edit.applyTrackOrderProjection (key, ordered);
}
