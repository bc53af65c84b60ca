#include "Platform/ProcessMemory.h"

#include <malloc.h>

namespace platform
{
void keepFreedMemoryForReuse() noexcept
{
    // A fixed threshold also stops the allocator from moving it on its own; 32 MB is the
    // most it accepts.
    mallopt (M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt (M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}
} // namespace platform
