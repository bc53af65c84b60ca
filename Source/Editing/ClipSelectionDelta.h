#pragma once

#include "Model/EditState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Why the clip selection changed, as the lanes log it. */
enum class ClipSelectionChangeSource : uint32_t
{
    unknown = 0,       ///< no source given
    timeSelection = 1, ///< the clip selection follows the time selection
    clipClick = 2,     ///< a click on a clip, fade or crossfade
    undoRedo = 3       ///< restored by undo or redo
};

/** "timeSelection", "clipClick", "undoRedo", or "unknown" for anything else. */
juce::String toString (ClipSelectionChangeSource source);

/** The source and the operation id a change is reported under; an id of 0 asks the
    manager to number the change itself. */
struct ClipSelectionMutationContext
{
    ClipSelectionChangeSource source = ClipSelectionChangeSource::unknown;
    uint64_t operationId = 0;
};

/** What one change of the clip selection added and removed. A facet change of one clip
    shows as the old entry removed and the new one added. The order inside each list means
    nothing; impactedTrackIds lists each track once in order of first appearance. */
struct ClipSelectionDelta
{
    std::vector<EditState::SelectedClipEntry> addedClips;
    std::vector<EditState::SelectedClipEntry> removedClips;
    std::vector<EditState::SelectedCrossfade> addedCrossfades;
    std::vector<EditState::SelectedCrossfade> removedCrossfades;
    std::vector<juce::String> impactedTrackIds;
    ClipSelectionChangeSource source = ClipSelectionChangeSource::unknown;
    uint64_t operationId = 0;

    bool isEmpty() const noexcept
    {
        return addedClips.empty() && removedClips.empty() && addedCrossfades.empty() && removedCrossfades.empty();
    }

    /** Track id, clip id and the facets as "1"/"0" (clip, fade-in, fade-out): T1::C7::010. */
    static juce::String keyOf (const EditState::SelectedClipEntry& entry);
    /** Track id and crossfade id: T1::X3. */
    static juce::String keyOf (const EditState::SelectedCrossfade& crossfade);
};
