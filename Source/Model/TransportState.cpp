/*
 * Moves the playback position through starts, stops and played blocks with separate atomics, so
 * the order of the stores matters. A start clears the old flags before it raises playing; the
 * device callback then advances position, and at a range end jumps back or calls stop. One helper
 * holds the range-end rule, so the look-ahead and the real advance follow the same one.
 */
#include "Model/TransportState.h"

#include <algorithm>
#include <chrono>
#include <limits>

void TransportState::play()
{
    stopped.store (false);
    draining.store (false);
    ranged.store (false);
    looping.store (false);
    rangeEnd.store (0);
    playStartMs.store (nowMs());
    playing.store (true);
}

void TransportState::playRange (juce::int64 endSample, bool loop)
{
    stopped.store (false);
    draining.store (false);
    // Lowered before rangeEnd is zeroed, or a block finishing in between would be measured against
    // an end of 0.
    ranged.store (false);
    looping.store (false);
    rangeEnd.store (0);
    rangeStart.store (position.load());
    rangeEnd.store (endSample);
    looping.store (loop);
    playStartMs.store (nowMs());
    playing.store (true);
    ranged.store (true);
}

void TransportState::stop()
{
    stopSample.store (position.load());
    stopped.store (true);
    ranged.store (false);
    playing.store (false);
}

bool TransportState::consumeStopEdge (juce::int64& outStopSample)
{
    // The exchange reads and clears in one step, so two callers cannot both take the same stop.
    if (! stopped.exchange (false))
        return false;

    outStopSample = stopSample.load();
    return true;
}

juce::int64 TransportState::getBlockStartSample() const noexcept
{
    const auto start = position.load();
    return start < 0 ? 0 : start;
}

void TransportState::advanceAfterPlayedBlock (int numSamples) noexcept
{
    // Real-time path: atomics only.
    const auto length = (juce::int64) numSamples;

    // Written as a comparison with -length so that no sum can overflow.
    if (position.load() > -length)
        position.fetch_add (length);
    else
        position.store (0);

    if (const auto next = startAfterPassingRangeEnd (position.load()))
    {
        // Stored before stop, which copies position into stopSample.
        position.store (*next);
        if (! looping.load())
            stop();
    }
}

juce::int64 TransportState::getStartOfBlockAfter (juce::int64 blockStart, int numSamples) const noexcept
{
    const auto length = (juce::int64) std::max (0, numSamples);
    juce::int64 reached = 0;
    if (blockStart > std::numeric_limits<juce::int64>::max() - length)
        reached = std::numeric_limits<juce::int64>::max();
    else if (blockStart > -length)
        reached = blockStart + length;

    return startAfterPassingRangeEnd (reached).value_or (reached);
}

std::optional<juce::int64> TransportState::startAfterPassingRangeEnd (juce::int64 reached) const noexcept
{
    // With rangeStart 0, rangeEnd 1000 and blocks of 512, reaching 512 changes nothing; reaching
    // 1024 loops to 0, and the 24 extra samples are not carried over.
    if (! ranged.load() || reached <= rangeEnd.load())
        return std::nullopt;
    return looping.load() ? rangeStart.load() : rangeEnd.load();
}

double TransportState::nowMs() noexcept
{
    const auto ticks =
        std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return (double) ticks / 1.0e6;
}
