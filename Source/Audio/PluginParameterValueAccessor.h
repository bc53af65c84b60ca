#pragma once

#include "Audio/IPluginParameterValueAccessor.h"
#include "Audio/PluginParameterKeyResolver.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

class AudioEngine;
class Edit;
class GraphManager;
struct PluginRuntimeInstance;

/** Reads and writes the parameters of the plug-ins in the engine's current graph (its
    plug-in instance store) and makes them automatable in the edit.

    Parameters are found by their key, the plug-in's own parameter ID. Asking a hosted VST3
    parameter for its ID builds a text, so the accessor keeps the IDs of the processors
    that can be automated (those with registered parameters when it is made, and each one
    whose parameter is made automatable later): the render thread then resolves write
    targets without allocating. A processor it has not read yet is searched directly.

    Threads: the message thread, except resolveWriteTarget and setResolvedValue, which the
    plug-in automation runtime calls on the render thread while the plug-in store is not
    being changed. The message-thread operations that read processors' parameter IDs
    (construction, ensureRegistered, refreshParameterKeys) may wait for the render thread's
    plug-in automation step of the block in progress: do not call them while holding a lock
    that step takes (the automation manager's data mutex, the command queue's mutex or the
    drive registry's mutex).
*/
class PluginParameterValueAccessor final : public IPluginParameterValueAccessor
{
public:
    /** Reads the parameter IDs of the plug-ins that have registered parameters. */
    PluginParameterValueAccessor (AudioEngine& engine, Edit& edit);
    ~PluginParameterValueAccessor() override;

    //==============================================================================
    /** The normalised value of the plug-in parameter the id names; empty for an id that is
        not a valid plug-in parameter id, or without graph, instance, processor or
        parameter. */
    std::optional<float> getValue (const ParameterId& id) const override;

    /** setPluginParameterValue for a valid plug-in parameter id that is registered for its
        instance; false otherwise. */
    bool setValue (const ParameterId& id, float normalisedValue) override;

    /** Registers the described parameter for automation and tells the engine, unless it is
        registered already; returns its id. Empty for an empty instance id or key, or when
        the plug-in has no such parameter (nothing is registered then). A known id in the
        descriptor is returned at once when it names this parameter and is registered. */
    std::optional<ParameterId> ensureRegistered (const PluginParameterDescriptor& descriptor) override;

    std::vector<ParameterId> getRegisteredParameterIds (const juce::String& pluginInstanceId) const override;
    bool hasParameter (const juce::String& pluginInstanceId, const juce::String& parameterKey) const override;

    /** Render thread allowed: no allocation for a processor whose IDs have been read. */
    HostedParameter* resolveWriteTarget (const juce::String& pluginInstanceId,
                                         const juce::String& parameterKey) const override;

    bool setPluginParameterValue (const juce::String& pluginInstanceId, const juce::String& parameterKey,
                                  float normalisedValue) override;

    /** Render thread allowed. Clamps the value to 0..1 and sets it through the parameter's
        own setter (host listeners are not told). False for a null parameter or a value
        that is not finite. */
    bool setResolvedValue (HostedParameter* parameter, float normalisedValue) override;

    //==============================================================================
    /** Reads the parameter IDs of every plug-in that has registered parameters again and
        forgets processors that left the store; for after the graph's processors changed.
        Message thread. */
    void refreshParameterKeys();

private:
    //==============================================================================
    /** The IDs read from one track insert's processor. */
    struct ProcessorKeys
    {
        juce::String pluginInstanceId;
        juce::String catalogEntryId;
        PluginParameterKeyResolver::KeyTable table;
    };

    GraphManager* getGraphManager() const noexcept;
    PluginRuntimeInstance* findInstance (const juce::String& pluginInstanceId) const noexcept;
    const PluginParameterKeyResolver::KeyTable* findKeys (const PluginRuntimeInstance& instance) const noexcept;

    /** Reads the instances' IDs where not read yet and forgets processors that left the
        store. Message thread. */
    void cacheParameterKeys (const std::vector<juce::String>& pluginInstanceIds);

    AudioEngine& engine;
    Edit& edit;
    std::vector<ProcessorKeys> processorKeys; ///< changed on the message thread under the store's gate only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginParameterValueAccessor)
};
