#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The general push button of every panel, dialog and window. State 2 is how it is
// disabled (the framework's enabled flag is not consulted). Message thread only.

class RoundedButton : public juce::Component
{
public:
    enum class State : int
    {
        normal = 0,  ///< clickable
        pressed = 1, ///< shown while held down
        disabled = 2 ///< ignores presses and releases
    };

    enum class ButtonType : int
    {
        secondary = 0, ///< dark fill, light label
        primary = 1    ///< accent fill, dark label
    };

    RoundedButton (const juce::String& label, State state, ButtonType type, float fontSize);

    /** Called on every release of a press (also outside the button) unless disabled; a
        button disabled while held down returns to its disabled look at the release. */
    std::function<void()> onClick;

    /** The logical state; while held down the pressed look stays until the release. */
    void setState (State newState);
    State getState() const noexcept { return state; }
    /** What is painted: the logical state, or pressed while held down. */
    State getShownState() const noexcept { return shownState; }

    void setButtonType (ButtonType newType);
    /** The fill of a primary button (the accent by default): a destructive action's is red. */
    void setPrimaryColour (juce::Colour colour);
    juce::Colour getPrimaryColour() const noexcept { return primaryColour; }
    ButtonType getButtonType() const noexcept { return buttonType; }
    void setFontSize (float newSize);
    float getFontSize() const noexcept { return fontSize; }
    void setLabel (const juce::String& newLabel);
    const juce::String& getLabel() const noexcept { return label; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    juce::String label;
    State shownState;
    State state;
    ButtonType buttonType;
    float fontSize;
    juce::Colour primaryColour {0xffd7a256};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundedButton)
};
