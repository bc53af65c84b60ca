#pragma once

// How the process's allocator hands out and takes back memory. Each platform has its own
// implementation file (ProcessMemory_<platform>.cpp); the interface stays the same.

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
} // namespace platform
