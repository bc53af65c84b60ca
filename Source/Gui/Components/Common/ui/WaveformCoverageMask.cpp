#include "Gui/Components/Common/ui/WaveformCoverageMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
/** The integral from -infinity to y of the share of a piece of column over which a straight
    edge running between lo and hi (lo <= hi) lies below y; halfInverse is 1 / (2 (hi - lo)),
    or anything when lo == hi. */
float shareIntegral (float y, float lo, float hi, float halfInverse) noexcept
{
    if (y <= lo)
        return 0.0f;
    if (y >= hi)
        return (hi - lo) * 0.5f + (y - hi);
    return (y - lo) * (y - lo) * halfInverse; // lo < y < hi: lo != hi
}

/** v limited to [lo, hi] as an int (a row or a column); a value that is not a number gives lo. */
int limitedRow (float v, int lo, int hi) noexcept
{
    if (! (v > (float) lo))
        return lo;
    return v < (float) hi ? (int) v : hi;
}
} // namespace

bool WaveformCoverageMask::begin (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour,
                                  juce::Colour backdrop)
{
    userArea = area.getIntersection (g.getClipBounds());
    rendered = false;
    if (userArea.isEmpty())
        return false;

    startCoverage (userArea, deviceScaleOf (g));
    if (! mask.isValid() || mask.getWidth() != width || mask.getHeight() != height)
    {
        mask = juce::Image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
        const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readWrite);
        pixels = data.data;
        lineStride = data.lineStride;
    }
    for (size_t a = 0; a < 256; ++a)
    {
        auto covered = colour.getPixelARGB();
        covered.multiplyAlpha ((int) a);
        overBackdrop[a] = backdrop.getPixelARGB();
        overBackdrop[a].blend (covered);
    }
    return true;
}

bool WaveformCoverageMask::beginCoverage (juce::Rectangle<int> area, int imageScale)
{
    userArea = area;
    rendered = false;
    if (userArea.isEmpty())
        return false;
    startCoverage (userArea, juce::jlimit (1, 4, imageScale));
    return true;
}

void WaveformCoverageMask::startCoverage (juce::Rectangle<int> area, int imageScale)
{
    scale = imageScale;
    width = area.getWidth() * scale;
    height = area.getHeight() * scale;
    // The shares are zeroed as they are written out: only new rows need clearing.
    if (column.size() < (size_t) height)
        column.resize ((size_t) height, 0.0f);
    coverage.resize (std::max (coverage.size(), (size_t) width * (size_t) height));
    std::fill (coverage.begin(), coverage.begin() + (std::ptrdiff_t) width * height, (uint8_t) 0);
    coveredRows.resize (std::max (coveredRows.size(), (size_t) width));
    std::fill (coveredRows.begin(), coveredRows.begin() + width, std::pair<int, int> {height, 0});
    currentColumn = -1;
    touchedStart = height;
    touchedEnd = 0;
    fullRunStart = fullRunEnd = 0;
}

int WaveformCoverageMask::deviceScaleOf (juce::Graphics& g)
{
    return juce::jlimit (1, 4, (int) std::ceil (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0e-3f));
}

bool WaveformCoverageMask::toLaneRange (juce::Rectangle<int> laneClip, LaneRange& range) const
{
    const auto clipped = laneClip.getIntersection (userArea);
    if (clipped.isEmpty())
        return false;
    range.columnStart = (clipped.getX() - userArea.getX()) * scale;
    range.columnEnd = (clipped.getRight() - userArea.getX()) * scale;
    range.rowStart = (clipped.getY() - userArea.getY()) * scale;
    range.rowEnd = (clipped.getBottom() - userArea.getY()) * scale;
    return true;
}

void WaveformCoverageMask::addBand (juce::Rectangle<int> laneClip, float left, float step, const float* tops,
                                    const float* bottoms, uint32_t count)
{
    LaneRange lane;
    if (count == 0 || ! toLaneRange (laneClip, lane))
        return;

    const auto s = (float) scale;
    const auto xOf = [&] (uint32_t k) { return (left + (float) k * step - (float) userArea.getX()) * s; };
    const auto yOf = [&] (float y) { return (y - (float) userArea.getY()) * s; };
    const auto halfStroke = 0.5f * s;

    // The outer halves of the closing sides' strokes, with the square corners their joints
    // make with the edges; their inner halves lie on the band.
    const auto x0 = xOf (0), top0 = yOf (tops[0]) - halfStroke, bottom0 = yOf (bottoms[0]) + halfStroke;
    addSegment (lane, x0 - halfStroke, x0, top0, top0, bottom0, bottom0, 0.0f);
    for (uint32_t k = 0; k + 1 < count; ++k)
        addSegment (lane, xOf (k), xOf (k + 1), yOf (tops[k]), yOf (tops[k + 1]), yOf (bottoms[k]),
                    yOf (bottoms[k + 1]), halfStroke);
    const auto xLast = xOf (count - 1), topLast = yOf (tops[count - 1]) - halfStroke;
    const auto bottomLast = yOf (bottoms[count - 1]) + halfStroke;
    addSegment (lane, xLast, xLast + halfStroke, topLast, topLast, bottomLast, bottomLast, 0.0f);
    flushColumn (-1);
}

