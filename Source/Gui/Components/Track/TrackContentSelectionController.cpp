/*
 * Turns a double-click on a track into a time selection. Without an extension, the click picks the
 * fade under it or, failing that, the span between the nearest clip edges; with one, the existing
 * range grows to the cuts around the click. Both paths end in applyRange, which writes to the
 * shared SelectionManager, so the class keeps no selection of its own.
 */
#include "Gui/Components/Track/TrackContentSelectionController.h"

#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Editing/TimelineQueries.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"

#include <algorithm>

TrackContentSelectionController::TrackContentSelectionController (const Edit& e, SelectionManager& selection)
    : edit (e), selectionManager (selection)
{
}

void TrackContentSelectionController::handleDoubleClick (const AudioTrack& track, int64_t sample, bool extend) const
{
    // Extending needs a range to grow from; without one the click selects afresh.
    if (extend && selectionManager.getSelectionRangeSamples())
        extendSelectionToNearestCut (track, sample);
    else
        selectRegionBetweenCuts (track, sample);
}

void TrackContentSelectionController::extendSelectionToNearestCut (const AudioTrack& track, int64_t sample) const
{
    const auto range = selectionManager.getSelectionRangeSamples();
    if (! range)
        return;
    const auto timelineEnd = TimelineQueries::getTimelineEndSample (edit);
    const auto previous = TimelineQueries::findPreviousCutOnTrack (edit, track, sample, timelineEnd, false);
    const auto next = TimelineQueries::findNextCutOnTrack (edit, track, sample, timelineEnd, false);
    // The union with the old range means it never shrinks: 100–200 with cuts at 300 and 400 around
    // the click becomes 100–400.
    applyRange (std::min (previous.value_or (0), range->first), std::max (next.value_or (timelineEnd), range->second));
}

void TrackContentSelectionController::selectRegionBetweenCuts (const AudioTrack& track, int64_t sample) const
{
    for (const auto& clip : track.getClips())
    {
        if (clip == nullptr)
            continue;
        const auto start = clip->getSessionStartSample();
        const auto end = clip->getSessionEndSample();
        if (sample < start || sample > end)
            continue;
        const auto fadeIn = clip->getFadeIn().lengthSamples;
        // A fade longer than its clip is passed over. With start 1000 and length 200, samples 1000
        // to 1200 select 1000–1200; fade-in wins where both fades match.
        if (fadeIn > 0 && start + fadeIn <= end && sample <= start + fadeIn)
        {
            applyRange (start, start + fadeIn);
            return;
        }
        const auto fadeOut = clip->getFadeOut().lengthSamples;
        if (fadeOut > 0 && end - fadeOut >= start && sample >= end - fadeOut)
        {
            applyRange (end - fadeOut, end);
            return;
        }
    }

    int64_t lower = 0;
    auto upper = TimelineQueries::getTimelineEndSample (edit);
    // An edge exactly at the sample is ignored, so clicking 200 between clips 100–200 and 200–300
    // selects 100–300. Clip order doesn't matter.
    const auto takeEdge = [&] (int64_t edge)
    {
        if (edge < sample && edge >= lower)
            lower = edge;
        else if (edge > sample && edge < upper)
            upper = edge;
    };
    for (const auto& clip : track.getClips())
    {
        if (clip == nullptr)
            continue;
        takeEdge (clip->getSessionStartSample());
        takeEdge (clip->getSessionEndSample());
    }
    applyRange (lower, upper);
}

void TrackContentSelectionController::applyRange (int64_t start, int64_t end) const
{
    selectionManager.setSelectionRangeFromCommand (start, end);
    if (auto* cursor = selectionManager.getCursorController())
        cursor->ensureCursorVisible (start);
}
