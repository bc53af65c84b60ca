#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A window shows at the size and place the program gave it, whatever the window manager's
// timing. Each platform has its own implementation file (WindowShowing_<platform>.cpp).
// Message thread only.

namespace platform
{
/** Shows a hidden top-level window where its bounds say: puts it on the desktop when it is not
    there yet, then calls show, which makes it visible (the window's own setVisible (true), or
    its modal showing). Size and place it before, not after: a window that is showing already
    is only shown.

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
void showWindowAtItsBounds (juce::TopLevelWindow& window, const std::function<void()>& show);
} // namespace platform
