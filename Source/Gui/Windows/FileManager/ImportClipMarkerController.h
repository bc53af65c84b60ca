#pragma once

#include "Gui/Windows/FileManager/ClipViewRangeMapper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

/** The split markers dropped on the file the clip extractor previews: points of the file,
    at most one of them selected, in insertion order (one position may hold several). Hit
    tests and drags work on a marker's handle: the 16 px square centred 8 px above the bottom
    of the overlay the event belongs to, around the marker's x. Markers belong to no draft and
    split nothing; they are places to step to with Tab.

    Message thread only. */
class ImportClipMarkerController
{
public:
    struct Marker
    {
        int64_t samplePosition = 0; ///< never negative
        bool selected = false;
    };

    /** Ignored when end < start or width < 0. */
    void setViewRange (uint64_t start, uint64_t end, int width);

    /** Removes every marker and ends any drag. */
    void clearMarkers();
    const std::vector<Marker>& getCurrentMarkers() const noexcept { return markers; }

    /** Appends a marker at the sample, selected alone. Always true. */
    bool addMarkerAtCurrentPosition (uint64_t sample);
    void clearSelection();
    std::optional<int64_t> getSelectedMarkerSamplePosition() const;

    /** Removes every marker at the selected marker's position (duplicates too); true when
        something went. Nothing is selected afterwards. */
    bool deleteSelectedMarkerBySamplePosition();

    /** Selects the marker after the selected one by position (the first in list order among
        equals), wrapping to the earliest; without a selection the first in list order.
        False without markers. */
    bool selectNextMarker();

    /** Hit tests: false or empty without a valid view or an event without a component. */
    bool isFocusingMarker (const juce::MouseEvent& event) const;
    std::optional<size_t> findFocusedMarkerIndex (const juce::MouseEvent& event) const;

    /** Unselects all, then selects the first marker under the pointer; true on a hit. */
    bool selectMarkerAt (const juce::MouseEvent& event);
    bool handleMouseDown (const juce::MouseEvent& event) { return selectMarkerAt (event); }

    /** Starts dragging the marker under the pointer (selecting it); false when none. */
    bool handleDragStart (const juce::MouseEvent& event);
    /** Moves the dragged marker to the pointer once it has gone 2 px from the start; false
        when not dragging or for a negative target. */
    bool handleDragUpdate (const juce::MouseEvent& event);
    /** Ends the drag: a moved marker lands at the pointer; an unmoved one is a click that
        selects the marker under the pointer. False when not dragging. */
    bool handleDragEnd (const juce::MouseEvent& event);
    /** The dragged marker at the pointer unless negative; true when moved. */
    bool moveSelectedMarkerToEvent (const juce::MouseEvent& event);
    bool isDraggingMarker() const noexcept { return dragging; }

    /** Half the handle's side, and how far above the bottom its centre sits. */
    static constexpr float handleHalfSize = 8.0f;

private:
    void unselectAll();
    void endDrag();
    std::optional<int64_t> sampleAt (const juce::MouseEvent& event) const;

    std::vector<Marker> markers;
    ClipViewRangeMapper mapper;
    bool dragging = false;
    std::optional<float> dragStartX;
    std::optional<size_t> draggedIndex;
    bool moved = false;
};
