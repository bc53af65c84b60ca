#pragma once

#include "Editing/ClipRangeActions.h"
#include "Model/EditState.h"

#include <cstdint>
#include <vector>

/** Turns one finished edge-trim gesture on a clip into the trims TrimClipByHandleAction
    performs: the dragged clip alone, or, when fades are not kept, every clip whose matching
    fade (fade-in for a head trim, fade-out for a tail trim) is selected, each moved by the
    distance the dragged edge moved. Stateless; only reads. Message thread only; linear in
    the selected entries times their tracks' clips. */
namespace ClipTrimCommitPayloadResolver
{
struct Request
{
    juce::String trackId;     ///< the dragged clip's track
    juce::String clipId;      ///< the dragged clip
    int64_t targetSample = 0; ///< where the dragged edge was released
    bool head = false;        ///< true for the start edge, false for the end edge
    bool keepFades = false;   ///< passed on to every trim
};

/** Empty (no track ids, no trims) means nothing to do. */
struct Payload
{
    std::vector<juce::String> trackIds;                      ///< each once, in order of first use
    std::vector<TrimClipByHandleAction::ClipTrim> clipTrims; ///< each clip at most once; targets never negative
};

Payload resolve (const Edit& edit, const std::vector<EditState::SelectedClipEntry>& selectedEntries,
                 const Request& request);
} // namespace ClipTrimCommitPayloadResolver
