/*
 * Runs one track's lane: it holds the clip views in a layer, lays the clip gain, automation and
 * blinking cursor components over it, and turns pointer gestures into undoable edits. Model and
 * selection changes arrive through listeners; a clip change is deferred and rebuilds the views,
 * while display and selection changes restyle the existing ones. Gestures of the views come back
 * through callbacks, feed a preview kept here, in the views or in the parent panel, and reach the
 * model as an undo action on release. The id index and the previews refer to the current views, so
 * a rebuild has to renew or drop them.
 */
#include "Gui/Components/Track/TrackContent.h"

#include "Automation/AutomationManager.h"
#include "Debug/DiagnosticLog.h"
#include "Debug/PaintProbe.h"
#include "Editing/ClipFadeTrimActions.h"
#include "Editing/ClipRangeActions.h"
#include "Editing/ClipSelectionManager.h"
#include "Editing/ClipTrimCommitPayloadResolver.h"
#include "Editing/FadeCrossfadeActions.h"
#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/AudioClip/ClipGainOverlay.h"
#include "Gui/Components/Track/Automation/AutomationOverlay.h"
#include "Gui/Components/Track/CursorLookController.h"
#include "Gui/Components/Track/ResolveClipCrossfadeData.h"
#include "Gui/Components/Track/TrackClipSelectionDelta.h"
#include "Gui/Components/Track/TrackContentBlinkCursorComponent.h"
#include "Gui/Components/Track/TrackContentClipLayer.h"
#include "Gui/Components/Track/TrackContentPanel.h"
#include "Model/AudioClip.h"
#include "Model/Edit.h"
#include "Model/TrackContentTypeStore.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace
{
const juce::Identifier hasSelectionRangeId ("hasSelectionRange");
const juce::Identifier selectionStartSampleId ("selectionStartSample");
const juce::Identifier selectionEndSampleId ("selectionEndSample");
const juce::Identifier selectedTrackDisplayModeId ("selectedTrackDisplayMode");
const juce::Identifier selectedAutomationParameterIdId ("selectedAutomationParameterId");
const juce::Identifier trackStateType ("TRACK");
const juce::Identifier trackIdId ("trackId");

constexpr auto kBlinkHalfPeriodMs = 350u;
const juce::Colour kAccentColour (0xffd7a256);


const ClipSelectionMutationContext kNoSourceContext {ClipSelectionChangeSource::unknown, 0};
} // namespace

//==============================================================================
TrackContent::TrackContent (Edit& e, SelectionManager& selection, ClipSelectionManager& clipSelection,
                            CurveEditorPreviewStore& store, std::shared_ptr<Track> t)
    : edit (e), selectionManager (selection), clipSelectionManager (clipSelection), previewStore (store),
      track (std::move (t)), audioTrack (std::dynamic_pointer_cast<AudioTrack> (track)),
      clipLayer (std::make_unique<TrackContentClipLayer>()), layout (e, *this), backgroundPainter (e, *this),
      selectionController (e, selection), clipFactory (e, selection, clipSelection), fadeTrimController (e),
      crossfadePainter()
{
    addAndMakeVisible (*clipLayer);

    blinkCursorComponent = std::make_unique<TrackContentBlinkCursorComponent>();
    blinkCursorComponent->setInterceptsMouseClicks (false, false);
    blinkCursorComponent->setOpaque (true);
    blinkCursorComponent->setVisible (false);
    addChildComponent (*blinkCursorComponent);

    automationOverlay = std::make_unique<AutomationOverlay> (edit, selectionManager, getTrackId());
    addAndMakeVisible (*automationOverlay);
    automationOverlay->setInterceptsMouseClicks (true, false);

    clipGainOverlay = std::make_unique<ClipGainOverlay> (edit, previewStore, getTrackId(), clipViews);
    addAndMakeVisible (*clipGainOverlay);
    clipGainOverlay->setInterceptsMouseClicks (true, false);

    if (audioTrack != nullptr)
    {
        audioTrack->removeListener (this);
        audioTrack->addListener (this);
        rebuildClipComponents();
    }

    edit.getEditState().getRoot().addListener (this);
    selectionManager.addListener (this);

    // Read directly because trackSelectionChanged acts on a difference alone: a track already
    // selected when its lane is made would otherwise wait for the next change to show it.
    if (track != nullptr)
        trackSelected = selectionManager.isSelected (track->getId());

    applyWaveformScale();
    // The mode has to be read before the visuals are set from it, and the selection is applied
    // once the views and their index exist.
    readDisplayModeState();
    updateDisplayModeVisuals();
    applySelectedClipState();
    updateBlinkCursorVisual();
}

TrackContent::~TrackContent()
{
    edit.getEditState().getRoot().removeListener (this);
    selectionManager.removeListener (this);
    if (audioTrack != nullptr)
        audioTrack->removeListener (this);
    // Comes after the listeners are removed, so that no late notification can queue another
    // rebuild for an object that is going away.
    cancelPendingUpdate();
}

