#include "Platform/ThreadPriority.h"

#if defined(__linux__)

#include <algorithm>
#include <pthread.h>
#include <sched.h>

namespace platform
{
namespace
{
/** A little above the lowest real-time priority: ahead of every ordinary thread, but below
    the device's own threads, which usually sit higher. */
int interactivePriority() noexcept
{
    return std::min (sched_get_priority_min (SCHED_FIFO) + 10, sched_get_priority_max (SCHED_FIFO));
}

bool setCurrentThreadFifoPriority (int priority) noexcept
{
    const auto lowest = sched_get_priority_min (SCHED_FIFO);
    const auto highest = sched_get_priority_max (SCHED_FIFO);
    if (lowest < 0 || highest < lowest)
        return false;

    sched_param parameters {};
    parameters.sched_priority = std::clamp (priority, lowest, highest);

    // Without the right to real-time scheduling this fails and changes nothing.
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;
}
} // namespace

bool raiseCurrentThreadToInteractivePriority() noexcept
{
    return setCurrentThreadFifoPriority (interactivePriority());
}

int getCurrentThreadRealtimePriority() noexcept
{
    // The system calls on the calling thread itself: the library's per-thread lock that
    // pthread_getschedparam takes is never touched.
    const auto policy = sched_getscheduler (0);
    if (policy != SCHED_FIFO && policy != SCHED_RR)
        return -1;

    sched_param parameters {};
    return sched_getparam (0, &parameters) == 0 ? parameters.sched_priority : -1;
}

bool placeCurrentThreadBelowRealtimePriority (int otherThreadPriority) noexcept
{
    if (otherThreadPriority < 0)
        return raiseCurrentThreadToInteractivePriority();
    return setCurrentThreadFifoPriority (std::min (interactivePriority(), otherThreadPriority - 1));
}

int getCoresAvailableToCurrentThread() noexcept
{
    cpu_set_t cores;
    CPU_ZERO (&cores);
    if (sched_getaffinity (0, sizeof (cores), &cores) != 0)
        return 1;
    return std::max (1, CPU_COUNT (&cores));
}
} // namespace platform

#endif
