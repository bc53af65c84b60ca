#pragma once

#include <cstdint>
#include <vector>

// What the X server shows in a rectangle of the screen, embedded plug-in windows included
// (which a component snapshot leaves out). Free of JUCE and X headers, so that callers
// include neither in the other's company. Message thread (the test thread).

namespace screencapture
{
/** ARGB pixels, row by row; empty when there is no display or the rectangle is off screen. */
std::vector<uint32_t> captureScreen (int x, int y, int width, int height);

/** Whether the screen shows something drawn in the rectangle: many colours, as text and
    shapes give. Where nothing has drawn yet a window shows what lay under it, on the test
    display the root window's flat colour. */
bool showsADrawing (int x, int y, int width, int height);

/** Whether the X server shows the window (a component peer's native handle): mapped, its
    ancestors too, so the pointer reaches it. The server's answer, whatever the toolkit
    thinks; false when there is no display or no such window. */
bool isViewable (void* nativeWindow);
} // namespace screencapture
