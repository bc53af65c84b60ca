/*
 * Turns pointer events and direct commands into two linked results: a block of selected tracks and
 * a time range with a cursor. Positions are mapped to a row and a sample, kept as gesture state in
 * rangeState and trackSelection, then passed on to the CursorController, while the committed range
 * is read back from the edit state. A gesture runs from pointerDown through pointerDrag to
 * pointerUp, which decides between a range and a click and remembers its anchors for a later
 * Shift-click. Track indexes are positions in the visible display order.
 */
#include "Editing/SelectionManager.h"

#include "Editing/CursorController.h"
#include "Editing/TrackLayoutMapper.h"
#include "Editing/ViewRangeMapper.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Timecode.h"
#include "Model/TrackDisplayController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Same bit as shift in SelectionPointerEvent::modifiers.
constexpr int kShiftModifier = 1;
// A release closer to the press than this share of the lane's width is a click.
constexpr double kClickThresholdOfWidth = 0.002;
} // namespace

// Converts to the component's own coordinates first, so that x and componentWidth share one origin
// and can be mapped to a sample together. Without a component the event keeps its coordinates and
// the width stays empty, which later code takes as "no time position".
SelectionPointerEvent SelectionPointerEvent::fromMouseEvent (const juce::MouseEvent& event,
                                                             const juce::Component* component)
{
    SelectionPointerEvent pointer;
    // getEventRelativeTo takes a non-const pointer, hence the cast.
    const auto local = component != nullptr ? event.getEventRelativeTo (const_cast<juce::Component*> (component))
                                            : event;
    pointer.x = local.position.x;
    pointer.y = local.position.y;
    if (component != nullptr)
        pointer.componentWidth = component->getWidth();
    // Keeps the four keyboard bits and drops the mouse button flags, which JUCE stores above them
    // in the same value.
    pointer.modifiers = event.mods.getRawFlags() & 0xf;
    pointer.leftButton = event.mods.isLeftButtonDown();
    return pointer;
}

SelectionManager::SelectionManager (Edit& editToUse) : edit (editToUse) {}

void SelectionManager::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener); // the list ignores one already present
}

// Runs the listeners synchronously, so callers change their state first and notify last.
void SelectionManager::notify()
{
    listeners.call ([] (Listener& l) { l.trackSelectionChanged(); });
}

// Fetched afresh on each call, because showing, hiding or reordering tracks changes which id an
// index stands for.
std::vector<juce::String> SelectionManager::visibleIds() const
{
    return edit.getTrackDisplayController().getVisibleTrackIdsInOrder();
}

//==============================================================================
void SelectionManager::setSelection (const std::vector<juce::String>& trackIds)
{
    notifyIf (trackSelection.replace (trackIds));
}

std::vector<juce::String> SelectionManager::getSelectedTrackIds() const
{
    return trackSelection.getOrdered (visibleIds());
}

std::vector<juce::String> SelectionManager::selectedIdsInMode (const juce::String& mode) const
{
    std::vector<juce::String> ids;
    for (const auto& id : getSelectedTrackIds())
        if (edit.getEditState().getTrackSelectedDisplayMode (id) == mode)
            ids.push_back (id);
    return ids;
}

std::vector<juce::String> SelectionManager::getSelectedContentViewTrackIds() const
{
    return selectedIdsInMode ("content");
}

std::vector<juce::String> SelectionManager::getSelectedAutomationViewTrackIds() const
{
    return selectedIdsInMode ("automation");
}

void SelectionManager::addTrackToSelection (const juce::String& trackId)
{
    notifyIf (trackSelection.add (trackId));
}

void SelectionManager::toggleTrackSelection (const juce::String& trackId)
{
    trackSelection.toggle (trackId);
    notify();
}

void SelectionManager::extendSelectionToTrack (const juce::String& trackId)
{
    notifyIf (trackSelection.extendToTrack (visibleIds(), trackId));
}

void SelectionManager::applySelectionRange (int a, int b)
{
    notifyIf (trackSelection.applyRange (visibleIds(), a, b));
}

void SelectionManager::updateSelectionRange (int index)
{
    notifyIf (trackSelection.updateGestureRange (visibleIds(), index));
}

TrackSelectionState::TrackRange SelectionManager::getSelectedTrackRange() const
{
    return trackSelection.getRange (visibleIds());
}

