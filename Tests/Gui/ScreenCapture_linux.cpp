/*
 * Asks the X server directly for screen pixels and window state. Each function opens its own
 * display connection and closes it before returning, so calls share no state. showsADrawing counts
 * colours in what captureScreen returns, so a failed capture reads as no drawing.
 */
#include "ScreenCapture_linux.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unordered_set>

namespace screencapture
{
std::vector<uint32_t> captureScreen (int x, int y, int width, int height)
{
    std::vector<uint32_t> pixels;
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr || width <= 0 || height <= 0)
    {
        if (display != nullptr)
            XCloseDisplay (display);
        return pixels;
    }

    XSync (display, False);
    XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

    if (image != nullptr)
    {
        pixels.resize ((size_t) width * (size_t) height);

        // XGetPixel gives the raw pixel value, so the top byte is masked off and set to opaque:
        // 0x0012ab34 becomes 0xff12ab34.
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels[(size_t) row * (size_t) width + (size_t) column] = 0xff000000u | (uint32_t) (XGetPixel (image, column, row) & 0xffffffu);

        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return pixels;
}

bool showsADrawing (int x, int y, int width, int height)
{
    constexpr size_t enough = 16;
    std::unordered_set<uint32_t> colours;
    // Stops at the sixteenth distinct colour; a rectangle of fewer than 16 pixels can therefore
    // never pass.
    for (const auto pixel : captureScreen (x, y, width, height))
        if (colours.insert (pixel).second && colours.size() >= enough)
            return true;
    return false;
}

bool isViewable (void* nativeWindow)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    // A window that is gone is an error the test process ignores; the call then fails.
    XWindowAttributes attributes {};
    // The order matters: map_state means something only after the attributes call has succeeded.
    const bool viewable = nativeWindow != nullptr
                          && XGetWindowAttributes (display, (Window) reinterpret_cast<uintptr_t> (nativeWindow), &attributes) != 0
                          && attributes.map_state == IsViewable;
    XCloseDisplay (display);
    return viewable;
}
} // namespace screencapture
