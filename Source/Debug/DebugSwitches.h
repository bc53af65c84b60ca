#pragma once

#include <optional>

// Developer switches read from DEBUG_* environment variables. Any thread.

namespace Debug
{
/** True when the environment variable is "1", "true", "yes" or "on", in any case.
    Reads the environment on every call; callers that must read once cache the result. */
bool readEnvironmentSwitch (const char* variableName);

/** DEBUG_LOCK_WAITS, read once per process at the first call. */
bool isLockWaitLoggingEnabled();

/** The variable as a switch: empty when unset, else readEnvironmentSwitch's answer.
    Reads the environment on every call. */
std::optional<bool> readEnvironmentSwitchValue (const char* variableName);

/** DEBUG_TIMER, read once per process at the first call: empty when unset. */
std::optional<bool> getTimerSwitchValue();

/** DEBUG_TIMER set and truthy (getTimerSwitchValue). */
bool isTimerSwitchEnabled();

/** DEBUG_ADVANCE_DURATION, read once per process at the first call. */
bool isAdvanceDurationLoggingEnabled();
} // namespace Debug

namespace debug
{
/** True when the environment variable is "1", "true", "yes" or "on", in any case (no
    trimming). Reads the environment on every call, like Debug::readEnvironmentSwitch. */
inline bool isEnabledFromEnv (const char* name) { return Debug::readEnvironmentSwitch (name); }
} // namespace debug
