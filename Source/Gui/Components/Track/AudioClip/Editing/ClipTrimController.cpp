/*
 * Previews a clip trim by performing it on a temporary copy, leaving the clip in the edit as it
 * is. updatePreview looks up the clip by track and clip id, has buildPreview trim the copy, and
 * stores the outcome until the next successful update or clearPreview().
 */
#include "Gui/Components/Track/AudioClip/Editing/ClipTrimController.h"

#include "Editing/TrackLayoutMapper.h"
#include "Gui/Components/Track/AudioClip/ResolveClipContentLayout.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"

ClipTrimController::ClipTrimController (Edit& edit) : edit (edit) {}

bool ClipTrimController::updatePreview (const juce::String& trackId, const juce::String& clipId, int64_t targetSample,
                                        bool trimHead, bool trimFade)
{
    // Built aside first: when the track, clip or audio file can't be found, the previous preview
    // stays in place and false is returned.
    auto built = buildPreview (trackId, clipId, targetSample, trimHead, trimFade);
    if (! built.has_value())
        return false;
    preview = std::move (built);
    return true;
}

std::optional<ClipTrimController::TrimPreview> ClipTrimController::buildPreview (const juce::String& trackId,
                                                                                 const juce::String& clipId,
                                                                                 int64_t targetSample, bool trimHead,
                                                                                 bool trimFade)
{
    const TrackLayoutMapper mapper (edit);
    const auto trackIndex = mapper.getTrackIndexForId (trackId);
    if (! trackIndex.has_value())
        return std::nullopt;
    const auto track = std::dynamic_pointer_cast<AudioTrack> (mapper.getTrackAtIndex (*trackIndex));
    if (track == nullptr)
        return std::nullopt;

    std::shared_ptr<AudioClip> original;
    for (const auto& clip : track->getClips())
        if (clip != nullptr && clip->getId() == clipId)
        {
            original = clip;
            break;
        }
    if (original == nullptr || original->getAudioFile() == nullptr)
        return std::nullopt;

    // A copy with the clip's place and fades but no gain points: the preview shows the
    // trimmed extent at 0 dB, and the edit model's trim rules decide what it gives.
    auto copy = AudioClip::create (original->getAudioFile(), original->getFileStartSample(),
                                   original->getSessionStartSample(), original->getSessionEndSample());
    if (copy == nullptr)
        return std::nullopt;
    // The fades are set before the trim so that the trim works on a clip that already has them. A
    // length of zero means there is no fade to copy.
    const auto& fadeIn = original->getFadeIn();
    if (fadeIn.lengthSamples > 0)
        copy->setFadeInLength (fadeIn.lengthSamples, fadeIn.curveType, fadeIn.curveExponent);
    const auto& fadeOut = original->getFadeOut();
    if (fadeOut.lengthSamples > 0)
        copy->setFadeOutLength (fadeOut.lengthSamples, fadeOut.curveType, fadeOut.curveExponent);

    if (trimHead)
        copy->trimHead (targetSample, trimFade);
    else
        copy->trimTail (targetSample, trimFade);

    // Start, end and file offset are read back from the trimmed copy, not taken from targetSample,
    // so they show what the trim really gave. The values are positional and must follow the member
    // order of TrimPreview.
    return TrimPreview {clipId,
                        trackId,
                        *trackIndex,
                        copy->getSessionStartSample(),
                        copy->getSessionEndSample(),
                        copy->getFileStartSample(),
                        trimHead,
                        trimFade,
                        copy,
                        track->getColour()};
}

void ClipTrimController::clearPreview()
{
    preview.reset();
}

ClipContentLayout ClipTrimController::resolveClipContentLayout (const juce::Rectangle<float>& bounds)
{
    // The leading :: selects the free function. Without it the name would find this method itself
    // and recurse without end.
    return ::resolveClipContentLayout (bounds);
}
