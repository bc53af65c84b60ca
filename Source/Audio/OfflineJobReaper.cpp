/*
 * Polls parked job threads with a timer and frees those that have ended. A new job triggers a
 * sweep at once, so the timer runs only while a job remains. The sweep that empties the list stops
 * it.
 */
#include "Audio/OfflineJobReaper.h"

#include <algorithm>

namespace
{
constexpr int reapCheckIntervalMs = 20;
}

OfflineJobReaper::OfflineJobReaper() = default;

OfflineJobReaper::~OfflineJobReaper()
{
    stopTimer();
    // The owner is going, and the processors with it: the threads must have returned first.
    for (auto& job : jobs)
    {
        job->signalThreadShouldExit();
        job->waitForThreadToExit (-1);
    }
    // Cleared directly, not through deleteEndedJobs, so onIdle is not called during destruction.
    jobs.clear();
}

void OfflineJobReaper::reap (std::unique_ptr<juce::Thread> job)
{
    if (job == nullptr)
        return;
    jobs.push_back (std::move (job));
    deleteEndedJobs();
    if (! jobs.empty())
        startTimer (reapCheckIntervalMs);
}

void OfflineJobReaper::deleteEndedJobs()
{
    const auto before = jobs.size();
    jobs.erase (std::remove_if (jobs.begin(), jobs.end(), [] (const auto& job) { return ! job->isThreadRunning(); }),
                jobs.end());
    if (! jobs.empty())
        return;

    stopTimer();
    // before is 0 when the list was already empty, so a repeated call does not report idle again.
    if (before > 0 && onIdle)
        onIdle();
}

void OfflineJobReaper::timerCallback()
{
    deleteEndedJobs();
}
