#pragma once

// Scheduling priority of threads that feed the audio device. Each platform has its own
// implementation file (ThreadPriority_<platform>.cpp); the interface stays the same.

namespace platform
{
/** Asks the system to schedule the calling thread ahead of ordinary threads, as audio
    rendering needs: a real-time policy where the platform offers one (a user-interactive
    quality-of-service class on macOS, a modest SCHED_FIFO priority on Linux). Never fails
    the caller: when the system refuses, the thread keeps its scheduling unchanged.
    Returns whether the priority was raised. The calling thread only; no allocation. */
bool raiseCurrentThreadToInteractivePriority() noexcept;

/** The calling thread's real-time priority, or -1 when it runs under an ordinary
    (time-sharing) policy. Cheap enough for a device callback to call once: no allocation,
    no lock. The calling thread only. */
int getCurrentThreadRealtimePriority() noexcept;

/** Schedules the calling thread as raiseCurrentThreadToInteractivePriority does, but never
    above a thread of the given real-time priority (-1: that thread is not real-time, and
    nothing lowers the raise): at most one step below it, at least the lowest real-time
    priority. A thread that must finish work for that one then never takes its core while
    it runs. Returns whether the scheduling was set. The calling thread only; no allocation. */
bool placeCurrentThreadBelowRealtimePriority (int otherThreadPriority) noexcept;

/** How many cores the calling thread may run on (its affinity, as `taskset` sets it), at
    least 1: helper threads beyond that number would only take turns with it. The calling
    thread only; no allocation. */
int getCoresAvailableToCurrentThread() noexcept;
} // namespace platform
