#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <optional>

// The playback state shared by the message thread, the audio device callback and the
// processing nodes. A plain record of independent atomics: no lock, no listeners. The edit
// creates it first of its members and the model reads it (sample rate, playhead), so it
// lives with the model; the audio engine, which drives it, knows it as `Transport`
// (Audio/Transport.h). Every load and store is sequentially consistent; no two fields can be
// read or written as one, so the operations below rely only on the order of their stores.
// Any thread; lock-free and allocation-free, so the device and render threads may use it.
//
// The device callback is the only code that advances `position` during playback; the
// message thread starts and stops playback, moves `position` while stopped, and moves it
// during playback only when the user seeks.

class TransportState
{
public:
    //==============================================================================
    /** Sample of the next block the device will output; while stopped, where playback
        will start. */
    std::atomic<juce::int64> position {0};
    /** Last sample of a ranged play: a block that ends strictly past it stops or loops. */
    std::atomic<juce::int64> rangeEnd {0};
    /** Where a looping ranged play jumps back to. */
    std::atomic<juce::int64> rangeStart {0};
    /** The value of `position` at the most recent stop. */
    std::atomic<juce::int64> stopSample {0};
    /** Playback runs; the device callback advances `position`. */
    std::atomic<bool> playing {false};
    /** Edge flag: set by every stop, cleared by every start; consume it with
        consumeStopEdge. */
    std::atomic<bool> stopped {false};
    /** Playback has stopped and the output still plays the tail of the graph. */
    std::atomic<bool> draining {false};
    /** A ranged play jumps to `rangeStart` instead of stopping. */
    std::atomic<bool> looping {false};
    /** Playback ends (or loops) at `rangeEnd`. */
    std::atomic<bool> ranged {false};
    /** Steady-clock time of the last start in milliseconds (nanosecond ticks / 1e6). */
    std::atomic<double> playStartMs {0.0};
    /** Session sample rate. */
    std::atomic<int> sampleRate {48000};
    /** Block size of the audio device. */
    std::atomic<int> blockSize {512};
    /** Frames per second of the picture. */
    std::atomic<double> frameRate {0.0};
    /** Counts changes of what the graph would render (model edits, rebuilds, parameter
        changes): a block rendered before a change is never played after it. */
    std::atomic<juce::uint64> contentRevision {0};

    /** Bumps contentRevision. Any thread, lock-free. */
    void noteContentChanged() noexcept { contentRevision.fetch_add (1); }

    //==============================================================================
    /** Starts unranged playback from the current `position`. Clears the stop edge, the
        drain and any range or loop; `playing` is stored last, so a reader that sees it
        true also sees the cleared flags and the new start time. `rangeStart` and
        `stopSample` keep their values. */
    void play();

    /** Starts ranged playback from the current `position` (set it to the start of the
        range first) to `endSample`, looping back to that start when `loop` is true.
        `ranged` is stored last. */
    void playRange (juce::int64 endSample, bool loop);

    /** Stops playback at the current `position`: `stopSample` is stored before `stopped`,
        so a reader that sees the edge sees the matching stop sample. `looping`,
        `rangeStart` and `rangeEnd` keep their values. */
    void stop();

    /** Consumes the stop edge: true once per run of stops (however many happened since the
        last call), with the latest `stopSample` in `outStopSample`. */
    bool consumeStopEdge (juce::int64& outStopSample);

    //==============================================================================
    /** The sample the device callback's block starts at: `position` clamped to at least 0.
        Device callback thread; lock-free. */
    juce::int64 getBlockStartSample() const noexcept;

    /** Device callback thread only; runs the advance, loop and range-end stop after a block
        taken on the playing path. Adds the block length to `position` (fetch-and-add, so a
        seek stored between two callbacks is advanced from, not overwritten), or sets it to 0
        when the sum is not positive; then, for a ranged play whose `position` has passed
        `rangeEnd`, jumps to `rangeStart` when looping, else stops at `rangeEnd`.
        Lock-free, allocation-free. */
    void advanceAfterPlayedBlock (int numSamples) noexcept;

    /** Where the block after the one at `blockStart` of `numSamples` samples starts, by the
        rule advanceAfterPlayedBlock applies: the sum (0 when not positive), or for a ranged
        play that has passed `rangeEnd`, `rangeStart` when looping and `rangeEnd` otherwise.
        Lets the device callback ask ahead for the block that will really play next, across
        a loop's wrap too. Any thread; lock-free, allocation-free. */
    juce::int64 getStartOfBlockAfter (juce::int64 blockStart, int numSamples) const noexcept;

    /** Milliseconds on the steady clock, the time base of `playStartMs`. */
    static double nowMs() noexcept;

private:
    /** For a ranged play whose next block would start at `reached`, past `rangeEnd`: where
        it starts instead. Empty while the range end is not passed. */
    std::optional<juce::int64> startAfterPassingRangeEnd (juce::int64 reached) const noexcept;
};
