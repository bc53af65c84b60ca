#include "Model/AudioTrackEditSupport.h"

#include "Model/AudioFile.h"

#include <algorithm>

namespace audiotrack
{
std::shared_ptr<AudioClip> findFirstClip (const std::vector<std::shared_ptr<AudioClip>>& clips,
                                          const juce::String& clipId)
{
    for (const auto& clip : clips)
        if (clip != nullptr && clip->getId() == clipId)
            return clip;

    return nullptr;
}

void clearFadeIn (AudioClip& clip)
{
    const auto& fade = clip.getFadeIn();
    if (fade.lengthSamples > 0)
        clip.setFadeInLength (0, fade.curveType, fade.curveExponent);
}

void clearFadeOut (AudioClip& clip)
{
    const auto& fade = clip.getFadeOut();
    if (fade.lengthSamples > 0)
        clip.setFadeOutLength (0, fade.curveType, fade.curveExponent);
}

bool canSetClipEndSampleExactly (const AudioClip& clip, int64_t end)
{
    const auto start = clip.getSessionStartSample();
    if (end <= start)
        return false;

    if (const auto& file = clip.getAudioFile())
        return clip.getFileStartSample() + (end - start) <= file->getLengthInSamples();

    return end <= clip.getSessionEndSample();
}

bool canSetClipStartSampleExactly (const AudioClip& clip, int64_t start)
{
    return start < clip.getSessionEndSample() &&
           clip.getFileStartSample() + (start - clip.getSessionStartSample()) >= 0;
}

void applyCrossfadeAsBoundaryFades (AudioClip* left, AudioClip* right, const TrackCrossfade& crossfade)
{
    const auto half = crossfade.getHalfLengthSamples();
    if (half < 1)
        return;

    if (left != nullptr && left->getClipLength() >= 1)
        left->setFadeOutLength (std::min (left->getClipLength(), half), crossfade.getCurveType(),
                                crossfade.getCurveExponent());

    if (right != nullptr && right->getClipLength() >= 1)
        right->setFadeInLength (std::min (right->getClipLength(), half), crossfade.getCurveType(),
                                crossfade.getCurveExponent());
}

bool applyCrossfadeDerivedFadeIn (AudioClip& clip, int64_t to, const TrackCrossfade& crossfade)
{
    clearFadeIn (clip);

    const auto start = clip.getSessionStartSample();
    const auto length = clip.getClipLength();
    const auto until = std::min (clip.getSessionEndSample(), to);
    const auto fadeOut = clip.getFadeOut().lengthSamples;

    if (until <= start || length <= 0 || (fadeOut >= 1 && fadeOut + (until - start) > length))
        return false;

    clip.setFadeInLength (until - start, crossfade.getCurveType(), crossfade.getCurveExponent());
    return clip.getFadeIn().lengthSamples == until - start;
}

bool applyCrossfadeDerivedFadeOut (AudioClip& clip, int64_t from, const TrackCrossfade& crossfade)
{
    clearFadeOut (clip);

    const auto end = clip.getSessionEndSample();
    const auto length = clip.getClipLength();
    const auto since = std::max (clip.getSessionStartSample(), from);
    const auto fadeIn = clip.getFadeIn().lengthSamples;

    if (since >= end || length <= 0 || (fadeIn >= 1 && fadeIn + (end - since) > length))
        return false;

    clip.setFadeOutLength (end - since, crossfade.getCurveType(), crossfade.getCurveExponent());
    return clip.getFadeOut().lengthSamples == end - since;
}

bool sameCrossfade (const TrackCrossfade& a, const TrackCrossfade& b) noexcept
{
    return a.getId() == b.getId() && a.getLeftClipId() == b.getLeftClipId() &&
           a.getRightClipId() == b.getRightClipId() && a.getCutSample() == b.getCutSample() &&
           a.getHalfLengthSamples() == b.getHalfLengthSamples() && a.getCurveType() == b.getCurveType() &&
           a.getCurveExponent() == b.getCurveExponent();
}

//==============================================================================
namespace
{
    bool sameFade (const Fade& a, const Fade& b) noexcept
    {
        return a.lengthSamples == b.lengthSamples && a.curveType == b.curveType && a.curveExponent == b.curveExponent;
    }
} // namespace

TrackContentFingerprint::TrackContentFingerprint (const std::vector<std::shared_ptr<AudioClip>>& trackClips,
                                                  const std::vector<TrackCrossfade>& trackCrossfades)
    : crossfades (trackCrossfades)
{
    clips.reserve (trackClips.size());

    for (const auto& clip : trackClips)
    {
        ClipFields fields;
        fields.clip = clip;

        if (clip != nullptr)
        {
            fields.file = clip->getAudioFile().get();
            fields.unresolved = clip->isUnresolvedAudioReference();
            fields.audioFileId = clip->getAudioFileId();
            fields.fileStart = clip->getFileStartSample();
            fields.start = clip->getSessionStartSample();
            fields.end = clip->getSessionEndSample();
            fields.fadeIn = clip->getFadeIn();
            fields.fadeOut = clip->getFadeOut();
            fields.envelopeStart = clip->getClipGainEnvelope().getClipStartSample();
            fields.gainPoints = clip->getClipGainEnvelope().getInternalPoints();
        }

        clips.push_back (std::move (fields));
    }
}

bool TrackContentFingerprint::operator== (const TrackContentFingerprint& other) const
{
    if (clips.size() != other.clips.size() || crossfades.size() != other.crossfades.size())
        return false;

    for (size_t i = 0; i < clips.size(); ++i)
    {
        const auto& a = clips[i];
        const auto& b = other.clips[i];

        if (a.clip != b.clip || a.file != b.file || a.unresolved != b.unresolved || a.audioFileId != b.audioFileId ||
            a.fileStart != b.fileStart || a.start != b.start || a.end != b.end || ! sameFade (a.fadeIn, b.fadeIn) ||
            ! sameFade (a.fadeOut, b.fadeOut) || a.envelopeStart != b.envelopeStart ||
            ! ClipGainEnvelope::arePointsEqual (a.gainPoints, b.gainPoints))
            return false;
    }

    for (size_t i = 0; i < crossfades.size(); ++i)
        if (! sameCrossfade (crossfades[i], other.crossfades[i]))
            return false;

    return true;
}
} // namespace audiotrack
