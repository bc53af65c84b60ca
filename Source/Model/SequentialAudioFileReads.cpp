#include "Model/SequentialAudioFileReads.h"

#include "Model/AudioFile.h"
#include "Platform/FileAccess.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
thread_local SequentialAudioFileReads* innermostOnThisThread = nullptr;
} // namespace

// Named, not anonymous: the reader's own Window holds these blocks, and a type with linkage
// must not hold a type without.
namespace sequentialReadAhead
{
enum class BlockState : uint8_t
{
    empty,  // holds nothing
    queued, // waits in the queue for a thread
    busy,   // a thread reads and converts it
    ready,  // holds its frames
    failed  // its bytes could not be read
};

/** One block of a file read ahead: its frames converted, channel after channel. Its range and
    state change under ReadAhead::mutex; its samples belong to the thread that set it busy
    until it is ready, then to the reading thread. */
struct AheadBlock
{
    std::vector<float> samples;
    int64_t firstFrame = -1;
    int frameCount = 0;
    BlockState state = BlockState::empty;
};
} // namespace sequentialReadAhead

using sequentialReadAhead::AheadBlock;
using sequentialReadAhead::BlockState;

struct SequentialAudioFileReads::Window
{
    juce::String fileId; // the AudioFile this window belongs to, in case its address is reused
    std::unique_ptr<platform::ReadOnlyFile> file; // null: read the mapping
    std::vector<uint8_t> bytes;
    int64_t firstFrame = 0;
    int64_t frameCount = 0;

    // What the read-ahead threads need, so that they never touch the AudioFile.
    sampleConversion::PcmFormat format;
    uint64_t dataStart = 0;
    int64_t mappedFrames = 0;
    int framesPerBlock = 0;
    bool aheadFailed = false;
    std::array<AheadBlock, readAheadBlocks> ahead;
};

struct SequentialAudioFileReads::ReadAhead
{
    std::mutex mutex;
    std::condition_variable workToDo, workDone;
    std::deque<std::pair<Window*, AheadBlock*>> queue;
    bool stopping = false;
    std::vector<std::thread> threads;

    explicit ReadAhead (int threadCount)
    {
        for (int i = 0; i < threadCount; ++i)
            threads.emplace_back ([this] { work(); });
    }

    ~ReadAhead()
    {
        {
            const std::scoped_lock lock (mutex);
            stopping = true;
        }
        workToDo.notify_all();
        for (auto& thread : threads)
            thread.join();
    }

    void work()
    {
        std::vector<uint8_t> bytes;
        std::unique_lock lock (mutex);

        for (;;)
        {
            workToDo.wait (lock, [this] { return stopping || ! queue.empty(); });
            if (stopping)
                return;

            const auto [window, block] = queue.front();
            queue.pop_front();
            block->state = BlockState::busy;
            const auto first = block->firstFrame;
            const auto count = block->frameCount;
            lock.unlock();

            const auto ok = fill (*window, *block, first, count, bytes);

            lock.lock();
            block->state = ok ? BlockState::ready : BlockState::failed;
            workDone.notify_all();
        }
    }

    static bool fill (const Window& window, AheadBlock& block, int64_t first, int count, std::vector<uint8_t>& bytes)
    {
        const auto bytesPerFrame = (size_t) window.format.getBytesPerFrame();
        bytes.resize ((size_t) count * bytesPerFrame);
        if (! window.file->readAt (window.dataStart + (uint64_t) first * bytesPerFrame, bytes.data(), bytes.size()))
            return false;

        float* destinations[64] = {};
        const auto channels = std::min (window.format.numChannels, (int) std::size (destinations));
        block.samples.resize ((size_t) channels * (size_t) window.framesPerBlock);
        for (int c = 0; c < channels; ++c)
            destinations[c] = block.samples.data() + (size_t) c * (size_t) window.framesPerBlock;
        sampleConversion::toFloat (bytes.data(), window.format, destinations, channels, count);
        return true;
    }

