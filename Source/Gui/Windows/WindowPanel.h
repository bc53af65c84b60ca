#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The base of the application's floating tool windows: a native-titled, resizable desktop
// window whose close button and unhandled keys go to callbacks, so that commands typed while
// a tool window has focus still reach the main window. It never hides or deletes itself: its
// owner does, from the close-request callback. Message thread only.

class WindowPanel : public juce::DocumentWindow
{
public:
    /** On the desktop, not yet visible (the X server has not mapped it); every callback
        empty. A later change of title bar or resizer re-creates the native window and, on X,
        maps it even while the window is hidden: configure a window here, not afterwards. */
    WindowPanel (const juce::String& title, juce::Colour background);
    ~WindowPanel() override;

    void setOnCloseRequested (std::function<void()> callback) { onCloseRequested = std::move (callback); }
    /** Called with every key no focused child consumed; returns whether it was used. */
    void setOnUnhandledKeyPress (std::function<bool (const juce::KeyPress&)> callback)
    {
        onUnhandledKeyPress = std::move (callback);
    }
    /** Called with whether a key went down; returns whether it was used. */
    void setOnRawKeyStateChanged (std::function<bool (bool)> callback) { onRawKeyStateChanged = std::move (callback); }
    /** The component that takes the keyboard back when this window hides while it holds the
        keyboard (the main window's content); null for none. */
    void setKeyboardReturnTarget (juce::Component* target) { keyboardReturnTarget = target; }

    /** The window fills the area (of the desktop), its frame included, the first time it
        shows; afterwards it shows where it was hidden. */
    void setFillArea (juce::Rectangle<int> area) { fillArea = area; }

    /** Showing shows the window at the size and place it has then, however often it was moved
        or resized while hidden, and shows a window hidden here again where it was hidden,
        with its frame on the screen; a window kept on top is above the others each time. Hiding the window while it holds the keyboard hands the
        keyboard to the return target, at once: without a window manager nothing else would. */
    void setVisible (bool shouldBeVisible) override;

    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void closeButtonPressed() override;

    /** Whether the window is kept above the other windows. */
    virtual bool shouldStayOnTop() const { return false; }

private:
    std::function<void()> onCloseRequested;
    std::function<bool (const juce::KeyPress&)> onUnhandledKeyPress;
    std::function<bool (bool)> onRawKeyStateChanged;
    juce::Component::SafePointer<juce::Component> keyboardReturnTarget;
    std::optional<juce::Rectangle<int>> fillArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowPanel)
};
