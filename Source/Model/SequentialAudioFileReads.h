#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class AudioFile;
namespace platform
{
class LargePageMemory;
}

/** Buffered reads for a thread that scans audio files forward, such as an offline render.

    While an object lives, AudioFile::read and readInto on the thread that made it read the
    files whose samples are mapped (AudioFile::getMappedSamples) by copying a window of the
    file from the page cache (pread into a buffer reused per file) that moves forward with the
    reads, instead of through the file's memory mapping: faulting a fresh mapping in page by page
    costs several times more than copying the same bytes. The values are the same: both
    convert the same bytes, and a file whose bytes at its path no longer match its mapping
    (replaced since it was opened) keeps being read from the mapping.

    With read-ahead threads, those threads read and convert each file's next blocks while the
    thread that made the object works on the current one: it then only copies floats that are
    ready (or waits for the block it needs), or reads them where they lie (view). The values
    are the same, converted from the same bytes. Each scan of a file holds readAheadBlocks
    blocks of readAheadBlockFloats floats (256 KiB); a file read at places far apart (two clips
    of one file) gets a scan per place, at most maxScansPerFile. Destroying the object stops
    the threads after the block each is on.

    Made and destroyed on the thread it serves; objects nest. Never on the render worker or
    the device thread, which must not do file I/O. Holds an open file and a 64 KiB buffer per
    scan while it lives.
*/
class SequentialAudioFileReads
{
public:
    /** Reads on the calling thread only. */
    SequentialAudioFileReads();
    /** Reads ahead on that many threads of its own (none when zero or less). */
    explicit SequentialAudioFileReads (int readAheadThreads);
    ~SequentialAudioFileReads();

    /** The read-ahead threads an offline job uses: the cores the calling thread may run on
        beside its own, at most three; none when it has one core. */
    static int readAheadThreadsForOfflineJobs() noexcept;

    /** The innermost object made on the calling thread, or null. */
    static SequentialAudioFileReads* getForThisThread() noexcept;

    /** Converts numFrames frames of the file from startFrame into the destinations, as
        MappedSamples::read does; the range must lie within the file's mapped frames. False,
        having written nothing, when the file cannot be read this way: the caller then reads
        its mapping. */
    bool read (const AudioFile& file, float* const* destinations, int numDestinations, int64_t startFrame,
               int numFrames);

    /** Where the converted frames from startFrame lie, without copying them: with read-ahead
        threads, sets channels[c] (c below numChannels and the file's channel count) to the
        first frame's sample of channel c and returns how many frames follow it there (at least
        1, at most numFrames); the caller asks again for the rest. 0, having set nothing, when
        the frames cannot be had this way (no read-ahead threads, a failed read, a range outside
        the mapped frames): the caller then reads them. The pointers stay valid until this
        object next reads or views the same file. */
    int view (const AudioFile& file, int64_t startFrame, int numFrames, const float** channels, int numChannels);

    /** The size of each file's window in bytes. Small, so that a mix of dozens of files still
        finds a window in the cache when it converts it after the copy into it (64 files hold
        4 MiB): with windows of 256 KiB most bytes came from memory twice, and a one-core mix
        of 64 files took 30 % longer. */
    static constexpr size_t windowBytes = 64 * 1024;
    /** Blocks read ahead per scan, the one being read included. */
    static constexpr int readAheadBlocks = 4;
    /** Converted samples per block, all channels together. */
    static constexpr int readAheadBlockFloats = 16384;
    /** Places of one file read ahead at the same time. */
    static constexpr int maxScansPerFile = 4;

private:
    struct Window;
    struct FileScans;
    struct ReadAhead;

    Window* windowFor (const AudioFile& file, int64_t frame);
    std::unique_ptr<Window> makeWindow (const AudioFile& file);
    float* takeRing();
    bool readFromWindow (Window& window, float** cursor, int channels, int64_t frame, int64_t end);
    bool readFromBlocksAhead (Window& window, float** cursor, int channels, int64_t frame, int64_t end);

    SequentialAudioFileReads* outer;
    std::unordered_map<const AudioFile*, std::unique_ptr<FileScans>> files;
    uint64_t readCount = 0;
    std::unique_ptr<ReadAhead> readAhead; // null: no read-ahead

    // Ring memory of the scans read ahead, in large pages: many small fresh buffers would
    // cost a page fault each.
    std::vector<std::unique_ptr<platform::LargePageMemory>> ringMemory;
    std::vector<std::unique_ptr<float[]>> ringFallbacks;
    std::vector<float*> freeRings;

    JUCE_DECLARE_NON_COPYABLE (SequentialAudioFileReads)
};
