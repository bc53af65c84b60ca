#pragma once

#include "Audio/IPluginParameterValueAccessor.h"
#include "Audio/PluginAutomationRuntimeCommandQueue.h"
#include "Automation/AutomationManager.h"
#include "Automation/ParameterId.h"
#include "Automation/PluginAutomationLifecycle.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

class Edit;
class IPluginExternalDriveRegistry;

/** Applies the automation of hosted plug-in parameters on the render thread, once per
    block: each bound parameter's curve is resolved from the curve sources the automation
    manager publishes (without taking its data mutex), reused while it stays valid (a curve
    valid for ever until its source, the automation mode or the preview flag changes),
    evaluated at the block's middle sample and written into the plug-in's parameter when the
    value changed by more than 2^-23, unless the user is moving that parameter in the
    plug-in's own editor. Only plug-in parameters have such curves: a binding of a track or
    clip parameter id resolves none and writes nothing.

    The bindings change only through the commands the render worker drains from
    PluginAutomationRuntimeCommandQueue at the start of each block.

    Threads: construction and destruction on the message thread; everything else on the
    render thread, one block at a time, while the plug-in instance store is not being
    changed (write targets are resolved from it). Steady state (no commands queued) is
    allocation-free; applying queued commands allocates and frees map nodes for the bindings
    added and removed, and frees the drained containers.
*/
class PluginAutomationRuntime
{
public:
    using HostedParameter = IPluginParameterValueAccessor::HostedParameter;

    /** One automated plug-in parameter as the render thread tracks it. */
    struct RuntimeBinding
    {
        ParameterId parameterId;                                              ///< owner plug-in, owner id = instance id
        juce::String pluginInstanceId;                                        ///< the plug-in instance
        HostedParameter* writeTarget = nullptr;                               ///< not owned; null when not found
        std::optional<AutomationManager::ResolvedPluginParameterCurve> curve; ///< last resolved
        float lastAppliedValue = 0.0f;                                        ///< last value written successfully
        bool hasLastAppliedValue = false;                                     ///< lastAppliedValue is meaningful
        juce::int64 curveValidUntil = 0;                                      ///< curve valid before this sample
        bool dirty = true;                                                    ///< resolve the curve before use
        uint64_t sourceVersion = 0; ///< version of the curve source the curve was resolved from
    };

    using Bindings = std::map<ParameterId, RuntimeBinding>;

    /** No bindings; nothing applied yet. Message thread. */
    PluginAutomationRuntime (Edit& edit, IPluginParameterValueAccessor& accessor,
                             IPluginExternalDriveRegistry& driveRegistry);
    ~PluginAutomationRuntime();

    //==============================================================================
    // Render thread.

    /** A fresh binding: ids copied, write target resolved now, no curve, no last value,
        dirty. */
    RuntimeBinding makeRuntimeBinding (const PluginAutomationBinding& binding) const;

    /** Binds the parameter. An id already bound only takes the new ids; its write target,
        curve and state stay. Ignored for an invalid id or an empty instance id. */
    void addParameterBinding (const PluginAutomationBinding& binding);

    /** Unbinds the parameter. */
    void removeParameterBinding (const ParameterId& id);

    /** Replaces every binding (each write target resolved again) and forgets the last
        block. */
    void rebuildBindingTargets (const std::vector<PluginAutomationBinding>& bindings);

    /** Drops the bound parameter's curve so that the next block resolves it again. */
    void invalidateParameter (const ParameterId& id);

    /** invalidateParameter for every binding. */
    void markAllBindingsDirty() noexcept;

    /** Applies drained commands in this order: rebuild, removals, additions,
        invalidations. */
    void applyPendingCommands (const PluginAutomationRuntimeCommandQueue::PendingCommands& commands);

    /** Writes the automation of every binding for the block [startSample, startSample +
        numSamples): nothing for a negative start or an empty block. A block that neither
        repeats the previous one nor follows it, or has another length, has every curve
        resolved again. Allocation-free. */
    void applyPluginAutomationForBlock (juce::int64 startSample, int numSamples);

    //==============================================================================
    /** The bindings, for tests and diagnostics; read only where the render thread is not
        applying blocks. */
    const Bindings& getBindings() const noexcept { return bindings; }

    /** Smallest change of a normalised value that is written again (2^-23). */
    static constexpr float writeThreshold = 1.1920929e-7f;

private:
    //==============================================================================
    static void invalidate (RuntimeBinding& binding) noexcept;

    Edit& edit;
    IPluginParameterValueAccessor& accessor;
    IPluginExternalDriveRegistry& driveRegistry;
    Bindings bindings;
    std::optional<juce::int64> lastBlockStart;
    int lastBlockLength = 0;
    uint64_t lastSourcesVersion = 0;  ///< the automation manager's sources as last checked
    uint64_t lastSettingsVersion = 0; ///< its mode and preview flag as last checked

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAutomationRuntime)
};
