#pragma once

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Common/ui/CurveEditorHitTest.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>
#include <vector>

/** Draws a curve of normalised (sample, value) points into a rectangle as the view shows it,
    with a marker on each visible point. Keeps the drawn pixels of recently drawn curves
    (a bounded number and memory), each with everything they were drawn from, so that a curve
    drawn again unchanged, as at every pointer move over a lane, is only blended; the drawn
    marker of each recent style and scale; and storage reused from curve to curve.
    Message thread.

    The value mapping the curve editor, its renderers and its adapters share: inside an area
    the curve uses top = area.y + 2 and usable = max (area.height - 4, 0), and a value v lies
    at y = top + usable - clamp (v, 0, 1) * usable. */
class NormalizedCurveRenderer
{
public:
    /** A point of the curve: the same record the curve editor hands around. */
    using Point = CurveEditorHitTest::Point;

    struct Style
    {
        juce::Colour lineColour;         ///< stroke of the curve
        juce::Colour pointFillColour;    ///< fill of the point markers
        juce::Colour pointOutlineColour; ///< 1 px outline of the point markers
        float lineThickness = 1.5f;      ///< px
        float pointRadius = 2.5f;        ///< px; 0 or less draws no markers
    };

    /** The curve over the view: the value of the last point at or before the view start leads
        in from the left edge; without endSample it runs on to the right edge (interpolated
        towards the first point after the view), with it it stops at that sample, flat after
        its last point. Nothing for an invalid mapper, no points, an empty area or an
        endSample before the view. */
    static void draw (juce::Graphics& g, juce::Rectangle<float> area, const ViewRangeMapper& mapper,
                      const std::vector<Point>& points, const Style& style, std::optional<int64_t> endSample);

    /** A filled circle centred on (x, y) with a 1 px outline. */
    static void drawPoint (juce::Graphics& g, float x, float y, float radius, juce::Colour fill, juce::Colour outline);

    //==============================================================================
    /** max (area.height - 4, 0). */
    static float getUsableHeight (juce::Rectangle<float> area) noexcept;
    /** The y of a value in the area (value clamped to 0..1). */
    static float valueToY (juce::Rectangle<float> area, float value) noexcept;
    /** The value at a y of the area, clamped to 0..1; 0 when the area has no usable height. */
    static float yToValue (juce::Rectangle<float> area, float y) noexcept;
};
