/*
 * Holds a gain curve as points whose offsets count from a movable clip start, and edits, evaluates
 * and cuts that curve. Session positions become offsets by subtracting clipStartSample and turn
 * back by adding it. Point edits build a candidate list and end in replaceIfChanged, which
 * normalises it and stores it only when it differs from the current points. Lookups and
 * interpolation use binary search, so they rely on the ascending order that normalizePoints sets
 * up. Trimming and splitting sample the curve at the cut, so that the pieces keep its values
 * there.
 */
#include "Model/ClipGainEnvelope.h"

#include <algorithm>
#include <cmath>

namespace
{
float clampValue (float v) noexcept
{
    // NaN lands on 0 so that the [0, 1] invariant holds for every stored value.
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}
} // namespace

//==============================================================================
void ClipGainEnvelope::setClipStartSample (int64_t sessionSample)
{
    if (sessionSample == clipStartSample)
        return;

    // The offsets change by the opposite of the start's move. With the start going from 1000 to
    // 1200, delta is -200: a point at offset 300 becomes 100 and stays at session sample 1300,
    // while one at offset 50 becomes -150.
    const auto delta = clipStartSample - sessionSample;
    for (auto& p : points)
        p.offset += delta;

    clipStartSample = sessionSample;
}

std::vector<ClipGainPoint> ClipGainEnvelope::getPoints() const
{
    std::vector<ClipGainPoint> result;
    result.reserve (points.size());

    // Points that a head trim left before the clip start are skipped, so handing this result back
    // to setPoints yields a curve without them.
    for (const auto& p : points)
        if (p.offset >= 0)
            result.push_back ({p.offset + clipStartSample, p.value});

    return result;
}

void ClipGainEnvelope::setInternalPoints (std::vector<ClipGainPoint> relativePoints)
{
    normalizePoints (relativePoints);
    points = std::move (relativePoints);
}

bool ClipGainEnvelope::setPoints (std::vector<ClipGainPoint> sessionPoints)
{
    // Unlike the single-point edits, this accepts positions before the clip start; they are stored
    // with negative offsets.
    for (auto& p : sessionPoints)
        p.offset -= clipStartSample;

    return replaceIfChanged (std::move (sessionPoints));
}

//==============================================================================
void ClipGainEnvelope::normalizePoints (std::vector<ClipGainPoint>& pts)
{
    // std::sort is not stable, so a caller that cares which of two equal offsets survives must
    // remove the other one first or give both the same value.
    std::sort (pts.begin(), pts.end(),
               [] (const ClipGainPoint& a, const ClipGainPoint& b) { return a.offset < b.offset; });

    size_t kept = 0;
    // Compacts in place: kept never exceeds i, so no unread point is overwritten. Offsets 0, 5, 5,
    // 9 shrink to 0, 5, 9, with the value of the second 5.
    for (size_t i = 0; i < pts.size(); ++i)
    {
        const ClipGainPoint p {pts[i].offset, clampValue (pts[i].value)};

        if (kept > 0 && pts[kept - 1].offset == p.offset)
            pts[kept - 1].value = p.value;
        else
            pts[kept++] = p;
    }

    pts.resize (kept);
}

bool ClipGainEnvelope::arePointsEqual (const std::vector<ClipGainPoint>& a,
                                       const std::vector<ClipGainPoint>& b) noexcept
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].offset != b[i].offset || a[i].value != b[i].value)
            return false;

    return true;
}

//==============================================================================
bool ClipGainEnvelope::insertPoint (int64_t sessionSample, float value)
{
    const auto relative = sessionSample - clipStartSample;
    if (relative < 0)
        return false;

    // The edit goes into a copy because replaceIfChanged needs the stored points intact to compare
    // with. An index found in points is valid in the copy too, and the raw value is clamped during
    // normalisation.
    auto candidate = points;
    const auto index = indexOfOffset (relative);

    if (index >= 0)
        candidate[(size_t) index].value = value;
    else
        candidate.push_back ({relative, value});

    return replaceIfChanged (std::move (candidate));
}

