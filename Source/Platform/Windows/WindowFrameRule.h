#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Where a window goes so that the frame a window manager puts round it (title bar and
// borders) lies where the user can reach it: as the window shows, and as the frame round it
// changes while it shows. Pure functions of their arguments, in whatever units the caller
// gives them all in: any thread.

namespace platform::windowframe
{
using Frame = juce::BorderSize<int>;

/** What the window manager has made of a window (_NET_WM_STATE). */
struct WindowManagerState
{
    bool maximised = false;  ///< maximised either way: the window manager sizes and places it
    bool fullScreen = false; ///< likewise

    bool sizedByTheWindowManager() const noexcept { return maximised || fullScreen; }
};

/** The user area of the display the frame (the window with its frame) lies on most; of
    none, the one nearest to it. The frame itself when there are no displays. */
juce::Rectangle<int> userAreaOf (juce::Rectangle<int> outer, const std::vector<juce::Rectangle<int>>& userAreas);

/** Where a window goes as it shows (first, or again after it was hidden): its bounds, with
    that frame round it, moved only as far as the frame needs to lie in the user area of the
    display it is on, at the size the window has; a frame larger than the area goes to its top
    left, so that the title bar stays within reach. The bounds themselves when the frame lies
    there already, and when the window manager sizes the window (maximised, full screen): what
    it does then is its own. */
juce::Rectangle<int> keptInUserArea (juce::Rectangle<int> bounds, const Frame& frame,
                                     const std::vector<juce::Rectangle<int>>& userAreas, WindowManagerState state = {});

/** What a window had round it before its frame changed: that frame, and what the window
    manager had made of the window. */
struct BeforeAFrameChange
{
    Frame frame;
    WindowManagerState state;
};

/** Where a showing window goes once the frame round it changed (its decorations toggled, the
    window manager restarted, maximised or restored it): only back from what that change did.
    The window manager keeps a window's frame where it was as the frame changes, and the window
    inside it (the frame's top left is the reference point of a window's default gravity, north
    west): the frame before lay there at the window's size. A window whose frame then lay in the
    user area of a display, and which the change took out of it (a frame that grew past the
    area's edge), goes back into that area, only as far as its new frame needs, at the size it
    has. Every other window stays as it is: one the user put partly off a display or across
    two, and one the window manager sizes, or sized before the change (maximised, full screen,
    or restored from either: it puts such a window where it was). */
juce::Rectangle<int> afterAFrameChange (juce::Rectangle<int> bounds, const Frame& frame,
                                        const BeforeAFrameChange& before,
                                        const std::vector<juce::Rectangle<int>>& userAreas,
                                        WindowManagerState state = {});

/** The bounds with which a window fills the area, its frame included (1 x 1 at least). */
juce::Rectangle<int> filling (juce::Rectangle<int> area, const Frame& frame);
} // namespace platform::windowframe