juce::String TrackContent::getTrackId() const
{
    return track != nullptr ? track->getId() : juce::String();
}

void TrackContent::readDisplayModeState()
{
    const auto& state = edit.getEditState();
    automationMode = track != nullptr && state.getTrackSelectedDisplayMode (track->getId()) ==
                                             TrackContentTypeStore::automationDisplayModeId();
    // Cleared first, so the id stays empty outside automation mode and when the stored id is
    // missing or invalid. refreshAutomationPreviewOverlay takes an empty id as nothing to refresh.
    automationParameterId.reset();
    if (automationMode)
        if (auto id = state.getTrackSelectedAutomationParameterId (track->getId()); id && id->isValid())
            automationParameterId = std::move (id);
}

bool TrackContent::isOwnTrackStateNode (const juce::ValueTree& node) const
{
    return track != nullptr && node.hasType (trackStateType) && node[trackIdId].toString() == track->getId();
}

bool TrackContent::isTimeToolActive (const juce::ModifierKeys& modifiers) const
{
    return CursorLookController::isTimeSelectionToolActive (edit.getEditState(), modifiers);
}

juce::Point<float> TrackContent::toLanePosition (const juce::MouseEvent& event) const
{
    // The crossfade hooks pass on events whose position is relative to the component that received
    // them. Without the conversion, a press in a clip view would be measured from that clip's left
    // edge, not from the lane's.
    return getLocalPoint (event.eventComponent, event.position);
}

TrackContentPanel* TrackContent::findPanel() const
{
    return findParentComponentOfClass<TrackContentPanel>();
}

//==============================================================================
void TrackContent::rebuildClipComponents()
{
    // Has to run while the old views still exist, since it asks them whether a gesture is active.
    endGestureOfViewsBeforeRebuild();

    TrackContentClipFactory::Callbacks callbacks;
    callbacks.onClipTrim =
        [this] (const juce::String& clipId, int64_t sample, bool trimHead, bool trimFade, bool commit, float parentX)
    { handleClipTrim (clipId, sample, trimHead, trimFade, commit, parentX); };
    callbacks.onFadeTrim = [this] (const juce::String& clipId, int64_t sample, bool fadeIn, bool commit, float)
    { handleFadeTrim (clipId, sample, fadeIn, commit); };

    clipFactory.rebuildClipComponents (*clipLayer, track, audioTrack, clipViews, callbacks);
    // The index holds raw pointers to views that clipViews owns, so it is refilled whenever the
    // views are rebuilt; a stale entry would dangle in applyClipSelectionDelta. The hooks are
    // installed in the same pass because the new views come without them.
    clipViewsById.clear();
    clipViewsById.reserve (clipViews.size());
    for (auto& view : clipViews)
    {
        installCrossfadeHooks (*view);
        clipViewsById.emplace (view->getClip().getId(), view.get());
    }

    clipLayer->invalidateCache();
    // New views know neither the current waveform scale nor the selection, so both are applied
    // again after a rebuild.
    applyWaveformScale();
    applySelectedClipState();
}

void TrackContent::installCrossfadeHooks (AudioClipComponent& view)
{
    view.onCrossfadePointerDown = [this] (const juce::MouseEvent& event) { return handleCrossfadePointerDown (event); };
    // The press has already settled the selection in handleCrossfadePointerDown, which leaves
    // nothing for the click to do.
    view.onCrossfadeClick = [] (const juce::MouseEvent&) {};
    view.onCrossfadeDragStart = [this] (const juce::MouseEvent& event) { return beginCrossfadeDrag (event); };
    view.onCrossfadeDrag = [this] (const juce::MouseEvent& event) { updateCrossfadeDrag (event); };
    view.onCrossfadeDragEnd = [this] (const juce::MouseEvent& event) { endCrossfadeDrag (event); };
    view.onCrossfadePointerMove = [this] (const juce::MouseEvent& event) { updateCrossfadeHover (event); };
    view.onCrossfadePointerExit = [this] (const juce::MouseEvent&) { clearCrossfadeHover(); };
    // The provider holds the track weakly and the clip by id, so a view neither keeps a removed
    // track alive nor relies on a clip object that has since been replaced.
    view.crossfadeDataProvider = [weakTrack = std::weak_ptr<AudioTrack> (audioTrack), clipId = view.getClip().getId()]
    {
        const auto locked = weakTrack.lock();
        return resolveClipCrossfadeData (locked.get(), clipId);
    };
}

