#pragma once

#include "Model/Fade.h"
#include "Model/TrackCrossfade.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

class AudioClip;

/** The crossfades one clip takes part in while a block of its track is rendered: the
    crossfade in which it is the right clip (its incoming crossfade) and the one in which
    it is the left clip (its outgoing crossfade).

    The pointers point into the track's crossfade list, so a context is valid only while
    the track's clip lock is held. Render thread safe: no allocation, no lock.
*/
struct ClipCrossfadeContext
{
    const TrackCrossfade* incoming = nullptr; ///< the last crossfade whose right clip id is the clip's, or null
    const TrackCrossfade* outgoing = nullptr; ///< the last crossfade whose left clip id is the clip's, or null

    /** The context of the clip with the given id, by one pass over the list (later
        crossfades win). Render thread safe. */
    static ClipCrossfadeContext find (const std::vector<TrackCrossfade>& crossfades,
                                      const juce::String& clipId) noexcept;

    /** Whether two clip ids are the same text (compared byte for byte). Any thread. */
    static bool idsMatch (const juce::String& a, const juce::String& b) noexcept;
};

//==============================================================================
// The gain a clip is rendered with. Any thread, real-time safe: single precision with
// powf / sinf / cosf, no allocation, no lock. The renderer evaluates these every 25 samples
// and ramps linearly in between.

/** Which side of a crossfade a clip is on. */
enum class CrossfadeSide
{
    Rising, ///< the right clip, fading in
    Falling ///< the left clip, fading out
};

/** The gain of one side of a crossfade at a session sample: 1 outside [start, end) or
    for a crossfade without length; otherwise the crossfade's curve at
    x = (s - start) / length. A rising side with an exponent not above 0 is silent; a
    falling side with such an exponent passes unchanged, except ConstantPower, which
    ignores the exponent. */
float evaluateCrossfadeSideGain (const TrackCrossfade& crossfade, int64_t sessionSample, CrossfadeSide side) noexcept;

/** The factor of a clip's fade-in at a sample `samplesFromClipStart` (0 for the clip's
    first sample) into the clip: the rising curve at x = offset / length inside the fade,
    0 there when the exponent is not above 0, and exactly 1 outside the fade. */
float evaluateFadeInFactor (const Fade& fadeIn, int64_t samplesFromClipStart) noexcept;

/** The factor of a clip's fade-out at a sample `samplesToClipEnd` before the clip's end
    (1 for its last sample): the falling curve at x = (length - distance) / length inside
    the fade, exactly 1 outside it or when the clip is shorter than the fade. An exponent
    not above 0 gives 1, except for ConstantPower, which ignores the exponent. */
float evaluateFadeOutFactor (const Fade& fadeOut, int64_t clipLength, int64_t samplesToClipEnd) noexcept;

/** The clip gains a clip holds at its two ends over its crossfades, found on first use: a
    renderer that evaluates many samples of one clip's span passes one, so that each is
    computed once instead of every 25 samples. Valid while the clip is unchanged. */
struct HeldClipGains
{
    std::optional<float> atStart; ///< the clip gain at the clip's first sample
    std::optional<float> atEnd;   ///< the clip gain at its last sample
};

/** The gain of a clip at a session sample while its track renders, never negative.
    Inside the clip's own range: the clip gain (when `applyClipGain`), times the fade-in
    unless there is an incoming crossfade, times the fade-out unless there is an outgoing
    crossfade. Before its start inside its incoming crossfade, and after its end inside its
    outgoing one: the clip gain at its first or last sample, held (when `applyClipGain`), so
    that the crossfade's cut brings no step; held, when given, keeps those two gains between
    calls. Everywhere: times the incoming crossfade's rising side and the outgoing
    crossfade's falling side. Call it under the track's clip lock. */
float evaluateClipRenderGain (const AudioClip& clip, const ClipCrossfadeContext& context, int64_t sessionSample,
                              bool applyClipGain, HeldClipGains* held = nullptr) noexcept;
