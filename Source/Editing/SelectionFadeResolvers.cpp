/*
 * Works out which fade or crossfade a selection asks for on each track, and which fades a track
 * already has. Both selection resolvers screen tracks with audioTrackToResolve, put the clips in
 * time order with orderedIntervals and size crossfades with seamCrossfade; a track without one
 * clear answer adds no request. buildTrackFadeModel uses the same order to pair the fades of
 * butting clips. The functions read the tracks and return plain requests or segments that name
 * clips by id.
 */
#include "Editing/SelectionFadeResolvers.h"

#include "Editing/TracksUndoableAction.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace
{
// A clip with its session bounds, end exclusive. The pointer is borrowed from the track's clip
// list, so an interval must not outlive that clip.
struct ClipInterval
{
    const AudioClip* clip = nullptr;
    int64_t start = 0;
    int64_t end = 0;
};

/** The clips with start < end, ordered by start, then end. */
std::vector<ClipInterval> orderedIntervals (const AudioTrack& track)
{
    std::vector<ClipInterval> intervals;
    for (const auto& clip : track.getClips())
        if (clip != nullptr && clip->getSessionStartSample() < clip->getSessionEndSample())
            intervals.push_back ({clip.get(), clip->getSessionStartSample(), clip->getSessionEndSample()});
    // Neighbours in this order are what the callers treat as left and right; clips with equal
    // bounds keep the track's order.
    std::stable_sort (intervals.begin(), intervals.end(), [] (const auto& a, const auto& b)
                      { return a.start != b.start ? a.start < b.start : a.end < b.end; });
    return intervals;
}

/** The cut and half length of a crossfade between two neighbours over [S, E], when the
    selection reaches over both the left clip's end and the right clip's start. */
std::optional<std::pair<int64_t, int64_t>> seamCrossfade (const ClipInterval& left, const ClipInterval& right,
                                                          int64_t S, int64_t E)
{
    if (! (S < right.start && left.end < E))
        return std::nullopt;
    // Butting clips cross at their seam; otherwise in the middle of the selection.
    const auto cut = left.end == right.start ? right.start : S + (E - S) / 2;
    // The shorter distance to a selection edge wins, so the crossfade stays centred on the cut and
    // inside the selection. With S = 100 and E = 300, a seam at 250 gives min(50, 150) = 50; clips
    // that do not butt give cut 200 and half 100.
    const auto half = std::min (E - cut, cut - S);
    // Reached by a one-sample selection over clips that do not butt: the middle rounds down to S,
    // leaving a half length of 0.
    if (half < 1)
        return std::nullopt;
    return std::make_pair (cut, half);
}

// Null also for an empty or reversed selection and for a track without clips, so callers can skip
// on null alone.
const AudioTrack* audioTrackToResolve (const Edit& edit, const juce::String& trackId, const SelectionRange& selection)
{
    if (trackId.isEmpty() || selection.start >= selection.end)
        return nullptr;
    const auto* track = findAudioTrack (edit, trackId);
    return track != nullptr && ! track->getClips().empty() ? track : nullptr;
}

// Decides by which clip edges fall in the selection. For 100 to 200, a clip at 150–400 alone gives
// a fade-in and one at 0–150 alone a fade-out; both together give a crossfade cut at 150 with half
// length 50.
std::optional<SelectionFadeRequest> resolveTrack (const AudioTrack& track, const juce::String& trackId,
                                                  const SelectionRange& selection)
{
    const auto S = selection.start;
    const auto E = selection.end;
    const auto intervals = orderedIntervals (track);
    std::optional<size_t> left;
    std::optional<size_t> right;

    for (size_t i = 0; i < intervals.size(); ++i)
    {
        const auto& [clip, s, e] = intervals[i];
        if (s >= S && e <= E)
            return std::nullopt; // a whole clip inside the selection
        // Whole clips have already returned, so this one runs on past E. A clip that reaches
        // beyond both selection edges matches neither branch and is passed over.
        if (s >= S && s < E)
        {
            // A second clip starting in the selection leaves no single one to fade, so the track
            // gets no request.
            if (right.has_value())
                return std::nullopt;
            right = i;
        }
        else if (s < S && S < e && e <= E)
        {
            if (left.has_value())
                return std::nullopt;
            left = i;
        }
    }

    SelectionFadeRequest request;
    request.trackId = trackId;
    request.selectionStart = S;
    request.selectionEnd = E;

    if (right.has_value() && ! left.has_value())
    {
        request.kind = SelectionFadeRequest::FadeIn;
        request.clipId = intervals[*right].clip->getId();
        return request;
    }
    if (left.has_value() && ! right.has_value())
    {
        request.kind = SelectionFadeRequest::FadeOut;
        request.clipId = intervals[*left].clip->getId();
        return request;
    }
    // With no left clip there is no right one either, since the single cases have returned; that
    // makes both dereferences valid. The two must also be direct neighbours: a clip sorted between
    // them rules the crossfade out.
    if (! left.has_value() || *right != *left + 1)
        return std::nullopt;

    const auto seam = seamCrossfade (intervals[*left], intervals[*right], S, E);
    if (! seam.has_value())
        return std::nullopt;
    request.kind = SelectionFadeRequest::Crossfade;
    request.leftClipId = intervals[*left].clip->getId();
    request.rightClipId = intervals[*right].clip->getId();
    request.cutSample = seam->first;
    request.halfLength = seam->second;
    return request;
}
} // namespace

