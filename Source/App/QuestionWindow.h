#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The way the application shell asks the user something before it closes, replaces or opens
// a project: an alert window in the program's dark surfaces, whose primary button carries the
// accent. It never blocks: the answer arrives through a callback. Message thread only.

namespace questionwindow
{
/** Colours the alert, shows it where it was laid out (over the component it was made for, or
    centred on the screen) and returns it; the framework deletes it once it is answered.
    onResult gets the return value of the button pressed (0 for a window closed otherwise),
    once, from the message loop. */
juce::Component::SafePointer<juce::AlertWindow> show (std::unique_ptr<juce::AlertWindow> window,
                                                      const juce::String& primaryText,
                                                      std::function<void (int)> onResult);
} // namespace questionwindow
