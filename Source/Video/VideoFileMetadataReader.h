#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/** What the add-video call-out shows of a chosen file. Any thread. */
class VideoFileMetadataReader
{
public:
    struct Metadata
    {
        juce::String name;          ///< the file name without extension
        int64_t durationFrames = 0; ///< at the frame rate asked for
    };

    /** Empty when fps ≤ 0, the file is empty or not a readable video of an accepted format,
        its duration is unknown, or it rounds to less than one frame. */
    static std::optional<Metadata> probe (const juce::File& file, double fps);
};
