/*
 * Turns environment variables into switches. The two readers look at the environment on each call,
 * while the named switches keep their first answer in a function-local static, so a variable
 * changed later in the process no longer affects them.
 */
#include "Debug/DebugSwitches.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace Debug
{
bool readEnvironmentSwitch (const char* variableName)
{
    const char* raw = std::getenv (variableName);
    if (raw == nullptr)
        return false;

    std::string value (raw);
    // tolower is defined for unsigned char values and EOF; a negative char passed without the cast
    // would be undefined behaviour.
    for (auto& c : value)
        c = (char) std::tolower ((unsigned char) c);

    return value == "1" || value == "true" || value == "yes" || value == "on";
}

bool isLockWaitLoggingEnabled()
{
    static const bool enabled = readEnvironmentSwitch ("DEBUG_LOCK_WAITS");
    return enabled;
}

std::optional<bool> readEnvironmentSwitchValue (const char* variableName)
{
    // Presence is tested apart from the value, so a variable set to "0" gives false and not an
    // empty result.
    if (std::getenv (variableName) == nullptr)
        return std::nullopt;
    return readEnvironmentSwitch (variableName);
}

std::optional<bool> getTimerSwitchValue()
{
    static const std::optional<bool> value = readEnvironmentSwitchValue ("DEBUG_TIMER");
    return value;
}

bool isTimerSwitchEnabled()
{
    return getTimerSwitchValue().value_or (false);
}

bool isAdvanceDurationLoggingEnabled()
{
    static const bool enabled = readEnvironmentSwitch ("DEBUG_ADVANCE_DURATION");
    return enabled;
}
} // namespace Debug
