#pragma once

#include <juce_core/juce_core.h>

class Edit;

/** Takes a mounted video off the video track. Not undoable.

    Message thread only.
*/
class RemoveVideoAction
{
public:
    RemoveVideoAction() = delete;

    /** Removes the video with exactly this id and bumps the video track revision; false
        for an id that is empty after trimming or that no video has. */
    static bool run (Edit& edit, const juce::String& videoId);
};
