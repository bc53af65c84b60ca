#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

/** Keeps offline jobs whose owner is done with them (finished, failed or cancelled) until
    their threads have ended, then deletes them. A cancelled job may still be inside a
    plug-in's block: its thread is never killed and its owner never waits for it; the job,
    and whatever it uses, stays until the thread returns between two blocks.

    The owner keeps the processors the jobs use alive and unchanged while isEmpty is false;
    onIdle tells it when the last job has gone.

    Message thread only. The destructor waits for the threads still running (they were asked
    to exit): only at the end of the owner's life.
*/
class OfflineJobReaper final : private juce::Timer
{
public:
    OfflineJobReaper();
    ~OfflineJobReaper() override;

    /** Takes the job (already asked to exit, or done); it is deleted once its thread has
        ended, at the latest on the next check. */
    void reap (std::unique_ptr<juce::Thread> job);

    /** No job is kept: none of them still runs. */
    bool isEmpty() const noexcept { return jobs.empty(); }

    /** Deletes the jobs whose threads have ended; calls onIdle when that left none. */
    void deleteEndedJobs();

    /** Called on the message thread once the last kept job has been deleted. */
    std::function<void()> onIdle;

private:
    void timerCallback() override;

    std::vector<std::unique_ptr<juce::Thread>> jobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineJobReaper)
};
