#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>
#include <vector>

class AudioClipComponent;
class TrackCrossfade;
class ViewRangeMapper;

/** The box of a crossfade on its lane: the crossfade's pixel span cut to the bodies of its
    two clip views (below their titles, 1 px inside), over the union of both bodies. Empty
    when the mapper is invalid, a clip has no view, either body is empty or the span leaves
    nothing between the two views.

    The views' bounds are taken in their parent, the lane's clip layer, which covers the lane
    from its origin: the box is in the lane's coordinates. The views are found by clip id in
    one pass over the list; the span is checked first, so a crossfade outside the view costs
    no search. Message thread only. */
std::optional<juce::Rectangle<float>>
    resolveTrackCrossfadeBounds (const TrackCrossfade& crossfade,
                                 const std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                                 const ViewRangeMapper& mapper);
