#pragma once

// How the process's allocator hands out and takes back memory. Each platform has its own
// implementation file (ProcessMemory_<platform>.cpp); the interface stays the same.

#include <cstddef>
#include <functional>

namespace platform
{
/** Keeps memory the process frees for its next allocations instead of giving it back to
    the system: blocks of up to 32 MB come from the allocator's own heaps, and a heap gives
    memory back only once 64 MB of it lie free at its end. The video decoders and graph
    rebuilds allocate and free megabytes at a time, and memory fresh from the system costs
    a page fault per 4 KiB, which a virtual machine may make tens of microseconds each (the
    first picture of a file paid some 1,800 of them for tables its decoder's probe had just
    freed). Call once at start-up, on the main thread; does nothing where the allocator is
    another (a sanitizer's). */
void keepFreedMemoryForReuse() noexcept;

/** Has the system provide that many bytes of the calling thread's heap now, and frees them
    again: with keepFreedMemoryForReuse, the thread's later allocations up to that size take
    pages that are already there. For a long-lived worker whose first job would otherwise
    wait for fresh pages. shouldStop, when set, is asked after each megabyte; true frees
    what was touched and returns. Any thread; does nothing under a sanitizer, whose
    allocator keeps freed memory away from the next allocations. */
void prefaultThreadHeap (size_t bytes, const std::function<bool()>& shouldStop = {});
} // namespace platform
