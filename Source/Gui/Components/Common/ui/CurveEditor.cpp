/*
 * Turns mouse gestures over curves into edits of points and segments, and draws those curves with
 * their hover and drag markings. The adapter supplies the series and decides what may be moved,
 * inserted or deleted. A press starts a gesture, kept in activeDrag or activePreviewDrag; dragging
 * changes only that state or the adapter's preview, paint lays it over the stored points, and the
 * release hands the result to the adapter. Between gestures, the last mouse position, insertion
 * candidate and hovered handle drive the cursor and the markings. Hit tests, presses and painting
 * share the same searches, so what is highlighted and what is grabbed follow the same rules.
 */
#include "Gui/Components/Common/ui/CurveEditor.h"

#include "Gui/Components/Common/ui/CurvePointThinning.h"
#include "Gui/Components/Common/ui/NormalizedCurveRenderer.h"
#include "Platform/ViewModifiers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
namespace curveeditor
{
    /** The indices [first, last) of the points whose x lies in [fromX, toX]: x never falls
        as the sample grows (the mapper clamps into the view), so a binary search finds them. */
    std::pair<size_t, size_t> indicesAcross (const std::vector<CurveEditorHitTest::Point>& points,
                                             const ViewRangeMapper& mapper, float fromX, float toX)
    {
        // With points at x 0, 10, 20 and 30 and a range from 8 to 20, the first search stops at
        // index 1 and the second at index 3, giving [1, 3).
        const auto first = std::partition_point (points.begin(), points.end(), [&] (const CurveEditorHitTest::Point& p)
                                                 { return mapper.sampleToX (p.sample) < fromX; });
        // The test is <= so that a point exactly at toX is included. Starting from first means the
        // range can be empty but not reversed.
        const auto last = std::partition_point (first, points.end(), [&] (const CurveEditorHitTest::Point& p)
                                                { return mapper.sampleToX (p.sample) <= toX; });
        return {(size_t) std::distance (points.begin(), first), (size_t) std::distance (points.begin(), last)};
    }

    /** Left and top edges inside, right and bottom edges outside. */
    bool isInside (juce::Rectangle<float> area, juce::Point<float> position) noexcept
    {
        // Half-open edges mean that of two areas sharing an edge only one claims a position on it.
        // An area without width or height contains nothing.
        return position.x >= area.getX() && position.x < area.getRight() && position.y >= area.getY() &&
               position.y < area.getBottom();
    }

    // Projects the position onto the line and limits the foot to the segment. From (0, 0) to (10,
    // 0) with the position (13, 4), t is 1.3, limited to 1, so the distance is measured to (10, 0)
    // and is 5.
    float distanceToSegment (juce::Point<float> position, juce::Point<float> start, juce::Point<float> end) noexcept
    {
        const auto direction = end - start;
        const float lengthSquared = direction.x * direction.x + direction.y * direction.y;
        // A segment shorter than about a thousandth of a pixel counts as a single point, which
        // also keeps the division below from a zero length. Two points clamped to the same view
        // edge can produce one.
        if (lengthSquared <= 1.0e-6f)
            return position.getDistanceFrom (start);
        const auto offset = position - start;
        const float t = std::clamp ((offset.x * direction.x + offset.y * direction.y) / lengthSquared, 0.0f, 1.0f);
        return position.getDistanceFrom (start + direction * t);
    }

    // Compares what would be inserted, not where it is drawn: x, y and the drag limits are left
    // out. Two empty candidates are the same.
    bool sameCandidate (const std::optional<CurveEditorHitTest::PointInteraction>& a,
                        const std::optional<CurveEditorHitTest::PointInteraction>& b) noexcept
    {
        if (a.has_value() != b.has_value())
            return false;
        return ! a.has_value() || (a->seriesId == b->seriesId && a->sample == b->sample && a->value == b->value);
    }

    // The starting best distance in the searches, so that the first hit within range beats it.
    constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace curveeditor
} // namespace

CurveEditor::CurveEditor (CurveEditorAdapter& adapterToUse, CurveEditorPolicy policyToUse, Callbacks callbacksToUse)
    : adapter (adapterToUse), policy (policyToUse), callbacks (std::move (callbacksToUse))
{
}

CurveEditor::~CurveEditor() = default;

// While this is true the hover is not followed and no insertion candidate is built.
bool CurveEditor::hasActiveInteraction() const noexcept
{
    return activeDrag.has_value() || activePreviewDrag.has_value();
}

//==============================================================================
CurveEditor::SeriesList CurveEditor::getVisibleSeries() const
{
    // With editing off the list is empty, the same answer as having nothing to show.
    if (! adapter.isEditingEnabled())
        return {};
    return adapter.getVisibleSeries();
}

// The result points into the list passed in, so it is usable only while that list lives unchanged.
// An unknown id gives null.
const CurveEditor::Series* CurveEditor::findSeriesById (const SeriesList& series, const juce::String& seriesId)
{
    for (const auto& candidate : series)
        if (candidate.seriesId == seriesId)
            return &candidate;
    return nullptr;
}

// The editable points are asked first, so their value wins when a sample is in both lists; the
// other points still answer for segment ends that are not editable. If a sample occurs twice in a
// list, the first one counts.
std::optional<float> CurveEditor::findPointValueBySample (const Series& series, int64_t sample)
{
    for (const auto& point : series.editablePoints)
        if (point.sample == sample)
            return point.value;
    for (const auto& point : series.points)
        if (point.sample == sample)
            return point.value;
    return std::nullopt;
}

