/*
 * Turns an edit's tracks into a flat list of display rows, one for each track not hidden by a
 * collapsed folder, with its depth, folder path, colour, position among siblings and tree-guide
 * levels. A full rebuild indexes parents and tracks first, resolves the rows from those indexes,
 * numbers them and hands the list to the edit state. Rebuilds requested while a batch is open are
 * postponed until the last scope closes. When one leaf track arrives, its row can instead be
 * spliced into the existing list, with a full rebuild as the fallback whenever that shortcut does
 * not apply.
 */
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
// Used for an unknown id, for a colour lookup that loops back on itself, and for a track that
// neither has nor inherits a colour.
const juce::Colour kDefaultTrackColour {0xffd7a256};
// Stands in for a missing parent as a map key, so that top-level rows are counted together as
// siblings.
const juce::String kRootParentKey {"__root__"};

/** The first group folder on the parent-pointer chain from the starting folder, with the
    number of steps taken from the start (0 when the start is itself a group folder).
    The chain is guarded against loops: malformed hierarchies can leave two folders
    pointing at each other. */
std::optional<std::pair<TrackGroupFolder*, int>> resolveOwningGroupFolderAndRelativeDepth (FolderTrack* start)
{
    // Holds the folders already passed, so a parent loop ends the search with no value instead of
    // running forever.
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

// The result refers either into the info or to the file-level constant, so it must not be used
// after the info is moved from or its parent changes.
const juce::String& parentKeyOf (const TrackHierarchyTrackInfo& info)
{
    return info.parentFolderTrackId.has_value() ? *info.parentFolderTrackId : kRootParentKey;
}

// The tree-guide walk, one row at a time: a folder row closes the guide of its children
// before the row records the open levels, and a nested row opens its own level after.
void closeTreeGuidesAt (std::set<int>& openLevels, const TrackHierarchyTrackInfo& info)
{
    if (info.isFolder)
        openLevels.erase (info.depth + 1);
}

void openTreeGuidesAfter (std::set<int>& openLevels, const TrackHierarchyTrackInfo& info)
{
    // Recording the level after the row means a first child does not list its own level but the
    // next sibling does. For rows A and B at depth 1 followed by their folder at depth 0, A gets
    // no levels, B gets 1, and the folder closes 1 before it is recorded.
    if (info.depth > 0)
        openLevels.insert (info.depth);
}
} // namespace

//==============================================================================
TrackHierarchyController::TrackHierarchyController (Edit& e) : edit (e)
{
    rebuild();
}

TrackHierarchyController::~TrackHierarchyController() = default;

// Discards the derived data and computes it again from the edit. The parent and track indexes must
// be filled before the rows are resolved, and positions and guides come last because they depend
// on which rows turned out to be visible.
void TrackHierarchyController::rebuild()
{
    // With a batch open, the request is just remembered; several requests collapse into one
    // rebuild.
    if (openBatches > 0)
    {
        rebuildDue = true;
        return;
    }
    rebuildDue = false;

    trackInfos.clear();
    trackInfoIndexById.clear();
    visibleCountByParentKey.clear();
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

    // Publishes the finished list once positions and guides are filled in, so the edit state does
    // not receive half-built rows.
    edit.getEditState().setTrackHierarchyTrackInfos (trackInfos);
}

TrackHierarchyController::RebuildBatch::RebuildBatch (TrackHierarchyController& c) : controller (c)
{
    // A counter rather than a flag, so batches can nest and an inner one closing does not trigger
    // the rebuild early.
    ++controller.openBatches;
}

TrackHierarchyController::RebuildBatch::~RebuildBatch()
{
    // The count drops before rebuild() is called; otherwise that call would see an open batch and
    // postpone itself again.
    if (--controller.openBatches == 0 && controller.rebuildDue)
        controller.rebuild();
}

TrackHierarchyController::TrackInsertion::TrackInsertion (TrackHierarchyController& c, juce::String id,
                                                          std::optional<juce::String> parent)
    : controller (c), trackId (std::move (id)), parentFolderId (std::move (parent))
{
    // Counts as an open batch, so rebuilds requested while the track is being added wait until
    // this object is destroyed.
    ++controller.openBatches;
}

TrackHierarchyController::TrackInsertion::~TrackInsertion()
{
    // With another scope still open, no row is inserted here; the flag records that the rows are
    // behind the edit.
    if (--controller.openBatches > 0)
    {
        controller.rebuildDue = true;
        return;
    }

    // The rebuilds asked for meanwhile were for this track's arrival.
    controller.rebuildDue = false;
    if (! controller.tryInsertTrackInfo (trackId, parentFolderId))
        controller.rebuild();
}

