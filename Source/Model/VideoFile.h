#pragma once

#include <juce_core/juce_core.h>

/** A video file on disk that mounted videos show. Shared by the videos that mount
    parts of it; immutable after construction.

    Message thread only (the video engine's threads get copies of what they need).
*/
class VideoFile
{
public:
    /** Stores the values unchanged; the id is a uuid text made by the caller. */
    VideoFile (juce::String id, juce::File file, juce::String name);

    const juce::String& getId() const noexcept { return id; }
    const juce::File& getFile() const noexcept { return file; }
    /** The display name. */
    const juce::String& getName() const noexcept { return name; }

private:
    //==============================================================================
    juce::String id;
    juce::File file;
    juce::String name;

    JUCE_LEAK_DETECTOR (VideoFile)
};
