#include "Debug/Tools/DebugHotspotPaintFlushController.h"

#include "Debug/DebugHotspotPaintTracker.h"
#include "Debug/DebugTimerBinding.h"

DebugHotspotPaintFlushController::DebugHotspotPaintFlushController (EditState& editState)
{
    timerBinding = std::make_unique<DebugTimerBinding> (
        editState, "DebugHotspotPaintFlushController",
        [this] (bool enabled)
        {
            if (enabled)
                startTimer (2000);
            else
                stopTimer();
        },
        true);
}

DebugHotspotPaintFlushController::~DebugHotspotPaintFlushController()
{
    stopTimer();
}

void DebugHotspotPaintFlushController::timerCallback()
{
    DebugHotspotPaintTracker::get().flush();
}
