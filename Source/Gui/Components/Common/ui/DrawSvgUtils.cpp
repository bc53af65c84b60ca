/*
 * Makes an outline by stamping a second drawable at small offsets around a pixel-aligned area,
 * then drawing the main one over the copies. The offsets come from strokeOffsets, which works
 * without a graphics context.
 */
#include "Gui/Components/Common/ui/DrawSvgUtils.h"

#include <cmath>

juce::Array<juce::Point<int>> DrawSvgUtils::strokeOffsets (float strokeRadius)
{
    juce::Array<juce::Point<int>> offsets;
    // Written as a negation so that a NaN radius ends here too.
    if (! (strokeRadius > 0.0f))
        return offsets;

    // r only bounds the search; the distance test uses the unrounded radius. A radius of 1.5
    // searches two pixels out and keeps the eight direct neighbours, while 0.5 keeps none.
    const int r = juce::jmax (1, juce::roundToInt (strokeRadius));
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if ((dx != 0 || dy != 0) && std::sqrt ((float) (dx * dx + dy * dy)) <= strokeRadius)
                offsets.add ({ dx, dy });
    return offsets;
}

void DrawSvgUtils::drawWithSolidStroke (juce::Graphics& g, juce::Rectangle<float> area, const juce::Drawable* drawable,
                                        const juce::Drawable* strokeDrawable, float strokeRadius, float opacity)
{
    // Halves away from zero.
    const juce::Rectangle<int> rounded ((int) std::round (area.getX()), (int) std::round (area.getY()),
                                        (int) std::round (area.getWidth()), (int) std::round (area.getHeight()));
    // Tested after rounding, so an area 0.4 px wide counts as empty.
    if (drawable == nullptr || rounded.getWidth() <= 0 || rounded.getHeight() <= 0)
        return;

    const auto placement = juce::RectanglePlacement::centred;
    if (strokeDrawable != nullptr)
        for (const auto offset : strokeOffsets (strokeRadius))
            strokeDrawable->drawWithin (g, rounded.translated (offset.x, offset.y).toFloat(), placement, opacity);

    drawable->drawWithin (g, rounded.toFloat(), placement, opacity);
}
