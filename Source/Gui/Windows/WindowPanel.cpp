#include "Gui/Windows/WindowPanel.h"

WindowPanel::WindowPanel (const juce::String& title, juce::Colour background)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    // The corner resizer, not a resizable border.
    setResizable (true, false);
    // JUCE answers a window's first focus from X by focusing a window that wants it, taking
    // the focus from the content's field; keys no child takes still reach keyPressed.
    setWantsKeyboardFocus (false);
}

WindowPanel::~WindowPanel() = default;

bool WindowPanel::keyPressed (const juce::KeyPress& key)
{
    return onUnhandledKeyPress ? onUnhandledKeyPress (key) : false;
}

bool WindowPanel::keyStateChanged (bool isKeyDown)
{
    return onRawKeyStateChanged ? onRawKeyStateChanged (isKeyDown) : false;
}

void WindowPanel::closeButtonPressed()
{
    if (onCloseRequested)
        onCloseRequested();
}
