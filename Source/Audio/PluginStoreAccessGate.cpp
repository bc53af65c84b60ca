#include "Audio/PluginStoreAccessGate.h"

#include <thread>

// Both sides store their own flag and then load the other's, all sequentially consistent:
// at least one of them sees the other, so a read and a change never overlap.

bool PluginStoreAccessGate::tryBeginRead() noexcept
{
    reading.store (true);
    if (writers.load() == 0)
        return true;

    reading.store (false);
    return false;
}

void PluginStoreAccessGate::endRead() noexcept
{
    reading.store (false);
}

PluginStoreAccessGate::ScopedWrite::ScopedWrite (PluginStoreAccessGate& gateToHold) : gate (gateToHold)
{
    gate.writers.fetch_add (1);
    while (gate.reading.load())
        std::this_thread::yield();
}

PluginStoreAccessGate::ScopedWrite::ScopedWrite (PluginStoreAccessGate& gateToHold, std::chrono::milliseconds timeout)
    : gate (gateToHold)
{
    gate.writers.fetch_add (1);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (gate.reading.load())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            held = false;
            return;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
}

PluginStoreAccessGate::ScopedWrite::~ScopedWrite()
{
    gate.writers.fetch_sub (1);
}