void TrackContent::endGestureOfViewsBeforeRebuild()
{
    // Looks through the views for a running gesture and notes whether one of them is a passthrough
    // gesture. Without a running gesture the method leaves early and touches no preview, so an
    // ordinary rebuild has no side effects here.
    bool gestureRunning = false;
    bool passthroughRunning = false;
    for (const auto& view : clipViews)
    {
        if (! view->isGestureActive())
            continue;
        gestureRunning = true;
        passthroughRunning = passthroughRunning || view->isPassthroughGesture();
    }
    if (! gestureRunning)
        return;

    // The view that holds the pointer goes away and will never see the release: nothing is
    // committed, and every preview its gesture fed is dropped here.
    crossfadeDragController.cancel();
    crossfadePreview.reset();
    crossfadeHover.reset();
    fadeTrimController.clearPreview();
    setFadePreviewOnViews (std::nullopt);
    // A passthrough gesture also involves the selection manager, which would go on waiting for a
    // release that the destroyed view can no longer pass on.
    if (passthroughRunning)
        selectionManager.mouseUp();
    if (auto* panel = findPanel())
        panel->cancelClipGesturePreviews();
    repaint();
}

void TrackContent::clipsChanged (AudioTrack&)
{
    // Deferred for two reasons. Several changes in a row collapse into one rebuild, and a commit
    // made from inside a view's own callback does not destroy that view while its code is still
    // running.
    triggerAsyncUpdate();
}

void TrackContent::handleAsyncUpdate()
{
    debug::writeDiagnostic ("TrackContent::handleAsyncUpdate");
    // The order matters: the rebuild makes the views, and updateLayout then gives them their
    // places and puts them in painting order.
    rebuildClipComponents();
    applySelectedClipState();
    updateLayout();
    clipGainOverlay->repaint();
    repaint();
}

void TrackContent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The listener sits on the root of the state, so this is called for properties anywhere in the
    // tree. The node is ignored: a mode change on another track makes this lane read its own mode
    // again, which gives the same result and costs a repaint.
    if (property == EditState::kTrackHierarchyRevisionId)
    {
        triggerAsyncUpdate();
    }
    else if (property == EditState::kWaveformScaleId)
    {
        applyWaveformScale();
    }
    else if (property == hasSelectionRangeId || property == selectionStartSampleId || property == selectionEndSampleId)
    {
        updateBlinkCursorVisual();
    }
    else if (property == EditState::kClipGainVisibleId)
    {
        updateDisplayModeVisuals();
        clipGainOverlay->repaint();
        repaint();
    }
    else if (property == selectedTrackDisplayModeId || property == selectedAutomationParameterIdId)
    {
        readDisplayModeState();
        updateDisplayModeVisuals();
        automationOverlay->repaint();
        clipGainOverlay->repaint();
        repaint();
    }
}

void TrackContent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // The track's state node made or brought back (an undo, a load) may carry another mode.
    if (isOwnTrackStateNode (child))
    {
        readDisplayModeState();
        updateDisplayModeVisuals();
        repaint();
    }
}

void TrackContent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (isOwnTrackStateNode (child))
    {
        // JUCE reports a removal after the node has left the tree, so this reads the mode that
        // holds for a track without a state node.
        readDisplayModeState();
        updateDisplayModeVisuals();
        repaint();
    }
}

//==============================================================================
void TrackContent::updateLayout()
{
    // The layer and the two overlays cover the whole lane from its origin, so a position in one of
    // them equals the position in the lane. The cursor is refreshed as well because its x depends
    // on the width and its length on the height.
    const auto bounds = getLocalBounds();
    clipLayer->setBounds (bounds);
    automationOverlay->setBounds (bounds);
    clipGainOverlay->setBounds (bounds);
    layout.updateLayout (clipViews);
    clipLayer->invalidateCache();
    updateBlinkCursorVisual();
    updateClipZOrder();
}

void TrackContent::resized()
{
    // With layoutOnResize off, a new size leaves the children where they were until updateLayout
    // is called directly.
    if (layoutOnResize)
        updateLayout();
}

void TrackContent::updateDisplayModeVisuals()
{
    if (track == nullptr)
        return;
    const auto automation = isAutomationMode();
    // In automation mode the clips stay faintly visible behind the curves. Clip gain is hidden
    // there even when its own switch is on, so the two curve overlays are not shown at once.
    clipLayer->setAlpha (automation ? 0.3f : 1.0f);
    clipLayer->invalidateCache();
    automationOverlay->setVisible (automation);
    clipGainOverlay->setVisible (! automation && edit.getEditState().isClipGainVisible (track->getId()));
}

