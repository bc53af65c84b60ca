#include "Model/SequentialAudioFileReads.h"

#include "Model/AudioFile.h"
#include "Platform/FileAccess.h"
#include "Platform/LargePageMemory.h"
#include "Platform/ThreadPriority.h"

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

/** One block of a file read ahead: its frames converted, channel after channel, into its
    part of the scan's ring. Its range and state change under ReadAhead::mutex; its samples
    belong to the thread that set it busy until it is ready, then to the reading thread. */
struct AheadBlock
{
    enum class State : uint8_t
    {
        empty,  // holds nothing
        queued, // waits in the queue for a thread
        busy,   // a thread reads and converts it
        ready,  // holds its frames
        failed  // its bytes could not be read
    };

    float* samples = nullptr;
    int64_t firstFrame = -1;
    int frameCount = 0;
    State state = State::empty;
};

/** One scan of a file: where it reads, and what it holds. */
struct SequentialAudioFileReads::Window
{
    std::unique_ptr<platform::ReadOnlyFile> file; // null: read the mapping
    std::unique_ptr<uint8_t[]> bytes;             // windowBytes, without read-ahead
    int64_t firstFrame = 0;
    int64_t frameCount = 0;

    // What the read-ahead threads need, so that they never touch the AudioFile.
    sampleConversion::PcmFormat format;
    uint64_t dataStart = 0;
    int64_t mappedFrames = 0;
    int framesPerBlock = 0;
    bool aheadFailed = false;
    float* ring = nullptr; // readAheadBlocks blocks of readAheadBlockFloats floats
    std::array<AheadBlock, readAheadBlocks> ahead;

    // Which read this scan serves: the one that goes on from where it stopped.
    int64_t nextFrame = 0;
    uint64_t lastUse = 0;

    /** How far from where the last read stopped a read still belongs to this scan. */
    int64_t reach() const noexcept
    {
        if (ring != nullptr)
            return (int64_t) framesPerBlock * readAheadBlocks;
        return (int64_t) (windowBytes / (size_t) std::max (1, format.getBytesPerFrame()));
    }
};

/** The scans of one file. */
struct SequentialAudioFileReads::FileScans
{
    juce::String fileId; // the AudioFile they belong to, in case its address is reused
    std::vector<std::unique_ptr<Window>> scans;
};

struct SequentialAudioFileReads::ReadAhead
{
    std::mutex mutex;
    std::condition_variable workToDo, workDone;
    std::deque<std::pair<Window*, AheadBlock*>> queue;
    bool stopping = false;
    std::vector<std::thread> threads;
    std::vector<uint8_t> readerBytes; // the reading thread's, for the blocks it converts itself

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
            block->state = AheadBlock::State::busy;
            const auto first = block->firstFrame;
            const auto count = block->frameCount;
            lock.unlock();

            const auto ok = fill (*window, *block, first, count, bytes);

