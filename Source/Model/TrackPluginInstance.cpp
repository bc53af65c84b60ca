#include "Model/TrackPluginInstance.h"

TrackPluginInstance::TrackPluginInstance (const juce::String& instanceIdToUse, const PluginCatalogEntry& entryToCopy,
                                          ChannelsFormat input, ChannelsFormat output)
    : instanceId (instanceIdToUse), entry (entryToCopy), inputFormat (input), outputFormat (output)
{
}

void TrackPluginInstance::setInstanceIdForRestore (const juce::String& storedInstanceId)
{
    if (storedInstanceId.isNotEmpty())
        instanceId = storedInstanceId;
}
