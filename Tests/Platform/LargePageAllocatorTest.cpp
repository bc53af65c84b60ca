#include "Platform/LargePageAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
using Pool = std::vector<float, platform::LargePageAllocator<float>>;

/** Whether every page under the elements is in memory now. */
bool isResident (const Pool& pool)
{
    const auto pageSize = (uintptr_t) ::sysconf (_SC_PAGESIZE);
    const auto begin = (uintptr_t) pool.data() / pageSize * pageSize;
    const auto end = (uintptr_t) (pool.data() + pool.size());
    std::vector<unsigned char> pages ((end - begin + pageSize - 1) / pageSize);
    if (::mincore (reinterpret_cast<void*> (begin), end - begin, pages.data()) != 0)
        return false;
    for (const auto page : pages)
        if ((page & 1) == 0)
            return false;
    return true;
}

// A real-time thread writes this memory: whatever the size, it comes zero and in memory, and
// a block that was written and freed hands the next one no old values.
TEST (LargePageAllocatorTest, EveryBlockComesZeroAndResident)
{
    const auto largePage = platform::LargePageMemory::granularity / sizeof (float);
    for (const size_t count : {size_t {16}, largePage - 1, largePage, 3 * largePage + 5})
    {
        SCOPED_TRACE (count);
        for (int round = 0; round < 2; ++round)
        {
            Pool pool (count);
            ASSERT_EQ (pool.size(), count);
            EXPECT_TRUE (isResident (pool));
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ (pool[i], 0.0f) << i;
            std::fill (pool.begin(), pool.end(), 1.5f);
        }

        Pool filled;
        filled.assign (count, -2.0f);
        EXPECT_EQ (filled.front(), -2.0f);
        EXPECT_EQ (filled.back(), -2.0f);
    }
}
} // namespace