int SelectionManager::getTrackIndexAtY (int y) const
{
    return TrackLayoutMapper (edit).getTrackIndexAtY (y);
}

// A pointer without a component width has no row either, so the result is empty before y is looked
// at.
std::optional<juce::String> SelectionManager::getTrackIdAtPointer (const SelectionPointerEvent& event) const
{
    if (! event.componentWidth.has_value())
        return std::nullopt;
    return edit.getTrackDisplayController().getTrackIdAtDisplayIndex (getTrackIndexAtY ((int) event.y));
}

bool SelectionManager::isPointerOnAutomationViewTrack (const SelectionPointerEvent& event) const
{
    const auto id = getTrackIdAtPointer (event);
    return id.has_value() && edit.getEditState().getTrackSelectedDisplayMode (*id) == "automation";
}

std::optional<juce::String> SelectionManager::getTrackIdAtMouseEvent (const juce::MouseEvent& event,
                                                                     const juce::Component* component) const
{
    return getTrackIdAtPointer (SelectionPointerEvent::fromMouseEvent (event, component));
}

bool SelectionManager::isMouseEventOnAutomationViewTrack (const juce::MouseEvent& event,
                                                          const juce::Component* component) const
{
    return isPointerOnAutomationViewTrack (SelectionPointerEvent::fromMouseEvent (event, component));
}

//==============================================================================
void SelectionManager::writeRange (int64_t a, int64_t b)
{
    // Without a controller the write is dropped while the gesture state still changes, so the
    // committed range would no longer follow the gesture.
    if (cursorController != nullptr)
        cursorController->onSelectionRangeChanged (a, b);
}

void SelectionManager::clearRange()
{
    if (cursorController != nullptr)
        cursorController->onSelectionCleared();
}

void SelectionManager::moveCursor (int64_t sample)
{
    if (cursorController != nullptr)
        cursorController->setCursorSample (sample);
}

std::optional<std::pair<int64_t, int64_t>> SelectionManager::getSelectionRangeSamples() const
{
    const auto range = edit.getEditState().getSelectionRange();
    if (! range.has_value())
        return std::nullopt;
    return std::make_pair (range->start, range->end);
}

// This is the lower end of the committed range, not the sample where the gesture was pressed:
// after a drag from 2000 back to 1000 it gives 1000.
std::optional<int64_t> SelectionManager::getSelectionAnchorSample() const
{
    const auto range = getSelectionRangeSamples();
    return range.has_value() ? std::optional<int64_t> (range->first) : std::nullopt;
}

// Commits the gesture's current anchor and hover, or clears the range when either is missing. It
// does not notify; callers do that once their own changes are complete.
void SelectionManager::updateSelectionSamples()
{
    const auto anchor = rangeState.getAnchorSample();
    const auto hover = rangeState.getHoverSample();
    if (anchor.has_value() && hover.has_value())
    {
        // Edge 1 is the end of the range and 0 its start, so the video preview follows the moving
        // side. With the anchor at 1000, a hover at 1800 gives 1 and a hover at 400 gives 0.
        videoSelectionEdge = *hover >= *anchor ? 1 : 0;
        writeRange (*anchor, *hover);
        moveCursor (std::min (*anchor, *hover));
    }
    else
    {
        videoSelectionEdge = 0;
        clearRange();
    }
}

void SelectionManager::collapseSelectionToSample (int64_t sample)
{
    videoSelectionEdge = 0;
    // The cursor moves by other ways too (playback stopping, a click, a nudge) that leave the
    // range where it was: only a cursor already there makes this nothing to do.
    if (rangeState.getAnchorSample() == sample && rangeState.getHoverSample() == sample &&
        edit.getEditState().getCursorSample() == sample && ! edit.getEditState().getSelectionRange().has_value())
        return;
    // Anchor and hover both land on the sample, so a later Shift-click that finds no committed
    // range extends from here.
    rangeState.setAnchorSample (sample);
    rangeState.setHoverSample (sample);
    writeRange (sample, sample);
    moveCursor (sample);
    notify();
}