    /** Points the block at the frames from first and queues it, unless a thread is on it. */
    void schedule (Window& window, AheadBlock& block, int64_t first, bool needed)
    {
        if (block.state == BlockState::busy)
            return;

        const auto wasQueued = block.state == BlockState::queued;
        block.firstFrame = first;
        block.frameCount = (int) std::min<int64_t> (window.framesPerBlock, window.mappedFrames - first);
        block.state = BlockState::queued;

        if (wasQueued)
        {
            if (! needed)
                return;
            // Needed now: ahead of the blocks that are only wanted later.
            queue.erase (std::find (queue.begin(), queue.end(), std::pair {&window, &block}));
        }

        if (needed)
            queue.emplace_front (&window, &block);
        else
            queue.emplace_back (&window, &block);
        workToDo.notify_one();
    }

    /** Takes the window's blocks out of the queue and waits until no thread is on one. */
    void retire (Window& window)
    {
        std::unique_lock lock (mutex);
        queue.erase (std::remove_if (queue.begin(), queue.end(), [&window] (const auto& e) { return e.first == &window; }),
                     queue.end());
        for (auto& block : window.ahead)
        {
            if (block.state == BlockState::queued)
                block.state = BlockState::empty;
            workDone.wait (lock, [&block] { return block.state != BlockState::busy; });
        }
    }
};

SequentialAudioFileReads::SequentialAudioFileReads() : SequentialAudioFileReads (0)
{
}

SequentialAudioFileReads::SequentialAudioFileReads (int readAheadThreads) : outer (innermostOnThisThread)
{
    if (readAheadThreads > 0)
        readAhead = std::make_unique<ReadAhead> (readAheadThreads);
    innermostOnThisThread = this;
}

SequentialAudioFileReads::~SequentialAudioFileReads()
{
    jassert (innermostOnThisThread == this);
    innermostOnThisThread = outer;
    readAhead.reset(); // before the windows its threads fill
}

int SequentialAudioFileReads::readAheadThreadsForOfflineJobs() noexcept
{
    return std::clamp ((int) std::thread::hardware_concurrency() - 1, 1, 3);
}

SequentialAudioFileReads* SequentialAudioFileReads::getForThisThread() noexcept
{
    return innermostOnThisThread;
}

SequentialAudioFileReads::Window& SequentialAudioFileReads::windowFor (const AudioFile& audioFile)
{
    auto& window = windows[&audioFile];
    if (window != nullptr && window->fileId == audioFile.getId())
        return *window;

    if (window != nullptr && readAhead != nullptr)
        readAhead->retire (*window);

    window = std::make_unique<Window>();
    window->fileId = audioFile.getId();

    if (const auto* samples = audioFile.getMappedSamples();
        samples != nullptr && samples->getFormat().getBytesPerFrame() <= (int) windowBytes)
    {
        if (auto file = samples->openMatchingFile (juce::File (audioFile.getFilePath())))
        {
            window->file = std::move (file);
            window->format = samples->getFormat();
            window->dataStart = samples->getDataStartInFile();
            window->mappedFrames = samples->getMappedFrames();
            window->framesPerBlock = std::max (1, readAheadBlockFloats / std::max (1, window->format.numChannels));
            if (readAhead == nullptr)
                window->bytes.resize (windowBytes);
        }
    }
    return *window;
}

bool SequentialAudioFileReads::read (const AudioFile& audioFile, float* const* destinations, int numDestinations,
                                     int64_t startFrame, int numFrames)
{
    const auto* samples = audioFile.getMappedSamples();
    if (samples == nullptr || startFrame < 0 || numFrames < 0 || startFrame + numFrames > samples->getMappedFrames())
        return false;

    auto& window = windowFor (audioFile);
    if (window.file == nullptr)
        return false;

    // Per channel, where the next converted frame goes.
    float* cursor[64] = {};
    const auto channels = std::min ({numDestinations, samples->getFormat().numChannels, (int) std::size (cursor)});
    std::copy (destinations, destinations + channels, cursor);

    if (readAhead != nullptr)
        return readFromBlocksAhead (window, cursor, channels, startFrame, startFrame + numFrames);
    return readFromWindow (window, cursor, channels, startFrame, startFrame + numFrames);
}

