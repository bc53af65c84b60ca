/*
 * Supplies the switch test and log line used by the header's timed lock, and the guard's two
 * compiled mutex versions.
 */
#include "Debug/TimedLockGuard.h"

#include "Debug/DebugSwitches.h"

#include <juce_core/juce_core.h>

namespace Debug
{
namespace detail
{
    bool lockWaitLoggingEnabled()
    {
        return isLockWaitLoggingEnabled();
    }

    void logLockWait (const char* lockName, double waitMs)
    {
        juce::Logger::writeToLog ("[LockWait] name={" + juce::String (lockName) + "} waitMs={" +
                                  juce::String (waitMs, 4) + "} thresholdMs={" + juce::String (lockWaitThresholdMs, 4) +
                                  "}");
    }
} // namespace detail

// The header declares both extern, so other files rely on these definitions when linking.
template class TimedLockGuard<std::mutex>;
template class TimedLockGuard<std::recursive_mutex>;
} // namespace Debug
