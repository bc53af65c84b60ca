/*
 * Presents the clip gain envelopes of a track lane to a curve editor as series, and carries the
 * editor's changes back as undoable commands. A series id made in getVisibleSeries returns with
 * each call and is resolved again to a clip, so no clip pointer is kept between calls. The can...
 * methods judge a point edit, and their counterparts run the matching command. A range offset goes
 * from getPreviewOperation through beginPreview and updatePreview to commitPreview or
 * cancelPreview; until the commit it changes only copies of envelopes. The session and the points
 * in the preview store belong together, so both endings drop both.
 */
#include "Gui/Components/Track/AudioClip/ClipGainCurveAdapter.h"

#include "Automation/ClipGainActions.h"
#include "Automation/ClipGainPointActions.h"
#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Common/ui/CurveEditorPreviewHandle.h"
#include "Gui/Components/Common/ui/CurveEditorPreviewStore.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Model/AudioClip.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/TrackContentTypeStore.h"

#include <cmath>
#include <utility>

namespace
{
// A commit whose offset stays within this changes nothing audible and leaves no undo step.
constexpr float commitEpsilon = 1.0e-6f;

// The end is exclusive: a clip over [1000, 2000) takes samples 1000 and 1999 but not 2000.
bool isInsideClip (const AudioClip& clip, int64_t sample)
{
    return sample >= clip.getSessionStartSample() && sample < clip.getSessionEndSample();
}

/** The envelope restricted to the clip, with its boundary points, in session samples. */
std::vector<CurveEditorHitTest::Point> renderablePoints (const ClipGainEnvelope& envelope, int64_t clipStart,
                                                         int64_t clipEnd)
{
    std::vector<CurveEditorHitTest::Point> result;
    if (clipStart >= clipEnd)
        return result;

    // Held by value because the trimmed envelope is a temporary that is gone after this statement.
    const auto points = envelope.trimmedCopy (clipStart, clipEnd).getPoints();
    result.reserve (points.size());
    for (const auto& point : points)
        result.push_back ({point.offset, point.value});
    return result;
}

// The stored envelope of a clip; the overload above also serves preview copies, which no clip
// owns.
std::vector<CurveEditorHitTest::Point> renderablePoints (const AudioClip& clip)
{
    return renderablePoints (clip.getClipGainEnvelope(), clip.getSessionStartSample(), clip.getSessionEndSample());
}

// The commands take a list of targets, so an edit of a single clip wraps its target here.
std::vector<ClipGainTarget> oneTarget (const ClipGainTarget& target)
{
    return {target};
}
} // namespace

// The views are held by reference, not copied, so a view added to or removed from the lane later
// counts from the next call on.
ClipGainCurveAdapter::ClipGainCurveAdapter (Edit& editToUse, CurveEditorPreviewStore& store, juce::String track,
                                            BoundsProvider bounds, const ClipViews& views)
    : edit (editToUse), previewStore (store), trackId (std::move (track)), boundsProvider (std::move (bounds)),
      clipViews (views), deleteCommand (editToUse), insertCommand (editToUse), moveCommand (editToUse),
      segmentCommand (editToUse), offsetCommand (editToUse)
{
}

ClipGainCurveAdapter::~ClipGainCurveAdapter() = default;

std::optional<ClipGainTarget> ClipGainCurveAdapter::parseTarget (const juce::String& seriesId)
{
    const auto separator = seriesId.indexOf ("::");
    // Covers a missing separator (-1) and an empty track part (0). "t1::c1" gives 2, hence track
    // "t1" and clip "c1"; "a::b::c" gives track "a" and clip "b::c", so a track id must not
    // contain "::" itself.
    if (separator <= 0)
        return std::nullopt;

    ClipGainTarget target;
    target.trackId = seriesId.substring (0, separator);
    target.clipId = seriesId.substring (separator + 2);
    if (target.trackId.isEmpty() || target.clipId.isEmpty())
        return std::nullopt;
    return target;
}

// Looks in the edit rather than in the clip views, and afresh at each call, so an id whose clip
// has gone is noticed. Null also stands for a malformed id.
const AudioClip* ClipGainCurveAdapter::findClip (const juce::String& seriesId) const
{
    const auto target = parseTarget (seriesId);
    if (! target.has_value())
        return nullptr;
    return ClipGainActions::findClipByTarget (std::as_const (edit), *target);
}

