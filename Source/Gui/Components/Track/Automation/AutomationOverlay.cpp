/*
 * Joins a curve adapter, a curve editor and an overlay controller into one JUCE component for a
 * track lane. Input callbacks go straight to the controller, which shares the editor and, through
 * it, the adapter's view of the selected parameter. Painting lets the controller draw the curve
 * first, then lays the automation manager's preview points over it, thinned for the current view.
 * Lane changes arrive through the manager's listener interface and invalidate the adapter's series
 * before the repaint.
 */
#include "Gui/Components/Track/Automation/AutomationOverlay.h"

#include "Audio/Transport.h"
#include "Automation/AutomationCurveMath.h"
#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/CurvePointThinning.h"
#include "Model/Edit.h"
#include "Model/TrackContentTypeStore.h"

#include <utility>

// The initialisers depend on the member order in the header: trackId is filled before the adapter
// takes it, the adapter exists before the editor, and the editor before the controller. The
// adapter gets the member trackId, because id has been moved from by then.
AutomationOverlay::AutomationOverlay (Edit& e, SelectionManager& selection, juce::String id)
    : edit (e), selectionManager (selection), trackId (std::move (id)),
      adapter (edit, selectionManager, trackId, [this] { return getLocalBounds().toFloat(); }),
      editor (adapter, makePolicy(),
              CurveEditor::Callbacks {[this] (const juce::MouseCursor& cursor) { setMouseCursor (cursor); },
                                      [this] { repaint(); }}),
      controller (edit, *this, editor, [this] { return isAutomationDisplayModeEnabled(); }), style (makeStyle())
{
    setOpaque (false);
    // The overlay takes clicks itself and its child components do not; hitTest then narrows this
    // to what the controller claims.
    setInterceptsMouseClicks (true, false);
    edit.getAutomationManager().addListener (this);
}

AutomationOverlay::~AutomationOverlay()
{
    // Done in the body, while the controller, editor and adapter are all still alive; they are
    // destroyed only after it.
    controller.cancelActiveInteraction();
    edit.getAutomationManager().removeListener (this);
}

std::optional<ParameterId> AutomationOverlay::getSelectedParameterId() const
{
    return adapter.getSelectedParameterId();
}

bool AutomationOverlay::isAutomationDisplayModeEnabled() const
{
    // Read from the edit state on each call, so no copy of the mode has to be kept in step here.
    return edit.getEditState().getTrackSelectedDisplayMode (trackId) == TrackContentTypeStore::automationDisplayModeId();
}

CurveEditorPolicy AutomationOverlay::makePolicy()
{
    CurveEditorPolicy policy;
    policy.allowOpenEndSegment = true;
    policy.allowInsertOnOpenEndSegment = true;
    policy.clampPointDragXToSeries = false;
    policy.clampPointDragYToSeries = false;
    policy.insertedPointDragSpansSeries = false;
    policy.limitOpenEndInsertToLastPoint = false;
    policy.protectAnchorPoint = true;
    policy.anchorSample = 0;
    // Same value as pointRadius in makeStyle. The hit radius below is larger, 5 against 3, so a
    // point can be grabbed slightly outside its drawn dot.
    policy.pointRadius = 3.0f;
    policy.pointHitRadius = 5.0f;
    policy.segmentHitTolerance = 5.0f;
    policy.insertExtraTolerance = 5.0f;
    policy.minPointDragRoom = 5.0f;
    policy.previewHandleHitPadding = 4.0f;
    policy.previewCommitEpsilon = 1.0e-6f;
    return policy;
}

CurveEditorRenderer::Style AutomationOverlay::makeStyle()
{
    const juce::Colour accent (0xffd7a256);
    CurveEditorRenderer::Style result;
    result.lineColour = accent.withAlpha (0.8f);
    result.pointFillColour = juce::Colour (0xffffffff);
    result.pointOutlineColour = accent;
    result.lineThickness = 1.5f;
    result.pointRadius = 3.0f;
    result.handleColour = accent;
    result.hoverPointFillColour = juce::Colour (0xff8e8694);
    result.hoverPointOutlineColour = accent;
    return result;
}

//==============================================================================
bool AutomationOverlay::hitTest (int x, int y)
{
    return controller.hitTest (x, y);
}

