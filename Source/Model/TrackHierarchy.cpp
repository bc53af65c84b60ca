/*
 * Holds the track tree as lists of ids, one for the root and one per folder id, without stored
 * parent links: a parent is found by searching the folders' lists. The flat order comes from a
 * depth-first walk that puts a folder after its children; it is cached and rebuilt on the next
 * read once the dirty flag is set. Edits change the lists and then set that flag. Moves and
 * removals first bring their ids into a checked or complete set, then take them out of the lists
 * through one shared erase step.
 */
#include "Model/TrackHierarchy.h"

#include "Model/TrackIdHash.h"

#include <algorithm>
#include <utility>

namespace
{
bool listContains (const TrackHierarchy::TrackIdList& list, const juce::String& id)
{
    return std::find (list.begin(), list.end(), id) != list.end();
}

int sizeAsInt (const TrackHierarchy::TrackIdList& list)
{
    return static_cast<int> (list.size());
}
} // namespace

//==============================================================================
TrackHierarchy::TrackHierarchy() = default;

TrackHierarchy::TrackHierarchy (const TrackIdList& rootOrder, const FolderChildrenMap& childrenByFolder)
    : rootOrderTrackIds (rootOrder), childrenOrderByFolderId (childrenByFolder)
{
}

TrackHierarchy::TrackHierarchy (const TrackHierarchy&) = default;
TrackHierarchy& TrackHierarchy::operator= (const TrackHierarchy&) = default;

// The cached order travels with its flag, so a clean cache stays usable in the new object, while
// the source is marked dirty and its next read builds an empty order.
TrackHierarchy::TrackHierarchy (TrackHierarchy&& other) noexcept
    : rootOrderTrackIds (std::move (other.rootOrderTrackIds)),
      childrenOrderByFolderId (std::move (other.childrenOrderByFolderId)),
      orderedTrackIdsCache (std::move (other.orderedTrackIdsCache)),
      orderedTrackIdsDirty (std::exchange (other.orderedTrackIdsDirty, true))
{
    other.rootOrderTrackIds.clear();
    other.childrenOrderByFolderId.clear();
    other.orderedTrackIdsCache.clear();
}

TrackHierarchy& TrackHierarchy::operator= (TrackHierarchy&& other) noexcept
{
    // Without this test a self-move would reach the clears below and wipe the object's own lists.
    if (this != &other)
    {
        rootOrderTrackIds = std::move (other.rootOrderTrackIds);
        childrenOrderByFolderId = std::move (other.childrenOrderByFolderId);
        orderedTrackIdsCache = std::move (other.orderedTrackIdsCache);
        orderedTrackIdsDirty = std::exchange (other.orderedTrackIdsDirty, true);

        // The standard leaves moved-from containers in no particular state; leave the source plainly empty.
        other.rootOrderTrackIds.clear();
        other.childrenOrderByFolderId.clear();
        other.orderedTrackIdsCache.clear();
    }
    return *this;
}

TrackHierarchy::~TrackHierarchy() = default;

// The lists are taken as given, with no check for duplicates or cycles; the visited sets in
// walkDepthFirst and getFolderPathTrackIds keep such input from looping.
void TrackHierarchy::reset (const TrackIdList& rootOrder, const FolderChildrenMap& childrenByFolder)
{
    rootOrderTrackIds = rootOrder;
    childrenOrderByFolderId = childrenByFolder;
    orderedTrackIdsDirty = true;
}

// getMutableContainer sets the flag once, when it hands out its reference. If the order is read
// after that, a later change through the same reference needs this call.
void TrackHierarchy::markOrderedTrackIdsDirty() noexcept
{
    orderedTrackIdsDirty = true;
}

//==============================================================================
const TrackHierarchy::TrackIdList& TrackHierarchy::getChildrenOrderTrackIds (const juce::String& folderId) const
{
    // An unknown folder and one without an entry both give the shared empty list; getContainer
    // tells a missing entry from an empty one by returning null.
    const auto it = childrenOrderByFolderId.find (folderId);
    return it != childrenOrderByFolderId.end() ? it->second : emptyTrackIds();
}

const TrackHierarchy::TrackIdList& TrackHierarchy::emptyTrackIds()
{
    // Being static, the list outlives the call, so a reference to it can be returned.
    static const TrackIdList empty;
    return empty;
}

const TrackHierarchy::TrackIdList& TrackHierarchy::getOrderedTrackIds() const
{
    // Although const, a read may rewrite the cache, and a reference returned earlier then shows
    // the new order.
    if (orderedTrackIdsDirty)
        rebuildOrderedTrackIds();

    return orderedTrackIdsCache;
}

