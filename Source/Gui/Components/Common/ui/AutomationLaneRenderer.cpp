/*
 * Converts a lane's points and style into the types of NormalizedCurveRenderer, which does the
 * drawing.
 */
#include "Gui/Components/Common/ui/AutomationLaneRenderer.h"

NormalizedCurveRenderer::Style AutomationLaneRenderer::Style::toCurveStyle() const
{
    // Matched by position: swapping two colours or the two floats would still compile.
    return {lineColour, pointFillColour, pointOutlineColour, lineThickness, pointRadius};
}

void AutomationLaneRenderer::drawLaneWithStyle (juce::Graphics& g, juce::Rectangle<float> area,
                                                const ViewRangeMapper& mapper, const AutomationLaneView& lane,
                                                const Style& style, std::optional<int64_t> endSample)
{
    std::vector<NormalizedCurveRenderer::Point> points;
    // One allocation is enough, as each lane point yields one curve point.
    points.reserve (lane.points.size());
    for (const auto& point : lane.points)
        points.push_back ({(int64_t) point.sample, point.value});
    NormalizedCurveRenderer::draw (g, area, mapper, points, style.toCurveStyle(), endSample);
}
