/*
 * Converts vertical drags into a value and the value into a knob angle, both by way of the
 * normalised position. A press anchors the ruler at the current position and starts the gesture;
 * each drag event then asks the ruler for a position, stores the clamped value and reports it.
 * Ruler and gesture hold parallel state, so the paths that finish a drag end both. Values are
 * written only through storeValue, which repaints but calls nobody back.
 */
#include "Gui/Components/Common/tools/RotaryFader.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/SvgFactory.h"
#include "Gui/Components/Common/ui/TextRenderer.h"

#include <cmath>

namespace
{
constexpr float rotaryChangeThreshold = 1.0e-5f;
constexpr float rotaryFineSensitivity = 0.1f;
constexpr float rotaryCoarseSensitivity = 1.0f;
constexpr float rotaryDbSweep = 3.0787609f;      // 176.4 degrees
constexpr float rotaryDefaultSweep = 4.712389f;  // 270 degrees
constexpr float rotaryStartAngle = -2.3561945f;  // -135 degrees from straight up
constexpr int rotaryTextRowHeight = 14;
const juce::Colour rotaryTextColour { 0xffe0dde3 };
} // namespace

RotaryFader::RotaryFader() : knob (SvgFactory::load (SVG_Assets::rotatingFader, juce::Colour (0xffd7a256))) {}

RotaryFader::~RotaryFader() = default;

void RotaryFader::setConfig (Config newConfig)
{
    config = std::move (newConfig);
    // The new configuration must already be in place here, because the clamp reads its range.
    storeValue (juce::jlimit (config.range.start, config.range.end, config.defaultValue));
}

void RotaryFader::storeValue (float newValue)
{
    // The threshold is in value units, so an owner that keeps setting the same value causes no
    // repaints.
    if (std::abs (newValue - value) <= rotaryChangeThreshold)
        return;
    value = newValue;
    repaint();
}

void RotaryFader::setValue (float newValue) { storeValue (juce::jlimit (config.range.start, config.range.end, newValue)); }

void RotaryFader::setLabel (std::optional<juce::String> newLabel)
{
    label = std::move (newLabel);
    repaint();
}

float RotaryFader::valueToNormalized (float real) const
{
    return rotary_value_mapper::realToNormalized (real, config.domain, config.range);
}

float RotaryFader::normalizedToValue (float normalized) const
{
    return rotary_value_mapper::normalizedToReal (normalized, config.domain, config.range);
}

juce::String RotaryFader::formatValueTokenText() const
{
    // The mapper's token leaves the unit out, so formatValueText and paint add it themselves.
    rotary_value_mapper::DisplayOptions options { config.zeroText, config.unit, config.displayScale, config.decimals };
    return rotary_value_mapper::formatValueToken (value, config.domain, config.range, options);
}

juce::String RotaryFader::formatValueText() const { return formatValueTokenText() + config.unit; }

VerticalVirtualDragRuler::Bounds RotaryFader::getDragBounds() const
{
    const auto bounds = getLocalBounds();
    const float top = (float) bounds.getY() + 2.0f;
    // A 60 px high control gives 2 to 58. Below 4 px the span is empty, and mouseDown then refuses
    // to start a drag.
    return { top, top + (float) juce::jmax (bounds.getHeight() - 4, 0) };
}

bool RotaryFader::usesDbText() const
{
    // Trimming lets the default " dB" match. The result selects the text layout and also the
    // knob's sweep, so changing the unit can turn the knob.
    return config.domain == rotary_value_mapper::ValueDomain::volumeDb
           && config.unit.trim().equalsIgnoreCase ("dB");
}

float RotaryFader::getKnobAngle() const
{
    // Position 1 lands at 176.4 - 135 = 41.4 degrees with dB text and at 135 degrees otherwise;
    // only the wider sweep puts 0.5 straight up.
    const float sweep = usesDbText() ? rotaryDbSweep : rotaryDefaultSweep;
    return valueToNormalized (value) * sweep + rotaryStartAngle;
}

void RotaryFader::endActiveDragGesture()
{
    // Also reached by the mouse-up after an Alt-click, when no drag was started.
    ruler.end();
    gesture.finish();
}

//==============================================================================
void RotaryFader::mouseDown (const juce::MouseEvent& event)
{
    // Returning without starting the ruler or a drag makes the drag events that follow this press
    // do nothing. The reset is reported even when the value was already the default.
    if (event.mods.isAltDown())
    {
        storeValue (juce::jlimit (config.range.start, config.range.end, config.defaultValue));
        gesture.runComplete (value);
        return;
    }

    const auto bounds = getDragBounds();
    if (bounds.bottom <= bounds.top)
        return;
    // The ruler works on normalised positions, so equal mouse travel turns the knob by equal
    // angles whatever law the range follows.
    ruler.begin (event.position.y, valueToNormalized (value), bounds,
                 event.mods.isCommandDown() ? rotaryFineSensitivity : rotaryCoarseSensitivity);
    gesture.start (value, event.mods);
}

