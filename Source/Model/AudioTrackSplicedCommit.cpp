#include "Model/AudioTrack.h"

#include "Model/AudioClip.h"
#include "Model/AudioTrackEditSupport.h"
#include "Model/ClipLockScope.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <type_traits>

using namespace audiotrack;

// The commit of an edit that inserts or erases clips or crossfades: the new lists and tables
// are the track's patched where the edit changed them, made in spare buffers off the lock and
// swapped in under it, so that the commit costs what the edit changed plus moves of the
// entries behind each splice. A change of the crossfades moves the per-position contexts
// to the new crossfade list in one flat pass over them (pointer arithmetic, no lookup).

namespace
{
/** A clip's crossfades planned by their indices in the new crossfade list. */
struct PlannedContext
{
    size_t position = 0; ///< in the new clip list
    std::optional<size_t> incoming, outgoing;
};
/** Moves every context's crossfades from the old list to the new one, which the splices
    made from it: one flat pass. */
void rebaseContexts (std::vector<ClipCrossfadeContext>& contexts, const TrackCrossfade* oldBase,
                     const TrackCrossfade* newBase, const std::vector<CrossfadeSplice>& splices)
{
    // Old index -> new index is a step function: from each splice's position on, the shift
    // of the splices up to it, with the erased stretches going.
    struct Step
    {
        const TrackCrossfade *from, *erasedEnd;
        std::ptrdiff_t shift;
    };
    std::vector<Step> steps;
    std::ptrdiff_t shift = 0;
    for (const auto& splice : splices)
    {
        shift += (std::ptrdiff_t) splice.inserted.size() - (std::ptrdiff_t) splice.erased;
        steps.push_back ({oldBase + splice.position, oldBase + splice.position + splice.erased, shift});
    }

    const auto move = [&] (const TrackCrossfade*& crossfade)
    {
        if (crossfade == nullptr)
            return;
        std::ptrdiff_t by = 0;
        for (const auto& step : steps)
        {
            if (crossfade < step.from)
                break;
            if (crossfade < step.erasedEnd)
            {
                crossfade = nullptr;
                return;
            }
            by = step.shift;
        }
        crossfade = newBase + (crossfade - oldBase) + by;
    };
    const auto moveOverOneSplice =
        [&, step = steps.empty() ? Step {} : steps.front()] (const TrackCrossfade*& crossfade)
    {
        if (crossfade == nullptr || (crossfade >= step.from && crossfade < step.erasedEnd))
            crossfade = nullptr;
        else
            crossfade = newBase + (crossfade - oldBase) + (crossfade < step.from ? 0 : step.shift);
    };

    if (steps.size() == 1)
        for (auto& context : contexts)
        {
            moveOverOneSplice (context.incoming);
            moveOverOneSplice (context.outgoing);
        }
    else
        for (auto& context : contexts)
        {
            move (context.incoming);
            move (context.outgoing);
        }
}
} // namespace