// A handle at (100, 50), 20 wide and 6 high, with a padding of 4 accepts x from 96 up to 124 and y
// from 46 up to 60. A negative padding that would turn the size negative gives an empty area
// instead.
bool CurveEditor::isInsidePaddedHandle (juce::Rectangle<float> handle, juce::Point<float> position) const
{
    const float padding = policy.previewHandleHitPadding;
    const juce::Rectangle<float> padded (handle.getX() - padding, handle.getY() - padding,
                                         std::max (handle.getWidth() + 2.0f * padding, 0.0f),
                                         std::max (handle.getHeight() + 2.0f * padding, 0.0f));
    return curveeditor::isInside (padded, position);
}

// Finds the nearest editable point within the hit radius, first inside each series under the
// pointer, then between series. The result may have canDrag false: deletion can still use it, so
// whoever wants to move it must check.
std::optional<CurveEditorHitTest::PointInteraction>
CurveEditor::findPointInteractionAtPosition (const SeriesList& series, juce::Point<float> position,
                                             const ViewRangeMapper& mapper) const
{
    std::optional<CurveEditorHitTest::PointInteraction> best;
    float bestDistance = curveeditor::infinity;

    for (const auto& candidateSeries : series)
    {
        const auto& points = candidateSeries.editablePoints.get();
        if (! curveeditor::isInside (candidateSeries.bounds, position) || points.empty())
            continue;

        std::optional<CurveEditorHitTest::PointInteraction> seriesBest;
        float seriesBestDistance = curveeditor::infinity;
        // Points are ascending by sample and x follows the sample: only those within the hit
        // radius across are tried (a dense lane has thousands in view).
        const auto [first, last] = curveeditor::indicesAcross (points, mapper, position.x - policy.pointHitRadius,
                                                               position.x + policy.pointHitRadius);
        for (size_t i = first; i < last; ++i)
        {
            // Skipping the anchor here keeps it from being moved and from being deleted, since
            // both start from this search.
            if (policy.protectAnchorPoint && policy.anchorSample.has_value() &&
                points[i].sample == *policy.anchorSample)
                continue;

            const float x = mapper.sampleToX (points[i].sample);
            const float y = NormalizedCurveRenderer::valueToY (candidateSeries.bounds, points[i].value);
            const float distance = position.getDistanceFrom ({x, y});
            // The index range only limits x. With a radius of 8, a point 7 across and 7 down lies
            // in that strip but is about 9.9 away, and is dropped here. On equal distances the
            // earlier point stays.
            if (distance > policy.pointHitRadius || distance >= seriesBestDistance)
                continue;

            // The anchor still limits its neighbour's drag.
            const float prevX = i > 0 ? mapper.sampleToX (points[i - 1].sample) : x;
            // The last point may go as far as the right edge of the series. The first has no
            // neighbour on the left, so its own x is its left limit and it cannot be dragged
            // further left.
            const float nextX =
                i + 1 < points.size() ? mapper.sampleToX (points[i + 1].sample) : candidateSeries.bounds.getRight();
            seriesBestDistance = distance;
            // Room on one side is enough for canDrag. With neighbours at 97 and 104 around x 100,
            // the larger gap is 4, so a minPointDragRoom of 5 makes the point undraggable.
            seriesBest =
                CurveEditorHitTest::PointInteraction {candidateSeries.seriesId,
                                                      candidateSeries.bounds,
                                                      points[i].sample,
                                                      points[i].value,
                                                      x,
                                                      y,
                                                      prevX,
                                                      nextX,
                                                      std::max (x - prevX, nextX - x) >= policy.minPointDragRoom};
        }

        // Strictly nearer, so on a tie the series listed first keeps the hit.
        if (seriesBest.has_value() && seriesBestDistance < bestDistance)
        {
            best = seriesBest;
            bestDistance = seriesBestDistance;
        }
    }
    return best;
}

