#include "Model/AudioTrack.h"

#include "Model/AudioClip.h"
#include "Model/AudioTrackContentSnapshot.h"
#include "Model/AudioTrackEditSupport.h"
#include "Model/ClipLockScope.h"

#include <algorithm>

#include <atomic>
#include <chrono>
#include <limits>
#include <tuple>

AudioTrack::Listener::~Listener() = default;

namespace
{
std::atomic<AudioTrack::LockHoldProbe*> installedLockHoldProbe {nullptr};

int64_t steadyNanoseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void AudioTrack::setLockHoldProbe (LockHoldProbe* probe) noexcept
{
    installedLockHoldProbe.store (probe, std::memory_order_relaxed);
}

AudioTrack::LockHoldTimer::LockHoldTimer() noexcept
    : probe (installedLockHoldProbe.load (std::memory_order_relaxed))
{
    if (probe != nullptr)
        startNanoseconds = steadyNanoseconds();
}

AudioTrack::LockHoldTimer::~LockHoldTimer()
{
    if (probe != nullptr)
        probe->clipLockHeld (steadyNanoseconds() - startNanoseconds);
}

AudioTrack::AudioTrack (const juce::String& trackName) : Track (trackName)
{
    setType (TrackType::Audio);
    setAudioTrack (true);
}

// The members go in reverse order: listeners, the index (which points into the
// crossfades), crossfades, clips; then the Track part.
AudioTrack::~AudioTrack() = default;

void AudioTrack::notifyClipsChanged()
{
    // Listeners read the track freely, so they run with the lock released.
    listeners.call ([this] (Listener& listener) { listener.clipsChanged (*this); });
}

//==============================================================================
audiotrack::TrackContentDraft AudioTrack::beginEdit() const
{
    audiotrack::TrackContentDraft draft;
    draft.crossfades.share (crossfades, crossfadeIndex);
    draft.trackClips = &clips;
    draft.positionIndex = &clipIndex;
    return draft;
}

bool AudioTrack::commitEdit (audiotrack::TrackContentDraft& draft, Notify notify)
{
    bool refused = false;
    return commitEdit (draft, notify, refused);
}

bool AudioTrack::commitSucceeded (audiotrack::TrackContentDraft& draft, Notify notify)
{
    bool refused = false;
    commitEdit (draft, notify, refused);
    return ! refused;
}

namespace
{
/** Replaces, at `position`, `erased` entries of the vector by `inserted` new ones, moving
    those behind: `takeErased` receives each erased entry first, `fill` then sets each new
    one (entry, index among the new ones). The vector's capacity must hold the result. */
template <typename T, typename TakeErased, typename Fill>
void spliceInPlace (std::vector<T>& entries, size_t position, size_t erased, size_t inserted, TakeErased&& takeErased,
                    Fill&& fill)
{
    jassert (entries.size() + inserted - erased <= entries.capacity());
    for (size_t i = position; i < position + erased; ++i)
        takeErased (entries[i]);

    const auto oldSize = entries.size();
    if (inserted > erased)
    {
        entries.resize (oldSize + (inserted - erased));
        std::move_backward (entries.begin() + (std::ptrdiff_t) (position + erased),
                            entries.begin() + (std::ptrdiff_t) oldSize, entries.end());
    }
    else if (inserted < erased)
    {
        std::move (entries.begin() + (std::ptrdiff_t) (position + erased), entries.end(),
                   entries.begin() + (std::ptrdiff_t) (position + inserted));
        entries.resize (oldSize - (erased - inserted));
    }

    for (size_t j = 0; j < inserted; ++j)
        fill (entries[position + j], j);
}

/** Whether a and b are clips and b does not come before a in time order (by start, then end). */
bool inTimeOrder (const AudioClip* a, const AudioClip* b) noexcept
{
    if (a == nullptr || b == nullptr)
        return false;
    if (a->getSessionStartSample() != b->getSessionStartSample())
        return a->getSessionStartSample() < b->getSessionStartSample();
    return a->getSessionEndSample() <= b->getSessionEndSample();
}

/** The length of a range [first, second), saturating: a damaged project's crossfades may
    reach the int64 limits. */
int64_t lengthOf (const std::pair<int64_t, int64_t>& range) noexcept
{
    if (range.second <= range.first)
        return 0;
    if (range.first < 0 && range.second > std::numeric_limits<int64_t>::max() + range.first)
        return std::numeric_limits<int64_t>::max();
    return range.second - range.first;
}

/** The capacity to give a list of `size` entries: the inserts of the edits after it
    patch it in place instead of moving it to a larger buffer. */
size_t withRoomToGrow (size_t size)
{
    return size + size / 8 + 16;
}

/** Where two lists of oldSize and newSize entries differ, as (first, replaced, inserted):
    the entries before it and after it are the same (same (i, j) tells of old entry i and new
    entry j). O(size). */
template <typename Same>
std::tuple<size_t, size_t, size_t> stretchWhereListsDiffer (size_t oldSize, size_t newSize, Same&& same)
{
    size_t prefix = 0;
    while (prefix < oldSize && prefix < newSize && same (prefix, prefix))
        ++prefix;
    size_t suffix = 0;
    while (suffix < oldSize - prefix && suffix < newSize - prefix && same (oldSize - 1 - suffix, newSize - 1 - suffix))
        ++suffix;
    return {prefix, oldSize - prefix - suffix, newSize - prefix - suffix};
}

/** The stretch [lowest, highest] of some positions, replaced by as many; all zero for none. */
std::tuple<size_t, size_t, size_t> stretchOverPositions (const size_t* positions, size_t count)
{
    if (count == 0)
        return {0, 0, 0};
    const auto [lowest, highest] = std::minmax_element (positions, positions + count);
    const auto length = *highest - *lowest + 1;
    return {*lowest, length, length};
}
} // namespace

void AudioTrack::tellRecorder (const Stretch& clipStretch, const Stretch& crossfadeStretch)
{
    // A commit refused for re-entry changes nothing: it is not told.
    if (contentRecorder == nullptr || ClipLockScope::isHeldOnThisThread (*this))
        return;
    contentRecorder->noteCommit (clipStretch.position, clipStretch.replaced, clipStretch.inserted,
                                 crossfadeStretch.position, crossfadeStretch.replaced, crossfadeStretch.inserted);
}

AudioTrack::Stretch AudioTrack::crossfadeStretchOf (audiotrack::TrackContentDraft& draft) const
{
    if (draft.crossfades.shared())
    {
        // Only the stand-ins differ from the track's list.
        std::vector<size_t> changed;
        for (const auto& [index, standIn] : draft.crossfades.getStandIns())
            if (! audiotrack::sameCrossfade (standIn, crossfades[index]))
                changed.push_back (index);
        const auto [first, replaced, inserted] = stretchOverPositions (changed.data(), changed.size());
        return {first, replaced, inserted};
    }
    const auto& next = draft.crossfades.all();
    const auto [first, replaced, inserted] = stretchWhereListsDiffer (
        crossfades.size(), next.size(),
        [&] (size_t i, size_t j) { return audiotrack::sameCrossfade (crossfades[i], next[j]); });
    return {first, replaced, inserted};
}

std::optional<bool> AudioTrack::commitPatch (audiotrack::TrackContentDraft& draft, bool sameCrossfades, Notify notify,
                                             bool& refused)
{
    auto& splices = draft.getSplices();
    if (! splices.empty()
        && (! sameCrossfades || splices.size() > 16 || crossfadesByClipPosition.size() != clips.size()
            || soundingRangeByClipPosition.size() != clips.size()))
        return std::nullopt;

    // Each changed clip of the track, where the track holds it; one that a splice removed
    // hands nothing over.
    std::vector<std::pair<AudioClip*, AudioClip*>> contentSwaps; // (track's clip, stand-in)
    std::vector<size_t> swapPositions;
    for (const auto& [standIn, original] : draft.originals)
    {
        auto position = draft.knownPositionOf (original.get());
        if (! position)
            position = positionOfClip (original->getId());
        if (! position || clips[*position] != original)
            return std::nullopt;
        if (draft.erasedBySplice (*position) || audiotrack::sameClipContent (*original, *standIn))
            continue;
        // The per-position crossfades follow the ids: a changed id takes the whole path.
        if (original->getId() != standIn->getId())
            return std::nullopt;
        contentSwaps.emplace_back (original.get(), standIn.get());
        swapPositions.push_back (*position);
    }

    if (splices.empty())
    {
        if (contentSwaps.empty() && sameCrossfades)
        {
            if (notify == Notify::always)
                notifyClipsChanged();
            return false;
        }

        // Crossfades changed in place touch only their own clips' positions.
        std::optional<std::vector<size_t>> changedInPlace;
        if (! sameCrossfades)
        {
            if (! clipIndex.idsUnique (clips))
                return std::nullopt;
            changedInPlace = crossfadesChangedInPlace (draft);
            if (changedInPlace)
            {
                for (const auto index : *changedInPlace)
                    for (const auto* id : {&crossfades[index].getLeftClipId(), &crossfades[index].getRightClipId()})
                        if (const auto position = positionOfClip (*id))
                            swapPositions.push_back (*position);
            }
            else
            {
                for (const auto* list : {&crossfades, &draft.crossfades.all()})
                    for (const auto& crossfade : *list)
                        for (const auto* id : {&crossfade.getLeftClipId(), &crossfade.getRightClipId()})
                            if (const auto position = positionOfClip (*id))
                                swapPositions.push_back (*position);
            }
        }

        if (contentRecorder != nullptr)
        {
            const auto [first, replaced, inserted] = stretchOverPositions (swapPositions.data(), contentSwaps.size());
            tellRecorder ({first, replaced, inserted}, sameCrossfades ? Stretch {} : crossfadeStretchOf (draft));
        }
        if (! installKeepingLayout (draft, contentSwaps, std::move (swapPositions), sameCrossfades,
                                    changedInPlace ? &*changedInPlace : nullptr))
        {
            refused = true;
            return false;
        }
        if (notify != Notify::never)
            notifyClipsChanged();
        return true;
    }

    // Where each entry goes: a position of the track's list moves by what the splices
    // before it inserted and erased.
    std::vector<std::ptrdiff_t> shiftBefore (splices.size() + 1, 0);
    size_t insertedCount = 0, erasedCount = 0;
    for (size_t i = 0; i < splices.size(); ++i)
    {
        shiftBefore[i + 1] = shiftBefore[i] + (std::ptrdiff_t) splices[i].inserted.size() - (std::ptrdiff_t) splices[i].erased;
        insertedCount += splices[i].inserted.size();
        erasedCount += splices[i].erased;
    }
    const auto newPositionOf = [&] (size_t position)
    {
        const auto before = std::upper_bound (splices.begin(), splices.end(), position,
                                              [] (size_t p, const audiotrack::ClipSplice& s) { return p < s.position; });
        return (size_t) ((std::ptrdiff_t) position + shiftBefore[(size_t) (before - splices.begin())]);
    };
    const auto newSize = clips.size() + insertedCount - erasedCount;

    // The new clips' crossfades (the crossfades themselves stay) and sounding ranges, and
    // the changed clips' new ranges, found off the lock.
    const auto contextOf = [this] (const AudioClip& clip)
    {
        ClipCrossfadeContext context;
        if (crossfadeByClipId.count (clip.getId()) > 0)
            for (const auto& crossfade : crossfades)
            {
                if (crossfade.getRightClipId() == clip.getId())
                    context.incoming = &crossfade;
                if (crossfade.getLeftClipId() == clip.getId())
                    context.outgoing = &crossfade;
            }
        return context;
    };
    std::vector<ClipCrossfadeContext> insertedContexts;
    std::vector<std::pair<int64_t, int64_t>> insertedRanges;
    insertedContexts.reserve (insertedCount);
    insertedRanges.reserve (insertedCount);
    bool insertedWithCrossfades = false;
    for (const auto& splice : splices)
        for (const auto& clip : splice.inserted)
        {
            insertedContexts.push_back (clip != nullptr ? contextOf (*clip) : ClipCrossfadeContext {});
            insertedWithCrossfades = insertedWithCrossfades || insertedContexts.back().incoming != nullptr ||
                                     insertedContexts.back().outgoing != nullptr;
            insertedRanges.push_back (clip != nullptr ? soundingRangeOf (*clip, insertedContexts.back())
                                                      : std::pair<int64_t, int64_t> {0, 0});
        }

    std::vector<std::pair<size_t, std::pair<int64_t, int64_t>>> changedRanges;
    changedRanges.reserve (contentSwaps.size());
    for (size_t i = 0; i < contentSwaps.size(); ++i)
        changedRanges.emplace_back (newPositionOf (swapPositions[i]),
                                    soundingRangeOf (*contentSwaps[i].second, crossfadesByClipPosition[swapPositions[i]]));
    for (const auto& range : insertedRanges)
        longestSoundingRange = std::max (longestSoundingRange, lengthOf (range));
    for (const auto& changed : changedRanges)
        longestSoundingRange = std::max (longestSoundingRange, lengthOf (changed.second));

    // The new list and tables are made off the lock in the spare buffers, from a copy of the
    // track's (the clip list's spare holds the same clips, so that it is patched instead of
    // copied), and the lock is held only to swap them in. A re-entered write is refused
    // before the spare buffers change.
    if (! ClipLockScope::expectNotWritten (*this))
    {
        refused = true;
        return false;
    }
    if (contentRecorder != nullptr)
    {
        auto first = splices.front().position;
        auto end = splices.back().position + splices.back().erased;
        for (const auto position : swapPositions)
        {
            first = std::min (first, position);
            end = std::max (end, position + 1);
        }
        tellRecorder ({first, end - first, end - first + insertedCount - erasedCount}, {});
    }
    if (! spareClipsInSync)
    {
        spareClips.reserve (withRoomToGrow (clips.size()));
        spareClips.assign (clips.begin(), clips.end());
        spareClipsInSync = true;
    }
    const auto makeRoom = [newSize] (auto& list)
    {
        if (list.capacity() < newSize)
            list.reserve (withRoomToGrow (newSize));
    };
    makeRoom (spareClips);
    makeRoom (spareContexts);
    makeRoom (spareRanges);
    if (! spareTablesInSync)
    {
        spareContexts.assign (crossfadesByClipPosition.begin(), crossfadesByClipPosition.end());
        spareRanges.assign (soundingRangeByClipPosition.begin(), soundingRangeByClipPosition.end());
    }

    std::vector<std::shared_ptr<AudioClip>> retired; // freed once the lock is released
    retired.reserve (2 * erasedCount);

    // Last splice first: the positions of the earlier ones stay those of the old list. The
    // spare list takes shared copies of the new clips, the old list (once swapped out) the
    // draft's own.
    const auto patchClipList = [&] (std::vector<std::shared_ptr<AudioClip>>& list, bool takeDraftClips)
    {
        for (auto splice = splices.rbegin(); splice != splices.rend(); ++splice)
            spliceInPlace (
                list, splice->position, splice->erased, splice->inserted.size(),
                [&retired] (std::shared_ptr<AudioClip>& clip) { retired.push_back (std::move (clip)); },
                [&splice, takeDraftClips] (std::shared_ptr<AudioClip>& entry, size_t j)
                { entry = takeDraftClips ? std::move (splice->inserted[j]) : splice->inserted[j]; });
    };
    patchClipList (spareClips, false);

    const auto patchTables =
        [&] (std::vector<ClipCrossfadeContext>& contexts, std::vector<std::pair<int64_t, int64_t>>& ranges)
    {
        auto insertedEnd = insertedCount;
        for (auto splice = splices.rbegin(); splice != splices.rend(); ++splice)
        {
            const auto first = insertedEnd - splice->inserted.size();
            const auto count = splice->inserted.size();
            spliceInPlace (
                contexts, splice->position, splice->erased, count, [] (ClipCrossfadeContext&) {},
                [&] (ClipCrossfadeContext& entry, size_t j) { entry = insertedContexts[first + j]; });
            spliceInPlace (
                ranges, splice->position, splice->erased, count, [] (std::pair<int64_t, int64_t>&) {},
                [&] (std::pair<int64_t, int64_t>& entry, size_t j) { entry = insertedRanges[first + j]; });
            insertedEnd = first;
        }
        for (const auto& [position, range] : changedRanges)
            ranges[position] = range;
    };
    patchTables (spareContexts, spareRanges);

    {
        const ClipLockScope lock (*this);
        if (! lock.entered())
        {
            spareClipsInSync = false;
            spareTablesInSync = false;
            refused = true;
            return false;
        }
        const LockHoldTimer timer;
        clips.swap (spareClips);
        crossfadesByClipPosition.swap (spareContexts);
        soundingRangeByClipPosition.swap (spareRanges);
        for (const auto& [original, standIn] : contentSwaps)
            original->swapContent (*standIn);
    }

    // A clip that came in under the id of a crossfade's clip may hide that crossfade from
    // the crossfade index's view by clip: it checks again.
    if (insertedWithCrossfades)
        crossfadeIndex.markStale();

    // The old list becomes the spare one, patched like the new one; the clips it drops are
    // the same as the new one's, retired after them.
    makeRoom (spareClips);
    patchClipList (spareClips, true);
    makeRoom (spareContexts);
    makeRoom (spareRanges);
    patchTables (spareContexts, spareRanges);
    spareTablesInSync = true;

    // The index follows the splices in order, each where the earlier ones left it; the
    // clips the new list dropped lie first in `retired`, last splice first.
    auto retiredEnd = erasedCount;
    std::vector<size_t> retiredFirst (splices.size());
    for (size_t i = 0; i < splices.size(); ++i)
    {
        retiredFirst[i] = retiredEnd - splices[i].erased;
        retiredEnd = retiredFirst[i];
    }
    for (size_t i = 0; i < splices.size(); ++i)
        clipIndex.follow ((size_t) ((std::ptrdiff_t) splices[i].position + shiftBefore[i]),
                          retired.data() + retiredFirst[i], splices[i].erased, splices[i].inserted.size(), clips);

    // The list is in time order when it was and is so where the edit changed it.
    for (size_t i = 0; i < splices.size() && clipsInTimeOrder; ++i)
    {
        const auto first = (size_t) ((std::ptrdiff_t) splices[i].position + shiftBefore[i]);
        for (size_t j = 0; j < std::max (splices[i].inserted.size(), size_t {1}); ++j)
            keepTimeOrderAround (first + j);
    }
    for (const auto& changed : changedRanges)
        keepTimeOrderAround (changed.first);

    if (notify != Notify::never)
        notifyClipsChanged();
    return true;
}

bool AudioTrack::installKeepingLayout (audiotrack::TrackContentDraft& draft,
                                       const std::vector<std::pair<AudioClip*, AudioClip*>>& contentSwaps,
                                       std::vector<size_t> touched, bool sameCrossfades,
                                       const std::vector<size_t>* changedInPlace)
{
    const bool inPlace = ! sameCrossfades && changedInPlace != nullptr;
    std::sort (touched.begin(), touched.end());
    touched.erase (std::unique (touched.begin(), touched.end()), touched.end());

    // New crossfades give new contexts: every position starts without any and those
    // the crossfades name are filled in (the last one on each side wins).
    std::vector<ClipCrossfadeContext> contexts;
    std::unordered_map<juce::String, TrackCrossfade*> index;
    if (! sameCrossfades && ! inPlace)
    {
        contexts.resize (clips.size());
        for (auto& crossfade : draft.crossfades.all())
        {
            index[crossfade.getLeftClipId()] = &crossfade;
            index[crossfade.getRightClipId()] = &crossfade;
            if (const auto position = positionOfClip (crossfade.getRightClipId()))
                contexts[*position].incoming = &crossfade;
            if (const auto position = positionOfClip (crossfade.getLeftClipId()))
                contexts[*position].outgoing = &crossfade;
        }
    }

    // The clip each touched position holds once installed: the draft's.
    const auto draftClipAt = [&draft, this] (size_t position) -> std::shared_ptr<AudioClip>
    {
        if (draft.isListed())
            return draft.list()[position];
        auto standIn = draft.standInFor (clips[position].get());
        return standIn != nullptr ? standIn : clips[position];
    };

    // Crossfades changed in place keep their entries, so the contexts stay; the new ranges
    // are found with the draft's values of those entries.
    const auto newContextAt = [&] (size_t position)
    {
        if (sameCrossfades)
            return crossfadesByClipPosition[position];
        if (! inPlace)
            return contexts[position];
        auto context = crossfadesByClipPosition[position];
        for (auto* side : {&context.incoming, &context.outgoing})
            if (*side != nullptr)
                *side = &draft.crossfades[(size_t) (*side - crossfades.data())];
        return context;
    };
    std::vector<std::pair<size_t, std::pair<int64_t, int64_t>>> ranges;
    ranges.reserve (touched.size());
    for (const auto position : touched)
    {
        const auto clip = draftClipAt (position);
        ranges.emplace_back (position, clip != nullptr ? soundingRangeOf (*clip, newContextAt (position))
                                                       : std::pair<int64_t, int64_t> {0, 0});
        longestSoundingRange = std::max (longestSoundingRange, lengthOf (ranges.back().second));
    }

    // A restore's stand-ins take the places of the clips they stand for, as new objects; the
    // clips they replace leave with these pairs once the lock is released.
    std::vector<std::pair<size_t, std::shared_ptr<AudioClip>>> objectSwaps;
    if (draft.installStandIns)
    {
        for (const auto& [original, standIn] : contentSwaps)
        {
            auto position = draft.knownPositionOf (original);
            if (! position)
                position = positionOfClip (original->getId());
            auto installed = draft.standInFor (original);
            if (! position || clips[*position].get() != original || installed.get() != standIn)
            {
                objectSwaps.clear();
                break;
            }
            objectSwaps.emplace_back (*position, std::move (installed));
        }
    }

    const ClipLockScope lock (*this);
    if (! lock.entered())
        return false;
    // The tables change here and not in the spare ones.
    spareTablesInSync = false;
    {
        const LockHoldTimer timer;
        if (inPlace)
        {
            // Swapped, not assigned: the replaced values leave with the draft, off the lock.
            for (const auto index : *changedInPlace)
                std::swap (crossfades[index], draft.crossfades.writableAt (index));
        }
        else if (! sameCrossfades)
        {
            crossfades.swap (draft.crossfades.all());
            crossfadeByClipId.swap (index);
            crossfadesByClipPosition.swap (contexts);
        }
        for (const auto& [position, range] : ranges)
            soundingRangeByClipPosition[position] = range;
        if (! objectSwaps.empty())
            for (auto& [position, installed] : objectSwaps)
                std::swap (clips[position], installed);
        else
            for (const auto& [original, duplicate] : contentSwaps)
                original->swapContent (*duplicate);
    }

    // The spare list holds the same clips as the track's.
    if (spareClipsInSync)
        for (const auto& [position, replaced] : objectSwaps)
            spareClips[position] = clips[position];

    if (! sameCrossfades && ! inPlace)
        crossfadeIndex.markStale();
    for (const auto position : touched)
        keepTimeOrderAround (position);
    return true;
}

void AudioTrack::keepTimeOrderAround (size_t position)
{
    if (! clipsInTimeOrder || clips.empty())
        return;
    if (position < clips.size() && clips[position] == nullptr)
        clipsInTimeOrder = false;
    for (auto first = position > 0 ? position - 1 : position; first <= position && first + 1 < clips.size(); ++first)
        if (! inTimeOrder (clips[first].get(), clips[first + 1].get()))
            clipsInTimeOrder = false;
}

std::optional<std::vector<size_t>>
    AudioTrack::crossfadesChangedInPlace (const audiotrack::TrackContentDraft& draft) const
{
    if (draft.crossfades.size() != crossfades.size() || crossfadesByClipPosition.size() != clips.size())
        return std::nullopt;

    std::vector<size_t> changed;
    if (draft.crossfades.shared())
    {
        // Only the stand-ins can differ from the track's list.
        for (const auto& [i, next] : draft.crossfades.getStandIns())
        {
            const auto& now = crossfades[i];
            if (! audiotrack::sameId (now.getId(), next.getId()) ||
                ! audiotrack::sameId (now.getLeftClipId(), next.getLeftClipId()) ||
                ! audiotrack::sameId (now.getRightClipId(), next.getRightClipId()))
                return std::nullopt;
            if (! audiotrack::sameCrossfade (now, next))
                changed.push_back (i);
        }
        return changed;
    }

    for (size_t i = 0; i < crossfades.size(); ++i)
    {
        const auto& now = crossfades[i];
        const auto& next = draft.crossfades[i];
        if (! audiotrack::sameId (now.getId(), next.getId())
            || ! audiotrack::sameId (now.getLeftClipId(), next.getLeftClipId())
            || ! audiotrack::sameId (now.getRightClipId(), next.getRightClipId()))
            return std::nullopt;
        if (! audiotrack::sameCrossfade (now, next))
            changed.push_back (i);
    }
    return changed;
}

bool AudioTrack::pruneCrossfadesOfEditedClips (audiotrack::TrackContentDraft& draft) const
{
    if (draft.isListed() || draft.trackClips != &clips || ! clipsInTimeOrder || ! clipIndex.idsUnique (clips) ||
        crossfadesByClipPosition.size() != clips.size())
        return false;

    // The track's crossfades all passed at its last commit; keeping their ids and pairs
    // they cannot clash with one another, and with the list in time order and every id
    // held once a clip's place in time order is its place in the list. Only the changed
    // crossfades, those of the changed, erased and inserted clips and those beside the
    // splices can now fail; the draft's list is judged where the edit changed it.
    auto toJudge = crossfadesChangedInPlace (draft);
    if (! toJudge)
        return false;

    const auto& splices = draft.getSplices();
    constexpr size_t mostInserted = 64; // beyond, one pass over the whole list is as cheap
    std::vector<std::ptrdiff_t> shiftBefore (splices.size() + 1, 0);
    size_t insertedCount = 0;
    for (size_t i = 0; i < splices.size(); ++i)
    {
        shiftBefore[i + 1] =
            shiftBefore[i] + (std::ptrdiff_t) splices[i].inserted.size() - (std::ptrdiff_t) splices[i].erased;
        insertedCount += splices[i].inserted.size();
        // Splices that meet would leave neighbours this judge does not look at.
        if (i > 0 && splices[i - 1].position + splices[i - 1].erased >= splices[i].position)
            return false;
    }
    if (insertedCount > mostInserted)
        return false;
    const auto newSize = (size_t) ((std::ptrdiff_t) clips.size() + shiftBefore.back());

    const auto draftClipAt = [&draft, this] (size_t position)
    {
        const auto standIn = draft.standInFor (clips[position].get());
        return standIn != nullptr ? standIn.get() : clips[position].get();
    };
    // Where an entry of the track's list that no splice erased lies in the draft's list.
    const auto newPositionOf = [&] (size_t position)
    {
        const auto before =
            std::upper_bound (splices.begin(), splices.end(), position,
                              [] (size_t p, const audiotrack::ClipSplice& s) { return p < s.position; });
        return (size_t) ((std::ptrdiff_t) position + shiftBefore[(size_t) (before - splices.begin())]);
    };
    // The draft's clip at a position of its list.
    const auto newClipAt = [&] (size_t position) -> const AudioClip*
    {
        size_t i = splices.size();
        while (i > 0 && (std::ptrdiff_t) splices[i - 1].position + shiftBefore[i - 1] > (std::ptrdiff_t) position)
            --i;
        if (i > 0)
        {
            const auto& splice = splices[i - 1];
            const auto first = (size_t) ((std::ptrdiff_t) splice.position + shiftBefore[i - 1]);
            if (position < first + splice.inserted.size())
                return splice.inserted[position - first].get();
        }
        const auto held = (std::ptrdiff_t) position - shiftBefore[i];
        return held >= 0 && (size_t) held < clips.size() ? draftClipAt ((size_t) held) : nullptr;
    };
    // The draft's clip with the id and its position, or nothing.
    const auto findNew = [&] (const juce::String& id) -> std::optional<std::pair<size_t, const AudioClip*>>
    {
        for (size_t i = 0; i < splices.size(); ++i)
            for (size_t j = 0; j < splices[i].inserted.size(); ++j)
                if (splices[i].inserted[j]->getId() == id)
                    return std::make_pair ((size_t) ((std::ptrdiff_t) splices[i].position + shiftBefore[i]) + j,
                                           splices[i].inserted[j].get());
        const auto position = positionOfClip (id);
        if (! position || draft.erasedBySplice (*position))
            return std::nullopt;
        return std::make_pair (newPositionOf (*position), draftClipAt (*position));
    };
    // The draft's list stays in time order where the edit changed it.
    const auto inOrderAround = [&] (size_t position)
    {
        if (position > 0 && ! inTimeOrder (newClipAt (position - 1), newClipAt (position)))
            return false;
        return position + 1 >= newSize || inTimeOrder (newClipAt (position), newClipAt (position + 1));
    };
    const auto judgeContextAt = [&] (size_t position)
    {
        const auto& context = crossfadesByClipPosition[position];
        for (const auto* crossfade : {context.incoming, context.outgoing})
            if (crossfade != nullptr)
                toJudge->push_back ((size_t) (crossfade - crossfades.data()));
    };

    for (size_t i = 0; i < splices.size(); ++i)
    {
        const auto& splice = splices[i];
        // The clips a splice brings in carry ids the draft holds nowhere else.
        for (size_t j = 0; j < splice.inserted.size(); ++j)
        {
            const auto& clip = splice.inserted[j];
            if (clip == nullptr)
                return false;
            if (const auto held = positionOfClip (clip->getId()); held && ! draft.erasedBySplice (*held))
                return false;
            for (size_t k = 0; k <= i; ++k)
                for (size_t m = 0; m < (k == i ? j : splices[k].inserted.size()); ++m)
                    if (splices[k].inserted[m]->getId() == clip->getId())
                        return false;
        }

        const auto first = (size_t) ((std::ptrdiff_t) splice.position + shiftBefore[i]);
        for (size_t q = first; q < first + std::max (splice.inserted.size(), size_t {1}) && q < newSize; ++q)
            if (! inOrderAround (q))
                return false;
        if (splice.inserted.empty() && first > 0 && first == newSize && ! inOrderAround (first - 1))
            return false;

        for (auto position = splice.position; position < splice.position + splice.erased; ++position)
            judgeContextAt (position);
        if (splice.position > 0)
            judgeContextAt (splice.position - 1);
        if (splice.position + splice.erased < clips.size())
            judgeContextAt (splice.position + splice.erased);
    }

    for (const auto& [standIn, original] : draft.originals)
    {
        auto position = draft.knownPositionOf (original.get());
        if (! position)
            position = positionOfClip (original->getId());
        if (! position || clips[*position] != original || standIn->getId() != original->getId())
            return false;
        if (draft.erasedBySplice (*position))
            continue;
        if (! inOrderAround (newPositionOf (*position)))
            return false;
        judgeContextAt (*position);
    }

    std::sort (toJudge->begin(), toJudge->end());
    toJudge->erase (std::unique (toJudge->begin(), toJudge->end()), toJudge->end());

    std::vector<size_t> failing;
    for (const auto index : *toJudge)
    {
        const auto& crossfade = draft.crossfades[index];
        const auto left = findNew (crossfade.getLeftClipId());
        const auto right = findNew (crossfade.getRightClipId());
        if (audiotrack::crossfadeReasonByClips (crossfade, left ? std::optional<size_t> (left->first) : std::nullopt,
                                                right ? std::optional<size_t> (right->first) : std::nullopt,
                                                left ? left->second : nullptr, right ? right->second : nullptr) != 0)
            failing.push_back (index);
    }

    draft.crossfades.eraseAt (failing);
    return true;
}

bool AudioTrack::commitEdit (audiotrack::TrackContentDraft& draft, Notify notify, bool& refused)
{
    refused = false;
    if (draft.crossfades.empty() || ! pruneCrossfadesOfEditedClips (draft))
        audiotrack::pruneInvalidCrossfadesInDraft (draft);
    const bool sameCrossfades = draft.crossfades.sameAs (crossfades);

    // A draft that recorded what it changed patches the track; one that cannot be applied
    // so (ids held twice, a splice beside changed crossfades) is installed whole.
    if (! draft.isListed())
    {
        if (const auto patched = commitPatch (draft, sameCrossfades, notify, refused))
            return *patched;
        draft.list();
    }

    // The list to install holds the track's own clips where the draft holds duplicates;
    // the duplicates that differ hand their content over under the lock. A draft that
    // keeps the track's layout needs no new list: one pass over the pointers tells.
    const auto& draftClips = draft.list();
    std::vector<std::shared_ptr<AudioClip>> newClips;
    std::vector<std::pair<AudioClip*, AudioClip*>> contentSwaps; // (track's clip, duplicate)

    bool sameList = draftClips.size() == clips.size();
    for (size_t i = 0; sameList && i < clips.size(); ++i)
    {
        auto* const clip = draftClips[i].get();
        if (clip == clips[i].get())
            continue;

        const auto original = clip != nullptr ? draft.originalOf (clip) : nullptr;
        sameList = original == clips[i];
        if (sameList && ! audiotrack::sameClipContent (*original, *clip))
            contentSwaps.emplace_back (original.get(), clip);
    }

    if (! sameList)
    {
        contentSwaps.clear();
        newClips.reserve (withRoomToGrow (draftClips.size()));
        for (const auto& clip : draftClips)
        {
            auto original = clip != nullptr ? draft.originalOf (clip.get()) : nullptr;
            if (original == nullptr)
            {
                newClips.push_back (clip);
                continue;
            }

            if (! audiotrack::sameClipContent (*original, *clip))
                contentSwaps.emplace_back (original.get(), clip.get());
            newClips.push_back (std::move (original));
        }
        sameList = newClips == clips;
    }

    // A duplicate listed twice must hand its content over once.
    std::sort (contentSwaps.begin(), contentSwaps.end());
    contentSwaps.erase (std::unique (contentSwaps.begin(), contentSwaps.end()), contentSwaps.end());

    const bool changed = ! contentSwaps.empty() || ! sameList || ! sameCrossfades;

    if (changed)
    {
        // An edit that keeps the list's layout and ids changes the per-position tables only
        // where a clip changed or a crossfade came or went: those positions are found
        // through the id index instead of a pass over every clip.
        std::optional<std::vector<size_t>> touched;
        if (sameList && clipIndex.idsUnique (clips))
        {
            touched.emplace();
            for (const auto& [original, duplicate] : contentSwaps)
            {
                const auto position = positionOfClip (original->getId());
                if (! position || clips[*position].get() != original || original->getId() != duplicate->getId())
                {
                    touched.reset();
                    break;
                }
                touched->push_back (*position);
            }

            if (touched && ! sameCrossfades)
                for (const auto* list : {&crossfades, &draft.crossfades.all()})
                    for (const auto& crossfade : *list)
                        for (const auto* id : {&crossfade.getLeftClipId(), &crossfade.getRightClipId()})
                            if (const auto position = positionOfClip (*id))
                                touched->push_back (*position);
        }

        if (touched)
        {
            if (contentRecorder != nullptr)
            {
                const auto [first, replaced, inserted] = stretchOverPositions (touched->data(), contentSwaps.size());
                tellRecorder ({first, replaced, inserted}, sameCrossfades ? Stretch {} : crossfadeStretchOf (draft));
            }
            if (! installKeepingLayout (draft, contentSwaps, std::move (*touched), sameCrossfades))
            {
                refused = true;
                return false;
            }
        }
        else
        {
            auto& newCrossfades = draft.crossfades.all();
            std::unordered_map<juce::String, TrackCrossfade*> index;
            for (auto& crossfade : newCrossfades)
            {
                index[crossfade.getLeftClipId()] = &crossfade;
                index[crossfade.getRightClipId()] = &crossfade;
            }

            // Each position's crossfades, by the id the clip there will carry once installed.
            std::vector<ClipCrossfadeContext> contexts;
            contexts.reserve (withRoomToGrow (draftClips.size()));
            {
                // The last crossfade on each side wins, as in ClipCrossfadeContext::find.
                std::unordered_map<juce::String, const TrackCrossfade*> incoming, outgoing;
                for (const auto& crossfade : newCrossfades)
                {
                    incoming[crossfade.getRightClipId()] = &crossfade;
                    outgoing[crossfade.getLeftClipId()] = &crossfade;
                }
                for (const auto& clip : draftClips)
                {
                    ClipCrossfadeContext context;
                    if (clip != nullptr && ! newCrossfades.empty())
                    {
                        if (const auto in = incoming.find (clip->getId()); in != incoming.end())
                            context.incoming = in->second;
                        if (const auto out = outgoing.find (clip->getId()); out != outgoing.end())
                            context.outgoing = out->second;
                    }
                    contexts.push_back (context);
                }
            }
            std::vector<std::pair<int64_t, int64_t>> soundingRanges;
            soundingRanges.reserve (withRoomToGrow (draftClips.size()));
            int64_t longest = 0;
            for (size_t i = 0; i < draftClips.size(); ++i)
            {
                soundingRanges.push_back (draftClips[i] != nullptr ? soundingRangeOf (*draftClips[i], contexts[i])
                                                                   : std::pair<int64_t, int64_t> {0, 0});
                longest = std::max (longest, lengthOf (soundingRanges.back()));
            }

            if (sameList)
            {
                newClips.reserve (withRoomToGrow (clips.size()));
                newClips.assign (clips.begin(), clips.end());
            }

            if (contentRecorder != nullptr)
            {
                // A clip that stays in place but takes new content differs as much as one
                // that gives way.
                std::vector<const AudioClip*> swapped;
                for (const auto& [original, duplicate] : contentSwaps)
                    swapped.push_back (original);
                std::sort (swapped.begin(), swapped.end());
                const auto [first, replaced, inserted] = stretchWhereListsDiffer (
                    clips.size(), newClips.size(),
                    [&] (size_t i, size_t j) {
                        return clips[i] == newClips[j] &&
                               ! std::binary_search (swapped.begin(), swapped.end(), clips[i].get());
                    });
                const auto crossfadeStretch = stretchWhereListsDiffer (
                    crossfades.size(), newCrossfades.size(),
                    [&] (size_t i, size_t j) { return audiotrack::sameCrossfade (crossfades[i], newCrossfades[j]); });
                tellRecorder (
                    {first, replaced, inserted},
                    {std::get<0> (crossfadeStretch), std::get<1> (crossfadeStretch), std::get<2> (crossfadeStretch)});
            }

            // Swapping vectors and maps moves their buffers, so the index still points into
            // the installed crossfades.
            {
                const ClipLockScope lock (*this);
                if (! lock.entered())
                {
                    refused = true;
                    return false;
                }
                const LockHoldTimer timer;
                clips.swap (newClips);
                crossfades.swap (newCrossfades);
                crossfadeByClipId.swap (index);
                crossfadesByClipPosition.swap (contexts);
                soundingRangeByClipPosition.swap (soundingRanges);
                for (const auto& [original, duplicate] : contentSwaps)
                    original->swapContent (*duplicate);
            }

            // Only the message thread reads the id index and the spare list: they need no
            // lock. The spare list would keep the replaced clips alive.
            clipIndex.markStale();
            crossfadeIndex.markStale();
            longestSoundingRange = longest;
            spareClips.clear();
            spareClipsInSync = false;
            spareTablesInSync = false;
            clipsInTimeOrder = std::adjacent_find (clips.begin(), clips.end(),
                                                   [] (const auto& a, const auto& b)
                                                   { return ! inTimeOrder (a.get(), b.get()); })
                                   == clips.end()
                               && (clips.empty() || clips.front() != nullptr);
        }
    }

    // The replaced list, crossfades, index and clip contents are freed by the caller's
    // draft and the locals here, with the lock released.
    if (notify == Notify::always || (changed && notify == Notify::whenChanged))
        notifyClipsChanged();

    return changed;
}

audiotrack::SoundingRangeTable AudioTrack::soundingRanges() const noexcept
{
    return {soundingRangeByClipPosition, clips, clipsInTimeOrder, longestSoundingRange};
}

std::optional<size_t> AudioTrack::positionOfClip (const juce::String& clipId) const
{
    return clipIndex.find (clipId, clips);
}

std::shared_ptr<AudioClip> AudioTrack::findClip (const juce::String& clipId) const
{
    const auto position = positionOfClip (clipId);
    return position ? clips[*position] : nullptr;
}

//==============================================================================
AudioClip* AudioTrack::ClipWriter::forWrite (const AudioClip& clip)
{
    // The stand-ins are sorted by address.
    const auto standIn = std::lower_bound (draft.originals.begin(), draft.originals.end(), &clip,
                                           [] (const auto& entry, const AudioClip* c) { return entry.first.get() < c; });
    if (standIn != draft.originals.end() && standIn->first.get() == &clip)
        return standIn->first.get();

    // With every id held once the track holds the clip only where its index puts the id.
    if (draft.positionIndex != nullptr && draft.positionIndex->idsUnique (trackClips))
    {
        const auto position = draft.positionIndex->find (clip.getId(), trackClips);
        const bool held = position && trackClips[*position].get() == &clip;
        return held ? draft.writableAt (*position).get() : nullptr;
    }

    const auto held = std::find_if (trackClips.begin(), trackClips.end(),
                                    [&clip] (const auto& c) { return c.get() == &clip; });
    return held != trackClips.end() ? draft.writable (*held).get() : nullptr;
}

AudioClip* AudioTrack::ClipWriter::findForWrite (const juce::String& clipId)
{
    return draft.findWritable (clipId).get();
}

const std::vector<std::shared_ptr<AudioClip>>& AudioTrack::ClipWriter::getEditedClips() const
{
    return draft.list();
}

bool AudioTrack::writeClips (const std::function<void (ClipWriter&)>& write, bool notifyListeners)
{
    if (! write)
        return false;

    auto draft = beginEdit();
    {
        // Marks the track as written while the write runs: a track operation it calls is
        // refused instead of committing under it.
        const ClipLockScope writing (*this, ClipLockScope::Mode::markWriting);
        if (! writing.entered())
            return false;

        ClipWriter writer (*this, draft);
        write (writer);
        if (writer.abandoned)
            return false;
    }
    return commitEdit (draft, notifyListeners ? Notify::whenChanged : Notify::never);
}

bool AudioTrack::replaceContent (std::vector<std::shared_ptr<AudioClip>> newClips,
                                 std::vector<TrackCrossfade> newCrossfades)
{
    // Taken over as they are, like replaceClips: they are the caller's, not the track's.
    auto draft = beginEdit();
    draft.setList (std::move (newClips));
    draft.crossfades.set (std::move (newCrossfades));
    return commitEdit (draft, Notify::always);
}

bool AudioTrack::replaceStretches (size_t clipPosition, size_t clipsReplaced,
                                   std::vector<std::shared_ptr<AudioClip>> newClips, size_t crossfadePosition,
                                   size_t crossfadesReplaced, std::vector<TrackCrossfade> newCrossfades)
{
    if (clipPosition > clips.size() || clipsReplaced > clips.size() - clipPosition ||
        crossfadePosition > crossfades.size() || crossfadesReplaced > crossfades.size() - crossfadePosition)
        return false;

    auto draft = beginEdit();

    // Clips under the ids of the entries they replace hand their content over in place;
    // anything else is spliced in.
    bool inPlace = clipsReplaced == newClips.size();
    for (size_t i = 0; inPlace && i < newClips.size(); ++i)
    {
        const auto& held = clips[clipPosition + i];
        inPlace = held != nullptr && newClips[i] != nullptr && held->getId() == newClips[i]->getId();
    }
    if (inPlace)
    {
        // Each changed clip's stand-in takes the restored content and is installed as the new
        // clip object.
        draft.installStandIns = true;
        for (size_t i = 0; i < newClips.size(); ++i)
            if (! audiotrack::sameClipContent (*clips[clipPosition + i], *newClips[i]))
                draft.writableAt (clipPosition + i)->swapContent (*newClips[i]);
    }
    else
    {
        for (size_t i = 0; i < clipsReplaced; ++i)
            draft.erase (clipPosition + i);
        for (auto& clip : newClips)
            draft.insertBefore (clipPosition, std::move (clip));
    }

    bool crossfadesInPlace = crossfadesReplaced == newCrossfades.size();
    for (size_t i = 0; crossfadesInPlace && i < newCrossfades.size(); ++i)
    {
        const auto& held = crossfades[crossfadePosition + i];
        crossfadesInPlace = held.getId() == newCrossfades[i].getId() &&
                            held.getLeftClipId() == newCrossfades[i].getLeftClipId() &&
                            held.getRightClipId() == newCrossfades[i].getRightClipId();
    }
    if (crossfadesInPlace)
    {
        for (size_t i = 0; i < newCrossfades.size(); ++i)
            if (! audiotrack::sameCrossfade (crossfades[crossfadePosition + i], newCrossfades[i]))
                draft.crossfades.writableAt (crossfadePosition + i) = std::move (newCrossfades[i]);
    }
    else
    {
        auto& list = draft.crossfades.all();
        const auto at = list.begin() + (std::ptrdiff_t) crossfadePosition;
        list.erase (at, at + (std::ptrdiff_t) crossfadesReplaced);
        list.insert (list.begin() + (std::ptrdiff_t) crossfadePosition, std::make_move_iterator (newCrossfades.begin()),
                     std::make_move_iterator (newCrossfades.end()));
    }

    bool refused = false;
    commitEdit (draft, Notify::always, refused);
    return ! refused;
}
