/*
 * Reads the thread's CPU clock and joins its seconds and nanoseconds into milliseconds.
 */
#include "Platform/ThreadCpuClock.h"

#include <ctime>

double platform::getCurrentThreadCpuTimeMs() noexcept
{
    timespec now {};
    if (clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0.0;

    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}
