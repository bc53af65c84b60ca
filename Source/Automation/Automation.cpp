/*
 * Keeps one lane's curve in two layers, a committed list and a preview list, both sorted with one
 * point per sample. Preview writes gather in the second list until commitPreview thins them out
 * and puts them in place of the committed points in the span they cover. The two list setters
 * share one routine that cleans, sorts and merges their input. The commit and the setters report
 * whether the list really differs afterwards, by exact comparison.
 */
#include "Automation/Automation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
using Point = Automation::Point;

// Single-precision constants, compared in double precision.
constexpr float slopeTolerance = 0.000005f;
constexpr float lineTolerance = 0.01f;
constexpr float singlePointValueTolerance = 0.001f;

/** b - a as a double, exact in sign and free of signed overflow for any two samples. */
double pointSampleDistance (juce::int64 a, juce::int64 b) noexcept
{
    // The subtraction is unsigned and always larger minus smaller, so even the distance from the
    // lowest to the highest sample fits; the sign is added afterwards. From 5 to 3 gives -2.
    if (b >= a)
        return (double) ((std::uint64_t) b - (std::uint64_t) a);
    return -(double) ((std::uint64_t) a - (std::uint64_t) b);
}

bool lessBySample (const Point& a, const Point& b) noexcept
{
    return a.sample < b.sample;
}
} // namespace

bool Automation::clearPreview()
{
    if (previewPoints.empty())
        return false;

    previewPoints.clear();
    return true;
}

void Automation::writePreviewPoint (juce::int64 sample, float value)
{
    if (std::isnan (value))
        return;

    const Point point {std::max<juce::int64> (sample, 0), juce::jlimit (0.0f, 1.0f, value)};

    // The binary search relies on the list being sorted, which is why every insertion below ends
    // with a sort.
    const auto existing = std::lower_bound (previewPoints.begin(), previewPoints.end(), point, lessBySample);
    if (existing != previewPoints.end() && existing->sample == point.sample)
    {
        existing->value = point.value;
        return;
    }

    previewPoints.push_back (point);
    sortPointsBySample (previewPoints);
}

bool Automation::commitPreview()
{
    if (previewPoints.empty())
        return false;

    // Copied before any change, so that the return value can tell a real change from a pass that
    // rewrote the same curve.
    const auto before = automationPoints;

    sortPointsBySample (previewPoints);
    const auto reduced = reduceAutomationSegmentPoints (previewPoints);
    if (reduced.empty())
    {
        previewPoints.clear();
        return false;
    }

    const auto first = reduced.front().sample;
    const auto last = reduced.back().sample;
    // At the highest sample, last + 1 would overflow, so the upper bound is dropped and everything
    // from first onwards is removed.
    const bool lastIsMax = last == std::numeric_limits<juce::int64>::max();
    const auto endExclusive = lastIsMax ? last : last + 1;

    // With committed points at 0, 100, 200 and 300 and a preview from 100 to 200, the points at 0
    // and 300 stay.
    automationPoints.erase (std::remove_if (automationPoints.begin(), automationPoints.end(),
                                            [&] (const Point& p)
                                            { return p.sample >= first && (lastIsMax || p.sample < endExclusive); }),
                            automationPoints.end());

    automationPoints.insert (automationPoints.end(), reduced.begin(), reduced.end());
    // The unstable sort is enough: the erase removed every committed point that could share a
    // sample with a new one.
    sortPointsBySample (automationPoints);
    previewPoints.clear();

    return ! pointListsEqual (automationPoints, before);
}

bool Automation::setAutomationPoints (const std::vector<Point>& points)
{
    return sortAndUniqueBySample (automationPoints, points);
}

bool Automation::setPreviewPoints (const std::vector<Point>& points)
{
    return sortAndUniqueBySample (previewPoints, points);
}

bool Automation::updateSingleAutomationPointValue (float value)
{
    if (automationPoints.size() != 1 || ! previewPoints.empty() || std::isnan (value))
        return false;

    const auto clamped = juce::jlimit (0.0f, 1.0f, value);
    auto& point = automationPoints.front();
    // A lane at 0.5 ignores 0.5005 but follows 0.502.
    if (std::abs (clamped - point.value) < singlePointValueTolerance)
        return false;

    point.value = clamped;
    return true;
}

void Automation::sortPointsBySample (std::vector<Point>& points)
{
    std::sort (points.begin(), points.end(), lessBySample);
}

std::vector<Automation::Point> Automation::reduceAutomationSegmentPoints (const std::vector<Point>& sortedPoints)
{
    if (sortedPoints.size() <= 2)
        return sortedPoints;

    std::vector<Point> result;
    result.reserve (sortedPoints.size());
    result.push_back (sortedPoints.front());

    for (size_t i = 1; i + 1 < sortedPoints.size(); ++i)
    {
        const auto& p = result.back(); // the last kept point, so long gentle drifts still get caught
        const auto& c = sortedPoints[i];
        const auto& n = sortedPoints[i + 1];

        const double dx1 = pointSampleDistance (p.sample, c.sample);
        const double dx2 = pointSampleDistance (c.sample, n.sample);
        // A point that shares its sample with a neighbour, or is out of order, has no usable
        // slope; it is kept, and the divisions below never see zero.
        if (dx1 < 1.0 || ! (dx2 > 0.0))
        {
            result.push_back (c);
            continue;
        }

        const double slopeIn = (double) (c.value - p.value) / dx1;
        const double slopeOut = (double) (n.value - c.value) / dx2;
        if (std::abs (slopeIn - slopeOut) > (double) slopeTolerance)
        {
            result.push_back (c);
            continue;
        }

        // Slopes can agree while the point is still visibly off the line when the distances are
        // long. For (0, 0), (10000, 0.04) and (20000, 0.04) the slopes differ by only 0.000004,
        // but the line gives 0.02 at the middle, 0.02 away from the point, so it is kept.
        const double onLine =
            (double) p.value + (dx1 / pointSampleDistance (p.sample, n.sample)) * ((double) n.value - (double) p.value);
        if (std::abs ((double) c.value - onLine) > (double) lineTolerance)
            result.push_back (c);
    }

    result.push_back (sortedPoints.back());
    return result;
}

bool Automation::sortAndUniqueBySample (std::vector<Point>& target, const std::vector<Point>& input)
{
    std::vector<Point> normalised;
    normalised.reserve (input.size());
    // A NaN would also compare unequal to itself and make every later comparison report a change.
    for (const auto& point : input)
        if (! std::isnan (point.value))
            normalised.push_back ({std::max<juce::int64> (point.sample, 0), juce::jlimit (0.0f, 1.0f, point.value)});

    // Stable, so that of several points given for one sample the last one given wins.
    std::stable_sort (normalised.begin(), normalised.end(), lessBySample);

    std::vector<Point> unique;
    unique.reserve (normalised.size());
    for (const auto& point : normalised)
    {
        // Sorting has put equal samples side by side, so (10, 0.2) followed by (10, 0.7) becomes
        // one point at 10 with 0.7.
        if (! unique.empty() && unique.back().sample == point.sample)
            unique.back().value = point.value;
        else
            unique.push_back (point);
    }

    if (pointListsEqual (unique, target))
        return false;

    target = std::move (unique);
    return true;
}

bool Automation::pointListsEqual (const std::vector<Point>& a, const std::vector<Point>& b) noexcept
{
    // Both end iterators are passed, so lists of different lengths are unequal and neither is read
    // past its end.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const Point& x, const Point& y) { return x.sample == y.sample && x.value == y.value; });
}
