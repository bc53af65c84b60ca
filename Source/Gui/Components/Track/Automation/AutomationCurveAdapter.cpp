/*
 * Presents one track's automation lane as a curve editor series and turns the editor's gestures
 * into automation commands. Single point and segment edits parse the series id and go straight to
 * the matching command, with a "can" query beside each for the editor to ask first. A range offset
 * instead runs as a session: beginPreview copies the base points, updatePreview recomputes the
 * preview from those copies, and commitPreview or cancelPreview ends it. Until the commit only the
 * session and the preview store change, not the lane. The visible series is cached, and the cache
 * key does not cover the lane's content, so a lane change must be followed by invalidateSeries.
 */
#include "Gui/Components/Track/Automation/AutomationCurveAdapter.h"

#include "Automation/AutomationManager.h"
#include "Automation/OffsetAutomationPointsInRangeAction.h"
#include "Editing/SelectionManager.h"
#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Common/ui/CurveEditorPreviewHandle.h"
#include "Gui/Components/Common/ui/CurvePointThinning.h"
#include "Model/Edit.h"
#include "Model/TrackContentTypeStore.h"

#include <cmath>

namespace
{
std::vector<CurveEditorHitTest::Point> toCurvePoints (const std::vector<Automation::Point>& points)
{
    std::vector<CurveEditorHitTest::Point> result;
    result.reserve (points.size());

    for (const auto& point : points)
        result.push_back ({(int64_t) point.sample, point.value});

    return result;
}
} // namespace

// All five commands are built on the same edit that the queries read, so what the editor shows and
// what it changes belong to one model.
AutomationCurveAdapter::AutomationCurveAdapter (Edit& e, SelectionManager& selection, juce::String id,
                                                BoundsProvider provider)
    : edit (e), selectionManager (selection), trackId (std::move (id)), laneBoundsProvider (std::move (provider)),
      deleteCommand (e), insertCommand (e), moveCommand (e), segmentCommand (e), offsetCommand (e)
{
}

AutomationCurveAdapter::~AutomationCurveAdapter() = default;

// An id that is present but not valid is reported as none, so callers need only test the optional.
std::optional<ParameterId> AutomationCurveAdapter::getSelectedParameterId() const
{
    auto id = edit.getEditState().getTrackSelectedAutomationParameterId (trackId);

    if (id && id->isValid())
        return id;

    return std::nullopt;
}

std::optional<ParameterId> AutomationCurveAdapter::parseParameterId (const juce::String& text)
{
    auto id = ParameterId::fromString (text);

    if (id && id->isValid())
        return id;

    return std::nullopt;
}

//==============================================================================
bool AutomationCurveAdapter::isEditingEnabled() const
{
    return edit.getEditState().getTrackSelectedDisplayMode (trackId) == TrackContentTypeStore::automationDisplayModeId();
}

// Returns no series while the track shows something else or has no valid selected parameter,
// otherwise exactly one. The result is a copy of the cached series, so a caller may keep it after
// the cache is reset.
std::vector<CurveEditorAdapter::Series> AutomationCurveAdapter::getVisibleSeries() const
{
    if (! isEditingEnabled())
        return {};

    const auto id = getSelectedParameterId();

    if (! id)
        return {};

    // Without a provider the lane is an empty rectangle, and the mapper is then built for a width
    // of zero.
    const auto bounds = laneBoundsProvider ? laneBoundsProvider() : juce::Rectangle<float>();
    const ViewRangeMapper mapper (edit, bounds.getWidth());

    // The test for an empty cache must come first, since the other comparisons dereference it.
    // Scrolling or zooming changes the mapper's start or end sample and resizing changes the
    // bounds, so each of these forces a rebuild.
    if (! cachedSeries || cachedSeries->id != *id || cachedSeries->bounds != bounds
        || cachedSeries->viewStart != mapper.getViewStartSample() || cachedSeries->viewEnd != mapper.getViewEndSample())
    {
        // The lane's real points in view are what is picked, dragged and made into segments;
        // a dense lane is thinned for drawing only.
        Series series;
        series.seriesId = id->toString();
        series.bounds = bounds;
        series.points = toCurvePoints (CurvePointThinning::inView (edit.getAutomationManager().getAutomationLane (*id), mapper));
        series.editablePoints = series.points;
        if (CurvePointThinning::isDense (series.points.size(), mapper))
            series.drawPoints = CurvePointThinning::thinForDrawing (series.points.get(), mapper);
        cachedSeries = CachedSeries {*id, bounds, mapper.getViewStartSample(), mapper.getViewEndSample(), std::move (series)};
    }

    return {cachedSeries->series};
}

// The sample is not looked at: true means the lane accepts deletions, not that a point exists
// there.
bool AutomationCurveAdapter::canDeletePoint (const juce::String& seriesId, int64_t) const
{
    return isEditingEnabled() && parseParameterId (seriesId).has_value();
}

