#pragma once

#include "Debug/DebugHotspotPaintTracker.h"
#include "Model/EditState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DebugTimerBinding;

/** The content of the "Hotspot Paint" window: every two seconds a picture of the main
    window and the paint counts since the last tick, drawn at half size with each counted
    cell filled and outlined in its count's colour. Its timer goes through the
    "DebugHotspotPaintView" binding. Ignores the mouse.

    Message thread only. */
class DebugHotspotPaintView : public juce::Component, private juce::Timer
{
public:
    explicit DebugHotspotPaintView (EditState& editState);
    ~DebugHotspotPaintView() override;

    /** The mirrored area: the main component's local bounds and its screen bounds. */
    void setSourceBounds (juce::Rectangle<int> sourceArea, juce::Rectangle<int> screenArea);

    /** Transparent for 0 or less; green toward yellow for 1 to 10, yellow toward red for 11
        to 19, red from 20; each at half alpha. */
    juce::Colour getColourForCount (int count) const;

    /** The main window's content under the screen area, painted in-process at the area's
        size (paint records are dropped meanwhile); an empty image when the area is empty
        or no window of this process lies under it. */
    juce::Image captureSourceBackground() const;

    void paint (juce::Graphics& g) override;

    /** One tick: a new picture, the counts flushed from the tracker, a repaint. */
    void timerCallback() override;

    //==============================================================================
    // For tests: what the next paint draws.
    const DebugHotspotPaintTracker::Snapshot& getSnapshot() const noexcept { return snapshot; }
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }

private:
    juce::Rectangle<int> sourceArea, screenArea;
    juce::Point<int> cellOrigin; // added to a recorded paint area to place it in the source area
    juce::Image backgroundImage;
    DebugHotspotPaintTracker::Snapshot snapshot;
    std::unique_ptr<DebugTimerBinding> timerBinding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugHotspotPaintView)
};
