/*
 * Reduces clips and crossfades to plain values and compares them in list order. The stateOf
 * overloads turn live objects and recorder snapshots into the same two types, so a recorded
 * "before" can be compared with the track as it is now. recordsFromNow must be asked before the
 * edit runs, and recordedStretchChanged after it.
 */
#include "Editing/TrackActionImpact.h"

#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/AudioTrackContentSnapshot.h"

#include <algorithm>

namespace TrackActionImpact
{
namespace
{
    ClipState stateOf (const AudioClip& clip)
    {
        const auto& in = clip.getFadeIn();
        const auto& out = clip.getFadeOut();
        // Values are matched to the fields of ClipState by position. The two fades have the same
        // types, so swapping them would still compile; keep this order and the one in the snapshot
        // overload equal to the declaration.
        return {clip.getId(),
                clip.getAudioFilePath(),
                clip.getFileStartSample(),
                clip.getSessionStartSample(),
                clip.getSessionEndSample(),
                std::max<int64_t> (0, in.lengthSamples),
                in.curveType,
                in.curveExponent,
                std::max<int64_t> (0, out.lengthSamples),
                out.curveType,
                out.curveExponent};
    }

    ClipState stateOf (const ClipSnapshot& s)
    {
        return {s.clipId,           s.audioFilePath, s.fileStartSample, s.sessionStartSample,
                s.sessionEndSample, s.fadeInLength,  s.fadeInCurve,     s.fadeInExponent,
                s.fadeOutLength,    s.fadeOutCurve,  s.fadeOutExponent};
    }

    CrossfadeState stateOf (const TrackCrossfade& c)
    {
        return {c.getId(),        c.getLeftClipId(),   c.getRightClipId(), c.getCutSample(), c.getHalfLengthSamples(),
                c.getCurveType(), c.getCurveExponent()};
    }

    CrossfadeState stateOf (const TrackCrossfadeSnapshot& c)
    {
        return {c.id, c.leftClipId, c.rightClipId, c.cutSample, c.halfLengthSamples, c.curveType, c.curveExponent};
    }
} // namespace

std::vector<ClipState> captureClipStates (const AudioTrack& track)
{
    std::vector<ClipState> states;
    states.reserve (track.getClips().size());
    for (const auto& clip : track.getClips())
        if (clip != nullptr)
            states.push_back (stateOf (*clip));
    return states;
}

std::vector<CrossfadeState> captureCrossfadeStates (const AudioTrack& track)
{
    std::vector<CrossfadeState> states;
    states.reserve (track.getCrossfades().size());
    for (const auto& c : track.getCrossfades())
        states.push_back (stateOf (c));
    return states;
}

// The count must still be 0: a recorder that already holds two commits would report their changes
// as if the coming edit had made them.
bool recordsFromNow (const AudioTrack& track)
{
    const auto* recorder = track.getContentRecorder();
    return recorder != nullptr && recorder->getCommitCount() == 0;
}

bool recordedStretchChanged (const AudioTrack& track)
{
    const auto* recorder = track.getContentRecorder();
    if (recorder == nullptr || recorder->getCommitCount() == 0)
        return false;

    // Outside the stretches nothing changed; inside them the empty entries count as nothing,
    // as the whole-track states skip them.
    std::vector<ClipState> before, now;
    for (const auto& snapshot : recorder->getClipsBefore())
        if (snapshot.clipId.isNotEmpty())
            before.push_back (stateOf (snapshot));
    // The end index is exclusive and is also capped by the list size: a stretch from 2 to 5 on a
    // track with 4 clips reads clips 2 and 3.
    const auto [firstClip, endClip] = recorder->getClipStretch();
    for (auto i = firstClip; i < endClip && i < track.getClips().size(); ++i)
        if (const auto& clip = track.getClips()[i])
            now.push_back (stateOf (*clip));
    // Differing lengths already make the vectors unequal: one clip split in two gives one state
    // before and two now. The crossfades are looked at only when the clips match.
    if (before != now)
        return true;

    std::vector<CrossfadeState> crossfadesBefore, crossfadesNow;
    for (const auto& snapshot : recorder->getCrossfadesBefore())
        crossfadesBefore.push_back (stateOf (snapshot));
    const auto [firstCrossfade, endCrossfade] = recorder->getCrossfadeStretch();
    for (auto i = firstCrossfade; i < endCrossfade && i < track.getCrossfades().size(); ++i)
        crossfadesNow.push_back (stateOf (track.getCrossfades()[i]));
    return crossfadesBefore != crossfadesNow;
}
} // namespace TrackActionImpact