void RotaryFader::mouseDrag (const juce::MouseEvent& event)
{
    if (! gesture.isDragging())
        return;

    // Tested before anything moves: the event that ends a fine drag leaves the value as it was.
    if (gesture.finishIfFineReleased (event.mods))
    {
        ruler.end();
        return;
    }
    // Anchoring again at the present pointer and value applies the finer sensitivity to later
    // movement only; travel already made is not rescaled.
    if (gesture.switchToFineIfCommand (event.mods))
        ruler.reanchor (event.position.y, valueToNormalized (value), rotaryFineSensitivity);

    // The ruler may return no position; the value then stays, but the update below is still sent.
    if (const auto normalized = ruler.dragTo (event.position.y))
        storeValue (juce::jlimit (config.range.start, config.range.end, normalizedToValue (*normalized)));

    gesture.callUpdate (value);
}

void RotaryFader::mouseUp (const juce::MouseEvent&) { endActiveDragGesture(); }

void RotaryFader::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // Covers Command being released while the mouse is still, when no drag event would notice it.
    if (gesture.finishIfFineReleased (modifiers))
        ruler.end();
}

void RotaryFader::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("RotaryFader", *this, g);
    if (knob == nullptr)
        return;

    const auto bounds = getLocalBounds();
    const float x = (float) bounds.getX(), y = (float) bounds.getY();
    const float w = (float) bounds.getWidth(), h = (float) bounds.getHeight();

    // The text row above and the optional label below reserve 16 px each. At 80 px high with a
    // label, the knob gets 48 px and is centred at y = 40.
    const float top = y + 16.0f;
    const float available = juce::jmax (h - 16.0f, 0.0f);
    const float knobHeight = label.has_value() ? juce::jmax (available - 16.0f, 0.0f) : available;

    const auto own = knob->getDrawableBounds();
    if (own.getWidth() <= 0.0f || own.getHeight() <= 0.0f)
        return;
    const float scale = juce::jmin (knobHeight / own.getHeight(), w / own.getWidth());

    // The order matters: the artwork's centre goes to the origin first, so that scaling and
    // rotation pivot on it, and only then is it moved into place.
    knob->draw (g, 1.0f,
                juce::AffineTransform::translation (-own.getCentreX(), -own.getCentreY())
                    .scaled (scale)
                    .rotated (getKnobAngle())
                    .translated (x + w / 2.0f, top + knobHeight / 2.0f));

    const int rowHeight = juce::jmin (bounds.getHeight(), rotaryTextRowHeight);
    g.setColour (rotaryTextColour);
    g.setFont (Fonts::p (13.0f, Fonts::regular));
    // The literal "dB" can stand in for the configured unit because usesDbText has matched it,
    // ignoring case and outer spaces.
    if (usesDbText())
        ui::text_renderer::drawValueWithFixedCenteredUnit (
            g, formatValueTokenText(), "dB",
            { bounds.getX(), bounds.getY(), juce::jmin (bounds.getWidth(), ui::text_renderer::minimumWidthForUnit), rowHeight },
            2.0f);
    else
        g.drawText (formatValueTokenText() + config.unit, juce::Rectangle<int> (bounds.getX(), bounds.getY(), bounds.getWidth(), rowHeight),
                    juce::Justification::centred, false);

    if (label.has_value())
    {
        g.setFont (Fonts::p (11.0f, Fonts::regular));
        g.drawText (*label, juce::Rectangle<int> (bounds.getX(), bounds.getBottom() - rowHeight, bounds.getWidth(), rowHeight),
                    juce::Justification::centred, false);
    }
}

//==============================================================================
LabelledRotaryFader::LabelledRotaryFader (juce::String captionText) : caption (std::move (captionText))
{
    addAndMakeVisible (fader);
}

void LabelledRotaryFader::setLabel (juce::String captionText)
{
    caption = std::move (captionText);
    repaint();
}

void LabelledRotaryFader::resized()
{
    auto bounds = getLocalBounds();
    // paint draws the caption in a strip of the same height, so the two must change together. The
    // knob's own label, if set, takes further space inside the remaining bounds.
    bounds.removeFromBottom (juce::jmin (bounds.getHeight(), 16));
    fader.setBounds (bounds);
}

void LabelledRotaryFader::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("LabelledRotaryFader", *this, g);
    const auto bounds = getLocalBounds();
    const int strip = juce::jmin (bounds.getHeight(), 16);
    g.setColour (rotaryTextColour);
    g.setFont (Fonts::p (11.0f, Fonts::regular));
    g.drawText (caption, juce::Rectangle<int> (bounds.getX(), bounds.getBottom() - strip, bounds.getWidth(), strip),
                juce::Justification::centred, false);
}