void AutomationOverlay::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("AutomationOverlay", *this, g);

    // When the controller is not ready nothing is drawn, and an interaction still open is
    // cancelled so that it cannot go on against an unpainted lane.
    if (! controller.isReady())
    {
        controller.cancelActiveInteraction();
        return;
    }

    const auto mapper = controller.getMapper();

    if (! mapper)
        return;

    controller.paint (g, style);

    const auto id = getSelectedParameterId();

    if (! id)
        return;

    const auto transport = edit.getTransport();

    // Without a transport the curve is already drawn; only the preview layer is left out.
    if (transport == nullptr)
        return;

    const auto position = (int64_t) transport->position.load();
    // With a view end of 48000, a position of 60000 becomes 48000 and a negative one becomes 0.
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    const auto playhead = std::clamp<int64_t> (position, 0, std::max<int64_t> (0, mapper->getViewEndSample()));

    // Only what the view shows, a few vertices per pixel column: the same picture.
    const auto& manager = edit.getAutomationManager();
    // Thinned where it is stored: a long preview is not copied on every paint.
    AutomationLaneView preview;
    manager.readLanePreview (*id, [&preview, &view = *mapper] (const std::vector<Automation::Point>& points)
                             { preview.points = CurvePointThinning::thinForDrawing (points, view); });
    // Clamping after the thinning touches only the points that were kept.
    for (auto& point : preview.points)
        point.value = AutomationCurveMath::clampNormalized (point.value);
    std::vector<AutomationLaneView> segments;

    // Each completed segment becomes a view of its own, so the end of one is not joined to the
    // start of the next.
    for (const auto& points : manager.getLaneCompletedTouchPreviewSegments (*id))
        segments.push_back ({CurvePointThinning::thinForDrawing (points, *mapper)});

    if (preview.points.empty() && segments.empty())
        return;

    PreviewLaneDrawStrategy::draw (g, getLocalBounds().toFloat(), *mapper, preview, playhead, segments);
}

void AutomationOverlay::mouseMove (const juce::MouseEvent& event) { controller.mouseMove (event); }
void AutomationOverlay::mouseEnter (const juce::MouseEvent& event) { controller.mouseEnter (event); }
void AutomationOverlay::mouseExit (const juce::MouseEvent& event) { controller.mouseExit (event); }
void AutomationOverlay::mouseDown (const juce::MouseEvent& event) { controller.mouseDown (event); }
void AutomationOverlay::mouseDrag (const juce::MouseEvent& event) { controller.mouseDrag (event); }
void AutomationOverlay::mouseUp (const juce::MouseEvent& event) { controller.mouseUp (event); }
void AutomationOverlay::modifierKeysChanged (const juce::ModifierKeys& modifiers) { controller.modifierKeysChanged (modifiers); }
void AutomationOverlay::visibilityChanged() { controller.visibilityChanged(); }
// The result tells JUCE whether the key was used; on false it is offered to the parent components.
bool AutomationOverlay::keyPressed (const juce::KeyPress& key) { return controller.keyPressed (key); }
// Losing focus drops a running gesture uncommitted, by the same call as the destructor.
void AutomationOverlay::focusLost (FocusChangeType) { controller.cancelActiveInteraction(); }

//==============================================================================
void AutomationOverlay::automationPreviewDataAvailabilityChanged (bool) {}

void AutomationOverlay::automationLaneChanged (const ParameterId& id)
{
    const auto selected = getSelectedParameterId();

    if (! selected || selected->ownerType != id.ownerType || selected->ownerId != id.ownerId || selected->key != id.key)
        return;

    // Invalidated even while the lane is hidden, so that switching back to it does not show old
    // points; only the repaint depends on the display mode.
    adapter.invalidateSeries();

    if (isAutomationDisplayModeEnabled())
        repaint();
}

//==============================================================================
const AutomationLaneRenderer::Style& PreviewLaneDrawStrategy::getStyle()
{
    static const AutomationLaneRenderer::Style previewStyle {juce::Colour (0xffe64553).withAlpha (0.8f),
                                                             juce::Colour (0xff1a171c), juce::Colour (0xffe64553),
                                                             1.5f, 0.0f};
    return previewStyle;
}

void PreviewLaneDrawStrategy::draw (juce::Graphics& g, juce::Rectangle<float> lane, const ViewRangeMapper& mapper,
                                    const AutomationLaneView& preview, std::optional<int64_t> playheadSample,
                                    const std::vector<AutomationLaneView>& completedSegments)
{
    const auto& previewStyle = getStyle();

    // A segment's own last sample stands in for the playhead: with points at 1000 and 5000 it is
    // drawn up to 5000 even when the playhead is at 3000. Empty segments are skipped because
    // back() needs at least one point.
    for (const auto& segment : completedSegments)
        if (! segment.points.empty())
            AutomationLaneRenderer::drawLaneWithStyle (g, lane, mapper, segment, previewStyle,
                                                       (int64_t) segment.points.back().sample);

    // Drawn last, so the running preview lies over the completed segments.
    AutomationLaneRenderer::drawLaneWithStyle (g, lane, mapper, preview, previewStyle, playheadSample);
}
