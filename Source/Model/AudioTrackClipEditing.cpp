#include "Model/AudioTrack.h"

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrackEditSupport.h"
#include "Model/StoredIds.h"

#include <algorithm>
#include <limits>
#include <optional>

using namespace audiotrack;

// Every edit here is prepared on a draft (duplicates of the clips) and swapped in by
// commitEdit, which also frees what leaves the list once the lock is released: the last
// owner of an AudioFile never unmaps it while the render worker is kept waiting.

namespace
{

/** Splits every clip of the draft that strictly contains the sample, each right part right
    after its left part (the right parts are not visited again); only the clips split are
    copied. `soundingRanges`, when given, are those of the track's list and the draft must
    be fresh from the track: the clips they rule out are not read, and the right parts are
    recorded as inserted rather than the list copied. Returns whether any split. */
bool splitEveryClipAt (TrackContentDraft& draft, int64_t sessionSample,
                       const SoundingRangeTable* soundingRanges = nullptr)
{
    const auto contains = [sessionSample] (const AudioClip* clip)
    { return clip != nullptr && clip->getSessionStartSample() < sessionSample && sessionSample < clip->getSessionEndSample(); };

    if (soundingRanges != nullptr && ! draft.isListed() && draft.trackClips != nullptr)
    {
        const auto& clips = *draft.trackClips;
        const auto& ranges = soundingRanges->byPosition;
        bool split = false;
        const auto [first, end] = soundingRanges->positionsMeeting (sessionSample, sessionSample);
        for (size_t i = first; i < end; ++i)
        {
            if (! (ranges[i].first < sessionSample && sessionSample < ranges[i].second) || ! contains (clips[i].get()))
                continue;

            auto right = draft.writableAt (i)->split (sessionSample);
            draft.insertBefore (i + 1, std::move (right));
            split = true;
        }
        return split;
    }

    auto& clips = draft.list();
    ClipList result;
    bool split = false;

    for (size_t i = 0; i < clips.size(); ++i)
    {
        const auto& clip = clips[i];
        if (! contains (clip.get()))
        {
            if (split)
                result.push_back (clip);
            continue;
        }

        if (! split)
        {
            result.reserve (clips.size() + 1);
            result.assign (clips.begin(), clips.begin() + (std::ptrdiff_t) i);
            split = true;
        }

        auto left = draft.writable (clip);
        auto right = left->split (sessionSample);
        result.push_back (std::move (left));
        result.push_back (std::move (right));
    }

    if (split)
        draft.setList (std::move (result));
    return split;
}

/** Re-points the clip to another source, keeping its id when the new one is empty. */
void repointClip (AudioClip& clip, std::shared_ptr<AudioFile> file, const juce::String& audioFileId,
                  int64_t fileStartSample)
{
    clip.setAudioFile (std::move (file));
    if (audioFileId.isNotEmpty())
        clip.setAudioFileId (audioFileId);
    clip.setFileStartSample (fileStartSample);
}

/** An ill-formed id is refused before anything changes: the clip must not play a new
    source under the old one's id. */
bool isAcceptableAudioFileId (const juce::String& audioFileId)
{
    return audioFileId.isEmpty() || storedIds::isWellFormed (audioFileId);
}

/** The overwrite rule on one clip that lies under the non-empty range [start, end): cuts it
    to what lies outside the range. Returns false when it lies wholly under the range and
    goes; `tail` receives the piece after the range when the clip is cut in three. */
bool cutClipOutsideRange (const std::shared_ptr<AudioClip>& clip, int64_t start, int64_t end,
                          std::shared_ptr<AudioClip>& tail)
{
    const auto s = clip->getSessionStartSample();
    const auto e = clip->getSessionEndSample();
    if (s < start && end < e)
    {
        // Cut in three; the middle piece under the placed clip goes.
        auto middle = clip->split (start);
        tail = middle->split (end);
        return true;
    }
    if (s < start)
    {
        // Exactly up to the placed clip, whatever the fades: a minimum length would leave
        // this clip overlapping it.
        cutClipToRange (*clip, s, start);
        return true;
    }
    if (end < e)
    {
        cutClipToRange (*clip, end, e);
        return true;
    }
    return false;
}

/** Trims the first clip with the id in the draft and, with resolveOverlaps, applies the
    overwrite rule and repairs the clip's crossfades. Only the clips the trim can change are
    copied: the clip, the partners of its crossfades and the clips its new range overlaps.
    `soundingRanges`, when given, are those of the draft's list, and `position` the clip's
    place in it; `mayNeedCleanup` tells that the list may hold empty
    entries or an id twice, which the overwrite rule drops even when no other clip lies
    under the new range. */
void trimClipInDraft (TrackContentDraft& draft, const juce::String& clipId, int64_t sessionSample,
                      bool keepFadePositions, bool headSide, bool resolveOverlaps,
                      const SoundingRangeTable* soundingRanges, std::optional<size_t> position, bool mayNeedCleanup)
{
    const auto clip = draft.findWritable (clipId);
    if (clip == nullptr)
        return;

    if (headSide)
        clip->trimHead (sessionSample, keepFadePositions);
    else
        clip->trimTail (sessionSample, keepFadePositions);

    if (! resolveOverlaps)
        return;

    const auto start = clip->getSessionStartSample();
    const auto end = clip->getSessionEndSample();
    for (const auto i : draft.crossfades.findByClip (clipId))
        for (const auto* id : {&draft.crossfades[i].getLeftClipId(), &draft.crossfades[i].getRightClipId()})
            draft.findWritable (*id);

    // A clip sounds wherever it lies, so the sounding ranges (one flat array) rule out the
    // clips the new range cannot reach without reading them. They and `position` come
    // with a draft fresh from the track, whose layout is still the track's.
    const bool patching = soundingRanges != nullptr && ! draft.isListed();
    const auto count = patching ? draft.trackClips->size() : draft.list().size();
    // In time order only the clips that start near the new range can reach it.
    const auto [first, last] = soundingRanges != nullptr ? soundingRanges->positionsMeeting (start, end)
                                                         : std::pair<size_t, size_t> {0, count};
    bool overlapsAnother = false;
    std::vector<size_t> overlapped; // positions in the track's list, when patching
    for (size_t i = first; i < last; ++i)
    {
        if (soundingRanges != nullptr)
            if (const auto& [soundsFrom, soundsTo] = soundingRanges->byPosition[i];
                ! (soundsFrom < end && soundsTo > start))
                continue;
        const auto other = patching ? draft.clipAt (i) : draft.list()[i];
        if (position ? i == *position : other == clip)
            continue;
        if (other == nullptr)
            mayNeedCleanup = true;
        else if (other->getSessionStartSample() < end && other->getSessionEndSample() > start)
        {
            draft.writable (other);
            overlapsAnother = overlapsAnother || other->getId() != clipId;
            if (patching && other->getId() != clipId)
                overlapped.push_back (i);
        }
    }

    // The overwrite rule changes nothing when no other clip lies under the new range,
    // beyond dropping the list's empty entries. On a clean list it changes only the clips
    // under the range, which the draft records by position instead of listing every clip.
    if (patching && ! mayNeedCleanup)
    {
        if (start < end)
            for (const auto i : overlapped)
            {
                std::shared_ptr<AudioClip> tail;
                if (! cutClipOutsideRange (draft.writableAt (i), start, end, tail))
                    draft.erase (i);
                else if (tail != nullptr)
                    draft.insertBefore (i + 1, std::move (tail));
            }
    }
    else if (overlapsAnother || mayNeedCleanup)
        draft.setList (resolveOverlapWithClip (std::move (draft.list()), clipId, start, end, {}));
    reconcileTrimmedClipInDraft (draft, clipId, headSide);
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
    auto draft = beginEdit();
    draft.setList (std::move (newClips));
    commitEdit (draft, Notify::always);
}

bool AudioTrack::replaceClipAudioFile (const juce::String& clipId, std::shared_ptr<AudioFile> file,
                                       const juce::String& audioFileId, int64_t fileStartSample)
{
    const auto original = findClip (clipId);
    if (original == nullptr || ! isAcceptableAudioFileId (audioFileId))
        return false;

    auto draft = beginEdit();
    repointClip (*draft.writable (original), std::move (file), audioFileId, fileStartSample);
    return commitEdit (draft);
}

bool AudioTrack::resetClipGain (const juce::String& clipId)
{
    const auto original = findClip (clipId);
    if (original == nullptr)
        return false;

    auto draft = beginEdit();
    draft.writable (original)->resetClipGain();
    return commitEdit (draft);
}

void AudioTrack::restoreMovedContent (std::vector<std::shared_ptr<AudioClip>> newClips,
                                      std::vector<TrackCrossfade> newCrossfades,
                                      const std::vector<juce::String>& movedClipIds)
{
    const auto moved = audiotrack::nonEmptyIds (movedClipIds);

    // The given clips are taken as they are; those the track holds get stand-ins only where
    // the repair changes them.
    auto draft = beginEdit();
    draft.setList (std::move (newClips));
    draft.crossfades.set (std::move (newCrossfades));
    reconcileMovedClipsInDraft (draft, moved);
    commitEdit (draft, Notify::always);
}

//==============================================================================
bool AudioTrack::splitClipsAtSample (int64_t sessionSample)
{
    if (sessionSample < 0 || clips.empty())
        return false;

    auto draft = beginEdit();
    const auto ranges = soundingRanges();
    if (! splitEveryClipAt (draft, sessionSample, &ranges))
        return false;

    return commitSucceeded (draft);
}

bool AudioTrack::healClipsInRange (int64_t start, int64_t end)
{
    if (end < start || start < 0 || end < 0 || clips.size() < 2)
        return false;

    auto draft = beginEdit();

    // A seam in the range lies inside the sounding range of one of its clips: the pairs
    // whose clips all sound elsewhere are passed without reading them. A joined clip ends
    // where one of the clips it took in ended.
    const auto near = [&, this] (size_t i)
    {
        const auto& [from, to] = soundingRangeByClipPosition[i];
        return from <= end && to >= start;
    };

    // Each left clip is tested against the clips after it while they join (L stays the
    // left and is tested again against its new right neighbour); one that does not join
    // becomes the next left. The clips taken in leave the list. In time order no pair
    // joins before the clip in front of the first one that sounds near the range, nor
    // from a left clip past the last one.
    const auto [firstNear, endNear] =
        soundingRanges().positionsMeeting (start - 1, end < std::numeric_limits<int64_t>::max() ? end + 1 : end);
    bool joined = false;
    for (size_t i = firstNear > 0 ? firstNear - 1 : 0; i + 1 < clips.size() && i < endNear;)
    {
        bool leftNear = near (i);
        size_t j = i + 1;
        std::shared_ptr<AudioClip> left; // the left's stand-in once it takes a clip in
        for (; j < clips.size() && (leftNear || near (j)) && canHeal (left != nullptr ? left : clips[i], clips[j], start, end);
             ++j)
        {
            if (left == nullptr)
                left = draft.writableAt (i);
            joinClips (*left, *clips[j]);
            draft.erase (j);
            leftNear = leftNear || near (j);
            joined = true;
        }
        i = j;
    }

    return joined && commitSucceeded (draft);
}

void AudioTrack::trimIntersectingClipsToRange (int64_t start, int64_t end)
{
    if (end < start || start < 0 || end < 0 || clips.empty())
        return;

    auto draft = beginEdit();
    std::shared_ptr<AudioClip> first, last;
    const auto [from, to] = soundingRanges().positionsMeeting (start, end);
    for (size_t i = from; i < to; ++i)
    {
        // A clip sounds wherever it lies: the sounding ranges rule clips out unread.
        const auto clip = draft.clipAt (i);
        if (! (start < soundingRangeByClipPosition[i].second && soundingRangeByClipPosition[i].first < end)
            || clip == nullptr || ! (start < clip->getSessionEndSample() && clip->getSessionStartSample() < end))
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
        draft.writable (first)->trimHead (start, true);
    if (last->getSessionEndSample() > end)
        draft.writable (last)->trimTail (end, true);

    commitEdit (draft);
}

void AudioTrack::trimClipsToRange (int64_t start, int64_t end)
{
    if (end < start || start < 0 || end < 0)
        return;

    auto draft = beginEdit();
    splitEveryClipAt (draft, start);
    if (end != start)
        splitEveryClipAt (draft, end);

    std::erase_if (draft.list(),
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
    const auto position = positionOfClip (clipId);
    if (! position)
        return;

    auto draft = beginEdit();
    const auto ranges = soundingRanges();
    trimClipInDraft (draft, clipId, sessionSample, keepFadePositions, headSide, resolveOverlaps, &ranges, position,
                     clipIndex.mayHaveNullEntries (clips) || ! clipIndex.idsUnique (clips));

    // A refused trim that displaced nothing is not announced.
    commitEdit (draft);
}

//==============================================================================
// The list steps of a write: the same bodies as the track's operations, on the write's
// draft, whose list may no longer be laid out as the track's. Each drops the crossfades it
// left invalid, as the track's commit would, so that the next step sees what it would have
// seen after that commit.

bool AudioTrack::ClipWriter::splitClipsAtSample (int64_t sessionSample)
{
    if (sessionSample < 0 || draft.list().empty() || ! splitEveryClipAt (draft, sessionSample))
        return false;
    pruneInvalidCrossfadesInDraft (draft);
    return true;
}

void AudioTrack::ClipWriter::appendClip (std::shared_ptr<AudioClip> clip)
{
    draft.list().push_back (std::move (clip));
}

bool AudioTrack::ClipWriter::replaceClipAudioFile (const juce::String& clipId, std::shared_ptr<AudioFile> file,
                                                   const juce::String& audioFileId, int64_t fileStartSample)
{
    if (! isAcceptableAudioFileId (audioFileId))
        return false;
    const auto clip = draft.findWritable (clipId);
    if (clip == nullptr)
        return false;

    repointClip (*clip, std::move (file), audioFileId, fileStartSample);
    pruneInvalidCrossfadesInDraft (draft);
    return true;
}

void AudioTrack::ClipWriter::trimClipHead (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions)
{
    trimStep (clipId, sessionSample, keepFadePositions, true);
}

void AudioTrack::ClipWriter::trimClipTail (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions)
{
    trimStep (clipId, sessionSample, keepFadePositions, false);
}

void AudioTrack::ClipWriter::trimStep (const juce::String& clipId, int64_t sessionSample, bool keepFadePositions,
                                       bool headSide)
{
    // A draft that has changed nothing yet is laid out as the track: the trim finds its clip
    // through the track's index and the clips its new range reaches through the sounding
    // ranges, as the track's own trim does, instead of listing every clip.
    const bool fresh = ! draft.isListed() && draft.trackClips == &track.clips && draft.originals.empty() &&
                       draft.getSplices().empty() && draft.crossfades.shared() &&
                       draft.crossfades.getStandIns().empty();
    if (fresh)
    {
        const auto position = track.positionOfClip (clipId);
        if (! position)
            return;
        const auto ranges = track.soundingRanges();
        trimClipInDraft (draft, clipId, sessionSample, keepFadePositions, headSide, true, &ranges, position,
                         track.clipIndex.mayHaveNullEntries (track.clips) || ! track.clipIndex.idsUnique (track.clips));
    }
    else
    {
        trimClipInDraft (draft, clipId, sessionSample, keepFadePositions, headSide, true, nullptr, std::nullopt,
                         ! draft.hasIndexedUniqueIds());
    }

    // The crossfades the step left invalid go, as the track's commit would drop them: only
    // those the step can have touched are judged where the track can tell which.
    if (! track.pruneCrossfadesOfEditedClips (draft))
        pruneInvalidCrossfadesInDraft (draft);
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

        std::shared_ptr<AudioClip> tail;
        if (untouched || cutClipOutsideRange (clip, start, end, tail))
            result.push_back (std::move (clip));
        if (tail != nullptr)
            result.push_back (std::move (tail));
        // Otherwise the clip lies wholly under the placed one and is dropped.
    }

    return result;
}
