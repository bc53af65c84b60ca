#pragma once

#include "Model/EditState.h"

#include <juce_events/juce_events.h>

#include <memory>

class DebugTimerBinding;

/** Flushes the paint hot-spot counts into the log every two seconds, for runs without
    the "Hotspot Paint" window (DEBUG_HOTSPOT_PAINT_TIME and DEBUG_HOTSPOT_PAINT_FLUSH_LOG
    on, DEBUG_HOTSPOT_PAINT off). Its timer goes through the
    "DebugHotspotPaintFlushController" binding.

    Message thread only. */
class DebugHotspotPaintFlushController : private juce::Timer
{
public:
    explicit DebugHotspotPaintFlushController (EditState& editState);
    ~DebugHotspotPaintFlushController() override;

    /** One tick: DebugHotspotPaintTracker::flush, the snapshot dropped. */
    void timerCallback() override;

    bool isRunning() const noexcept { return isTimerRunning(); }

private:
    std::unique_ptr<DebugTimerBinding> timerBinding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugHotspotPaintFlushController)
};
