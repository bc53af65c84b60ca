/*
 * Maps a level to the top edge of the cap and back through one layout, worked out afresh from the
 * component's size and the artwork's bounds. Painting, hit-testing and dragging share that layout,
 * so the cap can be grabbed exactly where it is drawn. A drag starts only on the cap; coarse
 * movement sets the level from the cap's absolute position, while fine movement adds small steps
 * to the current level. setValue moves the cap without reporting.
 */
#include "Gui/Components/Common/tools/VerticalFader.h"

#include "Automation/VolumeDbCurve.h"
#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/SvgFactory.h"
#include "Gui/Components/Common/ui/TextRenderer.h"

namespace
{
// The track artwork's bounds include the scale labels right of its slot; this share of
// its width moves the cap back onto the slot.
constexpr float verticalFaderSlotShift = 0.18f;
// Fine mode: the cap's whole travel changes the level by a tenth of the dB range.
constexpr float verticalFaderFineFactor = 0.1f;
constexpr float verticalFaderDbRange = VolumeDbCurve::maxDb - VolumeDbCurve::minDb;
const juce::Colour verticalFaderTint { 0xffd7a256 };
} // namespace

VerticalFader::VerticalFader()
    : track (SvgFactory::load (SVG_Assets::fader, verticalFaderTint)),
      cap (SvgFactory::load (SVG_Assets::faderButton, verticalFaderTint))
{
}

VerticalFader::~VerticalFader() = default;

void VerticalFader::setValue (float db)
{
    const float clamped = juce::jlimit (VolumeDbCurve::minDb, VolumeDbCurve::maxDb, db);
    if (clamped == value)
        return;
    value = clamped;
    repaint();
}

VerticalFader::Layout VerticalFader::computeLayout() const
{
    Layout layout;
    // Missing or empty artwork leaves the layout not valid, and this also protects the division by
    // the track's height below. Callers test valid before using positions.
    if (track == nullptr || cap == nullptr)
        return layout;
    layout.trackOwn = track->getDrawableBounds();
    layout.capOwn = cap->getDrawableBounds();
    if (layout.trackOwn.getWidth() <= 0.0f || layout.trackOwn.getHeight() <= 0.0f || layout.capOwn.getWidth() <= 0.0f
        || layout.capOwn.getHeight() <= 0.0f)
        return layout;

    const auto bounds = getLocalBounds().toFloat();
    layout.valid = true;
    layout.top = bounds.getY() + 4.0f;
    // Leaves 4 px at the top and bottom and 20 px for the value text: a 228 px high fader has 200
    // px of travel. The inner and outer limits keep small sizes from going negative.
    layout.travel = juce::jmax (juce::jmax (bounds.getHeight() - 8.0f, 0.0f) - 20.0f, 0.0f);
    layout.scale = layout.travel / layout.trackOwn.getHeight();
    // The cap may pass the track by 2 px at each end. With 200 px of travel and a cap 20 px high
    // after scaling, its top runs from 2 down to 186.
    layout.highestTop = layout.top - 2.0f;
    layout.lowestTop = layout.top + layout.travel + 2.0f - layout.capOwn.getHeight() * layout.scale;
    return layout;
}

VerticalFader::DragGeometry VerticalFader::getDragGeometry() const
{
    const auto layout = computeLayout();
    if (! layout.valid)
        return {};
    return { layout.highestTop, layout.lowestTop, layout.capOwn.getHeight() * layout.scale };
}

float VerticalFader::capTopFor (const Layout& layout, float db) const
{
    // A cap as tall as its travel has nowhere to move, so 0 here is a placeholder and not a
    // position.
    if (! layout.valid || layout.lowestTop <= layout.highestTop)
        return 0.0f;
    // Screen y grows downwards, so normalised 0 belongs to the larger coordinate, lowestTop, and 1
    // to highestTop.
    return layout.lowestTop + (layout.highestTop - layout.lowestTop) * VolumeDbCurve::dbToNormalized (db);
}

