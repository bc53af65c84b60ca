#include "ProcessKillPoints.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
// The child's part of the test below: says it started, then never ends by itself.
TEST (HangingChild, SaysItStartedAndHangs)
{
    if (std::getenv ("BRINDLEMOOR_HANGING_CHILD") == nullptr)
        GTEST_SKIP() << "run by ChildProcesses.AChildStillRunningAtTheLimitIsKilled in a child process";
    std::printf ("started\n");
    std::fflush (stdout);
    for (;;)
        std::this_thread::sleep_for (std::chrono::seconds (1));
}

// A child that hangs cannot hang its test: the wait ends at its limit, the child is killed,
// and the test gets what it wrote.
TEST (ChildProcesses, AChildStillRunningAtTheLimitIsKilled)
{
    test::BoundedChildProcess child (test::commandForTest ("HangingChild.SaysItStartedAndHangs"),
                                     {{"BRINDLEMOOR_HANGING_CHILD", "1"}});
    ASSERT_TRUE (child.waitForOutput ("started", std::chrono::minutes (2))) << child.getOutput();
    EXPECT_TRUE (child.isRunning());

    const auto outcome = child.waitForEnd (std::chrono::milliseconds (200));
    EXPECT_EQ (outcome.ended, test::BoundedChildProcess::Outcome::Ended::ranPastTheLimit);
    EXPECT_FALSE (child.isRunning());
    EXPECT_TRUE (outcome.describe().startsWith ("the child was still running at the limit and was killed; it wrote:"));
    EXPECT_TRUE (outcome.output.contains ("started"));
}
} // namespace
