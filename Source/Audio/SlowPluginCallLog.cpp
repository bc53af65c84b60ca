/*
 * Render threads push reports into the ring, and a 100 ms timer on the message thread drains it
 * into the diagnostic log.
 */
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
    startTimer (flushIntervalMs);
}

SlowPluginCallLog::~SlowPluginCallLog()
{
    stopTimer();
    // With the timer stopped, this last drain writes the reports queued since the previous tick,
    // which would otherwise vanish with the ring.
    flush();
    clearSingletonInstance();
}

bool SlowPluginCallLog::report (const Report& newReport) noexcept
{
    return reports.push (newReport);
}

void SlowPluginCallLog::flush()
{
    Report taken;
    while (reports.pop (taken))
        debug::writeDiagnostic (VolumeNode::buildSlowPluginLogLine (
            taken.playRunElapsedMs, juce::String::fromUTF8 (taken.trackName.data()), taken.pluginIndex,
            taken.processMs, taken.processCpuMs, taken.numSamples));
}
