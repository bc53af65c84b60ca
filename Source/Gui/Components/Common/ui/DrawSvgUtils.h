#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing a drawable with a solid outline made of offset copies of a second drawable.
// Message thread.

class DrawSvgUtils
{
public:
    /** Draws strokeDrawable at every whole-pixel offset within strokeRadius around the area
        (rounded to whole pixels), then drawable on top, each fitted proportionally and
        centred, at the opacity. Nothing without a drawable or for an empty area; without a
        stroke drawable or with a radius of 0 or less, the drawable alone. */
    static void drawWithSolidStroke (juce::Graphics& g, juce::Rectangle<float> area, const juce::Drawable* drawable,
                                     const juce::Drawable* strokeDrawable, float strokeRadius, float opacity);

    /** The offsets drawWithSolidStroke draws the stroke drawable at, in drawing order. */
    static juce::Array<juce::Point<int>> strokeOffsets (float strokeRadius);
};