std::vector<ClipGainTarget> ClipGainCurveAdapter::collectRangeOffsetTargets (int64_t start, int64_t end) const
{
    std::vector<ClipGainTarget> targets;
    if (start >= end)
        return targets;

    for (const auto& view : clipViews)
    {
        if (view == nullptr)
            continue;
        const auto& clip = view->getClip();
        // Touching is not overlapping: for the range [200, 300) a clip over [100, 200) is left
        // out, while one over [100, 201) is taken.
        if (clip.getSessionStartSample() < end && clip.getSessionEndSample() > start)
            targets.push_back ({clip.getId(), trackId});
    }
    return targets;
}

//==============================================================================
bool ClipGainCurveAdapter::isEditingEnabled() const
{
    // Both conditions must hold: the track shows its content display mode and its clip gain is
    // switched visible. Otherwise there are no series, no handle and no new preview.
    const auto& state = edit.getEditState();
    return state.getTrackSelectedDisplayMode (trackId) == TrackContentTypeStore::contentDisplayModeId() &&
           state.isClipGainVisible (trackId);
}

std::vector<CurveEditorAdapter::Series> ClipGainCurveAdapter::getVisibleSeries() const
{
    std::vector<Series> result;
    if (! isEditingEnabled())
        return result;

    result.reserve (clipViews.size());
    for (const auto& view : clipViews)
    {
        if (view == nullptr)
            continue;

        const auto& clip = view->getClip();
        Series series;
        series.seriesId = ClipGainTarget {clip.getId(), trackId}.toKey();
        // The layout is in the clip view's own coordinates; adding the view's position moves it
        // into those of its parent, where the series of all clips share one space.
        series.bounds = view->getContentLayout().waveformBounds + view->getPosition().toFloat();
        series.points = renderablePoints (clip);
        // Sized once: the editor asks for every series at every pointer event.
        const auto envelopePoints = clip.getClipGainEnvelope().getPoints();
        // Only points stored in the envelope and lying inside the clip can be edited. The drawn
        // points above may also hold boundary points made by the trimming, which have no stored
        // point behind them.
        std::vector<CurveEditorHitTest::Point> editable;
        editable.reserve (envelopePoints.size());
        for (const auto& point : envelopePoints)
            if (isInsideClip (clip, point.offset))
                editable.push_back ({point.offset, point.value});
        series.editablePoints = std::move (editable);
        // The last sample that still belongs to the clip, since the session end is exclusive: 1999
        // for [1000, 2000). A point placed there still passes isInsideClip.
        series.endSample = clip.getSessionEndSample() - 1;
        result.push_back (std::move (series));
    }
    return result;
}

//==============================================================================
bool ClipGainCurveAdapter::canDeletePoint (const juce::String& seriesId, int64_t sample) const
{
    // Tests the clip and its range only, not whether a point exists at the sample.
    const auto* clip = findClip (seriesId);
    return clip != nullptr && isInsideClip (*clip, sample);
}

bool ClipGainCurveAdapter::deletePoint (const juce::String& seriesId, int64_t sample)
{
    // Checks only that the id still names a clip; the range test is in canDeletePoint. The other
    // edits below divide the work with their can... methods in the same way.
    const auto target = parseTarget (seriesId);
    if (! target.has_value() || findClip (seriesId) == nullptr)
        return false;
    return deleteCommand.run (oneTarget (*target), sample, Edit::TransactionMode::NewTransaction);
}

bool ClipGainCurveAdapter::canInsertPoint (const juce::String& seriesId, int64_t sample, float value) const
{
    const auto* clip = findClip (seriesId);
    // NaN and infinity are refused here; a finite value passes whatever its size.
    return clip != nullptr && std::isfinite (value) && isInsideClip (*clip, sample);
}

bool ClipGainCurveAdapter::insertPoint (const juce::String& seriesId, int64_t sample, float value)
{
    const auto target = parseTarget (seriesId);
    if (! target.has_value() || findClip (seriesId) == nullptr)
        return false;
    return insertCommand.run (oneTarget (*target), sample, value, Edit::TransactionMode::NewTransaction);
}

bool ClipGainCurveAdapter::canMovePoint (const juce::String& seriesId, int64_t fromSample, int64_t toSample,
                                         float value) const
{
    const auto* clip = findClip (seriesId);
    // Both the old and the new position must lie in the clip, so a point cannot be dragged across
    // a clip edge.
    return clip != nullptr && std::isfinite (value) && isInsideClip (*clip, fromSample) &&
           isInsideClip (*clip, toSample);
}