            lock.lock();
            block->state = ok ? AheadBlock::State::ready : AheadBlock::State::failed;
            workDone.notify_all();
        }
    }

    static bool fill (const Window& window, const AheadBlock& block, int64_t first, int count,
                      std::vector<uint8_t>& bytes)
    {
        const auto bytesPerFrame = (size_t) window.format.getBytesPerFrame();
        bytes.resize ((size_t) count * bytesPerFrame);
        if (! window.file->readAt (window.dataStart + (uint64_t) first * bytesPerFrame, bytes.data(), bytes.size()))
            return false;

        float* destinations[64] = {};
        const auto channels = std::min (window.format.numChannels, (int) std::size (destinations));
        for (int c = 0; c < channels; ++c)
            destinations[c] = block.samples + (size_t) c * (size_t) window.framesPerBlock;
        sampleConversion::toFloat (bytes.data(), window.format, destinations, channels, count);
        return true;
    }

    /** Points the block at the frames from first and queues it, unless a thread is on it. */
    void schedule (Window& window, AheadBlock& block, int64_t first, bool needed)
    {
        if (block.state == AheadBlock::State::busy)
            return;

        const auto wasQueued = block.state == AheadBlock::State::queued;
        block.firstFrame = first;
        block.frameCount = (int) std::min<int64_t> (window.framesPerBlock, window.mappedFrames - first);
        block.state = AheadBlock::State::queued;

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

    /** The block that holds the frame, converted, with the blocks after it queued; null when
        its bytes could not be read. Blocks start at multiples of their size, each in a fixed
        place of the ring, so a forward scan finds the next blocks where the threads already
        put them. Ready blocks are changed by the reading thread only. */
    AheadBlock* readyBlockHolding (Window& window, int64_t frame)
    {
        const auto framesPerBlock = (int64_t) window.framesPerBlock;
        const auto blockNumber = frame / framesPerBlock;
        const auto blockStart = blockNumber * framesPerBlock;
        auto& block = window.ahead[(size_t) (blockNumber % readAheadBlocks)];

        std::unique_lock lock (mutex);

        if (block.firstFrame != blockStart || block.state == AheadBlock::State::empty)
        {
            // Another range is on it: the thread finishes first.
            workDone.wait (lock, [&block] { return block.state != AheadBlock::State::busy; });
            schedule (window, block, blockStart, true);
        }
        else if (block.state == AheadBlock::State::queued)
        {
            // Wanted now: ahead of the other files' blocks that are wanted later.
            schedule (window, block, blockStart, true);
        }

        for (int64_t k = 1; k < readAheadBlocks; ++k)
        {
            const auto nextStart = blockStart + k * framesPerBlock;
            if (nextStart >= window.mappedFrames)
                break;
            auto& next = window.ahead[(size_t) ((blockNumber + k) % readAheadBlocks)];
            if (next.firstFrame != nextStart || next.state == AheadBlock::State::empty)
                schedule (window, next, nextStart, false);
        }

        if (block.state == AheadBlock::State::queued)
        {
            // No thread has taken it yet (they may all be busy, or waiting for a core): the
            // reading thread converts it itself rather than wait for one.
            queue.erase (std::find (queue.begin(), queue.end(), std::pair {&window, &block}));
            block.state = AheadBlock::State::busy;
            const auto count = block.frameCount;
            lock.unlock();
            const auto ok = fill (window, block, blockStart, count, readerBytes);
            lock.lock();
            block.state = ok ? AheadBlock::State::ready : AheadBlock::State::failed;
        }

        workDone.wait (lock, [&block]
                       { return block.state == AheadBlock::State::ready || block.state == AheadBlock::State::failed; });
        return block.state == AheadBlock::State::ready ? &block : nullptr;
    }

    /** Takes the window's blocks out of the queue and waits until no thread is on one. */
    void retire (Window& window)
    {
        std::unique_lock lock (mutex);
        queue.erase (std::remove_if (queue.begin(), queue.end(), [&window] (const auto& e) { return e.first == &window; }),
                     queue.end());
        for (auto& block : window.ahead)
        {
            if (block.state == AheadBlock::State::queued)
                block.state = AheadBlock::State::empty;
            workDone.wait (lock, [&block] { return block.state != AheadBlock::State::busy; });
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
    // Threads on the job's own core would only take turns with it.
    return std::clamp (platform::getCoresAvailableToCurrentThread() - 1, 0, 3);
}

SequentialAudioFileReads* SequentialAudioFileReads::getForThisThread() noexcept
{
    return innermostOnThisThread;
}

//==============================================================================
namespace
{
constexpr size_t ringFloats =
    (size_t) SequentialAudioFileReads::readAheadBlocks * (size_t) SequentialAudioFileReads::readAheadBlockFloats;

/** The same file object: the same id. An id shared with the window (the same text in memory)
    settles it without comparing the text. */
bool isSameFile (const juce::String& a, const juce::String& b) noexcept
{
    return a.getCharPointer() == b.getCharPointer() || a == b;
}
} // namespace

float* SequentialAudioFileReads::takeRing()
{
    if (freeRings.empty())
    {
        if (auto memory = platform::LargePageMemory::allocate (platform::LargePageMemory::granularity))
        {
            auto* floats = static_cast<float*> (memory->getData());
            for (size_t i = 0; (i + 1) * ringFloats * sizeof (float) <= memory->getSize(); ++i)
                freeRings.push_back (floats + i * ringFloats);
            ringMemory.push_back (std::move (memory));
        }
        else
        {
            ringFallbacks.push_back (std::make_unique_for_overwrite<float[]> (ringFloats));
            freeRings.push_back (ringFallbacks.back().get());
        }
    }

    auto* ring = freeRings.back();
    freeRings.pop_back();
    return ring;
}

std::unique_ptr<SequentialAudioFileReads::Window> SequentialAudioFileReads::makeWindow (const AudioFile& audioFile)
{
    auto window = std::make_unique<Window>();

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
            if (readAhead != nullptr)
            {
                window->ring = takeRing();
                for (size_t k = 0; k < window->ahead.size(); ++k)
                    window->ahead[k].samples = window->ring + k * (size_t) readAheadBlockFloats;
            }
            else
            {
                // Filled by every read before it is used: not zeroed.
                window->bytes = std::make_unique_for_overwrite<uint8_t[]> (windowBytes);
            }
        }
    }
    return window;
}

