#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// Counts the allocations and frees of chosen threads, process-wide: malloc, calloc,
// realloc, free, the aligned forms (aligned_alloc, posix_memalign, memalign) and every form
// of the global operator new and delete. JUCE's buffers allocate through malloc, so
// counting operator new alone would miss them.
//
// In a Release build (the benchmarks) the allocation functions themselves are replaced.
// Under AddressSanitizer or ThreadSanitizer (the tests), which own malloc, the counting
// rides on the sanitizer's allocation hooks instead; both see the same calls.
//
// A thread is counted while its switch is on (benchmarks: the thread that runs the
// measured code) or while it is one of the watched threads (tests: the device and render
// threads of a playing engine, found by id).
namespace benchsupport
{
/** Counting switch of the calling thread. */
extern thread_local bool countAllocations;

/** Allocations counted so far on the calling thread: lets a benchmark that counts several
    threads at once tell one thread's share from the total. */
extern thread_local int64_t threadAllocationCount;

/** Allocations counted so far, over all threads. */
extern std::atomic<int64_t> allocationCount;

/** Frees counted so far, over all threads. */
extern std::atomic<int64_t> freeCount;

/** Of the counted allocations and frees, those made while the thread was inside a hosted
    plug-in's processing (Debug::PluginCallScope): the plug-in's own, which the host cannot
    avoid. Included in allocationCount and freeCount too. */
extern std::atomic<int64_t> pluginCallAllocationCount;
extern std::atomic<int64_t> pluginCallFreeCount;

/** Of the counted allocations and frees, those made while the thread held a lock that an
    audio thread also takes (Debug::AudioThreadLockScope). Included in allocationCount and
    freeCount too. */
extern std::atomic<int64_t> audioLockAllocationCount;
extern std::atomic<int64_t> audioLockFreeCount;

/** Starts counting the allocations and frees of the thread, wherever they come from. At
    most four threads are watched at once; returns false when no slot is free. Any thread. */
bool watchThread (std::thread::id thread);

/** Stops watching every thread. Any thread. */
void unwatchAllThreads();

/** True when the counting is active in this build (hooks installed or functions replaced). */
bool isCountingAvailable();

/** Watches the calling thread for its life, where counting is available; stops watching
    every thread when it ends. */
class ScopedThreadWatch
{
public:
    ScopedThreadWatch() : watching (isCountingAvailable() && watchThread (std::this_thread::get_id())) {}
    ~ScopedThreadWatch() { unwatchAllThreads(); }

    /** False when the calling thread's allocations are not being counted. */
    bool isWatching() const noexcept { return watching; }

    ScopedThreadWatch (const ScopedThreadWatch&) = delete;
    ScopedThreadWatch& operator= (const ScopedThreadWatch&) = delete;

private:
    const bool watching;
};
} // namespace benchsupport
