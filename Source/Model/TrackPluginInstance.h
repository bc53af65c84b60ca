#pragma once

#include "Model/ChannelsFormat.h"
#include "Model/PluginCatalogEntry.h"
#include "Model/PluginState.h"

#include <juce_core/juce_core.h>

#include <memory>

/** One insert of a track: which plug-in, under which instance id, and the channel
    layouts it is fed and returns. The instance id is the owner id of the insert's
    plug-in parameters, so it stays the same for the insert's whole life, also across
    save and load.

    It also keeps the insert's settings (its plug-in's state) as they were last copied from
    the running plug-in or read from the project: while the plug-in runs, it holds them,
    and a save copies them here first (IInsertStateSource). The state is shared and never
    changed in place, so copies of an insert cost no copy of its bytes.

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

    //==============================================================================
    /** The insert's settings, or null when none are known: a new insert whose plug-in has
        not been copied from yet, or one opened from a project saved without them. */
    const std::shared_ptr<const PluginState>& getState() const noexcept { return state; }

    /** Takes the settings (null: none) and forgets any stateProblem. */
    void setState (std::shared_ptr<const PluginState> newState);

    /** Why the settings stored for the insert could not be read (tooLarge, damaged), which
        the plug-in, once made, is to report at its defaults; none otherwise. */
    PluginStateProblem getStateProblem() const noexcept { return stateProblem; }

    /** Notes why the stored settings could not be read; the insert then has none. */
    void setStateProblem (PluginStateProblem problem);

private:
    //==============================================================================
    juce::String instanceId;
    PluginCatalogEntry entry;
    ChannelsFormat inputFormat;
    ChannelsFormat outputFormat;
    std::shared_ptr<const PluginState> state;
    PluginStateProblem stateProblem = PluginStateProblem::none;
};
