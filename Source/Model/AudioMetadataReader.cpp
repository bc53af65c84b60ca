/*
 * Moves files from a waiting queue through one worker thread to a callback on the message thread.
 * The worker takes a file, asks the shared cache, opens the file only when the cache has no
 * answer, and puts the result in a second list. An async update then hands that list over in
 * batches. One mutex guards both lists and the flags, and is released while a file is read or the
 * callback runs.
 */
#include "Model/AudioMetadataReader.h"

#include "Model/AudioFileProperties.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <thread>

namespace
{
std::atomic<int64_t> filesOpened {0};
} // namespace

AudioMetadataReader::AudioMetadataReader (std::function<void (const std::vector<Result>&)> callback)
    : onResults (std::move (callback))
{
}

AudioMetadataReader::~AudioMetadataReader()
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        // Set under the mutex, so the worker cannot test its wait condition just before the change
        // and then miss the wake-up.
        stopping = true;
        pending.clear();
    }
    wake.notify_all();
    if (thread != nullptr)
        thread->join();
    // Comes after the join, because until then the worker may still trigger an update.
    cancelPendingUpdate();
}

void AudioMetadataReader::request (std::vector<Request> files)
{
    if (files.empty())
        return;
    {
        const std::lock_guard<std::mutex> guard (mutex);
        for (auto& file : files)
            pending.push_back (std::move (file));
    }
    if (thread == nullptr)
        thread = std::make_unique<std::thread> ([this] { run(); });
    wake.notify_one();
}

void AudioMetadataReader::cancelPending()
{
    const std::lock_guard<std::mutex> guard (mutex);
    pending.clear();
}

bool AudioMetadataReader::isBusy() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return ! pending.empty() || reading || ! done.empty();
}

int64_t AudioMetadataReader::getFilesOpenedCount() noexcept
{
    return filesOpened.load();
}

void AudioMetadataReader::run()
{
    juce::Thread::setCurrentThreadName ("AudioMetadataReader");

    const auto formats = AudioFileProperties::createFormatManager();

    auto& cache = AudioMetadataCache::shared();
    for (;;)
    {
        Request next;
        {
            std::unique_lock<std::mutex> lock (mutex);
            // The flag stays set until the last file's result is in the done list, and is set
            // again in the same locked step that takes the next file, so isBusy sees no gap.
            reading = false;
            wake.wait (lock, [this] { return stopping || ! pending.empty(); });
            if (stopping)
                return;
            next = std::move (pending.front());
            pending.pop_front();
            reading = true;
        }

        // Another reader (the other explorer, an earlier window) may have read it meanwhile.
        auto entry = cache.find (next);
        if (! entry.has_value())
        {
            AudioFileProperties properties;
            filesOpened.fetch_add (1);
            const auto read = AudioFileProperties::read (juce::File (next.path), *formats, properties);
            entry = AudioMetadataCache::Entry {};
            if (read.wasOk() && properties.sampleRate > 0.0)
            {
                entry->durationSeconds = properties.getDurationSeconds();
                entry->channels = std::max (0, properties.channels);
            }
            cache.store (next, *entry);
        }

        {
            const std::lock_guard<std::mutex> guard (mutex);
            done.push_back ({std::move (next), *entry});
        }
        triggerAsyncUpdate();
    }
}

void AudioMetadataReader::handleAsyncUpdate()
{
    std::vector<Result> batch;
    bool more = false;
    {
        const std::lock_guard<std::mutex> guard (mutex);
        const auto count = std::min (done.size(), maxResultsPerDelivery);
        batch.assign (std::make_move_iterator (done.begin()), std::make_move_iterator (done.begin() + (long) count));
        done.erase (done.begin(), done.begin() + (long) count);
        more = ! done.empty();
    }
    // Posts another update instead of looping, which lets other messages in between batches: 600
    // waiting results go out as 256, 256 and 88.
    if (more)
        triggerAsyncUpdate();
    // The mutex is free here, so the callback may call request or cancelPending without a
    // deadlock.
    if (onResults && ! batch.empty())
        onResults (batch);
}
