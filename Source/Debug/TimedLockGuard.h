#pragma once

#include <chrono>
#include <mutex>

// Scoped lock guard that can report long waits. Any thread; the log line is
// only ever written with DEBUG_LOCK_WAITS on, so the render thread pays one
// predictable branch otherwise.

namespace Debug
{
namespace detail
{
    bool lockWaitLoggingEnabled();
    void logLockWait (const char* lockName, double waitMs);
    inline constexpr double lockWaitThresholdMs = 0.05;
} // namespace detail

/** Locks the mutex for the guard's lifetime. With DEBUG_LOCK_WAITS on, a wait
    longer than 0.05 ms writes one "[LockWait] ..." line through the framework logger.
    Instantiated for std::mutex and std::recursive_mutex; the clock is the steady clock
    but for tests. */
template <typename Mutex, typename Clock = std::chrono::steady_clock>
class TimedLockGuard
{
public:
    TimedLockGuard (Mutex& mutexToLock, const char* lockName) : mutex (mutexToLock) { lock (mutex, lockName); }

    /** Locks the mutex as the guard does, reporting a long wait; the caller unlocks it. */
    static void lock (Mutex& mutexToLock, const char* lockName)
    {
        if (! detail::lockWaitLoggingEnabled())
        {
            mutexToLock.lock();
            return;
        }

        const auto started = Clock::now();
        mutexToLock.lock();
        const auto waitMs = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - started).count()
                            / 1000000.0;
        if (waitMs > detail::lockWaitThresholdMs)
            detail::logLockWait (lockName, waitMs);
    }

    ~TimedLockGuard() { mutex.unlock(); }

    TimedLockGuard (const TimedLockGuard&) = delete;
    TimedLockGuard& operator= (const TimedLockGuard&) = delete;

private:
    Mutex& mutex;
};

extern template class TimedLockGuard<std::mutex>;
extern template class TimedLockGuard<std::recursive_mutex>;

/** The guard's timed wait for a holder that releases the mutex before its scope ends: the
    lock is handed over held. */
template <typename Mutex>
std::unique_lock<Mutex> lockTimed (Mutex& mutex, const char* lockName)
{
    TimedLockGuard<Mutex>::lock (mutex, lockName);
    return std::unique_lock<Mutex> (mutex, std::adopt_lock);
}
} // namespace Debug
