#pragma once

#include "Audio/RenderWaitPolicy.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdint>

/** The one way the message thread keeps render calls away from something it is about to
    change or free, and waits for those already in it.

    A render call enters (tryEnter) and leaves (leave); it never waits. While the gate is
    closed, calls are refused and go on without what the gate guards (the call still leaves).
    The message side closes the gate and waits, for RenderWaitPolicy::timeout at most, until
    every call that had entered has left: a call stuck in a plug-in then costs the guarded
    object (the caller abandons it, see RenderWaitPolicy), never a hung application.

    Both sides count themselves in first and then look at the other's counter, sequentially
    consistent, so at least one of them sees the other: an admitted call and a held close
    never overlap.

    Threads: tryEnter and leave on the render side (lock-free, allocation-free); everything
    else on the message thread (the counters are readable from any thread).
*/
class RenderGate
{
public:
    RenderGate() = default;

    //==============================================================================
    /** Counts a call in; false when the gate is closed (the call is counted all the same
        and must leave). Render side, lock-free. */
    bool tryEnter() noexcept;

    /** Counts the call out. Render side, lock-free. */
    void leave() noexcept;

    /** One render call, from entering to leaving. Render side. */
    class Call
    {
    public:
        explicit Call (RenderGate& gateToUse) noexcept : gate (gateToUse), admitted (gate.tryEnter()) {}
        ~Call() { gate.leave(); }

        /** False while the gate is closed: the call must not touch what the gate guards. */
        bool isAdmitted() const noexcept { return admitted; }

    private:
        RenderGate& gate;
        const bool admitted;

        JUCE_DECLARE_NON_COPYABLE (Call)
    };

    //==============================================================================
    /** Refuses calls from now on (nested: each close needs its open). Message thread. */
    void close() noexcept { closers.fetch_add (1); }

    /** Undoes one close. Message thread. */
    void open() noexcept { closers.fetch_sub (1); }

    bool isClosed() const noexcept { return closers.load() > 0; }

    /** Waits until every call that had entered when this was called has left; false when
        the timeout passed first. Calls that enter afterwards see every store made before.
        Message thread. */
    bool waitForCallsInProgress (std::chrono::milliseconds timeout = RenderWaitPolicy::timeout) const;

    /** True while a call is between tryEnter and leave. Any thread. */
    bool isCallInProgress() const noexcept;

    /** Closes the gate and waits for the calls in it (bounded); opens it again when
        destroyed. Message thread. */
    class ScopedClose
    {
    public:
        explicit ScopedClose (RenderGate& gate, std::chrono::milliseconds timeout = RenderWaitPolicy::timeout);
        ~ScopedClose() { gate.open(); }

        /** False when a call was still in the gate after the timeout: the gate stays closed
            for the scope, but what it guards may still be in use and must not be changed
            in place. */
        bool isHeld() const noexcept { return held; }

    private:
        RenderGate& gate;
        bool held = true;

        JUCE_DECLARE_NON_COPYABLE (ScopedClose)
    };

private:
    std::atomic<uint64_t> callsEntered {0};
    std::atomic<uint64_t> callsLeft {0};
    std::atomic<int> closers {0};

    static_assert (std::atomic<uint64_t>::is_always_lock_free, "render bookkeeping must stay lock-free");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderGate)
};
