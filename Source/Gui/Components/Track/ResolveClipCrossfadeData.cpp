/*
 * Picks the half of a crossfade that one clip has to draw, split at the cut.
 */
#include "Gui/Components/Track/ResolveClipCrossfadeData.h"

#include "Model/AudioTrack.h"
#include "Model/TrackCrossfade.h"

std::optional<ClipCrossfadeData> resolveClipCrossfadeData (const AudioTrack* track, const juce::String& clipId)
{
    if (track == nullptr)
        return std::nullopt;

    const auto* crossfade = track->findCrossfadeForClip (clipId);
    if (crossfade == nullptr)
        return std::nullopt;

    ClipCrossfadeData data;
    data.fadesIn = crossfade->getRightClipId() == clipId;
    // With start 900, cut 1000 and end 1100, the right clip gets 1000 to 1100 and the left clip
    // 900 to 1000.
    data.startSample = data.fadesIn ? crossfade->getCutSample() : crossfade->getStartSample();
    data.endSample = data.fadesIn ? crossfade->getEndSample() : crossfade->getCutSample();
    data.curve = crossfade->getCurveType();
    data.exponent = crossfade->getCurveExponent();
    return data;
}
