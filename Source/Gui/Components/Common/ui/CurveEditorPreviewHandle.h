#pragma once

#include "Editing/ViewRangeMapper.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>

/** The small handle that adapters offer over the time selection; dragging it offsets the
    curve values inside the selection. Message thread (pure functions of their arguments). */
class CurveEditorPreviewHandle
{
public:
    /** Size and place of the handle in a lane. */
    struct TimeSelectionLayout
    {
        float width = 20.0f;        ///< px
        float height = 3.0f;        ///< px
        float verticalRatio = 0.9f; ///< fraction of the lane height at which the handle's centre sits
    };

    /** The handle centred over the visible part of [startSample, endSample), at the layout's
        height in the lane, measured from the top of the host (the lane's own x and y are not
        used). None when the mapper is invalid or the range is empty. */
    static std::optional<juce::Rectangle<float>> buildTimeSelectionHandle (const ViewRangeMapper& mapper,
                                                                           int64_t startSample, int64_t endSample,
                                                                           juce::Rectangle<float> lane);

    static std::optional<juce::Rectangle<float>> buildTimeSelectionHandle (const ViewRangeMapper& mapper,
                                                                           int64_t startSample, int64_t endSample,
                                                                           juce::Rectangle<float> lane,
                                                                           const TimeSelectionLayout& layout);
};