void WaveformCoverageMask::addLine (juce::Rectangle<int> laneClip, float left, float step, const float* ys,
                                    uint32_t count)
{
    LaneRange lane;
    if (count < 2 || ! toLaneRange (laneClip, lane))
        return;

    const auto s = (float) scale;
    const auto xOf = [&] (uint32_t k) { return (left + (float) k * step - (float) userArea.getX()) * s; };
    const auto yOf = [&] (float y) { return (y - (float) userArea.getY()) * s; };
    for (uint32_t k = 0; k + 1 < count; ++k)
    {
        const auto ya = yOf (ys[k]), yb = yOf (ys[k + 1]);
        addSegment (lane, xOf (k), xOf (k + 1), ya, yb, ya, yb, 0.5f * s);
    }
    flushColumn (-1);
}

void WaveformCoverageMask::addPolyline (juce::Rectangle<int> laneClip, const juce::Point<float>* points, size_t count,
                                        float thickness)
{
    LaneRange lane;
    if (count < 2 || ! (thickness > 0.0f) || ! toLaneRange (laneClip, lane))
        return;

    const auto s = (float) scale;
    const auto h = 0.5f * thickness * s;

    // A stroke of slope m spans the thickness x sqrt (1 + m^2) vertically. Where two segments
    // meet, the band drawn at the point spans on the outer side of the turn the smaller of
    // their spans (the mitre between them), on the inner side halfway between its own span and
    // the larger (the strips overlap near the point only), so that the band runs on without a
    // step where the slope changes. A mitre that would reach too far out (a sharp turn) is cut
    // flat at the two segments' corners, and a segment reaches no further than half the
    // thickness past its rows.
    strokeSegments.resize (count - 1);
    for (size_t k = 0; k + 1 < count; ++k)
    {
        auto& segment = strokeSegments[k];
        segment.a = {(points[k].x - (float) userArea.getX()) * s, (points[k].y - (float) userArea.getY()) * s};
        segment.b = {(points[k + 1].x - (float) userArea.getX()) * s, (points[k + 1].y - (float) userArea.getY()) * s};
        const auto delta = segment.b - segment.a;
        segment.length = std::sqrt (delta.x * delta.x + delta.y * delta.y);
        segment.direction = segment.length > 0.0f ? delta / segment.length : juce::Point<float>();
        // A steep segment narrower than half the thickness (a step between neighbouring
        // samples) is drawn as an upright bar: its strip would squeeze the ink into a sliver
        // of a column, where the stroke spreads it across the thickness.
        const auto upright = ! (delta.x >= h) && std::abs (delta.y) > delta.x;
        segment.reach =
            upright || ! (delta.x > 0.0f) ? 0.0f : std::min (h * segment.length / delta.x, h + std::abs (delta.y));
        segment.corner = h * segment.direction.x;
    }
    const auto at = [&] (size_t j) { return j + 1 < count ? strokeSegments[j].a : strokeSegments[j - 1].b; };
    /** Whether the line turns down at point j (between segments j - 1 and j): then the top is
        the outer side, the bottom the inner; the other way round when it turns up. */
    const auto crossAt = [&] (size_t j)
    {
        const auto d1 = strokeSegments[j - 1].direction, d2 = strokeSegments[j].direction;
        return d1.x * d2.y - d1.y * d2.x;
    };
    /** How far the band of segment k reaches from its point j on one side (-1 top, +1 bottom). */
    const auto bandAt = [&] (size_t j, size_t k, float side)
    {
        const auto own = strokeSegments[k].reach;
        const auto in = j > 0 ? strokeSegments[j - 1].reach : 0.0f;
        const auto out = j + 1 < count ? strokeSegments[j].reach : 0.0f;
        if (in <= 0.0f || out <= 0.0f)
            return own;
        return crossAt (j) * -side > 0.0f ? std::min (in, out) : 0.5f * (own + std::max (in, out));
    };
    /** The row the ink stops at on one side (-1 top, +1 bottom) of segment k near its point j. */
    const auto limitAt = [&] (size_t j, size_t k, float side)
    {
        const auto y = at (j).y;
        // No neighbour (or the same point again) is a flat end; a vertical step meets the
        // segment at a right angle.
        const auto* before = j > 0 && strokeSegments[j - 1].length > 0.0f ? &strokeSegments[j - 1] : nullptr;
        const auto* after = j + 1 < count && strokeSegments[j].length > 0.0f ? &strokeSegments[j] : nullptr;
        if ((before != nullptr && ! (before->reach > 0.0f)) || (after != nullptr && ! (after->reach > 0.0f)))
            return y + side * h;
        if (before == nullptr || after == nullptr)
            return y + side * strokeSegments[k].corner;
        const auto cross = crossAt (j);
        const auto d1 = before->direction, d2 = after->direction;
        if (cross * -side > 0.0f && std::abs (cross) >= 6.0f * (1.0f + d1.x * d2.x + d1.y * d2.y))
            return y + side * std::max (before->corner, after->corner);
        const auto otherReach = j == k ? before->reach : after->reach;
        return y + side * std::max ({h, std::min (strokeSegments[k].reach, otherReach), bandAt (j, k, side)});
    };

    for (size_t k = 0; k + 1 < count; ++k)
    {
        const auto a = at (k), b = at (k + 1);
        if (strokeSegments[k].reach > 0.0f)
        {
            const auto topA = a.y - bandAt (k, k, -1.0f), topB = b.y - bandAt (k + 1, k, -1.0f);
            const auto bottomA = a.y + bandAt (k, k, 1.0f), bottomB = b.y + bandAt (k + 1, k, 1.0f);
            const auto upper = a.y < b.y ? k : k + 1, lower = a.y < b.y ? k + 1 : k;
            auto topLimit = limitAt (upper, k, -1.0f), bottomLimit = limitAt (lower, k, 1.0f);
            if (a.y == b.y)
            {
                topLimit = std::max (limitAt (k, k, -1.0f), limitAt (k + 1, k, -1.0f));
                bottomLimit = std::min (limitAt (k, k, 1.0f), limitAt (k + 1, k, 1.0f));
            }
            // A flat end is cut square to the segment: over the half thickness x sin (slope)
            // either side of the end, one edge of the ink is that cut, the other the stroke's.
            const auto cosine = strokeSegments[k].direction.x, sine = strokeSegments[k].direction.y;
            const auto capHalfWidth = h * std::abs (sine);
            const auto startCapped = (k == 0 || at (k - 1) == a) && capHalfWidth > 0.0f;
            const auto endCapped = (k + 2 == count || at (k + 2) == b) && capHalfWidth > 0.0f;
            auto from = a.x, to = b.x;
            if (startCapped)
                from += capHalfWidth;
            if (endCapped)
                to -= capHalfWidth;
            if (from >= to)
                from = a.x, to = b.x;
            const auto slope = (b.y - a.y) / (b.x - a.x);
            const auto reach = h / cosine;
            const auto topEdge = [&] (float x) { return a.y - reach + slope * (x - a.x); };
            const auto bottomEdge = [&] (float x) { return a.y + reach + slope * (x - a.x); };
            // The cut through p rises to the right where the segment falls, and falls where it rises.
            const auto cut = [&] (juce::Point<float> p, float x)
            { return p.y - (x - p.x) * std::copysign (cosine / std::abs (sine), sine); };
            const auto addCap = [&] (juce::Point<float> p, bool cutIsTop)
            {
                const auto x0 = p.x - capHalfWidth, x1 = p.x + capHalfWidth;
                if (cutIsTop)
                    addSegment (lane, x0, x1, cut (p, x0), cut (p, x1), bottomEdge (x0), bottomEdge (x1), 0.0f,
                                topLimit, bottomLimit);
                else
                    addSegment (lane, x0, x1, topEdge (x0), topEdge (x1), cut (p, x0), cut (p, x1), 0.0f, topLimit,
                                bottomLimit);
            };
            if (from > a.x)
                addCap (a, sine > 0.0f);
            const auto along = [&] (float y0, float y1, float x) { return y0 + (y1 - y0) * (x - a.x) / (b.x - a.x); };
            addSegment (lane, from, to, along (topA, topB, from), along (topA, topB, to),
                        along (bottomA, bottomB, from), along (bottomA, bottomB, to), 0.0f, topLimit, bottomLimit);
            if (to < b.x)
                addCap (b, sine < 0.0f);
        }
        else if (b.y != a.y)
        {
            const auto middle = 0.5f * (a.x + b.x), halfWidth = h * std::abs (strokeSegments[k].direction.y);
            const auto top = std::min (a.y, b.y) - h, bottom = std::max (a.y, b.y) + h;
            addSegment (lane, middle - halfWidth, middle + halfWidth, top, top, bottom, bottom, 0.0f);
        }
    }
    flushColumn (-1);
}

