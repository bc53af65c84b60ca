/*
 * Keeps a track's inserts in order and finds them by instance id. Changes to an existing insert go
 * through indexOf, a linear search, and then work on the position it returns. New inserts get a
 * generated id, while restored ones keep theirs and are refused when it is already present, so
 * that a lookup has one match.
 */
#include "Model/TrackPluginList.h"

#include "Model/StoredIds.h"

#include "Model/Uuid.h"

#include <algorithm>

std::optional<TrackPluginInstance> TrackPluginList::get (const juce::String& instanceId) const
{
    // Returns a copy, so changing it does not reach the list; settings are changed through
    // setState.
    if (const auto index = indexOf (instanceId))
        return instances[(size_t) *index];
    return std::nullopt;
}

std::optional<int> TrackPluginList::indexOf (const juce::String& instanceId) const
{
    const auto found =
        std::find_if (instances.begin(), instances.end(),
                      [&] (const TrackPluginInstance& instance) { return instance.getInstanceId() == instanceId; });
    if (found == instances.end())
        return std::nullopt;
    return (int) std::distance (instances.begin(), found);
}

bool TrackPluginList::insert (const PluginCatalogEntry& entry, int index, ChannelsFormat format)
{
    // An index equal to size() is allowed and appends, which append relies on.
    if (index < 0 || index > size())
        return false;

    instances.insert (instances.begin() + index, TrackPluginInstance (makeInstanceId(), entry, format, format));
    return true;
}

bool TrackPluginList::append (const PluginCatalogEntry& entry, ChannelsFormat format)
{
    return insert (entry, size(), format);
}

bool TrackPluginList::appendRestored (const TrackPluginInstance& instance)
{
    // Restored ids come from project files; they become parameter owner ids.
    if (! storedIds::isWellFormed (instance.getInstanceId()) || indexOf (instance.getInstanceId()).has_value())
        return false;

    instances.push_back (instance);
    return true;
}

bool TrackPluginList::setState (const juce::String& instanceId, std::shared_ptr<const PluginState> state)
{
    const auto index = indexOf (instanceId);
    if (! index)
        return false;

    instances[(size_t) *index].setState (std::move (state));
    return true;
}

bool TrackPluginList::remove (const juce::String& instanceId)
{
    const auto index = indexOf (instanceId);
    if (! index)
        return false;

    instances.erase (instances.begin() + *index);
    return true;
}

bool TrackPluginList::move (const juce::String& instanceId, int newIndex)
{
    // Unlike in insert, size() is refused, because newIndex is the position the insert has once
    // the move is done.
    if (newIndex < 0 || newIndex >= size())
        return false;

    const auto index = indexOf (instanceId);
    if (! index || *index == newIndex)
        return false;

    // Taken out before the erase destroys its slot. Moving A to 2 in A, B, C leaves B, C, and
    // inserting at 2 gives B, C, A, so newIndex needs no adjustment.
    auto instance = std::move (instances[(size_t) *index]);
    instances.erase (instances.begin() + *index);
    instances.insert (instances.begin() + newIndex, std::move (instance));
    return true;
}

juce::String TrackPluginList::makeInstanceId()
{
    return uuid::generate_uuid_v4();
}
