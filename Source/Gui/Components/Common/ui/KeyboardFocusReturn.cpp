#include "Gui/Components/Common/ui/KeyboardFocusReturn.h"

KeyboardFocusReturn::KeyboardFocusReturn (juce::Component* fallback)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    component = focused != nullptr ? focused : fallback;
    if (const auto* editor = dynamic_cast<const juce::TextEditor*> (component.getComponent()))
    {
        caret = editor->getCaretPosition();
        selection = editor->getHighlightedRegion();
    }
}

void KeyboardFocusReturn::giveBack() const
{
    auto* target = component.getComponent();
    if (target == nullptr || ! target->isShowing())
        return;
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
