#include "Platform/LargePageMemory.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace platform
{
std::unique_ptr<LargePageMemory> LargePageMemory::allocate (size_t numBytes)
{
    if (numBytes == 0 || numBytes > SIZE_MAX - 2 * granularity)
        return nullptr;

    const auto size = (numBytes + granularity - 1) / granularity * granularity;

    // Mapped one large page longer, so that an aligned start can be kept: the kernel backs
    // only aligned ranges with large pages.
    const auto mappedSize = size + granularity;
    void* mapped = ::mmap (nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;

    const auto start = ((uintptr_t) mapped + granularity - 1) / granularity * granularity;
    auto* data = reinterpret_cast<void*> (start);

    // Only a hint: without large pages the memory still works, page by page.
    ::madvise (data, size, MADV_HUGEPAGE);

    return std::unique_ptr<LargePageMemory> (new LargePageMemory (data, size, mapped, mappedSize));
}

LargePageMemory::LargePageMemory (void* memory, size_t memorySize, void* mappedStart, size_t mappedSize) noexcept
    : data (memory), size (memorySize), mapping (mappedStart), mappingSize (mappedSize)
{
}

void LargePageMemory::makeResident() noexcept
{
    // One call where the kernel has it (large pages where the hint was taken); else one write
    // of zero per small page, which the memory holds already.
    if (::madvise (data, size, MADV_POPULATE_WRITE) == 0)
        return;

    const auto pageSize = (size_t) ::sysconf (_SC_PAGESIZE);
    auto* bytes = static_cast<volatile unsigned char*> (data);
    for (size_t offset = 0; offset < size; offset += pageSize)
        bytes[offset] = 0;
}

LargePageMemory::~LargePageMemory()
{
    ::munmap (mapping, mappingSize);
}
} // namespace platform
