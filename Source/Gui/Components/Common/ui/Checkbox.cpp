/*
 * Gives a toggle button its own key handling and drawing. The base class flips the state on a
 * click, and Space is turned into such a click, so mouse and keyboard reach the owner's callbacks
 * the same way. Focus is kept in a flag because the colours depend on it.
 */
#include "Gui/Components/Common/ui/Checkbox.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/SvgFactory.h"

#include <optional>

namespace checkbox_detail
{
constexpr int checkboxSide = 18;
} // namespace checkbox_detail

using checkbox_detail::checkboxSide;

Checkbox::Checkbox() { setClickingTogglesState (true); }

juce::Rectangle<int> Checkbox::getBoxBounds() const
{
    if (getWidth() < checkboxSide || getHeight() < checkboxSide)
        return getLocalBounds();
    return getLocalBounds().withSizeKeepingCentre (checkboxSide, checkboxSide);
}

bool Checkbox::keyPressed (const juce::KeyPress& key)
{
    // A disabled box consumes no key, not even Tab, so the key stays available to the next
    // handler.
    if (! isEnabled())
        return false;
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        if (onTabRequested)
            onTabRequested (key.getModifiers().isShiftDown());
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        // The click is posted as a message, so the toggle state has not changed yet when this
        // returns.
        triggerClick();
        return true;
    }
    return false;
}

void Checkbox::focusGained (FocusChangeType)
{
    focused = true;
    repaint();
}

void Checkbox::focusLost (FocusChangeType)
{
    focused = false;
    repaint();
}

void Checkbox::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    BRINDLEMOOR_PAINT_PROBE ("Checkbox", *this, g);
    // The box is drawn 18 px even in smaller bounds: it overhangs rather than shrinks.
    const auto square = getLocalBounds().withSizeKeepingCentre (checkboxSide, checkboxSide);
    // Inset by half a pixel so that the 1 px border, centred on this edge, fills whole pixels: a
    // square at x = 3 gives 3.5 to 20.5, and the stroke covers 3 to 21.
    const juce::Rectangle<float> box { (float) square.getX() + 0.5f, (float) square.getY() + 0.5f, 17.0f, 17.0f };
    const bool enabled = isEnabled();
    const bool checked = getToggleState();
    const bool emphasis = (highlighted || focused) && enabled;
    const juce::Colour accent (0xffd7a256), dark (0xff0d0b0e), subtle (0xff2a262e);

    juce::Colour fill;
    std::optional<juce::Colour> border, icon;
    // Disabled wins over the other states. A checked box without focus gets no border and looks
    // the same hovered or not.
    if (! enabled)
    {
        fill = (checked ? juce::Colour (0xff332e38) : juce::Colour (0xff1a171c)).withAlpha (0.6f);
        border = subtle.withAlpha (0.6f);
        if (checked)
            icon = accent.withAlpha (0.6f);
    }
    else if (! checked)
        fill = juce::Colour (0xff252129), border = emphasis ? accent : juce::Colour (0xff453f4a);
    else if (focused)
        fill = dark, border = accent, icon = accent;
    else
        fill = accent, icon = dark;

    g.setColour (fill);
    g.fillRoundedRectangle (box, 4.0f);
    if (border)
    {
        g.setColour (*border);
        g.drawRoundedRectangle (box, 4.0f, 1.0f);
    }
    if (icon)
        if (auto drawable = SvgFactory::load (SVG_Assets::check, *icon))
        {
            // The tint replaces "currentColor" without alpha: the alpha goes in as opacity.
            drawable->drawWithin (g, { box.getX() + 3.0f, box.getY() + 3.0f, 11.0f, 11.0f }, juce::RectanglePlacement::centred,
                                  icon->getFloatAlpha());
        }
}
