#include "Audio/SlowPluginCallLog.h"

#include "Audio/VolumeNode.h"
#include "Debug/DiagnosticLog.h"

namespace
{
// Reports reach the log within this interval; idle ticks cost one atomic read.
constexpr int flushIntervalMs = 100;
} // namespace

JUCE_IMPLEMENT_SINGLETON (SlowPluginCallLog)

SlowPluginCallLog::SlowPluginCallLog()
{
    for (size_t i = 0; i < capacity; ++i)
        slots[i].sequence.store (i);
    startTimer (flushIntervalMs);
}

SlowPluginCallLog::~SlowPluginCallLog()
{
    stopTimer();
    flush();
    clearSingletonInstance();
}

bool SlowPluginCallLog::report (const Report& newReport) noexcept
{
    auto position = enqueuePosition.load (std::memory_order_relaxed);
    for (;;)
    {
        auto& slot = slots[position & (capacity - 1)];
        const auto sequence = slot.sequence.load (std::memory_order_acquire);
        const auto difference = (intptr_t) sequence - (intptr_t) position;
        if (difference == 0)
        {
            if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                slot.report = newReport;
                slot.sequence.store (position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            return false;
        }
        else
        {
            position = enqueuePosition.load (std::memory_order_relaxed);
        }
    }
}

void SlowPluginCallLog::flush()
{
    for (;;)
    {
        auto& slot = slots[dequeuePosition & (capacity - 1)];
        if (slot.sequence.load (std::memory_order_acquire) != dequeuePosition + 1)
            return;

        const auto taken = slot.report;
        slot.sequence.store (dequeuePosition + capacity, std::memory_order_release);
        ++dequeuePosition;

        debug::writeDiagnostic (VolumeNode::buildSlowPluginLogLine (
            taken.playRunElapsedMs, juce::String::fromUTF8 (taken.trackName.data()), taken.pluginIndex,
            taken.processMs, taken.processCpuMs, taken.numSamples));
    }
}
