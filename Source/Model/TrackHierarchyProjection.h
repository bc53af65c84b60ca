#pragma once

#include "Model/TrackHierarchy.h"
#include "Model/TrackLifecycleAccessKey.h"

#include <cstddef>

class Edit;
class Track;

/** Writes a TrackHierarchy into the edit's track objects: each track's parent folder
    pointer and the order of the edit's track list. It never touches outputs. The track
    lifecycle service makes one on the stack for each commit.

    Message thread only; nothing is locked.
*/
class TrackHierarchyProjection
{
public:
    explicit TrackHierarchyProjection (Edit& editToProject) noexcept : edit (editToProject) {}

    /** A copy of the hierarchy in which every folder lists its aux bus tracks last (order
        kept within both groups). The root order is copied unchanged; ids that name no
        track count as other tracks. The copy's ordered-id cache is dirty. */
    TrackHierarchy normalizeForEdit (const TrackHierarchy& hierarchy) const;

    /** Where appending a new track to a folder's normalised children and normalising puts
        it: last, or before the aux bus tracks ending the list when it is no aux bus track. */
    size_t findNormalizedAppendIndex (const TrackHierarchy::TrackIdList& folderChildren, const Track& track) const;

    /** Rewrites every track's parent folder pointer from the hierarchy (null for tracks no
        folder lists) and, when the hierarchy reaches exactly as many tracks as the edit
        has, reorders the edit's track list to the hierarchy's post-order. Never fails;
        ids without a track are skipped. */
    void applyHierarchyToTracks (const TrackHierarchy& hierarchy, const TrackLifecycleAccessKey& key) const;

private:
    //==============================================================================
    Edit& edit;
};
