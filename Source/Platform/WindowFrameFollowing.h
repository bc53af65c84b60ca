#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The frame round a showing window, followed for as long as the window shows. A window
// manager may put another frame round a window that shows: its decorations toggled, a
// window manager started after the window showed, or restarted. The window then moves only
// as far as its new frame needs to lie in the user area of the display it is on, at the size
// it has (WindowFrameRule.h); a window the window manager maximised or made full screen is
// left to it. A window shown before its frame was known goes, once it is, where it was to
// go: its place as shown (at the size it has then, where the X server has it), or filling
// its fill area. Each platform has its own
// implementation file (WindowFrameFollowing_<platform>.cpp). Message thread only.

namespace platform
{
/** Follows the window's frame from now on, in place of its earlier following. placedIn: the
    frame it was placed in as it showed (logical pixels); empty when it showed before its
    frame was known, and then goes to shownAt (or fills fillArea, when one is given) once the
    frame is. */
void followTheFrame (juce::TopLevelWindow& window, std::optional<juce::BorderSize<int>> placedIn,
                     juce::Rectangle<int> shownAt, std::optional<juce::Rectangle<int>> fillArea);

/** Stops following the window's frame (it hides, or shows again). */
void stopFollowingTheFrame (juce::TopLevelWindow& window);

/** Whether the frame round the window now is the one last followed: nothing left to do for a
    frame that changed. */
bool hasFollowedItsFrame (const juce::TopLevelWindow& window);
} // namespace platform
