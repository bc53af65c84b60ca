#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The blinking edit-cursor line of a selected lane: a 1 px wide accent-coloured strip
    that the lane places and hides. It lives outside the lane's cached clip layer, so the
    blink never redraws the clips.

    Message thread only.
*/
class TrackContentBlinkCursorComponent : public juce::Component
{
public:
    TrackContentBlinkCursorComponent();
    ~TrackContentBlinkCursorComponent() override;

    /** With a rectangle: these bounds, visible. Without: hidden, bounds kept. */
    void setBlinkCursorBounds (const std::optional<juce::Rectangle<int>>& bounds);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackContentBlinkCursorComponent)
};