// Stores a and b as the gesture's ends in the order given, but the preview edge is reset to the
// start of the range. Ending the selecting state makes pointerDrag ignore further movement of a
// drag that was under way.
void SelectionManager::setSelectionRangeFromCommand (int64_t a, int64_t b)
{
    videoSelectionEdge = 0;
    rangeState.setAnchorSample (a);
    rangeState.setHoverSample (b);
    rangeState.setSelecting (false);
    rangeState.setForceCommit (false);
    writeRange (a, b);
    moveCursor (std::min (a, b));
    notify();
}

void SelectionManager::applyShotTimeSelection (int64_t a, int64_t b, bool extend)
{
    auto lo = std::min (a, b);
    auto hi = std::max (a, b);
    // The union also covers a gap between the two ranges: a shot at 500..900 added to a committed
    // 1000..2000 gives 500..2000. Without a committed range, extend has no effect.
    if (const auto committed = getSelectionRangeSamples(); extend && committed.has_value())
    {
        lo = std::min (lo, committed->first);
        hi = std::max (hi, committed->second);
    }
    videoSelectionEdge = 0;
    rangeState.setAnchorSample (lo);
    rangeState.setHoverSample (hi);
    rangeState.setSelecting (false);
    rangeState.setForceCommit (false);
    writeRange (lo, hi);
    moveCursor (lo);
    notify();
}

void SelectionManager::applySelectionSamples (int64_t a, int64_t b)
{
    writeRange (a, b);
    moveCursor (std::min (a, b));
}

// While the view scrolls under a still pointer no drag event arrives, so the hover is mapped again
// from the last stored x. This needs a running gesture with an anchor, an x and a positive width;
// an unchanged sample returns without a write or a notification.
void SelectionManager::refreshSelectionHoverFromStoredMouseX()
{
    const auto width = rangeState.getSelectionComponentWidth();
    const auto x = rangeState.getSelectionMouseX();
    if (! rangeState.isSelecting() || ! rangeState.getAnchorSample().has_value() || ! x.has_value() || width <= 0)
        return;
    const ViewRangeMapper mapper (edit, (float) width);
    if (! mapper.isValid())
        return;
    const auto sample = mapper.xToSample (*x);
    if (rangeState.getHoverSample() == sample)
        return;
    rangeState.setHoverSample (sample);
    updateSelectionSamples();
    notify();
}

// Needs a committed range even during a gesture, but then takes the sample from the live anchor
// and hover. Dragging from 1000 to 400 sets edge 0 and shows the frame at 400; dragging to 1800
// sets edge 1 and shows the one at 1800.
std::optional<int64_t> SelectionManager::getVideoThumbnailFrameFromSelection() const
{
    const auto range = getSelectionRangeSamples();
    if (! range.has_value())
        return std::nullopt;

    auto sample = videoSelectionEdge == 1 ? range->second : range->first;
    const auto anchor = rangeState.getAnchorSample();
    const auto hover = rangeState.getHoverSample();
    if (rangeState.isSelecting() && anchor.has_value() && hover.has_value())
        sample = videoSelectionEdge == 1 ? std::max (*anchor, *hover) : std::min (*anchor, *hover);

    return Timecode::samplesToFrames (sample, edit.getEditState().getTimecodeRates(), Timecode::FrameRounding::down);
}

//==============================================================================
void SelectionManager::storePointer (const SelectionPointerEvent& event)
{
    rangeState.setSelectionComponentWidth (event.componentWidth.value_or (0));
    rangeState.setSelectionMouseX (event.componentWidth.has_value() ? std::optional<float> (event.x) : std::nullopt);
}

// Drops the remembered track anchor along with the gesture, so a later Shift-click cannot extend
// from a row used before this click. The cursor is not moved.
void SelectionManager::clearSelectionStateOnEmptyClick()
{
    videoSelectionEdge = 0;
    rangeState.reset();
    trackSelection.clearTrackAnchors();
    trackSelection.lastAnchorTrackIndex = -1;
    clearRange();
    notify();
}

