#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Where a showing window goes, from the window manager's map of it for as long as it shows:
// one look at each showing window at a time, on one timer, decides both what follows.
// Each platform has its own implementation file (WindowPlacing_<platform>.cpp). Message
// thread only.
//
// Settling, for a moment after the map (two seconds). As the window manager maps a window,
// the framework may take for the window's own a place the window only passes through: the
// top left, where a window is made, or the place of its frame, before the window is inside
// it. A resize meanwhile (a plug-in's editor sizing itself) then moves the window there. A
// window the X server has at such a place goes back to where it showed; the framework's own
// account is not asked, as it may still hold such a place while the window is where it
// showed. Every other move, the user's (a drag, the window manager's keyboard move) or the
// window manager's own, is left alone.
//
// The frame, for as long as the window shows. A window shown before its frame was known goes,
// once it is, where it was to go: its place as shown (at the size it has then, where the X
// server has it), or filling its fill area. After that, a frame that changes (decorations
// toggled, a window manager restarted or started late, a window maximised or restored) moves
// the window only back from what the change did (WindowFrameRule.h, afterAFrameChange): a
// window the user put partly off a display, or across two, stays where it is.

namespace platform
{
/** Places the window from now on, which the window manager has just mapped, shown at those
    bounds (logical pixels), in place of its earlier placing. placedIn: the frame it was placed
    in as it showed (logical pixels); empty when it showed before its frame was known, and then
    goes to shownAt (or fills fillArea, when one is given) once the frame is. */
void placeAfterItsMap (juce::TopLevelWindow& window, juce::Rectangle<int> shownAt,
                       std::optional<juce::BorderSize<int>> placedIn, std::optional<juce::Rectangle<int>> fillArea);

/** Stops placing the window (it hides, or shows again). */
void stopPlacing (juce::TopLevelWindow& window);

/** Whether the window is still settling after its map: a window found at a place it passes
    through as it is mapped goes back. */
bool isSettling (const juce::TopLevelWindow& window);

/** Whether the frame round the window now is the one last followed: nothing left to do for a
    frame that changed. */
bool hasFollowedItsFrame (const juce::TopLevelWindow& window);
} // namespace platform
