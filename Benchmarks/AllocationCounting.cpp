/*
 * Decides on each intercepted allocation or free whether the calling thread is counted, and if so
 * adds to shared atomic totals. Calls arrive through sanitizer hooks or through replaced C
 * allocation functions, and both paths end in noteAllocation and noteFree. These run inside the
 * allocator, so they use only atomics and thread-local values: an allocation there would re-enter
 * them. The totals are never reset here, so a measurement takes the difference between two
 * readings.
 */
#include "AllocationCounting.h"

#include "Debug/AudioThreadLockScope.h"
#include "Debug/PluginCallScope.h"
#include "Platform/SanitizerBuild.h"

#include <array>
#include <cstdlib>
#include <new>

// A sanitizer owns malloc: replacing it too would run our counter inside the sanitizer's
// own start-up, before it can take calls.
#if BRINDLEMOOR_ADDRESS_SANITIZER || BRINDLEMOOR_THREAD_SANITIZER
 #define BRINDLEMOOR_COUNT_WITH_SANITIZER_HOOKS 1
// The sanitizer runtime's hook installer (GCC ships the runtime but not this header).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, size_t),
                                                          void (*freeHook) (const volatile void*));
#else
 #define BRINDLEMOOR_COUNT_WITH_SANITIZER_HOOKS 0
 #include <malloc.h>
#endif

namespace benchsupport
{
thread_local bool countAllocations = false;
thread_local int64_t threadAllocationCount = 0;
std::atomic<int64_t> allocationCount {0};
std::atomic<int64_t> freeCount {0};
std::atomic<int64_t> pluginCallAllocationCount {0};
std::atomic<int64_t> pluginCallFreeCount {0};
std::atomic<int64_t> audioLockAllocationCount {0};
std::atomic<int64_t> audioLockFreeCount {0};
} // namespace benchsupport

namespace
{
using benchsupport::allocationCount;
using benchsupport::countAllocations;
using benchsupport::freeCount;

// A default-constructed id, which belongs to no running thread, marks a free slot.
std::array<std::atomic<std::thread::id>, 4> watchedThreads {};
// Lets isCountedThread skip the slot scan while nothing is watched.
std::atomic<int> numWatched {0};

static_assert (std::atomic<std::thread::id>::is_always_lock_free, "the hooks must not take a lock");

// Tests the cheapest condition first, because this runs on every allocation of the process: the
// thread's own switch, then the watch count, and only then the four slots.
bool isCountedThread() noexcept
{
    if (countAllocations)
        return true;
    if (numWatched.load (std::memory_order_relaxed) == 0)
        return false;

    const auto self = std::this_thread::get_id();
    for (const auto& watched : watchedThreads)
        if (watched.load (std::memory_order_relaxed) == self)
            return true;
    return false;
}

// In the replaced functions this runs before the memory is obtained, so a request that then fails
// is still counted.
void noteAllocation() noexcept
{
    if (! isCountedThread())
        return;
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    // A plain increment is enough, since each thread has its own copy.
    ++benchsupport::threadAllocationCount;
    if (Debug::PluginCallScope::isActive())
        benchsupport::pluginCallAllocationCount.fetch_add (1, std::memory_order_relaxed);
    if (Debug::AudioThreadLockScope::isActive())
        benchsupport::audioLockAllocationCount.fetch_add (1, std::memory_order_relaxed);
}

void noteFree (const volatile void* p) noexcept
{
    // Freeing null releases nothing, so it is not counted.
    if (p == nullptr || ! isCountedThread())
        return;
    freeCount.fetch_add (1, std::memory_order_relaxed);
    if (Debug::PluginCallScope::isActive())
        benchsupport::pluginCallFreeCount.fetch_add (1, std::memory_order_relaxed);
    if (Debug::AudioThreadLockScope::isActive())
        benchsupport::audioLockFreeCount.fetch_add (1, std::memory_order_relaxed);
}

#if BRINDLEMOOR_COUNT_WITH_SANITIZER_HOOKS
void allocationHook (const volatile void*, size_t) noexcept
{
    noteAllocation();
}

void freeHook (const volatile void* p) noexcept
{
    noteFree (p);
}

/** Installed once, before the first thread is watched. */
bool installHooks()
{
    // The static's initialiser runs once even with concurrent callers, and its result is kept:
    // after a failed installation, later calls return false without trying again.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks (allocationHook, freeHook) != 0;
    return installed;
}
#endif
} // namespace

namespace benchsupport
{
// Claims the first free slot by compare-and-exchange, so two threads calling at once cannot take
// the same one. The same id passed twice takes two slots, but its allocations are still counted
// once.
bool watchThread (std::thread::id thread)
{
#if BRINDLEMOOR_COUNT_WITH_SANITIZER_HOOKS
    if (! installHooks())
        return false;
#endif
    for (auto& watched : watchedThreads)
    {
        // Set anew for each slot, because a failed exchange overwrites it with the id found there.
        auto expected = std::thread::id();
        if (watched.compare_exchange_strong (expected, thread))
        {
            numWatched.fetch_add (1);
            return true;
        }
    }
    return false;
}

void unwatchAllThreads()
{
    for (auto& watched : watchedThreads)
        watched.store (std::thread::id());
    numWatched.store (0);
}

bool isCountingAvailable()
{
#if BRINDLEMOOR_COUNT_WITH_SANITIZER_HOOKS
    // Asking also installs the hooks if that has not been done yet.
    return installHooks();
#else
    return true;
#endif
}
} // namespace benchsupport

#if ! BRINDLEMOOR_COUNT_WITH_SANITIZER_HOOKS
//==============================================================================
// Release: the C allocation functions are replaced and forward to glibc's own entry
// points; operator new and delete go through them.
extern "C"
{
// The replacements below must call these names: calling malloc from within malloc would recurse
// without end.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);
void* __libc_memalign (size_t, size_t);

void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    // A realloc frees one block and allocates another, unless it only frees or only allocates.
    if (p != nullptr)
        noteFree (p);
    // For example, realloc (p, 100) counts a free and an allocation, realloc (p, 0) only a free,
    // and realloc (nullptr, 0) only an allocation.
    if (size != 0 || p == nullptr)
        noteAllocation();
    return __libc_realloc (p, size);
}

void free (void* p)
{
    noteFree (p);
    __libc_free (p);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    // With 8-byte pointers, 24 passes the first test but fails the second (24 & 23 is 16), while
    // 16 passes both (16 & 15 is 0). A rejected request returns before it is counted.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    noteAllocation();
    // The result goes through a local so that the caller's pointer stays untouched on failure.
    auto* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *result = p;
    return 0;
}
}

namespace
{
void* allocateOrThrow (std::size_t size)
{
    // malloc may return null for size 0, which would look like exhausted memory here, so one byte
    // is requested instead. The call reaches the replacement above, which does the counting.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = memalign ((std::size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    // Returns null on failure instead of throwing, as the nothrow forms require.
    return memalign ((std::size_t) alignment, size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return memalign ((std::size_t) alignment, size == 0 ? 1 : size);
}
// All the delete forms can share free, since glibc's free also takes blocks from memalign and
// needs neither size nor alignment.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
#endif
