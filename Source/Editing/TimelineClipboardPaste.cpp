#include "Editing/TimelineClipboardPaste.h"

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/TrackCrossfade.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace clipboardpaste
{
/** The new clip for a fragment, or null when the fragment cannot be placed. */
std::shared_ptr<AudioClip> makeClipFromFragment (const ClipboardClipFragment& fragment, int64_t pasteStartSample)
{
    if (fragment.audioFileId.isEmpty() || fragment.audioFilePath.isEmpty() || fragment.lengthSamples <= 0)
        return nullptr;

    int64_t start = 0, end = 0;
    if (__builtin_add_overflow (fragment.offsetSamples, pasteStartSample, &start) || start < 0
        || __builtin_add_overflow (start, fragment.lengthSamples, &end))
        return nullptr;

    // The cache logs a missing file; a file it cannot read comes back without channels.
    const auto file = AudioFile::get (juce::File (fragment.audioFilePath));
    if (file == nullptr || file->getChannelCount() == 0)
        return nullptr;

    auto clip = AudioClip::create (file, fragment.fileStartSample, start, end);
    clip->setAudioFileId (fragment.audioFileId);
    clip->setSampleRate (fragment.sampleRate);
    clip->setFormat (fragment.format);
    clip->setName (fragment.name);
    clip->setColor (fragment.colour);

    if (fragment.fadeIn.has_value() && fragment.fadeIn->lengthSamples <= fragment.lengthSamples)
        clip->setFadeInLength (fragment.fadeIn->lengthSamples, fragment.fadeIn->curve, fragment.fadeIn->exponent);
    if (fragment.fadeOut.has_value() && fragment.fadeOut->lengthSamples <= fragment.lengthSamples)
        clip->setFadeOutLength (fragment.fadeOut->lengthSamples, fragment.fadeOut->curve, fragment.fadeOut->exponent);

    if (! fragment.gainPoints.empty())
    {
        ClipGainEnvelope envelope;
        envelope.setInternalPoints (fragment.gainPoints);
        clip->setClipGainEnvelope (envelope);
    }

    return clip;
}
} // namespace clipboardpaste

bool pasteClipboardContentToAudioTrack (AudioTrack& track, const ClipboardContentTrackPayload& content,
                                        int64_t pasteStartSample,
                                        std::unordered_map<juce::String, juce::String>& fragmentToClipIds)
{
    if (content.clips.empty() && content.transitions.empty())
        return false;

    // Exact copies keep every clip of the track, also one whose media is missing or whose
    // stored ids a snapshot could not rebuild: a paste must never drop unrelated clips.
    std::vector<std::shared_ptr<AudioClip>> working;
    working.reserve (track.getClips().size() + content.clips.size());
    for (const auto& clip : track.getClips())
        if (clip != nullptr)
            working.push_back (clip->duplicateForEdit());

    std::vector<std::shared_ptr<AudioClip>> pasted;
    std::unordered_set<juce::String> pastedIds;
    for (const auto& fragment : content.clips)
    {
        auto clip = clipboardpaste::makeClipFromFragment (fragment, pasteStartSample);
        if (clip == nullptr)
            continue;

        fragmentToClipIds[fragment.fragmentId] = clip->getId();
        pastedIds.insert (clip->getId());
        pasted.push_back (clip);
        working.push_back (std::move (clip));
    }

    if (pasted.empty())
        return false;

    for (const auto& clip : pasted)
        working = resolveOverlapWithClip (std::move (working), clip->getId(), clip->getSessionStartSample(),
                                          clip->getSessionEndSample(), pastedIds);

    track.replaceClips (std::move (working));

    for (const auto& transition : content.transitions)
    {
        const auto left = fragmentToClipIds.find (transition.leftFragmentId);
        const auto right = fragmentToClipIds.find (transition.rightFragmentId);
        if (left == fragmentToClipIds.end() || right == fragmentToClipIds.end())
            continue;

        int64_t cut = 0;
        if (__builtin_add_overflow (pasteStartSample, transition.cutOffsetSamples, &cut))
            continue;

        // The track refuses a crossfade that does not fit between the two new clips.
        track.addOrUpdateCrossfade (TrackCrossfade (left->second, right->second, cut, transition.halfLengthSamples,
                                                    transition.curve, transition.curveExponent));
    }

    return true;
}
