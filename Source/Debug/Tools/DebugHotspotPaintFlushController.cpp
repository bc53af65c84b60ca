#include "Debug/Tools/DebugHotspotPaintFlushController.h"

DebugHotspotPaintFlushController::DebugHotspotPaintFlushController (EditState& editState)
{
    juce::ignoreUnused (editState);
}

DebugHotspotPaintFlushController::~DebugHotspotPaintFlushController() = default;