bool TrackHierarchy::hasExplicitOrderData() const noexcept
{
    // A folder entry counts even when its children list is empty.
    return ! rootOrderTrackIds.empty() || ! childrenOrderByFolderId.empty();
}

bool TrackHierarchy::containsTrack (const juce::String& trackId) const
{
    if (trackId.isEmpty())
        return false;

    // A folder with an entry in the map is known even if no list names it, so it can be given
    // children or be moved into a list.
    if (listContains (rootOrderTrackIds, trackId) || childrenOrderByFolderId.count (trackId) > 0)
        return true;

    return std::any_of (childrenOrderByFolderId.begin(), childrenOrderByFolderId.end(),
                        [&] (const auto& entry) { return listContains (entry.second, trackId); });
}

bool TrackHierarchy::isRootTrack (const juce::String& trackId) const
{
    return listContains (rootOrderTrackIds, trackId);
}

std::optional<juce::String> TrackHierarchy::getParentFolderTrackId (const juce::String& trackId) const
{
    if (trackId.isEmpty())
        return std::nullopt;

    if (const auto* parent = findParentFolderTrackId (trackId))
        return *parent;

    return std::nullopt;
}

TrackHierarchy::TrackIdList TrackHierarchy::getFolderPathTrackIds (const juce::String& trackId) const
{
    TrackIdList path;

    if (trackId.isEmpty())
        return path;

    // The climb goes from the nearest folder outwards and is reversed at the end: for x inside B
    // inside A it collects B, A and returns A, B. Each level costs a search through the folders'
    // lists.
    TrackIdSet visited;
    const auto* parent = findParentFolderTrackId (trackId);

    while (parent != nullptr)
    {
        // A folder listed inside its own subtree would otherwise loop forever.
        if (! visited.insert (*parent).second)
            break;

        path.push_back (*parent);
        parent = parent->isEmpty() ? nullptr : findParentFolderTrackId (*parent);
    }

    std::reverse (path.begin(), path.end());
    return path;
}

bool TrackHierarchy::isDescendantOf (const juce::String& trackId, const juce::String& ancestorId) const
{
    if (trackId.isEmpty() || ancestorId.isEmpty())
        return false;

    // The path leaves out the track itself, so an id is not its own descendant unless the lists
    // hold a cycle.
    return listContains (getFolderPathTrackIds (trackId), ancestorId);
}

TrackHierarchy::TrackIdList TrackHierarchy::normalizeMovedTrackIds (const TrackIdList& trackIds) const
{
    // The set drops empty ids and duplicates, and erasing from it lets each id out once. Ids in
    // the flat order come first, in that order, then the rest as given: with the order a, b, c,
    // the input c, x, a, c gives a, c, x.
    TrackIdSet pending;

    for (const auto& id : trackIds)
        if (id.isNotEmpty())
            pending.insert (id);

    TrackIdList result;
    result.reserve (pending.size());

    for (const auto& id : getOrderedTrackIds())
        if (pending.erase (id) > 0)
            result.push_back (id);

    for (const auto& id : trackIds)
        if (pending.erase (id) > 0)
            result.push_back (id);

    return result;
}

TrackHierarchy::TrackIdSet TrackHierarchy::collectTrackIdsRecursively (const TrackIdList& trackIds) const
{
    // Unknown ids are dropped first because the walk would report any start id it is given, and
    // removeTracksRecursively would then claim to have removed something.
    TrackIdList starts;
    for (const auto& id : trackIds)
        if (containsTrack (id))
            starts.push_back (id);

    TrackIdSet collected;
    walkDepthFirst (
        starts, [] (const juce::String& id) { return id.isNotEmpty(); },
        [&collected] (const juce::String& id) { collected.insert (id); });
    return collected;
}

