#pragma once

#include "Model/Fade.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class AudioTrack;

/** Tells whether an edit changed an audio track, by comparing compact states of its clips
    and crossfades taken before and after. A clip's name, colour, gain points, sample rate,
    format and audio-file id are not compared: an edit of only those is no change.
    A reordering of clips or crossfades is a change.

    Message thread only.
*/
namespace TrackActionImpact
{
struct ClipState
{
    juce::String clipId;
    juce::String audioFilePath;
    int64_t fileStartSample = 0;
    int64_t sessionStartSample = 0;
    int64_t sessionEndSample = 0;
    int64_t fadeInLength = 0; ///< a negative length reads as 0
    FadeCurveType fadeInCurve = FadeCurveType::Linear;
    float fadeInExponent = 2.0f;
    int64_t fadeOutLength = 0; ///< a negative length reads as 0
    FadeCurveType fadeOutCurve = FadeCurveType::Linear;
    float fadeOutExponent = 2.0f;

    /** Exact equality; a NaN exponent is never equal. */
    bool operator== (const ClipState&) const = default;
};

struct CrossfadeState
{
    juce::String crossfadeId;
    juce::String leftClipId;
    juce::String rightClipId;
    int64_t cutSample = 0;
    int64_t halfLength = 0;
    FadeCurveType curve = FadeCurveType::Linear;
    float exponent = 2.0f;

    bool operator== (const CrossfadeState&) const = default;
};

/** One state per non-empty clip, in clip-list order. */
std::vector<ClipState> captureClipStates (const AudioTrack& track);
/** One state per crossfade, in list order. */
std::vector<CrossfadeState> captureCrossfadeStates (const AudioTrack& track);

/** Whether the track records its commits (inside an undoable action) and has noted none
    yet: then what an edit changes lies in the recorder's stretches. */
bool recordsFromNow (const AudioTrack& track);

/** Compares the recorded stretches, before and now, as the compact states would: whether the
    commits since the recorder was installed changed the track. */
bool recordedStretchChanged (const AudioTrack& track);

/** Runs the edit (any callable without arguments) and tells whether the track changed. Inside
    an undoable action only the stretches the edit's commits touched are compared; otherwise
    the whole track. */
template <typename EditFunction>
bool applyAndDetectTrackChange (AudioTrack& track, EditFunction&& edit)
{
    if (recordsFromNow (track))
    {
        edit();
        return recordedStretchChanged (track);
    }

    const auto clipsBefore = captureClipStates (track);
    const auto crossfadesBefore = captureCrossfadeStates (track);
    edit();
    return clipsBefore != captureClipStates (track) || crossfadesBefore != captureCrossfadeStates (track);
}
} // namespace TrackActionImpact
