#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The settling of a window after the window manager has mapped it. As the window manager maps
// a window, the framework may take for the window's own a place the window only passes
// through: the top left, where a window is made, or the place of its frame, before the
// window is inside it. A resize meanwhile (a plug-in's editor sizing itself) then moves the
// window there. For a moment after the map (two seconds), a window the X server has at such
// a place goes back to where it showed; the framework's own account is not asked, as it may
// still hold such a place while the window is where it showed. Every other move, the user's
// (a drag, the window manager's keyboard move) or the window manager's own, is left alone.
// Each platform has its own implementation file (WindowSettling_<platform>.cpp). Message
// thread only.

namespace platform
{
/** Settles the window, which the window manager has just mapped, shown at those bounds
    (logical pixels). It replaces the window's earlier settling. */
void settleAfterItsMap (juce::TopLevelWindow& window, juce::Rectangle<int> shownAt);

/** Ends the window's settling (it hides, or shows again). */
void stopSettling (juce::TopLevelWindow& window);

/** Whether the window is still settling: a window found at a place it passes through as it
    is mapped goes back. */
bool isSettling (const juce::TopLevelWindow& window);
} // namespace platform
