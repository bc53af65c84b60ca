#include "Platform/ProcessMemory.h"

#include "Platform/SanitizerBuild.h"

#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

namespace platform
{
void keepFreedMemoryForReuse() noexcept
{
    // A fixed threshold also stops the allocator from moving it on its own; 32 MB is the
    // most it accepts.
    mallopt (M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt (M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

void prefaultThreadHeap (size_t bytes, const std::function<bool()>& shouldStop)
{
#if BRINDLEMOOR_ADDRESS_SANITIZER || BRINDLEMOOR_THREAD_SANITIZER
    (void) bytes;
    (void) shouldStop;
#else
    // Below the mmap threshold the block comes from this thread's own heap, which keeps it
    // once freed (the trim threshold is above it).
    auto* block = static_cast<volatile char*> (std::malloc (bytes));
    if (block == nullptr)
        return;
    const auto page = (size_t) sysconf (_SC_PAGESIZE);
    constexpr size_t megabyte = 1024 * 1024;
    for (size_t offset = 0; offset < bytes; offset += page)
    {
        block[offset] = 0;
        if (shouldStop && (offset + page) % megabyte == 0 && shouldStop())
            break;
    }
    std::free (const_cast<char*> (block));
#endif
}
} // namespace platform
