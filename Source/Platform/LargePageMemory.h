#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Memory for large working buffers that a job fills once and drops. Each platform has its own
// implementation file (LargePageMemory_<platform>.cpp); the interface stays the same.

namespace platform
{
/** A zero-filled block of anonymous memory, backed by large pages where the system grants
    them: filling a fresh buffer page by page costs a page fault per small page, which on some
    machines is worth more than the work done in the page. The memory is released when the
    object goes.

    Any thread; the bytes belong to whoever the owner hands them to.
*/
class LargePageMemory
{
public:
    /** The size the memory is rounded up to: one large page. */
    static constexpr size_t granularity = size_t {2} << 20;

    /** At least numBytes bytes (rounded up to the granularity); empty when the system has
        no memory for it. */
    static std::unique_ptr<LargePageMemory> allocate (size_t numBytes);

    ~LargePageMemory();

    void* getData() const noexcept { return data; }
    size_t getSize() const noexcept { return size; }

    /** Faults every page of the memory in now, its bytes left at zero, so that a thread that
        writes it later (a real-time one) takes no page fault there. */
    void makeResident() noexcept;

private:
    LargePageMemory (void* memory, size_t memorySize, void* mappedStart, size_t mappedSize) noexcept;

    void* data;
    size_t size;
    void* mapping;
    size_t mappingSize;

    JUCE_DECLARE_NON_COPYABLE (LargePageMemory)
};
} // namespace platform