std::vector<SelectionFadeRequest> resolveSelectionFades (const Edit& edit, const std::vector<juce::String>& trackIds,
                                                         const SelectionRange& selection)
{
    std::vector<SelectionFadeRequest> requests;
    for (const auto& trackId : trackIds)
        if (const auto* track = audioTrackToResolve (edit, trackId, selection))
            if (auto request = resolveTrack (*track, trackId, selection))
                requests.push_back (std::move (*request));
    return requests;
}

std::vector<SelectionCrossfadeRequest> resolveSelectionCrossfades (const Edit& edit,
                                                                   const std::vector<juce::String>& trackIds,
                                                                   const SelectionRange& selection)
{
    std::vector<SelectionCrossfadeRequest> requests;
    for (const auto& trackId : trackIds)
    {
        const auto* track = audioTrackToResolve (edit, trackId, selection);
        if (track == nullptr)
            continue;
        const auto intervals = orderedIntervals (*track);
        std::optional<SelectionCrossfadeRequest> candidate;
        bool ambiguous = false;
        // Unlike resolveTrack, a whole clip inside the selection is no obstacle here. Only the
        // number of neighbouring pairs that yield a crossfade counts, and it must be exactly one.
        for (size_t i = 1; i < intervals.size() && ! ambiguous; ++i)
        {
            const auto seam = seamCrossfade (intervals[i - 1], intervals[i], selection.start, selection.end);
            if (! seam.has_value())
                continue;
            // A second pair ends the loop; the candidate it overwrites no longer matters, as the
            // check below drops the track.
            if (candidate.has_value())
                ambiguous = true;
            candidate = SelectionCrossfadeRequest {trackId, intervals[i - 1].clip->getId(), intervals[i].clip->getId(),
                                                   seam->first, seam->second};
        }
        if (candidate.has_value() && ! ambiguous)
            requests.push_back (std::move (*candidate));
    }
    return requests;
}

// Collects the fade segments first, then marks and joins those that meet at a seam. The maps hold
// indexes, not pointers, because the segment vector may reallocate as it grows.
TrackFadeModel buildTrackFadeModel (const AudioTrack& track)
{
    TrackFadeModel model;
    const auto intervals = orderedIntervals (track);
    std::unordered_map<juce::String, size_t> fadeInIndex;
    std::unordered_map<juce::String, size_t> fadeOutIndex;

    for (const auto& [clip, s, e] : intervals)
    {
        const auto& in = clip->getFadeIn();
        const auto& out = clip->getFadeOut();
        // The segment is cut off at the clip's end: a fade-in of 800 on a clip at 1000–1500 gives
        // 1000–1500.
        if (in.lengthSamples > 0 && s < std::min (s + in.lengthSamples, e))
        {
            fadeInIndex[clip->getId()] = model.segments.size();
            model.segments.push_back ({clip->getId(), 0, s, std::min (s + in.lengthSamples, e), in.curveType,
                                       in.curveExponent, false});
        }
        // A fade-out of 200 on that clip gives 1300–1500; one longer than the clip gets no
        // segment.
        if (out.lengthSamples > 0 && out.lengthSamples <= e - s)
        {
            fadeOutIndex[clip->getId()] = model.segments.size();
            model.segments.push_back ({clip->getId(), 1, e - out.lengthSamples, e, out.curveType, out.curveExponent,
                                       false});
        }
    }

    for (size_t i = 1; i < intervals.size(); ++i)
    {
        const auto& left = intervals[i - 1];
        const auto& right = intervals[i];
        const auto outIt = fadeOutIndex.find (left.clip->getId());
        const auto inIt = fadeInIndex.find (right.clip->getId());
        if (left.end != right.start || outIt == fadeOutIndex.end() || inIt == fadeInIndex.end())
            continue;
        // These references stay valid because no segment is added in this loop.
        auto& outSegment = model.segments[outIt->second];
        auto& inSegment = model.segments[inIt->second];
        outSegment.partOfCrossfade = inSegment.partOfCrossfade = true;
        // Spans both fades: a fade-out of 200 and a fade-in of 300 meeting at 1000 give 800 to
        // 1300, with 1000 stored as the seam.
        const auto start = std::min (outSegment.start, inSegment.start);
        const auto end = std::max (outSegment.end, inSegment.end);
        if (start < end)
            model.crossfades.push_back ({left.clip->getId(), right.clip->getId(), start, end, right.start});
    }
    return model;
}
