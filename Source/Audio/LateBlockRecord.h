#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

/** Where playback could not play the block for its position on time: the session
    positions of those device callbacks, in the order they came, the first `capacity` of
    them; beyond that they are only counted. Tests compare a played recording with an
    offline render on every block but these.

    Threads: add on one thread at a time (the device thread; no allocation, no lock);
    the readers on any thread. */
class LateBlockRecord
{
public:
    static constexpr int capacity = 4096;

    /** Counts the callback and records its block start while there is room. */
    void add (juce::int64 blockStart) noexcept
    {
        const auto index = count.load (std::memory_order_relaxed);
        if (index < capacity)
            starts[(size_t) index].store (blockStart, std::memory_order_relaxed);
        count.store (index + 1, std::memory_order_release);
    }

    /** Every callback added, recorded or not. */
    juce::int64 size() const noexcept { return count.load (std::memory_order_acquire); }

    /** True when more callbacks were added than the record holds. */
    bool hasOverflowed() const noexcept { return size() > capacity; }

    /** The recorded block starts, oldest first. Allocates: not on the device thread. */
    std::vector<juce::int64> getBlockStarts() const
    {
        const auto recorded = (size_t) std::min<juce::int64> (size(), capacity);
        std::vector<juce::int64> result (recorded);
        for (size_t i = 0; i < recorded; ++i)
            result[i] = starts[i].load (std::memory_order_relaxed);
        return result;
    }

private:
    std::array<std::atomic<juce::int64>, capacity> starts {};
    std::atomic<juce::int64> count {0};
};