void WaveformCoverageMask::addSegment (const LaneRange& lane, float xa, float xb, float topA, float topB,
                                       float bottomA, float bottomB, float halfStroke)
{
    // The stroke reaches no further than half its width past the segment's ends, where the
    // joints are.
    addSegment (lane, xa, xb, topA, topB, bottomA, bottomB, halfStroke, std::min (topA, topB) - halfStroke,
                std::max (bottomA, bottomB) + halfStroke);
}

void WaveformCoverageMask::addSegment (const LaneRange& lane, float xa, float xb, float topA, float topB, float bottomA,
                                       float bottomB, float halfStroke, float topLimit, float bottomLimit)
{
    const auto dx = xb - xa;
    if (! (dx > 0.0f) || xb <= (float) lane.columnStart || xa >= (float) lane.columnEnd)
        return;

    // A stroke of width w around a line of slope m spans w x sqrt(1 + m^2) vertically.
    const auto topSlope = (topB - topA) / dx, bottomSlope = (bottomB - bottomA) / dx;
    const auto topOffset = halfStroke * std::sqrt (1.0f + topSlope * topSlope);
    const auto bottomOffset = halfStroke * std::sqrt (1.0f + bottomSlope * bottomSlope);

    const auto first = limitedRow (std::floor (xa), lane.columnStart, lane.columnEnd);
    const auto end = limitedRow (std::ceil (xb), lane.columnStart, lane.columnEnd);
    for (auto c = first; c < end; ++c)
    {
        const auto pa = std::max (xa, (float) c), pb = std::min (xb, (float) (c + 1));
        if (! (pb > pa))
            continue;
        const auto topAtA = topA + topSlope * (pa - xa) - topOffset, topAtB = topA + topSlope * (pb - xa) - topOffset;
        const auto bottomAtA = bottomA + bottomSlope * (pa - xa) + bottomOffset;
        const auto bottomAtB = bottomA + bottomSlope * (pb - xa) + bottomOffset;
        addPiece (lane, c, pb - pa, { std::min (topAtA, topAtB), std::max (topAtA, topAtB), topLimit },
                  { std::min (bottomAtA, bottomAtB), std::max (bottomAtA, bottomAtB), bottomLimit });
    }
}

