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