std::optional<bool> AudioTrack::commitSplices (TrackContentDraft& draft,
                                               const std::vector<std::pair<AudioClip*, AudioClip*>>& contentSwaps,
                                               const std::vector<size_t>& swapPositions, bool sameCrossfades,
                                               Notify notify, bool& refused)
{
    auto& splices = draft.getSplices();
    const bool crossfadesChange = ! sameCrossfades;
    jassert (! crossfadesChange || draft.crossfades.shared());
    std::vector<CrossfadeSplice> noCrossfadeSplices;
    auto& crossfadeSplices = crossfadesChange ? draft.crossfades.getSplices() : noCrossfadeSplices;

    // Contexts follow ids: with every clip id held once and every crossfade named by both its
    // clips, a clip's crossfades are its old context's, less those removed, plus those added.
    const bool uniqueIds = clipIndex.idsUnique (clips);
    const bool complete = crossfadeIndex.isComplete();
    if (crossfadesChange && ! complete)
        return std::nullopt;

    //==============================================================================
    // Where the clips go.
    const auto shiftBefore = spliceShifts (splices);
    size_t insertedCount = 0, erasedCount = 0;
    for (const auto& splice : splices)
    {
        insertedCount += splice.inserted.size();
        erasedCount += splice.erased;
    }
    const auto newPositionOf = [&] (size_t position) { return splicedPositionOf (splices, shiftBefore, position); };
    const auto newSize = clips.size() + insertedCount - erasedCount;

    std::vector<std::pair<size_t, AudioClip*>> insertedClips; // (new position, clip), in list order
    insertedClips.reserve (insertedCount);
    for (size_t i = 0; i < splices.size(); ++i)
        for (size_t j = 0; j < splices[i].inserted.size(); ++j)
            insertedClips.emplace_back ((size_t) ((std::ptrdiff_t) splices[i].position + shiftBefore[i]) + j,
                                        splices[i].inserted[j].get());

    // The draft's form of the track's clip at a position.
    const auto draftClipAt = [&draft, this] (size_t position)
    {
        const auto standIn = draft.standInFor (clips[position].get());
        return standIn != nullptr ? standIn.get() : clips[position].get();
    };
    // The new position and the draft's clip with an id, or nothing when the new list lacks it.
    const auto newClipOfId = [&] (const juce::String& id) -> std::optional<std::pair<size_t, AudioClip*>>
    {
        for (const auto& [position, clip] : insertedClips)
            if (clip != nullptr && clip->getId() == id)
                return std::make_pair (position, clip);
        const auto held = positionOfClip (id);
        if (! held || draft.erasedBySplice (*held))
            return std::nullopt;
        return std::make_pair (newPositionOf (*held), draftClipAt (*held));
    };

    //==============================================================================
    // Where the crossfades go, and the clips whose crossfades change.
    const auto crossfadeShifts = spliceShifts (crossfadeSplices);
    const auto newCrossfadeIndexOf = [&] (size_t index)
    { return splicedPositionOf (crossfadeSplices, crossfadeShifts, index); };
    const auto newIndexOfHeld = [&] (const TrackCrossfade* crossfade) -> std::optional<size_t>
    {
        if (crossfade == nullptr)
            return std::nullopt;
        const auto index = (size_t) (crossfade - crossfades.data());
        if (spliceErases (crossfadeSplices, index))
            return std::nullopt;
        return newCrossfadeIndexOf (index);
    };

    std::vector<size_t> changedInPlace; // indices in the track's list
    std::vector<juce::String> removedIds;
    std::vector<size_t> addedIndices; // in the new list
    size_t newCrossfadeCount = crossfades.size();
    std::vector<PlannedContext> planned;
    std::vector<std::pair<size_t, ClipCrossfadeContext>> insertedContexts; // while the crossfades stay
    if (crossfadesChange)
    {
        for (const auto& [index, standIn] : draft.crossfades.getStandIns())
        {
            const auto& now = crossfades[index];
            if (! sameId (now.getId(), standIn.getId()) || ! sameId (now.getLeftClipId(), standIn.getLeftClipId()) ||
                ! sameId (now.getRightClipId(), standIn.getRightClipId()))
                return std::nullopt;
            if (! sameCrossfade (now, standIn))
                changedInPlace.push_back (index);
        }

        std::vector<juce::String> affected;
        for (const auto& [position, clip] : insertedClips)
        {
            if (clip == nullptr)
                return std::nullopt;
            // A clip brought in beside one that keeps its id would hold the id twice.
            if (const auto held = positionOfClip (clip->getId()); held && ! draft.erasedBySplice (*held))
                return std::nullopt;
            affected.push_back (clip->getId());
        }
        for (size_t k = 0; k < crossfadeSplices.size(); ++k)
        {
            const auto& splice = crossfadeSplices[k];
            for (auto index = splice.position; index < splice.position + splice.erased; ++index)
            {
                removedIds.push_back (crossfades[index].getId());
                affected.push_back (crossfades[index].getLeftClipId());
                affected.push_back (crossfades[index].getRightClipId());
            }
            for (size_t j = 0; j < splice.inserted.size(); ++j)
            {
                addedIndices.push_back ((size_t) ((std::ptrdiff_t) splice.position + crossfadeShifts[k]) + j);
                affected.push_back (splice.inserted[j].getLeftClipId());
                affected.push_back (splice.inserted[j].getRightClipId());
            }
            newCrossfadeCount = newCrossfadeCount + splice.inserted.size() - splice.erased;
        }
        std::sort (affected.begin(), affected.end());
        affected.erase (std::unique (affected.begin(), affected.end()), affected.end());

        for (const auto& id : affected)
        {
            const auto now = newClipOfId (id);
            if (! now)
                continue;
            const auto held = positionOfClip (id);
            const auto old = held ? crossfadesByClipPosition[*held] : ClipCrossfadeContext {};
            PlannedContext context {now->first, newIndexOfHeld (old.incoming), newIndexOfHeld (old.outgoing)};
            for (size_t k = 0; k < crossfadeSplices.size(); ++k)
                for (size_t j = 0; j < crossfadeSplices[k].inserted.size(); ++j)
                {
                    const auto& added = crossfadeSplices[k].inserted[j];
                    const auto index =
                        (size_t) ((std::ptrdiff_t) crossfadeSplices[k].position + crossfadeShifts[k]) + j;
                    // One crossfade on each side at most: the contexts name them all.
                    for (const auto& [side, named] : {std::make_pair (&context.incoming, &added.getRightClipId()),
                                                      std::make_pair (&context.outgoing, &added.getLeftClipId())})
                        if (*named == id)
                        {
                            if (side->has_value())
                                return std::nullopt;
                            *side = index;
                        }
                }
            planned.push_back (context);
        }
    }
    else
    {
        // The crossfades stay: a clip brought in under an id the track holds takes that id's
        // crossfades, as a list installed whole would give it.
        for (const auto& [position, clip] : insertedClips)
        {
            ClipCrossfadeContext context;
            if (clip != nullptr && ! crossfades.empty())
            {
                if (uniqueIds && complete)
                {
                    if (const auto held = positionOfClip (clip->getId()))
                        context = crossfadesByClipPosition[*held];
                }
                else
                {
                    context = ClipCrossfadeContext::find (crossfades, clip->getId());
                }
            }
            insertedContexts.emplace_back (position, context);
        }
    }

    // The clips whose sounding ranges change: those brought in, those changed, those whose
    // crossfades came, went or changed.
    std::vector<std::pair<size_t, const AudioClip*>> rangeClips; // (new position, the draft's clip)
    for (const auto& [position, clip] : insertedClips)
        rangeClips.emplace_back (position, clip);
    for (size_t i = 0; i < contentSwaps.size(); ++i)
        rangeClips.emplace_back (newPositionOf (swapPositions[i]), contentSwaps[i].second);
    for (const auto& context : planned)
        rangeClips.emplace_back (context.position, nullptr);
    for (const auto index : changedInPlace)
        for (const auto* id : {&crossfades[index].getLeftClipId(), &crossfades[index].getRightClipId()})
            if (const auto now = newClipOfId (*id))
                rangeClips.emplace_back (now->first, now->second);
    std::sort (rangeClips.begin(), rangeClips.end(),
               [] (const auto& a, const auto& b)
               { return a.first < b.first || (a.first == b.first && a.second > b.second); });
    rangeClips.erase (std::unique (rangeClips.begin(), rangeClips.end(),
                                   [] (const auto& a, const auto& b) { return a.first == b.first; }),
                      rangeClips.end());
    for (auto& [position, clip] : rangeClips)
        if (clip == nullptr)
        {
            // A clip whose crossfades change but not its content: the draft's form of it.
            const auto at = std::lower_bound (insertedClips.begin(), insertedClips.end(), position,
                                              [] (const auto& entry, size_t p) { return entry.first < p; });
            if (at != insertedClips.end() && at->first == position)
                clip = at->second;
        }

    //==============================================================================
    // A re-entered write is refused before the spare buffers change.
    if (! ClipLockScope::expectNotWritten (*this))
    {
        refused = true;
        return false;
    }

    if (contentRecorder != nullptr)
    {
        Stretch clipStretch;
        if (! splices.empty() || ! contentSwaps.empty())
        {
            auto first = splices.empty() ? std::numeric_limits<size_t>::max() : splices.front().position;
            auto end = splices.empty() ? size_t {0} : splices.back().position + splices.back().erased;
            for (size_t i = 0; i < contentSwaps.size(); ++i)
            {
                first = std::min (first, swapPositions[i]);
                end = std::max (end, swapPositions[i] + 1);
            }
            clipStretch = {first, end - first, end - first + insertedCount - erasedCount};
        }
        tellRecorder (clipStretch, crossfadesChange ? crossfadeStretchOf (draft) : Stretch {});
    }

    syncSpares();
    makeRoomFor (spareClips, newSize);
    makeRoomFor (spareContexts, newSize);
    makeRoomFor (spareRanges, newSize);
    if (crossfadesChange)
        makeRoomFor (spareCrossfades, newCrossfadeCount);

    std::vector<std::shared_ptr<AudioClip>> retired; // freed once the lock is released
    retired.reserve (2 * erasedCount + contentSwaps.size());

    // Last splice first: the positions of the earlier ones stay those of the old list. The
    // spare list takes shared copies of the new entries, the old list (once swapped out) the
    // draft's own.
    const auto patchClipList = [&] (std::vector<std::shared_ptr<AudioClip>>& list, bool takeDraftClips)
    {
        for (auto splice = splices.rbegin(); splice != splices.rend(); ++splice)
            spliceInPlace (
                list, splice->position, splice->erased, splice->inserted.size(),
                [&retired] (std::shared_ptr<AudioClip>& clip) { retired.push_back (std::move (clip)); },
                [&splice, takeDraftClips] (std::shared_ptr<AudioClip>& entry, size_t j)
                { entry = takeDraftClips ? std::move (splice->inserted[j]) : splice->inserted[j]; },
                std::shared_ptr<AudioClip> {});
    };
    const auto patchCrossfadeList = [&] (std::vector<TrackCrossfade>& list, bool takeDraftCrossfades)
    {
        for (auto splice = crossfadeSplices.rbegin(); splice != crossfadeSplices.rend(); ++splice)
            if (splice->erased > 0 || ! splice->inserted.empty())
                spliceInPlace (
                    list, splice->position, splice->erased, splice->inserted.size(), [] (TrackCrossfade&) {},
                    [&splice, takeDraftCrossfades] (TrackCrossfade& entry, size_t j)
                    { entry = takeDraftCrossfades ? std::move (splice->inserted[j]) : splice->inserted[j]; },
                    splice->inserted.empty() ? list.front() : splice->inserted.front());
        for (const auto index : changedInPlace)
            list[newCrossfadeIndexOf (index)] = draft.crossfades.atTrackIndex (index);
    };
    // The tables' entries for new clips are filled in afterwards.
    const auto patchTable = [&] (auto& table)
    {
        using Entry = typename std::decay_t<decltype (table)>::value_type;
        for (auto splice = splices.rbegin(); splice != splices.rend(); ++splice)
            spliceInPlace (
                table, splice->position, splice->erased, splice->inserted.size(), [] (Entry&) {},
                [] (Entry& entry, size_t) { entry = Entry {}; }, Entry {});
    };
    const auto patchRanges = [&] (std::vector<std::pair<int64_t, int64_t>>& ranges) { patchTable (ranges); };
    const auto patchTables =
        [&] (std::vector<ClipCrossfadeContext>& contexts, std::vector<std::pair<int64_t, int64_t>>& ranges)
    {
        patchTable (contexts);
        patchTable (ranges);
    };

    patchClipList (spareClips, false);
    patchTables (spareContexts, spareRanges);

    // The new contexts: each side moved to the new crossfade list (the spare one, which
    // becomes the track's), then those the edit changed.
    if (crossfadesChange)
    {
        patchCrossfadeList (spareCrossfades, false);
        rebaseContexts (spareContexts, crossfades.data(), spareCrossfades.data(), crossfadeSplices);
        auto* newBase = spareCrossfades.data();
        for (const auto& context : planned)
            spareContexts[context.position] = {context.incoming ? newBase + *context.incoming : nullptr,
                                               context.outgoing ? newBase + *context.outgoing : nullptr};
    }
    for (const auto& [position, context] : insertedContexts)
        spareContexts[position] = context;

    for (auto& [position, clip] : rangeClips)
    {
        if (clip == nullptr)
            clip = spareClips[position].get();
        spareRanges[position] =
            clip != nullptr ? soundingRangeOf (*clip, spareContexts[position]) : std::pair<int64_t, int64_t> {0, 0};
        longestSoundingRange = std::max (longestSoundingRange, rangeLength (spareRanges[position]));
    }

    // A restore's stand-ins take the places of the clips they stand for, as new objects.
    std::vector<std::pair<size_t, std::shared_ptr<AudioClip>>> objectSwaps;
    if (draft.installStandIns)
        for (size_t i = 0; i < contentSwaps.size(); ++i)
        {
            const auto position = newPositionOf (swapPositions[i]);
            objectSwaps.emplace_back (position, draft.standInFor (contentSwaps[i].first));
            spareClips[position] = objectSwaps.back().second;
        }

    {
        const ClipLockScope lock (*this);
        if (! lock.entered())
        {
            spareClipsInSync = false;
            spareTablesInSync = false;
            spareCrossfadesInSync = false;
            refused = true;
            return false;
        }
        const LockHoldTimer timer;
        clips.swap (spareClips);
        crossfadesByClipPosition.swap (spareContexts);
        soundingRangeByClipPosition.swap (spareRanges);
        if (crossfadesChange)
            crossfades.swap (spareCrossfades);
        if (objectSwaps.empty())
            for (const auto& [original, standIn] : contentSwaps)
                original->swapContent (*standIn);
    }

    //==============================================================================
    // The old lists and tables become the spare ones, patched like the new ones; the clips
    // they drop are the same as the new ones', retired after them.
    patchClipList (spareClips, true);
    for (const auto& [position, installed] : objectSwaps)
    {
        retired.push_back (std::move (spareClips[position]));
        spareClips[position] = installed;
    }
    if (crossfadesChange)
    {
        patchCrossfadeList (spareCrossfades, true);
        // Every context moved to the other crossfade list: the old ones are copied.
        spareContexts.assign (crossfadesByClipPosition.begin(), crossfadesByClipPosition.end());
        patchRanges (spareRanges);
    }
    else
    {
        patchTables (spareContexts, spareRanges);
        for (const auto& [position, context] : insertedContexts)
            spareContexts[position] = context;
    }
    for (const auto& [position, clip] : rangeClips)
        spareRanges[position] = soundingRangeByClipPosition[position];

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
    for (const auto& [position, installed] : objectSwaps)
        clipIndex.followReplacedClip (position, clips);

    if (crossfadesChange)
    {
        std::vector<const TrackCrossfade*> added;
        for (const auto index : addedIndices)
            added.push_back (&crossfades[index]);
        crossfadeIndex.follow (removedIds, added);
    }
    else if (complete && ! clipIndex.idsUnique (clips))
    {
        // An id now held twice: the index says so.
        crossfadeIndex.build();
    }

    // The list is in time order when it was and is so where the edit changed it.
    for (size_t i = 0; i < splices.size() && clipsInTimeOrder; ++i)
    {
        const auto first = (size_t) ((std::ptrdiff_t) splices[i].position + shiftBefore[i]);
        for (size_t j = 0; j < std::max (splices[i].inserted.size(), size_t {1}); ++j)
            keepTimeOrderAround (first + j);
    }
    for (size_t i = 0; i < contentSwaps.size(); ++i)
        keepTimeOrderAround (newPositionOf (swapPositions[i]));

    if (notify != Notify::never)
        notifyClipsChanged();
    return true;
}