float VerticalFader::getCurrentButtonTopY() const { return capTopFor (computeLayout(), value); }

float VerticalFader::getCenteredLineX() const
{
    const auto layout = computeLayout();
    const auto bounds = getLocalBounds().toFloat();
    return bounds.getX() + juce::jmax (bounds.getWidth(), 0.0f) / 2.0f
           - verticalFaderSlotShift * layout.trackOwn.getWidth() * layout.scale;
}

juce::Rectangle<float> VerticalFader::getCurrentButtonBounds() const
{
    const auto layout = computeLayout();
    // An empty rectangle contains no point, so a press cannot start a drag in this state.
    if (! layout.valid || layout.lowestTop <= layout.highestTop)
        return {};
    const float capWidth = layout.capOwn.getWidth() * layout.scale;
    return { getCenteredLineX() - capWidth / 2.0f, capTopFor (layout, value), capWidth,
             layout.capOwn.getHeight() * layout.scale };
}

float VerticalFader::getVolumeDbFromPosition (float capTop) const
{
    const auto layout = computeLayout();
    // Without travel there is nothing to divide by; returning the current level leaves it
    // unchanged.
    if (! layout.valid || layout.highestTop >= layout.lowestTop)
        return value;
    const float clamped = juce::jlimit (layout.highestTop, layout.lowestTop, capTop);
    // Undoes capTopFor. Both differences are negative or zero: with limits 2 and 186, a cap top of
    // 94 gives -92 / -184 = 0.5.
    return VolumeDbCurve::normalizedToDb ((clamped - layout.lowestTop) / (layout.highestTop - layout.lowestTop));
}

void VerticalFader::updateValueFromPosition (float capTop, bool)
{
    value = getVolumeDbFromPosition (capTop);
    repaint();
}

void VerticalFader::endActiveDragGesture() { gesture.finish(); }

//==============================================================================
void VerticalFader::mouseDown (const juce::MouseEvent& event)
{
    // The reset goes to 0 dB and is reported as a whole gesture even if the level was already
    // there; no drag follows from this press.
    if (event.mods.isAltDown())
    {
        if (value != 0.0f)
        {
            value = 0.0f;
            repaint();
        }
        gesture.runComplete (value);
        return;
    }

    const auto geometry = getDragGeometry();
    const auto capBounds = getCurrentButtonBounds();
    if (geometry.lowestTop > geometry.highestTop && capBounds.contains (event.position))
    {
        // Remembers where on the cap the pointer took hold, so that it does not jump on the first
        // drag event. Cap top 94 and pointer 104 give an offset of 10.
        grabOffset = juce::jlimit (0.0f, geometry.capHeight, event.position.y - capBounds.getY());
        lastCapTop = event.position.y - grabOffset;
        gesture.start (value, event.mods);
        return;
    }
    grabOffset = 0.0f;
}

void VerticalFader::mouseDrag (const juce::MouseEvent& event)
{
    // The order matters: the release test runs only during a drag, and when it ends the drag this
    // event moves nothing.
    if (! gesture.isDragging() || gesture.finishIfFineReleased (event.mods))
        return;

    const float capTop = event.position.y - grabOffset;
    // Starts the fine steps from here, so the event that switches mode has a difference of zero
    // and leaves the level alone.
    if (gesture.switchToFineIfCommand (event.mods))
        lastCapTop = capTop;

    if (! gesture.isFine())
    {
        // The position is absolute and clamped inside the call, so a pointer dragged beyond the
        // end must come back to it before the level moves again.
        value = getVolumeDbFromPosition (capTop);
        repaint();
    }
    else
    {
        const auto geometry = getDragGeometry();
        const float range = geometry.lowestTop - geometry.highestTop;
        if (range > 0.0f)
        {
            // Negative because moving up lowers y but raises the level. With 184 px of range, 18.4
            // px upwards adds 156 / 184 * 18.4 * 0.1 = 1.56 dB. Steps are even in dB here and do
            // not follow the volume curve.
            value = juce::jlimit (VolumeDbCurve::minDb, VolumeDbCurve::maxDb,
                                  value + (-verticalFaderDbRange / range) * (capTop - lastCapTop) * verticalFaderFineFactor);
            repaint();
        }
    }

    // Updated after the step, or the next fine event would count the same movement again. It
    // follows the pointer, which in fine mode moves ahead of the drawn cap.
    lastCapTop = capTop;
    gesture.callUpdate (value);
}

