#pragma once

// A track of clips laid end to end with a crossfade at every cut, as the editing benchmarks
// grow it from 1,000 to 100,000 clips.

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace benchsupport
{
/** Installs clipCount clips of clipLength samples of the source end to end from 0, clip i
    reading from fileStartOf (i), with a ConstantPower crossfade of the half length at every
    cut, in one commit. True when every crossfade was taken. */
inline bool fillWithAbuttingCrossfadedClips (AudioTrack& track, const std::shared_ptr<AudioFile>& source, int clipCount,
                                             int64_t clipLength, int64_t halfLength,
                                             const std::function<int64_t (int)>& fileStartOf)
{
    if (source == nullptr || clipCount < 1)
        return false;

    std::vector<std::shared_ptr<AudioClip>> clips;
    std::vector<TrackCrossfade> crossfades;
    clips.reserve ((size_t) clipCount);
    crossfades.reserve ((size_t) clipCount);
    for (int i = 0; i < clipCount; ++i)
    {
        clips.push_back (AudioClip::create (source, fileStartOf (i), i * clipLength, (i + 1) * clipLength));
        if (i > 0)
            crossfades.emplace_back (clips[(size_t) i - 1]->getId(), clips.back()->getId(), i * clipLength, halfLength,
                                     FadeCurveType::ConstantPower, 2.0f);
    }
    track.replaceContent (std::move (clips), std::move (crossfades));
    return track.getCrossfades().size() == (size_t) clipCount - 1;
}
} // namespace benchsupport
