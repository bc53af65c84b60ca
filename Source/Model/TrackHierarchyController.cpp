#include "Model/TrackHierarchyController.h"

#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/FolderTrack.h"
#include "Model/Track.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackHierarchy.h"
#include "Model/TrackRules.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace
{
const juce::Colour kDefaultTrackColour {0xffd7a256};
const juce::String kRootParentKey {"__root__"};

/** The first group folder on the parent-pointer chain from the starting folder, with the
    number of steps taken from the start (0 when the start is itself a group folder).
    The chain is guarded against loops: malformed hierarchies can leave two folders
    pointing at each other. */
std::optional<std::pair<TrackGroupFolder*, int>> resolveOwningGroupFolderAndRelativeDepth (FolderTrack* start)
{
    std::unordered_set<const FolderTrack*> visited;
    int steps = 0;

    for (auto* folder = start; folder != nullptr; folder = folder->getParent(), ++steps)
    {
        if (! visited.insert (folder).second)
            return std::nullopt;

        if (auto* groupFolder = dynamic_cast<TrackGroupFolder*> (folder))
            return std::make_pair (groupFolder, steps);
    }

    return std::nullopt;
}
} // namespace

//==============================================================================
TrackHierarchyController::TrackHierarchyController (Edit& e) : edit (e)
{
    rebuild();
}

TrackHierarchyController::~TrackHierarchyController() = default;

void TrackHierarchyController::rebuild()
{
    if (openBatches > 0)
    {
        rebuildDue = true;
        return;
    }
    rebuildDue = false;

    trackInfos.clear();
    trackInfoIndexById.clear();
    tracksById.clear();
    resolvedColourById.clear();
    indexParents();

    tracksById.reserve (edit.getTracks().size());
    trackInfoIndexById.reserve (edit.getTracks().size());
    for (const auto& track : edit.getTracks())
        if (track != nullptr)
            tracksById[track->getId()] = track;

    buildResolvedTrackInfos();
    assignPositionInFolder();
    assignOpenedFolder();

    edit.getEditState().setTrackHierarchyTrackInfos (trackInfos);
}

TrackHierarchyController::RebuildBatch::RebuildBatch (TrackHierarchyController& c) : controller (c)
{
    ++controller.openBatches;
}

TrackHierarchyController::RebuildBatch::~RebuildBatch()
{
    if (--controller.openBatches == 0 && controller.rebuildDue)
        controller.rebuild();
}

void TrackHierarchyController::setGroupFolderColourProvider (std::function<juce::Colour (StemType)> provider)
{
    groupFolderColourProvider = std::move (provider);
}

//==============================================================================
const TrackHierarchyTrackInfo* TrackHierarchyController::getTrackInfo (const juce::String& trackId) const
{
    const auto found = trackInfoIndexById.find (trackId);
    if (found == trackInfoIndexById.end() || found->second >= trackInfos.size())
        return nullptr;
    return &trackInfos[found->second];
}

std::vector<juce::String> TrackHierarchyController::getRootTrackIds() const
{
    return edit.getTrackHierarchy().getRootOrderTrackIds();
}

std::vector<juce::String> TrackHierarchyController::getOrderedTrackIds() const
{
    return edit.getTrackHierarchy().getOrderedTrackIds();
}

std::optional<juce::String> TrackHierarchyController::getParentFolderTrackId (const juce::String& trackId) const
{
    return edit.getTrackHierarchy().getParentFolderTrackId (trackId);
}

std::shared_ptr<Track> TrackHierarchyController::getParentFolderTrack (const juce::String& trackId) const
{
    const auto parentId = getParentFolderTrackId (trackId);
    if (! parentId.has_value())
        return {};

    const auto found = tracksById.find (*parentId);
    if (found == tracksById.end() || found->second == nullptr || ! isFolderKind (*found->second))
        return {};

    return found->second;
}

std::vector<juce::String> TrackHierarchyController::getChildrenTrackIds (const juce::String& folderTrackId) const
{
    return edit.getTrackHierarchy().getChildrenOrderTrackIds (folderTrackId);
}

