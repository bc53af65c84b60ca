/*
 * Moves a view's start just far enough to bring a range back inside the margins, working in
 * samples once the pixel margin is converted by the current zoom.
 */
#include "Gui/Components/Track/ViewAutoScroller.h"

#include <algorithm>
#include <cmath>

int64_t ViewAutoScroller::computeViewStart (int64_t viewStart, int64_t viewEnd, float widthPixels, int64_t a,
                                            int64_t b) const noexcept
{
    const auto viewLength = viewEnd - viewStart;
    if (! (widthPixels > 0.0f) || viewLength <= 0)
        return viewStart;
    const auto samplesPerPixel = (double) viewLength / (double) widthPixels;
    if (! (samplesPerPixel > 0.0))
        return viewStart;

    // At 1000 samples over 100 px, a 10 px margin is 100 samples. A view from 0 whose range ends
    // at 950 then starts at 50.
    const auto margin = (int64_t) std::llround (samplesPerPixel * (double) marginPixels);
    const auto lo = std::min (a, b);
    const auto hi = std::max (a, b);
    if (lo < viewStart + margin)
        return std::max<int64_t> (0, lo - margin);
    if (hi > viewEnd - margin)
        return std::max<int64_t> (0, viewStart + hi + margin - viewEnd);
    return std::max<int64_t> (0, viewStart);
}
