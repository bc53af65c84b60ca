#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

class Edit;

// The video commands of the add-video call-out and the shot strip's menu. Not undoable:
// they call the video actions of the edit, which announce their changes. Positions are
// whole frames at the session frame rate; sample and frame conversions use the
// transport's sample rate, or 48000 when it reports less than 1. Message thread only.

/** Mounts a video with its first shot, "Shot 1", over the whole mounted range. */
class AddVideoToProjectCommand
{
public:
    struct Request
    {
        juce::File file;
        juce::String name;          ///< empty: the file name without its extension
        int64_t durationFrames = 0; ///< 1 or more
        int64_t startFrame = 0;     ///< timeline frame of the video's start
    };

    explicit AddVideoToProjectCommand (Edit& edit);

    /** True when the video was mounted with its first shot; a refused mount (no file, no
        length, an overlap) leaves nothing mounted. */
    bool run (const Request& request) const;

private:
    Edit& edit;
};

/** Removes the video under the edit cursor. */
class RemoveVideoAtCursorCommand
{
public:
    explicit RemoveVideoAtCursorCommand (Edit& edit);

    /** True when a video was removed. */
    bool run() const;

private:
    Edit& edit;
};

/** Moves the video under the edit cursor to start at a typed timecode. */
class SetVideoStartTimecodeCommand
{
public:
    explicit SetVideoStartTimecodeCommand (Edit& edit);

    /** True when the video moved; false for a text without digits, no video under the
        cursor or a start that would overlap another video. */
    bool run (const juce::String& timecodeText) const;

private:
    Edit& edit;
};
