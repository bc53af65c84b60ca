/*
 * Connects the shared curve editor to the gain curves of one lane's clips. The adapter supplies
 * the series and cancels previews through the shared store, the editor applies the policy set
 * here, and the controller turns component callbacks into gestures on that editor. Repaints come
 * from two sides: the editor's own callback, and the store when a changed series belongs to this
 * lane. The constructor and destructor pair the listener registration, with a running gesture
 * cancelled in between.
 */
#include "Gui/Components/Track/AudioClip/ClipGainOverlay.h"

#include "Debug/PaintProbe.h"

#include <utility>

// Members are built in the order the header declares them, so the adapter exists before the editor
// that refers to it, and the editor before the controller. Reordering those declarations would
// hand out references to unbuilt objects. The lambdas capture this, which ties them to the
// overlay's address.
ClipGainOverlay::ClipGainOverlay (Edit& editToUse, CurveEditorPreviewStore& store, juce::String track,
                                  const ClipGainCurveAdapter::ClipViews& views)
    : edit (editToUse), previewStore (store), trackId (std::move (track)), clipViews (views),
      adapter (
          edit, previewStore, trackId, [this] { return getLocalBounds().toFloat(); }, clipViews),
      editor (adapter, makePolicy(),
              CurveEditor::Callbacks {[this] (const juce::MouseCursor& cursor) { setMouseCursor (cursor); },
                                      [this] { repaint(); }}),
      controller (edit, *this, editor, [this] { return adapter.isEditingEnabled(); }), style (makeStyle())
{
    setInterceptsMouseClicks (true, false);
    previewStore.addListener (this);
}

ClipGainOverlay::~ClipGainOverlay()
{
    // A running preview is cancelled through the adapter, which empties the shared store.
    controller.cancelActiveInteraction();
    // Unregistering comes after the cancel, while adapter, editor and controller still exist,
    // because members are destroyed only once this body has finished. Left registered, the store
    // would keep a pointer to a dead listener.
    previewStore.removeListener (this);
}

CurveEditorPolicy ClipGainOverlay::makePolicy()
{
    CurveEditorPolicy policy;
    policy.allowOpenEndSegment = false;
    policy.allowInsertOnOpenEndSegment = true;
    policy.clampPointDragXToSeries = true;
    policy.clampPointDragYToSeries = true;
    policy.insertedPointDragSpansSeries = true;
    policy.limitOpenEndInsertToLastPoint = true;
    policy.protectAnchorPoint = false;
    // An empty anchor goes with protectAnchorPoint being false: no sample position is singled out.
    policy.anchorSample.reset();
    policy.pointRadius = 3.0f;
    // Larger than the 2.5 radius that makeStyle gives the drawn points, so a point can be grabbed
    // slightly outside its marker.
    policy.pointHitRadius = 5.0f;
    policy.segmentHitTolerance = 5.0f;
    policy.insertExtraTolerance = 5.0f;
    policy.minPointDragRoom = 5.0f;
    policy.previewHandleHitPadding = 4.0f;
    policy.previewCommitEpsilon = 1.0e-6f;
    return policy;
}

CurveEditorRenderer::Style ClipGainOverlay::makeStyle()
{
    const juce::Colour accent (0xffd7a256);
    CurveEditorRenderer::Style result;
    result.lineColour = accent.withAlpha (0.85f);
    result.pointFillColour = juce::Colour (0xffffffff);
    result.pointOutlineColour = accent;
    result.lineThickness = 1.5f;
    result.pointRadius = 2.5f;
    result.handleColour = accent;
    result.hoverPointFillColour = juce::Colour (0xff8e8694);
    result.hoverPointOutlineColour = accent;
    return result;
}

//==============================================================================
bool ClipGainOverlay::hitTest (int x, int y)
{
    return controller.hitTest (x, y);
}

void ClipGainOverlay::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("ClipGainOverlay", *this, g);
    controller.paint (g, style);
}

void ClipGainOverlay::mouseMove (const juce::MouseEvent& event)
{
    controller.mouseMove (event);
}

void ClipGainOverlay::mouseEnter (const juce::MouseEvent& event)
{
    controller.mouseEnter (event);
}

void ClipGainOverlay::mouseExit (const juce::MouseEvent& event)
{
    controller.mouseExit (event);
}

void ClipGainOverlay::mouseDown (const juce::MouseEvent& event)
{
    controller.mouseDown (event);
}

void ClipGainOverlay::mouseDrag (const juce::MouseEvent& event)
{
    controller.mouseDrag (event);
}

void ClipGainOverlay::mouseUp (const juce::MouseEvent& event)
{
    controller.mouseUp (event);
}

void ClipGainOverlay::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    controller.modifierKeysChanged (modifiers);
}

void ClipGainOverlay::visibilityChanged()
{
    controller.visibilityChanged();
}

bool ClipGainOverlay::keyPressed (const juce::KeyPress& key)
{
    // The result tells JUCE whether the key was used; on false the key press goes on to the parent
    // components.
    return controller.keyPressed (key);
}

void ClipGainOverlay::focusLost (FocusChangeType)
{
    controller.cancelActiveInteraction();
}

//==============================================================================
void ClipGainOverlay::curveEditorPreviewStoreChanged (const CurveEditorPreviewStore::SeriesIdSet& changedSeriesIds)
{
    // The store is shared, so a change may concern other lanes only. One match is enough, since
    // repaint() covers the whole overlay.
    for (const auto& series : adapter.getVisibleSeries())
    {
        if (changedSeriesIds.count (series.seriesId) > 0)
        {
            repaint();
            return;
        }
    }
}