// Finds the nearest segment per series, including the flat run from the last point to the right
// edge, then the nearest of those that are permitted. Permission is asked only for a series'
// nearest segment: when it is refused, the next nearest in that series is not tried.
std::optional<CurveEditor::SegmentHit>
CurveEditor::findSegmentInteractionAtPosition (const SeriesList& series, juce::Point<float> position,
                                               const ViewRangeMapper& mapper, std::optional<float> tolerance) const
{
    const float maxDistance = tolerance.value_or (policy.segmentHitTolerance);
    std::optional<SegmentHit> best;
    float bestDistance = curveeditor::infinity;

    for (const auto& candidateSeries : series)
    {
        const auto& points = candidateSeries.points.get();
        const auto bounds = candidateSeries.bounds;
        if (! curveeditor::isInside (bounds, position) || points.empty())
            continue;

        std::optional<CurveEditorHitTest::SegmentInteraction> seriesBest;
        float seriesBestDistance = curveeditor::infinity;
        // Keeps the nearest segment within the limit. At a point shared by two segments both
        // distances are equal, and the left one, tried first, stays.
        const auto consider = [&] (const CurveEditorHitTest::SegmentInteraction& segment)
        {
            const float distance = curveeditor::distanceToSegment (position, {segment.startX, segment.startY},
                                                                   {segment.endX, segment.endY});
            if (distance <= maxDistance && distance < seriesBestDistance)
            {
                seriesBestDistance = distance;
                seriesBest = segment;
            }
        };

        // Only the segments that reach across the tolerance around the pointer.
        const auto [firstAcross, lastAcross] = curveeditor::indicesAcross (points, mapper, position.x - maxDistance,
                                                                           position.x + maxDistance);
        // Starts one point early because a segment may begin left of the strip and still cross it.
        // With points at x 0, 100 and 200, the pointer at 150 and a tolerance of 5, no point lies
        // in the strip and both indices are 2, yet i = 1 still tries the segment from 100 to 200.
        for (size_t i = firstAcross > 0 ? firstAcross - 1 : 0; i + 1 < points.size() && i < lastAcross; ++i)
        {
            const auto& p0 = points[i];
            const auto& p1 = points[i + 1];
            // Points on the same sample enclose no segment. Callers rely on this: a segment with
            // an end has endSample above startSample, which the interpolation of an inserted point
            // divides by.
            if (p1.sample <= p0.sample)
                continue;
            consider ({p0.sample, p1.sample, mapper.sampleToX (p0.sample),
                       NormalizedCurveRenderer::valueToY (bounds, p0.value), mapper.sampleToX (p1.sample),
                       NormalizedCurveRenderer::valueToY (bounds, p1.value)});
        }

        // After the last point the curve runs on flat. This stretch has no endSample, which is how
        // the rest of the code recognises the open end.
        const auto& last = points.back();
        const float lastX = mapper.sampleToX (last.sample);
        const float lastY = NormalizedCurveRenderer::valueToY (bounds, last.value);
        if (bounds.getRight() > lastX)
            consider ({last.sample, std::nullopt, lastX, lastY, bounds.getRight(), lastY});

        if (! seriesBest.has_value())
            continue;
        // The open end competes before it is refused, so where it is the nearest it hides the last
        // closed segment rather than giving way to it.
        if (! seriesBest->endSample.has_value() && ! policy.allowOpenEndSegment)
            continue;
        // A delta of 0 asks whether the segment may be moved at all; mouseUp asks again with the
        // real delta.
        if (! adapter.canMoveSegment (candidateSeries.seriesId, seriesBest->startSample, seriesBest->endSample, 0.0f))
            continue;
        if (seriesBestDistance < bestDistance)
        {
            best = SegmentHit {candidateSeries.seriesId, bounds, *seriesBest};
            bestDistance = seriesBestDistance;
        }
    }
    return best;
}

// Works out the point a Command press would insert here. The hover marker and mouseDown both use
// it, so the marker shows the point that the press would add. The value is taken from the line
// itself, not from the pointer's height.
std::optional<CurveEditorHitTest::PointInteraction>
CurveEditor::buildAddPointCandidate (const SeriesList& series, juce::Point<float> position, bool commandHeld,
                                     const ViewRangeMapper& mapper) const
{
    if (! commandHeld || hasActiveInteraction())
        return std::nullopt;

    // The wider tolerance makes inserting easier to hit than dragging. The search still applies
    // the rules for moving, so a segment the adapter would not move, or an open end the policy
    // excludes, takes no new point either.
    const auto hit = findSegmentInteractionAtPosition (series, position, mapper,
                                                       policy.segmentHitTolerance + policy.insertExtraTolerance);
    if (! hit.has_value())
        return std::nullopt;
    const auto* hitSeries = findSeriesById (series, hit->seriesId);
    if (hitSeries == nullptr)
        return std::nullopt;

    const auto& segment = hit->interaction;
    int64_t sample = mapper.xToSample (position.x);
    if (segment.endSample.has_value())
    {
        // The tolerance lets the pointer lie slightly beyond the segment, so the sample is brought
        // back first. Landing on either end means no insertion, and a segment between neighbouring
        // samples such as 10 and 11 has no room for one.
        sample = std::clamp (sample, segment.startSample, *segment.endSample);
        if (sample <= segment.startSample || sample >= *segment.endSample)
            return std::nullopt;
    }
    else
    {
        if (! policy.allowInsertOnOpenEndSegment)
            return std::nullopt;
        // On the open end the new point must come at least one sample after the last.
        sample = std::max (sample, segment.startSample + 1);
        // This limit can bring the sample back onto the last point: with that point at 1000 and
        // the pointer at 1200 the result is 1000. It goes on only if no editable point sits there.
        if (policy.limitOpenEndInsertToLastPoint && ! hitSeries->points.empty())
            sample = std::min (sample, std::max (hitSeries->points.front().sample, hitSeries->points.back().sample));
    }

    // Points are looked up by their sample, so a second editable point on the same one could not
    // be told apart.
    for (const auto& point : hitSeries->editablePoints)
        if (point.sample == sample)
            return std::nullopt;

    const auto startValue = findPointValueBySample (*hitSeries, segment.startSample);
    if (! startValue.has_value())
        return std::nullopt;
    // On the open end the new point keeps the value of the last point, as the line there is flat.
    double value = *startValue;
    if (segment.endSample.has_value())
    {
        const auto endValue = findPointValueBySample (*hitSeries, *segment.endSample);
        if (! endValue.has_value())
            return std::nullopt;
        // From 0.2 at sample 0 to 0.6 at sample 100, sample 25 gives the fraction 0.25 and the
        // value 0.3. Computed in double because a float cannot hold large sample counts exactly.
        const double fraction =
            (double) (sample - segment.startSample) / (double) (*segment.endSample - segment.startSample);
        value = (double) *startValue + ((double) *endValue - (double) *startValue) * fraction;
    }
    const float clampedValue = std::clamp ((float) value, 0.0f, 1.0f);

    const auto bounds = hitSeries->bounds;
    // How far the new point can be dragged in the same gesture: across the whole series, or only
    // between the ends of the segment it was put on.
    const float minDragX = policy.insertedPointDragSpansSeries ? bounds.getX() : segment.startX;
    const float maxDragX = policy.insertedPointDragSpansSeries ? bounds.getRight() : segment.endX;

    // Asked already for the hover, so that no marker appears where the adapter would refuse the
    // point.
    if (! adapter.canInsertPoint (hitSeries->seriesId, sample, clampedValue))
        return std::nullopt;

    return CurveEditorHitTest::PointInteraction {hitSeries->seriesId,
                                                 bounds,
                                                 sample,
                                                 clampedValue,
                                                 mapper.sampleToX (sample),
                                                 NormalizedCurveRenderer::valueToY (bounds, clampedValue),
                                                 minDragX,
                                                 maxDragX,
                                                 true};
}

