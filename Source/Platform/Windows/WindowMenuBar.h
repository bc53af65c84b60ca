#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where a window's menus are shown. Each platform has its own implementation file
// (WindowMenuBar_<platform>.cpp). Message thread only.

namespace platform
{
/** Shows the model's menus for the window, replacing a bar installed before. Linux desktops
    have no global menu bar: the menus sit in a dark bar across the top of the window, and the
    window's content takes the area below it. The model must outlive the bar: call
    removeMenuBar before deleting it. */
void installMenuBar (juce::DocumentWindow& window, juce::MenuBarModel& model);

/** Takes the window's bar away and closes any menu it has open; nothing without one. */
void removeMenuBar (juce::DocumentWindow& window);
} // namespace platform