void TrackHierarchyController::setGroupFolderColourProvider (std::function<juce::Colour (StemType)> provider)
{
    // Does not recolour existing rows: they keep their colours until the next rebuild. An empty
    // function brings back the default stem colours.
    groupFolderColourProvider = std::move (provider);
}

//==============================================================================
const TrackHierarchyTrackInfo* TrackHierarchyController::getTrackInfo (const juce::String& trackId) const
{
    // Finds visible rows only: a track inside a collapsed folder yields nullptr even though the
    // edit holds it. The pointer goes into the row list, so a rebuild or an insertion can
    // invalidate it.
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
    // Comes from the hierarchy rather than the rows, so tracks hidden by collapsed folders are
    // included.
    return edit.getTrackHierarchy().getOrderedTrackIds();
}

std::optional<juce::String> TrackHierarchyController::getParentFolderTrackId (const juce::String& trackId) const
{
    return edit.getTrackHierarchy().getParentFolderTrackId (trackId);
}

std::shared_ptr<Track> TrackHierarchyController::getParentFolderTrack (const juce::String& trackId) const
{
    // The parent id is read live from the hierarchy, but the track is looked up in the index of
    // the last update. A folder added during an open batch is therefore not found until that batch
    // has closed.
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
    // Ids that are unknown or do not belong to a folder are ignored, without a rebuild.
    const auto track = TrackLookup::findTrackById (edit, trackId);
    if (track == nullptr || ! isFolderKind (*track))
        return;

    edit.getEditState().toggleFolderCollapsed (trackId);
    rebuild();
}

void TrackHierarchyController::toggleFoldersCollapsed (const std::vector<juce::String>& trackIds)
{
    // Toggles the whole selection first and rebuilds once at the end, or not at all when no id
    // named a folder. An id listed twice is toggled twice.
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
            // Path entries run from the outermost folder inwards, each written as depth, id and
            // colour.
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
    // The ids whose colour is being worked out at the moment. Each colour lookup removes what it
    // added, so the list is empty again between tracks and can be shared.
    std::vector<juce::String> resolving;

    for (const auto& track : edit.getTracks())
    {
        if (track == nullptr)
            continue;

        auto info = resolveTrackInfo (*track, resolving);
        if (! info.has_value())
            continue;

        // The first info wins for an id listed twice, as in the edit state's index.
        trackInfoIndexById.try_emplace (info->trackId, trackInfos.size());
        trackInfos.push_back (std::move (*info));
    }
}

// Computes what a row can know by itself; the position and guide levels depend on neighbouring
// rows and are filled in by the callers. No value means the track is hidden.
std::optional<TrackHierarchyTrackInfo> TrackHierarchyController::resolveTrackInfo (const Track& track,
                                                                                   std::vector<juce::String>& resolving)
{
    const auto& editState = edit.getEditState();
    const auto pathIds = resolveFolderPathIds (track);

    // One collapsed folder at any level above hides the track. The track's own collapsed state is
    // not tested here, so a collapsed folder keeps its row.
    for (const auto& folderId : pathIds)
        if (editState.isFolderCollapsed (folderId))
            return std::nullopt;

    TrackHierarchyTrackInfo info;
    info.trackId = track.getId();
    // The parent must be an indexed folder track, whereas the path takes ids just as the hierarchy
    // lists them, so a row can have a depth above 0 and still no parent.
    info.parentFolderTrackId = resolveParentFolderTrackId (track);

    for (size_t i = 0; i < pathIds.size(); ++i)
        info.folderPath.push_back ({pathIds[i], (int) i, resolveTrackColour (pathIds[i], resolving)});
    // Depth is the number of enclosing folders: for a track in F, itself inside G, the path is G
    // at 0 and F at 1, and the track's depth is 2.
    info.depth = (int) info.folderPath.size();

    info.isFolder = isFolderKind (track);
    info.isExpanded = ! info.isFolder || ! editState.isFolderCollapsed (info.trackId);

    info.resolvedColour = resolveTrackColour (info.trackId, resolving);
    return info;
}

void TrackHierarchyController::assignPositionInFolder()
{
    // The first row under a parent gets 0, since the map creates missing counts as zero. The final
    // counts are kept because a later single insertion continues from them.
    for (auto& info : trackInfos)
        info.positionInFolder = visibleCountByParentKey[parentKeyOf (info)]++;
}

