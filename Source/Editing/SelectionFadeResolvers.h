#pragma once

#include "Model/EditState.h"
#include "Model/Fade.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class AudioTrack;
class Edit;

// What a time selection means on each audio track for fades: a fade-in over the start of
// one clip, a fade-out over the end of one clip, or a crossfade over the seam of two
// neighbouring clips; nothing where the meaning is unclear. Stateless; message thread.
// `SelectionRange` is the edit state's time selection value (start <= end).

/** One resolved fade or crossfade for one track. */
struct SelectionFadeRequest
{
    enum Kind : int
    {
        FadeIn = 0,   ///< clipId's fade-in ends at selectionEnd
        FadeOut = 1,  ///< clipId's fade-out starts at selectionStart
        Crossfade = 2 ///< leftClipId and rightClipId cross at cutSample
    };

    juce::String trackId;
    int kind = FadeIn;
    juce::String clipId;
    juce::String leftClipId;
    juce::String rightClipId;
    int64_t selectionStart = 0;
    int64_t selectionEnd = 0;
    int64_t cutSample = 0;
    int64_t halfLength = 0;

    bool operator== (const SelectionFadeRequest&) const = default;
};

/** One crossfade asked for by a selection. */
struct SelectionCrossfadeRequest
{
    juce::String trackId;
    juce::String leftClipId;
    juce::String rightClipId;
    int64_t cutSample = 0;
    int64_t halfLength = 0;

    bool operator== (const SelectionCrossfadeRequest&) const = default;
};

struct TrackFadeSegment
{
    juce::String clipId;
    int side = 0; ///< 0 fade-in, 1 fade-out
    int64_t start = 0;
    int64_t end = 0;
    FadeCurveType curve = FadeCurveType::Linear;
    float exponent = 2.0f;
    bool partOfCrossfade = false;
};

struct TrackCrossFadeView
{
    juce::String outClipId;
    juce::String inClipId;
    int64_t start = 0;
    int64_t end = 0;
    int64_t cutSample = 0;
};

/** A track's fades, and the pairs of fades that meet at a butt joint. */
struct TrackFadeModel
{
    std::vector<TrackFadeSegment> segments;
    std::vector<TrackCrossFadeView> crossfades;
};

/** At most one request per track, in the order of the ids. Sorts each track's clips:
    n log n in its clips. */
std::vector<SelectionFadeRequest> resolveSelectionFades (const Edit& edit, const std::vector<juce::String>& trackIds,
                                                         const SelectionRange& selection);

/** Crossfades only: one per track where exactly one seam qualifies. */
std::vector<SelectionCrossfadeRequest> resolveSelectionCrossfades (const Edit& edit,
                                                                   const std::vector<juce::String>& trackIds,
                                                                   const SelectionRange& selection);

TrackFadeModel buildTrackFadeModel (const AudioTrack& track);
