#include "Audio/RenderGate.h"

#include <thread>

bool RenderGate::tryEnter() noexcept
{
    // The fence pairs with the one in waitForCallsInProgress: either the waiter sees this
    // call as entered, or this call sees every store the waiter made before it looked.
    callsEntered.fetch_add (1);
    std::atomic_thread_fence (std::memory_order_seq_cst);
    return closers.load() == 0;
}

void RenderGate::leave() noexcept
{
    callsLeft.fetch_add (1, std::memory_order_acq_rel);
}

bool RenderGate::isCallInProgress() const noexcept
{
    std::atomic_thread_fence (std::memory_order_seq_cst);
    const auto left = callsLeft.load();
    return callsEntered.load() != left;
}

bool RenderGate::waitForCallsInProgress (std::chrono::milliseconds timeout) const
{
    std::atomic_thread_fence (std::memory_order_seq_cst);
    const auto entered = callsEntered.load();

    // Closed, no call gets in any more: wait until none is in, which also covers calls on
    // several threads. Open, calls keep coming: wait for those counted so far.
    const auto done = [&]
    {
        if (! isClosed())
            return callsLeft.load (std::memory_order_acquire) >= entered;
        const auto left = callsLeft.load();
        return left == callsEntered.load();
    };

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
    return true;
}

RenderGate::ScopedClose::ScopedClose (RenderGate& gateToClose, std::chrono::milliseconds timeout) : gate (gateToClose)
{
    gate.close();
    held = gate.waitForCallsInProgress (timeout);
}
