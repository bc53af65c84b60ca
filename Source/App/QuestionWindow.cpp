#include "App/QuestionWindow.h"

#include "Platform/Windows/WindowShowing.h"
#include "Platform/Windows/WindowStacking.h"

namespace
{
namespace questioncolours
{
    /** The alert in the application's dark surfaces; the button that answers Return is the
        accent-coloured primary one, the others secondary. */
    void apply (juce::AlertWindow& window, const juce::String& primaryText)
    {
        window.setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff1a171c));
        window.setColour (juce::AlertWindow::textColourId, juce::Colour (0xffe0dde3));
        window.setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xff453f4a));
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                const auto primary = button->getButtonText() == primaryText;
                // The framework gives the keys to the first button as the question takes them,
                // and a button that holds them answers Return itself: the primary one comes first.
                button->setExplicitFocusOrder (primary ? 1 : 2);
                button->setColour (juce::TextButton::buttonColourId, juce::Colour (primary ? 0xffd7a256 : 0xff332e38));
                button->setColour (juce::TextButton::textColourOffId, juce::Colour (primary ? 0xff0d0b0e : 0xffe0dde3));
                button->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff453f4a));
            }
    }
} // namespace questioncolours
} // namespace

juce::Component::SafePointer<juce::AlertWindow> questionwindow::show (std::unique_ptr<juce::AlertWindow> window,
                                                                      const juce::String& primaryText,
                                                                      std::function<void (int)> onResult)
{
    questioncolours::apply (*window, primaryText);
    juce::Component::SafePointer<juce::AlertWindow> shown (window.get());
    // The modal manager owns the window from here and deletes it once dismissed.
    auto* alert = window.release();
    auto* callback = juce::ModalCallbackFunction::create (
        [onResult = std::move (onResult)] (int result)
        {
            if (onResult)
                onResult (result);
        });
    // The framework puts an alert on the desktop as it makes it, and sizes and places it
    // again with each button: it shows where it was laid out last, over the window. It is
    // a question: above every window, the keys its own, until it is answered. Its native
    // window, made before the window knew it had a title bar, is made anew as it shows.
    platform::makeQuestion (*alert);
    if (auto* peer = alert->getPeer(); peer != nullptr &&
                                       (peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) == 0 &&
                                       ! alert->isVisible())
        alert->removeFromDesktop();
    platform::showWindowAtItsBounds (*alert, [alert, callback] { alert->enterModalState (true, callback, true); });
    return shown;
}