void WaveformCoverageMask::addPiece (const LaneRange& lane, int columnIndex, float width, const EdgePiece& top,
                                     const EdgePiece& bottom)
{
    if (columnIndex != currentColumn)
        flushColumn (columnIndex);
    else if (fullRunStart < fullRunEnd)
    {
        // A second piece in a column already covered whole by one: add them up instead.
        for (auto row = fullRunStart; row < fullRunEnd; ++row)
            column[(size_t) row] += 1.0f;
        touchedStart = std::min (touchedStart, fullRunStart);
        touchedEnd = std::max (touchedEnd, fullRunEnd);
        fullRunStart = fullRunEnd = 0;
    }

    // The ink's upper bound is max (top line, top limit), its lower bound min (bottom line,
    // bottom limit).
    const auto upperLo = std::max (top.lo, top.limit), upperHi = std::max (top.hi, top.limit);
    const auto lowerLo = std::min (bottom.lo, bottom.limit), lowerHi = std::min (bottom.hi, bottom.limit);
    const auto first = limitedRow (std::floor (upperLo), lane.rowStart, lane.rowEnd);
    const auto end = limitedRow (std::ceil (lowerHi), lane.rowStart, lane.rowEnd);
    if (first >= end)
        return;

    // Row [y, y + 1) is covered by C (y + 1) - C (y), where C (y) is the integral up to y of
    // (share of the piece over which the upper bound lies above) minus (share over which the
    // lower bound lies above): exact for straight edges. Measured from the first row, so that
    // the floats stay small; each row boundary is evaluated once.
    const auto origin = (float) first;
    const EdgePiece upper { top.lo - origin, top.hi - origin, top.limit - origin };
    const EdgePiece lower { bottom.lo - origin, bottom.hi - origin, bottom.limit - origin };
    const auto halfInverse = [] (const EdgePiece& edge) { return edge.hi > edge.lo ? 0.5f / (edge.hi - edge.lo) : 0.0f; };
    const auto upperInverse = halfInverse (upper), lowerInverse = halfInverse (lower);
    const auto upperAtLimit = shareIntegral (upper.limit, upper.lo, upper.hi, upperInverse);
    const auto cumulative = [&] (int row)
    {
        const auto y = (float) row - origin;
        const auto above = y > upper.limit ? shareIntegral (y, upper.lo, upper.hi, upperInverse) - upperAtLimit : 0.0f;
        const auto ended = shareIntegral (std::min (y, lower.limit), lower.lo, lower.hi, lowerInverse)
                           + std::max (0.0f, y - lower.limit);
        return above - ended;
    };
    const auto addPartialRows = [&] (int from, int to)
    {
        auto previous = cumulative (from);
        for (auto row = from; row < to; ++row)
        {
            const auto next = cumulative (row + 1);
            column[(size_t) row] += width * (next - previous);
            previous = next;
        }
    };

    const auto fullFirst = limitedRow (std::ceil (upperHi), first, end);
    const auto fullEnd = limitedRow (std::floor (lowerLo), first, end);
    if (fullFirst < fullEnd)
    {
        addPartialRows (first, fullFirst);
        addPartialRows (fullEnd, end);
        // A piece as wide as the column (the usual case at whole-pixel steps) keeps its covered
        // rows as a run; anything else adds them up with the other pieces of the column.
        if (width >= 1.0f)
        {
            fullRunStart = fullFirst;
            fullRunEnd = fullEnd;
        }
        else
        {
            for (auto row = fullFirst; row < fullEnd; ++row)
                column[(size_t) row] += width;
            touchedStart = std::min (touchedStart, fullFirst);
            touchedEnd = std::max (touchedEnd, fullEnd);
        }
        if (first < fullFirst)
        {
            touchedStart = std::min (touchedStart, first);
            touchedEnd = std::max (touchedEnd, fullFirst);
        }
        if (fullEnd < end)
        {
            touchedStart = std::min (touchedStart, fullEnd);
            touchedEnd = std::max (touchedEnd, end);
        }
    }
    else
    {
        addPartialRows (first, end);
        touchedStart = std::min (touchedStart, first);
        touchedEnd = std::max (touchedEnd, end);
    }
}

