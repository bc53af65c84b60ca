/*
 * Turns a pointer position into a hue and paints the ring, the knob and the chosen colour. Presses
 * and drags go through updateHueFromPoint, which takes the angle around the centre, derives the
 * colour and hands it to the listener. The ring pixels are computed on a resize and kept in
 * ringImage, so a repaint during a drag converts none of them. Pointer, ring and knob share
 * ringCentre and one angle convention, which keeps the knob over the ring pixels of its own hue;
 * change them together.
 */
#include "Gui/Components/Common/ui/OklchHuePicker.h"

#include "Debug/PaintProbe.h"

#include <cmath>

namespace
{
constexpr float hueRingLightness = 0.77f;
constexpr float hueRingChroma = 0.32f;
// Squares of the two radii below, so the ring test compares squared distances without a square
// root per pixel. Change each radius together with its square, and with ringMidRadius, which is
// their mean (about 76.92).
constexpr float hueRingOuterSquared = 10000.002f;
constexpr float hueRingInnerSquared = 2899.4082f;
constexpr float hueRingOuterRadius = 100.00001f;
constexpr float hueRingInnerRadius = 53.846153f;
constexpr float hueKnobDiameter = 14.0f;

// The arguments come in the order of atan2, y first. Its negative angles are moved up by a turn:
// (-1, 0) gives -90 and so 270. As y grows downwards on screen, hues run clockwise from the right.
float hueDegreesOf (float y, float x)
{
    float degrees = juce::radiansToDegrees (std::atan2 (y, x));
    if (degrees < 0.0f)
        degrees += 360.0f;
    return degrees;
}

float srgbToLinear (float c) { return c <= 0.04045f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f); }

float linearToSrgb (float v) { return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow (v, 1.0f / 2.4f) - 0.055f; }
} // namespace

// Only the angle of the OKLab a and b axes is kept; lightness, chroma and alpha have no influence.
// For greys both axes are close to 0, so their angle is mere rounding noise.
float OklchHuePicker::hueOfColour (juce::Colour c)
{
    const float r = srgbToLinear (c.getFloatRed()), g = srgbToLinear (c.getFloatGreen()), b = srgbToLinear (c.getFloatBlue());

    // Linear sRGB to OKLab (the published transform).
    const float l = std::cbrt (0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    const float m = std::cbrt (0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    const float s = std::cbrt (0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    const float labA = 1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s;
    const float labB = 0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s;
    return hueDegreesOf (labB, labA);
}

// Hue 0 gives linear red of about 1.71 and green of about -0.01, clipped to 1 and 0, with blue
// about 0.41. Clipping shifts the hue: hueOfColour of that result is about 349. So the hue cannot
// be read back from the colour and is stored beside it.
juce::Colour OklchHuePicker::oklchToColour (float hueDegrees)
{
    const float radians = hueDegrees * juce::MathConstants<float>::pi / 180.0f;
    const float labA = hueRingChroma * std::cos (radians);
    const float labB = hueRingChroma * std::sin (radians);
    const float labL = hueRingLightness;

    // OKLab to linear sRGB (the published inverse).
    const float l_ = labL + 0.3963377774f * labA + 0.2158037573f * labB;
    const float m_ = labL - 0.1055613458f * labA - 0.0638541728f * labB;
    const float s_ = labL - 0.0894841775f * labA - 1.2914855480f * labB;
    const float l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    const float r = 4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s;
    const float g = -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s;
    const float b = -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s;

    // No hue at this lightness and chroma lies inside sRGB: every channel is clipped (a
    // chroma reduction would be accepted at once, since clipped colours stay far within
    // the OKLab distance it allows).
    const auto encode = [] (float v) { return juce::jlimit (0.0f, 1.0f, linearToSrgb (juce::jlimit (0.0f, 1.0f, v))); };
    return juce::Colour::fromFloatRGBA (encode (r), encode (g), encode (b), 1.0f);
}

OklchHuePicker::OklchHuePicker (juce::Colour initial)
{
    // The initial colour gives just its hue; the picker's own colour is the ring colour of that
    // hue, and no callback is made.
    hue = initial.getAlpha() != 0 ? hueOfColour (initial) : 0.0f;
    colour = oklchToColour (hue);
}

juce::Point<float> OklchHuePicker::ringCentre() const
{
    const auto bounds = getLocalBounds().toFloat();
    return { bounds.getX() + bounds.getWidth() / 2.0f, bounds.getY() + bounds.getHeight() / 2.0f };
}

// The distance to the centre is not tested, so a drag may leave the ring or cross its hole and
// still steer the hue. Hue and colour are both stored before the callback, so a listener that asks
// the getters sees the new values.
void OklchHuePicker::updateHueFromPoint (juce::Point<float> p)
{
    const auto centre = ringCentre();
    hue = hueDegreesOf (p.y - centre.y, p.x - centre.x);
    colour = oklchToColour (hue);
    if (onColourChanged)
        onColourChanged (colour);
    repaint();
}

void OklchHuePicker::mouseDown (const juce::MouseEvent& event) { updateHueFromPoint (event.position); }

void OklchHuePicker::mouseDrag (const juce::MouseEvent& event) { updateHueFromPoint (event.position); }

void OklchHuePicker::resized() { rebuildRingImage(); }

void OklchHuePicker::rebuildRingImage()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    // Cleared to transparent, so the chosen colour painted beneath shows in the hole and outside
    // the ring.
    juce::Image image (juce::Image::ARGB, w, h, true);
    const auto centre = ringCentre();
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
        {
            // With a 240 x 240 component the centre is 120: pixel (220, 120) has d2 = 10000 and is
            // just inside, while (120, 67) has 2809 and falls in the hole.
            const float dx = (float) j - centre.x, dy = (float) i - centre.y;
            const float d2 = dx * dx + dy * dy;
            if (d2 >= hueRingInnerSquared && d2 <= hueRingOuterSquared)
                pixels.setPixelColour (j, i, oklchToColour (hueDegreesOf (dy, dx)));
        }
    ringImage = image;
}

void OklchHuePicker::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("OklchHuePicker", *this, g);
    g.setColour (colour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    if (ringImage.isValid())
        g.drawImageAt (ringImage, 0, 0);

    // The outlines go over the image to cover the hard, unsmoothed edges of its per-pixel test.
    const auto centre = ringCentre();
    g.setColour (juce::Colours::black);
    g.drawEllipse (juce::Rectangle<float> (2.0f * hueRingOuterRadius, 2.0f * hueRingOuterRadius).withCentre (centre), 2.0f);
    g.drawEllipse (juce::Rectangle<float> (2.0f * hueRingInnerRadius, 2.0f * hueRingInnerRadius).withCentre (centre), 2.0f);

    const float radians = hue * juce::MathConstants<float>::pi / 180.0f;
    const auto knobCentre = centre + juce::Point<float> (std::cos (radians), std::sin (radians)) * ringMidRadius();
    const auto knob = juce::Rectangle<float> (hueKnobDiameter, hueKnobDiameter).withCentre (knobCentre);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.fillEllipse (knob);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawEllipse (knob, 1.5f);
}