// Brings the whole lane in line with the stored selection, whatever the views showed before: a
// view without an entry loses its clip and fade selection. applyClipSelectionDelta does the same
// work for just the clips that changed.
void TrackContent::applySelectedClipState()
{
    if (track == nullptr)
        return;
    const auto& trackId = track->getId();

    const auto previousCrossfadeIds = selectedCrossfadeIds;
    selectedCrossfadeIds.clear();
    for (const auto& crossfade : clipSelectionManager.getSelectedCrossfades())
        if (crossfade.trackId == trackId)
            selectedCrossfadeIds.push_back (crossfade.crossfadeId);

    // Indexed once: a lane of thousands of clips with thousands selected stays linear.
    std::unordered_map<juce::String, EditState::SelectedClipEntry> entriesOfTrack;
    for (auto& entry : edit.getEditState().getSelectedClipEntries())
        if (entry.trackId == trackId)
            entriesOfTrack.emplace (entry.clipId, std::move (entry));
    for (auto& view : clipViews)
    {
        const auto entry = entriesOfTrack.find (view->getClip().getId());
        const auto found = entry != entriesOfTrack.end();
        view->setSelected (found && entry->second.clipSelected);
        view->setFadeSelected (found && entry->second.fadeInSelected, found && entry->second.fadeOutSelected);
        applySelectionVisualForClip (*view);
    }

    updateClipZOrder();
    // The lists are compared in order, so the same crossfades in another order also count as a
    // change; that costs a repaint and nothing else.
    if (selectedCrossfadeIds != previousCrossfadeIds)
        repaint();
    clipLayer->invalidateCache();
}

void TrackContent::applySelectionVisualForClip (AudioClipComponent& view)
{
    // Relies on the selected flags, so it has to follow setSelected and setFadeSelected. The trim
    // preview is tested first and therefore wins when a clip is part of both previews. The last
    // branch restores full opacity once a preview ends.
    const auto selected = view.hasSelectedObjectFacet();
    view.setSelectionOutlineVisible (! (movePreviewActive && selected));
    if (trimPreviewClipId && *trimPreviewClipId == view.getClip().getId())
        view.setAlpha (0.0f); // the trim preview draws this clip instead
    else if (movePreviewActive && selected)
        view.setAlpha (0.5f); // the drag overlay draws the moving copy
    else
        view.setAlpha (1.0f);
}

// Updates the views named in the delta through clipViewsById instead of walking the whole lane.
// Entries of other tracks, and clips that have no view yet, are skipped; the rebuild that makes
// such a view applies the full selection to it.
void TrackContent::applyClipSelectionDelta (const TrackClipSelectionDelta& delta)
{
    if (track == nullptr || delta.isEmpty())
        return;
    const auto& trackId = track->getId();

    bool touched = false;
    const auto apply = [&] (const EditState::SelectedClipEntry& entry, bool added)
    {
        if (entry.trackId != trackId)
            return;
        const auto found = clipViewsById.find (entry.clipId);
        if (found == clipViewsById.end())
            return;
        auto& view = *found->second;
        if (entry.clipSelected)
            view.setSelected (added);
        // An entry that names a fade sets both sides. Removing one clears both, and adding one
        // selects exactly the sides it names. A clip going from both fades to the fade-out alone
        // therefore needs its old entry among the removed and its new one among the added.
        if (entry.fadeInSelected || entry.fadeOutSelected)
            view.setFadeSelected (added && entry.fadeInSelected, added && entry.fadeOutSelected);
        applySelectionVisualForClip (view);
        touched = true;
    };
    // Removals go first, so a clip that appears in both lists ends with the state of its added
    // entry.
    for (const auto& entry : delta.removedClips)
        apply (entry, false);
    for (const auto& entry : delta.addedClips)
        apply (entry, true);

    const auto previousCrossfadeIds = selectedCrossfadeIds;
    for (const auto& crossfade : delta.removedCrossfades)
        if (crossfade.trackId == trackId)
            selectedCrossfadeIds.erase (
                std::remove (selectedCrossfadeIds.begin(), selectedCrossfadeIds.end(), crossfade.crossfadeId),
                selectedCrossfadeIds.end());
    // The search keeps an id from entering twice, for example when applySelectedClipState has
    // already picked up the same change.
    for (const auto& crossfade : delta.addedCrossfades)
        if (crossfade.trackId == trackId && std::find (selectedCrossfadeIds.begin(), selectedCrossfadeIds.end(),
                                                       crossfade.crossfadeId) == selectedCrossfadeIds.end())
            selectedCrossfadeIds.push_back (crossfade.crossfadeId);

    if (touched)
    {
        updateClipZOrder();
        clipLayer->invalidateCache();
        clipGainOverlay->repaint();
    }
    // Selected crossfades are painted by this component in paintOverChildren, not by the clip
    // views, so they need a repaint of their own even when no clip was touched.
    if (selectedCrossfadeIds != previousCrossfadeIds)
        repaint();
}

void TrackContent::updateClipZOrder()
{
    clipLayer->toBack();
    // The list order is the painting order. Only views out of place move: sending every
    // view to the back in turn costs a search and a shift per view, quadratic in the clips.
    for (int i = 0; i < (int) clipViews.size(); ++i)
        if (auto* current = clipLayer->getChildComponent (i); current != clipViews[(size_t) i].get())
            clipViews[(size_t) i]->toBehind (current);
    // During a preview the selected clips rise above their neighbours. They are raised in list
    // order, which keeps their order among themselves, and the next call without a preview sorts
    // them back.
    if (movePreviewActive || trimPreviewClipId)
        for (auto& view : clipViews)
            if (view->hasSelectedObjectFacet())
                view->toFront (false);
    // The gain overlay is not moved, so from back to front the lane ends up as clip layer, clip
    // gain, automation, cursor.
    automationOverlay->toFront (false);
    blinkCursorComponent->toFront (false);
}

