#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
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

/** The same, with the search for the two views starting at searchStart and going round the
    list; searchStart is left at the left clip's view when both are found. For a caller
    that resolves the crossfades of a track in order: the views follow the track's clip
    list, where a crossfade's clips are neighbours, so each search ends after a step or two
    instead of a pass over the list. */
std::optional<juce::Rectangle<float>>
resolveTrackCrossfadeBounds (const TrackCrossfade& crossfade,
                             const std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                             const ViewRangeMapper& mapper, size_t& searchStart);
