#include "Audio/PluginAutomationRuntime.h"

#include "Audio/IPluginExternalDriveRegistry.h"
#include "Automation/AutomationManager.h"
#include "Model/Edit.h"

#include <cmath>
#include <limits>
#include <utility>

PluginAutomationRuntime::PluginAutomationRuntime (Edit& editToUse, IPluginParameterValueAccessor& accessorToUse,
                                                  IPluginExternalDriveRegistry& driveRegistryToUse)
    : edit (editToUse), accessor (accessorToUse), driveRegistry (driveRegistryToUse)
{
}

PluginAutomationRuntime::~PluginAutomationRuntime() = default;

//==============================================================================
PluginAutomationRuntime::RuntimeBinding
PluginAutomationRuntime::makeRuntimeBinding (const PluginAutomationBinding& binding) const
{
    RuntimeBinding runtimeBinding;
    runtimeBinding.parameterId = binding.parameterId;
    runtimeBinding.pluginInstanceId = binding.pluginInstanceId;
    runtimeBinding.writeTarget = accessor.resolveWriteTarget (binding.pluginInstanceId, binding.parameterId.key);
    return runtimeBinding;
}

void PluginAutomationRuntime::addParameterBinding (const PluginAutomationBinding& binding)
{
    if (! binding.parameterId.isValid() || binding.pluginInstanceId.isEmpty())
        return;

    if (const auto found = bindings.find (binding.parameterId); found != bindings.end())
    {
        found->second.parameterId = binding.parameterId;
        found->second.pluginInstanceId = binding.pluginInstanceId;
        return;
    }

    bindings.emplace (binding.parameterId, makeRuntimeBinding (binding));
}

void PluginAutomationRuntime::removeParameterBinding (const ParameterId& id)
{
    if (id.isValid())
        bindings.erase (id);
}

void PluginAutomationRuntime::rebuildBindingTargets (const std::vector<PluginAutomationBinding>& newBindings)
{
    bindings.clear();
    lastBlockStart.reset();
    lastBlockLength = 0;

    for (const auto& binding : newBindings)
        addParameterBinding (binding);
}

void PluginAutomationRuntime::invalidate (RuntimeBinding& binding) noexcept
{
    binding.curve.reset();
    binding.curveValidUntil = 0;
    binding.dirty = true;
}

void PluginAutomationRuntime::invalidateParameter (const ParameterId& id)
{
    if (const auto found = bindings.find (id); found != bindings.end())
        invalidate (found->second);
}

void PluginAutomationRuntime::markAllBindingsDirty() noexcept
{
    for (auto& entry : bindings)
        invalidate (entry.second);
}

void PluginAutomationRuntime::applyPendingCommands (const PluginAutomationRuntimeCommandQueue::PendingCommands& commands)
{
    // Render thread. Nothing queued (the steady state): no work and no allocation.
    if (commands.isEmpty())
        return;

    if (commands.rebuildTargets.has_value())
        rebuildBindingTargets (*commands.rebuildTargets);

    for (const auto& id : commands.removals)
        removeParameterBinding (id);

    for (const auto& entry : commands.additions)
        addParameterBinding (entry.second);

    for (const auto& id : commands.invalidations)
        invalidateParameter (id);
}

//==============================================================================
void PluginAutomationRuntime::applyPluginAutomationForBlock (juce::int64 startSample, int numSamples)
{
    // Render thread: no allocation, no logging. The only lock taken (the drive registry's)
    // is held for a lookup.
    if (startSample < 0 || numSamples <= 0)
        return;

    // Repeating the previous block or moving on to the next one keeps the cached curves;
    // any other start or a new length resolves them again.
    if (lastBlockLength > 0 && lastBlockLength != numSamples)
        markAllBindingsDirty();
    if (lastBlockStart.has_value() && startSample != *lastBlockStart &&
        startSample - *lastBlockStart != (juce::int64) lastBlockLength)
        markAllBindingsDirty();

    constexpr auto maxSample = std::numeric_limits<juce::int64>::max();
    constexpr auto validForever = maxSample;
    const auto halfLength = (juce::int64) (numSamples / 2);
    const auto evaluationSample = startSample > maxSample - halfLength ? maxSample : startSample + halfLength;

    // The sources are pinned for the block: no lock, and a change published meanwhile is
    // seen at the next block.
    const AutomationManager::PluginCurveView curves (edit.getAutomationManager());
    const bool settingsChanged = curves.getSettingsVersion() != lastSettingsVersion;
    if (settingsChanged || curves.getSourcesVersion() != lastSourcesVersion)
    {
        // A curve valid for ever (a flat tail, a gesture or preview value) is replaced only
        // when what it came from changes: its source, or the mode and preview flag. Other
        // curves expire at their own valid-until sample.
        for (auto& [id, binding] : bindings)
            if (binding.curve.has_value() && binding.curveValidUntil == validForever &&
                (settingsChanged || curves.getSourceVersion (id) != binding.sourceVersion))
                invalidate (binding);
        lastSettingsVersion = curves.getSettingsVersion();
        lastSourcesVersion = curves.getSourcesVersion();
    }

    for (auto& [id, binding] : bindings)
    {
        if (driveRegistry.isExternallyDriven (binding.pluginInstanceId, id.key))
        {
            // The user moves the parameter now: once the drive ends, the automation value
            // must be written again even if it equals the one written before the drive.
            binding.hasLastAppliedValue = false;
            continue;
        }

        // A curve describes the lane only before its valid-until sample: the block's own
        // evaluation sample must lie there too, not just its start.
        if (binding.dirty || ! binding.curve.has_value() || evaluationSample >= binding.curveValidUntil)
        {
            binding.sourceVersion = curves.getSourceVersion (id);
            binding.curve = curves.resolve (id, startSample, numSamples);
            binding.curveValidUntil = binding.curve.has_value() ? binding.curve->validUntilSample : 0;
            binding.dirty = false;
            if (! binding.curve.has_value())
                continue;
        }

        if (binding.writeTarget == nullptr)
            continue;

        const auto value = binding.curve->evaluateAtSample (evaluationSample);
        if (binding.hasLastAppliedValue && std::abs (binding.lastAppliedValue - value) <= writeThreshold)
            continue;

        if (accessor.setResolvedValue (binding.writeTarget, value))
        {
            binding.lastAppliedValue = value;
            binding.hasLastAppliedValue = true;
        }
    }

    lastBlockStart = startSample;
    lastBlockLength = numSamples;
}