// Asks the adapter about a move to the point's own sample and value, which tests whether it may be
// moved before any target is known. mouseDown repeats this condition; change both together, or the
// cursor and highlight will promise drags that do not start.
std::optional<CurveEditorHitTest::PointInteraction> CurveEditor::findMovablePoint (const SeriesList& series,
                                                                                   juce::Point<float> position,
                                                                                   const ViewRangeMapper& mapper) const
{
    auto point = findPointInteractionAtPosition (series, position, mapper);
    if (point.has_value() && point->canDrag &&
        adapter.canMovePoint (point->seriesId, point->sample, point->sample, point->value))
        return point;
    return std::nullopt;
}

// Covers point and segment drags. A preview drag is not counted, as its points come from the
// adapter.
bool CurveEditor::isDragging (const Series& series) const
{
    if (! activeDrag.has_value())
        return false;
    return std::visit ([&series] (const auto& drag) { return drag.seriesId == series.seriesId; }, *activeDrag);
}

// Returns either the series' own vector or storage, so both must outlive the result, and reusing
// storage for another series overwrites it. getCurveToDraw compares addresses to learn which one
// it got.
const std::vector<CurveEditorHitTest::Point>&
CurveEditor::getPointsToDraw (const Series& series, std::vector<CurveEditorHitTest::Point>& storage) const
{
    // A preview takes precedence over stored points and over a drag.
    if (auto previewPoints = adapter.getPreviewRenderPoints (series.seriesId))
    {
        storage = std::move (*previewPoints);
        return storage;
    }
    // Nothing to change: the series' own points, drawn without a copy.
    if (! isDragging (series) && std::is_sorted (series.points.begin(), series.points.end(),
                                                 [] (const auto& a, const auto& b) { return a.sample < b.sample; }))
        return series.points.get();
    // Also reached without a drag when the series is not sorted, because applyDrag sorts its copy.
    storage = applyDrag (series);
    return storage;
}

const std::vector<CurveEditorHitTest::Point>& CurveEditor::getCurveToDraw (const Series& series,
                                                                           const ViewRangeMapper& mapper,
                                                                           std::vector<CurveEditorHitTest::Point>& storage) const
{
    const auto& points = getPointsToDraw (series, storage);
    // The same address means nothing was changed, so the series' prepared drawPoints, if there are
    // any, still fit. After a drag or preview they would show the old curve.
    if (&points == &series.points.get())
        return (series.drawPoints.empty() ? series.points : series.drawPoints).get();
    // A drag or preview of a dense series: only the part in view, thinned, is drawn.
    if (CurvePointThinning::isDense (points.size(), mapper))
        storage = CurvePointThinning::thinForDrawing (points, mapper);
    // Here points refers to storage, so this returns the changed points whether or not they were
    // thinned.
    return storage;
}

// Builds the curve as it would look if the drag ended now. It works on a copy: the adapter's
// points stay as they are until mouseUp.
std::vector<CurveEditorHitTest::Point> CurveEditor::applyDrag (const Series& series) const
{
    auto points = series.points.get();
    // A plain search, since the points may be unsorted here. It looks for the sample from before
    // the drag, which is the one the copied points still carry.
    const auto indexOf = [&points] (int64_t sample) -> std::optional<size_t>
    {
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].sample == sample)
                return i;
        return std::nullopt;
    };
    // The anchor point follows the value of the point changed just after it.
    const auto followAnchor = [&] (size_t changedIndex, float value)
    {
        // With the anchor at index 0 and the point at index 1 dragged to 0.7, the anchor is drawn
        // at 0.7 too. An anchor that is not directly before the changed point is left alone.
        if (policy.anchorSample.has_value() && changedIndex > 0 &&
            points[changedIndex - 1].sample == *policy.anchorSample)
            points[changedIndex - 1].value = value;
    };

    if (activeDrag.has_value())
    {
        if (const auto* pointDrag = std::get_if<ActivePointDrag> (&*activeDrag);
            pointDrag != nullptr && pointDrag->seriesId == series.seriesId)
        {
            if (const auto index = indexOf (pointDrag->originalSample))
            {
                points[*index] = {pointDrag->currentSample, pointDrag->value};
                followAnchor (*index, pointDrag->value);
            }
        }
        else if (const auto* segmentDrag = std::get_if<ActiveSegmentDrag> (&*activeDrag);
                 segmentDrag != nullptr && segmentDrag->seriesId == series.seriesId)
        {
            if (const auto index = indexOf (segmentDrag->startSample))
            {
                points[*index].value = segmentDrag->currentStartValue;
                followAnchor (*index, segmentDrag->currentStartValue);
            }
            // An open end has no second point to change.
            if (segmentDrag->endSample.has_value() && segmentDrag->currentEndValue.has_value())
                if (const auto index = indexOf (*segmentDrag->endSample))
                    points[*index].value = *segmentDrag->currentEndValue;
        }
    }

    // Sorted last because the indices used above refer to the stored order, and a dragged point
    // may have passed others. The stable sort keeps points on the same sample in their order.
    std::stable_sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return points;
}

