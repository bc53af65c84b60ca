#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/**
    The explicit order and nesting of an edit's tracks, held as plain track ids: an ordered root
    container and, for each folder, the ordered ids of its children. It knows nothing of track kinds.

    A value type: changes are made on a copy that is then assigned back as a whole. The empty string
    never names a track; every operation ignores or refuses it.

    Depth-first order is post-order: a folder's descendants come before the folder itself.

    Message thread only. Const queries may rebuild the ordered-id cache, so one hierarchy must never
    be read from two threads at once.
*/
class TrackHierarchy
{
public:
    using TrackIdList = std::vector<juce::String>;
    using TrackIdSet = std::unordered_set<juce::String>;
    using FolderChildrenMap = std::unordered_map<juce::String, TrackIdList>;

    //==============================================================================
    /** An empty root order and folder map; the ordered-id cache is dirty. */
    TrackHierarchy();

    /** Copies the root order and the folder map; the ordered-id cache is dirty. */
    TrackHierarchy (const TrackIdList& rootOrder, const FolderChildrenMap& childrenByFolder);

    /** Copies carry the ordered-id cache and its dirty flag as they are, so a copy taken before a
        rebuild rebuilds on its own first query. */
    TrackHierarchy (const TrackHierarchy&);
    TrackHierarchy& operator= (const TrackHierarchy&);

    /** Moves carry the cache and its dirty flag as they are; the source is left empty and dirty. */
    TrackHierarchy (TrackHierarchy&&) noexcept;
    TrackHierarchy& operator= (TrackHierarchy&&) noexcept;

    ~TrackHierarchy();

    /** Replaces the root order and the folder map and marks the cache dirty. */
    void reset (const TrackIdList& rootOrder, const FolderChildrenMap& childrenByFolder);

    /** Forces the next read of the ordered ids to rebuild them. */
    void markOrderedTrackIdsDirty() noexcept;

    //==============================================================================
    /** The root container: the top-level entries in order. */
    const TrackIdList& getRootOrderTrackIds() const noexcept { return rootOrderTrackIds; }

    /** Every folder's children, keyed by folder id. */
    const FolderChildrenMap& getChildrenOrderByFolderId() const noexcept { return childrenOrderByFolderId; }

    /** The folder's children in order, or emptyTrackIds() when the map has no entry for it. */
    const TrackIdList& getChildrenOrderTrackIds (const juce::String& folderId) const;

    /** A shared empty list, valid for the life of the program. */
    static const TrackIdList& emptyTrackIds();

    /** Every id reachable from the root, in post-order, each once at the first place the walk reaches
        it. Rebuilt first when a change made the cache dirty. */
    const TrackIdList& getOrderedTrackIds() const;

    /** True when the root order is not empty or the folder map has at least one entry. */
    bool hasExplicitOrderData() const noexcept;

    /** True when the id is in the root order, is a folder key, or is in any folder's children list;
        false for an empty id. */
    bool containsTrack (const juce::String& trackId) const;

    /** True when the id is in the root order. */
    bool isRootTrack (const juce::String& trackId) const;

    /** The first folder (in the map's iteration order) whose children list holds the id; no value for
        an empty id or an id that no folder lists. */
    std::optional<juce::String> getParentFolderTrackId (const juce::String& trackId) const;

    /** The folders enclosing the id, outermost first, the id itself not included. A cycle of folders
        ends the walk where it would repeat. */
    TrackIdList getFolderPathTrackIds (const juce::String& trackId) const;

    /** Whether ancestorId is among the folders enclosing trackId; false when either is empty. */
    bool isDescendantOf (const juce::String& trackId, const juce::String& ancestorId) const;

    /** Each non-empty id once: first those the hierarchy reaches, in post-order, then the others in the
        order given. A folder's children moved with it stay in the list, before the folder. */
    TrackIdList normalizeMovedTrackIds (const TrackIdList& trackIds) const;

    /** The given ids that the hierarchy contains, with all their descendants. */
    TrackIdSet collectTrackIdsRecursively (const TrackIdList& trackIds) const;

    /** The depth-first walk every traversal of the hierarchy uses: from each start id in turn,
        each id is left (`leave`) after everything below it, so folders follow their contents
        (post-order). An id that `enter` refuses, or one met before (duplicates, cycles), is
        skipped together with everything below it. Iterative, so deep nesting cannot exhaust
        the call stack. Linear in the ids reached. */
    void walkDepthFirst (const TrackIdList& startIds, const std::function<bool (const juce::String&)>& enter,
                         const std::function<void (const juce::String&)>& leave) const;

    /** The root order without a parent; the parent's children list with one, or nullptr when the map has
        no entry for it. */
    const TrackIdList* getContainer (const std::optional<juce::String>& parentFolderId) const;

    //==============================================================================
    /** Inserts a new id into a folder's children list at the position (clamped, -1 appends), creating
        the folder's entry when missing. Refused when either id is empty, the id is already contained or
        the parent is not. Returns whether the hierarchy changed. */
    bool insertTrack (const juce::String& trackId, const juce::String& parentFolderId, int position);

    /** Inserts a new id into the root order at the position (clamped, -1 appends). Refused when the id
        is empty or already contained anywhere. Returns whether the hierarchy changed. */
    bool insertGroupFolder (const juce::String& trackId, int position);

    /** 0 for a negative count; the count for a negative position or one past the count; otherwise the
        position. */
    static int clampInsertionIndex (int position, int count) noexcept;

    /** Moves the ids, in hierarchy order, into the root order (no parent) or the parent's children list,
        at the position counted among the entries that are not moved (clamped, -1 appends). Refused,
        before anything changes, for an empty or unknown parent, an empty list, an id the hierarchy does
        not contain, or a folder moved into itself or one of its descendants. Returns false, leaving the
        cache alone, when the result equals the hierarchy before the call. */
    bool moveTracksInHierarchy (const TrackIdList& trackIds, const std::optional<juce::String>& parentFolderId,
                                int position);

    /** Removes every occurrence of the ids from the root order and all children lists. Folder keys stay. */
    void removeTrackIdsFromAllContainers (const TrackIdSet& trackIds);

    /** The root order (no parent) or the parent's children list, its entry created empty when missing.
        The cache is marked dirty because the caller may change the list through the reference. */
    TrackIdList& getMutableContainer (const std::optional<juce::String>& parentFolderId);

    /** Removes the contained ids with all their descendants from every container, and their folder
        entries. Returns whether anything was removed. */
    bool removeTracksRecursively (const TrackIdList& trackIds);

    /** Removes the contained ids; the children of each removed folder take its place, in order, in its
        container (appended to the root order when the folder sits in no container). Descendants are
        handled before the folders that hold them. Returns whether anything was removed. */
    bool removeTracksPromotingChildren (const TrackIdList& trackIds);

private:
    //==============================================================================
    friend struct TrackHierarchyTestAccess; // lets unit tests see whether the cache is stale

    void rebuildOrderedTrackIds() const;
    const juce::String* findParentFolderTrackId (const juce::String& trackId) const;
    bool eraseFromAllContainers (const TrackIdSet& trackIds);

    TrackIdList rootOrderTrackIds;
    FolderChildrenMap childrenOrderByFolderId;
    mutable TrackIdList orderedTrackIdsCache;
    mutable bool orderedTrackIdsDirty = true;
};
