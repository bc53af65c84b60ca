#include "Model/AudioTrackEditSupport.h"

#include "Model/AudioFile.h"

#include <algorithm>

namespace audiotrack
{
std::unordered_set<juce::String> nonEmptyIds (const std::vector<juce::String>& ids)
{
    std::unordered_set<juce::String> set;
    for (const auto& id : ids)
        if (id.isNotEmpty())
            set.insert (id);
    return set;
}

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

ClipFadeMarks ClipFadeMarks::of (const AudioClip& clip)
{
    ClipFadeMarks marks;

    if (const auto& fadeIn = clip.getFadeIn(); fadeIn.lengthSamples > 0)
    {
        marks.hasFadeIn = true;
        marks.fadeInEnd = clip.getSessionStartSample() + fadeIn.lengthSamples;
        marks.fadeInCurve = fadeIn.curveType;
        marks.fadeInExponent = fadeIn.curveExponent;
    }

    if (const auto& fadeOut = clip.getFadeOut(); fadeOut.lengthSamples > 0)
    {
        marks.hasFadeOut = true;
        marks.fadeOutStart = clip.getSessionEndSample() - fadeOut.lengthSamples;
        marks.fadeOutCurve = fadeOut.curveType;
        marks.fadeOutExponent = fadeOut.curveExponent;
    }

    return marks;
}

void ClipFadeMarks::applyTo (AudioClip& piece, bool withFadeIn, bool withFadeOut) const
{
    clearFadeIn (piece);
    clearFadeOut (piece);

    const auto start = piece.getSessionStartSample();
    const auto end = piece.getSessionEndSample();
    const auto length = end - start;
    if (length <= 0)
        return;

    int64_t fadeIn = 0;
    if (withFadeIn && hasFadeIn && start < fadeInEnd)
        fadeIn = std::min (fadeInEnd, end) - start;

    int64_t fadeOut = 0;
    if (withFadeOut && hasFadeOut && fadeOutStart < end)
        fadeOut = end - std::max (fadeOutStart, start);

    if (fadeIn + fadeOut > length)
    {
        if (fadeIn > length)
        {
            fadeIn = length;
            fadeOut = 0;
        }
        else
        {
            fadeOut = length - fadeIn;
        }
    }

    if (fadeIn != 0)
        piece.setFadeInLength (fadeIn, fadeInCurve, fadeInExponent);
    if (fadeOut != 0)
        piece.setFadeOutLength (fadeOut, fadeOutCurve, fadeOutExponent);
}

void cutClipToRange (AudioClip& clip, int64_t from, int64_t to, const ClipFadeMarks& marks, bool withFadeIn,
                     bool withFadeOut)
{
    const auto start = clip.getSessionStartSample();
    const auto end = clip.getSessionEndSample();
    from = std::clamp (from, start, end);
    to = std::clamp (to, from, end);

    // The fades go first: a fade longer than the cut clip would be refused by its setter.
    clearFadeIn (clip);
    clearFadeOut (clip);

    if (from != start)
    {
        clip.setFileStartSample (clip.getFileStartSample() + (from - start));
        clip.setSessionStartSample (from);
    }

    if (to != end)
        clip.setSessionEndSample (to);

    marks.applyTo (clip, withFadeIn, withFadeOut);
}

void cutClipToRange (AudioClip& clip, int64_t from, int64_t to)
{
    cutClipToRange (clip, from, to, ClipFadeMarks::of (clip));
}

bool sameCrossfade (const TrackCrossfade& a, const TrackCrossfade& b) noexcept
{
    return a.getId() == b.getId() && a.getLeftClipId() == b.getLeftClipId() &&
           a.getRightClipId() == b.getRightClipId() && a.getCutSample() == b.getCutSample() &&
           a.getHalfLengthSamples() == b.getHalfLengthSamples() && a.getCurveType() == b.getCurveType() &&
           a.getCurveExponent() == b.getCurveExponent();
}

//==============================================================================
std::shared_ptr<AudioClip> TrackContentDraft::originalOf (const AudioClip* draftClip) const
{
    const auto found = std::lower_bound (originals.begin(), originals.end(), draftClip,
                                         [] (const auto& entry, const AudioClip* c) { return entry.first.get() < c; });
    return found != originals.end() && found->first.get() == draftClip ? found->second : nullptr;
}

std::shared_ptr<AudioClip> TrackContentDraft::find (const juce::String& clipId) const
{
    // With every id held once by the track, a hit where the track held the id is the first
    // one: the clips an edit makes carry new ids.
    if (positionHint != nullptr)
        if (const auto hint = positionHint->find (clipId); hint != positionHint->end() && hint->second < clips.size())
            if (const auto& clip = clips[hint->second]; clip != nullptr && clip->getId() == clipId)
                return clip;

    return findFirstClip (clips, clipId);
}

std::shared_ptr<AudioClip> TrackContentDraft::writable (std::shared_ptr<AudioClip> clip)
{
    if (clip == nullptr || trackClips == nullptr || originalOf (clip.get()) != nullptr)
        return clip;

    for (const auto& [standIn, original] : originals)
        if (original == clip)
            return standIn;

    // A clip the track does not hold is the edit's own.
    bool held = false;
    std::optional<size_t> position;
    if (positionHint != nullptr)
    {
        // With every id held once, the clip lies only where the track's index puts it.
        const auto hint = positionHint->find (clip->getId());
        held = hint != positionHint->end() && hint->second < trackClips->size() && (*trackClips)[hint->second] == clip;
        if (held && hint->second < clips.size() && clips[hint->second] == clip)
            position = hint->second;
    }
    else
    {
        held = std::find (trackClips->begin(), trackClips->end(), clip) != trackClips->end();
    }
    if (! held)
        return clip;

    auto standIn = clip->duplicateForEdit();
    if (position)
        clips[*position] = standIn;
    else
        for (auto& entry : clips)
            if (entry == clip)
                entry = standIn;

    const auto at = std::lower_bound (originals.begin(), originals.end(), standIn.get(),
                                      [] (const auto& entry, const AudioClip* c) { return entry.first.get() < c; });
    originals.emplace (at, standIn, std::move (clip));
    return standIn;
}

std::shared_ptr<AudioClip> TrackContentDraft::findWritable (const juce::String& clipId)
{
    return writable (find (clipId));
}

void indexClipPositions (const ClipList& clips, std::unordered_map<juce::String, size_t>& positions, bool& idsUnique,
                         bool& hasNullEntries)
{
    positions.clear();
    positions.reserve (clips.size());
    idsUnique = true;
    hasNullEntries = false;

    for (size_t i = 0; i < clips.size(); ++i)
    {
        if (clips[i] == nullptr)
        {
            hasNullEntries = true;
            continue;
        }
        if (! positions.emplace (clips[i]->getId(), i).second)
            idsUnique = false;
    }
}

namespace
{
    bool sameFade (const Fade& a, const Fade& b) noexcept
    {
        return a.lengthSamples == b.lengthSamples && a.curveType == b.curveType && a.curveExponent == b.curveExponent;
    }
} // namespace

bool sameClipContent (const AudioClip& a, const AudioClip& b)
{
    const auto& envelopeA = a.getClipGainEnvelope();
    const auto& envelopeB = b.getClipGainEnvelope();

    return a.getId() == b.getId() && a.getAudioFile() == b.getAudioFile() &&
           a.isUnresolvedAudioReference() == b.isUnresolvedAudioReference() &&
           a.getAudioFileId() == b.getAudioFileId() && a.getFileStartSample() == b.getFileStartSample() &&
           a.getSessionStartSample() == b.getSessionStartSample() &&
           a.getSessionEndSample() == b.getSessionEndSample() && a.getSampleRate() == b.getSampleRate() &&
           a.getFormat() == b.getFormat() && a.getName() == b.getName() && a.getColor() == b.getColor() &&
           sameFade (a.getFadeIn(), b.getFadeIn()) && sameFade (a.getFadeOut(), b.getFadeOut()) &&
           envelopeA.getClipStartSample() == envelopeB.getClipStartSample() &&
           ClipGainEnvelope::arePointsEqual (envelopeA.getInternalPoints(), envelopeB.getInternalPoints());
}
} // namespace audiotrack
