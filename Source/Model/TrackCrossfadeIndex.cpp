/*
 * Finds crossfades by their own id or by clip, going through clip positions and the clips'
 * contexts instead of scanning the list. A build maps each crossfade id to its left clip's id and
 * proves that the contexts agree with the list; later edits then adjust the map. When the index is
 * not complete, the id lookup falls back to a scan, while the clip lookup answers empty.
 */
#include "Model/TrackCrossfadeIndex.h"

#include "Model/AudioClip.h"

TrackCrossfadeIndex::TrackCrossfadeIndex (const std::vector<TrackCrossfade>& crossfadeList,
                                          const ClipPositionIndex::ClipList& clipList,
                                          const ClipPositionIndex& positionIndex,
                                          const std::vector<ClipCrossfadeContext>& contextsByClipPosition) noexcept
    : crossfades (crossfadeList), clips (clipList), clipIndex (positionIndex), contexts (contextsByClipPosition)
{
}

bool TrackCrossfadeIndex::isComplete() const
{
    // The flag tells only what the last build found, so the sizes and the unique clip ids are
    // checked again at each lookup.
    return complete && contexts.size() == clips.size() && clipIndex.idsUnique (clips);
}

std::optional<size_t> TrackCrossfadeIndex::indexOf (const TrackCrossfade* crossfade) const
{
    if (crossfade == nullptr)
        return std::nullopt;
    // The pointer must point into the crossfade list's own storage, since its distance from the
    // first element is the index.
    return (size_t) (crossfade - crossfades.data());
}

std::optional<size_t> TrackCrossfadeIndex::findById (const juce::String& crossfadeId) const
{
    if (isComplete())
    {
        const auto found = leftClipById.find (crossfadeId);
        if (found == leftClipById.end())
            return std::nullopt;

        // A wrong answer would send an edit to another crossfade: one look tells.
        if (const auto left = clipIndex.find (found->second, clips))
            if (const auto* crossfade = contexts[*left].outgoing;
                crossfade != nullptr && crossfade->getId() == crossfadeId)
                return indexOf (crossfade);
        // Reached when the left clip is not found or its outgoing crossfade has another id; a
        // release build goes on to the scan.
        jassertfalse;
    }

    for (size_t i = 0; i < crossfades.size(); ++i)
        if (crossfades[i].getId() == crossfadeId)
            return i;
    return std::nullopt;
}

std::optional<TrackCrossfadeIndex::OfClip> TrackCrossfadeIndex::findByClip (const juce::String& clipId) const
{
    if (! isComplete())
        return std::nullopt;

    // Every crossfade is the context of both its clips: a clip the list does not hold has none.
    OfClip found;
    const auto position = clipIndex.find (clipId, clips);
    // Here both sides are empty because the clip has no crossfade; the empty optional above means
    // that the index cannot tell.
    if (! position)
        return found;
    found.incoming = indexOf (contexts[*position].incoming);
    found.outgoing = indexOf (contexts[*position].outgoing);
    return found;
}

void TrackCrossfadeIndex::build()
{
    ++builds;
    leftClipById.clear();
    leftClipById.reserve (crossfades.size());
    complete = contexts.size() == clips.size() && clipIndex.idsUnique (clips);
    for (size_t i = 0; i < crossfades.size() && complete; ++i)
    {
        const auto& crossfade = crossfades[i];

        // Each crossfade must be what its clips' contexts name: one hidden behind a later
        // crossfade of the same clip (or naming a clip the list lacks) would be missed.
        const auto left = clipIndex.find (crossfade.getLeftClipId(), clips);
        const auto right = clipIndex.find (crossfade.getRightClipId(), clips);
        // The order matters: both positions are tested before they are used. If two crossfades
        // name the same left clip, its context can point to only one of them, so the other ends
        // the loop; a duplicate crossfade id ends it through the refused emplace.
        complete = left && right && contexts[*left].outgoing == &crossfade && contexts[*right].incoming == &crossfade &&
                   leftClipById.emplace (crossfade.getId(), crossfade.getLeftClipId()).second;
    }
    if (! complete)
        leftClipById.clear();
}

void TrackCrossfadeIndex::follow (const std::vector<juce::String>& removedIds,
                                  const std::vector<const TrackCrossfade*>& added)
{
    if (! complete)
        return;
    // Removals come first, so that an id both removed and added again gets its new left clip
    // instead of counting as a duplicate.
    for (const auto& id : removedIds)
        leftClipById.erase (id);
    for (const auto* crossfade : added)
        if (! leftClipById.emplace (crossfade->getId(), crossfade->getLeftClipId()).second)
        {
            jassertfalse;
            build();
            return;
        }
}
