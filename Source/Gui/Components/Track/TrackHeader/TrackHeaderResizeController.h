#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Model/TrackIdHash.h"

class Edit;
class SelectionManager;
class Track;

/** The height handle at the bottom of a track header. While dragged, the header's own track
    follows the pointer (heights up to 60 px snap to 20, 40 or 60, ties to the smaller); on
    release every other selected track takes that height. Message thread only. */
class TrackHeaderResizeController
{
public:
    TrackHeaderResizeController (juce::Component& header, Track& track, const juce::String& trackId, Edit& edit,
                                 SelectionManager& selectionManager, std::function<void()> heightsChanged,
                                 std::function<std::shared_ptr<Track> (const juce::String&)> findTrack,
                                 std::function<int()> horizontalMargin, std::function<int()> verticalMargin);

    /** The drawn handle, 2 px high, in header coordinates. */
    juce::Rectangle<float> getResizeHandleBounds() const;
    /** The handle grown by 2 px above and below: where a press grabs it. */
    juce::Rectangle<float> getResizeHandleHitBounds() const;
    bool isResizeHandleAt (juce::Point<float> point) const;

    /** Called by the header after it applied the selection for the press. */
    void startResizeDrag (const juce::MouseEvent& event);
    void updateResizeDrag (const juce::MouseEvent& event);
    void finishResizeDrag();

    void updateResizeCursor (juce::Point<float> point);
    void updateResizeHoverState (juce::Point<float> point);
    void handleMouseExit();

    bool isHovered() const noexcept { return hovered; }
    bool isDragging() const noexcept { return dragging; }

    /** The height a drag of the handle gives: up to 60.001 px, the nearest of 20, 40, 60
        (ties to the smaller); above, the height itself. */
    static float snapHeight (float height);

private:
    //==============================================================================
    void setCursor (bool resize);

    juce::Component& header;
    Track& track;
    juce::String trackId;
    [[maybe_unused]] Edit& edit;
    SelectionManager& selectionManager;
    std::function<void()> heightsChanged;
    std::function<std::shared_ptr<Track> (const juce::String&)> findTrack;
    std::function<int()> horizontalMargin;
    std::function<int()> verticalMargin;

    bool hovered = false;
    bool dragging = false;
    int dragStartScreenY = 0;
    std::vector<juce::String> resizeTrackIds;
    std::unordered_map<juce::String, float, TrackIdHash> startHeights;

    JUCE_DECLARE_NON_COPYABLE (TrackHeaderResizeController)
};
