#include "Gui/Components/Track/CrossfadeDragController.h"

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/ResolveTrackCrossfadeBounds.h"
#include "Model/AudioTrack.h"
#include "Model/TrackCrossfade.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The box holds its left and top edges but not its right and bottom ones, so that two
    boxes that touch never both take a point. */
bool crossfadeBoxContains (const juce::Rectangle<float>& box, juce::Point<float> p)
{
    return p.x >= box.getX() && p.y >= box.getY() && p.x < box.getRight() && p.y < box.getBottom();
}

/** The first crossfade (track order) whose box contains the point and that the predicate
    accepts, with its box. Crossfades whose pixel span misses the point are passed over
    before their views are looked for, so a pointer move costs one pass over the track's
    crossfades plus a view search for the few under the pointer. */
template <typename Accept>
const TrackCrossfade* findCrossfadeUnderPoint (const AudioTrack& track,
                                               const std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                                               const ViewRangeMapper& mapper, juce::Point<float> position,
                                               juce::Rectangle<float>& boxOut, Accept&& accept)
{
    for (const auto& crossfade : track.getCrossfades())
    {
        const auto span = mapper.getClampedPixelRange (crossfade.getStartSample(), crossfade.getEndSample());
        if (! span.has_value() || position.x < span->first || position.x >= span->second)
            continue;

        const auto box = resolveTrackCrossfadeBounds (crossfade, clipViews, mapper);
        if (box.has_value() && crossfadeBoxContains (*box, position) && accept (*box))
        {
            boxOut = *box;
            return &crossfade;
        }
    }
    return nullptr;
}

/** 1 for the left edge, 2 for the right, 0 when both lie farther than the grab distance;
    the left edge wins a tie. */
int crossfadeEdgeNear (const juce::Rectangle<float>& box, float x)
{
    const auto toLeft = std::abs (x - box.getX());
    const auto toRight = std::abs (box.getRight() - x);
    if (std::min (toLeft, toRight) > CrossfadeDragController::edgeGrabDistance)
        return 0;
    return toLeft <= toRight ? 1 : 2;
}

/** One more than the cut's smaller distance to its bounds: the longest half length a trim
    may reach. */
int64_t maximumHalfLengthFor (int64_t cut, const CrossfadeDragController::CutBounds& bounds)
{
    return std::min (cut - bounds.minCut, bounds.maxCut - cut) + 1;
}
} // namespace

bool CrossfadeDragController::beginDrag (const AudioTrack& track,
                                         const std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                                         const ViewRangeMapper& mapper, DragMode newMode, juce::Point<float> position)
{
    juce::Rectangle<float> box;
    const auto* crossfade = findCrossfadeUnderPoint (track, clipViews, mapper, position, box,
                                                     [] (const juce::Rectangle<float>&) { return true; });
    if (crossfade == nullptr)
        return false;

    const auto bounds = resolveCrossfadeCutBounds (track, *crossfade);
    if (! bounds.has_value())
        return false;

    mode = newMode;
    if (mode == DragMode::Trim)
    {
        grabbedEdge = crossfadeEdgeNear (box, position.x);
        if (grabbedEdge == 0)
            return false;
    }
    else
    {
        grabbedEdge = 0;
    }

    activeDrag = DragState {crossfade->getId(), crossfade->getCutSample(), crossfade->getHalfLengthSamples()};
    cutBounds = {bounds->first, bounds->second};
    maximumHalfLength = maximumHalfLengthFor (crossfade->getCutSample(), cutBounds);
    return true;
}

bool CrossfadeDragController::updateDrag (const AudioTrack& track, const ViewRangeMapper& mapper,
                                          juce::Point<float> position)
{
    if (! activeDrag.has_value())
        return false;

    // The crossfade may have gone (an undo) or lost its room since the last event.
    const auto* crossfade = track.findCrossfadeById (activeDrag->crossfadeId);
    const auto bounds = crossfade != nullptr ? resolveCrossfadeCutBounds (track, *crossfade) : std::nullopt;
    if (! bounds.has_value())
    {
        cancel();
        return false;
    }

    const auto cut = crossfade->getCutSample();
    cutBounds = {bounds->first, bounds->second};
    maximumHalfLength = maximumHalfLengthFor (cut, cutBounds);

    const auto sample = mapper.xToSample (position.x);
    if (mode == DragMode::Trim)
    {
        activeDrag->cutSample = cut;
        activeDrag->halfLengthSamples =
            sample == cut ? 1 : std::min (sample > cut ? sample - cut : cut - sample, maximumHalfLength);
    }
    else
    {
        activeDrag->cutSample = std::clamp (sample, cutBounds.minCut, cutBounds.maxCut);
        activeDrag->halfLengthSamples = crossfade->getHalfLengthSamples();
    }
    return true;
}

void CrossfadeDragController::cancel()
{
    activeDrag.reset();
    hover.reset();
    mode = DragMode::MoveCut;
    grabbedEdge = 0;
    cutBounds = {};
    maximumHalfLength = 0;
}

bool CrossfadeDragController::updateHover (const AudioTrack& track,
                                           const std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                                           const ViewRangeMapper& mapper, DragMode hoverMode,
                                           juce::Point<float> position)
{
    hover = resolveHover (track, clipViews, mapper, hoverMode, position);
    return hover.has_value();
}

std::optional<CrossfadeDragController::Hover> CrossfadeDragController::resolveHover (
    const AudioTrack& track, const std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
    const ViewRangeMapper& mapper, DragMode hoverMode, juce::Point<float> position) const
{
    juce::Rectangle<float> box;
    if (hoverMode == DragMode::MoveCut)
    {
        const auto* crossfade = findCrossfadeUnderPoint (track, clipViews, mapper, position, box,
                                                         [] (const juce::Rectangle<float>&) { return true; });
        return crossfade != nullptr ? std::optional<Hover> (Hover {crossfade->getId(), 0}) : std::nullopt;
    }

    const auto* crossfade = findCrossfadeUnderPoint (track, clipViews, mapper, position, box,
                                                     [position] (const juce::Rectangle<float>& b)
                                                     { return crossfadeEdgeNear (b, position.x) != 0; });
    if (crossfade == nullptr)
        return std::nullopt;
    return Hover {crossfade->getId(), crossfadeEdgeNear (box, position.x)};
}