bool TrackHierarchyController::isDescendantOf (const juce::String& trackId, const juce::String& ancestorTrackId) const
{
    return edit.getTrackHierarchy().isDescendantOf (trackId, ancestorTrackId);
}

std::shared_ptr<TrackGroupFolder> TrackHierarchyController::getGroupFolderByKey (const juce::String& key) const
{
    return TrackLookup::findGroupFolderTrackByKey (edit, key);
}

bool TrackHierarchyController::isGroupFolderActive (const juce::String& key) const
{
    const auto groupFolder = getGroupFolderByKey (key);
    return groupFolder != nullptr && groupFolder->isActive();
}

//==============================================================================
void TrackHierarchyController::toggleFolderCollapsed (const juce::String& trackId)
{
    const auto track = TrackLookup::findTrackById (edit, trackId);
    if (track == nullptr || ! isFolderKind (*track))
        return;

    edit.getEditState().toggleFolderCollapsed (trackId);
    rebuild();
}

void TrackHierarchyController::toggleFoldersCollapsed (const std::vector<juce::String>& trackIds)
{
    bool anyToggled = false;

    for (const auto& trackId : trackIds)
    {
        const auto track = TrackLookup::findTrackById (edit, trackId);
        if (track == nullptr || ! isFolderKind (*track))
            continue;

        edit.getEditState().toggleFolderCollapsed (trackId);
        anyToggled = true;
    }

    if (anyToggled)
        rebuild();
}

//==============================================================================
juce::String TrackHierarchyController::buildDebugDump() const
{
    juce::String dump ("TrackHierarchyController dump\n");

    for (size_t index = 0; index < trackInfos.size(); ++index)
    {
        const auto& info = trackInfos[index];

        dump << "[" << (int) index << "] " << juce::String::repeatedString ("  ", info.depth)
             << "trackId=" << info.trackId << " parent=" << info.parentFolderTrackId.value_or ("<root>")
             << " depth=" << info.depth << " positionInFolder=" << info.positionInFolder
             << " resolvedColor=" << info.resolvedColour.toDisplayString (false) << " folderPath=";

        if (info.folderPath.empty())
        {
            dump << "<empty>";
        }
        else
        {
            juce::StringArray entries;
            for (const auto& entry : info.folderPath)
                entries.add (juce::String (entry.depth) + ":" + entry.trackId + ":" +
                             entry.colour.toDisplayString (false));
            dump << "[" << entries.joinIntoString (" > ") << "]";
        }

        dump << "\n";
    }

    return dump;
}

//==============================================================================
void TrackHierarchyController::buildResolvedTrackInfos()
{
    const auto& editState = edit.getEditState();
    std::vector<juce::String> resolving;

    for (const auto& track : edit.getTracks())
    {
        if (track == nullptr)
            continue;

        const auto pathIds = resolveFolderPathIds (*track);

        bool hidden = false;
        for (const auto& folderId : pathIds)
            if (editState.isFolderCollapsed (folderId))
                hidden = true;

        if (hidden)
            continue;

        TrackHierarchyTrackInfo info;
        info.trackId = track->getId();
        info.parentFolderTrackId = resolveParentFolderTrackId (*track);

        for (size_t i = 0; i < pathIds.size(); ++i)
            info.folderPath.push_back ({pathIds[i], (int) i, resolveTrackColour (pathIds[i], resolving)});
        info.depth = (int) info.folderPath.size();

        info.isFolder = isFolderKind (*track);
        info.isExpanded = ! info.isFolder || ! editState.isFolderCollapsed (info.trackId);

        info.resolvedColour = resolveTrackColour (info.trackId, resolving);

        // The first info wins for an id listed twice, as in the edit state's index.
        trackInfoIndexById.try_emplace (info.trackId, trackInfos.size());
        trackInfos.push_back (std::move (info));
    }
}

