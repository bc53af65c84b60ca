/*
 * Sorts pointer events between the components below this layer and the time selection. hitTest
 * looks through the layer first; the events it keeps go to the selection manager, and a press also
 * resets the clip selection and may move the edit cursor. Drags and selection notifications both
 * end in updateClipSelectionFromCurrentRange, which compares the range and tracks with those of
 * its last run and applies only the difference.
 */
#include "Gui/Components/Track/TrackSelectionOverlay.h"

#include "Editing/ClipSelectionManager.h"
#include "Editing/CursorController.h"
#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/AudioClip/ClipGainOverlay.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipDragOverlay.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipTrimOverlay.h"
#include "Gui/Components/Track/Automation/AutomationOverlay.h"
#include "Gui/Components/Track/ClipSelectionFromRangeResolver.h"
#include "Gui/Components/Track/CursorLookController.h"
#include "Gui/Components/Track/CursorTimeline.h"
#include "Gui/Components/Track/PlayheadLineComponent.h"
#include "Gui/Components/Track/TimelineRuler.h"
#include "Gui/Components/Track/TrackContent.h"
#include "Gui/Components/Track/TrackContentTimeSelectionOverlay.h"
#include "Model/Edit.h"
#include "Model/TrackIdHash.h"
#include "Platform/ViewModifiers.h"

#include <algorithm>
#include <unordered_set>

namespace
{
/** Siblings that only draw over the lanes (or lie in the ruler row above them): the pointer
    goes past them to what lies below. The playhead line, drawn over the lanes with the ruler
    row, is one of them too. */
bool drawsOverLanesOnly (const juce::Component& component)
{
    // A sibling that only draws has to be listed here. Otherwise findUnderlyingComponent would
    // stop at it and find no lane beneath it.
    return dynamic_cast<const CursorTimeline*> (&component) != nullptr ||
           dynamic_cast<const TimelineRuler*> (&component) != nullptr ||
           dynamic_cast<const TrackContentTimeSelectionOverlay*> (&component) != nullptr ||
           dynamic_cast<const ClipDragOverlay*> (&component) != nullptr ||
           dynamic_cast<const ClipTrimOverlay*> (&component) != nullptr ||
           dynamic_cast<const PlayheadLineComponent*> (&component) != nullptr;
}

/** Clip views and curve overlays keep the points they take: the overlay lets those through. */
bool takesItsOwnPointerEvents (const juce::Component* component)
{
    // Tests the component itself, not its parents. A null pointer gives false, because
    // dynamic_cast of null is null.
    return dynamic_cast<const AudioClipComponent*> (component) != nullptr ||
           dynamic_cast<const AutomationOverlay*> (component) != nullptr ||
           dynamic_cast<const ClipGainOverlay*> (component) != nullptr;
}
} // namespace

// lastRange and lastTrackIds start empty, so the first update compares against no selection at
// all, even if tracks are already selected.
TrackSelectionOverlay::TrackSelectionOverlay (Edit& editToUse, SelectionManager& selectionManagerToUse,
                                              ClipSelectionManager& clipSelectionManagerToUse)
    : edit (editToUse), selectionManager (selectionManagerToUse), clipSelectionManager (clipSelectionManagerToUse)
{
    selectionManager.addListener (this);
}

TrackSelectionOverlay::~TrackSelectionOverlay()
{
    selectionManager.removeListener (this);
}

//==============================================================================
juce::Component* TrackSelectionOverlay::findUnderlyingComponent (juce::Point<int> pointInParent) const
{
    const auto* parent = getParentComponent();
    if (parent == nullptr || parent->getNumChildComponents() == 0)
        return nullptr;

    // JUCE keeps the front-most child last, hence the backward walk.
    for (int i = parent->getNumChildComponents(); --i >= 0;)
    {
        auto* child = parent->getChildComponent (i);
        if (child == nullptr || child == this || ! child->isVisible() || drawsOverLanesOnly (*child))
            continue;
        // The first sibling whose bounds contain the point decides, even if its answer is null;
        // those behind it are not asked. getComponentAt wants the child's own coordinates: parent
        // point (300, 120) in a child at (100, 50) becomes (200, 70).
        if (child->getBounds().contains (pointInParent))
            return child->getComponentAt (pointInParent - child->getPosition());
    }
    return nullptr;
}

TrackContent* TrackSelectionOverlay::findLaneAt (juce::Point<int> pointInParent) const
{
    // Climbs from the deepest component found, such as a clip view, to the lane that holds it. A
    // null result skips the loop.
    for (auto* component = findUnderlyingComponent (pointInParent); component != nullptr;
         component = component->getParentComponent())
        if (auto* lane = dynamic_cast<TrackContent*> (component))
            return lane;
    return nullptr;
}

