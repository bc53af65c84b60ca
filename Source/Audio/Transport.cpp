/*
 * Keeps the play position, range and state flags in separate atomics, so control calls and the
 * audio callback share them without a lock. Each played block advances the position and may loop
 * or end the range; stopping leaves a one-time edge for consumeStopEdge to collect.
 */
#include "Audio/Transport.h"

#include <chrono>

void Transport::play()
{
    stopped.store (false);
    draining.store (false);
    ranged.store (false);
    looping.store (false);
    rangeEnd.store (0);
    playStartMs.store (nowMs());
    playing.store (true);
}

void Transport::playRange (juce::int64 endSample, bool loop)
{
    stopped.store (false);
    draining.store (false);
    ranged.store (false);
    looping.store (false);
    rangeEnd.store (0);
    rangeStart.store (position.load());
    rangeEnd.store (endSample);
    looping.store (loop);
    playStartMs.store (nowMs());
    playing.store (true);
    // Set last, once the bounds and the loop flag are in place, because advanceAfterPlayedBlock
    // reads them as soon as it sees ranged.
    ranged.store (true);
}

void Transport::stop()
{
    // The sample is stored before the flag, so a caller that sees stopped set finds its stopSample
    // already there.
    stopSample.store (position.load());
    stopped.store (true);
    ranged.store (false);
    playing.store (false);
}

bool Transport::consumeStopEdge (juce::int64& outStopSample)
{
    if (! stopped.exchange (false))
        return false;

    outStopSample = stopSample.load();
    return true;
}

juce::int64 Transport::getBlockStartSample() const noexcept
{
    const auto start = position.load();
    return start < 0 ? 0 : start;
}

void Transport::advanceAfterPlayedBlock (int numSamples) noexcept
{
    // Real-time path: atomics only.
    const auto length = (juce::int64) numSamples;

    // Written as a comparison with -length so that no sum can overflow.
    if (position.load() > -length)
        position.fetch_add (length);
    else
        position.store (0);

    if (ranged.load() && position.load() > rangeEnd.load())
    {
        if (looping.load())
        {
            position.store (rangeStart.load());
        }
        else
        {
            // Pulled back before stop() copies the position: with an end at 1000 and a position of
            // 1024, the stop is reported at 1000.
            position.store (rangeEnd.load());
            stop();
        }
    }
}

double Transport::nowMs() noexcept
{
    const auto ticks =
        std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return (double) ticks / 1.0e6;
}
