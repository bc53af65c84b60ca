#pragma once

#include "Model/AudioFile.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

/** Prepares audio files for a view on a thread of its own (AudioFile::prepare: the file's
    checks, and its peak file found or built), so that the view's AudioFile::get on the
    message thread only maps the file and takes the peaks. One file at a time: a new request
    replaces one still waiting, and only the newest request's result is delivered.

    Threads: everything public on the message thread, where the result arrives too. */
class AudioFilePreparer final : private juce::AsyncUpdater
{
public:
    /** The file and what preparing it found; the peaks in it stay open while the
        preparation is kept. */
    using Callback = std::function<void (const juce::File&, AudioFile::Preparation&&)>;

    explicit AudioFilePreparer (Callback onPrepared);
    /** Waits for the file being prepared (a peak build runs to its end). */
    ~AudioFilePreparer() override;

    /** Prepares the file; the result of any earlier request is no longer delivered. */
    void prepare (const juce::File& file);
    /** No result of an earlier request is delivered. */
    void cancel();
    /** True from a request until its result is delivered or cancelled. */
    bool isBusy() const;

private:
    void run();
    void handleAsyncUpdate() override;

    Callback onPrepared;

    mutable std::mutex mutex; // guards the fields below
    std::condition_variable wake;
    std::optional<juce::File> waiting;
    uint64_t newestRequest = 0;
    uint64_t waitingRequest = 0;
    bool preparing = false;
    std::optional<std::pair<juce::File, AudioFile::Preparation>> result;
    uint64_t resultRequest = 0;
    bool stopping = false;

    std::unique_ptr<std::thread> thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFilePreparer)
};
