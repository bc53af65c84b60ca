#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

class Edit;

/** Finds the shot under the edit cursor for the video actions.

    The cursor's timeline frame is floor(fps x cursor sample / rate), in double
    precision, with the rate of the edit's transport (48000 without a transport) and the
    edit state's frame rate.

    Message thread only.
*/
class VideoShotActionContext
{
public:
    /** The shot under the edit cursor. */
    struct CurrentShotResolution
    {
        juce::String videoId;
        juce::String shotId;
        juce::String shotName;
        /** The cursor's timeline frame. */
        int64_t timelineFrame = 0;
        /** The cursor's frame inside the mounted video. */
        int64_t mountedFrame = 0;
    };

    VideoShotActionContext() = delete;

    /** The shot under the edit cursor; empty when the sample rate or frame rate is not
        positive, or no video or no shot lies under the cursor. */
    static std::optional<CurrentShotResolution> resolveCurrentShotAtCursor (Edit& edit);

    /** The name of the right part of a cut: the trimmed name followed by " B", or
        "Shot B" when the trimmed name is empty. */
    static juce::String deriveRightShotName (const juce::String& shotName);

    /** The cursor's timeline frame, at the project's rates (EditState::getTimecodeRates).
        When the frame rate is not positive the result is `frameWithoutRates`; empty also when the frame does not fit in
        64 bits. */
    static std::optional<int64_t> getCursorTimelineFrame (const Edit& edit,
                                                          std::optional<int64_t> frameWithoutRates = std::nullopt);
};
