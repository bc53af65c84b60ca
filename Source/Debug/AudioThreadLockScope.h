#pragma once

#include "Debug/TimedLockGuard.h"

/** Marks the calling thread as holding a lock that the device callback or the render
    worker also takes, for the life of the scope. Whatever the holder allocates or frees
    meanwhile makes an audio thread wait behind the allocator: the real-time checks count
    such calls apart (see Benchmarks/AllocationCounting.h).

    Any thread: a thread-local counter; no allocation, no lock.
*/
namespace Debug
{
class AudioThreadLockScope
{
public:
    AudioThreadLockScope() noexcept { ++depth(); }
    ~AudioThreadLockScope() { --depth(); }

    /** True while the calling thread holds such a lock. */
    static bool isActive() noexcept { return depth() > 0; }

    AudioThreadLockScope (const AudioThreadLockScope&) = delete;
    AudioThreadLockScope& operator= (const AudioThreadLockScope&) = delete;

private:
    static int& depth() noexcept
    {
        static thread_local int nesting = 0;
        return nesting;
    }
};

//==============================================================================
/** Locks a mutex that an audio thread also takes (TimedLockGuard), marking the holder
    with an AudioThreadLockScope for as long as it holds it. */
template <typename Mutex>
class AudioSharedLockGuard
{
public:
    AudioSharedLockGuard (Mutex& mutexToLock, const char* lockName) : lock (mutexToLock, lockName) {}

    AudioSharedLockGuard (const AudioSharedLockGuard&) = delete;
    AudioSharedLockGuard& operator= (const AudioSharedLockGuard&) = delete;

private:
    TimedLockGuard<Mutex> lock;
    AudioThreadLockScope scope; // ends before the lock is released
};
} // namespace Debug
