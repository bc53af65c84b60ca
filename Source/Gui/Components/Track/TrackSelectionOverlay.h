#pragma once

#include "Editing/SelectionManager.h"
#include "Model/EditState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

class ClipSelectionManager;
class Edit;
class TrackContent;

/** The transparent layer that the track content panel lays over all lanes. Point by point
    it decides whether a pointer event belongs to the lane content below (a clip view, or an
    automation or clip-gain curve that wants the point: then its hit test fails and the
    event goes through) or to the time selection: presses and drags on empty lane area run
    the selection manager's time-range gesture, a plain click also moves the edit cursor, a
    double click selects the region between cuts of the lane below, and the pointer cursor
    follows that lane.

    It also keeps the clip selection in step with the time selection: whenever the range or
    the selected tracks change, what lies fully inside the range on the selected tracks
    becomes selected (ClipSelectionFromRangeResolver). It paints nothing.

    Message thread only. The clip selection is written synchronously inside the selection
    manager's notification, so its listeners have run when mouseDown or mouseDrag returns.
*/
class TrackSelectionOverlay : public juce::Component, private SelectionManager::Listener
{
public:
    /** Registers with the selection manager. */
    TrackSelectionOverlay (Edit& edit, SelectionManager& selectionManager, ClipSelectionManager& clipSelectionManager);
    /** Unregisters first. */
    ~TrackSelectionOverlay() override;

    /** What takes a point of the parent (parent coordinates): the front-most visible sibling
        containing it, other than the overlays that only draw (ruler row, time-selection
        painter, drag and trim ghosts), answers with its own getComponentAt, which may be null.
        For a point on a lane: the clip view under it, a curve overlay that accepts the point,
        or the lane itself. Null without a parent or siblings. */
    juce::Component* findUnderlyingComponent (juce::Point<int> pointInParent) const;

    /** The mouse cursor of the lane under the point (parent coordinates) for the modifiers;
        the normal cursor away from lanes. */
    void updateDefaultCursorForPointer (juce::Point<int> pointInParent, const juce::ModifierKeys& modifiers);

    /** Selects what the current range covers on the selected tracks and deselects what the
        change left outside; nothing when neither changed since the last call. */
    void updateClipSelectionFromCurrentRange();

    //==============================================================================
    /** False where a clip view, an automation overlay or a clip-gain overlay takes the point,
        and where nothing does: the event then goes to the component below. */
    bool hitTest (int x, int y) override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

private:
    //==============================================================================
    void trackSelectionChanged() override;

    /** The event's position in the parent's coordinates, truncated toward zero. */
    juce::Point<int> toParentPoint (const juce::MouseEvent& event) const;
    /** The nearest lane at or above what lies under the point. */
    TrackContent* findLaneAt (juce::Point<int> pointInParent) const;

    Edit& edit;
    SelectionManager& selectionManager;
    ClipSelectionManager& clipSelectionManager;
    std::optional<SelectionRange> lastRange;
    std::vector<juce::String> lastTrackIds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackSelectionOverlay)
};
