/*
 * Draws a two-state button and flips it on mouse-down or on Space and Return. User input ends in
 * flip, which reports to onToggle, while setActive changes the same flag silently, so an owner can
 * mirror outside state without a feedback loop. The focus callbacks just record a flag that paint
 * turns into a ring.
 */
#include "Gui/Components/Common/ui/RectToggleButton.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/OutlineBounds.h"

namespace rect_toggle_detail
{
/** Dark gradients fading inward from each edge of outer, clipped to the rounded inner area. */
void paintInsetShadow (juce::Graphics& g, juce::Rectangle<float> outer, juce::Rectangle<float> inner, float radius)
{
    // Each strip fades from a tenth of full opacity at its edge to nothing 6 px further in. Strips
    // overlap in the corners, which therefore come out a little darker.
    const juce::Colour shadow = juce::Colour (0xff0d0b0e).withAlpha (0.1f);
    const float depth = 6.0f;
    juce::Graphics::ScopedSaveState clipState (g);
    juce::Path clip;
    clip.addRoundedRectangle (inner, juce::jmax (radius - 0.75f, 0.0f));
    g.reduceClipRegion (clip);

    struct Strip
    {
        juce::Rectangle<float> area;
        juce::Point<float> from, to;
    };
    // Only the direction from one gradient point to the other counts, since the colour is constant
    // across it. That is why the coordinate along the edge can be 0 in both points.
    const Strip strips[] = {
        { { outer.getX(), outer.getY(), outer.getWidth(), depth }, { 0.0f, outer.getY() }, { 0.0f, outer.getY() + depth } },
        { { outer.getX(), outer.getBottom() - depth, outer.getWidth(), depth },
          { 0.0f, outer.getBottom() },
          { 0.0f, outer.getBottom() - depth } },
        { { outer.getX(), outer.getY(), depth, outer.getHeight() }, { outer.getX(), 0.0f }, { outer.getX() + depth, 0.0f } },
        { { outer.getRight() - depth, outer.getY(), depth, outer.getHeight() },
          { outer.getRight(), 0.0f },
          { outer.getRight() - depth, 0.0f } },
    };
    for (const auto& strip : strips)
    {
        // The clip has to be restored after each strip. Otherwise the regions would intersect, and
        // the second strip would be cut down to its overlap with the first.
        juce::Graphics::ScopedSaveState stripState (g);
        g.reduceClipRegion (strip.area.getSmallestIntegerContainer());
        g.setGradientFill (juce::ColourGradient (shadow, strip.from, shadow.withAlpha (0.0f), strip.to, false));
        g.fillRect (strip.area);
    }
}
} // namespace rect_toggle_detail

RectToggleButton::RectToggleButton (const juce::String& labelText, juce::Colour active)
    : label (labelText), activeBackground (active)
{
}

void RectToggleButton::setActive (bool shouldBeActive)
{
    if (toggled == shouldBeActive)
        return;
    toggled = shouldBeActive;
    repaint();
}

void RectToggleButton::setActiveBackground (juce::Colour colour)
{
    activeBackground = colour;
    repaint();
}

void RectToggleButton::setInactiveBackground (juce::Colour colour)
{
    inactiveBackground = colour;
    repaint();
}

// The flag is changed before the callback, so a listener that reads isToggled gets the new state
// and may undo it with setActive without being called again.
void RectToggleButton::flip()
{
    toggled = ! toggled;
    repaint();
    if (onToggle)
        onToggle (toggled);
}

void RectToggleButton::mouseDown (const juce::MouseEvent&)
{
    if (isEnabled())
        flip();
}

bool RectToggleButton::keyPressed (const juce::KeyPress& key)
{
    // An unhandled key is passed on to the parent components, so a disabled button does not
    // swallow Space or Return.
    if (! isEnabled())
        return false;
    if (key.getKeyCode() == juce::KeyPress::spaceKey || key.getKeyCode() == juce::KeyPress::returnKey)
    {
        flip();
        return true;
    }
    return false;
}

void RectToggleButton::focusGained (FocusChangeType)
{
    focused = true;
    repaint();
}

void RectToggleButton::focusLost (FocusChangeType)
{
    focused = false;
    repaint();
}

void RectToggleButton::enablementChanged()
{
    repaint();
}

void RectToggleButton::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("RectToggleButton", *this, g);
    const bool enabled = isEnabled();
    const float alpha = enabled ? 1.0f : 0.5f;
    const float radius = 2.0f;
    const auto r = outlineBounds (getLocalBounds());

    // The alpha is multiplied here because owners choose these colours and may pass translucent
    // ones. The fixed colours below are opaque, so setting their alpha gives the same dimming.
    g.setColour ((toggled ? activeBackground : inactiveBackground).withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (r, radius);
    g.setColour (juce::Colour (0xff2a262e).withAlpha (alpha));
    g.drawRoundedRectangle (r, radius, 1.0f);
    if (focused && enabled)
    {
        g.setColour (juce::Colour (0xffd7a256));
        g.drawRoundedRectangle (outlineBounds (r), radius, 1.5f);
    }

    // For a 60 x 20 button r is (0.5, 0.5, 59, 19) and inner is (2, 2, 56, 16). The focus ring,
    // stroked around (1, 1, 58, 18), ends at 1.75 and so stays clear of the shadow.
    const juce::Rectangle<float> inner { r.getX() + 1.5f, r.getY() + 1.5f, juce::jmax (0.0f, r.getWidth() - 3.0f),
                                         juce::jmax (0.0f, r.getHeight() - 3.0f) };
    rect_toggle_detail::paintInsetShadow (g, r, inner, radius);

    // The label is drawn after the shadow so that the shadow does not darken it.
    g.setColour ((toggled ? juce::Colour (0xff0d0b0e) : juce::Colour (0xff8e8694)).withAlpha (alpha));
    g.setFont (Fonts::p (12.0f, Fonts::regular));
    g.drawText (label, getLocalBounds(), juce::Justification::centred, false);
}