//==============================================================================
void TrackContent::trackSelectionChanged()
{
    if (track == nullptr)
        return;
    const auto selected = selectionManager.isSelected (track->getId());
    // The notification does not say which track changed, so a lane whose own state is unchanged
    // stops here and saves a repaint.
    if (selected == trackSelected)
        return;
    trackSelected = selected;
    updateBlinkCursorVisual();
    repaint();
}

// Decides from the current state whether the cursor shows at this moment, and hides it at the
// first condition that fails. The blink phase is taken from the clock during the call, so the
// cursor blinks just as long as this is called again and again.
void TrackContent::updateBlinkCursorVisual()
{
    if (blinkCursorComponent == nullptr)
        return;
    const auto hide = [this] { blinkCursorComponent->setBlinkCursorBounds (std::nullopt); };
    if (! trackSelected || selectionPreviewHidden)
        return hide();

    const auto& editState = edit.getEditState();
    const auto mapper = getMapper();
    // A range for which the mapper yields pixels takes the place of the cursor. A range for which
    // it yields none leaves the cursor to blink.
    if (const auto range = editState.getSelectionRange();
        range && mapper.getClampedPixelRange (range->start, range->end))
        return hide();
    if (edit.getTransport() == nullptr || ! mapper.isValid())
        return hide();

    const auto cursor = editState.getCursorSample();
    if (cursor < mapper.getViewStartSample() || cursor > mapper.getViewEndSample())
        return hide();
    // Even half periods are dark, odd ones lit: a clock of 0 to 349 ms gives 0 and hides the
    // cursor, 350 to 699 gives 1 and shows it, 700 gives 2 and hides it again.
    if ((blinkClock() / kBlinkHalfPeriodMs) % 2 == 0)
        return hide();

    const auto x = (int) std::nearbyint (mapper.sampleToX (cursor)); // half to even
    blinkCursorComponent->setBlinkCursorBounds (juce::Rectangle<int> (x, 0, 1, getHeight()));
}

void TrackContent::refreshAutomationPreviewOverlay()
{
    if (automationOverlay == nullptr || ! automationMode || ! automationParameterId)
        return;
    const auto& manager = edit.getAutomationManager();
    // The second test covers a lane that has no points yet but is being touched: there is no
    // preview data to find, still the overlay has something new to show.
    if (manager.hasPreviewDataForLane (*automationParameterId) ||
        manager.hasTouchingGestureForEmptyLane (*automationParameterId))
        automationOverlay->repaint();
}

void TrackContent::setMovePreviewActive (bool active)
{
    if (active == movePreviewActive)
        return;
    movePreviewActive = active;
    // The flag affects opacity, outline and painting order, so the full selection pass runs again
    // rather than a plain repaint.
    applySelectedClipState();
}

void TrackContent::setTrimPreviewClipId (const std::optional<juce::String>& clipId)
{
    if (clipId == trimPreviewClipId)
        return;
    trimPreviewClipId = clipId;
    applySelectedClipState();
}

void TrackContent::setMoveReachabilityState (MoveReachabilityState state)
{
    if (state == moveReachability)
        return;
    moveReachability = state;
    repaint();
}

void TrackContent::setSelectionPreviewHidden (bool hidden)
{
    if (hidden == selectionPreviewHidden)
        return;
    // The flag suppresses both signs of a selected track, the background highlight in paint and
    // the blinking cursor, which is why both are refreshed.
    selectionPreviewHidden = hidden;
    updateBlinkCursorVisual();
    repaint();
}

//==============================================================================
juce::MouseCursor TrackContent::getDefaultCursor (const juce::ModifierKeys& modifiers) const
{
    if (track == nullptr || isAutomationMode() || isTimeToolActive (modifiers))
        return juce::MouseCursor::NormalCursor;
    return juce::MouseCursor::DraggingHandCursor;
}

bool TrackContent::offerKeyToCurveGesture (const juce::KeyPress& key)
{
    // Clip gain is asked first; the automation overlay sees the key just when clip gain did not
    // use it, so one key press cannot act on both.
    return clipGainOverlay->keyPressed (key) || automationOverlay->keyPressed (key);
}

void TrackContent::handleDoubleClick (int64_t sample, bool extend) const
{
    if (audioTrack != nullptr)
        selectionController.handleDoubleClick (*audioTrack, sample, extend);
}

void TrackContent::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown())
        return;
    const auto mapper = ViewRangeMapper::fromComponent (edit, *this);
    const auto sample = mapper.xToSample (toLanePosition (event).x);
    if (audioTrack != nullptr)
        selectionController.handleDoubleClick (*audioTrack, sample, event.mods.isShiftDown());
}