void TrackHierarchyController::assignOpenedFolder()
{
    // Levels whose tree guide is still open. Post-order puts a folder after its
    // children, so a folder row is where the guide of its children ends.
    std::set<int> openLevels;

    for (auto& info : trackInfos)
    {
        closeTreeGuidesAt (openLevels, info);
        // The set is sorted, so the levels are stored in ascending order.
        info.openedFolderDepths.assign (openLevels.begin(), openLevels.end());
        openTreeGuidesAfter (openLevels, info);
    }
}

// Adds one new leaf track without resolving the other rows again. Returns true when the rows are
// up to date, including when the track is hidden. After false the caller must rebuild, because the
// indexes may already hold the new track.
bool TrackHierarchyController::tryInsertTrackInfo (const juce::String& trackId,
                                                   const std::optional<juce::String>& parentFolderId)
{
    // Checked first, before anything changes: the edit holds the track once, as a leaf
    // listed where the caller says, and the infos do not know it yet.
    const auto& hierarchy = edit.getTrackHierarchy();
    const auto found = edit.getTrackMap().find (trackId);
    // A track that has an entry in the folder map is turned down even if its children list is
    // empty, so a new folder of that kind goes through the full rebuild.
    if (! edit.isTrackHierarchyVerified() || trackId.isEmpty() || found == edit.getTrackMap().end()
        || found->second == nullptr || tracksById.contains (trackId) || trackInfoIndexById.contains (trackId)
        || hierarchy.getChildrenOrderByFolderId().contains (trackId))
        return false;

    const auto* siblings = hierarchy.getContainer (parentFolderId);
    if (siblings == nullptr || std::find (siblings->begin(), siblings->end(), trackId) == siblings->end())
        return false;

    const auto& track = found->second;
    const auto& tracks = edit.getTracks();

    // New tracks mostly land near the end of the list: search from there.
    auto listIndex = tracks.size();
    // The index is unsigned, so the test compares before decrementing; this visits index 0 and
    // then stops without wrapping round.
    for (auto i = tracks.size(); i-- > 0;)
    {
        if (tracks[i] == track)
        {
            listIndex = i;
            break;
        }
    }
    if (listIndex == tracks.size())
        return false;

    // Infos follow the track list: the new row goes before the next track that has one.
    auto row = trackInfos.size();
    // Tracks without a row are passed over. With tracks A, New, Hidden, B and rows A, B, the
    // search skips Hidden, finds B at row 1 and puts the new row there. If no later track has a
    // row, the new one goes at the end.
    for (auto i = listIndex + 1; i < tracks.size(); ++i)
    {
        if (tracks[i] == nullptr)
            continue;
        if (const auto next = trackInfoIndexById.find (tracks[i]->getId()); next != trackInfoIndexById.end())
        {
            row = next->second;
            break;
        }
    }

    // The indexes must know the track before it is resolved, since its path, parent and colour are
    // looked up through them.
    tracksById.emplace (trackId, track);
    if (parentFolderId.has_value())
        parentIdByTrackId.emplace (trackId, *parentFolderId);

    // The colour memo lives for one update: folder colours are resolved afresh.
    resolvedColourById.clear();
    std::vector<juce::String> resolving;
    auto info = resolveTrackInfo (*track, resolving);

    if (! info.has_value())
    {
        // A collapsed folder hides the track: no row changes, so both counts are zero, yet the
        // indexes are now up to date and no rebuild is needed.
        edit.getEditState().updateTrackHierarchyTrackInfos (trackInfos, row, 0, 0);
        return true;
    }

    // The enclosing folders' rows must still hold what a rebuild gives them now, or the
    // rows below them would be stale as well.
    for (const auto& entry : info->folderPath)
    {
        const auto* folderInfo = getTrackInfo (entry.trackId);
        // Leaving here is harmless to the indexes changed above, because the caller's rebuild
        // clears and refills them.
        if (folderInfo == nullptr || ! folderInfo->isExpanded || folderInfo->resolvedColour != entry.colour)
            return false;
    }

    // Later siblings move down one place; the new track takes the place of the first.
    const auto& parentKey = parentKeyOf (*info);
    auto& visibleSiblings = visibleCountByParentKey[parentKey];
    // Provisionally the last place, which stands if no sibling follows. With siblings at 0, 1 and
    // 2 and the new row before the second, it starts as 3, then takes 1 while the later two become
    // 2 and 3.
    info->positionInFolder = visibleSiblings++;
    auto changedEnd = row;
    bool firstLaterSibling = true;

    for (auto i = row; i < trackInfos.size(); ++i)
    {
        auto& later = trackInfos[i];
        if (parentKeyOf (later) != parentKey)
            continue;
        if (std::exchange (firstLaterSibling, false))
            info->positionInFolder = later.positionInFolder;
        ++later.positionInFolder;
        // Marks the end, in indexes from before the insertion, of the stretch of rows that
        // changed.
        changedEnd = i + 1;
    }

    // The tree guides as the walk leaves the previous row, then the walk with and without
    // the new row side by side until both carry the same open levels.
    std::set<int> withoutNewRow;
    if (row > 0)
    {
        // A row stores the levels open before it, so the previous row's own level has to be added
        // to get the state that follows it. At row 0 nothing is open yet.
        const auto& previous = trackInfos[row - 1];
        withoutNewRow.insert (previous.openedFolderDepths.begin(), previous.openedFolderDepths.end());
        openTreeGuidesAfter (withoutNewRow, previous);
    }
    auto withNewRow = withoutNewRow;
    closeTreeGuidesAt (withNewRow, *info);
    info->openedFolderDepths.assign (withNewRow.begin(), withNewRow.end());
    openTreeGuidesAfter (withNewRow, *info);

    // Once both sets agree, the remaining rows would get the levels they already have, so the walk
    // can stop. For a first child placed before its folder, level 1 is open in one set only, and
    // the folder's row closes it.
    for (auto i = row; i < trackInfos.size() && withNewRow != withoutNewRow; ++i)
    {
        auto& later = trackInfos[i];
        closeTreeGuidesAt (withoutNewRow, later);
        closeTreeGuidesAt (withNewRow, later);
        later.openedFolderDepths.assign (withNewRow.begin(), withNewRow.end());
        openTreeGuidesAfter (withoutNewRow, later);
        openTreeGuidesAfter (withNewRow, later);
        changedEnd = std::max (changedEnd, i + 1);
    }

    trackInfos.insert (trackInfos.begin() + (std::ptrdiff_t) row, std::move (*info));
    // Rows behind the new one have moved by one place, so their stored indexes must follow or
    // getTrackInfo would return a neighbour.
    for (auto i = row + 1; i < trackInfos.size(); ++i)
        trackInfoIndexById[trackInfos[i].trackId] = i;
    trackInfoIndexById.emplace (trackId, row);

    // The changed stretch is one row longer after the insertion: with row 4 and changedEnd 6, the
    // 2 old rows from row 4 become 3.
    edit.getEditState().updateTrackHierarchyTrackInfos (trackInfos, row, changedEnd - row, changedEnd + 1 - row);
    return true;
}

