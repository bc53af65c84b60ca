/*
 * Holds registered definitions in nested ordered maps, instance id outside and parameter key
 * inside, so listings come out sorted without a sort step. Parameter ids are not stored but built
 * from instance id and key on request. Results are returned by value, so a caller may change the
 * registry while going through them.
 */
#include "Automation/PluginParameterRegistry.h"

void PluginParameterRegistry::registerParameter (const juce::String& pluginInstanceId,
                                                 const ParameterDefinition& definition)
{
    if (pluginInstanceId.isEmpty() || definition.key.isEmpty())
        return;

    // Both checks come first because operator[] creates the instance's entry; an instance
    // therefore never appears here without at least one definition.
    definitionsByInstance[pluginInstanceId].insert_or_assign (definition.key, definition);
}

std::optional<ParameterId> PluginParameterRegistry::findParameterId (const juce::String& pluginInstanceId,
                                                                     const juce::String& key) const
{
    const auto entry = definitionsByInstance.find (pluginInstanceId);
    if (entry == definitionsByInstance.end() || entry->second.find (key) == entry->second.end())
        return std::nullopt;
    return ParameterId::fromPluginId (pluginInstanceId, key);
}

std::vector<ParameterId> PluginParameterRegistry::getRegisteredParameterIds (const juce::String& pluginInstanceId) const
{
    std::vector<ParameterId> ids;
    const auto entry = definitionsByInstance.find (pluginInstanceId);
    if (entry == definitionsByInstance.end())
        return ids;

    ids.reserve (entry->second.size());
    for (const auto& [key, definition] : entry->second)
        ids.push_back (ParameterId::fromPluginId (pluginInstanceId, key));
    return ids;
}

std::vector<PluginParameterRegistry::Registration> PluginParameterRegistry::getAllRegistrations() const
{
    std::vector<Registration> result;
    // Registering b/x, a/y and a/m in that order lists a/m, a/y, b/x.
    for (const auto& [instanceId, definitions] : definitionsByInstance)
        for (const auto& [key, definition] : definitions)
            result.push_back ({instanceId, definition});
    return result;
}

void PluginParameterRegistry::removeParameters (const juce::String& pluginInstanceId)
{
    if (pluginInstanceId.isNotEmpty())
        definitionsByInstance.erase (pluginInstanceId);
}
