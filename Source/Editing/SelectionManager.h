#pragma once

#include "Editing/SelectionRangeState.h"
#include "Editing/TrackSelectionState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class CursorController;
class Edit;
namespace juce
{
class Component;
class MouseEvent;
}

/** One pointer event of the time-selection gesture, in the receiving component's
    coordinates: what the gesture needs of a mouse event, so that it runs without a display. */
struct SelectionPointerEvent
{
    float x = 0.0f;
    float y = 0.0f;
    /** Width of the component that received the event; empty without a component. */
    std::optional<int> componentWidth;
    /** Keyboard modifiers: shift 1, ctrl 2, alt 4, command 8. */
    int modifiers = 0;
    bool leftButton = true;

    /** The event as the component saw it (a null component gives no width). */
    static SelectionPointerEvent fromMouseEvent (const juce::MouseEvent& event, const juce::Component* component);
};

/** Owns the selection of tracks and drives the time selection: a press on a lane anchors a
    sample and selects that track, a drag extends the range and the block of tracks, Shift
    extends an existing selection, and a release commits the range or, when the pointer
    moved less than 0.2 % of the lane's width, is a click that moves the cursor.

    The committed range and the cursor live in the edit state; every change of them goes
    through the CursorController (set it before any time-selection call). The manager keeps
    only the gesture state. One notification, trackSelectionChanged, covers both the track
    set and the time selection; it is not coalesced.

    Message thread only.
*/
class SelectionManager
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void trackSelectionChanged() = 0;
    };

    explicit SelectionManager (Edit& edit);

    void setCursorController (CursorController* controller) noexcept { cursorController = controller; }
    CursorController* getCursorController() const noexcept { return cursorController; }
    void addListener (Listener* listener);
    void removeListener (Listener* listener) { listeners.remove (listener); }

    //==============================================================================
    // Tracks. Each change notifies once, and only when the set changed (toggle always).

    void setSelection (const std::vector<juce::String>& trackIds);
    bool isSelected (const juce::String& trackId) const { return trackSelection.isSelected (trackId); }
    /** Selected ids in visible display order. */
    std::vector<juce::String> getSelectedTrackIds() const;
    /** Of those, the tracks shown as "content". */
    std::vector<juce::String> getSelectedContentViewTrackIds() const;
    /** Of those, the tracks shown as "automation". */
    std::vector<juce::String> getSelectedAutomationViewTrackIds() const;
    void addTrackToSelection (const juce::String& trackId);
    void toggleTrackSelection (const juce::String& trackId);
    /** Shift-click on a track header. */
    void extendSelectionToTrack (const juce::String& trackId);
    void applySelectionRange (int a, int b);
    void updateSelectionRange (int index);
    TrackSelectionState::TrackRange getSelectedTrackRange() const;
    int getTrackIndexAtY (int y) const;
    std::optional<juce::String> getTrackIdAtPointer (const SelectionPointerEvent& event) const;
    bool isPointerOnAutomationViewTrack (const SelectionPointerEvent& event) const;
    std::optional<juce::String> getTrackIdAtMouseEvent (const juce::MouseEvent& event,
                                                        const juce::Component* component) const;
    bool isMouseEventOnAutomationViewTrack (const juce::MouseEvent& event, const juce::Component* component) const;

    //==============================================================================
    // Time selection

    std::optional<std::pair<int64_t, int64_t>> getSelectionRangeSamples() const;
    std::optional<int64_t> getSelectionAnchorSample() const;
    bool isSelectingRange() const noexcept { return rangeState.isSelecting(); }
    std::optional<float> getSelectionMouseX() const noexcept { return rangeState.getSelectionMouseX(); }
    const SelectionRangeState& getRangeState() const noexcept { return rangeState; }

    /** No range, the cursor at the sample; nothing when the gesture already sits there. */
    void collapseSelectionToSample (int64_t sample);
    /** The range a..b, any gesture ended, the cursor at min(a, b). */
    void setSelectionRangeFromCommand (int64_t a, int64_t b);
    /** A shot's range, grown to include the committed range with `extend`. */
    void applyShotTimeSelection (int64_t a, int64_t b, bool extend);
    /** Writes the range and the cursor without touching the gesture; does not notify. */
    void applySelectionSamples (int64_t a, int64_t b);
    /** Recomputes the hover from the stored pointer x after the view scrolled. */
    void refreshSelectionHoverFromStoredMouseX();
    /** The video frame at the selection edge the preview shows. */
    std::optional<int64_t> getVideoThumbnailFrameFromSelection() const;
    void setVideoSelectionEdgeFromSamples (int64_t anchor, int64_t other) noexcept
    {
        videoSelectionEdge = other >= anchor ? 1 : 0;
    }

    //==============================================================================
    // The gesture, from plain pointer values or from the framework's mouse events.

    void pointerDown (const SelectionPointerEvent& event);
    /** Drag, move and enter behave alike; nothing unless a gesture runs. */
    void pointerDrag (const SelectionPointerEvent& event);
    void pointerUp();

    void mouseDown (const juce::MouseEvent& event, const juce::Component* component);
    void mouseDrag (const juce::MouseEvent& event, const juce::Component* component);
    void mouseMove (const juce::MouseEvent& event, const juce::Component* component);
    void mouseEnter (const juce::MouseEvent& event, const juce::Component* component);
    void mouseUp() { pointerUp(); }

private:
    //==============================================================================
    std::vector<juce::String> visibleIds() const;
    std::vector<juce::String> selectedIdsInMode (const juce::String& mode) const;
    void notify();
    void notifyIf (bool changed)
    {
        if (changed)
            notify();
    }
    void writeRange (int64_t a, int64_t b);
    void clearRange();
    void moveCursor (int64_t sample);
    void updateSelectionSamples();
    void clearSelectionStateOnEmptyClick();
    void beginSelectionAtTrack (int index, std::optional<int64_t> sample);
    bool handleShiftClickSelection (int index, int64_t sample);
    std::optional<int64_t> getShiftClickAnchorSample (int64_t sample) const;
    void storePointer (const SelectionPointerEvent& event);

    Edit& edit;
    CursorController* cursorController = nullptr;
    TrackSelectionState trackSelection;
    juce::ListenerList<Listener> listeners;
    SelectionRangeState rangeState;
    int videoSelectionEdge = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectionManager)
};
