#pragma once

#include "Model/StemType.h"
#include "Model/TrackIdHash.h"
#include "Model/TrackHierarchyTrackInfo.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Edit;
class Track;
class TrackGroupFolder;

/** Resolves what the track headers and lanes need to draw every visible track (parent,
    depth, position among visible siblings, open or closed folder, tree-guide levels, the
    enclosing folders with their colours, the track's own colour), publishes it in the edit
    state, answers hierarchy queries and toggles folder collapse.

    The infos describe the edit as of the last rebuild() or TrackInsertion; they are not kept
    in step with the edit in between.

    Message thread only.
*/
class TrackHierarchyController
{
public:
    /** Builds and publishes the infos of the edit as it is now. */
    explicit TrackHierarchyController (Edit& edit);
    ~TrackHierarchyController();

    /** Recomputes every info from the edit and publishes them in the edit state, which
        raises "trackHierarchyRevision". While a RebuildBatch is open, only notes that a
        rebuild is due. Linear in the number of tracks. */
    void rebuild();

    /** Gathers the rebuilds asked for while it lives into one, run when the outermost batch
        ends (and only if one was asked for). For operations that change the edit in steps
        that each rebuild, such as a track joining the edit and then the hierarchy commit:
        rebuilding the infos of every track for each step made adding tracks one by one
        quadratic. Until the batch ends the infos describe the edit as it was before it. */
    class RebuildBatch
    {
    public:
        explicit RebuildBatch (TrackHierarchyController& controller);
        ~RebuildBatch();

    private:
        TrackHierarchyController& controller;
        JUCE_DECLARE_NON_COPYABLE (RebuildBatch)
    };

    /** Gathers the rebuilds asked for while it lives, as a RebuildBatch does, around the
        steps of one track joining the edit as a leaf of a checked hierarchy (listed once,
        under `parentFolderId` or at the root, with no children). When it ends outside any
        batch, only the rows the track changes are updated and published: its own info, the
        positions of its later siblings and the tree guides up to its parent, so adding tracks
        one by one stays linear. The infos are then those rebuild() would give; when they
        cannot be updated in place (the edit is not as described, or the infos are not in
        step with it), it rebuilds. Inside a batch it only notes that a rebuild is due. */
    class TrackInsertion
    {
    public:
        TrackInsertion (TrackHierarchyController& controller, juce::String trackId,
                        std::optional<juce::String> parentFolderId);
        ~TrackInsertion();

    private:
        TrackHierarchyController& controller;
        const juce::String trackId;
        const std::optional<juce::String> parentFolderId;
        JUCE_DECLARE_NON_COPYABLE (TrackInsertion)
    };

    /** Replaces the provider of group folder stem colours; takes effect at the next rebuild. */
    void setGroupFolderColourProvider (std::function<juce::Colour (StemType)> provider);

    //==============================================================================
    // Queries

    /** The track's info, or null when it has none (no such track, or hidden in a collapsed folder). */
    const TrackHierarchyTrackInfo* getTrackInfo (const juce::String& trackId) const;
    /** The visible tracks' infos in display order. */
    const std::vector<TrackHierarchyTrackInfo>& getTrackInfosInDisplayOrder() const noexcept { return trackInfos; }

    /** The edit hierarchy's root order. */
    std::vector<juce::String> getRootTrackIds() const;
    /** The edit hierarchy's post-order ids. */
    std::vector<juce::String> getOrderedTrackIds() const;
    /** The edit hierarchy's parent of the id; empty for a root entry or an unknown id. */
    std::optional<juce::String> getParentFolderTrackId (const juce::String& trackId) const;
    /** The hierarchy's parent when it is a folder or group folder track of the edit; else null. */
    std::shared_ptr<Track> getParentFolderTrack (const juce::String& trackId) const;
    /** The edit hierarchy's children of the folder; empty for an unknown folder. */
    std::vector<juce::String> getChildrenTrackIds (const juce::String& folderTrackId) const;
    /** The edit hierarchy's answer to whether the track lies below the ancestor. */
    bool isDescendantOf (const juce::String& trackId, const juce::String& ancestorTrackId) const;

    /** The edit's group folder with exactly this key, or null. */
    std::shared_ptr<TrackGroupFolder> getGroupFolderByKey (const juce::String& key) const;
    /** True when that group folder exists and is active. */
    bool isGroupFolderActive (const juce::String& key) const;

    //==============================================================================
    // Collapse

    /** Toggles the collapse of a folder or group folder track of the edit and rebuilds;
        any other id changes nothing. */
    void toggleFolderCollapsed (const juce::String& trackId);
    /** Toggles every folder or group folder among the ids; one rebuild at the end when at
        least one was toggled. */
    void toggleFoldersCollapsed (const std::vector<juce::String>& trackIds);

    /** One line per info in display order, for diagnostics. */
    juce::String buildDebugDump() const;

private:
    //==============================================================================
    void buildResolvedTrackInfos();
    /** The info of a track as a rebuild makes it, but for its position and tree guides; empty
        when a collapsed folder hides it. */
    std::optional<TrackHierarchyTrackInfo> resolveTrackInfo (const Track& track, std::vector<juce::String>& resolving);
    /** Adds one leaf track's info in place; false when that cannot give what a rebuild gives,
        the caller then rebuilds. Linear in the rows from the new one to the end of the list
        (integer updates), in the depth for the rest. */
    bool tryInsertTrackInfo (const juce::String& trackId, const std::optional<juce::String>& parentFolderId);
    void assignPositionInFolder();
    void assignOpenedFolder();
    std::optional<juce::String> resolveParentFolderTrackId (const Track& track) const;
    std::vector<juce::String> resolveFolderPathIds (const Track& track) const;
    void indexParents();
    std::optional<juce::String> findIndexedParent (const juce::String& trackId) const;
    /** `resolving` holds the ids whose colour is being resolved further up the call chain,
        a few folders deep: a loop of parents ends at the default colour. */
    juce::Colour resolveTrackColour (const juce::String& trackId, std::vector<juce::String>& resolving);
    juce::Colour resolveStemColour (const TrackGroupFolder& groupFolder) const;

    Edit& edit;
    std::function<juce::Colour (StemType)> groupFolderColourProvider;
    std::vector<TrackHierarchyTrackInfo> trackInfos;
    // Keyed by TrackIdHash: a rebuild looks every track up in each of these.
    std::unordered_map<juce::String, size_t, TrackIdHash> trackInfoIndexById;
    /** Visible infos per parent key: the position a track appended below that parent takes. */
    std::unordered_map<juce::String, int, TrackIdHash> visibleCountByParentKey;
    std::unordered_map<juce::String, std::shared_ptr<Track>, TrackIdHash> tracksById;
    std::unordered_map<juce::String, juce::Colour, TrackIdHash> resolvedColourById;
    /** Each listed track's parent folder id, indexed once per rebuild: looking parents up
        in the hierarchy scans every folder, which made a rebuild quadratic. */
    std::unordered_map<juce::String, juce::String, TrackIdHash> parentIdByTrackId;
    int openBatches = 0;
    bool rebuildDue = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackHierarchyController)
};