SequentialAudioFileReads::Window* SequentialAudioFileReads::windowFor (const AudioFile& audioFile, int64_t frame)
{
    auto& entry = files[&audioFile];
    if (entry != nullptr && ! isSameFile (entry->fileId, audioFile.getId()))
    {
        for (auto& scan : entry->scans)
        {
            if (readAhead != nullptr)
                readAhead->retire (*scan);
            if (scan->ring != nullptr)
                freeRings.push_back (scan->ring);
        }
        entry.reset();
    }

    if (entry == nullptr)
    {
        entry = std::make_unique<FileScans>();
        entry->fileId = audioFile.getId();
    }

    auto& scans = entry->scans;
    if (! scans.empty() && scans.front()->file == nullptr)
        return scans.front().get(); // this file is read through its mapping wherever it is read

    // The scan this read goes on with; a new one for a new place, or else the one used longest ago.
    Window* scan = nullptr;
    for (auto& candidate : scans)
        if (frame >= candidate->nextFrame - candidate->reach() && frame < candidate->nextFrame + candidate->reach())
            scan = candidate.get();

    if (scan == nullptr && (int) scans.size() < maxScansPerFile)
    {
        scans.push_back (makeWindow (audioFile));
        scan = scans.back().get();
    }

    if (scan == nullptr)
        scan = std::min_element (scans.begin(), scans.end(),
                                 [] (const auto& a, const auto& b) { return a->lastUse < b->lastUse; })
                   ->get();

    scan->lastUse = ++readCount;
    return scan;
}

bool SequentialAudioFileReads::read (const AudioFile& audioFile, float* const* destinations, int numDestinations,
                                     int64_t startFrame, int numFrames)
{
    const auto* samples = audioFile.getMappedSamples();
    if (samples == nullptr || startFrame < 0 || numFrames < 0 || startFrame + numFrames > samples->getMappedFrames())
        return false;

    auto& window = *windowFor (audioFile, startFrame);
    if (window.file == nullptr)
        return false;

    // Per channel, where the next converted frame goes.
    float* cursor[64] = {};
    const auto channels = std::min ({numDestinations, samples->getFormat().numChannels, (int) std::size (cursor)});
    std::copy (destinations, destinations + channels, cursor);

    const auto end = startFrame + numFrames;
    const auto done = readAhead != nullptr ? readFromBlocksAhead (window, cursor, channels, startFrame, end)
                                           : readFromWindow (window, cursor, channels, startFrame, end);
    if (done)
        window.nextFrame = end;
    return done;
}

int SequentialAudioFileReads::view (const AudioFile& audioFile, int64_t startFrame, int numFrames,
                                    const float** channels, int numChannels)
{
    const auto* samples = audioFile.getMappedSamples();
    if (readAhead == nullptr || samples == nullptr || startFrame < 0 || numFrames <= 0 ||
        startFrame + numFrames > samples->getMappedFrames())
        return 0;

    auto& window = *windowFor (audioFile, startFrame);
    if (window.file == nullptr || window.aheadFailed)
        return 0;

    const auto* block = readAhead->readyBlockHolding (window, startFrame);
    if (block == nullptr)
    {
        window.aheadFailed = true;
        return 0;
    }

    const auto offset = (size_t) (startFrame - block->firstFrame);
    const auto n = (int) std::min<int64_t> (numFrames, block->firstFrame + block->frameCount - startFrame);
    const auto count = std::min ({numChannels, window.format.numChannels, 64});
    for (int c = 0; c < count; ++c)
        channels[c] = block->samples + (size_t) c * (size_t) window.framesPerBlock + offset;

    window.nextFrame = startFrame + n;
    return n;
}

bool SequentialAudioFileReads::readFromWindow (Window& window, float** cursor, int channels, int64_t frame,
                                               int64_t end)
{
    const auto bytesPerFrame = window.format.getBytesPerFrame();
    const auto capacity = (int64_t) (windowBytes / (size_t) bytesPerFrame);

    while (frame < end)
    {
        if (frame < window.firstFrame || frame >= window.firstFrame + window.frameCount)
        {
            const auto count = std::min (capacity, window.mappedFrames - frame);
            if (! window.file->readAt (window.dataStart + (uint64_t) frame * (uint64_t) bytesPerFrame,
                                       window.bytes.get(), (size_t) count * (size_t) bytesPerFrame))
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
        const auto* source = window.bytes.get() + (size_t) (frame - window.firstFrame) * (size_t) bytesPerFrame;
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

    while (frame < end)
    {
        const auto* block = readAhead->readyBlockHolding (window, frame);
        if (block == nullptr)
        {
            // The mapping then reads the whole range again, over what was written.
            window.aheadFailed = true;
            return false;
        }

        const auto offset = (size_t) (frame - block->firstFrame);
        const auto n = (int) (std::min (end, block->firstFrame + block->frameCount) - frame);
        for (int c = 0; c < channels; ++c)
        {
            if (cursor[c] == nullptr)
                continue;
            const auto* source = block->samples + (size_t) c * (size_t) window.framesPerBlock + offset;
            std::copy (source, source + n, cursor[c]);
            cursor[c] += n;
        }
        frame += n;
    }
    return true;
}
