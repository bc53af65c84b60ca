#pragma once

#include "Gui/Components/Common/ui/AutomationLaneView.h"
#include "Gui/Components/Common/ui/NormalizedCurveRenderer.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>

/** Draws an automation lane's points with a lane style. Keeps nothing between calls itself
    (NormalizedCurveRenderer keeps recently drawn curves). Message thread. */
class AutomationLaneRenderer
{
public:
    struct Style
    {
        juce::Colour lineColour;         ///< stroke of the curve
        juce::Colour pointFillColour;    ///< fill of the point markers
        juce::Colour pointOutlineColour; ///< 1 px outline of the point markers
        float lineThickness = 1.5f;      ///< px
        float pointRadius = 3.0f;        ///< px; 0 or less draws no markers

        NormalizedCurveRenderer::Style toCurveStyle() const;
    };

    /** The lane's curve in the area; with endSample only up to that sample. */
    static void drawLaneWithStyle (juce::Graphics& g, juce::Rectangle<float> area, const ViewRangeMapper& mapper,
                                   const AutomationLaneView& lane, const Style& style,
                                   std::optional<int64_t> endSample);
};