void VerticalFader::mouseUp (const juce::MouseEvent&) { endActiveDragGesture(); }

// Ends a fine drag as soon as Command is released, without waiting for the mouse to move.
void VerticalFader::modifierKeysChanged (const juce::ModifierKeys& modifiers) { gesture.finishIfFineReleased (modifiers); }

void VerticalFader::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("VerticalFader", *this, g);
    const auto layout = computeLayout();
    if (! layout.valid)
        return;

    const auto bounds = getLocalBounds().toFloat();
    const float k = layout.scale;
    // With no travel the scale is 0 and the artwork is skipped, but the value text is still drawn.
    if (k > 0.0f)
    {
        const float trackLeft = bounds.getX() + bounds.getWidth() / 2.0f - layout.trackOwn.getWidth() * k / 2.0f;
        // Subtracting the artwork's own scaled origin makes its visible bounds, not its coordinate
        // zero, land at the target. The cap below is placed in the same way.
        track->draw (g, 1.0f,
                     juce::AffineTransform::scale (k).translated (trackLeft - layout.trackOwn.getX() * k,
                                                                  layout.top - layout.trackOwn.getY() * k));

        const float capLeft = getCenteredLineX() - layout.capOwn.getWidth() * k / 2.0f;
        const float capTop = capTopFor (layout, value);
        cap->draw (g, 1.0f,
                   juce::AffineTransform::scale (k).translated (capLeft - layout.capOwn.getX() * k,
                                                                capTop - layout.capOwn.getY() * k));
    }

    const auto area = getLocalBounds();
    const int textHeight = juce::jmin (area.getHeight(), 16);
    // Two thirds of the width, at least 45 px but never more than the component has: 90 px gives
    // 60, 60 px gives 45.
    const int textWidth = juce::jmin (area.getWidth(), juce::jmax ((int) (area.getWidth() / 1.5), 45));
    g.setColour (juce::Colour (0xffe0dde3));
    g.setFont (Fonts::p (13.0f, Fonts::regular));
    ui::text_renderer::drawValueWithFixedCenteredUnit (
        g, ui::text_renderer::formatDbValueToken (value, VolumeDbCurve::minDb), "dB",
        { area.getX(), area.getBottom() - textHeight, textWidth, textHeight }, 2.0f);
}

//==============================================================================
LabelledVerticalFader::LabelledVerticalFader (juce::String captionText) : caption (std::move (captionText))
{
    addAndMakeVisible (fader);
}

void LabelledVerticalFader::setLabel (juce::String captionText)
{
    caption = std::move (captionText);
    repaint();
}

void LabelledVerticalFader::resized()
{
    const auto bounds = getLocalBounds();
    // The fader stops growing at 250 px; in a taller component the extra space stays empty between
    // it and the caption.
    const int faderHeight = juce::jlimit (120, 250, bounds.getHeight() - juce::jmin (bounds.getHeight(), getLabelHeight()));
    fader.setBounds (bounds.getX(), bounds.getY(), bounds.getWidth(), faderHeight);
}

void LabelledVerticalFader::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("LabelledVerticalFader", *this, g);
    if (caption.isEmpty())
        return;
    const auto bounds = getLocalBounds();
    // The strip is measured from the component's bottom edge, not from the end of the fader.
    const int strip = juce::jmin (bounds.getHeight(), 16);
    g.setColour (juce::Colour (0xffe0dde3));
    g.setFont (Fonts::p (11.0f, Fonts::regular));
    g.drawText (caption, juce::Rectangle<int> (bounds.getX(), bounds.getBottom() - strip, bounds.getWidth(), strip),
                juce::Justification::centred, false);
}
