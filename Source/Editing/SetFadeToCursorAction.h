#pragma once

#include "Editing/TracksUndoableAction.h"

#include <cstdint>
#include <vector>

/** On each listed audio track, runs a fade from the edge of the clip under the cursor to the
    cursor: for a fade-in the clip under the cursor that starts last, for a fade-out the one
    that ends first (so on the seam of two butting clips the fade-in goes right and the
    fade-out left). A crossfade on that side is trimmed instead of a clip fade being set.
    A negative cursor changes nothing. Message thread only. */
class SetFadeToCursorAction : public TracksUndoableAction
{
public:
    enum class FadeSide : int32_t
    {
        In = 0, ///< fade-in from the clip start to the cursor
        Out = 1 ///< fade-out from the cursor to the clip end
    };

    SetFadeToCursorAction (Edit& edit, std::vector<juce::String> trackIds, int64_t cursorSample, FadeSide side);
};