ViewRangeMapper TrackContent::getMapper() const
{
    return ViewRangeMapper::fromComponent (edit, *this);
}

void TrackContent::applyWaveformScale()
{
    clipFactory.applyWaveformScale (clipViews, edit.getEditState().getWaveformScale());
    clipLayer->invalidateCache();
}

//==============================================================================
void TrackContent::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("TrackContent", *this, g);
    backgroundPainter.paintBackground (g, trackSelected && ! selectionPreviewHidden);
}

void TrackContent::paintOverChildren (juce::Graphics& g)
{
    // Painted over the children because a crossfade spans two clip views. It also means that a new
    // hover or drag preview needs a repaint of the lane but no new clip layer cache.
    if (audioTrack != nullptr)
        crossfadePainter.paint (g, *audioTrack, clipViews, getMapper(), crossfadePreview, crossfadeHover,
                                selectedCrossfadeIds);
    if (moveReachability == MoveReachabilityState::Unreachable)
    {
        g.setColour (kAccentColour.withAlpha (0.3f));
        g.fillRect (getLocalBounds());
    }
}

//==============================================================================
std::optional<CrossfadeDragController::Hover> TrackContent::resolveCrossfadeHover (const juce::MouseEvent& event) const
{
    const auto mapper = getMapper();
    if (audioTrack == nullptr || ! mapper.isValid())
        return std::nullopt;
    const auto mode = isTimeToolActive (event.mods) ? CrossfadeDragController::DragMode::Trim
                                                    : CrossfadeDragController::DragMode::MoveCut;
    return crossfadeDragController.resolveHover (*audioTrack, clipViews, mapper, mode, toLanePosition (event));
}

bool TrackContent::handleCrossfadePointerDown (const juce::MouseEvent& event)
{
    // In automation mode the clips are only a backdrop: presses go to the time range.
    if (track == nullptr || isAutomationMode())
        return false;
    // A return of true claims the press for the crossfade. With the time tool the press starts a
    // trim and leaves the selection as it is.
    const auto hover = resolveCrossfadeHover (event);
    if (! hover)
        return false;
    if (isTimeToolActive (event.mods))
        return true;

    const auto& trackId = track->getId();
    if (! event.mods.isShiftDown())
    {
        // A press on a crossfade that is already selected keeps the whole selection, so that a
        // drag from here can move the selected crossfades together in endCrossfadeDrag.
        if (! clipSelectionManager.isCrossfadeSelected (hover->crossfadeId, trackId))
        {
            clipSelectionManager.selectOnlyCrossfade (hover->crossfadeId, trackId, kNoSourceContext);
            selectionManager.setSelection ({trackId});
        }
        return true;
    }
    clipSelectionManager.toggleCrossfadeSelection (hover->crossfadeId, trackId, kNoSourceContext);
    // Shift may just as well have deselected the crossfade; the track selection follows only when
    // it is selected now.
    if (clipSelectionManager.isCrossfadeSelected (hover->crossfadeId, trackId))
        selectionManager.setSelection ({trackId});
    return true;
}

bool TrackContent::beginCrossfadeDrag (const juce::MouseEvent& event)
{
    const auto mapper = getMapper();
    if (audioTrack == nullptr || ! mapper.isValid())
        return false;
    const auto mode = isTimeToolActive (event.mods) ? CrossfadeDragController::DragMode::Trim
                                                    : CrossfadeDragController::DragMode::MoveCut;
    if (! crossfadeDragController.beginDrag (*audioTrack, clipViews, mapper, mode, toLanePosition (event)))
        return false;

    if (const auto& state = crossfadeDragController.getDragState())
    {
        // Moving a cut requires a selected crossfade. A Shift press that has just deselected this
        // one must not go on to drag it, so the drag that was begun is cancelled again.
        if (mode == CrossfadeDragController::DragMode::MoveCut &&
            ! clipSelectionManager.isCrossfadeSelected (state->crossfadeId, getTrackId()))
        {
            crossfadeDragController.cancel();
            crossfadePreview.reset();
            repaint();
            return false;
        }
        crossfadePreview = *state;
    }
    else
    {
        crossfadePreview.reset();
    }
    crossfadeDragMode = mode;
    repaint();
    return true;
}

void TrackContent::updateCrossfadeDrag (const juce::MouseEvent& event)
{
    if (audioTrack == nullptr || ! crossfadeDragController.isDragging())
        return;
    const auto mapper = getMapper();
    // The view can become unusable in the middle of a drag, for example when the lane loses its
    // width. Pixels then have no sample to map to, so the drag is given up instead of committed
    // from a false position.
    if (! mapper.isValid())
    {
        crossfadeDragController.cancel();
        crossfadePreview.reset();
        repaint();
        return;
    }
    if (crossfadeDragController.updateDrag (*audioTrack, mapper, toLanePosition (event)))
        crossfadePreview = crossfadeDragController.getDragState();
    else
        crossfadePreview.reset();
    repaint();
}