//==============================================================================
bool CurveEditor::hitTest (int x, int y, const ViewRangeMapper& mapper, bool commandHeld) const
{
    if (! adapter.isEditingEnabled())
        return false;
    // A running gesture claims any position, also outside the series, where a drag may well lead.
    if (hasActiveInteraction())
        return true;
    const auto series = adapter.getVisibleSeries();
    if (series.empty())
        return false;

    const juce::Point<float> position ((float) x, (float) y);
    // On the handle the answer is the handle's alone, even with a point beneath it, matching
    // mouseDown, where the handle comes first.
    if (const auto handle = adapter.getPreviewHandle(); handle.has_value() && isInsidePaddedHandle (*handle, position))
    {
        const auto operation = adapter.getPreviewOperation();
        return operation.has_value() && adapter.canStartPreview (*operation);
    }

    if (findMovablePoint (series, position, mapper).has_value())
        return true;

    // Widened exactly as in buildAddPointCandidate. With a tolerance of 4 and an extra of 3, a
    // position 6 away from the line counts only while Command is held.
    const float tolerance = policy.segmentHitTolerance + (commandHeld ? policy.insertExtraTolerance : 0.0f);
    return findSegmentInteractionAtPosition (series, position, mapper, tolerance).has_value();
}

//==============================================================================
void CurveEditor::mouseEnter()
{
    if (! adapter.isEditingEnabled() || hasActiveInteraction())
        return;
    // Nothing is hovered until the first move brings a position.
    resetHover();
}

void CurveEditor::mouseMove (juce::Point<float> position, bool commandHeld, const ViewRangeMapper& mapper)
{
    // A move with a gesture but no button: the release happened outside the host.
    if (hasActiveInteraction() && ! platform::ViewModifiers::current().leftButton)
        cancelActiveInteraction();
    // Also runs right after the cancel above, so the hover comes back with the same move.
    if (adapter.isEditingEnabled() && ! hasActiveInteraction())
        updateHoverForPosition (position, commandHeld, mapper);
}

void CurveEditor::mouseExit()
{
    if (hasActiveInteraction())
    {
        // A drag may go on outside the host while the button is held.
        if (! platform::ViewModifiers::current().leftButton)
            cancelActiveInteraction();
        // The cancel has already reset the hover, and a gesture that goes on keeps its state.
        return;
    }
    clearHover();
}

