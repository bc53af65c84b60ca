#pragma once

#include "Editing/ClipSelectionDelta.h"
#include "Model/EditState.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

class Edit;

/** Turns a change of the time selection or of the selected tracks into a change of the
    clip selection: the clips, clip fades and crossfades lying fully inside the time range
    on the selected tracks become selected, and what the change leaves outside is
    deselected. A pure function of the edit and the request: it reads the model and
    returns a delta for ClipSelectionManager::applySelectionDelta.

    Both ends of a range are inclusive when containment is tested. Unknown, empty or
    non-audio track ids, tracks shown in automation mode and null clips are skipped; the
    resolver never fails, and an empty delta means no change.

    Cost: linear in the clips and crossfades of the tracks a request concerns, each walked
    at most twice (previous and current range); set differences go through hash sets.

    Message thread only (it reads the edit state and the tracks' clip lists).
*/
class ClipSelectionFromRangeResolver
{
public:
    /** What changed: ranges and selected tracks before and after, and what is selected now. */
    struct ResolveSelectionDeltaRequest
    {
        std::optional<SelectionRange> previousRange;
        std::optional<SelectionRange> currentRange;
        std::vector<juce::String> previousTrackIds;
        /** In visible order. */
        std::vector<juce::String> currentTrackIds;
        std::vector<EditState::SelectedClipEntry> selectedClipEntries;
        std::vector<EditState::SelectedCrossfade> selectedCrossfades;
    };

    /** What a range covers on some tracks. */
    struct ResolvedRangeSelection
    {
        std::vector<EditState::SelectedClipEntry> clipEntries;
        std::vector<EditState::SelectedCrossfade> crossfades;
    };

    /** The delta that keeps the clip selection in step with the request's change. Source and
        operation id stay 0: the context of applySelectionDelta fills them. Clearing the
        range deselects nothing; deselecting a track removes everything selected on it. */
    static ClipSelectionDelta resolveSelectionDelta (const Edit& edit, const ResolveSelectionDeltaRequest& request);

    /** The clip entries covered by the range, then the crossfades covered by it whose two
        clips are not both covered as whole clips (the clips stand for it then). */
    static ResolvedRangeSelection resolveFullyContainedSelection (const Edit& edit,
                                                                  const std::vector<juce::String>& trackIds,
                                                                  const SelectionRange& range);

    /** Per track in the given order, per clip in list order: the clip facet when the whole
        clip lies in the range, else its fade-in and/or fade-out facets when those fades do. */
    static std::vector<EditState::SelectedClipEntry>
    resolveFullyContainedClipEntries (const Edit& edit, const std::vector<juce::String>& trackIds,
                                      const SelectionRange& range);

    /** Set differences by key. Added = the current ones whose key the previous ones lack (in
        current order); removed = the previous ones whose key the current ones lack (in
        previous order). */
    struct detail
    {
        /** Track id, clip id and the facet digits clip, fadeIn, fadeOut: T::C::100. */
        static juce::String toClipEntryKey (const EditState::SelectedClipEntry& entry);

        static std::vector<EditState::SelectedClipEntry>
        computeAddedClipEntries (const std::vector<EditState::SelectedClipEntry>& previous,
                                 const std::vector<EditState::SelectedClipEntry>& current);
        static std::vector<EditState::SelectedClipEntry>
        computeRemovedClipEntries (const std::vector<EditState::SelectedClipEntry>& previous,
                                   const std::vector<EditState::SelectedClipEntry>& current);
        static std::vector<EditState::SelectedCrossfade>
        computeAddedCrossfades (const std::vector<EditState::SelectedCrossfade>& previous,
                                const std::vector<EditState::SelectedCrossfade>& current);
        static std::vector<EditState::SelectedCrossfade>
        computeRemovedCrossfades (const std::vector<EditState::SelectedCrossfade>& previous,
                                  const std::vector<EditState::SelectedCrossfade>& current);
    };
};
