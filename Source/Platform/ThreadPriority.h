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
} // namespace platform
