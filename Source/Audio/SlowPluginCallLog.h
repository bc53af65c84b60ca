#pragma once

#include "Automation/RtBoundedQueue.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/** Carries the channel strip's slow plug-in call reports from the render threads to the
    message thread, which writes their log lines: building a line allocates, and logging
    takes the logger's lock and does I/O, none of which the render thread may do.

    The reports travel through a fixed ring of preallocated slots; a report that finds the
    ring full is dropped and counted (the lines are diagnostics, the audio is not held up
    for them). A message-thread timer writes the waiting lines.

    Threads: report from any thread (the render worker, offline jobs), lock-free and
    allocation-free; flush, getInstance and the timer on the message thread.
*/
class SlowPluginCallLog final : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    /** One slow call, as the channel strip measured it. */
    struct Report
    {
        double playRunElapsedMs = 0.0;
        std::array<char, 256> trackName {}; ///< UTF-8, zero-terminated (a longer name is cut)
        int pluginIndex = 0;
        double processMs = 0.0;
        double processCpuMs = 0.0;
        int numSamples = 0;
    };

    /** The process's log, created on first use (getInstance) and deleted when the
        framework shuts down. Asked for where nodes are built, never on the render thread,
        which only uses the pointer the nodes keep. */
    JUCE_DECLARE_SINGLETON (SlowPluginCallLog, true)

    /** Queues the report for the message thread; false (counted) when the ring is full.
        Any thread: lock-free, allocation-free. */
    bool report (const Report& report) noexcept;

    /** Writes the line of every waiting report. Message thread (also called by the timer). */
    void flush();

    /** Reports dropped because the ring was full. Any thread. */
    uint64_t getDroppedCount() const noexcept { return reports.getDroppedCount(); }

    SlowPluginCallLog();
    ~SlowPluginCallLog() override;

private:
    void timerCallback() override { flush(); }

    RtBoundedQueue<Report, 64> reports;

    JUCE_DECLARE_NON_COPYABLE (SlowPluginCallLog)
};
