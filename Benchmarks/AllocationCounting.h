#pragma once

#include <atomic>
#include <cstdint>

// Every benchmark executable replaces the global allocation functions with ones that count
// the allocations of a thread while its switch is on, so that benchmarks can report how many
// allocations a real-time path makes per block.
namespace benchsupport
{
/** Counting switch of the calling thread. */
extern thread_local bool countAllocations;

/** Allocations counted so far, over all threads. */
extern std::atomic<int64_t> allocationCount;
} // namespace benchsupport
