#pragma once

#include "Automation/ParameterDefinition.h"
#include "Automation/ParameterId.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

/** The plug-in parameters that have been made automatable, by plug-in instance id and
    parameter key. This is what the project and its templates persist as the registered
    plug-in parameters.

    Message thread only. */
class PluginParameterRegistry
{
public:
    /** One registered plug-in parameter: the instance it belongs to and its definition. */
    struct Registration
    {
        juce::String pluginInstanceId;
        ParameterDefinition definition;
    };

    PluginParameterRegistry() = default;

    /** Stores the definition under the instance id and the definition's key, replacing one
        stored there. Nothing when the instance id or the key is empty. */
    void registerParameter (const juce::String& pluginInstanceId, const ParameterDefinition& definition);

    /** The plug-in parameter's id when that parameter is registered, else empty. */
    std::optional<ParameterId> findParameterId (const juce::String& pluginInstanceId, const juce::String& key) const;

    /** The ids (owner type plugin) of the instance's registered parameters in key order;
        empty for an unknown instance. */
    std::vector<ParameterId> getRegisteredParameterIds (const juce::String& pluginInstanceId) const;

    /** Every registration, ordered by instance id and, within an instance, by key. */
    std::vector<Registration> getAllRegistrations() const;

    /** Drops every registration of the instance. Nothing for an empty id. */
    void removeParameters (const juce::String& pluginInstanceId);

private:
    //==============================================================================
    std::map<juce::String, std::map<juce::String, ParameterDefinition>> definitionsByInstance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginParameterRegistry)
};
