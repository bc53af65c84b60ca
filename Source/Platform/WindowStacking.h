#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Whether a top-level window stays above the others, as the window manager keeps it. Each
// platform has its own implementation file (WindowStacking_<platform>.cpp). Message thread
// only.

namespace platform
{
/** Calls show, which maps the hidden window (the window's own setVisible (true)), with the
    window manager keeping the window above the others when the framework keeps it on top
    (juce::Component::isAlwaysOnTop). JUCE 7 on X tells the window manager so only as it
    makes the native window, and a window manager forgets it each time the window is hidden:
    a window shown again would come up among the others. A window not kept on top is only
    shown. */
void showInItsLayer (juce::Component& window, const std::function<void()>& show);
} // namespace platform
