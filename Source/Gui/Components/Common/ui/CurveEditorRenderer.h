#pragma once

#include "Gui/Components/Common/ui/CurveEditorAdapter.h"
#include "Gui/Components/Common/ui/NormalizedCurveRenderer.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Draws a curve editor's series, its hover and drag markers and highlighted segments.
    Keeps nothing between calls itself (NormalizedCurveRenderer keeps recently drawn curves).
    Message thread. */
class CurveEditorRenderer
{
public:
    /** The curve's five fields, then the editor's feedback colours. */
    struct Style
    {
        juce::Colour lineColour;              ///< stroke of the curve
        juce::Colour pointFillColour;         ///< fill of the point markers
        juce::Colour pointOutlineColour;      ///< 1 px outline of the point markers
        float lineThickness = 1.5f;           ///< px
        float pointRadius = 2.5f;             ///< px; 0 or less draws no markers
        juce::Colour handleColour;            ///< the preview handle's fill and a highlighted segment's line
        juce::Colour hoverPointFillColour;    ///< fill of hover and drag markers
        juce::Colour hoverPointOutlineColour; ///< outline of hover and drag markers

        NormalizedCurveRenderer::Style toCurveStyle() const;
    };

    /** The series' curve in its bounds, drawn from the given points (what the editor shows
        of it now), up to its endSample. */
    static void drawSeries (juce::Graphics& g, const CurveEditorAdapter::Series& series, const ViewRangeMapper& mapper,
                            const Style& style, const std::vector<CurveEditorHitTest::Point>& points);

    /** A filled circle centred on (x, y) with a 1 px outline. */
    static void drawPoint (juce::Graphics& g, float x, float y, float radius, juce::Colour fill, juce::Colour outline);

    /** A 2 px line in the handle colour with a hover marker at its start, and at its end when
        the segment has an end sample. */
    static void drawSegmentHighlight (juce::Graphics& g, const CurveEditorHitTest::SegmentInteraction& segment,
                                      float radius, const Style& style);
};
