/*
 * Maps clip ids to their positions in a clip list without updating each entry on every edit.
 * Splices reported to follow are logged as shifts, and find replays those an entry has not yet
 * seen. When the log is dropped the epoch rises, and older entries are located by time instead.
 * Each answer is checked against the list, and a mismatch or a stale mark leads to a rebuild from
 * the list.
 */
#include "Model/ClipPositionIndex.h"

#include "Model/AudioClip.h"

#include <algorithm>
#include <cmath>

std::optional<size_t> ClipPositionIndex::find (const juce::String& clipId, const ClipList& clips) const
{
    refresh (clips);
    const auto found = entries.find (clipId);
    if (found == entries.end())
        return std::nullopt;

    // Even this const lookup updates the cached entry, and no lock is taken here.
    auto& entry = found->second;
    if (entry.epoch == epoch)
    {
        // An entry at 10 meeting a shift at position 4 with 2 erased and 3 inserted satisfies 10
        // >= 6 and becomes 11. Entries before the splice keep their position.
        for (auto k = entry.shiftsApplied; k < shifts.size(); ++k)
            if (const auto& shift = shifts[k]; entry.position >= shift.position + shift.erased)
                entry.position = entry.position - shift.erased + shift.inserted;
    }
    else if (const auto byTime = nullEntries ? std::nullopt : findByTime (*entry.clip, clips))
    {
        // Lists that may hold null entries do not get here, because findByTime dereferences the
        // elements it compares.
        entry.position = *byTime;
    }
    entry.shiftsApplied = shifts.size();
    entry.epoch = epoch;

    // A wrong answer would send an edit to another clip: one look at the clip tells.
    const auto position = entry.position;
    if (position < clips.size() && clips[position].get() == entry.clip)
        return position;

    // Out of time order the dropped shifts leave nothing to find the clip by: indexed afresh.
    stale = true;
    // The rebuild clears the map, so found and entry are invalid afterwards and the id is looked
    // up again.
    refresh (clips);
    const auto again = entries.find (clipId);
    return again != entries.end() ? std::optional<size_t> (again->second.position) : std::nullopt;
}

std::optional<size_t> ClipPositionIndex::findByTime (const AudioClip& clip, const ClipList& clips)
{
    const auto start = clip.getSessionStartSample();
    const auto end = clip.getSessionEndSample();
    auto at =
        std::lower_bound (clips.begin(), clips.end(), std::make_pair (start, end),
                          [] (const std::shared_ptr<AudioClip>& c, const std::pair<int64_t, int64_t>& key)
                          {
                              return c->getSessionStartSample() < key.first ||
                                     (c->getSessionStartSample() == key.first && c->getSessionEndSample() < key.second);
                          });
    // Clips with the same start and end are told apart by address. In a list not sorted by start
    // and then end, the search may miss the clip.
    for (; at != clips.end() && (*at)->getSessionStartSample() == start && (*at)->getSessionEndSample() == end; ++at)
        if (at->get() == &clip)
            return (size_t) (at - clips.begin());
    return std::nullopt;
}

bool ClipPositionIndex::idsUnique (const ClipList& clips) const
{
    refresh (clips);
    return unique;
}

bool ClipPositionIndex::mayHaveNullEntries (const ClipList& clips) const
{
    refresh (clips);
    return nullEntries;
}

void ClipPositionIndex::markStale() noexcept
{
    stale = true;
}

void ClipPositionIndex::build (const ClipList& clips)
{
    stale = true;
    refresh (clips);
}

void ClipPositionIndex::follow (size_t position, const std::shared_ptr<AudioClip>* erased, size_t erasedCount,
                                size_t insertedCount, const ClipList& clips)
{
    if (stale)
        return;

    // With an id held twice, which position is the first one depends on every entry.
    if (! unique)
    {
        markStale();
        return;
    }

    // Erased ids leave first, so that a clip inserted under the same id in this splice does not
    // look like a duplicate.
    for (size_t i = 0; i < erasedCount; ++i)
        if (erased[i] != nullptr)
            entries.erase (erased[i]->getId());

    // Logged before the new entries are made, so their shift count includes this splice and find
    // does not apply it to them.
    shifts.push_back ({position, erasedCount, insertedCount});

    for (size_t i = position; i < position + insertedCount && i < clips.size(); ++i)
    {
        if (clips[i] == nullptr)
        {
            // Only a rebuild resets this flag, so it can stay set after the null entry has gone.
            nullEntries = true;
            continue;
        }
        if (! entries.emplace (clips[i]->getId(), Entry {i, shifts.size(), epoch, clips[i].get()}).second)
        {
            markStale();
            return;
        }
    }

    // Kept shifts make every lookup slower: past the limit they are dropped, and an entry
    // made before is found by its clip's place in time order.
    const auto limit = std::max<size_t> (64, (size_t) std::sqrt ((double) entries.size()));
    // With 10,000 entries the limit is 100 shifts; up to 4096 entries it is 64.
    if (shifts.size() > limit)
    {
        shifts.clear();
        ++epoch;
    }
}

void ClipPositionIndex::followReplacedClip (size_t position, const ClipList& clips)
{
    if (stale || position >= clips.size() || clips[position] == nullptr)
        return;
    if (! unique)
    {
        markStale();
        return;
    }
    const auto found = entries.find (clips[position]->getId());
    if (found == entries.end())
    {
        markStale();
        return;
    }
    // The new clip pointer matters as much as the position: find compares it with the list.
    found->second = {position, shifts.size(), epoch, clips[position].get()};
}

void ClipPositionIndex::refresh (const ClipList& clips) const
{
    if (! stale)
        return;

    ++builds;
    entries.clear();
    entries.reserve (clips.size());
    shifts.clear();
    unique = true;
    nullEntries = false;

    for (size_t i = 0; i < clips.size(); ++i)
    {
        if (clips[i] == nullptr)
        {
            nullEntries = true;
            continue;
        }
        // emplace keeps the existing entry, so for a repeated id the first position is the one
        // found.
        if (! entries.emplace (clips[i]->getId(), Entry {i, 0, epoch, clips[i].get()}).second)
            unique = false;
    }
    stale = false;
}
