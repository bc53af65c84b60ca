/*
 * Values and gesture edges travel separately. A new value overwrites its parameter's slot, so just
 * the latest is there to drain, while edges keep their order in a ring of sequence-numbered cells.
 * Any number of threads may note, but only one may pop, as dequeuePosition is not atomic.
 */
#include "Gui/Components/Track/Automation/PluginParameterEventSlots.h"

PluginParameterEventSlots::PluginParameterEventSlots (int count)
    : numParameters (std::max (0, count)),
      values (std::make_unique<ValueSlot[]> ((size_t) numParameters)),
      cells (std::make_unique<std::array<Cell, edgeCapacity>>())
{
    for (size_t i = 0; i < edgeCapacity; ++i)
        (*cells)[i].sequence.store (i, std::memory_order_relaxed);
}

void PluginParameterEventSlots::seedValue (int index, float value) noexcept
{
    // The changed flag is left alone, so the seed is not reported by a drain, yet a later edge can
    // still pick it up.
    if (index >= 0 && index < numParameters)
        values[(size_t) index].value.store (value, std::memory_order_release);
}

void PluginParameterEventSlots::noteValue (int index, float value) noexcept
{
    // Real-time path: atomics only.
    if (index < 0 || index >= numParameters)
        return;

    values[(size_t) index].value.store (value, std::memory_order_release);
    // Set after the value, because the drain clears the flag before it loads the value. A value
    // that lands between those two steps sets the flag again and is reported once more rather than
    // lost.
    values[(size_t) index].changed.store (true, std::memory_order_release);
}

bool PluginParameterEventSlots::noteGestureEdge (int index, bool starting) noexcept
{
    // Real-time path: atomics only.
    if (index < 0 || index >= numParameters)
        return false;

    const auto value = values[(size_t) index].value.load (std::memory_order_acquire);
    auto position = enqueuePosition.load (std::memory_order_relaxed);

    for (;;)
    {
        auto& cell = (*cells)[position % edgeCapacity];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);
        const auto difference = (std::ptrdiff_t) sequence - (std::ptrdiff_t) position;

        if (difference == 0)
        {
            // On failure this reloads position with the current counter, so the next turn tries a
            // different cell or the same one again.
            if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                cell.edge = {index, starting, value};
                cell.sequence.store (position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            // The cell still holds an edge from one lap earlier. With nothing popped, the push at
            // position 1024 finds cell 0 at sequence 1, a difference of -1023.
            droppedEdges.fetch_add (1, std::memory_order_relaxed);
            return false;
        }
        else
        {
            position = enqueuePosition.load (std::memory_order_relaxed);
        }
    }
}

bool PluginParameterEventSlots::popEdge (GestureEdge& edge) noexcept
{
    auto& cell = (*cells)[dequeuePosition % edgeCapacity];

    if (cell.sequence.load (std::memory_order_acquire) != dequeuePosition + 1)
        return false;

    edge = cell.edge;
    cell.sequence.store (dequeuePosition + edgeCapacity, std::memory_order_release);
    ++dequeuePosition;
    return true;
}
