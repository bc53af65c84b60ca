#include "Model/AudioTrack.h"

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrackEditSupport.h"
#include "Model/StoredIds.h"

#include <algorithm>

using namespace audiotrack;

// Every edit here is prepared on a draft (duplicates of the clips) and swapped in by
// commitEdit, which also frees what leaves the list once the lock is released: the last
// owner of an AudioFile never unmaps it while the render worker is kept waiting.

namespace
{

/** Splits every clip that strictly contains the sample, inserting each right part right
    after its left part (the right parts are not visited again). Returns whether any split. */
bool splitEveryClipAt (ClipList& clips, int64_t sessionSample)
{
    bool split = false;

    for (size_t i = 0; i < clips.size(); ++i)
    {
        const auto& clip = clips[i];
        if (clip == nullptr || ! (clip->getSessionStartSample() < sessionSample) ||
            ! (sessionSample < clip->getSessionEndSample()))
            continue;

        auto right = clip->split (sessionSample);
        clips.insert (clips.begin() + (std::ptrdiff_t) i + 1, std::move (right));
        ++i;
        split = true;
    }

    return split;
}

/** Whether the neighbours L and R are pieces of one recording that heal may join. */
bool canHeal (const std::shared_ptr<AudioClip>& left, const std::shared_ptr<AudioClip>& right, int64_t start,
              int64_t end)
{
    if (left == nullptr || right == nullptr)
        return false;

    const auto inRange = [start, end] (int64_t s) { return start <= s && s <= end; };
    if (! inRange (left->getSessionEndSample()) && ! inRange (right->getSessionStartSample()))
        return false;

    if (left->getAudioFile() != right->getAudioFile())
        return false;

    if (right->getSessionStartSample() - left->getSessionStartSample() !=
        right->getFileStartSample() - left->getFileStartSample())
        return false;

    // The joined clip keeps L's start: a right clip that begins earlier would lose its head.
    if (right->getSessionStartSample() < left->getSessionStartSample())
        return false;

    return left->getFadeOut().lengthSamples <= 0 && right->getFadeIn().lengthSamples <= 0;
}

/** The gain curve of L and R joined, as points relative to L's start: L's points up to its
    old end and R's points from where R takes over, each side pinned with its own value at
    the seam so that neither curve leans into the other's stretch. */
std::vector<ClipGainPoint> joinedGainPoints (const AudioClip& left, const AudioClip& right)
{
    const auto& leftEnvelope = left.getClipGainEnvelope();
    const auto& rightEnvelope = right.getClipGainEnvelope();
    const auto base = left.getSessionStartSample();
    const auto leftEnd = left.getSessionEndSample();
    constexpr auto neutral = ClipGainEnvelope::neutralValue;

    std::vector<ClipGainPoint> points;
    points.reserve (leftEnvelope.getInternalPoints().size() + rightEnvelope.getInternalPoints().size() + 2);

    for (const auto& p : leftEnvelope.getInternalPoints())
    {
        const auto position = leftEnvelope.getClipStartSample() + p.offset;
        if (position < leftEnd)
            points.push_back ({position - base, p.value});
    }

    if (left.getClipLength() >= 1)
        points.push_back ({leftEnd - 1 - base, leftEnvelope.evaluateAt (leftEnd - 1, neutral)});

    if (right.getSessionEndSample() > leftEnd)
    {
        // Where R overlaps L, L's audio (and curve) plays; R takes over at L's old end.
        const auto seam = std::max (right.getSessionStartSample(), leftEnd);
        points.push_back ({seam - base, rightEnvelope.evaluateAt (seam, neutral)});

        for (const auto& p : rightEnvelope.getInternalPoints())
        {
            const auto position = rightEnvelope.getClipStartSample() + p.offset;
            if (position > seam)
                points.push_back ({position - base, p.value});
        }
    }

    return points;
}

/** Joins R into L: L reaches R's end (never shrinks), takes R's fade-out and R's gain points. */
void joinClips (AudioClip& left, const AudioClip& right)
{
    auto gainPoints = joinedGainPoints (left, right);
    const bool reachesEnd = right.getSessionEndSample() >= left.getSessionEndSample();

    if (reachesEnd)
        left.setSessionEndSample (right.getSessionEndSample());

    // R's fade-out belongs at R's end, which becomes the joined clip's end.
    const auto& rightFadeOut = right.getFadeOut();
    if (reachesEnd && rightFadeOut.lengthSamples >= 1)
        left.setFadeOutLength (rightFadeOut.lengthSamples, rightFadeOut.curveType, rightFadeOut.curveExponent);

    ClipGainEnvelope joined;
    joined.setInternalPoints (std::move (gainPoints));
    left.setClipGainEnvelope (joined);
}
} // namespace

