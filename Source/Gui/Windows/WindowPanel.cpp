#include "Gui/Windows/WindowPanel.h"

#include "Gui/Components/Common/ui/KeyboardFocusReturn.h"
#include "Platform/Windows/WindowShowing.h"

#include <utility>

WindowPanel::WindowPanel (const juce::String& title, juce::Colour background)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons, false)
{
    // Configured before it goes on the desktop: each of these re-creates a window already
    // there and brings the new one to the front, which on X maps it, hidden or not; the
    // toolkit would then call hidden a window the X server shows, and setVisible (false)
    // would not unmap it (the component being hidden already).
    setUsingNativeTitleBar (true);
    // The corner resizer, not a resizable border.
    setResizable (true, true);
    // JUCE answers a window's first focus from X by focusing a window that wants it, taking
    // the focus from the content's field; keys no child takes still reach keyPressed.
    setWantsKeyboardFocus (false);
    addToDesktop();
}

WindowPanel::~WindowPanel() = default;

bool WindowPanel::keyPressed (const juce::KeyPress& key)
{
    return onUnhandledKeyPress ? onUnhandledKeyPress (key) : false;
}

void WindowPanel::setVisible (bool shouldBeVisible)
{
    // Sized and placed while hidden: it shows where that left it.
    if (shouldBeVisible)
    {
        platform::WindowPlacement placement;
        placement.fill = std::exchange (fillArea, std::nullopt);
        platform::showWindowAtItsBounds (
            *this, [this] { juce::DocumentWindow::setVisible (true); }, placement);
        return;
    }

    // The window system's focus counts too: a window whose content focuses nothing still
    // takes the keys that no component of it uses.
    const auto* peer = getPeer();
    const bool heldTheKeyboard = isVisible() && (hasKeyboardFocus (true) || (peer != nullptr && peer->isFocused()));
    platform::hideWindowKeepingItsPlace (*this, [this] { juce::DocumentWindow::setVisible (false); });
    if (heldTheKeyboard && keyboardReturnTarget != nullptr && keyboardReturnTarget->isShowing())
        KeyboardFocusReturn::giveKeyboardTo (*keyboardReturnTarget);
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
