#include "Automation/ClipGainActions.h"

#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/Track.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

namespace
{
float clampValue (float v) noexcept
{
    // NaN lands on 0, as in the envelope itself.
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

/** The last sample a point operation accepts: end - 1, or the start for an empty clip. */
int64_t lastSampleOf (const AudioClip& clip) noexcept
{
    const auto start = clip.getSessionStartSample();
    const auto end = clip.getSessionEndSample();
    return end > start ? end - 1 : start;
}

bool acceptsSample (const AudioClip& clip, int64_t sample) noexcept
{
    return sample >= clip.getSessionStartSample() && sample <= lastSampleOf (clip);
}

AudioTrack* findAudioTrack (const Edit& edit, const juce::String& trackId)
{
    if (trackId.isEmpty())
        return nullptr;

    const auto track = TrackLookup::findTrackById (edit, trackId);
    return track != nullptr && track->isAudioTrack() ? static_cast<AudioTrack*> (track.get()) : nullptr;
}

AudioClip* findClipOnTrack (const AudioTrack& track, const juce::String& clipId)
{
    for (const auto& clip : track.getClips())
        if (clip != nullptr && clip->getId() == clipId)
            return clip.get();
    return nullptr;
}

/** Gives the point at that session sample the value, or appends one there. */
void setOrAppendPoint (std::vector<ClipGainPoint>& points, int64_t sample, float value)
{
    for (auto& p : points)
    {
        if (p.offset == sample)
        {
            p.value = value;
            return;
        }
    }
    points.push_back ({sample, value});
}
} // namespace

//==============================================================================
bool ClipGainActions::insertPoint (AudioClip& clip, int64_t sample, float value)
{
    if (! acceptsSample (clip, sample))
        return false;

    auto envelope = clip.getClipGainEnvelope();
    if (! envelope.insertPoint (sample, value))
        return false;

    clip.setClipGainEnvelope (envelope);
    return true;
}

bool ClipGainActions::deletePoint (AudioClip& clip, int64_t sample)
{
    if (! acceptsSample (clip, sample))
        return false;

    auto envelope = clip.getClipGainEnvelope();
    if (! envelope.deletePoint (sample))
        return false;

    clip.setClipGainEnvelope (envelope);
    return true;
}

bool ClipGainActions::movePoint (AudioClip& clip, int64_t from, int64_t to, float value)
{
    if (! acceptsSample (clip, from))
        return false;

    auto envelope = clip.getClipGainEnvelope();
    const auto points = envelope.getPoints();
    const auto found =
        std::find_if (points.begin(), points.end(), [from] (const ClipGainPoint& p) { return p.offset == from; });
    if (found == points.end())
        return false;

    // The point stays inside the clip and never reaches or passes a neighbour.
    auto target = std::clamp (to, clip.getSessionStartSample(), lastSampleOf (clip));
    if (found != points.begin())
        target = std::max (target, std::prev (found)->offset + 1);
    if (std::next (found) != points.end())
        target = std::min (target, std::next (found)->offset - 1);

    if (! envelope.movePoint (from, target, clampValue (value)))
        return false;

    clip.setClipGainEnvelope (envelope);
    return true;
}

bool ClipGainActions::moveSegment (AudioClip& clip, int64_t start, std::optional<int64_t> end, float delta)
{
    if (! std::isfinite (delta) || ! acceptsSample (clip, start))
        return false;
    if (end.has_value() && (*end <= start || *end > lastSampleOf (clip)))
        return false;

    auto envelope = clip.getClipGainEnvelope();

    // The value there, creating a point at the curve's value where there is none. Such
    // points survive only when the move changes a value (the copy is dropped otherwise).
    const auto valueAt = [&envelope] (int64_t sample)
    {
        if (const auto existing = envelope.getPointValue (sample))
            return *existing;

        const auto evaluated = envelope.evaluateAt (sample, ClipGainEnvelope::neutralValue);
        envelope.insertPoint (sample, evaluated);
        return evaluated;
    };

    const auto startValue = valueAt (start);
    bool changed = false;

    if (end.has_value())
    {
        const auto endValue = valueAt (*end);
        changed = envelope.setPointValue (start, clampValue (startValue + delta));
        changed = envelope.setPointValue (*end, clampValue (endValue + delta)) || changed;
    }
    else
    {
        changed = envelope.setPointValue (start, clampValue (startValue + delta));
    }

    if (! changed)
        return false;

    clip.setClipGainEnvelope (envelope);
    return true;
}

bool ClipGainActions::offsetPointsInRange (AudioClip& clip, int64_t start, int64_t end, float offset)
{
    const auto clipStart = clip.getSessionStartSample();
    const auto clipEnd = clip.getSessionEndSample();
    const auto lo = std::max (clipStart, start);
    const auto hi = std::min (clipEnd, end);
    if (lo >= hi)
        return false;

    auto envelope = clip.getClipGainEnvelope();
    if (! applyOffsetToEnvelope (envelope, lo, hi, offset, clipStart, clipEnd))
        return false;

    clip.setClipGainEnvelope (envelope);
    return true;
}

bool ClipGainActions::applyOffsetToEnvelope (ClipGainEnvelope& envelope, int64_t a, int64_t b, float offset,
                                             int64_t clipStart, int64_t clipEnd)
{
    if (a >= b || a < 0 || b < 0 || ! std::isfinite (offset))
        return false;

    // Every stored point in session samples, also those a head trim hid before the clip
    // start: they still shape the curve at the clip's first samples, and setPoints below
    // replaces the whole curve.
    const auto envelopeStart = envelope.getClipStartSample();
    std::vector<ClipGainPoint> points;
    points.reserve (envelope.getInternalPoints().size() + 4);
    for (const auto& p : envelope.getInternalPoints())
        points.push_back ({p.offset + envelopeStart, p.value});

    // The curve as it was on entry, before any anchor is placed.
    const auto evaluate = [&envelope] (int64_t s) { return envelope.evaluateAt (s, ClipGainEnvelope::neutralValue); };
    const auto valueAtA = evaluate (a);
    const auto valueAtLast = evaluate (b - 1);
    const auto hasOuterLeft = clipStart < a;
    const auto hasOuterRight = b < clipEnd;
    const auto valueBefore = hasOuterLeft ? evaluate (a - 1) : 0.0f;
    const auto valueAfter = hasOuterRight ? evaluate (b) : 0.0f;

    // The outer anchors keep the curve unchanged outside [a, b), but only inside the clip.
    if (hasOuterLeft)
        setOrAppendPoint (points, a - 1, valueBefore);
    setOrAppendPoint (points, a, valueAtA);
    setOrAppendPoint (points, b - 1, valueAtLast);
    if (hasOuterRight)
        setOrAppendPoint (points, b, valueAfter);

    for (auto& p : points)
        if (p.offset >= a && p.offset < b)
            p.value = clampValue (p.value + offset);

    return envelope.setPoints (std::move (points));
}

//==============================================================================
AudioClip* ClipGainActions::findClipByTarget (Edit& edit, const ClipGainTarget& target)
{
    return const_cast<AudioClip*> (findClipByTarget (std::as_const (edit), target));
}

const AudioClip* ClipGainActions::findClipByTarget (const Edit& edit, const ClipGainTarget& target)
{
    if (target.clipId.isEmpty() || target.trackId.isEmpty())
        return nullptr;

    const auto* track = findAudioTrack (edit, target.trackId);
    return track != nullptr ? findClipOnTrack (*track, target.clipId) : nullptr;
}

bool ClipGainActions::editClipUnderTrackLock (Edit& edit, const ClipGainTarget& target,
                                              const std::function<bool (AudioClip&)>& clipEdit)
{
    if (! clipEdit || target.clipId.isEmpty())
        return false;

    auto* track = findAudioTrack (edit, target.trackId);
    if (track == nullptr)
        return false;

    if (findClipOnTrack (*track, target.clipId) == nullptr)
        return false;

    // Written like every clip change: on a stand-in, handed over under the lock by the
    // track's commit. The callers tell the listeners once for a whole gesture.
    bool edited = false;
    track->writeClips (
        [&] (AudioTrack::ClipWriter& writer)
        {
            if (auto* clip = writer.findForWrite (target.clipId))
                edited = clipEdit (*clip);
        },
        false);
    return edited;
}

void ClipGainActions::notifyClipsChanged (Edit& edit, const std::vector<ClipGainTarget>& targets)
{
    std::unordered_set<juce::String> notified;

    for (const auto& target : targets)
    {
        if (target.trackId.isEmpty() || ! notified.insert (target.trackId).second)
            continue;

        if (auto* track = findAudioTrack (edit, target.trackId))
            track->notifyClipsChanged();
    }
}
