#pragma once

#include "Editing/TracksUndoableAction.h"

#include <cstdint>
#include <vector>

// Trims to the edit cursor and fade-handle trims. Fade lengths are written straight to
// the clip under the track's clip lock; the track's listeners hear after the lock is
// released. Message thread only.

/** On each listed track, trims one clip's head or tail to the cursor: the visible clip
    under the cursor, else the nearest visible clip on the trimmed side. With fadeAware, a
    cursor inside a visible clip's fade-out (head) or fade-in (tail) shortens that fade
    instead. Clips outside the timeline view are never chosen. A cursor beyond
    samplePositions::maxMagnitude changes nothing. */
class TrimToCursorAction : public TracksUndoableAction
{
public:
    enum class TrimSide : int32_t
    {
        Head = 0, ///< cut away what lies before the cursor
        Tail = 1  ///< cut away what lies after the cursor
    };

    TrimToCursorAction (Edit& edit, std::vector<juce::String> trackIds, int64_t cursorSample, TrimSide side,
                        bool fadeAware);
};

/** Sets fade lengths from a dragged fade handle. A trim that would make the clip's two fades
    overlap is ignored rather than clamped; a target on the clip edge removes the fade. */
class TrimClipFadeAction : public TracksUndoableAction
{
public:
    struct FadeTrim
    {
        juce::String clipId;
        int32_t side = 0;         ///< 0 the fade-in, any other value the fade-out
        int64_t targetSample = 0; ///< where the fade's inner boundary goes
    };

    TrimClipFadeAction (Edit& edit, std::vector<juce::String> trackIds, std::vector<FadeTrim> trims);
};