void SelectionManager::pointerDown (const SelectionPointerEvent& event)
{
    if (! event.leftButton)
        return;

    // Must come before the Shift branch, which sets the flag again for this same press; a flag
    // left over from an earlier press would turn a plain click into a committed range.
    rangeState.setForceCommit (false);
    storePointer (event);

    const auto index = getTrackIndexAtY ((int) event.y);
    if (index < 0)
    {
        clearSelectionStateOnEmptyClick();
        return;
    }

    if (! event.componentWidth.has_value())
    {
        beginSelectionAtTrack (index, std::nullopt);
        return;
    }

    const auto sample = ViewRangeMapper (edit, (float) *event.componentWidth).xToSample (event.x);
    // With Shift but nothing to extend from, the press falls through and starts an ordinary
    // selection.
    if ((event.modifiers & kShiftModifier) != 0 && handleShiftClickSelection (index, sample))
        return;
    beginSelectionAtTrack (index, sample);
}

// An empty sample selects no time: the range and the remembered anchors are cleared, and no drag
// starts. With a sample, anchor and hover begin at the same point and pointerDrag moves only the
// hover.
void SelectionManager::beginSelectionAtTrack (int index, std::optional<int64_t> sample)
{
    videoSelectionEdge = 0;
    trackSelection.anchorTrackIndex = index;
    rangeState.setAnchorSample (sample);
    rangeState.setHoverSample (sample);

    if (sample.has_value())
    {
        rangeState.setSelecting (true);
        trackSelection.hoverTrackIndex = -1;
        notifyIf (trackSelection.updateGestureRange (visibleIds(), index));
        updateSelectionSamples();
    }
    else
    {
        rangeState.setSelecting (false);
        rangeState.setLastAnchorSample (std::nullopt);
        trackSelection.lastAnchorTrackIndex = -1;
        clearRange();
    }
    notify();
}

// Picks the end that stays fixed while the other moves to the click. The committed range comes
// first, then the gesture's anchor, then the anchor remembered from the last release; empty means
// there is nothing to extend.
std::optional<int64_t> SelectionManager::getShiftClickAnchorSample (int64_t sample) const
{
    if (const auto range = getSelectionRangeSamples())
    {
        const auto [s, e] = *range;
        // Outside the range the farther end stays, so the range grows. For 1000..2000, a click at
        // 500 keeps 2000 and gives 500..2000; a click at 2500 keeps 1000 and gives 1000..2500.
        if (sample < s || sample > e)
            return std::abs (sample - s) < std::abs (sample - e) ? e : s;
        // Inside the range the nearer end moves to the click. For 1000..2000 the middle is 1500: a
        // click at 1300 keeps 2000, one at 1700 keeps 1000, and one exactly at 1500 also keeps
        // 1000. Halving the length rather than the sum s + e avoids overflow on large samples.
        return sample < s + (e - s) / 2 ? e : s;
    }
    if (const auto anchor = rangeState.getAnchorSample())
        return anchor;
    return rangeState.getLastAnchorSample();
}

// Returns false before changing any state, so that pointerDown can still begin a fresh selection.
bool SelectionManager::handleShiftClickSelection (int index, int64_t sample)
{
    const auto anchorSample = getShiftClickAnchorSample (sample);
    if (! anchorSample.has_value())
        return false;

    const auto visible = visibleIds();
    const auto [first, last] = trackSelection.getRange (visible);
    int anchorTrack = 0;
    int blockFirst = 0;
    int blockLast = 0;
    if (first < 0)
    {
        // With no track selected, the block spans from the row of the last gesture to the clicked
        // one: last row 4 and a click on 1 give 1..4. Without a remembered row it is the clicked
        // row alone.
        anchorTrack = trackSelection.lastAnchorTrackIndex >= 0 ? trackSelection.lastAnchorTrackIndex : index;
        blockFirst = std::min (index, anchorTrack);
        blockLast = std::max (index, anchorTrack);
    }
    else if (first < index && index <= last)
    {
        // A click inside the block trims it from the top: with rows 2..5 selected, a click on 3
        // leaves 3..5.
        anchorTrack = index;
        blockFirst = index;
        blockLast = last;
    }
    else
    {
        // Otherwise the farther end of the block stays. With rows 2..5, a click on 7 gives 2..7
        // and a click on 0 gives 0..5; a click on 2 itself keeps 2..5.
        anchorTrack = std::abs (index - first) < std::abs (index - last) ? last : first;
        blockFirst = std::min (index, anchorTrack);
        blockLast = std::max (index, anchorTrack);
    }

    trackSelection.anchorTrackIndex = anchorTrack;
    rangeState.setAnchorSample (anchorSample);
    rangeState.setHoverSample (sample);
    trackSelection.hoverTrackIndex = -1;
    rangeState.setSelecting (false);
    // pointerUp measures the distance from anchor to hover, so without this flag a Shift-click
    // very close to the anchor would count as a click and clear the range.
    rangeState.setForceCommit (true);

    notifyIf (trackSelection.applyRange (visible, blockFirst, blockLast));
    updateSelectionSamples();
    notify();
    return true;
}

