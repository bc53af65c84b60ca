#pragma once

#include "Model/EditState.h"

#include <vector>

/** One track's share of a clip selection change, as its lane applies it: what was added
    and removed among that track's clip entries and crossfades. Message thread only. */
struct TrackClipSelectionDelta
{
    std::vector<EditState::SelectedClipEntry> addedClips;
    std::vector<EditState::SelectedClipEntry> removedClips;
    std::vector<EditState::SelectedCrossfade> addedCrossfades;
    std::vector<EditState::SelectedCrossfade> removedCrossfades;

    /** True when all four lists are empty. */
    bool isEmpty() const noexcept
    {
        return addedClips.empty() && removedClips.empty() && addedCrossfades.empty() && removedCrossfades.empty();
    }
};
