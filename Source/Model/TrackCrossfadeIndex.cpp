#include "Model/TrackCrossfadeIndex.h"

#include "Model/AudioClip.h"

TrackCrossfadeIndex::TrackCrossfadeIndex (const std::vector<TrackCrossfade>& crossfadeList,
                                          const ClipPositionIndex::ClipList& clipList,
                                          const ClipPositionIndex& positionIndex,
                                          const std::vector<ClipCrossfadeContext>& contextsByClipPosition) noexcept
    : crossfades (crossfadeList), clips (clipList), clipIndex (positionIndex), contexts (contextsByClipPosition)
{
}

std::optional<size_t> TrackCrossfadeIndex::findById (const juce::String& crossfadeId) const
{
    refresh();
    const auto found = byId.find (crossfadeId);
    if (found == byId.end())
        return std::nullopt;

    // A wrong answer would send an edit to another crossfade: one look tells.
    if (found->second < crossfades.size() && crossfades[found->second].getId() == crossfadeId)
        return found->second;

    jassertfalse;
    stale = true;
    for (size_t i = 0; i < crossfades.size(); ++i)
        if (crossfades[i].getId() == crossfadeId)
            return i;
    return std::nullopt;
}

std::optional<TrackCrossfadeIndex::OfClip> TrackCrossfadeIndex::findByClip (const juce::String& clipId) const
{
    refresh();
    if (! contextsComplete || contexts.size() != clips.size() || ! clipIndex.idsUnique (clips))
        return std::nullopt;

    // Every crossfade is the context of both its clips: a clip the list does not hold has none.
    OfClip found;
    const auto position = clipIndex.find (clipId, clips);
    if (! position)
        return found;

    const auto indexOf = [this] (const TrackCrossfade* crossfade) -> std::optional<size_t>
    {
        if (crossfade == nullptr)
            return std::nullopt;
        return (size_t) (crossfade - crossfades.data());
    };
    found.incoming = indexOf (contexts[*position].incoming);
    found.outgoing = indexOf (contexts[*position].outgoing);
    return found;
}

void TrackCrossfadeIndex::refresh() const
{
    if (! stale)
        return;

    byId.clear();
    byId.reserve (crossfades.size());
    contextsComplete = contexts.size() == clips.size() && clipIndex.idsUnique (clips);
    for (size_t i = 0; i < crossfades.size(); ++i)
    {
        const auto& crossfade = crossfades[i];
        byId.emplace (crossfade.getId(), i);
        if (! contextsComplete)
            continue;

        // Each crossfade must be what its clips' contexts name: one hidden behind a later
        // crossfade of the same clip (or naming a clip the list lacks) would be missed.
        const auto left = clipIndex.find (crossfade.getLeftClipId(), clips);
        const auto right = clipIndex.find (crossfade.getRightClipId(), clips);
        contextsComplete =
            left && right && contexts[*left].outgoing == &crossfade && contexts[*right].incoming == &crossfade;
    }
    stale = false;
}
