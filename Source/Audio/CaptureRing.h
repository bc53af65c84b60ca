#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

/** A fixed block of audio memory used as a ring between one producer (the render thread,
    pushing what a track's node receives) and one consumer (the thread that writes the take
    to disk). Allocated and cleared at construction; neither side allocates or locks.

    When the consumer falls behind and a block does not fit, the block is dropped and a gap
    opens; the producer then drops every block until the consumer has written out all the
    audio before the gap and taken the gap. The consumer writes the gap as silence, so the
    stream keeps its length and nothing after a gap is written before it.

    Threads: push and getPushedSamples on the producer; the reading functions on one
    consumer thread; the counts may be read from any thread.
*/
class CaptureRing
{
public:
    /** A cleared ring of that many channels (at least 1) and samples (at least 1). */
    CaptureRing (int numChannels, int64_t capacitySamples);

    int getNumChannels() const noexcept { return storage.getNumChannels(); }
    int64_t getCapacity() const noexcept { return (int64_t) storage.getNumSamples(); }

    //==============================================================================
    /** Producer, lock-free, no allocation: appends the first numSamples samples of the
        source's channels (as many as both have; the ring's other channels get silence, as
        does every channel for a source marked clear). Nothing for a count of 0 or less. */
    void push (const juce::AudioBuffer<float>& source, int numSamples) noexcept;

    /** Every sample handed to push so far, dropped ones included: the stream's length. */
    int64_t getPushedSamples() const noexcept { return pushed.load (std::memory_order_acquire); }

    //==============================================================================
    /** Consumer: the part of the readable audio that lies in one piece of the ring, at most
        maxSamples long: its first sample's index in the ring and its length (0 when nothing
        is waiting). */
    struct Region
    {
        int start = 0;
        int numSamples = 0;
    };
    Region nextReadableRegion (int maxSamples) const noexcept;

    /** Consumer: hands the first numSamples readable samples back to the producer. */
    void release (int numSamples) noexcept;

    /** Consumer, once everything readable is released: the samples dropped at this point of
        the stream, which closes the gap (0 when none). */
    int64_t takeGap() noexcept;

    /** Consumer: true when a gap is open. The audio readable now lies before it. */
    bool hasOpenGap() const noexcept { return openGap.load (std::memory_order_acquire) > 0; }

    /** Consumer: the region's samples, referred to where they lie in the ring. */
    juce::AudioBuffer<float> view (Region region) const;

    /** Samples in the ring not yet released by the consumer. Any thread. */
    int64_t getUnreadSamples() const noexcept;

private:
    //==============================================================================
    juce::AudioBuffer<float> storage;
    /** The storage's channels, taken once: neither side touches the buffer object itself. */
    float* const* channels = nullptr;
    std::atomic<int64_t> stored {0};   ///< samples put into the ring (producer)
    std::atomic<int64_t> released {0}; ///< samples the consumer is done with
    std::atomic<int64_t> openGap {0};  ///< samples dropped after the last stored one, not yet taken
    std::atomic<int64_t> pushed {0};   ///< everything handed to push (producer)

    static_assert (std::atomic<int64_t>::is_always_lock_free, "the render thread must not lock");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureRing)
};
