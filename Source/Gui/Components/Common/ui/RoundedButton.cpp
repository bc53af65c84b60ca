/*
 * Keeps two states: the logical one set by the owner, and the shown one that paint uses. A press
 * changes just the shown state, and the release brings it back to the logical one before reporting
 * the click. The setters store a value and repaint.
 */
#include "Gui/Components/Common/ui/RoundedButton.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/OutlineBounds.h"

RoundedButton::RoundedButton (const juce::String& labelText, State initialState, ButtonType type, float size)
    : label (labelText), shownState (initialState), state (initialState), buttonType (type), fontSize (size)
{
}

void RoundedButton::setState (State newState)
{
    state = newState;
    // If the owner disables the button during a press, state becomes disabled while shownState
    // stays pressed; mouseUp then brings them together.
    if (shownState != State::pressed)
        shownState = newState;
    repaint();
}

void RoundedButton::setButtonType (ButtonType newType)
{
    buttonType = newType;
    repaint();
}

void RoundedButton::setPrimaryColour (juce::Colour colour)
{
    primaryColour = colour;
    repaint();
}

void RoundedButton::setFontSize (float newSize)
{
    fontSize = newSize;
    repaint();
}

void RoundedButton::setLabel (const juce::String& newLabel)
{
    label = newLabel;
    repaint();
}

void RoundedButton::mouseDown (const juce::MouseEvent&)
{
    if (state == State::disabled)
        return;
    shownState = State::pressed;
    repaint();
}

void RoundedButton::mouseUp (const juce::MouseEvent&)
{
    // A button disabled while held down must not stay looking pressed: the release still
    // shows the logical state, it just does not click.
    if (shownState != state)
    {
        shownState = state;
        repaint();
    }
    // The look is restored first, so the callback runs on a button that is already released and
    // may set a new state itself.
    if (state != State::disabled && onClick)
        onClick();
}

void RoundedButton::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("RoundedButton", *this, g);
    const juce::Colour accent (primaryColour), layer3 (0xff332e38), borderStrong (0xff453f4a);
    juce::Colour fill, border, text;
    // Disabled is tested first, so it looks the same for both button types and ignores
    // primaryColour.
    if (shownState == State::disabled)
        fill = layer3, border = borderStrong.withAlpha (0.4f), text = juce::Colour (0xff8e8694);
    else if (buttonType == ButtonType::primary)
    {
        const bool down = shownState == State::pressed;
        // withAlpha replaces the alpha, so a pressed primary button is at half opacity whatever
        // alpha its colour had.
        fill = border = down ? accent.withAlpha (0.5f) : accent;
        text = juce::Colour (0xff0d0b0e).withAlpha (down ? 0.7f : 1.0f);
    }
    else
    {
        const float alpha = shownState == State::pressed ? 0.5f : 1.0f;
        fill = layer3.withAlpha (alpha), border = borderStrong.withAlpha (alpha), text = juce::Colour (0xffe0dde3);
    }

    const auto r = outlineBounds (getLocalBounds());
    g.setColour (fill);
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (border);
    g.drawRoundedRectangle (r, 8.0f, 1.0f);
    g.setColour (text);
    g.setFont (Fonts::p (fontSize, Fonts::regular));
    g.drawText (label, getLocalBounds(), juce::Justification::centred, false);
}