// Time and tracks are updated separately, so moving straight down extends only the block of
// tracks. A pointer beyond the rows has a negative index and leaves the block as it is.
void SelectionManager::pointerDrag (const SelectionPointerEvent& event)
{
    if (! rangeState.isSelecting())
        return;

    if (event.componentWidth.has_value())
    {
        storePointer (event);
        const auto sample = ViewRangeMapper (edit, (float) *event.componentWidth).xToSample (event.x);
        if (rangeState.getHoverSample() != sample)
        {
            rangeState.setHoverSample (sample);
            updateSelectionSamples();
            notify();
        }
    }
    else
    {
        rangeState.setSelectionMouseX (std::nullopt);
    }

    const auto index = getTrackIndexAtY ((int) event.y);
    if (index >= 0)
        notifyIf (trackSelection.updateGestureRange (visibleIds(), index));
}

// Decides between range and click. On a lane 1000 pixels wide the threshold is 2 pixels: 3 pixels
// of travel keep the range and put the cursor at its start, while 1 pixel puts the cursor at the
// anchor and clears the range.
void SelectionManager::pointerUp()
{
    const auto anchorSample = rangeState.getAnchorSample();
    // Copied before clearTrackAnchors runs below, since the row is still needed afterwards as the
    // remembered anchor.
    const auto anchorTrack = trackSelection.anchorTrackIndex;
    const auto hover = rangeState.getHoverSample();

    if (anchorSample.has_value() && hover.has_value())
    {
        const auto width = rangeState.getSelectionComponentWidth();
        const ViewRangeMapper mapper (edit, (float) width);
        // Without a usable width the travel cannot be measured in pixels, so the range is left as
        // written and only the cursor is placed.
        if (width <= 0 || ! mapper.isValid())
        {
            moveCursor (std::min (*anchorSample, *hover));
        }
        else
        {
            const auto distance = std::abs (mapper.sampleToX (*hover) - mapper.sampleToX (*anchorSample));
            if (rangeState.shouldForceCommit() || distance >= (float) ((double) width * kClickThresholdOfWidth))
            {
                moveCursor (std::min (*anchorSample, *hover));
            }
            else
            {
                videoSelectionEdge = 0;
                moveCursor (*anchorSample);
                clearRange();
            }
        }
    }
    else
    {
        videoSelectionEdge = 0;
        clearRange();
    }

    rangeState.setSelecting (false);
    rangeState.setSelectionMouseX (std::nullopt);
    trackSelection.clearTrackAnchors();
    rangeState.setForceCommit (false);

    // Row and sample are remembered together or dropped together, so a Shift-click never pairs the
    // row of one gesture with the sample of another.
    if (anchorTrack >= 0 && anchorSample.has_value())
    {
        rangeState.setLastAnchorSample (anchorSample);
        trackSelection.lastAnchorTrackIndex = anchorTrack;
    }
    else
    {
        rangeState.setLastAnchorSample (std::nullopt);
        trackSelection.lastAnchorTrackIndex = -1;
    }
    notify();
}

void SelectionManager::mouseDown (const juce::MouseEvent& event, const juce::Component* component)
{
    pointerDown (SelectionPointerEvent::fromMouseEvent (event, component));
}

void SelectionManager::mouseDrag (const juce::MouseEvent& event, const juce::Component* component)
{
    pointerDrag (SelectionPointerEvent::fromMouseEvent (event, component));
}

// Plain movement can share the drag path because pointerDrag returns at once unless a gesture is
// running.
void SelectionManager::mouseMove (const juce::MouseEvent& event, const juce::Component* component)
{
    pointerDrag (SelectionPointerEvent::fromMouseEvent (event, component));
}

void SelectionManager::mouseEnter (const juce::MouseEvent& event, const juce::Component* component)
{
    pointerDrag (SelectionPointerEvent::fromMouseEvent (event, component));
}
