#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

// The watchdog that ends a test stuck with the JACK server: it must end the process, and
// say where every thread was, but only when its time has passed.

TEST (ScopedWatchdog, AbortsWithEveryThreadsStackOnceItsTimeHasPassed)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (
        {
            const test::ScopedWatchdog watchdog (1s, "a stuck wait");
            std::this_thread::sleep_for (300s);
        },
        "ScopedWatchdog.AbortsWithEveryThreadsStackOnceItsTimeHasPassed: a stuck wait has not finished within 1 s"
        ".*Thread [0-9]+.*sleep");
}

TEST (ScopedWatchdog, DestroyedInTimeItLeavesTheProcessAlone)
{
    // Nothing runs under it, so that only its own time is measured, however busy the machine.
    {
        const test::ScopedWatchdog watchdog (2s, "nothing");
    }
    // Shows that nothing ends the process past the watchdog's time.
    std::this_thread::sleep_for (2500ms);
    SUCCEED();
}
