#pragma once

#include "Editing/TracksUndoableAction.h"

#include <vector>

/** Removes selected clip fades by setting their lengths to 0; each fade keeps its curve
    and exponent. A removal finds the first clip with its id on each listed track, so one
    naming a clip of another track changes nothing here. The lengths are written under the
    track's clip lock and the track's listeners hear after it is released. A removal of a
    fade that is already 0 is no change. Message thread only. */
class RemoveClipFadeAction : public TracksUndoableAction
{
public:
    struct FadeRemoval
    {
        juce::String clipId;
        int side = 0; ///< 0 the fade-in, 1 the fade-out
    };

    RemoveClipFadeAction (Edit& edit, std::vector<juce::String> trackIds, std::vector<FadeRemoval> removals);
};