// The id is tested before the command runs, so an id that does not parse returns false and opens
// no transaction.
bool AutomationCurveAdapter::deletePoint (const juce::String& seriesId, int64_t sample)
{
    const auto id = parseParameterId (seriesId);
    return id && deleteCommand.deleteAutomationPoint (*id, sample, Edit::TransactionMode::NewTransaction);
}

// NaN and infinity are refused here because neither could be placed on a curve. A finite value is
// not checked against the parameter's range.
bool AutomationCurveAdapter::canInsertPoint (const juce::String& seriesId, int64_t sample, float value) const
{
    return std::isfinite (value) && sample >= 0 && isEditingEnabled() && parseParameterId (seriesId).has_value();
}

bool AutomationCurveAdapter::insertPoint (const juce::String& seriesId, int64_t sample, float value)
{
    const auto id = parseParameterId (seriesId);
    return id && insertCommand.insertAutomationPoint (*id, sample, value, Edit::TransactionMode::NewTransaction);
}

bool AutomationCurveAdapter::canMovePoint (const juce::String& seriesId, int64_t fromSample, int64_t toSample,
                                           float value) const
{
    return std::isfinite (value) && fromSample >= 0 && toSample >= 0 && isEditingEnabled()
           && parseParameterId (seriesId).has_value();
}

bool AutomationCurveAdapter::movePoint (const juce::String& seriesId, int64_t fromSample, int64_t toSample, float value)
{
    const auto id = parseParameterId (seriesId);
    return id && moveCommand.moveAutomationPoint (*id, fromSample, toSample, value);
}

// A segment without an end sample is accepted. With one, the end must lie after the start: start
// 100 with end 100 is refused, with end 101 it passes.
bool AutomationCurveAdapter::canMoveSegment (const juce::String& seriesId, int64_t startSample,
                                             std::optional<int64_t> endSample, float valueDelta) const
{
    return startSample >= 0 && isEditingEnabled() && ! (endSample && startSample >= *endSample)
           && std::isfinite (valueDelta) && parseParameterId (seriesId).has_value();
}

bool AutomationCurveAdapter::moveSegment (const juce::String& seriesId, int64_t startSample,
                                          std::optional<int64_t> endSample, float valueDelta)
{
    const auto id = parseParameterId (seriesId);
    return id && segmentCommand.moveSegmentValue (*id, startSample, endSample, valueDelta);
}

//==============================================================================
std::optional<juce::Rectangle<float>> AutomationCurveAdapter::getPreviewHandle() const
{
    if (! isEditingEnabled() || ! selectionManager.isSelected (trackId))
        return std::nullopt;

    const auto range = edit.getEditState().getSelectionRange();

    if (! range)
        return std::nullopt;

    const auto lane = laneBoundsProvider ? laneBoundsProvider() : juce::Rectangle<float>();
    const ViewRangeMapper mapper (edit, lane.getWidth());
    return CurveEditorPreviewHandle::buildTimeSelectionHandle (mapper, range->start, range->end, lane);
}

// Two selected tracks may show the same parameter. Keeping its id once prevents the offset from
// being listed twice for one lane.
std::vector<ParameterId> AutomationCurveAdapter::collectSelectedAutomationParameterIds() const
{
    std::vector<ParameterId> ids;

    for (const auto& selectedTrackId : selectionManager.getSelectedAutomationViewTrackIds())
    {
        const auto id = edit.getEditState().getTrackSelectedAutomationParameterId (selectedTrackId);

        if (! id || ! id->isValid())
            continue;

        if (std::none_of (ids.begin(), ids.end(), [&] (const ParameterId& known) { return known.toString() == id->toString(); }))
            ids.push_back (*id);
    }

    return ids;
}

// The operation covers the selected tracks in automation view, so it can name parameters that this
// adapter's own lane does not show.
std::optional<CurveEditorAdapter::PreviewOperation> AutomationCurveAdapter::getPreviewOperation() const
{
    const auto range = edit.getEditState().getSelectionRange();

    if (! range || range->start >= range->end)
        return std::nullopt;

    const auto ids = collectSelectedAutomationParameterIds();

    if (ids.empty())
        return std::nullopt;

    PreviewOperation operation;
    operation.kind = PreviewOperation::Kind::RangeOffset;

    for (const auto& id : ids)
        operation.seriesIds.push_back (id.toString());

    operation.startSample = range->start;
    operation.endSample = range->end;
    return operation;
}

// Converts a vertical drag into a value change: 4 pixels of the height are left out, and the rest
// spans the full 0 to 1 range. A lane 104 pixels high gives 1 / 100 = 0.01 per pixel; one of 4
// pixels or less gives 0, which avoids a division by zero.
float AutomationCurveAdapter::getPreviewNormalizedUnitsPerPixel (const PreviewOperation& operation) const
{
    if (operation.kind != PreviewOperation::Kind::RangeOffset)
        return 0.0f;

    const auto lane = laneBoundsProvider ? laneBoundsProvider() : juce::Rectangle<float>();
    const auto usable = std::max (lane.getHeight() - 4.0f, 0.0f);
    return usable > 0.0f ? 1.0f / usable : 0.0f;
}

