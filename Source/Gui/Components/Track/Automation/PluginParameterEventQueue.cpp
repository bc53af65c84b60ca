/*
 * A bounded ring that many threads push into and one thread pops from, without locks. A cell's
 * sequence equals the position whose push may claim it, becomes position + 1 once that event is
 * written, and moves a full lap ahead when popped. Pushers compete for enqueuePosition by
 * compare-exchange, while dequeuePosition is a plain counter, so only one thread may pop.
 */
#include "Gui/Components/Track/Automation/PluginParameterEventQueue.h"

PluginParameterEventQueue::PluginParameterEventQueue() : cells (std::make_unique<std::array<Cell, capacity>>())
{
    for (size_t i = 0; i < capacity; ++i)
        (*cells)[i].sequence.store (i, std::memory_order_relaxed);
}

bool PluginParameterEventQueue::push (const Event& event) noexcept
{
    // Real-time path: atomics only.
    auto position = enqueuePosition.load (std::memory_order_relaxed);

    for (;;)
    {
        auto& cell = (*cells)[position % capacity];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);
        const auto difference = (std::ptrdiff_t) sequence - (std::ptrdiff_t) position;

        if (difference == 0)
        {
            if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                cell.event = event;
                // Stored after the event with release order, so a pop that acquires position + 1
                // reads a complete event.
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

bool PluginParameterEventQueue::pop (Event& event) noexcept
{
    auto& cell = (*cells)[dequeuePosition % capacity];

    if (cell.sequence.load (std::memory_order_acquire) != dequeuePosition + 1)
        return false;

    event = cell.event;
    // Popping position 5 stores 4101, the next position that maps to this cell, so the push that
    // reaches 4101 finds a difference of 0.
    cell.sequence.store (dequeuePosition + capacity, std::memory_order_release);
    ++dequeuePosition;
    return true;
}
