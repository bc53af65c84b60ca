#pragma once

// The framework's requests that repeat a framed window's bounds, kept from the window
// manager. Each platform has its own implementation file (RepeatedWindowBounds_<platform>.cpp).
// Message thread only.

namespace platform
{
/** From now on, a request the framework makes to move and size a window that the window
    manager frames and shows, to the bounds the framework holds for it and reads back from
    the window as it is, is not sent: the window stays as it is, and so does the framework's
    account of it.

    JUCE 7 on X lets go of the image it paints a window into a few seconds after the window's
    last paint, and as it paints the window into a new one it writes the window's bounds to
    the X server again. A window manager answers a request that leaves a window where it is
    with a configure notice, and the framework takes every configure notice of a window with
    a title bar for a drag of that title bar: it closes the menu that is open. The first click
    that opened a menu in windows left unpainted for a while, and painted them, closed it.

    So too, once a window is mapped, the write of its bounds JUCE makes as it paints the
    window into a new image. JUCE last read those bounds as the X server reported the window
    moved or reparented, perhaps before the window manager framed it or let go of it (a
    window manager that restarts lets go of every window, putting each where its frame was):
    written less the frame, they would move the window by it, and the next window manager
    would frame it there, each restart a frame further. Nor need they be of the window's
    size: a window manager that sized the window meanwhile (restored it from maximised) would
    have it sized back.

    Once, before the first window shows (the framework's table of X calls may be wrapped
    again after this one); it lasts as long as the process. */
void keepRepeatedBoundsFromTheWindowManager();
} // namespace platform