// An id is offered to enter before its children and to leave after them; a refusal skips its whole
// subtree. With root F, z and F holding a, b, enter sees F, a, b, z and leave sees a, b, F, z. The
// stack is explicit, so deep nesting does not use up the call stack.
void TrackHierarchy::walkDepthFirst (const TrackIdList& startIds,
                                     const std::function<bool (const juce::String&)>& enter,
                                     const std::function<void (const juce::String&)>& leave) const
{
    // Frames point into the start list and the hierarchy's own lists, so the callbacks must not
    // change either during a walk.
    struct Frame
    {
        const juce::String* id;
        const TrackIdList* children;
        size_t nextChild;
    };

    // The visited set ends duplicates and cycles: each id is walked once, where first reached.
    // One lookup per id (hashing ids is most of a walk's cost): inserted first, taken out
    // again when refused so that a later occurrence is asked again.
    std::unordered_set<juce::String, TrackIdHash> visited;
    // Counts the listed ids so that the set gets its size up front instead of rehashing as it
    // grows.
    auto listed = rootOrderTrackIds.size();
    for (const auto& entry : childrenOrderByFolderId)
        listed += entry.second.size();
    visited.reserve (listed);
    std::vector<Frame> stack;

    const auto push = [&] (const juce::String& id)
    {
        const auto [position, isNew] = visited.insert (id);
        if (! isNew)
            return;
        if (! enter (id))
        {
            visited.erase (position);
            return;
        }
        stack.push_back ({&id, &getChildrenOrderTrackIds (id), 0});
    };

    // The stack is emptied before the next start id, so a start already reached below an earlier
    // one is not walked again.
    for (const auto& startId : startIds)
    {
        push (startId);

        while (! stack.empty())
        {
            auto& frame = stack.back();

            if (frame.nextChild < frame.children->size())
            {
                // push() may grow the stack, so frame is not used after this call.
                push ((*frame.children)[frame.nextChild++]);
            }
            else
            {
                // The id pointer is copied first because frame refers to the element that pop_back
                // destroys.
                const auto* id = frame.id;
                stack.pop_back();
                leave (*id);
            }
        }
    }
}

const TrackHierarchy::TrackIdList*
TrackHierarchy::getContainer (const std::optional<juce::String>& parentFolderId) const
{
    if (! parentFolderId.has_value())
        return &rootOrderTrackIds;

    const auto it = childrenOrderByFolderId.find (*parentFolderId);
    return it != childrenOrderByFolderId.end() ? &it->second : nullptr;
}

//==============================================================================
bool TrackHierarchy::insertTrack (const juce::String& trackId, const juce::String& parentFolderId, int position)
{
    // An empty parent is refused: root entries go through insertGroupFolder. The parent must be
    // known before the line below, which creates an entry for whatever id it is given.
    if (trackId.isEmpty() || parentFolderId.isEmpty() || containsTrack (trackId) || ! containsTrack (parentFolderId))
        return false;

    auto& children = childrenOrderByFolderId[parentFolderId];
    children.insert (children.begin() + clampInsertionIndex (position, sizeAsInt (children)), trackId);
    orderedTrackIdsDirty = true;
    return true;
}

bool TrackHierarchy::insertGroupFolder (const juce::String& trackId, int position)
{
    // containsTrack covers the root order, the folder keys and every children list.
    if (trackId.isEmpty() || containsTrack (trackId))
        return false;

    rootOrderTrackIds.insert (rootOrderTrackIds.begin() + clampInsertionIndex (position, sizeAsInt (rootOrderTrackIds)),
                              trackId);
    orderedTrackIdsDirty = true;
    return true;
}

int TrackHierarchy::clampInsertionIndex (int position, int count) noexcept
{
    if (count < 0)
        return 0;

    // Any position outside the list means append: with a count of 3, both -1 and 5 give 3, while 0
    // to 3 stay as they are.
    if (position < 0 || position > count)
        return count;

    return position;
}

bool TrackHierarchy::moveTracksInHierarchy (const TrackIdList& trackIds,
                                            const std::optional<juce::String>& parentFolderId, int position)
{
    // Everything is validated before the first change, so a refused move leaves no trace.
    if (parentFolderId.has_value() && (parentFolderId->isEmpty() || ! containsTrack (*parentFolderId)))
        return false;

    const auto moved = normalizeMovedTrackIds (trackIds);

    if (moved.empty())
        return false;

    const auto parentPath = parentFolderId.has_value() ? getFolderPathTrackIds (*parentFolderId) : TrackIdList {};

    for (const auto& id : moved)
    {
        // One unknown id refuses the whole move, not just that id.
        if (id.isEmpty() || ! containsTrack (id))
            return false;

        // A folder put into itself or into a folder below it would form a cycle that the root
        // order no longer reaches.
        if (parentFolderId.has_value() && (id == *parentFolderId || listContains (parentPath, id)))
            return false;
    }

    const auto rootBefore = rootOrderTrackIds;
    const auto foldersBefore = childrenOrderByFolderId;

    // A folder moved together with one of its children loses that child: both end up side by side
    // in the target.
    eraseFromAllContainers (TrackIdSet (moved.begin(), moved.end()));

    auto& target = parentFolderId.has_value() ? childrenOrderByFolderId[*parentFolderId] : rootOrderTrackIds;
    // The position counts in the list after the moved ids have left it: moving a to position 2 in
    // a, b, c, d first leaves b, c, d and ends as b, c, a, d.
    target.insert (target.begin() + clampInsertionIndex (position, sizeAsInt (target)), moved.begin(), moved.end());

    // A move onto the same place must not invalidate the cache that callers already rely on.
    if (rootOrderTrackIds == rootBefore && childrenOrderByFolderId == foldersBefore)
        return false;

    orderedTrackIdsDirty = true;
    return true;
}

