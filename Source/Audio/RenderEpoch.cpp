#include "Audio/RenderEpoch.h"

#include <thread>

bool RenderEpoch::beginBlock() noexcept
{
    // Render thread. The fence pairs with the one in waitForBlocksInProgress: either the
    // waiter sees this block as begun, or this block sees every store the waiter made
    // before it looked (a cleared pointer, the closed flag).
    blocksBegun.fetch_add (1);
    std::atomic_thread_fence (std::memory_order_seq_cst);
    return ! closed.load();
}

void RenderEpoch::endBlock() noexcept
{
    blocksEnded.fetch_add (1, std::memory_order_acq_rel);
}

void RenderEpoch::markGenerationRendered (uint64_t generation) noexcept
{
    auto current = renderedGeneration.load (std::memory_order_relaxed);
    while (current < generation && ! renderedGeneration.compare_exchange_weak (current, generation))
    {
    }
}

void RenderEpoch::markGenerationInstalled (uint64_t generation) noexcept
{
    auto current = installedGeneration.load (std::memory_order_relaxed);
    while (current < generation && ! installedGeneration.compare_exchange_weak (current, generation))
    {
    }
}

bool RenderEpoch::isBlockInProgress() const noexcept
{
    std::atomic_thread_fence (std::memory_order_seq_cst);
    const auto ended = blocksEnded.load();
    return blocksBegun.load() != ended;
}

bool RenderEpoch::waitForBlocksInProgress (std::chrono::milliseconds timeout) const
{
    std::atomic_thread_fence (std::memory_order_seq_cst);
    const auto begun = blocksBegun.load();

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (blocksEnded.load (std::memory_order_acquire) < begun)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
    return true;
}
