/*
 * Centres a fixed-size handle over a time selection by averaging the x of its two ends, without
 * keeping any state. The short overload forwards to the full one with a default layout, so both
 * refuse the same input.
 */
#include "Gui/Components/Common/ui/CurveEditorPreviewHandle.h"

std::optional<juce::Rectangle<float>> CurveEditorPreviewHandle::buildTimeSelectionHandle (const ViewRangeMapper& mapper,
                                                                                          int64_t startSample,
                                                                                          int64_t endSample,
                                                                                          juce::Rectangle<float> lane)
{
    return buildTimeSelectionHandle (mapper, startSample, endSample, lane, TimeSelectionLayout {});
}

std::optional<juce::Rectangle<float>>
CurveEditorPreviewHandle::buildTimeSelectionHandle (const ViewRangeMapper& mapper, int64_t startSample,
                                                    int64_t endSample, juce::Rectangle<float> lane,
                                                    const TimeSelectionLayout& layout)
{
    if (! mapper.isValid() || endSample <= startSample)
        return std::nullopt;

    // The mapper clamps both ends into the view: this is the centre of the visible part.
    const float mid = (mapper.sampleToX (startSample) + mapper.sampleToX (endSample)) / 2.0f;
    // The width is not fitted to the selection, so a very short one gets a handle wider than
    // itself. With the default layout, mid 50 and a lane 100 px high give x 40, y 88.5, 20 by 3.
    return juce::Rectangle<float> (mid - layout.width / 2.0f,
                                   lane.getHeight() * layout.verticalRatio - layout.height / 2.0f, layout.width,
                                   layout.height);
}
