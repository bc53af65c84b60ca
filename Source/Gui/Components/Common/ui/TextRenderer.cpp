/*
 * Turns a decibel level into short text and draws a number beside its unit; the two functions are
 * independent and keep no state.
 */
#include "Gui/Components/Common/ui/TextRenderer.h"

#include <cmath>

namespace ui::text_renderer
{
juce::String formatDbValueToken (float db, float minDb)
{
    if (db <= minDb + 1.0e-5f)
        return juce::String::fromUTF8 ("-\xe2\x88\x9e");

    // A tiny negative remainder would otherwise print as zero with a minus sign.
    if (std::abs (db) < 1.0e-5f)
        db = 0.0f;

    // The size alone picks the format, so -12.34 gives "-12.3" and -123.9 gives "-123".
    const float magnitude = std::abs (db);
    if (magnitude < 10.0f)
        return juce::String (db, 2);
    if (magnitude <= 99.999f)
        return juce::String (db, 1);
    return juce::String ((long long) std::trunc (db));
}

void drawValueWithFixedCenteredUnit (juce::Graphics& g, const juce::String& value, const juce::String& unit,
                                     juce::Rectangle<int> area, float gap)
{
    if (area.getWidth() < 1 || area.getHeight() < 1 || value.isEmpty())
        return;

    // Measured in the context's current font, so the caller must set the font first.
    const float unitWidth = unit.isEmpty() ? 0.0f : g.getCurrentFont().getStringWidthFloat (unit);
    if (unit.isEmpty() || unitWidth <= 0.0f || area.getWidth() < minimumWidthForUnit)
    {
        g.drawText (value, area, juce::Justification::centred, false);
        return;
    }

    const float right = (float) area.getRight();
    // Both boxes round outwards to whole pixels. For an area from 0 to 100, a gap of 4 and a unit
    // 20.4 wide, the value ends at 76 and the unit's box starts at 79.
    const int valueRight = area.getX()
                           + (int) std::ceil (juce::jmax (right - (float) area.getX() - juce::jmax (gap, 0.0f) - unitWidth, 0.0f));
    g.drawText (value, juce::Rectangle<int> (area.getX(), area.getY(), valueRight - area.getX(), area.getHeight()),
                juce::Justification::centredRight, false);

    const int unitLeft = (int) std::floor (right - unitWidth);
    g.drawText (unit, juce::Rectangle<int> (unitLeft, area.getY(), area.getRight() - unitLeft, area.getHeight()),
                juce::Justification::centredLeft, false);
}
} // namespace ui::text_renderer
