#pragma once

#include "Model/EditState.h"

#include <juce_events/juce_events.h>

/** Flushes the paint hot-spot counts into the log every two seconds, for runs without
    the "Hotspot Paint" window (DEBUG_HOTSPOT_PAINT_TIME and DEBUG_HOTSPOT_PAINT_FLUSH_LOG
    on, DEBUG_HOTSPOT_PAINT off). Its timer goes through the "DebugHotspotPaintFlushController"
    debug timer binding.

    Message thread only. */
class DebugHotspotPaintFlushController
{
public:
    explicit DebugHotspotPaintFlushController (EditState& editState);
    ~DebugHotspotPaintFlushController();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugHotspotPaintFlushController)
};
