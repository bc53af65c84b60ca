#pragma once

#include "Model/ClipGainEnvelope.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class AudioClip;
class Edit;

/** The point operations on one clip's gain curve, and the lookups the clip-gain actions
    share.

    Samples are session samples. A clip covers [start, end); a point operation accepts a
    sample only in [start, last] with last = end - 1 (last = start for a clip of length
    0). Values are normalised 0..1; where the curve must be evaluated and holds no point,
    the neutral value (0 dB) is used. Every edit works on a copy of the clip's envelope and
    stores it back only when the copy changed; each returns whether it did.

    Message thread only. The render worker reads a clip's envelope under the owning audio
    track's clip lock, so the point operations on a clip that lies in a track's list must
    go through the track's clip write (editClipUnderTrackLock does so); they never notify
    listeners, which must be told afterwards (notifyClipsChanged).
*/
class ClipGainActions
{
public:
    ClipGainActions() = delete;

    //==============================================================================
    // Point operations on one clip

    /** Adds a point (value clamped), or gives an existing point at that sample the value. */
    static bool insertPoint (AudioClip& clip, int64_t sample, float value);

    /** Removes the point at that sample; an emptied curve is reseeded with the neutral points. */
    static bool deletePoint (AudioClip& clip, int64_t sample);

    /** Moves the point at exactly `from` towards `to` with the value (clamped). The point
        stays inside the clip and never reaches or passes a neighbour. */
    static bool movePoint (AudioClip& clip, int64_t from, int64_t to, float value);

    /** Adds the delta to the value at `start` and, when given, at `end` (both clamped),
        creating points there at the curve's value when missing; those points are kept only
        when a value changed. False for a non-finite delta or an end not after start or
        after the clip's last sample. */
    static bool moveSegment (AudioClip& clip, int64_t start, std::optional<int64_t> end, float delta);

    /** Adds the offset to every point of [start, end) clipped to the clip, anchoring the
        curve at the range's edges so that it does not change outside it. */
    static bool offsetPointsInRange (AudioClip& clip, int64_t start, int64_t end, float offset);

    /** The curve computation of an offset on [a, b) of a clip covering [clipStart, clipEnd),
        on the given envelope only: anchors at a and b - 1 (and at a - 1 and b where those lie
        inside the clip) keep the curve outside the range, then every point in [a, b) gets
        the offset, clamped. Points hidden before the clip start are kept. False for an
        empty or negative range or a non-finite offset, or when nothing changed. Any
        thread, on an envelope the caller owns. */
    static bool applyOffsetToEnvelope (ClipGainEnvelope& envelope, int64_t a, int64_t b, float offset,
                                       int64_t clipStart, int64_t clipEnd);

    //==============================================================================
    // Targets

    /** The clip the target names: the first clip with its id on the audio track (record
        tracks included) with its track id; null for empty ids, other track kinds and
        unknown ids. */
    static AudioClip* findClipByTarget (Edit& edit, const ClipGainTarget& target);
    static const AudioClip* findClipByTarget (const Edit& edit, const ClipGainTarget& target);

    /** Resolves the target and runs the edit on its clip through the owning track's clip
        write (AudioTrack::writeClips, listeners not told), so that the render worker never
        reads a half-stored envelope. The edit must not notify nor call a track operation.
        False, without calling the edit, when the target names no clip or the track is
        already being written on this thread; otherwise the edit's result. */
    static bool editClipUnderTrackLock (Edit& edit, const ClipGainTarget& target,
                                        const std::function<bool (AudioClip&)>& clipEdit);

    /** Tells each distinct audio track named by the targets, once and in order of first
        appearance, that its clips changed. Call it with no clip lock held. */
    static void notifyClipsChanged (Edit& edit, const std::vector<ClipGainTarget>& targets);
};