bool ClipGainEnvelope::deletePoint (int64_t sessionSample)
{
    const auto relative = sessionSample - clipStartSample;
    if (relative < 0 || points.empty() || indexOfOffset (relative) < 0)
        return false;

    auto candidate = points;
    candidate.erase (std::remove_if (candidate.begin(), candidate.end(),
                                     [relative] (const ClipGainPoint& p) { return p.offset == relative; }),
                     candidate.end());

    return replaceIfChanged (std::move (candidate));
}

bool ClipGainEnvelope::movePoint (int64_t fromSample, int64_t toSample, float value)
{
    const auto from = fromSample - clipStartSample;
    const auto to = toSample - clipStartSample;
    if (from < 0 || to < 0)
        return false;

    const auto index = indexOfOffset (from);
    if (index < 0)
        return false;

    // The moved point replaces whatever sits at its destination: left to the sort, which of
    // two equal offsets survives would depend on the direction of the move.
    std::vector<ClipGainPoint> candidate;
    // The moved point may be out of order here; normalisation sorts it. With points at 0, 100 and
    // 200, moving 100 to 200 leaves 0 and 200, the latter with the given value.
    candidate.reserve (points.size());

    for (size_t i = 0; i < points.size(); ++i)
    {
        if ((int) i == index)
            candidate.push_back ({to, value});
        else if (points[i].offset != to)
            candidate.push_back (points[i]);
    }

    return replaceIfChanged (std::move (candidate));
}

bool ClipGainEnvelope::setPointValue (int64_t sessionSample, float value)
{
    const auto relative = sessionSample - clipStartSample;
    if (relative < 0 || points.empty())
        return false;

    const auto index = indexOfOffset (relative);
    // This early exit compares the unclamped value. Setting 1.5 on a point already at 1 passes it,
    // but the clamped candidate then equals the stored points and the result is still false.
    if (index < 0 || points[(size_t) index].value == value)
        return false;

    auto candidate = points;
    candidate[(size_t) index].value = value;
    return replaceIfChanged (std::move (candidate));
}

std::optional<float> ClipGainEnvelope::getPointValue (int64_t sessionSample) const
{
    const auto relative = sessionSample - clipStartSample;
    if (relative < 0)
        return std::nullopt;

    const auto index = indexOfOffset (relative);
    if (index < 0)
        return std::nullopt;

    return points[(size_t) index].value;
}

//==============================================================================
float ClipGainEnvelope::evaluateAt (int64_t sessionSample, float defaultValue) const noexcept
{
    if (points.empty())
        return clampValue (defaultValue);

    return valueAtOffset (sessionSample - clipStartSample);
}

float ClipGainEnvelope::valueAtOffset (int64_t relative) const noexcept
{
    jassert (! points.empty());

    // These two exits also cover a single point. Past them the offset lies strictly between the
    // first and last points, so upper_bound returns neither begin nor end, and both next and prev
    // are valid.
    if (relative <= points.front().offset)
        return points.front().value;
    if (relative >= points.back().offset)
        return points.back().value;

    const auto next = std::upper_bound (points.begin(), points.end(), relative,
                                        [] (int64_t r, const ClipGainPoint& p) { return r < p.offset; });
    const auto prev = next - 1;

    // With points (0, 0.2) and (100, 0.6), offset 25 gives span 100, t = 0.25 and a value of about
    // 0.3.
    const auto span = next->offset - prev->offset;
    if (span <= 0)
        return prev->value;

    // t in double then rounded to float, and one fused multiply-add, so that every reader
    // (renderer, offline render, views) gets the same bits.
    const auto t = (float) ((double) (relative - prev->offset) / (double) span);
    return std::fmaf (t, next->value - prev->value, prev->value);
}

