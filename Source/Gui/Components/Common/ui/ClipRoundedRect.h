#pragma once

#include <juce_graphics/juce_graphics.h>

// The outline of a clip body: a rectangle rounded only on the sides where the clip ends
// inside the view. Stateless; message thread (any thread for create).

class ClipRoundedRect
{
public:
    /** The rectangle with its left corners rounded when roundLeft is set and its right
        corners when roundRight is set, the others square; closed on all four sides (for
        fills and clipping). */
    static juce::Path create (const juce::Rectangle<float>& r, float radius, bool roundLeft, bool roundRight);

    /** Strokes the outline in the current colour with the thickness; the square sides are
        left open (neither side rounded: only the top and bottom edges). The radius is
        limited to half the width and half the height. Nothing for an empty rectangle. */
    static void stroke (juce::Graphics& g, const juce::Rectangle<float>& r, float radius, bool roundLeft, bool roundRight,
                        float thickness);

    /** The path stroke draws. */
    static juce::Path createOutline (const juce::Rectangle<float>& r, float radius, bool roundLeft, bool roundRight);
};
