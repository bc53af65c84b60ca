#include "Model/TrackHierarchyProjection.h"

#include "Model/Edit.h"
#include "Model/FolderTrack.h"
#include "Model/Track.h"

#include <unordered_set>
#include <vector>

namespace
{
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
    auto folders = hierarchy.getChildrenOrderByFolderId();

    for (auto& [folderId, children] : folders)
    {
        TrackHierarchy::TrackIdList others;
        TrackHierarchy::TrackIdList auxBuses;
        others.reserve (children.size());

        for (const auto& childId : children)
        {
            const auto it = trackMap.find (childId);
            const bool isAuxBus =
                it != trackMap.end() && it->second != nullptr && it->second->getType() == TrackType::AuxBus;
            (isAuxBus ? auxBuses : others).push_back (childId);
        }

        others.insert (others.end(), auxBuses.begin(), auxBuses.end());
        children = std::move (others);
    }

    return TrackHierarchy (hierarchy.getRootOrderTrackIds(), folders);
}

void TrackHierarchyProjection::applyHierarchyToTracks (const TrackHierarchy& hierarchy,
                                                       const TrackLifecycleAccessKey& key) const
{
    const auto& trackMap = edit.getTrackMap();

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
    const auto ordered = buildOrderedTrackIds (hierarchy, edit);

    if (ordered.size() == trackMap.size())
        edit.applyTrackOrderProjection (key, ordered);
}