// One series id that parses is enough; commitRangeOffset drops those that do not.
bool AutomationCurveAdapter::canStartPreview (const PreviewOperation& operation) const
{
    return isEditingEnabled() && operation.kind == PreviewOperation::Kind::RangeOffset
           && operation.startSample < operation.endSample
           && std::any_of (operation.seriesIds.begin(), operation.seriesIds.end(),
                           [] (const juce::String& text) { return parseParameterId (text).has_value(); });
}

// The new session is built aside and stored only once it has base points, so a refused call leaves
// an earlier session as it was.
bool AutomationCurveAdapter::beginPreview (const PreviewOperation& operation)
{
    if (! canStartPreview (operation))
        return false;

    ActivePreviewSession next;
    next.operation = operation;

    // The whole lane, not only its part in view: the preview pins the values at the range's
    // edges, which may lie outside the view.
    const auto visible = getVisibleSeries();

    // Only series visible in this lane get base points, hence a preview. The operation is kept
    // whole, so the commit still reaches the parameters of the other selected tracks.
    for (const auto& seriesId : operation.seriesIds)
        for (const auto& series : visible)
            if (series.seriesId == seriesId)
                if (const auto id = parseParameterId (seriesId))
                    next.basePoints[seriesId] = toCurvePoints (edit.getAutomationManager().getAutomationLane (*id));

    if (next.basePoints.empty())
        return false;

    // The session must be stored before publishing, because publishPreview reads it. The first
    // preview has an offset of 0.
    session = std::move (next);
    publishPreview();
    return true;
}

void AutomationCurveAdapter::updatePreview (const PreviewState& state)
{
    if (! session)
        return;

    // The offset is the total since the drag began, not a step: 0.1 followed by 0.3 previews the
    // base points offset by 0.3, not 0.4.
    session->offset = state.valueOffset;
    publishPreview();
}

bool AutomationCurveAdapter::commitPreview()
{
    if (! session)
        return false;

    // The session is taken out and the preview cleared before the commit runs, so anything that
    // reacts to the lane change finds no active preview.
    const auto finished = std::move (*session);
    session.reset();
    previewStore.clear();

    // A drag that ends where it began, within one millionth, changes nothing and adds no undo
    // step. The preview is gone by then, although the result is false.
    if (std::abs (finished.offset) <= 1.0e-6f)
        return false;

    return commitRangeOffset (finished.operation, finished.offset);
}

void AutomationCurveAdapter::cancelPreview()
{
    session.reset();
    previewStore.clear();
}

std::optional<std::vector<CurveEditorHitTest::Point>>
AutomationCurveAdapter::getPreviewRenderPoints (const juce::String& seriesId) const
{
    return previewStore.getPreviewPoints (seriesId);
}

//==============================================================================
void AutomationCurveAdapter::publishPreview()
{
    // Requires a session; both callers make sure of it. Every series is rebuilt from its untouched
    // base points, so repeated updates do not accumulate rounding or limiting.
    CurveEditorPreviewStore::PreviewMap previews;

    for (const auto& [seriesId, base] : session->basePoints)
        previews[seriesId] = buildRangeOffsetPreviewPoints (seriesId, session->operation.startSample,
                                                            session->operation.endSample, session->offset, base);

    previewStore.setPreviewPoints (std::move (previews));
}

std::vector<CurveEditorHitTest::Point>
AutomationCurveAdapter::buildRangeOffsetPreviewPoints (const juce::String& seriesId, int64_t start, int64_t end,
                                                       float offset,
                                                       const std::vector<CurveEditorHitTest::Point>& base) const
{
    const auto id = parseParameterId (seriesId);

    if (! id)
        return {};

    const auto definition = edit.getParameterStore().findParameter (*id);

    // Without a definition the offset rule cannot be applied, so the curve is shown unchanged.
    if (! definition)
        return base;

    std::vector<Automation::Point> points;
    // Leaves room for two more points than the base, so that pinning the range's two edges need
    // not reallocate.
    points.reserve (base.size() + 2);

    for (const auto& point : base)
        points.push_back ({(juce::int64) point.sample, point.value});

    // The same rule the commit applies, so the preview shows exactly what will be stored.
    OffsetAutomationPointsInRangeAction::applyOffsetToPointsInRange (*definition, start, end, offset, points);
    return toCurvePoints (points);
}

// Resolves the operation's series ids and hands them to one command call, so all the lanes change
// in a single new transaction. Ids that do not parse are skipped and a repeated one is passed
// once, since a second pass would offset its lane again.
bool AutomationCurveAdapter::commitRangeOffset (const PreviewOperation& operation, float offset)
{
    std::vector<ParameterId> ids;

    for (const auto& text : operation.seriesIds)
    {
        const auto id = parseParameterId (text);

        if (id && std::none_of (ids.begin(), ids.end(), [&] (const ParameterId& known) { return known.toString() == text; }))
            ids.push_back (*id);
    }

    return offsetCommand.run (ids, operation.startSample, operation.endSample, offset,
                              Edit::TransactionMode::NewTransaction);
}
