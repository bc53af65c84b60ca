#include "Editing/TrackActionImpact.h"

#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"

#include <algorithm>

namespace TrackActionImpact
{
std::vector<ClipState> captureClipStates (const AudioTrack& track)
{
    std::vector<ClipState> states;
    states.reserve (track.getClips().size());
    for (const auto& clip : track.getClips())
    {
        if (clip == nullptr)
            continue;
        const auto& in = clip->getFadeIn();
        const auto& out = clip->getFadeOut();
        states.push_back ({clip->getId(), clip->getAudioFilePath(), clip->getFileStartSample(),
                           clip->getSessionStartSample(), clip->getSessionEndSample(),
                           std::max<int64_t> (0, in.lengthSamples), in.curveType, in.curveExponent,
                           std::max<int64_t> (0, out.lengthSamples), out.curveType, out.curveExponent});
    }
    return states;
}

std::vector<CrossfadeState> captureCrossfadeStates (const AudioTrack& track)
{
    std::vector<CrossfadeState> states;
    states.reserve (track.getCrossfades().size());
    for (const auto& c : track.getCrossfades())
        states.push_back ({c.getId(), c.getLeftClipId(), c.getRightClipId(), c.getCutSample(),
                           c.getHalfLengthSamples(), c.getCurveType(), c.getCurveExponent()});
    return states;
}
} // namespace TrackActionImpact
