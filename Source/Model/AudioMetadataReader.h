#pragma once

#include "Model/AudioMetadataCache.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace juce
{
class AudioFormatManager;
}

/** Reads the duration and channel count of audio files on a thread of its own, so that a
    file browser lists a folder at once and fills those cells as they arrive. Each file goes
    through AudioFileProperties (the media layer's checks, with its formats); every result is
    stored in the process's AudioMetadataCache before it is delivered.

    Threads: construction, request, cancelPending and destruction on the message thread; the
    results are delivered there too, in batches. The reading thread starts on the first
    request. */
class AudioMetadataReader final : private juce::AsyncUpdater
{
public:
    /** A file as its listing saw it (the cache key). */
    using Request = AudioMetadataCache::Key;

    struct Result
    {
        AudioMetadataCache::Key key;
        AudioMetadataCache::Entry entry;
    };

    /** Results go to the callback on the message thread, at most maxResultsPerDelivery at a
        time, so that no delivery holds the message thread long. */
    explicit AudioMetadataReader (std::function<void (const std::vector<Result>&)> onResults);

    /** Stops the thread after the file it is reading; undelivered results are dropped. */
    ~AudioMetadataReader() override;

    /** Queues the files after those already waiting. */
    void request (std::vector<Request> files);

    /** Drops the files still waiting (the one being read finishes and is delivered). */
    void cancelPending();

    /** True while files wait, one is being read or results wait for delivery. */
    bool isBusy() const;

    /** Files opened for their properties by every reader of the process so far. */
    static int64_t getFilesOpenedCount() noexcept;

    static constexpr size_t maxResultsPerDelivery = 256;

private:
    void run();
    void handleAsyncUpdate() override;

    std::function<void (const std::vector<Result>&)> onResults;

    mutable std::mutex mutex; // guards everything below but the thread itself
    std::condition_variable wake;
    std::deque<Request> pending;
    std::vector<Result> done;
    bool reading = false;
    bool stopping = false;

    std::unique_ptr<std::thread> thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMetadataReader)
};