void TrackHierarchy::removeTrackIdsFromAllContainers (const TrackIdSet& trackIds)
{
    // Only the lists are changed, not the entries keyed by these ids: a removed folder keeps its
    // children under its key, and containsTrack still finds it.
    if (eraseFromAllContainers (trackIds))
        orderedTrackIdsDirty = true;
}

TrackHierarchy::TrackIdList& TrackHierarchy::getMutableContainer (const std::optional<juce::String>& parentFolderId)
{
    // The caller may reorder the list through this reference without telling us.
    orderedTrackIdsDirty = true;

    if (! parentFolderId.has_value())
        return rootOrderTrackIds;

    // Creates an empty entry for a folder that has none, after which containsTrack reports that id
    // as known.
    return childrenOrderByFolderId[*parentFolderId];
}

bool TrackHierarchy::removeTracksRecursively (const TrackIdList& trackIds)
{
    // The subtrees must be collected before anything is erased, since the walk finds them through
    // the lists.
    const auto collected = collectTrackIdsRecursively (trackIds);

    if (collected.empty())
        return false;

    eraseFromAllContainers (collected);

    // Without this the folders' own entries would remain, and containsTrack would still find the
    // removed ids.
    for (const auto& id : collected)
        childrenOrderByFolderId.erase (id);

    orderedTrackIdsDirty = true;
    return true;
}

// The children take the removed folder's place: with root a, F, b and F holding x, y, removing F
// gives a, x, y, b.
bool TrackHierarchy::removeTracksPromotingChildren (const TrackIdList& trackIds)
{
    bool anyRemoved = false;

    // Post-order first, so a removed child's own children are promoted before its folder goes.
    for (const auto& id : normalizeMovedTrackIds (trackIds))
    {
        if (id.isEmpty() || ! containsTrack (id))
            continue;

        const auto* parent = findParentFolderTrackId (id);
        // The parent pointer refers to a key of this map, so the lookup cannot fail.
        auto& container = parent != nullptr ? childrenOrderByFolderId.find (*parent)->second : rootOrderTrackIds;

        // A folder known only by its key is in no list; the position is then the size of the root
        // order, and its children go to the end.
        const auto firstOccurrence = std::find (container.begin(), container.end(), id);
        const auto position = static_cast<size_t> (std::distance (container.begin(), firstOccurrence));

        const auto promoted = getChildrenOrderTrackIds (id); // a copy: the entry is erased below

        container.erase (std::remove (container.begin(), container.end(), id), container.end());
        const auto insertAt = std::min (position, container.size());
        container.insert (container.begin() + static_cast<std::ptrdiff_t> (insertAt), promoted.begin(), promoted.end());

        childrenOrderByFolderId.erase (id);
        anyRemoved = true;
    }

    if (anyRemoved)
        orderedTrackIdsDirty = true;

    return anyRemoved;
}

//==============================================================================
void TrackHierarchy::rebuildOrderedTrackIds() const
{
    orderedTrackIdsCache.clear();
    // The walk starts from the root order, so ids that it does not reach are missing from the
    // cache; normalizeMovedTrackIds adds those in its last loop.
    walkDepthFirst (
        rootOrderTrackIds, [] (const juce::String& id) { return id.isNotEmpty(); },
        [this] (const juce::String& id) { orderedTrackIdsCache.push_back (id); });
    // Cleared last, so a walk that throws leaves the cache marked for another rebuild.
    orderedTrackIdsDirty = false;
}

const juce::String* TrackHierarchy::findParentFolderTrackId (const juce::String& trackId) const
{
    // Should two folders list the id, the first in the map's iteration order wins. The result
    // points at a map key and is valid only while that entry exists.
    for (const auto& [folderId, children] : childrenOrderByFolderId)
        if (listContains (children, trackId))
            return &folderId;

    return nullptr;
}

bool TrackHierarchy::eraseFromAllContainers (const TrackIdSet& trackIds)
{
    if (trackIds.empty())
        return false;

    const auto eraseFrom = [&trackIds] (TrackIdList& list)
    {
        const auto newEnd =
            std::remove_if (list.begin(), list.end(), [&] (const auto& id) { return trackIds.count (id) > 0; });
        const bool removed = newEnd != list.end();
        list.erase (newEnd, list.end());
        return removed;
    };

    bool removed = eraseFrom (rootOrderTrackIds);

    for (auto& entry : childrenOrderByFolderId)
        removed = eraseFrom (entry.second) || removed;

    return removed;
}
