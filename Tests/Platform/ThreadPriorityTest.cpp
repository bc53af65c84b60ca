#include "Platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <thread>

namespace
{
struct Scheduling
{
    int policy = -1;
    int priority = -1;
};

Scheduling currentScheduling()
{
    Scheduling result;
    sched_param parameters {};
    if (pthread_getschedparam (pthread_self(), &result.policy, &parameters) == 0)
        result.priority = parameters.sched_priority;
    return result;
}
} // namespace

// Whether the system grants real-time scheduling depends on where the tests run, so both
// outcomes are checked for what they promise.
TEST (ThreadPriority, RaisesToModestFifoOrLeavesTheThreadUnchanged)
{
    Scheduling before, after;
    bool raised = false;
    std::thread thread (
        [&]
        {
            before = currentScheduling();
            raised = platform::raiseCurrentThreadToInteractivePriority();
            after = currentScheduling();
        });
    thread.join();

    if (raised)
    {
        EXPECT_EQ (after.policy, SCHED_FIFO);
        EXPECT_EQ (after.priority, sched_get_priority_min (SCHED_FIFO) + 10);
    }
    else
    {
        EXPECT_EQ (after.policy, before.policy);
        EXPECT_EQ (after.priority, before.priority);
    }
}

TEST (ThreadPriority, OnlyTheCallingThreadChanges)
{
    const auto before = currentScheduling();
    std::thread thread ([] { platform::raiseCurrentThreadToInteractivePriority(); });
    thread.join();
    const auto after = currentScheduling();

    EXPECT_EQ (after.policy, before.policy);
    EXPECT_EQ (after.priority, before.priority);
}

// A thread that works for another (the render worker for the device thread) is placed one
// step below it, never above its own interactive priority, and never out of real time.
TEST (ThreadPriority, PlacesTheThreadBelowAnotherRealtimeThread)
{
    const auto lowest = sched_get_priority_min (SCHED_FIFO);
    const auto interactive = lowest + 10;
    struct Case
    {
        int other;
        int expected;
    };
    const Case cases[] = {
        {lowest + 5, lowest + 4}, // a device thread below the interactive priority
        {70, interactive},        // one far above: the raise is not lifted
        {lowest, lowest},         // nothing is below the lowest
        {-1, interactive},        // not real-time: the usual raise
    };

    for (const auto& c : cases)
    {
        Scheduling after;
        int readBack = -2;
        bool placed = false;
        std::thread thread (
            [&]
            {
                placed = platform::placeCurrentThreadBelowRealtimePriority (c.other);
                after = currentScheduling();
                readBack = platform::getCurrentThreadRealtimePriority();
            });
        thread.join();

        // Without the right to real-time scheduling nothing can be checked but the refusal.
        if (! placed)
        {
            EXPECT_EQ (readBack, -1);
            continue;
        }
        EXPECT_EQ (after.policy, SCHED_FIFO) << "other thread at " << c.other;
        EXPECT_EQ (after.priority, c.expected) << "other thread at " << c.other;
        EXPECT_EQ (readBack, c.expected);
    }
}

TEST (ThreadPriority, AnOrdinaryThreadHasNoRealtimePriority)
{
    int priority = 0;
    std::thread thread ([&] { priority = platform::getCurrentThreadRealtimePriority(); });
    thread.join();
    EXPECT_EQ (priority, -1);
}