void TrackContent::endCrossfadeDrag (const juce::MouseEvent&)
{
    // Copied before cancel, since the commit below still needs the id, the cut and the half length
    // of the drag.
    const auto dragged = crossfadeDragController.getDragState();
    crossfadeDragController.cancel();
    crossfadePreview.reset();

    if (audioTrack != nullptr && track != nullptr && dragged)
    {
        const auto& trackId = track->getId();
        auto& undoManager = edit.getUndoManager();
        // The mode the drag began in decides the commit: a modifier changed during the drag
        // must not turn a moved cut into a trim of the length it never showed.
        if (crossfadeDragMode == CrossfadeDragController::DragMode::MoveCut)
        {
            const auto selected = clipSelectionManager.getSelectedCrossfades();
            const auto draggedIsSelected =
                std::any_of (selected.begin(), selected.end(),
                             [&] (const auto& entry)
                             { return entry.trackId == trackId && entry.crossfadeId == dragged->crossfadeId; });
            const auto* current = audioTrack->findCrossfadeById (dragged->crossfadeId);
            if (draggedIsSelected && selected.size() > 1 && current != nullptr)
            {
                // The drag changed a preview and not the model, so the difference to the stored
                // cut is the distance moved. A cut dragged from 48000 to 50000 gives 2000, and
                // another selected cut at 96000 is then asked to move to 98000, on whichever track
                // it lies.
                const auto offset = dragged->cutSample - current->getCutSample();
                std::vector<MoveSelectedCrossfadesAction::MoveRequest> requests;
                std::vector<juce::String> trackIds;
                for (const auto& entry : selected)
                {
                    if (entry.crossfadeId.isEmpty() || entry.trackId.isEmpty())
                        continue;
                    const auto owner =
                        std::dynamic_pointer_cast<AudioTrack> (TrackLookup::findTrackById (edit, entry.trackId));
                    const auto* crossfade = owner != nullptr ? owner->findCrossfadeById (entry.crossfadeId) : nullptr;
                    // A selected crossfade may no longer exist in its track; it is left out and
                    // the others still move.
                    if (crossfade == nullptr)
                        continue;
                    requests.push_back ({entry.crossfadeId, entry.trackId, crossfade->getCutSample() + offset});
                    if (std::find (trackIds.begin(), trackIds.end(), entry.trackId) == trackIds.end())
                        trackIds.push_back (entry.trackId);
                }
                // One transaction holds the whole move, so a single undo brings the cuts back
                // together. The undo manager takes ownership of the action passed to perform.
                undoManager.beginNewTransaction ("Move Selected Crossfades");
                undoManager.perform (new MoveSelectedCrossfadesAction (edit, trackIds, requests));
            }
            else
            {
                undoManager.beginNewTransaction ("Move Crossfade Cut");
                undoManager.perform (
                    new MoveCrossfadeCutAction (edit, trackId, dragged->crossfadeId, dragged->cutSample));
            }
        }
        else
        {
            undoManager.beginNewTransaction ("Trim Crossfade");
            undoManager.perform (
                new TrimCrossfadeAction (edit, trackId, dragged->crossfadeId, dragged->halfLengthSamples));
        }
    }
    repaint();
}

void TrackContent::updateCrossfadeHover (const juce::MouseEvent& event)
{
    // While a drag runs, the highlight stays as it was; the preview shows what the pointer does.
    if (audioTrack == nullptr || crossfadeDragController.isDragging())
        return;
    const auto mapper = getMapper();
    const auto mode = isTimeToolActive (event.mods) ? CrossfadeDragController::DragMode::Trim
                                                    : CrossfadeDragController::DragMode::MoveCut;
    if (! mapper.isValid() ||
        ! crossfadeDragController.updateHover (*audioTrack, clipViews, mapper, mode, toLanePosition (event)))
    {
        crossfadeDragController.clearHover();
        if (crossfadeHover)
        {
            crossfadeHover.reset();
            repaint();
        }
        return;
    }
    auto hover = *crossfadeDragController.getHover();
    // Edge values other than 1 and 2 are folded into 0, so that hovers which differ in nothing
    // else compare equal below and cause no repaint.
    if (hover.edge != 1 && hover.edge != 2)
        hover.edge = 0;
    if (crossfadeHover == hover)
        return;
    crossfadeHover = hover;
    repaint();
}

void TrackContent::clearCrossfadeHover()
{
    crossfadeDragController.clearHover();
    if (! crossfadeHover)
        return;
    crossfadeHover.reset();
    repaint();
}

void TrackContent::mouseMove (const juce::MouseEvent& event)
{
    updateCrossfadeHover (event);
}

void TrackContent::mouseExit (const juce::MouseEvent&)
{
    clearCrossfadeHover();
}