void TrackHierarchyController::assignPositionInFolder()
{
    std::unordered_map<juce::String, int, TrackIdHash> nextPositionByParent;

    for (auto& info : trackInfos)
    {
        auto& counter = nextPositionByParent[info.parentFolderTrackId.value_or (kRootParentKey)];
        info.positionInFolder = counter++;
    }
}

void TrackHierarchyController::assignOpenedFolder()
{
    // Levels whose tree guide is still open. Post-order puts a folder after its
    // children, so a folder row is where the guide of its children ends.
    std::set<int> openLevels;

    for (auto& info : trackInfos)
    {
        if (info.isFolder)
            openLevels.erase (info.depth + 1);

        info.openedFolderDepths.assign (openLevels.begin(), openLevels.end());

        if (info.depth > 0)
            openLevels.insert (info.depth);
    }
}

void TrackHierarchyController::indexParents()
{
    // The same answer as TrackHierarchy::getParentFolderTrackId: the first folder, in the
    // map's iteration order, whose list holds the id.
    parentIdByTrackId.clear();
    for (const auto& [folderId, children] : edit.getTrackHierarchy().getChildrenOrderByFolderId())
        for (const auto& childId : children)
            parentIdByTrackId.emplace (childId, folderId);
}

std::optional<juce::String> TrackHierarchyController::findIndexedParent (const juce::String& trackId) const
{
    if (trackId.isEmpty())
        return std::nullopt;
    const auto found = parentIdByTrackId.find (trackId);
    if (found == parentIdByTrackId.end())
        return std::nullopt;
    return found->second;
}

std::optional<juce::String> TrackHierarchyController::resolveParentFolderTrackId (const Track& track) const
{
    const auto parentId = findIndexedParent (track.getId());
    if (! parentId.has_value())
        return std::nullopt;

    const auto found = tracksById.find (*parentId);
    if (found == tracksById.end() || found->second == nullptr || ! isFolderKind (*found->second))
        return std::nullopt;

    return parentId;
}

std::vector<juce::String> TrackHierarchyController::resolveFolderPathIds (const Track& track) const
{
    // TrackHierarchy::getFolderPathTrackIds over the rebuild's parent index.
    // Paths are a few folders deep: a linear check for a repeated folder costs less than a
    // hash set per track.
    std::vector<juce::String> path;
    for (auto parent = findIndexedParent (track.getId()); parent.has_value(); parent = findIndexedParent (*parent))
    {
        if (std::find (path.begin(), path.end(), *parent) != path.end())
            break;
        path.push_back (*parent);
    }
    std::reverse (path.begin(), path.end());
    return path;
}

juce::Colour TrackHierarchyController::resolveStemColour (const TrackGroupFolder& groupFolder) const
{
    const auto stem = groupFolder.getGroupFolder().stem;
    return groupFolderColourProvider ? groupFolderColourProvider (stem) : defaultStemColor (stem);
}

juce::Colour TrackHierarchyController::resolveTrackColour (const juce::String& trackId,
                                                           std::vector<juce::String>& resolving)
{
    if (const auto memo = resolvedColourById.find (trackId); memo != resolvedColourById.end())
        return memo->second;

    const auto found = tracksById.find (trackId);
    if (found == tracksById.end() || found->second == nullptr || std::find (resolving.begin(), resolving.end(), trackId) != resolving.end())
        return kDefaultTrackColour;

    const auto& track = *found->second;
    resolving.push_back (trackId);

    auto colour = kDefaultTrackColour;

    if (const auto& custom = track.getCustomColour(); custom.has_value())
    {
        colour = *custom;
    }
    else if (const auto* groupFolder = dynamic_cast<const TrackGroupFolder*> (&track))
    {
        colour = resolveStemColour (*groupFolder);
    }
    else if (const auto owning = resolveOwningGroupFolderAndRelativeDepth (track.getParent()); owning.has_value())
    {
        colour = resolveStemColour (*owning->first);
    }
    else if (const auto parentId = resolveParentFolderTrackId (track); parentId.has_value())
    {
        colour = resolveTrackColour (*parentId, resolving);
    }

    resolving.pop_back();
    resolvedColourById[trackId] = colour;
    return colour;
}
