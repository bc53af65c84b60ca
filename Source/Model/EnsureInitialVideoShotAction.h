#pragma once

#include <juce_core/juce_core.h>

class Edit;

/** Gives a freshly mounted video its first shot over the whole mounted range. Does not
    bump the video track revision: the mounting command runs it right after
    AddVideoToTrackAction, which has announced the change. Not undoable.

    Message thread only.
*/
class EnsureInitialVideoShotAction
{
public:
    EnsureInitialVideoShotAction() = delete;

    /** True when the video with this id took a first shot named by the trimmed name
        ("Shot 1" when empty). False for an empty or unknown id, a video that has shots
        already, or one without mounted length. */
    static bool run (Edit& edit, const juce::String& videoId, const juce::String& shotName);
};
