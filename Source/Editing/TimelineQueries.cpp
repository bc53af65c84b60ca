/*
 * Finds the cuts around a position by streaming candidates and keeping the closest. visitTrackCuts
 * hands positions to a callback unsorted and possibly repeated, so each search is one pass with
 * nothing stored but the best value so far. The timeline end comes in as an argument, which lets a
 * caller reuse one getTimelineEndSample result for several searches.
 */
#include "Editing/TimelineQueries.h"

#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/TrackCrossfade.h"
#include "Model/VideoTrackState.h"

#include <algorithm>

namespace
{
/** Calls visit with every cut of the track except 0 and the timeline end. */
template <typename Visit>
void visitTrackCuts (const Edit& edit, const AudioTrack& track, bool includeFadeEdges, Visit&& visit)
{
    for (const auto& clip : track.getClips())
    {
        if (clip == nullptr)
            continue;
        const auto start = clip->getSessionStartSample();
        const auto end = clip->getSessionEndSample();
        visit (start);
        visit (end);

        // A fade longer than its clip has no inner edge on the timeline.
        if (includeFadeEdges && end >= start)
        {
            // A clip from 1000 to 5000 with a fade-in of 500 and a fade-out of 800 adds the cuts
            // 1500 and 4200.
            const auto fadeIn = clip->getFadeIn().lengthSamples;
            const auto fadeOut = clip->getFadeOut().lengthSamples;
            if (fadeIn > 0 && fadeIn <= end - start)
                visit (start + fadeIn);
            if (fadeOut > 0 && fadeOut <= end - start)
                visit (end - fadeOut);
        }
    }

    // Crossfade edges count whether or not includeFadeEdges is set.
    for (const auto& crossfade : track.getCrossfades())
    {
        visit (crossfade.getStartSample());
        visit (crossfade.getEndSample());
    }

    // Shots belong to the edit, so they add the same cuts for whichever track is asked about.
    for (const auto& video : edit.getVideoTrackState().getVideos())
        for (const auto& shot : video.getShots())
            if (shot != nullptr)
                if (const auto range = edit.resolveShotTimelineSampleRange (*shot))
                {
                    visit (range->first);
                    visit (range->second);
                }
}
} // namespace

namespace TimelineQueries
{
int64_t getTimelineEndSample (const Edit& edit)
{
    // Starting from 0 keeps the result from going negative.
    int64_t end = 0;
    for (const auto& track : edit.getTracks())
        if (const auto* audio = dynamic_cast<const AudioTrack*> (track.get());
            audio != nullptr && audio->isAudioTrack())
            for (const auto& clip : audio->getClips())
                if (clip != nullptr)
                    end = std::max (end, clip->getSessionEndSample());
    return end;
}

std::optional<int64_t> findPreviousCutOnTrack (const Edit& edit, const AudioTrack& track, int64_t position,
                                               int64_t timelineEnd, bool includeFadeEdges)
{
    std::optional<int64_t> best;
    const auto consider = [&] (int64_t cut)
    {
        if (cut < position && (! best.has_value() || cut > *best))
            best = cut;
    };
    // Both timeline bounds compete like other cuts. With an end of 8000 and a last clip end of
    // 5000 on this track, position 9000 gives 8000 and position 6000 gives 5000.
    consider (0);
    consider (timelineEnd);
    visitTrackCuts (edit, track, includeFadeEdges, consider);
    return best;
}

std::optional<int64_t> findNextCutOnTrack (const Edit& edit, const AudioTrack& track, int64_t position,
                                           int64_t timelineEnd, bool includeFadeEdges)
{
    std::optional<int64_t> best;
    visitTrackCuts (edit, track, includeFadeEdges,
                    [&] (int64_t cut)
                    {
                        if (cut > position && (! best.has_value() || cut < *best))
                            best = cut;
                    });
    // The end is held back as a fallback: from 6000, with an end of 8000 and a shot boundary at
    // 9000, the result is 9000.
    if (best.has_value())
        return best;
    return timelineEnd > position ? std::optional<int64_t> (timelineEnd) : std::nullopt;
}
} // namespace TimelineQueries
