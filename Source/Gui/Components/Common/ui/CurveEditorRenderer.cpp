/*
 * Hands curves and point markers to NormalizedCurveRenderer and draws only the line of a
 * highlighted segment itself, with markers from the shared drawPoint.
 */
#include "Gui/Components/Common/ui/CurveEditorRenderer.h"

NormalizedCurveRenderer::Style CurveEditorRenderer::Style::toCurveStyle() const
{
    // The values are matched by position, so exchanging two of the colours here would still
    // compile and only show on screen.
    return {lineColour, pointFillColour, pointOutlineColour, lineThickness, pointRadius};
}

void CurveEditorRenderer::drawSeries (juce::Graphics& g, const CurveEditorAdapter::Series& series,
                                      const ViewRangeMapper& mapper, const Style& style,
                                      const std::vector<CurveEditorHitTest::Point>& points)
{
    NormalizedCurveRenderer::draw (g, series.bounds, mapper, points, style.toCurveStyle(), series.endSample);
}

void CurveEditorRenderer::drawPoint (juce::Graphics& g, float x, float y, float radius, juce::Colour fill,
                                     juce::Colour outline)
{
    NormalizedCurveRenderer::drawPoint (g, x, y, radius, fill, outline);
}

void CurveEditorRenderer::drawSegmentHighlight (juce::Graphics& g,
                                                const CurveEditorHitTest::SegmentInteraction& segment, float radius,
                                                const Style& style)
{
    g.setColour (style.handleColour);
    // The line goes first so that the markers cover its ends.
    g.drawLine (segment.startX, segment.startY, segment.endX, segment.endY, 2.0f);
    drawPoint (g, segment.startX, segment.startY, radius, style.hoverPointFillColour, style.hoverPointOutlineColour);
    // An open segment has no point at its far end, so the line still runs to endX but gets no
    // marker there.
    if (segment.endSample.has_value())
        drawPoint (g, segment.endX, segment.endY, radius, style.hoverPointFillColour, style.hoverPointOutlineColour);
}
