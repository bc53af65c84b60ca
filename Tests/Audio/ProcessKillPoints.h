#pragma once

// Kills a forked child process at a chosen call, to show what a crash at that moment
// leaves on the disk. The test executable defines rename and write itself; they pass every
// call on to the C library until a child arms a kill point.

#include <functional>

namespace killpoints
{
enum class Call
{
    rename, ///< the n-th rename(2) of the process
    write   ///< the n-th write(2) of the process
};

/** Forks; the child arms the kill point (the n-th call of that function, counted from
    here, kills it with SIGKILL before the call runs), runs work and exits with status 0.
    Returns how the child ended: true when it was killed at the kill point, false when it
    exited (or failed to start). */
bool runChildKilledAt (Call call, int nth, const std::function<void()>& work);
} // namespace killpoints
