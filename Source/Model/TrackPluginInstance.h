#pragma once

#include "Model/ChannelsFormat.h"
#include "Model/PluginCatalogEntry.h"

#include <juce_core/juce_core.h>

/** One insert of a track: which plug-in, under which instance id, and the channel
    layouts it is fed and returns. The instance id is the owner id of the insert's
    plug-in parameters, so it stays the same for the insert's whole life, also across
    save and load.

    A value; message thread only (the graph copies what it needs).
*/
class TrackPluginInstance
{
public:
    TrackPluginInstance (const juce::String& instanceId, const PluginCatalogEntry& entry, ChannelsFormat inputFormat,
                         ChannelsFormat outputFormat);

    const juce::String& getInstanceId() const noexcept { return instanceId; }
    /** The copy of the catalog entry the insert was made from. */
    const PluginCatalogEntry& getEntry() const noexcept { return entry; }
    /** The channel layout fed to the plug-in. */
    ChannelsFormat getInputFormat() const noexcept { return inputFormat; }
    /** The channel layout the plug-in returns. */
    ChannelsFormat getOutputFormat() const noexcept { return outputFormat; }

    /** Gives the insert its stored id. Refused, keeping the current id, for a text that is
        not a well-formed stored id (storedIds::isWellFormed; empty texts included), because
        the id becomes the owner id of the insert's parameters. Returns whether it was taken. */
    bool setInstanceIdForRestore (const juce::String& storedInstanceId);

private:
    //==============================================================================
    juce::String instanceId;
    PluginCatalogEntry entry;
    ChannelsFormat inputFormat;
    ChannelsFormat outputFormat;
};
