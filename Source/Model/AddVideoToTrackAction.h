#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

class Edit;

/** Mounts a part of a video file on the edit's video track, without shots. Not undoable.

    Message thread only.
*/
class AddVideoToTrackAction
{
public:
    /** What to mount; the frame values mean what they mean on `Video`. */
    struct Params
    {
        juce::String videoId;
        juce::String videoFileId;
        juce::File file;
        juce::String name;
        int64_t sourceInFrame = 0;
        int64_t sourceOutFrame = 0;
        int64_t timelineInFrame = 0;
        int64_t timelineOutFrame = 0;
        int64_t sourceDurationFrames = 0;
    };

    AddVideoToTrackAction() = delete;

    /** Mounts the video and bumps the video track revision. False, with nothing mounted,
        when an id or the file is empty, a range is empty, the source range lies outside
        [0, sourceDurationFrames], the timeline range is not as long as the source range,
        the id is already mounted, or the video would overlap a mounted one. */
    static bool run (Edit& edit, const Params& params);
};
