#include "Debug/HotspotPaint.h"

#include "Debug/DebugSwitches.h"

namespace debug::hotspotPaint
{
bool isAreaEnabled()
{
    static const bool enabled = isEnabledFromEnv ("DEBUG_HOTSPOT_PAINT");
    return enabled;
}

bool isTimeEnabled()
{
    static const bool enabled = isEnabledFromEnv ("DEBUG_HOTSPOT_PAINT_TIME");
    return enabled;
}

bool isFlushLogEnabled()
{
    static const bool enabled = isEnabledFromEnv ("DEBUG_HOTSPOT_PAINT_FLUSH_LOG");
    return enabled;
}
} // namespace debug::hotspotPaint
