#pragma once

#include "Model/SampleConversion.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace juce
{
class MemoryMappedAudioFormatReader;
}
namespace platform
{
class ReadOnlyFile;
}

/** Where a memory-mapped WAV reader keeps its samples, so that they can be converted straight
    from the mapped bytes (sampleConversion) instead of through the reader's per-sample path.
    Taken from the reader itself, so it always agrees with what the reader would read.

    Any thread; valid while the reader and its mapping live and the mapping is not changed.
*/
class MappedSamples
{
public:
    /** The layout of a reader whose entire data is mapped and whose encoding sampleConversion
        covers; nothing otherwise (other formats, 8-bit data, no mapping). */
    static std::optional<MappedSamples> of (const juce::MemoryMappedAudioFormatReader& reader);

    const sampleConversion::PcmFormat& getFormat() const noexcept { return format; }

    /** The frames the mapping holds: [0, getMappedFrames()). */
    int64_t getMappedFrames() const noexcept { return mappedFrames; }

    /** The byte position of frame 0 in the file. */
    uint64_t getDataStartInFile() const noexcept { return dataStart; }

    /** The mapped bytes of frame `frame` (which must be below getMappedFrames()). */
    const uint8_t* getFrame (int64_t frame) const noexcept
    {
        return firstFrame + (uint64_t) frame * (uint64_t) format.getBytesPerFrame();
    }

    /** Converts numFrames frames from startFrame into the destinations (sampleConversion::toFloat);
        the range must lie within the mapped frames. */
    void read (float* const* destinations, int numDestinations, int64_t startFrame, int numFrames) const noexcept;

    /** The mapped bytes the calling thread's last read converted: [end - bytes, end). */
    struct ReadTrail
    {
        const uint8_t* end = nullptr; ///< null before the thread's first read
        size_t bytes = 0;
    };

    /** Where the calling thread's last read (of any file) ended, so that a reader that reads
        on from there block after block can have those bytes loading before it asks for them.
        The addresses are only for prefetching: the mapping may be gone by then. Any thread. */
    static ReadTrail lastReadOnThisThread() noexcept;

    /** The file at the path opened for reads at offsets (platform::ReadOnlyFile), when it
        still holds the mapped samples: its size covers them and their first and last bytes
        are the same. Null otherwise (the file was replaced since it was mapped, or cannot be
        opened): the mapping is then the only source. Reads a few KiB of each. */
    std::unique_ptr<platform::ReadOnlyFile> openMatchingFile (const juce::File& file) const;

private:
    MappedSamples() = default;

    const uint8_t* firstFrame = nullptr;
    int64_t mappedFrames = 0;
    uint64_t dataStart = 0;
    sampleConversion::PcmFormat format;
};
