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
} // namespace screencapture
