#pragma once

#include "Debug/DebugHotspotPaintTracker.h"
#include "Model/EditState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DebugTimerBinding;

/** An in-window variant of the hot-spot view: laid over a component, it outlines in red
    the cells painted at least three times in the last two seconds, thicker the busier.
    Nothing places it; a developer may put it over a view. Its timer goes through the
    "DebugHotspotPaintOverlay" binding. Ignores the mouse.

    Message thread only. */
class DebugHotspotPaintOverlay : public juce::Component, private juce::Timer
{
public:
    explicit DebugHotspotPaintOverlay (EditState& editState);
    ~DebugHotspotPaintOverlay() override;

    /** 0 up to 2 (nothing drawn); 1 + (count − 3) × 3 / 17 for 3 to 20; 5 to 40; 8 above. */
    float getStrokeThicknessForCount (int count) const;

    void paint (juce::Graphics& g) override;

    /** One tick: the counts flushed from the tracker, a repaint. */
    void timerCallback() override;

private:
    DebugHotspotPaintTracker::Snapshot snapshot;
    std::unique_ptr<DebugTimerBinding> timerBinding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugHotspotPaintOverlay)
};
