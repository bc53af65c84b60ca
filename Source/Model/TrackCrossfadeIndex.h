#pragma once

#include "Model/ClipCrossfadeContext.h"
#include "Model/ClipPositionIndex.h"
#include "Model/TrackCrossfade.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

/** Where a track's crossfades lie in its crossfade list, found by a crossfade's id or by
    one of its clips, so that an edit finds the crossfades it changes without a pass over
    the list.

    By clip: read from the track's per-position crossfade contexts, which name the last
    crossfade on each side of each clip. They name every crossfade of a clip when every
    clip id is held once and no crossfade is hidden behind a later one of the same clip (the
    index is then complete); the second is checked when the index is built.

    By id: each crossfade id leads to its left clip, whose context names the crossfade, so
    the entries stay right however the list shifts; a commit that adds or removes
    crossfades tells the index (follow). Built from the list (O(C)) when the lists were
    installed whole (build). While the index is not complete, lookups pass over the list.

    Message thread only (the track's editing thread); the render worker never reads it.
*/
class TrackCrossfadeIndex
{
public:
    /** Follows the track's lists, by reference: they must outlive the index. */
    TrackCrossfadeIndex (const std::vector<TrackCrossfade>& crossfades, const ClipPositionIndex::ClipList& clips,
                         const ClipPositionIndex& clipIndex,
                         const std::vector<ClipCrossfadeContext>& contextsByClipPosition) noexcept;

    /** The list index of the first crossfade with the id, or nothing. O(1) while complete,
        else O(C). */
    std::optional<size_t> findById (const juce::String& crossfadeId) const;

    /** The crossfades a clip takes part in: where it is the right clip and where it is
        the left one, by list index. */
    struct OfClip
    {
        std::optional<size_t> incoming, outgoing;
    };

    /** Every crossfade that names the clip id, or nothing when that cannot be told without
        a pass over the list (the index is not complete). O(1). */
    std::optional<OfClip> findByClip (const juce::String& clipId) const;

    /** Whether the contexts name every crossfade by both its clips and every crossfade id is
        held once. */
    bool isComplete() const;

    /** The lists were installed whole or reordered: indexes them again. O(C). */
    void build();

    /** A commit that kept the index complete removed the crossfades with the first ids and
        added the given ones. O(changes). */
    void follow (const std::vector<juce::String>& removedIds, const std::vector<const TrackCrossfade*>& added);

    /** How many times the index was built from the whole list: for tests and benchmarks. */
    size_t getBuildCount() const noexcept { return builds; }

private:
    //==============================================================================
    std::optional<size_t> indexOf (const TrackCrossfade* crossfade) const;

    const std::vector<TrackCrossfade>& crossfades;
    const ClipPositionIndex::ClipList& clips;
    const ClipPositionIndex& clipIndex;
    const std::vector<ClipCrossfadeContext>& contexts;

    /** Crossfade id -> its left clip's id, while complete. */
    std::unordered_map<juce::String, juce::String> leftClipById;
    bool complete = false;
    size_t builds = 0;
};
