/*
 * Keeps an insert's settings and the reason they could not be read mutually exclusive: each of the
 * two setters resets what the other stored.
 */
#include "Model/TrackPluginInstance.h"

#include "Model/StoredIds.h"

TrackPluginInstance::TrackPluginInstance (const juce::String& instanceIdToUse, const PluginCatalogEntry& entryToCopy,
                                          ChannelsFormat input, ChannelsFormat output)
    : instanceId (instanceIdToUse), entry (entryToCopy), inputFormat (input), outputFormat (output)
{
}

bool TrackPluginInstance::setInstanceIdForRestore (const juce::String& storedInstanceId)
{
    if (! storedIds::isWellFormed (storedInstanceId))
        return false;

    instanceId = storedInstanceId;
    return true;
}

void TrackPluginInstance::setState (std::shared_ptr<const PluginState> newState)
{
    state = std::move (newState);
    stateProblem = PluginStateProblem::none;
}

void TrackPluginInstance::setStateProblem (PluginStateProblem problem)
{
    // Drops only this insert's reference; copies of the insert that share the state keep theirs.
    state = nullptr;
    stateProblem = problem;
}
