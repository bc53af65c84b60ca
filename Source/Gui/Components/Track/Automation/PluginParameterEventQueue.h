#pragma once

#include "Automation/RtBoundedQueue.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <utility>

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

    PluginParameterEventQueue() = default;

    /** Any thread: queues the event; false when the queue is full (the event is dropped and
        counted). */
    bool push (const Event& event) noexcept { return queue.push (event); }

    /** Message thread: every queued event, in the order they were pushed. */
    template <typename Callback>
    void drain (Callback&& callback)
    {
        Event event;
        while (queue.pop (event))
            callback (event);
    }

    /** Message thread: the events dropped since the last call. */
    uint64_t takeDroppedCount() noexcept
    {
        const auto total = queue.getDroppedCount();
        return total - std::exchange (reportedDrops, total);
    }

private:
    RtBoundedQueue<Event, capacity> queue;
    uint64_t reportedDrops = 0; ///< the consumer's own

    JUCE_DECLARE_NON_COPYABLE (PluginParameterEventQueue)
};