// The press is offered in a fixed order: preview handle, Option to delete, Command to insert,
// moving a point, moving a segment. The handle and both modifier branches return even when nothing
// comes of them, so such a press never turns into a plain drag.
void CurveEditor::mouseDown (const juce::MouseEvent& event, const ViewRangeMapper& mapper)
{
    const auto modifiers = platform::ViewModifiers::fromEvent (event);
    if (! modifiers.leftButton || ! adapter.isEditingEnabled())
        return;
    const auto series = adapter.getVisibleSeries();
    // A press during a preview is ignored, so beginPreview is not called again before the first
    // preview is committed or cancelled.
    if (series.empty() || activePreviewDrag.has_value())
        return;

    const auto position = event.position;

    // A press on the handle belongs to it, whether or not a preview starts.
    if (const auto handle = adapter.getPreviewHandle(); handle.has_value() && isInsidePaddedHandle (*handle, position))
    {
        const auto operation = adapter.getPreviewOperation();
        if (! operation.has_value() || operation->endSample <= operation->startSample ||
            ! adapter.canStartPreview (*operation))
            return;
        const float unitsPerPixel = adapter.getPreviewNormalizedUnitsPerPixel (*operation);
        // The scale is checked first, so an unusable one leaves no preview begun in the adapter.
        if (unitsPerPixel <= 0.0f || ! adapter.beginPreview (*operation))
            return;
        // The start is kept in screen coordinates, so the offset does not depend on where the
        // component lies while the drag goes on.
        activePreviewDrag = ActivePreviewDrag {*operation, (float) event.getScreenY(), 0.0f, unitsPerPixel};
        setCursor (juce::MouseCursor::UpDownResizeCursor);
        requestRepaint();
        return;
    }

    const auto point = findPointInteractionAtPosition (series, position, mapper);

    if (modifiers.option)
    {
        if (point.has_value() && adapter.canDeletePoint (point->seriesId, point->sample))
        {
            if (adapter.deletePoint (point->seriesId, point->sample))
            {
                hoverCandidate.reset();
                lastMousePosition = position;
                // Needed here: with lastMousePosition already set, the hover update below may find
                // no difference and ask for no repaint, although the curve has changed.
                requestRepaint();
            }
            // Reads the series afresh, as the list fetched at the start of the press still holds
            // the deleted point.
            updateHoverForPosition (position, modifiers.command, mapper);
        }
        return;
    }

    if (modifiers.command)
    {
        if (point.has_value())
            return;
        const auto candidate = buildAddPointCandidate (series, position, true, mapper);
        // The order matters: the adapter is asked before it is changed, and the drag starts only
        // once the point is really inserted. From then on it is an ordinary move of an existing
        // point.
        if (! candidate.has_value() ||
            ! adapter.canInsertPoint (candidate->seriesId, candidate->sample, candidate->value) ||
            ! adapter.insertPoint (candidate->seriesId, candidate->sample, candidate->value))
            return;
        activeDrag =
            ActivePointDrag {candidate->seriesId, candidate->seriesBounds, candidate->sample,  candidate->sample,
                             candidate->value,    candidate->minDragX,     candidate->maxDragX};
        lastMousePosition = position;
        hoverCandidate.reset();
        setCursor (juce::MouseCursor::PointingHandCursor);
        requestRepaint();
        return;
    }

    // A point that may not be moved does not stop the press, which goes on to the segment beneath
    // it.
    if (point.has_value() && point->canDrag &&
        adapter.canMovePoint (point->seriesId, point->sample, point->sample, point->value))
    {
        activeDrag = ActivePointDrag {point->seriesId, point->seriesBounds, point->sample,  point->sample,
                                      point->value,    point->minDragX,     point->maxDragX};
        setCursor (juce::MouseCursor::PointingHandCursor);
        requestRepaint();
        return;
    }

    const auto segment = findSegmentInteractionAtPosition (series, position, mapper);
    if (! segment.has_value())
        return;
    const auto* segmentSeries = findSeriesById (series, segment->seriesId);
    if (segmentSeries == nullptr)
        return;
    const auto startValue = findPointValueBySample (*segmentSeries, segment->interaction.startSample);
    if (! startValue.has_value())
        return;
    // Stays empty only for the open end. A closed end without a known value stops the press,
    // because an empty value would later be treated as an open end.
    std::optional<float> endValue;
    if (segment->interaction.endSample.has_value())
    {
        endValue = findPointValueBySample (*segmentSeries, *segment->interaction.endSample);
        if (! endValue.has_value())
            return;
    }
    // The original values stay fixed and the current ones start equal to them, so each drag event
    // is worked out from the press and not from the event before.
    activeDrag = ActiveSegmentDrag {segment->seriesId,
                                    segment->seriesBounds,
                                    segment->interaction.startSample,
                                    segment->interaction.endSample,
                                    (float) event.getScreenY(),
                                    0.0f,
                                    *startValue,
                                    endValue,
                                    *startValue,
                                    endValue};
    setCursor (juce::MouseCursor::UpDownResizeCursor);
    requestRepaint();
}

void CurveEditor::mouseDrag (const juce::MouseEvent& event, const ViewRangeMapper& mapper)
{
    if (activePreviewDrag.has_value())
    {
        auto& drag = *activePreviewDrag;
        if (drag.normalizedUnitsPerPixel <= 0.0f)
            return;
        // Screen y falls upwards, so moving up raises the value: from 400 to 380 at 0.005 per
        // pixel gives 0.1. The offset is the total since the press.
        drag.valueOffset = (drag.startScreenY - (float) event.getScreenY()) * drag.normalizedUnitsPerPixel;
        adapter.updatePreview ({drag.valueOffset});
        setCursor (juce::MouseCursor::UpDownResizeCursor);
        requestRepaint();
        return;
    }
    if (! activeDrag.has_value())
        return;

    if (auto* pointDrag = std::get_if<ActivePointDrag> (&*activeDrag))
    {
        const auto bounds = pointDrag->seriesBounds;
        float x = event.position.x;
        // Unlike std::clamp this stays defined when minDragX is above maxDragX, which can happen
        // when the last point lies beyond the right edge: x is then either raised to the minimum
        // or capped at the maximum.
        x = x < pointDrag->minDragX ? pointDrag->minDragX : std::min (x, pointDrag->maxDragX);
        if (policy.clampPointDragXToSeries)
            x = std::clamp (x, bounds.getX(), bounds.getRight());
        float y = event.position.y;
        if (policy.clampPointDragYToSeries)
            y = std::clamp (y, bounds.getY(), bounds.getBottom());
        // Only the drag's own state changes here; whether this sample and value are allowed is
        // asked at release.
        pointDrag->currentSample = mapper.xToSample (x);
        pointDrag->value = NormalizedCurveRenderer::yToValue (bounds, y);
        setCursor (juce::MouseCursor::PointingHandCursor);
        requestRepaint();
        return;
    }

    auto& segmentDrag = std::get<ActiveSegmentDrag> (*activeDrag);
    // Without usable height, pixels cannot be turned into values and the division below would be
    // by zero.
    const float usable = NormalizedCurveRenderer::getUsableHeight (segmentDrag.seriesBounds);
    if (usable <= 0.0f)
        return;
    // 30 pixels up in a usable height of 200 gives 0.15. The delta itself is not limited, and it
    // is what the adapter receives at release.
    segmentDrag.valueDelta = (segmentDrag.startScreenY - (float) event.getScreenY()) / usable;
    // Each end is limited on its own: 0.95 and 0.5 with a delta of 0.15 become 1.0 and 0.65.
    // Because the originals are kept, dragging back restores the slope.
    segmentDrag.currentStartValue = std::clamp (segmentDrag.originalStartValue + segmentDrag.valueDelta, 0.0f, 1.0f);
    if (segmentDrag.originalEndValue.has_value())
        segmentDrag.currentEndValue = std::clamp (*segmentDrag.originalEndValue + segmentDrag.valueDelta, 0.0f, 1.0f);
    setCursor (juce::MouseCursor::UpDownResizeCursor);
    requestRepaint();
}

