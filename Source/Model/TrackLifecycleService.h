#pragma once

#include "Model/CreateTrackRequest.h"
#include "Model/DeleteTracksRequest.h"
#include "Model/TrackHierarchy.h"
#include "Model/TrackLifecycleAccessKey.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class Edit;
class Track;
class TrackGroupFolder;

/** The only way the edit's set of tracks and its TrackHierarchy change: creating tracks,
    attaching tracks built elsewhere, registering loaded tracks, deleting, providing the
    standard group folders and moving tracks within and between folders.

    Every change works on a copy of the edit's hierarchy and commits it as a whole. A
    commit is accepted only when the hierarchy reaches exactly the edit's tracks, each once,
    and no track's signal comes back to it (following outputs and, for tracks without one,
    parent folders); it then becomes the edit's hierarchy, is projected onto the tracks
    and the hierarchy controller is rebuilt. Every operation either ends in such a state or
    leaves the edit as it was; refusals are reported by the result only.

    Adding one track to an edit whose hierarchy a checked commit left in place
    (Edit::isTrackHierarchyVerified) changes the hierarchy in place instead, checking only
    what the new track changes instead of walking every track: the same result, and
    creating many tracks no longer repeats that walk for each.

    Stateless apart from its edit. Message thread only; the audio engine is told by the
    commands that call it.
*/
class TrackLifecycleService
{
public:
    explicit TrackLifecycleService (Edit& editToChange) noexcept : edit (editToChange) {}

    //==============================================================================
    // Adding

    /** Builds the requested kind (Audio, Record, Aux or Folder), routes it and attaches it
        as the last child of the request's parent folder. Null on any failure; a request
        without a parent always fails, because only group folders sit at the root. */
    std::shared_ptr<Track> createTrack (const CreateTrackRequest& request);

    /** Attaches a track built elsewhere: last child of the parent folder, or last in the
        root order without one (group folders only). Returns whether it was attached. */
    bool addExistingTrack (const std::shared_ptr<Track>& track, const std::optional<juce::String>& parentFolderId);

    /** Registers a loaded track with the edit without placing it in the hierarchy; loading
        then commits the stored hierarchy with applyHierarchy. False for a null track, an id
        that is empty, malformed (storedIds::isWellFormed) or already taken. */
    bool addImportedTrack (const std::shared_ptr<Track>& track);

    //==============================================================================
    // Deleting

    /** Deletes the tracks (with KeepChildren, children of deleted folders take their place;
        with DeleteChildren, every descendant goes too). Returns the ids actually removed;
        empty when nothing was removed, in which case nothing changed: an id that names no
        track, a group folder under KeepChildren, a request that changes nothing in the
        hierarchy, or a result the commit would refuse. */
    std::unordered_set<juce::String> deleteTracks (const DeleteTracksRequest& request);

    //==============================================================================
    // Group folders

    /** The edit's group folder with the key (active or not), or a new one made from the
        standard record and appended to the root order. Null for an empty key, a key of no
        standard group folder, or when attaching fails. */
    std::shared_ptr<TrackGroupFolder> ensureGroupFolderExists (const juce::String& groupFolderKey);

    /** ensureGroupFolderExists (creating a missing folder, even to switch it off), then sets
        its active flag and rebuilds the hierarchy controller when the flag changes. */
    void setGroupFolderActive (const juce::String& groupFolderKey, bool active);

    //==============================================================================
    // Moving

    /** Moves each selected track one place up (down = false) or down within its own
        container; a block of adjacent selected entries moves together and a block already
        at the end stays. At the root only group folders move. */
    void moveTracksByOneStepInContainingFolder (const std::vector<juce::String>& trackIds, bool down);

    /** Moves the tracks, in hierarchy order, into the parent folder (or the root without
        one) at the position counted among the entries not moved (-1 or past the end
        appends). Nothing happens for an unknown track, a target that is not a folder, group
        folders into a folder, other tracks into the root, or a move that changes nothing. */
    void moveTracksToContainer (const std::vector<juce::String>& trackIds,
                                const std::optional<juce::String>& parentFolderId, int position);

    /** Exactly moveTracksToContainer. */
    void reorderTracksInContainingFolder (const std::vector<juce::String>& trackIds,
                                          const std::optional<juce::String>& parentFolderId, int position);

    //==============================================================================
    // Committing

    /** Normalises the candidate (aux bus tracks last in every folder), checks it and, when
        accepted, stores it, projects it onto the tracks and rebuilds the hierarchy
        controller. Returns whether it was accepted; a refused candidate changes nothing. */
    bool commitHierarchy (const TrackHierarchy& candidate);

    /** Exactly commitHierarchy; the loaders' entry. */
    bool applyHierarchy (const TrackHierarchy& candidate);

    /** Runs the mutation on a copy of the edit's hierarchy and commits it when the mutation
        returns true. False when it returned false or the commit was refused. */
    bool commitHierarchyMutation (const std::function<bool (TrackHierarchy&)>& mutation);

    /** Re-commits a copy of the edit's own hierarchy (normalisation, parents, track order,
        controller infos), after tracks were attached from outside. */
    void refreshHierarchyProjection();

    /** A copy of the edit's hierarchy. */
    TrackHierarchy getCurrentHierarchy() const;

    /** The pass-key for the edit's guarded track operations. */
    TrackLifecycleAccessKey makeAccessKey() const noexcept { return {}; }

private:
    //==============================================================================
    /** commitHierarchy, with the check left out when the caller has just made it on the same
        hierarchy and edit. */
    bool commitHierarchy (const TrackHierarchy& candidate, bool check);
    bool attachTrackWithPreparedHierarchy (const std::shared_ptr<Track>& track,
                                           const std::optional<juce::String>& parentFolderId);
    /** attachTrackWithPreparedHierarchy for an edit whose hierarchy is verified
        (Edit::isTrackHierarchyVerified): the same result, found without walking every track. */
    bool attachTrackToVerifiedHierarchy (const std::shared_ptr<Track>& track,
                                         const std::optional<juce::String>& parentFolderId);
    bool prevalidateTrackPlacement (const Track& track, const std::optional<juce::String>& parentFolderId) const;
    bool postvalidateInsertedTrack (const juce::String& trackId,
                                    const std::optional<juce::String>& expectedParentFolderId) const;
    bool rollbackInsertedTrack (const juce::String& trackId);

    Edit& edit;

    JUCE_DECLARE_NON_COPYABLE (TrackLifecycleService)
};
