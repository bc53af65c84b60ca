#pragma once

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Common/ui/CurveEditorHitTest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// Curves with more points than pixels: the part a view shows, and a thinned copy of it for
// drawing only. Editing always works on the real points (a thinned curve hides points that
// can still be grabbed, and its segments join points that are not neighbours). Any thread;
// pure functions.

namespace CurvePointThinning
{
/** The points the view shows, in sample order, with the neighbour just outside the view on
    each side (the curve runs to the edges through them); all points when the view is not
    valid. Points must be ascending by sample. O(log n + points in view). */
template <typename Point>
std::vector<Point> inView (const std::vector<Point>& points, const ViewRangeMapper& mapper)
{
    if (! mapper.isValid() || points.empty())
        return points;
    const auto bySample = [] (const Point& p, int64_t s) { return (int64_t) p.sample < s; };
    auto first = std::lower_bound (points.begin(), points.end(), mapper.getViewStartSample(), bySample);
    auto last = std::lower_bound (first, points.end(), mapper.getViewEndSample() + 1, bySample);
    if (first != points.begin())
        --first;
    if (last != points.end())
        ++last;
    return {first, last};
}

/** For drawing only: the points the view shows (as inView) with at most four per pixel
    column (its first, lowest, highest and last, in sample order), so that the drawn extent
    of every column stays as it is. Points must be ascending by sample. O(log n + points in
    view). */
template <typename Point>
std::vector<Point> thinForDrawing (const std::vector<Point>& points, const ViewRangeMapper& mapper)
{
    if (! mapper.isValid() || points.empty())
        return points;

    const auto bySample = [] (const Point& p, int64_t s) { return (int64_t) p.sample < s; };
    const auto first = std::lower_bound (points.begin(), points.end(), mapper.getViewStartSample(), bySample);
    const auto last = std::lower_bound (first, points.end(), mapper.getViewEndSample() + 1, bySample);

    std::vector<Point> result;
    result.reserve (std::min<size_t> ((size_t) std::distance (first, last),
                                      (size_t) std::max (0.0f, mapper.sampleToX (mapper.getViewEndSample())) * 4)
                    + 2);

    // The neighbours outside the view stay as they are: the curve runs to the edges.
    if (first != points.begin())
        result.push_back (*std::prev (first));

    // One column at a time: its first, lowest, highest and last point, in sample order.
    auto column = first;
    while (column != last)
    {
        const auto x = (int) std::floor (mapper.sampleToX ((int64_t) column->sample));
        auto end = column;
        auto low = column, high = column;
        while (end != last && (int) std::floor (mapper.sampleToX ((int64_t) end->sample)) == x)
        {
            if (end->value < low->value)
                low = end;
            if (end->value > high->value)
                high = end;
            ++end;
        }

        std::array<decltype (column), 4> kept {column, low, high, std::prev (end)};
        std::sort (kept.begin(), kept.end());
        for (size_t i = 0; i < kept.size(); ++i)
            if (i == 0 || kept[i] != kept[i - 1])
                result.push_back (*kept[i]);

        column = end;
    }

    if (last != points.end())
        result.push_back (*last);
    return result;
}

/** Whether thinning would leave out points: more than four to a pixel column of the view on
    average. */
bool isDense (size_t pointsInView, const ViewRangeMapper& mapper);
} // namespace CurvePointThinning
