#pragma once

#include "Model/EditState.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Hotspot Paint" window: a half-size picture of the main window with its 16 px
    cells coloured by how often they were painted in the last two seconds. Created when
    DEBUG_HOTSPOT_PAINT is on; it does not react to its close button, its owner deletes it.

    Message thread only. */
class DebugHotspotPaintWindow : public juce::DocumentWindow
{
public:
    explicit DebugHotspotPaintWindow (EditState& editState);
    ~DebugHotspotPaintWindow() override;

    /** The area of the main component that the window mirrors: its local bounds and its
        bounds on the screen. Places the window beside it. */
    void setSourceBounds (juce::Rectangle<int> sourceArea, juce::Rectangle<int> screenArea);

    /** Does nothing: the owner deletes the window. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugHotspotPaintWindow)
};
