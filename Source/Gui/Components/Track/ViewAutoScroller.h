#pragma once

#include <cstdint>

/** Where a view should start so that a range [a, b] stays inside it with a margin: the
    view moves only as far as needed, left when the range's low end comes within the margin
    of the left edge, right when its high end comes within the margin of the right edge.
    A calculator without state besides the margin; nothing in the program creates one yet.

    Any thread (pure arithmetic). */
class ViewAutoScroller
{
public:
    explicit ViewAutoScroller (float marginPixels) noexcept : marginPixels (marginPixels) {}

    /** The new view start for a view [viewStart, viewEnd) shown across widthPixels; never
        below 0. The view start unchanged for an empty view, a width of 0 or less, or a
        zoom that is not positive. */
    int64_t computeViewStart (int64_t viewStart, int64_t viewEnd, float widthPixels, int64_t a,
                              int64_t b) const noexcept;

private:
    float marginPixels = 0.0f;
};
