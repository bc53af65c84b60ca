#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

/** Hands a hosted plug-in's parameter callbacks from whatever thread the plug-in calls on
    (the render worker included) to the message thread, without allocating, locking or
    posting messages on the calling side: the latest value of each parameter in its own
    slot, and the gesture edges, each with the value it was made at, in a bounded queue.

    Sized once for the processor's parameters. noteValue and noteGestureEdge: any thread,
    lock-free, never allocate. seedValue and the drains: message thread only (one consumer).
*/
class PluginParameterEventSlots
{
public:
    /** One gesture begin or end. */
    struct GestureEdge
    {
        int index = 0;         ///< parameter index
        bool starting = false; ///< true at the begin
        float value = 0.0f;    ///< the parameter's latest value when the edge was noted
    };

    /** Edges that fit between two drains; more are dropped and counted. */
    static constexpr size_t edgeCapacity = 1024;

    explicit PluginParameterEventSlots (int numParameters);

    int getNumParameters() const noexcept { return numParameters; }

    /** The value the parameter has now, without marking it changed. Message thread. */
    void seedValue (int index, float value) noexcept;

    /** Any thread: the parameter's new value (indices out of range are ignored). */
    void noteValue (int index, float value) noexcept;

    /** Any thread: a gesture edge, stamped with the latest value; false when the queue is full. */
    bool noteGestureEdge (int index, bool starting) noexcept;

    /** Edges dropped since construction because the queue was full. */
    size_t getNumDroppedEdges() const noexcept { return droppedEdges.load(); }

    /** Message thread: every queued edge in the order noted. */
    template <typename Callback>
    void drainGestureEdges (Callback&& callback)
    {
        GestureEdge edge;
        while (popEdge (edge))
            callback (edge);
    }

    /** Message thread: every parameter whose value changed since the last drain, with its
        latest value, in index order. */
    template <typename Callback>
    void drainValues (Callback&& callback)
    {
        for (int i = 0; i < numParameters; ++i)
            if (values[(size_t) i].changed.exchange (false, std::memory_order_acq_rel))
                callback (i, values[(size_t) i].value.load (std::memory_order_acquire));
    }

private:
    //==============================================================================
    bool popEdge (GestureEdge& edge) noexcept;

    struct ValueSlot
    {
        std::atomic<float> value {0.0f};
        std::atomic<bool> changed {false};
    };

    // A bounded multi-producer queue: each cell's sequence says whose turn it is.
    struct Cell
    {
        std::atomic<size_t> sequence {0};
        GestureEdge edge;
    };

    const int numParameters;
    std::unique_ptr<ValueSlot[]> values;
    std::unique_ptr<std::array<Cell, edgeCapacity>> cells;
    std::atomic<size_t> enqueuePosition {0};
    size_t dequeuePosition = 0;
    std::atomic<size_t> droppedEdges {0};

    JUCE_DECLARE_NON_COPYABLE (PluginParameterEventSlots)
};
