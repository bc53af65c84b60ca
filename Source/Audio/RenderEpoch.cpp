/*
 * Forwards render calls and waits to the gate, and keeps two generation marks that never fall.
 */
#include "Audio/RenderEpoch.h"

#include <utility>

bool RenderEpoch::beginBlock() noexcept
{
    return gate.tryEnter();
}

void RenderEpoch::endBlock() noexcept
{
    gate.leave();
}

void RenderEpoch::close() noexcept
{
    // The gate counts its closes, so repeated calls here add just one.
    if (! std::exchange (closedHere, true))
        gate.close();
}

void RenderEpoch::reopen() noexcept
{
    // An unmatched open would take the count to -1 and the next close to 0, which admits calls.
    if (std::exchange (closedHere, false))
        gate.open();
}

void RenderEpoch::markGenerationRendered (uint64_t generation) noexcept
{
    // A failed exchange reloads current: with 5 stored, 3 changes nothing and 7 retries until at
    // least 7 is stored.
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
    return gate.isCallInProgress();
}

bool RenderEpoch::waitForBlocksInProgress (std::chrono::milliseconds timeout) const
{
    return gate.waitForCallsInProgress (timeout);
}
