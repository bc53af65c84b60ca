#pragma once

#include "Audio/CaptureRing.h"
#include "Audio/IAudioWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

/** The capture of one track being recorded, streamed to disk while it is recorded, so a
    take may be of any length and a crash loses at most its last second.

    The track's node pushes each block it receives into a ring of fixed size (the capacity,
    allocated and cleared at construction). Once streaming has started, a writer thread of
    the recorder writes the ring out to the take's temporary file as it fills and, about
    once a second (a second of audio, or a second of time with audio pending), makes what it
    wrote durable and rewrites the WAV header's sizes to cover it. finish writes the rest
    and renames the complete file into place.

    When the writer falls behind by more than the ring holds, the blocks that do not fit are
    dropped and written as silence, so the take keeps its length and its order; the writer
    thread counts the loss and logs "Recorder lost <n> samples of <take file>", and the
    take reports itself incomplete.

    Threads: constructed, started, finished and destroyed on the message thread; pushBuffer
    on the render worker (no allocation, no lock) while the recorder is attached to a node;
    the counts from any thread.
*/
class Recorder
{
public:
    /** A cleared ring of that many channels (at least 1) and samples (at least 1) for audio
        at the rate. writer is where the take goes; null means a 16-bit WAV file
        (WavAudioWriter), written beside the take as "<take>.tmp" and renamed onto it. */
    Recorder (int numChannels, int64_t capacitySamples, double sampleRate,
              std::unique_ptr<IAudioWriter> writer = nullptr);

    /** Stops the writer thread. A take that was started and not finished is discarded. */
    ~Recorder();

    //==============================================================================
    /** Starts the take at the file: the writer opens it and the writer thread begins to
        stream. False (and nothing streamed) when the writer cannot start or the take was
        already started. */
    bool startStreaming (const juce::File& takeFile);

    /** Appends the first numSamples samples of the source's channels (as many as both have;
        the others are silent, as is a source marked clear). Nothing for a count of 0 or
        less. Render thread: lock-free, no allocation. */
    void pushBuffer (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Ends the take: the writer thread writes everything pushed so far and stops, then the
        file is completed and put in place. False when nothing was pushed (the take is
        discarded), when no take was started, or when a write or the completion failed (a
        temporary file written so far is left for recovery). No block may be pushed once
        this is called. Message thread; blocking I/O. */
    bool finish();

    //==============================================================================
    /** Samples handed to the recorder so far (the length of the take, lost ones included). */
    int64_t getWritePosition() const noexcept { return ring.getPushedSamples(); }

    /** Samples written to the writer so far, silence for lost ones included. */
    int64_t getSamplesWritten() const noexcept { return samplesWritten.load (std::memory_order_acquire); }

    /** Samples the header of the file on disk covers: what a crash now would leave. */
    int64_t getSamplesMadeDurable() const noexcept { return samplesMadeDurable.load (std::memory_order_acquire); }

    /** Samples dropped because the writer fell behind, written as silence; counted by the
        writer thread. */
    int64_t getLostSamples() const noexcept { return lostSamples.load (std::memory_order_acquire); }

    /** True when the take lost samples (see getLostSamples) or a write failed. */
    bool isIncomplete() const noexcept { return getLostSamples() > 0 || writeFailed.load (std::memory_order_acquire); }

    int getNumChannels() const noexcept { return ring.getNumChannels(); }
    int64_t getCapacity() const noexcept { return ring.getCapacity(); }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Pushed samples the writer thread has not taken yet. Any thread. */
    int64_t getUnwrittenSamples() const noexcept { return ring.getUnreadSamples(); }

    /** At most this many samples per channel go to the writer in one write. */
    static constexpr int maxSamplesPerWrite = 8192;

private:
    //==============================================================================
    void runWriter();
    /** Writes what the ring holds, and the silence of a gap behind it. */
    void writeAvailable();
    void writeSamples (const juce::AudioBuffer<float>& source, int numSamples);
    void makeWrittenDurable();

    CaptureRing ring;
    double sampleRate = 0.0;
    std::unique_ptr<IAudioWriter> writer;
    juce::File takeFile;
    juce::AudioBuffer<float> silence; ///< the writer thread's source for lost samples

    std::thread writerThread;
    std::mutex wakeMutex; ///< the message thread and the writer thread only
    std::condition_variable wake;
    bool stopRequested = false; ///< guarded by wakeMutex
    bool started = false;

    std::atomic<int64_t> samplesWritten {0};
    std::atomic<int64_t> samplesMadeDurable {0};
    std::atomic<int64_t> lostSamples {0};
    std::atomic<bool> writeFailed {false};
    std::chrono::steady_clock::time_point lastMadeDurable; ///< writer thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Recorder)
};