void TrackHierarchyController::indexParents()
{
    // The same answer as TrackHierarchy::getParentFolderTrackId: the first folder, in the
    // map's iteration order, whose list holds the id.
    parentIdByTrackId.clear();
    // emplace keeps an existing entry, so for an id listed in several folders the first one met
    // wins.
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

    // The hierarchy knows nothing of track kinds, so the listed parent counts only if it is an
    // indexed track that really is a folder.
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
    // Climbs from the innermost folder outwards, so the list is reversed at the end to start with
    // the outermost. A folder met a second time ends the climb, which keeps a cycle from looping
    // forever.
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

// Picks the first source that applies: the track's custom colour, its own stem colour if it is a
// group folder, the stem colour of the nearest enclosing group folder, then the colour of its
// listed parent.
juce::Colour TrackHierarchyController::resolveTrackColour (const juce::String& trackId,
                                                           std::vector<juce::String>& resolving)
{
    if (const auto memo = resolvedColourById.find (trackId); memo != resolvedColourById.end())
        return memo->second;

    const auto found = tracksById.find (trackId);
    // An id already being resolved means the parents form a loop; the default colour ends the
    // recursion and is not stored as that id's result at this point.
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
        // Takes the group folder's stem colour, not its custom colour, so a custom colour on a
        // group folder does not pass to the tracks inside it.
        colour = resolveStemColour (*owning->first);
    }
    else if (const auto parentId = resolveParentFolderTrackId (track); parentId.has_value())
    {
        // Reached only without an enclosing group folder. The parent goes through the same
        // choices, so a custom colour on a plain folder passes down through nested folders.
        colour = resolveTrackColour (*parentId, resolving);
    }

    resolving.pop_back();
    resolvedColourById[trackId] = colour;
    return colour;
}