void TrackSelectionOverlay::updateDefaultCursorForPointer (juce::Point<int> pointInParent,
                                                           const juce::ModifierKeys& modifiers)
{
    if (const auto* lane = findLaneAt (pointInParent))
        setMouseCursor (lane->getDefaultCursor (modifiers));
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

bool TrackSelectionOverlay::hitTest (int x, int y)
{
    // x and y are local to the overlay, while the search expects parent coordinates. The search
    // skips this overlay, so it cannot call back into this hit test.
    const auto* under = findUnderlyingComponent ({x + getX(), y + getY()});
    return under != nullptr && ! takesItsOwnPointerEvents (under);
}

juce::Point<int> TrackSelectionOverlay::toParentPoint (const juce::MouseEvent& event) const
{
    // Assumes an event relative to this overlay, as its own mouse handlers receive it.
    const auto position = event.position + getPosition().toFloat();
    return {static_cast<int> (position.x), static_cast<int> (position.y)};
}

//==============================================================================
void TrackSelectionOverlay::mouseMove (const juce::MouseEvent& event)
{
    updateDefaultCursorForPointer (toParentPoint (event), event.mods);
    selectionManager.mouseMove (event, this);
}

void TrackSelectionOverlay::mouseEnter (const juce::MouseEvent& event)
{
    updateDefaultCursorForPointer (toParentPoint (event), event.mods);
    selectionManager.mouseEnter (event, this);
}

void TrackSelectionOverlay::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void TrackSelectionOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown() || findLaneAt (toParentPoint (event)) == nullptr)
        return;

    // With the object tool, Shift keeps the clip selection so that a range can be drawn
    // without losing the clips picked by hand.
    const bool shift = event.mods.isShiftDown();
    // Clearing must come before the selection manager sees the press: its notification may select
    // clips synchronously, and a later clear would wipe them out again. A press with the time
    // selection tool clears with or without Shift.
    if (CursorLookController::isTimeSelectionToolActive (edit.getEditState(), event.mods) || ! shift)
        clipSelectionManager.clearSelectedClips ({ClipSelectionChangeSource::unknown, 0});

    selectionManager.mouseDown (event, this);

    // A press with Shift leaves the edit cursor where it is.
    if (shift)
        return;
    const auto mapper = ViewRangeMapper::fromComponent (edit, *this);
    // The mapper was built from this component, so the event's local x fits it without conversion.
    if (auto* cursor = selectionManager.getCursorController(); cursor != nullptr && mapper.isValid())
        cursor->setCursorSample (mapper.xToSample (event.position.x));
}

void TrackSelectionOverlay::mouseDrag (const juce::MouseEvent& event)
{
    updateDefaultCursorForPointer (toParentPoint (event), event.mods);
    selectionManager.mouseDrag (event, this);
    // Runs after the selection manager has handled the drag, so it reads the new range. If a
    // notification has already dealt with that change, the call returns at its first comparison.
    updateClipSelectionFromCurrentRange();
}

void TrackSelectionOverlay::mouseUp (const juce::MouseEvent& event)
{
    // Asks for the modifier keys held now, not those recorded in the event, so the cursor matches
    // the keyboard after the release.
    updateDefaultCursorForPointer (toParentPoint (event), platform::realtimeModifierKeys());
    selectionManager.mouseUp();
}

void TrackSelectionOverlay::mouseDoubleClick (const juce::MouseEvent& event)
{
    // Finding the lane needs parent coordinates, whereas the sample position below comes from the
    // overlay's own x.
    const auto* lane = findLaneAt (toParentPoint (event));
    if (lane == nullptr)
        return;
    const auto mapper = ViewRangeMapper::fromComponent (edit, *this);
    if (mapper.isValid())
        lane->handleDoubleClick (mapper.xToSample (event.position.x), event.mods.isShiftDown());
}

//==============================================================================
void TrackSelectionOverlay::trackSelectionChanged()
{
    updateClipSelectionFromCurrentRange();
}

void TrackSelectionOverlay::updateClipSelectionFromCurrentRange()
{
    auto range = edit.getEditState().getSelectionRange();
    auto ids = selectionManager.getSelectedTrackIds();
    // The ids are compared in order, so the same tracks in another order count as a change.
    if (range == lastRange && ids == lastTrackIds)
        return;

    ClipSelectionFromRangeResolver::ResolveSelectionDeltaRequest request;
    request.previousRange = lastRange;
    request.currentRange = range;
    request.previousTrackIds = lastTrackIds;
    request.currentTrackIds = ids;
    // Only a track that left the selection needs what is selected (everything on it is
    // deselected); reading thousands of entries from the edit state would otherwise
    // dominate every drag step.
    const std::unordered_set<juce::String, TrackIdHash> current (ids.begin(), ids.end());
    // Going from tracks A and B to B alone loses A, so the selected entries are read. Going from A
    // to A and B loses none, and the request's lists stay empty.
    if (std::any_of (lastTrackIds.begin(), lastTrackIds.end(),
                     [&current] (const juce::String& id) { return current.count (id) == 0; }))
    {
        request.selectedClipEntries = clipSelectionManager.getSelectedClipEntries();
        request.selectedCrossfades = clipSelectionManager.getSelectedCrossfades();
    }

    const auto delta = ClipSelectionFromRangeResolver::resolveSelectionDelta (edit, request);

    // Stored before the delta is applied: its listeners may change the range or the
    // tracks again, and that nested call must compare against this state.
    lastRange = std::move (range);
    // Moving is fine here: the request took copies, and neither local is read again.
    lastTrackIds = std::move (ids);

    // An empty delta is not passed on, which spares the clip selection a needless update on drag
    // steps that change no clip.
    if (! delta.isEmpty())
        clipSelectionManager.applySelectionDelta (delta, {ClipSelectionChangeSource::timeSelection, 0});
}
