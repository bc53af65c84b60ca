#include "Gui/Components/Common/ui/KeyboardFocusReturn.h"

KeyboardFocusReturn::KeyboardFocusReturn (juce::Component* fallbackToUse) : fallback (fallbackToUse)
{
    component = juce::Component::getCurrentlyFocusedComponent();
    if (const auto* editor = dynamic_cast<const juce::TextEditor*> (component.getComponent()))
    {
        caret = editor->getCaretPosition();
        selection = editor->getHighlightedRegion();
    }
}

juce::Component* KeyboardFocusReturn::getComponent() const noexcept
{
    return component != nullptr ? component.getComponent() : fallback.getComponent();
}

void KeyboardFocusReturn::giveBack() const
{
    auto* target = component.getComponent();
    if (target == nullptr || ! target->isShowing())
    {
        // What had the keyboard went with what closed (a menu's item) or nothing had it: the
        // keys must still go somewhere the user can reach without a click.
        if (auto* other = fallback.getComponent(); other != nullptr && other->isShowing())
            giveKeyboardTo (*other);
        return;
    }
    giveKeyboardTo (*target);
    if (auto* editor = dynamic_cast<juce::TextEditor*> (target))
    {
        if (selection.isEmpty())
            editor->setCaretPosition (caret);
        else
            editor->setHighlightedRegion (selection);
    }
}

void KeyboardFocusReturn::giveKeyboardTo (juce::Component& target)
{
    // The window system's focus first (without raising the window: a window shown above it
    // stays there), then the component's within its window.
    if (auto* peer = target.getPeer(); peer != nullptr && ! peer->isFocused())
        peer->grabFocus();
    target.grabKeyboardFocus();
}

void KeyboardFocusReturn::launchChooser (juce::FileChooser& chooser, int flags,
                                         std::function<void (const juce::File&)> done)
{
    chooser.launchAsync (flags,
                         [focus = KeyboardFocusReturn(), done = std::move (done)] (const juce::FileChooser& closed)
                         {
                             focus.giveBack();
                             if (done)
                                 done (closed.getResult());
                         });
}
