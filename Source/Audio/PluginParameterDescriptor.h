#pragma once

#include "Automation/ParameterId.h"

#include <juce_core/juce_core.h>

#include <optional>

/** What the plug-in parameter value accessor needs to make one hosted plug-in parameter
    automatable: the instance, the parameter's stable key and the definition to register.
    An empty descriptor (empty texts) registers nothing. A plain value; any thread. */
struct PluginParameterDescriptor
{
    juce::String pluginInstanceId;                     ///< the insert's instance id (or a linked plug-in's id)
    juce::String parameterKey;                         ///< the hosted parameter's ID (PluginParameterKeyResolver)
    juce::String displayName;                          ///< the parameter's name, at most 256 characters
    juce::NormalisableRange<float> range {0.0f, 1.0f}; ///< lane range: normalised 0 to 1
    float defaultValue = 0.0f;                         ///< the parameter's default, normalised
    bool isDiscrete = false;                           ///< the parameter is stepped
    std::optional<ParameterId> knownParameterId;       ///< the id it is registered under, when known
};
