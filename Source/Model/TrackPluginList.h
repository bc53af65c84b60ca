#pragma once

#include "Model/ChannelsFormat.h"
#include "Model/PluginCatalogEntry.h"
#include "Model/TrackPluginInstance.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

/** A track's insert chain: its plug-in instances in processing order (index 0 first).
    Instance ids are unique within a list: new inserts get a fresh id, restored ones
    keep their stored id and are refused when it is empty or already taken.

    Message thread only.
*/
class TrackPluginList
{
public:
    TrackPluginList() = default;

    /** The instances in processing order. */
    const std::vector<TrackPluginInstance>& getInstances() const noexcept { return instances; }
    int size() const noexcept { return (int) instances.size(); }
    bool isEmpty() const noexcept { return instances.empty(); }

    /** A copy of the first instance with that id, or empty. */
    std::optional<TrackPluginInstance> get (const juce::String& instanceId) const;

    /** The index of the first instance with that id, or empty. */
    std::optional<int> indexOf (const juce::String& instanceId) const;

    /** Inserts a new instance of the entry at the index, with a fresh id and the format as
        both its input and output layout. False (and no change) when the index is negative
        or beyond the count; the count itself appends. */
    bool insert (const PluginCatalogEntry& entry, int index, ChannelsFormat format);

    /** insert at the end. */
    bool append (const PluginCatalogEntry& entry, ChannelsFormat format);

    /** Appends a copy of a stored instance, keeping its id and layouts. False when its id
        is empty or already in the list. */
    bool appendRestored (const TrackPluginInstance& instance);

    /** Gives the first instance with that id the settings (TrackPluginInstance::setState);
        false when there is none. */
    bool setState (const juce::String& instanceId, std::shared_ptr<const PluginState> state);

    /** Removes the first instance with that id; false when there is none. */
    bool remove (const juce::String& instanceId);

    /** Moves the instance to the new index, counted after taking it out. False when the
        index is negative or not below the count, the id is absent, or the instance is
        already there. */
    bool move (const juce::String& instanceId, int newIndex);

    /** A fresh instance id; the list is not touched. */
    static juce::String makeInstanceId();

private:
    //==============================================================================
    std::vector<TrackPluginInstance> instances;
};