void CurveEditor::mouseUp (const juce::MouseEvent& event, const ViewRangeMapper& mapper)
{
    const bool commandHeld = platform::ViewModifiers::fromEvent (event).command;

    if (activePreviewDrag.has_value())
    {
        const float offset = activePreviewDrag->valueOffset;
        bool changed = false;
        // A press with hardly any movement cancels the preview, so a plain click on the handle
        // commits nothing.
        if (std::abs (offset) > policy.previewCommitEpsilon)
            changed = adapter.commitPreview();
        else
            adapter.cancelPreview();
        // Must come before the hover update, which builds no insertion candidate while a gesture
        // is active.
        activePreviewDrag.reset();
        updateHoverForPosition (event.position, commandHeld, mapper);
        if (changed)
            requestRepaint();
        return;
    }
    if (! activeDrag.has_value())
        return;

    bool changed = false;
    if (const auto* pointDrag = std::get_if<ActivePointDrag> (&*activeDrag))
    {
        // The copy stays valid even if a call into the adapter leads back to
        // cancelActiveInteraction, which clears activeDrag.
        const auto drag = *pointDrag;
        // When the move is refused the drag is simply dropped, and the stored curve shows again.
        if (adapter.canMovePoint (drag.seriesId, drag.originalSample, drag.currentSample, drag.value))
            changed = adapter.movePoint (drag.seriesId, drag.originalSample, drag.currentSample, drag.value);
    }
    else
    {
        const auto drag = std::get<ActiveSegmentDrag> (*activeDrag);
        if (adapter.canMoveSegment (drag.seriesId, drag.startSample, drag.endSample, drag.valueDelta))
            changed = adapter.moveSegment (drag.seriesId, drag.startSample, drag.endSample, drag.valueDelta);
    }
    // Cleared before the hover is worked out again, so that the update sees no gesture and reads
    // the series as the adapter now has it.
    activeDrag.reset();
    clearHover();
    if (changed)
        requestRepaint();
    updateHoverForPosition (event.position, commandHeld, mapper);
}

// Pressing or releasing Command moves no mouse, so the last known position is used to show or hide
// the insertion marker. After the mouse has left there is none, and nothing happens.
void CurveEditor::modifierKeysChanged (bool commandHeld, const ViewRangeMapper& mapper)
{
    if (! adapter.isEditingEnabled() || hasActiveInteraction() || ! lastMousePosition.has_value())
        return;
    updateHoverForPosition (*lastMousePosition, commandHeld, mapper);
}

void CurveEditor::cancelActiveInteraction()
{
    if (activePreviewDrag.has_value())
    {
        // Cleared before the adapter is told, so a call back into this method during cancelPreview
        // finds no preview to cancel a second time.
        activePreviewDrag.reset();
        adapter.cancelPreview();
    }
    // Point and segment drags exist only as drawing state, so dropping one brings back the stored
    // curve. A point inserted by the press is already stored and remains.
    activeDrag.reset();
    resetHover();
}

//==============================================================================
void CurveEditor::updateHoverForPosition (juce::Point<float> position, bool commandHeld, const ViewRangeMapper& mapper)
{
    const bool enabled = adapter.isEditingEnabled();
    // With editing off the empty list makes the searches below find nothing, which leads to the
    // normal cursor.
    const auto series = enabled ? adapter.getVisibleSeries() : SeriesList {};
    const auto previousPosition = lastMousePosition;
    const auto previousCandidate = hoverCandidate;
    const auto previousHandle = hoveredHandle;

    lastMousePosition = position;
    hoverCandidate = buildAddPointCandidate (series, position, commandHeld, mapper);
    hoveredHandle.reset();
    if (enabled)
        if (const auto handle = adapter.getPreviewHandle();
            handle.has_value() && isInsidePaddedHandle (*handle, position))
            hoveredHandle = handle;

    // The hand stands for a point that can be moved or inserted, the up-down arrow for what moves
    // only in height: the preview handle and segments.
    if (findMovablePoint (series, position, mapper).has_value() || hoverCandidate.has_value())
        setCursor (juce::MouseCursor::PointingHandCursor);
    else if (hoveredHandle.has_value() || findSegmentInteractionAtPosition (series, position, mapper).has_value())
        setCursor (juce::MouseCursor::UpDownResizeCursor);
    else
        setCursor (juce::MouseCursor::NormalCursor);

    // A moved mouse is reason enough to repaint. The other comparisons matter when the position is
    // unchanged, as after a modifier key or an edit.
    if (previousPosition != lastMousePosition || ! curveeditor::sameCandidate (previousCandidate, hoverCandidate) ||
        previousHandle != hoveredHandle)
        requestRepaint();
}

