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
    for (auto& c : value)
        c = (char) std::tolower ((unsigned char) c);

    return value == "1" || value == "true" || value == "yes" || value == "on";
}

bool isLockWaitLoggingEnabled()
{
    static const bool enabled = readEnvironmentSwitch ("DEBUG_LOCK_WAITS");
    return enabled;
}

bool isTimerSwitchEnabled()
{
    static const bool enabled = readEnvironmentSwitch ("DEBUG_TIMER");
    return enabled;
}

bool isAdvanceDurationLoggingEnabled()
{
    static const bool enabled = readEnvironmentSwitch ("DEBUG_ADVANCE_DURATION");
    return enabled;
}
} // namespace Debug
