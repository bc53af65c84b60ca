#pragma once

#include "Gui/Components/Track/TrackCrossfadePainter.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class AudioClipComponent;
class AudioTrack;
class TrackCrossfade;
class ViewRangeMapper;

/** Tracks hovering and dragging one crossfade of a lane: either moving its cut within the
    bounds its clips allow, or trimming its length symmetrically around the cut from a
    grabbed edge. It changes nothing in the model: the lane feeds it pointer positions (in
    lane coordinates, with the lane's mapper), paints its state and commits the result.
    Message thread only. */
class CrossfadeDragController
{
public:
    enum class DragMode : int
    {
        MoveCut = 0, ///< the cut follows the pointer
        Trim = 1     ///< the half length follows the pointer's distance to the cut
    };

    /** The dragged crossfade's geometry as the drag would leave it. */
    using DragState = TrackCrossfadePainter::Preview;
    /** The crossfade under the pointer and which of its edges (0 none, 1 left, 2 right). */
    using Hover = TrackCrossfadePainter::Hover;

    /** The range the cut may move in. */
    struct CutBounds
    {
        int64_t minCut = 0;
        int64_t maxCut = 0;

        bool operator== (const CutBounds&) const = default;
    };

    /** How near (px) to a box edge a press or hover must be to grab it in Trim mode. */
    static constexpr float edgeGrabDistance = 8.0f;

    CrossfadeDragController() = default;

    /** Starts a drag on the first crossfade (track order) whose box contains the point and
        whose cut bounds exist; in Trim mode the point must also lie within 8 px of an edge
        (the left one on a tie). False, starting nothing, otherwise. */
    bool beginDrag (const AudioTrack& track, const std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                    const ViewRangeMapper& mapper, DragMode mode, juce::Point<float> position);

    /** Follows the pointer: MoveCut holds the cut within its bounds; Trim sets the half
        length to the pointer's distance to the cut (1 on the cut), at most one more than
        the cut's smaller distance to its bounds. False when not dragging; when the
        crossfade or its bounds are gone the drag is cancelled and false returned. */
    bool updateDrag (const AudioTrack& track, const ViewRangeMapper& mapper, juce::Point<float> position);

    /** Ends any drag and hover and zeroes every field. */
    void cancel();

    /** Stores resolveHover's answer (or clears the hover); true when a hover is set. */
    bool updateHover (const AudioTrack& track, const std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                      const ViewRangeMapper& mapper, DragMode mode, juce::Point<float> position);

    /** MoveCut: the first crossfade whose box contains the point, edge 0. Trim: the first
        whose box contains the point within 8 px of an edge, with that edge (left on a
        tie). Empty otherwise. */
    std::optional<Hover> resolveHover (const AudioTrack& track,
                                       const std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                                       const ViewRangeMapper& mapper, DragMode mode, juce::Point<float> position) const;

    void clearHover() { hover.reset(); }
    const std::optional<Hover>& getHover() const noexcept { return hover; }

    bool isDragging() const noexcept { return activeDrag.has_value(); }
    const std::optional<DragState>& getDragState() const noexcept { return activeDrag; }
    DragMode getMode() const noexcept { return mode; }
    /** 0 none, 1 the left edge, 2 the right edge. */
    int getGrabbedEdge() const noexcept { return grabbedEdge; }
    const CutBounds& getCutBounds() const noexcept { return cutBounds; }
    int64_t getMaximumHalfLength() const noexcept { return maximumHalfLength; }

private:
    //==============================================================================
    std::optional<DragState> activeDrag;
    std::optional<Hover> hover;
    DragMode mode = DragMode::MoveCut;
    int grabbedEdge = 0;
    CutBounds cutBounds;
    int64_t maximumHalfLength = 0;
};