//==============================================================================
void TrackContent::handleClipTrim (const juce::String& clipId, int64_t sample, bool trimHead, bool trimFade,
                                   bool commit, float parentX)
{
    if (audioTrack == nullptr || track == nullptr)
        return;
    auto* panel = findPanel();
    const auto& trackId = track->getId();
    if (! commit)
    {
        // The panel draws the trim preview, so the x given in this lane's coordinates is converted
        // to the panel's. The model is not touched before the commit.
        if (panel != nullptr)
            panel->updateClipTrimPreview (trackId, clipId, sample, trimHead, trimFade,
                                          panel->getLocalPoint (this, juce::Point<float> (parentX, 0.0f)).x);
        return;
    }

    // The selected entries go in along with the dragged handle, so the payload can hold trims for
    // several clips and tracks, which then share one undo step. An empty payload opens no
    // transaction but still clears the preview below.
    const auto payload = ClipTrimCommitPayloadResolver::resolve (edit, clipSelectionManager.getSelectedClipEntries(),
                                                                 {trackId, clipId, sample, trimHead, trimFade});
    if (! payload.clipTrims.empty())
    {
        auto& undoManager = edit.getUndoManager();
        undoManager.beginNewTransaction ("Trim Clip");
        undoManager.perform (new TrimClipByHandleAction (edit, payload.trackIds, payload.clipTrims));
        edit.getEditState().clearSelectionRange();
    }
    if (panel != nullptr)
        panel->clearClipTrimPreview();
}

void TrackContent::handleFadeTrim (const juce::String& clipId, int64_t sample, bool fadeIn, bool commit)
{
    if (audioTrack == nullptr || track == nullptr)
        return;
    const auto side = fadeIn ? FadeTrimController::FadeSide::FadeIn : FadeTrimController::FadeSide::FadeOut;
    // Preview and commit take the same path, so the commit writes the targetSample the controller
    // settled on, the one shown in the view, and not the raw pointer sample.
    if (fadeTrimController.updatePreview (track->getId(), clipId, side, sample))
    {
        const auto preview = *fadeTrimController.getPreview();
        applyFadeTrimPreview (preview);
        if (commit)
        {
            commitFadeTrim (clipId, preview.side, preview.targetSample);
            fadeTrimController.clearPreview();
            clearFadeTrimPreview();
        }
        return;
    }

    fadeTrimController.clearPreview();
    if (commit)
    {
        // Dragged past its clip's edge, a handle removes its fade even where no preview fits.
        const auto& clips = audioTrack->getClips();
        const auto found = std::find_if (clips.begin(), clips.end(),
                                         [&] (const auto& clip) { return clip != nullptr && clip->getId() == clipId; });
        if (found != clips.end())
        {
            const auto& clip = **found;
            // For a clip from 1000 to 9000, a fade-in handle released at 800 commits 1000 and a
            // fade-out handle released at 9500 commits 9000, which leaves a fade of no length. A
            // release inside the clip that has no preview commits nothing.
            if (fadeIn && sample <= clip.getSessionStartSample())
                commitFadeTrim (clipId, side, clip.getSessionStartSample());
            else if (! fadeIn && sample >= clip.getSessionEndSample())
                commitFadeTrim (clipId, side, clip.getSessionEndSample());
        }
    }
    clearFadeTrimPreview();
}

// The sample is the inner end of the fade: where a fade-in stops or a fade-out starts. The action
// takes the side as a number, 0 for fade-in and 1 for fade-out. Callers must have checked that
// track is set.
void TrackContent::commitFadeTrim (const juce::String& clipId, FadeTrimController::FadeSide side, int64_t sample)
{
    auto& undoManager = edit.getUndoManager();
    undoManager.beginNewTransaction ("Trim Clip Fade");
    undoManager.perform (new TrimClipFadeAction (
        edit, {track->getId()}, {{clipId, side == FadeTrimController::FadeSide::FadeOut ? 1 : 0, sample}}));
}

void TrackContent::applyFadeTrimPreview (const FadeTrimController::FadeTrimPreview& preview)
{
    setFadePreviewOnViews (preview);
}

void TrackContent::clearFadeTrimPreview()
{
    setFadePreviewOnViews (std::nullopt);
}

// Visits all views, not just the named one, so a preview left on another clip is dropped in the
// same pass. An empty argument clears them all. Just the dragged side is filled in; the other
// keeps its default.
void TrackContent::setFadePreviewOnViews (const std::optional<FadeTrimController::FadeTrimPreview>& preview)
{
    for (auto& view : clipViews)
    {
        if (preview && view->getClip().getId() == preview->clipId)
        {
            ClipFadePaintPreview paintPreview;
            if (preview->side == FadeTrimController::FadeSide::FadeIn)
                paintPreview.fadeInEndSample = preview->targetSample;
            else
                paintPreview.fadeOutStartSample = preview->targetSample;
            view->setFadePreview (paintPreview);
        }
        else
        {
            view->setFadePreview (std::nullopt);
        }
    }
    // The views are drawn through the layer's cache, so a changed preview would not appear until
    // the cache is made anew.
    clipLayer->invalidateCache();
}
