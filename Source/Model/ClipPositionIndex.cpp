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

    auto& entry = found->second;
    for (auto k = entry.shiftsApplied; k < shifts.size(); ++k)
        if (const auto& shift = shifts[k]; entry.position >= shift.position + shift.erased)
            entry.position = entry.position - shift.erased + shift.inserted;
    entry.shiftsApplied = shifts.size();

    // A wrong answer would send an edit to another clip: one look at the clip tells.
    const auto position = entry.position;
    if (position < clips.size() && clips[position] != nullptr && clips[position]->getId() == clipId)
        return position;

    jassertfalse;
    stale = true;
    refresh (clips);
    const auto again = entries.find (clipId);
    return again != entries.end() ? std::optional<size_t> (again->second.position) : std::nullopt;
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

    for (size_t i = 0; i < erasedCount; ++i)
        if (erased[i] != nullptr)
            entries.erase (erased[i]->getId());

    shifts.push_back ({position, erasedCount, insertedCount});

    for (size_t i = position; i < position + insertedCount && i < clips.size(); ++i)
    {
        if (clips[i] == nullptr)
        {
            nullEntries = true;
            continue;
        }
        if (! entries.emplace (clips[i]->getId(), Entry {i, shifts.size()}).second)
        {
            markStale();
            return;
        }
    }

    // Kept shifts make every lookup slower; a rebuild costs a pass over the list.
    const auto limit = std::max<size_t> (64, (size_t) std::sqrt ((double) entries.size()));
    if (shifts.size() > limit)
        markStale();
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
        if (! entries.emplace (clips[i]->getId(), Entry {i, 0}).second)
            unique = false;
    }
    stale = false;
}
