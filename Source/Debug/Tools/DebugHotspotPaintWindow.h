#pragma once

#include "Model/EditState.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DebugHotspotPaintView;

/** The "Hotspot Paint" window: a half-size picture of the main window with its 16 px
    cells coloured by how often they were painted in the last two seconds
    (DebugHotspotPaintView). Created, visible, when DEBUG_HOTSPOT_PAINT is on; it does not
    react to its close button, its owner deletes it.

    Message thread only. */
class DebugHotspotPaintWindow : public juce::DocumentWindow
{
public:
    explicit DebugHotspotPaintWindow (EditState& editState);
    ~DebugHotspotPaintWindow() override;

    /** The area of the main component that the window mirrors: its local bounds and its
        bounds on the screen. Places the window beside it (updateWindowBounds) and hands
        both areas to the view. */
    void setSourceBounds (juce::Rectangle<int> sourceArea, juce::Rectangle<int> screenArea);

    /** Half the screen area's size (at least 1 x 1), 24 px right of it at its top; when
        that leaves the display's user area, at the user area's right edge, or at its
        top-left (24 px down) when even that does not fit. Nothing for an empty area. */
    void updateWindowBounds (juce::Rectangle<int> screenArea);

    /** Does nothing: the owner deletes the window. */
    void closeButtonPressed() override;

    DebugHotspotPaintView& getView() noexcept { return *view; }

private:
    DebugHotspotPaintView* view = nullptr; // owned by the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugHotspotPaintWindow)
};

//==============================================================================
// Implementation details, shared with the tests.
namespace hotspotPaintWindowDetail
{
/** Where updateWindowBounds puts the window for a screen area on a display whose user
    area is given; empty for an empty screen area. */
juce::Rectangle<int> placeBeside (juce::Rectangle<int> screenArea, juce::Rectangle<int> userArea);
} // namespace hotspotPaintWindowDetail
