#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The way the application shell asks the user something before it closes, replaces or opens
// a project: an alert window in the program's dark surfaces, whose primary button carries the
// accent. It never blocks: the answer arrives through a callback. Message thread only.

namespace questionwindow
{
/** The alert window of a question: one the window manager frames with a title bar and lists
    (the user finds it in the window switcher and takes it by its title bar), where the
    framework's alerts ask for no frame. */
class QuestionAlertWindow : public juce::AlertWindow
{
public:
    using juce::AlertWindow::AlertWindow;

    int getDesktopWindowStyleFlags() const override
    {
        return juce::AlertWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowHasTitleBar;
    }
};

/** Colours the alert, shows it where it was laid out (over the component it was made for, or
    centred on the screen) and returns it; the framework deletes it once it is answered.
    onResult gets the return value of the button pressed (0 for a window closed otherwise),
    once, from the message loop. */
juce::Component::SafePointer<juce::AlertWindow> show (std::unique_ptr<juce::AlertWindow> window,
                                                      const juce::String& primaryText,
                                                      std::function<void (int)> onResult);
} // namespace questionwindow