//==============================================================================
void AudioTrack::replaceClips (std::vector<std::shared_ptr<AudioClip>> newClips)
{
    // The clips are taken over as they are: they are the caller's, not the track's.
    auto draft = beginEdit (false);
    draft.clips = std::move (newClips);
    commitEdit (draft, Notify::always);
}

bool AudioTrack::replaceClipAudioFile (const juce::String& clipId, std::shared_ptr<AudioFile> file,
                                       const juce::String& audioFileId, int64_t fileStartSample)
{
    // An ill-formed id is refused before anything changes: the clip must not play a new
    // source under the old one's id.
    const auto original = findFirstClip (clips, clipId);
    if (original == nullptr || (audioFileId.isNotEmpty() && ! storedIds::isWellFormed (audioFileId)))
        return false;

    auto draft = beginEdit (false);
    auto* clip = writableInDraft (draft, original);
    clip->setAudioFile (std::move (file));
    if (audioFileId.isNotEmpty())
        clip->setAudioFileId (audioFileId);
    clip->setFileStartSample (fileStartSample);
    return commitEdit (draft);
}

bool AudioTrack::resetClipGain (const juce::String& clipId)
{
    const auto original = findFirstClip (clips, clipId);
    if (original == nullptr)
        return false;

    auto draft = beginEdit (false);
    writableInDraft (draft, original)->resetClipGain();
    return commitEdit (draft);
}

void AudioTrack::restoreMovedContent (std::vector<std::shared_ptr<AudioClip>> newClips,
                                      std::vector<TrackCrossfade> newCrossfades,
                                      const std::vector<juce::String>& movedClipIds)
{
    const auto moved = audiotrack::nonEmptyIds (movedClipIds);

    auto draft = beginEditFrom (std::move (newClips), std::move (newCrossfades));
    reconcileMovedClipsInDraft (draft, moved);
    commitEdit (draft, Notify::always);
}

//==============================================================================
bool AudioTrack::splitClipsAtSample (int64_t sessionSample)
{
    if (sessionSample < 0 || clips.empty())
        return false;

    auto draft = beginEdit();
    if (! splitEveryClipAt (draft.clips, sessionSample))
        return false;

    return commitSucceeded (draft);
}

bool AudioTrack::healClipsInRange (int64_t start, int64_t end)
{
    if (end < start || start < 0 || end < 0 || clips.size() < 2)
        return false;

    auto draft = beginEdit();
    auto& draftClips = draft.clips;
    bool joined = false;

    for (size_t i = 1; i < draftClips.size();)
    {
        if (! canHeal (draftClips[i - 1], draftClips[i], start, end))
        {
            ++i;
            continue;
        }

        // L stays at i - 1 and is tested again against its new right neighbour.
        joinClips (*draftClips[i - 1], *draftClips[i]);
        draftClips.erase (draftClips.begin() + (std::ptrdiff_t) i);
        joined = true;
    }

    if (! joined)
        return false;

    return commitSucceeded (draft);
}

void AudioTrack::trimIntersectingClipsToRange (int64_t start, int64_t end)
{
    if (end < start || start < 0 || end < 0 || clips.empty())
        return;

    auto draft = beginEdit();
    std::shared_ptr<AudioClip> first, last;
    for (const auto& clip : draft.clips)
    {
        if (clip == nullptr || ! (start < clip->getSessionEndSample() && clip->getSessionStartSample() < end))
            continue;

        const auto s = clip->getSessionStartSample();
        const auto e = clip->getSessionEndSample();

        if (first == nullptr || s < first->getSessionStartSample() ||
            (s == first->getSessionStartSample() && e < first->getSessionEndSample()))
            first = clip;

        if (last == nullptr || e > last->getSessionEndSample() ||
            (e == last->getSessionEndSample() && s > last->getSessionStartSample()))
            last = clip;
    }

    if (first == nullptr)
        return;

    if (first->getSessionStartSample() < start)
        first->trimHead (start, true);
    if (last->getSessionEndSample() > end)
        last->trimTail (end, true);

    commitEdit (draft);
}

