#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Chooses only the hue of a colour: a ring of all hues at one OKLCh lightness (0.77) and
// chroma (0.32), a knob on the ring at the chosen hue, and the chosen colour behind the
// ring. It reports colours, never its hue. Message thread.

class OklchHuePicker : public juce::Component
{
public:
    /** Starts at the OKLab hue of the colour (hue 0 for a colour of alpha 0). */
    explicit OklchHuePicker (juce::Colour initial);

    /** Called with the colour on every mouse-down and drag event, also when the hue did not
        change. */
    std::function<void (juce::Colour)> onColourChanged;

    /** The opaque sRGB colour of the hue at the picker's lightness and chroma, each linear
        channel clipped to 0..1. */
    static juce::Colour oklchToColour (float hueDegrees);

    /** The OKLab hue of a colour in degrees, in [0, 360). */
    static float hueOfColour (juce::Colour colour);

    juce::Point<float> ringCentre() const;
    static float ringMidRadius() noexcept { return 1000.0f / 13.0f; }

    /** Takes the hue of the direction from the centre to p (the centre itself gives 0). */
    void updateHueFromPoint (juce::Point<float> p);

    float getHue() const noexcept { return hue; }
    juce::Colour getColour() const noexcept { return colour; }
    const juce::Image& getRingImage() const noexcept { return ringImage; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void rebuildRingImage();

    juce::Image ringImage;
    float hue = 0.0f;
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OklchHuePicker)
};