bool ClipGainCurveAdapter::movePoint (const juce::String& seriesId, int64_t fromSample, int64_t toSample, float value)
{
    const auto target = parseTarget (seriesId);
    if (! target.has_value() || findClip (seriesId) == nullptr)
        return false;
    return moveCommand.run (oneTarget (*target), fromSample, toSample, value, Edit::TransactionMode::NewTransaction);
}

bool ClipGainCurveAdapter::canMoveSegment (const juce::String& seriesId, int64_t startSample,
                                           std::optional<int64_t> endSample, float valueDelta) const
{
    const auto* clip = findClip (seriesId);
    if (clip == nullptr || ! std::isfinite (valueDelta) || ! isInsideClip (*clip, startSample))
        return false;
    // Without an end sample the start alone decides. With one, it must lie after the start and
    // before the clip end: for a clip over [1000, 2000) and start 1500, 1999 passes while 1500 and
    // 2000 fail.
    return ! endSample.has_value() || (*endSample > startSample && *endSample < clip->getSessionEndSample());
}

bool ClipGainCurveAdapter::moveSegment (const juce::String& seriesId, int64_t startSample,
                                        std::optional<int64_t> endSample, float valueDelta)
{
    const auto target = parseTarget (seriesId);
    if (! target.has_value() || findClip (seriesId) == nullptr)
        return false;
    return segmentCommand.run (oneTarget (*target), startSample, endSample, valueDelta,
                               Edit::TransactionMode::NewTransaction);
}

//==============================================================================
std::optional<juce::Rectangle<float>> ClipGainCurveAdapter::getPreviewHandle() const
{
    if (! isEditingEnabled())
        return std::nullopt;

    const auto selection = edit.getEditState().getSelectionRange();
    // An empty or reversed selection is caught here too, because it yields no targets.
    if (! selection.has_value() || getVisibleSeries().empty() ||
        collectRangeOffsetTargets (selection->start, selection->end).empty())
        return std::nullopt;

    // Without a provider the bounds are empty and the mapper gets a width of 0.
    const auto bounds = boundsProvider != nullptr ? boundsProvider() : juce::Rectangle<float>();
    const ViewRangeMapper mapper (edit, bounds.getWidth());
    return CurveEditorPreviewHandle::buildTimeSelectionHandle (mapper, selection->start, selection->end, bounds);
}

std::optional<CurveEditorAdapter::PreviewOperation> ClipGainCurveAdapter::getPreviewOperation() const
{
    const auto selection = edit.getEditState().getSelectionRange();
    if (! selection.has_value() || selection->start >= selection->end)
        return std::nullopt;

    const auto targets = collectRangeOffsetTargets (selection->start, selection->end);
    if (targets.empty())
        return std::nullopt;

    PreviewOperation operation;
    operation.kind = PreviewOperation::Kind::RangeOffset;
    // The range stays the whole selection, even where it reaches past a clip;
    // buildRangeOffsetPreviewPoints cuts it to each clip.
    operation.startSample = selection->start;
    operation.endSample = selection->end;
    for (const auto& target : targets)
        operation.seriesIds.push_back (target.toKey());
    return operation;
}

float ClipGainCurveAdapter::getPreviewNormalizedUnitsPerPixel (const PreviewOperation& operation) const
{
    if (operation.kind != PreviewOperation::Kind::RangeOffset)
        return 0.0f;

    // The first series sets the scale for the whole operation, so one drag distance means the same
    // offset for all clips, even if their heights differ.
    const auto series = getVisibleSeries();
    if (series.empty())
        return 0.0f;

    // Dragging the handle by the usable height of a clip's curve area moves values by 1.
    const auto usable = std::max (series.front().bounds.getHeight() - 4.0f, 0.0f);
    // A height of 104 leaves 100 usable pixels, so each pixel is worth 0.01. At 4 or less the
    // result is 0, which avoids a division by zero.
    return usable > 0.0f ? 1.0f / usable : 0.0f;
}

bool ClipGainCurveAdapter::canStartPreview (const PreviewOperation& operation) const
{
    if (! isEditingEnabled() || operation.kind != PreviewOperation::Kind::RangeOffset ||
        operation.startSample >= operation.endSample)
        return false;

    // One clip that still exists is enough; beginPreview skips the others.
    for (const auto& seriesId : operation.seriesIds)
        if (findClip (seriesId) != nullptr)
            return true;
    return false;
}

