#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

/** A fixed ring of preallocated cells that any number of threads push to and one thread
    takes from, in the order pushed. A push never locks, allocates or waits: an item that
    finds the ring full is refused and counted. Each cell's sequence number says whose turn it
    is (the producers' claim moves on only when the cell is free).

    Threads: push and getDroppedCount from any thread (the render worker included), lock-free
    and allocation-free; pop from one thread at a time. */
template <typename T, size_t Capacity>
class RtBoundedQueue
{
public:
    static constexpr size_t capacity = Capacity;

    RtBoundedQueue() : cells (std::make_unique<std::array<Cell, Capacity>>())
    {
        for (size_t i = 0; i < Capacity; ++i)
            (*cells)[i].sequence.store (i, std::memory_order_relaxed);
    }

    /** Queues the item; false (counted) when the ring is full. */
    bool push (const T& item) noexcept
    {
        auto position = enqueuePosition.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& cell = (*cells)[position % Capacity];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = (std::ptrdiff_t) sequence - (std::ptrdiff_t) position;
            if (difference == 0)
            {
                if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.item = item;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                dropped.fetch_add (1, std::memory_order_relaxed);
                return false;
            }
            else
            {
                position = enqueuePosition.load (std::memory_order_relaxed);
            }
        }
    }

    /** The oldest item, when there is one. */
    bool pop (T& item) noexcept
    {
        auto& cell = (*cells)[dequeuePosition % Capacity];
        if (cell.sequence.load (std::memory_order_acquire) != dequeuePosition + 1)
            return false;
        item = cell.item;
        cell.sequence.store (dequeuePosition + Capacity, std::memory_order_release);
        ++dequeuePosition;
        return true;
    }

    /** Items refused because the ring was full, since construction. */
    uint64_t getDroppedCount() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    struct Cell
    {
        std::atomic<size_t> sequence {0};
        T item {};
    };

    std::unique_ptr<std::array<Cell, Capacity>> cells;
    std::atomic<size_t> enqueuePosition {0};
    size_t dequeuePosition = 0; ///< the consumer's own
    std::atomic<uint64_t> dropped {0};
};