void WaveformCoverageMask::flushColumn (int next)
{
    if (currentColumn >= 0)
    {
        const auto stride = (size_t) width;
        auto* columnStart = coverage.data() + (size_t) currentColumn;
        for (auto row = fullRunStart; row < fullRunEnd; ++row)
            columnStart[(size_t) row * stride] = 255;

        // The rows of a whole run hold no share: only the rows above and below it are read.
        const auto hasRun = fullRunStart < fullRunEnd;
        const auto writeShares = [&] (int from, int to)
        {
            auto* pixel = columnStart + (size_t) from * stride;
            for (auto row = from; row < to; ++row, pixel += stride)
            {
                const auto share = column[(size_t) row];
                column[(size_t) row] = 0.0f;
                if (! (share > 0.0f))
                    continue;
                const auto alpha = share < 1.0f ? (int) (share * 255.0f + 0.5f) : 255;
                // Where the lanes' pixel rows meet, the second lane covers what the first left,
                // as a second fill would.
                const int existing = *pixel;
                *pixel = (uint8_t) (existing == 0 ? alpha : existing + ((255 - existing) * alpha + 127) / 255);
            }
        };
        writeShares (touchedStart, hasRun ? std::min (touchedEnd, fullRunStart) : touchedEnd);
        if (hasRun)
            writeShares (std::max (touchedStart, fullRunEnd), touchedEnd);

        auto& rows = coveredRows[(size_t) currentColumn];
        if (touchedStart < touchedEnd)
            rows = {std::min (rows.first, touchedStart), std::max (rows.second, touchedEnd)};
        if (hasRun)
            rows = {std::min (rows.first, fullRunStart), std::max (rows.second, fullRunEnd)};
    }
    currentColumn = next;
    touchedStart = height;
    touchedEnd = 0;
    fullRunStart = fullRunEnd = 0;
}

