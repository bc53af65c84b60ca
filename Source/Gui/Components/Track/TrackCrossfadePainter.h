#pragma once

#include "Gui/Components/Common/ui/FadeShapePainter.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class AudioClipComponent;
class AudioTrack;
class ViewRangeMapper;

/** Paints the crossfades of one audio track over its lane: each visible crossfade as a
    rounded box with the falling curve of its left clip and the rising curve of its right
    clip, highlighted when it is selected, previewed (being dragged) or hovered as a whole,
    with a 2 px bar at a hovered edge. It holds only its style; the lane passes the state.
    Message thread only, inside paint calls. */
class TrackCrossfadePainter
{
public:
    /** A crossfade drawn with another geometry than the track's (a drag in progress). */
    struct Preview
    {
        juce::String crossfadeId;
        int64_t cutSample = 0;
        int64_t halfLengthSamples = 0;

        bool operator== (const Preview&) const = default;
    };

    /** The crossfade under the pointer and which of its edges. */
    struct Hover
    {
        juce::String crossfadeId;
        int edge = 0; ///< 0 the whole box, 1 the left edge, 2 the right edge

        bool operator== (const Hover&) const = default;
    };

    /** The lane's style: transparent fill, grey outline, light curves, 8 px corners. */
    TrackCrossfadePainter();
    explicit TrackCrossfadePainter (const FadeShapePainter::Style& style);

    const FadeShapePainter::Style& getStyle() const noexcept { return style; }

    /** Draws every crossfade of the track whose range overlaps the view and that has a box
        (resolveTrackCrossfadeBounds). Nothing when the mapper is invalid. Cost: one range
        test per crossfade of the track; the views are searched only for the crossfades in
        view, each search starting where the last one found its views. */
    void paint (juce::Graphics& g, const AudioTrack& track,
                const std::vector<std::unique_ptr<AudioClipComponent>>& clipViews, const ViewRangeMapper& mapper,
                const std::optional<Preview>& preview, const std::optional<Hover>& hover,
                const std::vector<juce::String>& selectedCrossfadeIds) const;

    /** The style of a selected, previewed or hovered crossfade. */
    static FadeShapePainter::Style highlightStyle (const FadeShapePainter::Style& base);

private:
    //==============================================================================
    FadeShapePainter::Style style;
    CrossfadeShapePainter shapePainter;
};
