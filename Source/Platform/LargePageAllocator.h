#pragma once

#include "Platform/LargePageMemory.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace platform
{
/** An allocator for containers of plain values whose memory a real-time thread writes
    (std::vector<float, LargePageAllocator<float>>): every block it hands out is zero-filled
    and resident, a block of a large page or more in large pages (LargePageMemory) fresh from
    the system, so nothing is zeroed twice and the real-time thread faults no page in. A
    value-initialised element is left as the memory holds it (zero), so sizing such a
    container writes nothing.

    Any thread.
*/
template <typename T>
class LargePageAllocator
{
public:
    using value_type = T;

    LargePageAllocator() noexcept = default;
    template <typename U>
    LargePageAllocator (const LargePageAllocator<U>&) noexcept
    {
    }

    T* allocate (size_t count)
    {
        const auto bytes = count * sizeof (T);
        if (! isLarge (bytes))
        {
            auto* memory = std::allocator<T>().allocate (count);
            std::memset (static_cast<void*> (memory), 0, bytes);
            return memory;
        }

        // The block's owner sits in front of the elements, a cache line ahead of them.
        auto block = LargePageMemory::allocate (bytes + ownerSpace);
        if (block == nullptr)
            throw std::bad_alloc();
        block->makeResident();
        auto* start = static_cast<unsigned char*> (block->getData());
        ::new (static_cast<void*> (start)) LargePageMemory* (block.get());
        block.release();
        return reinterpret_cast<T*> (start + ownerSpace);
    }

    void deallocate (T* elements, size_t count) noexcept
    {
        if (! isLarge (count * sizeof (T)))
        {
            std::allocator<T>().deallocate (elements, count);
            return;
        }

        auto* start = reinterpret_cast<unsigned char*> (elements) - ownerSpace;
        delete *reinterpret_cast<LargePageMemory**> (start);
    }

    /** Value-initialisation writes nothing: the memory is zero already. */
    template <typename U>
    void construct (U* element) noexcept
    {
        ::new (static_cast<void*> (element)) U;
    }

    template <typename U, typename... Args>
    void construct (U* element, Args&&... args)
    {
        ::new (static_cast<void*> (element)) U (std::forward<Args> (args)...);
    }

    template <typename U>
    bool operator== (const LargePageAllocator<U>&) const noexcept
    {
        return true;
    }

    template <typename U>
    bool operator!= (const LargePageAllocator<U>&) const noexcept
    {
        return false;
    }

private:
    static constexpr size_t ownerSpace = 64;

    static bool isLarge (size_t bytes) noexcept { return bytes >= LargePageMemory::granularity; }
};
} // namespace platform
