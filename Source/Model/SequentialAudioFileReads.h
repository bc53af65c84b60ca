#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

class AudioFile;

/** Buffered reads for a thread that scans audio files forward, such as an offline render.

    While an object lives, AudioFile::read and readInto on the thread that made it read the
    files whose samples are mapped (AudioFile::getMappedSamples) by copying a window of the
    file from the page cache (pread into a buffer reused per file) that moves forward with the
    reads, instead of through the file's memory mapping: faulting a fresh mapping in page by page
    costs several times more than copying the same bytes. The values are the same: both
    convert the same bytes, and a file whose bytes at its path no longer match its mapping
    (replaced since it was opened) keeps being read from the mapping.

    Made and destroyed on the thread it serves; objects nest. Never on the render worker or
    the device thread, which must not do file I/O. Holds an open file and a 256 KiB buffer per
    file read while it lives.
*/
class SequentialAudioFileReads
{
public:
    SequentialAudioFileReads();
    ~SequentialAudioFileReads();

    /** The innermost object made on the calling thread, or null. */
    static SequentialAudioFileReads* getForThisThread() noexcept;

    /** Converts numFrames frames of the file from startFrame into the destinations, as
        MappedSamples::read does; the range must lie within the file's mapped frames. False,
        having written nothing, when the file cannot be read this way: the caller then reads
        its mapping. */
    bool read (const AudioFile& file, float* const* destinations, int numDestinations, int64_t startFrame,
               int numFrames);

    /** The size of each file's window in bytes. */
    static constexpr size_t windowBytes = 256 * 1024;

private:
    struct Window;

    Window& windowFor (const AudioFile& file);

    SequentialAudioFileReads* outer;
    std::unordered_map<const AudioFile*, std::unique_ptr<Window>> windows;

    JUCE_DECLARE_NON_COPYABLE (SequentialAudioFileReads)
};
