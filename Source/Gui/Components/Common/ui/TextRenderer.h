#pragma once

#include <juce_graphics/juce_graphics.h>

// Decibel text and number-with-unit drawing shared by the faders. Message thread for the
// drawing; formatting is any thread.

namespace ui::text_renderer
{
/** "-∞" at or below minDb (within 1e-5); two decimals under 10 dB, one decimal to 99.999,
    beyond that the value truncated toward zero without decimals. */
juce::String formatDbValueToken (float db, float minDb);

/** Draws the value right-aligned so that it ends gap px before the unit, which sits flush
    with the area's right edge, so the unit stays put while the digits change. Areas
    narrower than 45 px, or an empty unit, show the value alone, centred. Uses the context's
    current font and colour. */
void drawValueWithFixedCenteredUnit (juce::Graphics& g, const juce::String& value, const juce::String& unit,
                                     juce::Rectangle<int> area, float gap);

/** Narrowest area that still shows the unit beside the value. */
inline constexpr int minimumWidthForUnit = 45;
} // namespace ui::text_renderer
