#include "Platform/ThreadPriority.h"

#if defined(__linux__)

#include <algorithm>
#include <pthread.h>
#include <sched.h>

namespace platform
{
bool raiseCurrentThreadToInteractivePriority() noexcept
{
    // A little above the lowest real-time priority: ahead of every ordinary thread, but
    // below the device's own threads, which usually sit higher.
    const auto lowest = sched_get_priority_min (SCHED_FIFO);
    const auto highest = sched_get_priority_max (SCHED_FIFO);
    if (lowest < 0 || highest < lowest)
        return false;

    sched_param parameters {};
    parameters.sched_priority = std::min (lowest + 10, highest);

    // Without the right to real-time scheduling this fails and changes nothing.
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;
}
} // namespace platform

#endif
