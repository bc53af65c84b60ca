#pragma once

#include "Model/EditState.h"

#include <vector>

/** What applySelectionChanges really did to the clip and crossfade selection. */
struct SelectionChanges
{
    std::vector<EditState::SelectedClipEntry> removedClipEntries;
    std::vector<EditState::SelectedClipEntry> addedClipEntries;
    std::vector<EditState::SelectedCrossfade> removedCrossfades;
    std::vector<EditState::SelectedCrossfade> addedCrossfades;
};

/** Changes the edit state's clip and crossfade selection in place: removes every valid entry
    and crossfade equal to a removed one, then appends each added one (both ids set, for an
    entry at least one facet) that is not selected afterwards; the others keep their order.
    Returns what really left and what really came, each once: one removed and added again
    counts as neither. Linear in the selection, but only the nodes of the clips and
    crossfades named are read in full, so that a small change of a large selection copies
    nothing of it. Without undo; message thread only. */
SelectionChanges applySelectionChanges (EditState& state,
                                        const std::vector<EditState::SelectedClipEntry>& removedEntries,
                                        const std::vector<EditState::SelectedClipEntry>& addedEntries,
                                        const std::vector<EditState::SelectedCrossfade>& removedCrossfades,
                                        const std::vector<EditState::SelectedCrossfade>& addedCrossfades);
