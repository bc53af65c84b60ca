#pragma once

#include <memory>

// Input the window system has already delivered reaches the application at once. Each
// platform has its own implementation file (WindowEventQueueDrain_<platform>.cpp).

namespace platform
{
/** While it lives, window-system events that arrived but sit unhandled are dispatched.

    JUCE 7 on X11 dispatches events only when the display connection becomes readable.
    Its own calls that read from the connection outside that handler (the repaint timer
    looking for finished shared-memory paints, round trips such as the focus check) move
    every event the server has sent into Xlib's queue, and the connection is then no longer
    readable: a key press could wait there until the mouse moved or another key came. A
    timer checks that queue without any I/O and hands what waits to JUCE's handler.

    One per application, made after the message manager and destroyed before it. Message
    thread only. */
class WindowEventQueueDrain
{
public:
    WindowEventQueueDrain();
    ~WindowEventQueueDrain();

private:
    struct Timer;
    std::unique_ptr<Timer> timer;

    WindowEventQueueDrain (const WindowEventQueueDrain&) = delete;
    WindowEventQueueDrain& operator= (const WindowEventQueueDrain&) = delete;
};
} // namespace platform
