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

    By id: built from the list on the first lookup after the list was installed whole
    (O(C)), then kept while edits change crossfades only in place (ids and clip pairs stay,
    so do the entries).

    By clip: read from the track's per-position crossfade contexts, which name the last
    crossfade on each side of each clip. They name every crossfade of a clip when every
    clip id is held once and no crossfade is hidden behind a later one of the same clip;
    the second is checked when the id index is built. Otherwise the caller passes over the
    list.

    Message thread only (the track's editing thread); the render worker never reads it.
*/
class TrackCrossfadeIndex
{
public:
    /** Follows the track's lists, by reference: they must outlive the index. */
    TrackCrossfadeIndex (const std::vector<TrackCrossfade>& crossfades, const ClipPositionIndex::ClipList& clips,
                         const ClipPositionIndex& clipIndex,
                         const std::vector<ClipCrossfadeContext>& contextsByClipPosition) noexcept;

    /** The list index of the first crossfade with the id, or nothing. O(1), O(C) when stale. */
    std::optional<size_t> findById (const juce::String& crossfadeId) const;

    /** The crossfades a clip takes part in: where it is the right clip and where it is
        the left one, by list index. */
    struct OfClip
    {
        std::optional<size_t> incoming, outgoing;
    };

    /** Every crossfade that names the clip id, or nothing when that cannot be told without
        a pass over the list. O(1), O(C) when stale. */
    std::optional<OfClip> findByClip (const juce::String& clipId) const;

    /** The crossfade list was installed whole or reordered: the next lookup rebuilds. */
    void markStale() noexcept { stale = true; }

private:
    //==============================================================================
    void refresh() const;

    const std::vector<TrackCrossfade>& crossfades;
    const ClipPositionIndex::ClipList& clips;
    const ClipPositionIndex& clipIndex;
    const std::vector<ClipCrossfadeContext>& contexts;

    mutable std::unordered_map<juce::String, size_t> byId;
    mutable bool stale = true;
    mutable bool contextsComplete = false;
};
