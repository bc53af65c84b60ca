#pragma once

#include "Audio/IParameterValueAccessor.h"
#include "Audio/PluginParameterDescriptor.h"
#include "Automation/ParameterId.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace juce
{
struct HostedAudioProcessorParameter;
}

/** Reads and writes the parameters of hosted plug-ins by plug-in instance id and parameter
    key (the plug-in's own parameter ID), and makes them automatable.

    Message thread, except resolveWriteTarget and setResolvedValue, which the plug-in
    automation runtime also calls on the render thread while the plug-in instance store is
    not being changed.
*/
class IPluginParameterValueAccessor : public IParameterValueAccessor
{
public:
    using HostedParameter = juce::HostedAudioProcessorParameter;

    ~IPluginParameterValueAccessor() override = default;

    /** Registers the described plug-in parameter for automation unless it is registered
        already, and returns its id; empty when the descriptor or the plug-in does not name
        a parameter that exists. Message thread. */
    virtual std::optional<ParameterId> ensureRegistered (const PluginParameterDescriptor& descriptor) = 0;

    /** The ids of the instance's registered plug-in parameters, in key order. */
    virtual std::vector<ParameterId> getRegisteredParameterIds (const juce::String& pluginInstanceId) const = 0;

    /** True when the instance's processor has a hosted parameter with that key. */
    virtual bool hasParameter (const juce::String& pluginInstanceId, const juce::String& parameterKey) const = 0;

    /** The hosted parameter to write, or null without graph, instance, processor or such a
        parameter. Not owned: valid while the plug-in instance store keeps the processor. */
    virtual HostedParameter* resolveWriteTarget (const juce::String& pluginInstanceId,
                                                 const juce::String& parameterKey) const = 0;

    /** Sets the parameter (normalised 0..1); false when it cannot be found or the value is
        not a number. */
    virtual bool setPluginParameterValue (const juce::String& pluginInstanceId, const juce::String& parameterKey,
                                          float normalisedValue) = 0;

    /** Sets a resolved parameter's normalised value directly, without notifying host
        listeners. False for a null parameter or a value that is not a number. */
    virtual bool setResolvedValue (HostedParameter* parameter, float normalisedValue) = 0;
};