void ClipGainEnvelope::shiftSamples (int64_t delta) noexcept
{
    // Only the origin moves. The offsets stay as they are, which carries the whole curve along,
    // whereas setClipStartSample rewrites them to hold the points in place.
    if (delta != 0)
        clipStartSample += delta;
}

ClipGainEnvelope ClipGainEnvelope::shiftedCopy (int64_t delta) const
{
    auto copy = *this;
    copy.shiftSamples (delta);
    return copy;
}

ClipGainEnvelope ClipGainEnvelope::trimmedCopy (int64_t start, int64_t end) const
{
    ClipGainEnvelope result;
    if (end <= start || start < 0 || end < 0)
        return result;

    result.clipStartSample = start;
    // The end is exclusive, so the closing point sits on the last sample inside: a range from 1000
    // to 1500 gives offset 499.
    const auto lastOffset = end - 1 - start;

    if (points.empty())
    {
        result.setInternalPoints ({{0, neutralValue}, {lastOffset, neutralValue}});
        return result;
    }

    const auto relativeStart = start - clipStartSample;
    const auto relativeEnd = end - clipStartSample;

    std::vector<ClipGainPoint> kept;
    kept.reserve (points.size() + 2);

    for (const auto& p : points)
        if (p.offset >= relativeStart && p.offset < relativeEnd)
            kept.push_back ({p.offset - relativeStart, p.value});

    // The end points stand in for the points cut away. Trimming (0, 0.2), (100, 0.6) with clip
    // start 0 to [50, 150) keeps (50, 0.6) and adds (0, 0.4) and (99, 0.6). Where a kept point
    // already sits at an end, both carry the same value, so it does not matter which one
    // normalisation keeps.
    kept.push_back ({0, valueAtOffset (relativeStart)});
    kept.push_back ({lastOffset, valueAtOffset (relativeEnd - 1)});

    result.setInternalPoints (std::move (kept));
    return result;
}

std::pair<ClipGainEnvelope, ClipGainEnvelope> ClipGainEnvelope::splitCopy (int64_t sessionSample) const
{
    ClipGainEnvelope left, right;
    if (sessionSample < 0)
        return {left, right};

    const auto relative = sessionSample - clipStartSample;
    // valueAtOffset needs at least one point, hence the neutral value for an empty curve.
    const auto value = points.empty() ? neutralValue : valueAtOffset (relative);

    std::vector<ClipGainPoint> leftPoints, rightPoints;

    for (const auto& p : points)
    {
        // A point exactly at the split goes to both halves. The points added after the loop then
        // duplicate it with an equal value, and normalisation merges them.
        if (p.offset <= relative)
            leftPoints.push_back (p);
        if (p.offset >= relative)
            rightPoints.push_back ({p.offset - relative, p.value});
    }

    leftPoints.push_back ({relative, value});
    rightPoints.push_back ({0, value});

    left.clipStartSample = clipStartSample;
    left.setInternalPoints (std::move (leftPoints));

    right.clipStartSample = sessionSample;
    right.setInternalPoints (std::move (rightPoints));

    return {std::move (left), std::move (right)};
}

//==============================================================================
int ClipGainEnvelope::indexOfOffset (int64_t relative) const noexcept
{
    const auto it = std::lower_bound (points.begin(), points.end(), relative,
                                      [] (const ClipGainPoint& p, int64_t r) { return p.offset < r; });

    return it != points.end() && it->offset == relative ? (int) (it - points.begin()) : -1;
}

bool ClipGainEnvelope::replaceIfChanged (std::vector<ClipGainPoint> candidate)
{
    // Normalising comes before the comparison, so that differences in order or out-of-range values
    // alone do not count as a change. It also removes NaN, which would never compare equal.
    normalizePoints (candidate);

    if (arePointsEqual (candidate, points))
        return false;

    points = std::move (candidate);
    return true;
}
