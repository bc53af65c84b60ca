#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A rectangular on/off toggle with an inset shadow. It does not ask for keyboard focus
// itself; owners that want Space and Return enable it. Message thread only.

class RectToggleButton : public juce::Component
{
public:
    RectToggleButton (const juce::String& label, juce::Colour activeBackground);

    /** Called with the new state after a click, Space or Return flips it. */
    std::function<void (bool)> onToggle;

    /** Stores the state without calling onToggle; repaints only when it changes. */
    void setActive (bool shouldBeActive);
    bool isToggled() const noexcept { return toggled; }

    void setActiveBackground (juce::Colour colour);
    void setInactiveBackground (juce::Colour colour);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    /** Disabled, it paints at half alpha: a change of the flag repaints it. */
    void enablementChanged() override;

private:
    void flip();

    juce::String label;
    bool toggled = false;
    bool focused = false;
    juce::Colour activeBackground;
    juce::Colour inactiveBackground { 0xff252129 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RectToggleButton)
};