// Resets only when something is remembered, which saves the repaint that resetHover asks for
// unconditionally.
void CurveEditor::clearHover()
{
    if (lastMousePosition.has_value() || hoverCandidate.has_value() || hoveredHandle.has_value())
        resetHover();
}

void CurveEditor::resetHover()
{
    lastMousePosition.reset();
    hoverCandidate.reset();
    hoveredHandle.reset();
    setCursor (juce::MouseCursor::NormalCursor);
    requestRepaint();
}

// The host may leave the callback empty; the cursor then stays as it is.
void CurveEditor::setCursor (juce::MouseCursor::StandardCursorType type)
{
    if (callbacks.onCursorChange)
        callbacks.onCursorChange (juce::MouseCursor (type));
}

void CurveEditor::requestRepaint()
{
    if (callbacks.onRepaintRequest)
        callbacks.onRepaintRequest();
}

//==============================================================================
void CurveEditor::paint (juce::Graphics& g, const ViewRangeMapper& mapper, const CurveEditorRenderer::Style& style,
                         std::optional<juce::Point<float>> mousePosition) const
{
    if (! adapter.isEditingEnabled())
        return;
    const auto series = adapter.getVisibleSeries();
    // One buffer serves the series in turn, so a curve must be drawn before the next one is
    // fetched.
    std::vector<CurveEditorHitTest::Point> changedPoints;
    for (const auto& each : series)
        CurveEditorRenderer::drawSeries (g, each, mapper, style, getCurveToDraw (each, mapper, changedPoints));

    const auto drawMarker = [&] (float x, float y)
    {
        CurveEditorRenderer::drawPoint (g, x, y, policy.pointRadius, style.hoverPointFillColour,
                                        style.hoverPointOutlineColour);
    };
    const auto drawHandle = [&] (std::optional<juce::Rectangle<float>> handle)
    {
        if (! handle.has_value())
            return;
        g.setColour (style.handleColour);
        g.fillRoundedRectangle (*handle, 1.5f);
    };
    // The rectangle remembered by the last hover update comes first; without one the adapter is
    // asked for its current handle.
    const auto handleToDraw = [&] { return hoveredHandle.has_value() ? hoveredHandle : adapter.getPreviewHandle(); };

    // During a gesture only that gesture's own marking is drawn over the curves, and the hover is
    // left out.
    if (activePreviewDrag.has_value())
    {
        drawHandle (handleToDraw());
        return;
    }
    if (activeDrag.has_value())
    {
        if (const auto* pointDrag = std::get_if<ActivePointDrag> (&*activeDrag))
        {
            drawMarker (mapper.sampleToX (pointDrag->currentSample),
                        NormalizedCurveRenderer::valueToY (pointDrag->seriesBounds, pointDrag->value));
            return;
        }
        const auto& drag = std::get<ActiveSegmentDrag> (*activeDrag);
        const auto bounds = drag.seriesBounds;
        // Rebuilt from the current values, so the highlight lies on the changed curve and not on
        // the stored one.
        CurveEditorHitTest::SegmentInteraction segment;
        segment.startSample = drag.startSample;
        segment.startX = mapper.sampleToX (drag.startSample);
        segment.startY = NormalizedCurveRenderer::valueToY (bounds, drag.currentStartValue);
        if (drag.endSample.has_value() && drag.currentEndValue.has_value())
        {
            segment.endSample = drag.endSample;
            segment.endX = mapper.sampleToX (*drag.endSample);
            segment.endY = NormalizedCurveRenderer::valueToY (bounds, *drag.currentEndValue);
        }
        else
        {
            segment.endX = bounds.getRight();
            segment.endY = segment.startY;
        }
        CurveEditorRenderer::drawSegmentHighlight (g, segment, policy.pointRadius, style);
        return;
    }

    // The position passed in stands in only while no hover is remembered, and only inside a
    // series.
    std::optional<juce::Point<float>> hoverPosition = lastMousePosition;
    if (! hoverPosition.has_value() && mousePosition.has_value())
        for (const auto& each : series)
            if (curveeditor::isInside (each.bounds, *mousePosition))
            {
                hoverPosition = mousePosition;
                break;
            }

    // At most one marking is drawn, in the order point, insertion candidate, segment, handle: each
    // one found ends the painting.
    if (hoverPosition.has_value())
    {
        if (const auto point = findMovablePoint (series, *hoverPosition, mapper))
        {
            // Drawn where the series shows that sample now, preview included.
            if (const auto* pointSeries = findSeriesById (series, point->seriesId))
                for (const auto& shown : getPointsToDraw (*pointSeries, changedPoints))
                    if (shown.sample == point->sample)
                    {
                        drawMarker (mapper.sampleToX (shown.sample),
                                    NormalizedCurveRenderer::valueToY (point->seriesBounds, shown.value));
                        break;
                    }
            return;
        }
    }
    if (hoverCandidate.has_value())
    {
        // Uses the coordinates worked out at the last hover update, not the mapper passed to this
        // call.
        drawMarker (hoverCandidate->x, hoverCandidate->y);
        return;
    }
    if (hoverPosition.has_value())
        if (const auto segment = findSegmentInteractionAtPosition (series, *hoverPosition, mapper))
        {
            CurveEditorRenderer::drawSegmentHighlight (g, segment->interaction, policy.pointRadius, style);
            return;
        }
    // Reached only when no point, candidate or segment was marked.
    drawHandle (handleToDraw());
}