bool ClipGainCurveAdapter::beginPreview (const PreviewOperation& operation)
{
    if (! canStartPreview (operation))
        return false;

    // Built aside first, so that a refused start leaves a running session as it was.
    ActivePreviewSession started;
    started.operation = operation;
    for (const auto& seriesId : operation.seriesIds)
        if (const auto* clip = findClip (seriesId))
            started.originalEnvelopes.try_emplace (seriesId, clip->getClipGainEnvelope());

    if (started.originalEnvelopes.empty())
        return false;

    // From here the offset is 0, so the first published points show the captured envelopes
    // unshifted.
    session = std::move (started);
    publishPreview();
    return true;
}

void ClipGainCurveAdapter::updatePreview (const PreviewState& state)
{
    if (! session.has_value())
        return;

    // Replaces the previous offset: 0.1 followed by 0.15 previews 0.15, not 0.25.
    session->valueOffset = state.valueOffset;
    publishPreview();
}

bool ClipGainCurveAdapter::commitPreview()
{
    if (! session.has_value())
        return false;

    // The session is taken out and the store cleared before the command runs, so the preview ends
    // whether or not an edit follows. The reset is needed because moving the value out leaves the
    // optional engaged.
    const auto ended = std::move (*session);
    session.reset();
    previewStore.clear();

    if (! std::isfinite (ended.valueOffset) || std::abs (ended.valueOffset) <= commitEpsilon)
        return false;

    // Built from the operation's ids rather than the captured map, which has no defined order. All
    // targets go into one run, so the offset of several clips is undone together.
    std::vector<ClipGainTarget> targets;
    for (const auto& seriesId : ended.operation.seriesIds)
        if (const auto target = parseTarget (seriesId))
            targets.push_back (*target);

    return offsetCommand.run (targets, ended.operation.startSample, ended.operation.endSample, ended.valueOffset,
                              Edit::TransactionMode::NewTransaction);
}

void ClipGainCurveAdapter::cancelPreview()
{
    // No envelope needs restoring, as the preview worked on copies. The store is cleared even when
    // no session runs.
    session.reset();
    previewStore.clear();
}

std::optional<std::vector<CurveEditorHitTest::Point>>
ClipGainCurveAdapter::getPreviewRenderPoints (const juce::String& seriesId) const
{
    // Reads the shared store, not the session, so what is returned is whatever was published there
    // for this id.
    return previewStore.getPreviewPoints (seriesId);
}

//==============================================================================
void ClipGainCurveAdapter::publishPreview()
{
    CurveEditorPreviewStore::PreviewMap previews;
    // Needs a running session, since an empty optional must not be dereferenced; beginPreview and
    // updatePreview both make sure of it.
    const auto& operation = session->operation;
    for (const auto& [seriesId, captured] : session->originalEnvelopes)
    {
        // A clip deleted since the preview began drops out of it.
        if (findClip (seriesId) == nullptr)
            continue;
        previews[seriesId] = buildRangeOffsetPreviewPoints (seriesId, operation.startSample, operation.endSample,
                                                            session->valueOffset, captured);
    }
    previewStore.setPreviewPoints (std::move (previews));
}

std::vector<CurveEditorHitTest::Point>
ClipGainCurveAdapter::buildRangeOffsetPreviewPoints (const juce::String& seriesId, int64_t start, int64_t end,
                                                     float offset, const ClipGainEnvelope& captured) const
{
    const auto* clip = findClip (seriesId);
    if (clip == nullptr)
        return {};

    const auto clipStart = clip->getSessionStartSample();
    const auto clipEnd = clip->getSessionEndSample();
    // Cuts the selection to the clip: [1500, 3000) over a clip at [1000, 2000) becomes [1500,
    // 2000). The clip edges are read now, while the envelope dates from the start of the preview.
    const auto lo = std::max (clipStart, start);
    const auto hi = std::min (clipEnd, end);
    // Nothing of the clip lies in the range, so its stored curve is shown unchanged.
    if (lo >= hi)
        return renderablePoints (*clip);

    // The captured envelope must stay untouched, because the next update starts from it again. The
    // shift uses the offset action's own function, so the arithmetic is not repeated here.
    auto copy = captured;
    OffsetClipGainPointsInRangeAction::applyOffsetToEnvelope (copy, lo, hi, offset, clipStart, clipEnd);
    return renderablePoints (copy, clipStart, clipEnd);
}
