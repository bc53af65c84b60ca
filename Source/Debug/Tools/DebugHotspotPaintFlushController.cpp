/*
 * Passes each timer tick on to the shared paint tracker's flush, with the timer handed to a
 * binding at construction.
 */
#include "Debug/Tools/DebugHotspotPaintFlushController.h"

#include "Debug/DebugHotspotPaintTracker.h"
#include "Debug/DebugTimerBinding.h"

DebugHotspotPaintFlushController::DebugHotspotPaintFlushController (EditState& editState)
{
    timerBinding = std::make_unique<DebugTimerBinding> (
        editState, "DebugHotspotPaintFlushController",
        DebugTimerBinding::switching (*this, 2000),
        true);
}

DebugHotspotPaintFlushController::~DebugHotspotPaintFlushController()
{
    // Runs before the binding member is destroyed, so no tick arrives during teardown.
    stopTimer();
}

void DebugHotspotPaintFlushController::timerCallback()
{
    DebugHotspotPaintTracker::get().flush();
}