void AudioTrack::trimClipsToRange (int64_t start, int64_t end)
{
    if (end < start || start < 0 || end < 0)
        return;

    auto draft = beginEdit();
    splitEveryClipAt (draft.clips, start);
    if (end != start)
        splitEveryClipAt (draft.clips, end);

    std::erase_if (draft.clips,
                   [&] (const std::shared_ptr<AudioClip>& clip)
                   {
                       return clip != nullptr &&
                              ! (start < clip->getSessionEndSample() && clip->getSessionStartSample() < end);
                   });

    commitEdit (draft);
}

//==============================================================================
void AudioTrack::trimClipHead (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions)
{
    trimClip (clipId, sessionSample, keepFadePositions, true, true);
}

void AudioTrack::trimClipTail (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions)
{
    trimClip (clipId, sessionSample, keepFadePositions, false, true);
}

void AudioTrack::previewTrimClipHead (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions)
{
    trimClip (clipId, sessionSample, keepFadePositions, true, false);
}

void AudioTrack::previewTrimClipTail (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions)
{
    trimClip (clipId, sessionSample, keepFadePositions, false, false);
}

void AudioTrack::trimClip (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions, bool headSide,
                           bool resolveOverlaps)
{
    const auto trimmed = findFirstClip (clips, clipId);
    if (trimmed == nullptr)
        return;

    // Only the clips the trim can change are copied: the clip, the partners of its
    // crossfades (repaired below) and the clips its new range overlaps.
    auto draft = beginEdit (false);
    auto* clip = writableInDraft (draft, trimmed);

    if (headSide)
        clip->trimHead (sessionSample, keepFadePositions);
    else
        clip->trimTail (sessionSample, keepFadePositions);

    if (resolveOverlaps)
    {
        const auto start = clip->getSessionStartSample();
        const auto end = clip->getSessionEndSample();
        std::unordered_set<juce::String> partnerIds;
        for (const auto& crossfade : crossfades)
            if (crossfade.getLeftClipId() == clipId || crossfade.getRightClipId() == clipId)
                partnerIds.insert ({crossfade.getLeftClipId(), crossfade.getRightClipId()});
        for (const auto& other : clips)
            if (other != nullptr
                && (partnerIds.count (other->getId()) > 0
                    || (other->getSessionStartSample() < end && other->getSessionEndSample() > start)))
                writableInDraft (draft, other);

        draft.clips = resolveOverlapWithClip (std::move (draft.clips), clipId, start, end, {});
        reconcileTrimmedClipInDraft (draft, clipId, headSide);
    }

    // A refused trim that displaced nothing is not announced.
    commitEdit (draft);
}

//==============================================================================
std::vector<std::shared_ptr<AudioClip>> resolveOverlapWithClip (std::vector<std::shared_ptr<AudioClip>> clips,
                                                                const juce::String& clipId, int64_t start, int64_t end,
                                                                const std::unordered_set<juce::String>& protectedIds)
{
    std::vector<std::shared_ptr<AudioClip>> result;
    result.reserve (clips.size() + 1);

    for (auto& clip : clips)
    {
        if (clip == nullptr)
            continue;

        const auto s = clip->getSessionStartSample();
        const auto e = clip->getSessionEndSample();

        // An empty placement covers nothing.
        const bool untouched =
            clip->getId() == clipId || protectedIds.count (clip->getId()) > 0 || end <= start || s >= end || e <= start;

        if (untouched)
        {
            result.push_back (std::move (clip));
        }
        else if (s < start && end < e)
        {
            // Cut in three; the middle piece under the placed clip goes.
            auto middle = clip->split (start);
            auto tail = middle->split (end);
            result.push_back (std::move (clip));
            result.push_back (std::move (tail));
        }
        else if (s < start)
        {
            // Exactly up to the placed clip, whatever the fades: a minimum length would
            // leave this clip overlapping it.
            cutClipToRange (*clip, s, start);
            result.push_back (std::move (clip));
        }
        else if (end < e)
        {
            cutClipToRange (*clip, end, e);
            result.push_back (std::move (clip));
        }
        // Otherwise the clip lies wholly under the placed one and is dropped.
    }

    return result;
}
