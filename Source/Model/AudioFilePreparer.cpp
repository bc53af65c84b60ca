/*
 * Prepares audio files on one background thread and hands each result to a callback through JUCE's
 * async update. A newer request replaces the one still waiting, and numbered requests let outdated
 * results be dropped both when the work ends and again at delivery. The mutex guards the state
 * that the caller and the worker share.
 */
#include "Model/AudioFilePreparer.h"

AudioFilePreparer::AudioFilePreparer (Callback callback) : onPrepared (std::move (callback)) {}

AudioFilePreparer::~AudioFilePreparer()
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        stopping = true;
        waiting.reset();
    }
    wake.notify_all();
    if (thread != nullptr)
        thread->join();
    // Comes after the join, since a running worker could still trigger another update.
    cancelPendingUpdate();
}

void AudioFilePreparer::prepare (const juce::File& file)
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        waiting = file;
        // If request 1 is being prepared when this makes the newest 2, run() finds 1 != 2 and
        // discards the first result.
        waitingRequest = ++newestRequest;
    }
    if (thread == nullptr)
        thread = std::make_unique<std::thread> ([this] { run(); });
    wake.notify_one();
}

void AudioFilePreparer::cancel()
{
    const std::lock_guard<std::mutex> guard (mutex);
    waiting.reset();
    // Preparation already under way is not interrupted; the new number makes its result stale.
    ++newestRequest;
    result.reset();
}

bool AudioFilePreparer::isBusy() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return waiting.has_value() || (preparing && waitingRequest == newestRequest)
           || (result.has_value() && resultRequest == newestRequest);
}

void AudioFilePreparer::run()
{
    juce::Thread::setCurrentThreadName ("AudioFilePreparer");
    for (;;)
    {
        juce::File file;
        uint64_t request = 0;
        {
            std::unique_lock<std::mutex> lock (mutex);
            preparing = false;
            wake.wait (lock, [this] { return stopping || waiting.has_value(); });
            if (stopping)
                return;
            file = *waiting;
            request = waitingRequest;
            waiting.reset();
            preparing = true;
        }

        // Runs unlocked, so prepare(), cancel() and isBusy() need not wait for the file work.
        auto prepared = AudioFile::prepare (file);

        {
            const std::lock_guard<std::mutex> guard (mutex);
            if (request != newestRequest)
                continue; // asked for something else meanwhile
            result.emplace (std::move (file), std::move (prepared));
            resultRequest = request;
        }
        triggerAsyncUpdate();
    }
}

void AudioFilePreparer::handleAsyncUpdate()
{
    std::optional<std::pair<juce::File, AudioFile::Preparation>> delivered;
    {
        const std::lock_guard<std::mutex> guard (mutex);
        if (! result.has_value() || resultRequest != newestRequest)
            return;
        delivered = std::move (result);
        result.reset();
    }
    // Called after the lock is released, so the callback may itself call prepare() or cancel().
    if (onPrepared)
        onPrepared (delivered->first, std::move (delivered->second));
}
