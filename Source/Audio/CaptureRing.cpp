/*
 * Carries audio from one producer thread to one consumer thread through fixed memory. The stored
 * and released counts are running totals that are not wrapped: their difference is the fill level,
 * and each modulo the capacity is an index. The consumer repeats nextReadableRegion, view and
 * release, then takes the gap once nothing is left to read.
 */
#include "Audio/CaptureRing.h"

#include <algorithm>
#include <limits>

CaptureRing::CaptureRing (int numChannels, int64_t capacitySamples)
    : storage (std::max (1, numChannels),
               (int) std::clamp<int64_t> (capacitySamples, 1, std::numeric_limits<int>::max()))
{
    storage.clear();
    channels = storage.getArrayOfWritePointers();
}

void CaptureRing::push (const juce::AudioBuffer<float>& source, int numSamples) noexcept
{
    // Render thread: atomics and a bounded copy per channel only.
    const int count = std::min (numSamples, source.getNumSamples());
    if (count <= 0)
        return;

    // Counted before the room check, so that dropped blocks still add to the stream's length.
    pushed.store (pushed.load (std::memory_order_relaxed) + count, std::memory_order_release);

    const auto at = stored.load (std::memory_order_relaxed);
    // The acquire pairs with the store in release, so the consumer has finished with the samples
    // before they are overwritten.
    const auto room = getCapacity() - (at - released.load (std::memory_order_acquire));

    // Once a block is dropped, later blocks wait for the consumer to take the gap: a block
    // stored now would be written before the silence that stands for the dropped one.
    if (openGap.load (std::memory_order_acquire) > 0 || room < count)
    {
        openGap.fetch_add (count, std::memory_order_acq_rel);
        return;
    }

    const auto capacity = storage.getNumSamples();
    // With a capacity of 1000, at = 2900 and count = 200, first is 900 and firstPart 100; the
    // other 100 samples go to index 0.
    const int first = (int) (at % capacity);
    const int firstPart = std::min (count, capacity - first);
    const int copied = source.hasBeenCleared() ? 0 : std::min (source.getNumChannels(), storage.getNumChannels());

    for (int channel = 0; channel < storage.getNumChannels(); ++channel)
    {
        auto* ring = channels[channel];
        if (channel < copied)
        {
            const auto* input = source.getReadPointer (channel);
            juce::FloatVectorOperations::copy (ring + first, input, firstPart);
            juce::FloatVectorOperations::copy (ring, input + firstPart, count - firstPart);
        }
        else
        {
            // The ring's memory holds older audio: a channel the source lacks is silent.
            juce::FloatVectorOperations::clear (ring + first, firstPart);
            juce::FloatVectorOperations::clear (ring, count - firstPart);
        }
    }

    // Published last, so the consumer cannot see the new count before the samples are in place.
    stored.store (at + count, std::memory_order_release);
}

CaptureRing::Region CaptureRing::nextReadableRegion (int maxSamples) const noexcept
{
    const auto from = released.load (std::memory_order_relaxed);
    const auto readable = stored.load (std::memory_order_acquire) - from;
    const auto capacity = storage.getNumSamples();
    const int start = (int) (from % capacity);
    // A region ends at the ring's edge, so wrapped audio takes two rounds.
    return {start,
            (int) std::min<int64_t> ({readable, (int64_t) (capacity - start), (int64_t) std::max (0, maxSamples)})};
}

void CaptureRing::release (int numSamples) noexcept
{
    // The count is not capped at what is readable, so callers must release no more than they were
    // given.
    released.store (released.load (std::memory_order_relaxed) + std::max (0, numSamples), std::memory_order_release);
}

juce::AudioBuffer<float> CaptureRing::view (Region region) const
{
    // Refers to the ring's memory without copying, so use it before releasing the region.
    return juce::AudioBuffer<float> (channels, storage.getNumChannels(), region.start, region.numSamples);
}

int64_t CaptureRing::takeGap() noexcept
{
    // Reads and zeroes in one step, so a drop counted at the same moment lands in this gap or the
    // next and is not lost.
    return openGap.exchange (0, std::memory_order_acq_rel);
}

int64_t CaptureRing::getUnreadSamples() const noexcept
{
    return stored.load (std::memory_order_acquire) - released.load (std::memory_order_acquire);
}
