#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// A window shows at the size and place the program gave it, whatever the window manager's
// timing, with its frame on the screen. After the map, where it goes is WindowPlacing's: it
// settles, and its frame is followed. Each platform has its own implementation file
// (WindowShowing_<platform>.cpp). Message thread only.

namespace platform
{
/** Where a window goes as it shows, beyond the bounds it has. */
struct WindowPlacement
{
    /** The window fills this area (of the desktop, in logical pixels) with its frame: a
        window manager's title bar and borders come out of the area, not on top of it. It
        applies as the window shows (or, for one shown before its frame was known, once the
        frame is), not to a frame that changes afterwards. Empty: the window keeps its
        bounds, moved only as far as its frame needs to lie in the user area of its display
        (its title bar within reach). */
    std::optional<juce::Rectangle<int>> fill;
};

/** Shows a hidden top-level window where its bounds say: puts it on the desktop when it is not
    there yet, then calls show, which makes it visible (the window's own setVisible (true), or
    its modal showing). Size and place it before, not after: a window that is showing already
    is only shown. A window hidden by hideWindowKeepingItsPlace shows again at the bounds it
    had then.

    Under a window manager the window's frame is known before the window is mapped (the
    window manager is asked for it, for a moment at most), so that the window lands where its
    bounds say and its frame goes round it: a window that would put its frame off the user
    area of its display is moved in (or, with a fill area, sized to it). Once the window
    manager has mapped it, the window settles (a place it only passed through as it was mapped
    goes back to where it showed) and its frame is followed for as long as it shows (a frame
    that comes later puts it where it was to go; one that changes moves it only back from what
    the change did, WindowPlacing.h). A window manager that lets go of the window and frames it
    again (restarting) leaves it where it was. A
    window kept on top shows above the others each time (WindowStacking.h). Without a window
    manager nothing moves.

    On X under a window manager, JUCE 7 hands each move and resize of a window to the window
    manager, which applies it later, and each time the X server reports one applied, JUCE takes
    the window's bounds from the server as they are at that moment: a move still in flight, or
    a frame the window manager has not placed yet, gives it bounds the window only passes
    through (the framework's first 128 x 128, the top left). The first paint writes JUCE's
    bounds back to the X server, and its size hints with them; so do a resizable window's
    limits each time the X server reports a move, without the place the window manager reads
    when it maps the window, which then places it by its own rule. Here a window whose moves
    are still on their way gets a new native window, told its bounds once; the window is
    painted before it shows, its limits wait until the window manager has mapped it, and JUCE
    then reads its bounds from the X server once more. */
void showWindowAtItsBounds (juce::TopLevelWindow& window, const std::function<void()>& show,
                            WindowPlacement placement = {});

/** Whether the showing of the window goes on: the window manager has yet to map it, or it
    settles after its map. */
bool isBeingShown (const juce::TopLevelWindow& window);

/** Hides a showing window by calling hide (the window's own setVisible (false)), keeping the
    bounds it had: a window manager that lets go of a hidden window moves it (to where its
    frame was), and the framework takes that move for the window's own. The next
    showWindowAtItsBounds shows it where it was hidden. */
void hideWindowKeepingItsPlace (juce::TopLevelWindow& window, const std::function<void()>& hide);
} // namespace platform
