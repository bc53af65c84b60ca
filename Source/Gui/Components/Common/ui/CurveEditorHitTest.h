#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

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

/** The points of a curve, shared by every copy: the editor asks for the series at every
    pointer event and paint, and a dense automation lane has a hundred thousand points in
    view, so a copied series shares them instead of copying them. Made from a vector (or a
    list of points), read like one, never changed once made. */
class PointList
{
public:
    PointList() = default;
    PointList (std::vector<Point> points) : shared (std::make_shared<const std::vector<Point>> (std::move (points))) {}
    PointList (std::initializer_list<Point> points) : PointList (std::vector<Point> (points)) {}

    const std::vector<Point>& get() const noexcept { return shared != nullptr ? *shared : none(); }
    operator const std::vector<Point>&() const noexcept { return get(); }

    auto begin() const noexcept { return get().begin(); }
    auto end() const noexcept { return get().end(); }
    size_t size() const noexcept { return get().size(); }
    bool empty() const noexcept { return get().empty(); }
    const Point& operator[] (size_t index) const noexcept { return get()[index]; }
    const Point& front() const noexcept { return get().front(); }
    const Point& back() const noexcept { return get().back(); }

private:
    static const std::vector<Point>& none() noexcept
    {
        static const std::vector<Point> empty;
        return empty;
    }

    std::shared_ptr<const std::vector<Point>> shared;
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