juce::Image& WaveformCoverageMask::render()
{
    if (! rendered && ! userArea.isEmpty())
    {
        const auto columns = (size_t) mask.getWidth();
        for (int y = 0; y < mask.getHeight(); ++y)
        {
            const auto* shares = coverage.data() + (size_t) y * columns;
            auto* row = reinterpret_cast<juce::PixelARGB*> (pixels + (size_t) y * (size_t) lineStride);
            for (size_t x = 0; x < columns; ++x)
                row[x] = overBackdrop[shares[x]];
        }
    }
    rendered = true;
    return mask;
}

juce::AffineTransform WaveformCoverageMask::getUserToImage() const
{
    return juce::AffineTransform::translation ((float) -userArea.getX(), (float) -userArea.getY())
        .scaled ((float) scale);
}

void WaveformCoverageMask::shadeHorizontally (juce::Rectangle<float> area, juce::Colour shade, float leftAlpha,
                                              float rightAlpha)
{
    render();
    const auto s = (float) scale;
    const auto left = (area.getX() - (float) userArea.getX()) * s, right = (area.getRight() - (float) userArea.getX()) * s;
    const auto top = (area.getY() - (float) userArea.getY()) * s, bottom = (area.getBottom() - (float) userArea.getY()) * s;
    const auto firstColumn = limitedRow (std::floor (left), 0, mask.getWidth());
    const auto endColumn = limitedRow (std::ceil (right), 0, mask.getWidth());
    const auto firstRow = limitedRow (std::floor (top), 0, mask.getHeight());
    const auto endRow = limitedRow (std::ceil (bottom), 0, mask.getHeight());
    if (! (right > left) || firstColumn >= endColumn || firstRow >= endRow)
        return;

    // As a linear gradient fill of the rectangle draws it: the alpha sampled at each pixel's
    // centre, the rectangle's fractional edges covering their pixels in part.
    const auto share = [] (int p, float from, float to)
    { return std::max (0.0f, std::min ((float) p + 1.0f, to) - std::max ((float) p, from)); };
    const auto count = (size_t) (endColumn - firstColumn);
    shadeRow.resize (count);
    shadeSource.resize (count);
    shadeInverse.resize (count);
    for (auto x = firstColumn; x < endColumn; ++x)
    {
        const auto t = juce::jlimit (0.0f, 1.0f, ((float) x + 0.5f - left) / (right - left));
        const auto columnAlpha = (leftAlpha + (rightAlpha - leftAlpha) * t) * share (x, left, right);
        const auto source = shade.withMultipliedAlpha (columnAlpha).getPixelARGB();
        shadeRow[(size_t) (x - firstColumn)] = source;
        shadeSource[(size_t) (x - firstColumn)] = source.getNativeARGB();
        shadeInverse[(size_t) (x - firstColumn)] = 256u - source.getAlpha();
    }
    for (auto y = firstRow; y < endRow; ++y)
    {
        auto* row = reinterpret_cast<juce::PixelARGB*> (pixels + (size_t) y * (size_t) lineStride) + firstColumn;
        const auto rowShare = share (y, top, bottom);
        if (rowShare < 1.0f)
        {
            const auto level = (juce::uint32) (rowShare * 255.0f + 0.5f);
            for (size_t i = 0; i < count; ++i)
                row[i].blend (shadeRow[i], level);
            continue;
        }
        // The framework's blend without its clamping (premultiplied colours cannot overflow),
        // written so that the compiler turns it into vector code.
        auto* target = reinterpret_cast<juce::uint32*> (pixels + (size_t) y * (size_t) lineStride) + firstColumn;
        const auto* source = shadeSource.data();
        const auto* inverse = shadeInverse.data();
        for (size_t i = 0; i < count; ++i)
        {
            const auto d = target[i];
            const auto evenBytes = (((d & 0x00ff00ffu) * inverse[i]) >> 8) & 0x00ff00ffu;
            const auto oddBytes = (((d >> 8) & 0x00ff00ffu) * inverse[i]) & 0xff00ff00u;
            target[i] = source[i] + evenBytes + oddBytes;
        }
    }
}

void WaveformCoverageMask::draw (juce::Graphics& g)
{
    if (userArea.isEmpty() || ! mask.isValid())
        return;
    render();

    // Images are drawn at the opacity of the current colour: the layer holds its own alpha.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (mask, juce::AffineTransform::scale (1.0f / (float) scale)
                                      .translated ((float) userArea.getX(), (float) userArea.getY()));
}
