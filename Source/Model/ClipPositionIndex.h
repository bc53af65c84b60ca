#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class AudioClip;

/** Where each clip id first lies in a track's clip list, so that an edit finds its clips
    without a pass over the list.

    A commit that inserts or erases clips tells the index what moved (follow) instead of
    having it rebuilt: the ids that left are forgotten, the new ones are added, and the
    shift of the positions behind is kept aside and applied to an entry when it is next
    looked up. After about the square root of N such shifts they are dropped: an entry
    from before then is found again by its clip's place in time order (a binary search,
    O(log N)), and only a list out of time order is indexed afresh, O(N). A lookup costs at
    most as many steps as shifts are kept. A commit that installs a whole new list builds
    the index again (build), O(N), so that the edits after it pay nothing for it.

    Message thread only (the track's editing thread); the render worker never reads it.
*/
class ClipPositionIndex
{
public:
    using ClipList = std::vector<std::shared_ptr<AudioClip>>;

    /** The position of the first clip with the id in `clips`, the list the index follows;
        nothing when no clip has it. O(1) plus the shifts kept, O(N) when stale. */
    std::optional<size_t> find (const juce::String& clipId, const ClipList& clips) const;

    /** No id lies at two positions of `clips`. */
    bool idsUnique (const ClipList& clips) const;

    /** Some entry of `clips` may be null (a null that left may still be counted). */
    bool mayHaveNullEntries (const ClipList& clips) const;

    /** How many times the index was built from the whole list: for tests and benchmarks. */
    size_t getBuildCount() const noexcept { return builds; }

    /** The list was replaced as a whole: the next lookup rebuilds the index. */
    void markStale() noexcept;

    /** Indexes the list now, as it was replaced as a whole. O(N). */
    void build (const ClipList& clips);

    /** Follows one splice of the list: at `position`, the `erasedCount` entries at
        `erased` (already out of the list) gave way to the `insertedCount` entries that
        `clips` now holds there. Splices of one commit are followed in order of position,
        each at its position in the list the earlier ones left. O(erased + inserted). */
    void follow (size_t position, const std::shared_ptr<AudioClip>* erased, size_t erasedCount, size_t insertedCount,
                 const ClipList& clips);

    /** The entry at `position` of `clips` is now another clip object with the same id. */
    void followReplacedClip (size_t position, const ClipList& clips);

private:
    //==============================================================================
    struct Entry
    {
        size_t position = 0;
        size_t shiftsApplied = 0; ///< how many of `shifts` the position already reflects
        size_t epoch = 0;         ///< the shifts it follows; an older one is found by time
        const AudioClip* clip = nullptr;
    };

    struct Shift
    {
        size_t position = 0, erased = 0, inserted = 0;
    };

    /** Where the entry's clip lies in a list in time order, or nothing. O(log N). */
    static std::optional<size_t> findByTime (const AudioClip& clip, const ClipList& clips);

    void refresh (const ClipList& clips) const;

    mutable std::unordered_map<juce::String, Entry> entries;
    mutable std::vector<Shift> shifts;
    mutable size_t epoch = 0;
    mutable bool stale = true;
    mutable bool unique = true;
    mutable bool nullEntries = false;
    mutable size_t builds = 0;
};
