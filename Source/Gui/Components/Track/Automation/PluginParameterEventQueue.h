#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

/** Hands a hosted plug-in's parameter callbacks from whatever thread the plug-in calls on
    (the render worker included) to the message thread, every one in the order it was made:
    value changes and gesture edges in one bounded queue. Nothing is allocated, locked or
    posted on the calling side; an event that finds the queue full is dropped and counted.

    push: any thread, lock-free, several callers at once. drain and takeDroppedCount: message
    thread only (the one consumer). */
class PluginParameterEventQueue
{
public:
    /** One callback of the plug-in. */
    struct Event
    {
        enum class Kind : uint8_t
        {
            value,        ///< the parameter moved to `value`
            gestureBegin, ///< the user took hold of the control
            gestureEnd    ///< and let go of it
        };

        Kind kind = Kind::value;
        int index = 0;      ///< parameter index
        float value = 0.0f; ///< the new value (value events only)
    };

    /** Events that fit between two drains: a 30 Hz drain leaves room for a plug-in that
        reports a parameter at over 100 kHz. */
    static constexpr size_t capacity = 4096;

    PluginParameterEventQueue();

    /** Any thread: queues the event; false when the queue is full (the event is dropped and
        counted). */
    bool push (const Event& event) noexcept;

    /** Message thread: every queued event, in the order they were pushed. */
    template <typename Callback>
    void drain (Callback&& callback)
    {
        Event event;
        while (pop (event))
            callback (event);
    }

    /** Message thread: the events dropped since the last call. */
    size_t takeDroppedCount() noexcept { return dropped.exchange (0, std::memory_order_relaxed); }

private:
    //==============================================================================
    bool pop (Event& event) noexcept;

    // A bounded multi-producer queue: each cell's sequence says whose turn it is.
    struct Cell
    {
        std::atomic<size_t> sequence {0};
        Event event;
    };

    std::unique_ptr<std::array<Cell, capacity>> cells;
    std::atomic<size_t> enqueuePosition {0};
    size_t dequeuePosition = 0;
    std::atomic<size_t> dropped {0};

    JUCE_DECLARE_NON_COPYABLE (PluginParameterEventQueue)
};
