/*
 * Shows a solid strip at bounds the caller supplies, or hides it; there is no timer here, so the
 * blink comes from calls with and without a rectangle.
 */
#include "Gui/Components/Track/TrackContentBlinkCursorComponent.h"

TrackContentBlinkCursorComponent::TrackContentBlinkCursorComponent() = default;
TrackContentBlinkCursorComponent::~TrackContentBlinkCursorComponent() = default;

void TrackContentBlinkCursorComponent::setBlinkCursorBounds (const std::optional<juce::Rectangle<int>>& bounds)
{
    if (! bounds)
    {
        setVisible (false);
        return;
    }
    setBounds (*bounds);
    setVisible (true);
}

void TrackContentBlinkCursorComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffd7a256));
}
