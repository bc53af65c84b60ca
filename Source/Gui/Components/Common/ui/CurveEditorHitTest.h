#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>

// Plain value records that cross between the curve editor, its renderers and the adapters
// that own the curves. Values are normalised 0..1; samples are session samples; positions
// are in the host component's pixels. Any thread (they are plain values).

namespace CurveEditorHitTest
{
/** One point of a curve. */
struct Point
{
    int64_t sample = 0; ///< session sample
    float value = 0.0f; ///< normalised value, nominally 0..1
};

/** A segment found under the pointer. */
struct SegmentInteraction
{
    int64_t startSample = 0;            ///< sample of the segment's left point
    std::optional<int64_t> endSample;   ///< sample of its right point; empty for the open segment after the last point
    float startX = 0.0f;                ///< host x of the left end
    float startY = 0.0f;                ///< host y of the left end
    float endX = 0.0f;                  ///< host x of the right end (the bounds' right edge for the open segment)
    float endY = 0.0f;                  ///< host y of the right end (equals startY for the open segment)
};

/** A point found under the pointer, or where a Command-click would insert one. */
struct PointInteraction
{
    juce::String seriesId;                ///< series of the point
    juce::Rectangle<float> seriesBounds;  ///< that series' bounds
    int64_t sample = 0;                   ///< sample of the point
    float value = 0.0f;                   ///< its value as stored (not clamped)
    float x = 0.0f;                       ///< host x
    float y = 0.0f;                       ///< host y
    float minDragX = 0.0f;                ///< left limit of a drag, host x
    float maxDragX = 0.0f;                ///< right limit of a drag, host x
    bool canDrag = false;                 ///< there is room to drag it
};
} // namespace CurveEditorHitTest
