#pragma once

// Kills a child process at a chosen call, to show what a crash at that moment leaves on the
// disk. The test executable defines rename and write itself; they pass every call on to the
// C library until a child arms a kill point.
//
// The child is this test executable run again (test::BoundedChildProcess, commandForTest), never a fork of the
// test process: a forked child may call only what is safe after a fork, and the work here
// allocates, starts threads and logs. A test that kills a child at a call therefore has two
// parts: the parent runs the child's part, a test of its own that does the work only in the
// child (isChild) and skips otherwise.

#include "TestSupport.h"

#include <chrono>
#include <map>
#include <string>

namespace killpoints
{
enum class Call
{
    rename, ///< the n-th rename(2) of the process
    write   ///< the n-th write(2) of the process
};

/** Runs the test childTest of this executable as a child process with, on top of this
    process's environment, the variables, and the kill point: in the child, from armInChild
    on, the n-th call of that function kills it with SIGKILL before the call runs. Waits at
    most `limit` for the child to end (then kills it). */
test::BoundedChildProcess::Outcome runChildKilledAt (Call call, int nth, const juce::String& childTest,
                                                 const std::map<std::string, std::string>& environment,
                                                 std::chrono::seconds limit = std::chrono::seconds (120));

/** True in a child that runChildKilledAt started. */
bool isChild();

/** In such a child: arms its kill point, counting calls from here. Nothing elsewhere. */
void armInChild();

/** The outcome of a child killed at its kill point (or that killed itself): SIGKILL, before
    the limit. */
inline bool killedAtTheKillPoint (const test::BoundedChildProcess::Outcome& outcome)
{
    return outcome.killedBy (9);
}
} // namespace killpoints