bool SequentialAudioFileReads::readFromWindow (Window& window, float** cursor, int channels, int64_t frame,
                                               int64_t end)
{
    const auto bytesPerFrame = window.format.getBytesPerFrame();
    const auto capacity = (int64_t) (window.bytes.size() / (size_t) bytesPerFrame);

    while (frame < end)
    {
        if (frame < window.firstFrame || frame >= window.firstFrame + window.frameCount)
        {
            const auto count = std::min (capacity, window.mappedFrames - frame);
            if (! window.file->readAt (window.dataStart + (uint64_t) frame * (uint64_t) bytesPerFrame,
                                       window.bytes.data(), (size_t) count * (size_t) bytesPerFrame))
            {
                // The mapping then reads the whole range again, over what was written.
                window.file.reset();
                window.frameCount = 0;
                return false;
            }
            window.firstFrame = frame;
            window.frameCount = count;
        }

        const auto n = (int) (std::min (end, window.firstFrame + window.frameCount) - frame);
        const auto* source = window.bytes.data() + (size_t) (frame - window.firstFrame) * (size_t) bytesPerFrame;
        sampleConversion::toFloat (source, window.format, cursor, channels, n);
        for (int c = 0; c < channels; ++c)
            if (cursor[c] != nullptr)
                cursor[c] += n;
        frame += n;
    }
    return true;
}

bool SequentialAudioFileReads::readFromBlocksAhead (Window& window, float** cursor, int channels, int64_t frame,
                                                    int64_t end)
{
    if (window.aheadFailed)
        return false;

    auto& pool = *readAhead;
    const auto framesPerBlock = (int64_t) window.framesPerBlock;

    while (frame < end)
    {
        // Blocks start at multiples of their size, each in a fixed place of the ring, so a
        // forward scan finds the next blocks where the threads already put them.
        const auto blockNumber = frame / framesPerBlock;
        const auto blockStart = blockNumber * framesPerBlock;
        auto& block = window.ahead[(size_t) (blockNumber % readAheadBlocks)];

        {
            std::unique_lock lock (pool.mutex);

            if (block.firstFrame != blockStart || block.state == BlockState::empty)
            {
                // Another range is on it: the thread finishes first.
                pool.workDone.wait (lock, [&block] { return block.state != BlockState::busy; });
                pool.schedule (window, block, blockStart, true);
            }
            else if (block.state == BlockState::queued)
            {
                // Wanted now: ahead of the other files' blocks that are wanted later.
                pool.schedule (window, block, blockStart, true);
            }

            for (int64_t k = 1; k < readAheadBlocks; ++k)
            {
                const auto nextStart = blockStart + k * framesPerBlock;
                if (nextStart >= window.mappedFrames)
                    break;
                auto& next = window.ahead[(size_t) ((blockNumber + k) % readAheadBlocks)];
                if (next.firstFrame != nextStart || next.state == BlockState::empty)
                    pool.schedule (window, next, nextStart, false);
            }

            pool.workDone.wait (lock, [&block]
                                { return block.state == BlockState::ready || block.state == BlockState::failed; });

            if (block.state == BlockState::failed)
            {
                // The mapping then reads the whole range again, over what was written.
                window.aheadFailed = true;
                return false;
            }
        }

        // Ready blocks are changed by this thread only.
        const auto offset = frame - blockStart;
        const auto n = (int) (std::min (end, blockStart + block.frameCount) - frame);
        for (int c = 0; c < channels; ++c)
        {
            if (cursor[c] == nullptr)
                continue;
            const auto* source = block.samples.data() + (size_t) c * (size_t) framesPerBlock + (size_t) offset;
            std::copy (source, source + n, cursor[c]);
            cursor[c] += n;
        }
        frame += n;
    }
    return true;
}
