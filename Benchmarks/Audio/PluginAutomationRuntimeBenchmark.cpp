#include "Audio/IPluginParameterValueAccessor.h"
#include "Audio/ParameterOnlyProcessor.h"
#include "Audio/PluginAutomationRuntime.h"
#include "Audio/PluginAutomationRuntimeCommandQueue.h"
#include "Audio/PluginExternalDriveRegistry.h"
#include "Audio/PluginParameterKeyResolver.h"
#include "Automation/AutomationManager.h"
#include "Automation/ParameterDefinition.h"
#include "Automation/PluginAutomationLifecycle.h"
#include "Model/Edit.h"

#include "AllocationCounting.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

using benchsupport::allocationCount;
using benchsupport::countAllocations;

namespace
{
// The loop length must stay a multiple of this: 4194304 / 512 is 8192 blocks, so the last block
// starts at 4193792 and the next start wraps to exactly 0.
constexpr int blockLength = 512;
// Playback loops over this stretch; the lanes keep their shape across it.
constexpr juce::int64 loopLength = juce::int64 (1) << 22;

/** A hosted parameter whose ID is built on every call, as a hosted VST3 parameter's is. */
class BenchParameter final : public juce::HostedAudioProcessorParameter
{
public:
    explicit BenchParameter (juce::String idIn) : id (std::move (idIn)) {}

    float getValue() const override { return value.load(); }
    void setValue (float newValue) override { value.store (newValue); }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return id; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
    juce::String getParameterID() const override { return juce::String (id.getIntValue()); }

private:
    std::atomic<float> value {0.0f};
    juce::String id;
};

/** Writes straight into BenchParameters; every parameter of one instance "fx<i>" is "<i>". */
class BenchAccessor final : public IPluginParameterValueAccessor
{
public:
    explicit BenchAccessor (int count)
    {
        for (int i = 0; i < count; ++i)
            parameters.push_back (std::make_unique<BenchParameter> (juce::String (i)));
    }

    // The calls that go by ParameterId or by instance and key refuse or return nothing; values
    // reach a parameter through resolveWriteTarget() followed by setResolvedValue().
    std::optional<float> getValue (const ParameterId&) const override { return std::nullopt; }
    bool setValue (const ParameterId&, float) override { return false; }
    std::optional<ParameterId> ensureRegistered (const PluginParameterDescriptor&) override { return std::nullopt; }
    std::vector<ParameterId> getRegisteredParameterIds (const juce::String&) const override { return {}; }
    bool hasParameter (const juce::String&, const juce::String&) const override { return true; }
    // The key is the index and the instance is ignored, so "fx5" with key "5" gives parameters[5].
    // There is no range check: keys must be "0" to count - 1. The accessor keeps ownership of the
    // returned parameter.
    HostedParameter* resolveWriteTarget (const juce::String&, const juce::String& key) const override
    {
        return parameters[(size_t) key.getIntValue()].get();
    }
    bool setPluginParameterValue (const juce::String&, const juce::String&, float) override { return false; }
    bool setResolvedValue (HostedParameter* parameter, float value) override
    {
        parameter->setValue (value);
        return true;
    }

private:
    std::vector<std::unique_ptr<BenchParameter>> parameters;
};

enum class LaneShape
{
    flat, ///< one constant: resolved once, written once
    ramp  ///< a line across the loop: one ramp reused for the loop, a new value every block
};

/** One block as the render worker runs it, for numParameters automated plug-in parameters. */
void runtimeBlock (benchmark::State& state, LaneShape shape)
{
    const auto numParameters = (int) state.range (0);
    Edit edit;
    BenchAccessor accessor (numParameters);
    PluginExternalDriveRegistry drives;
    PluginAutomationRuntimeCommandQueue queue (edit);
    PluginAutomationRuntime runtime (edit, accessor, drives);

    std::vector<PluginAutomationBinding> bindings;
    for (int i = 0; i < numParameters; ++i)
    {
        const auto instanceId = "fx" + juce::String (i);
        const auto key = juce::String (i);
        edit.registerPluginParameter (instanceId, ParameterDefinition {key, key, {0.0f, 1.0f}, 0.0f, false});
        const auto id = ParameterId::fromPluginId (instanceId, key);
        // The ramp ends one block past the loop, so the loop's last block still lies on the slope.
        // Its length is 4194816 samples, or 8193 blocks, so the value rises by 1/8193 from one
        // block to the next.
        if (shape == LaneShape::ramp)
            edit.getAutomationManager().restoreCommittedPoints (id, {{0, 0.0f}, {loopLength + blockLength, 1.0f}});
        else
            edit.getAutomationManager().restoreCommittedPoints (id, {{0, 0.5f}});
        bindings.push_back ({id, instanceId});
        drives.beginExternalDrive (instanceId, "other"); // a registry that is not empty
    }
    // Queued once, and drained by the first warm-up block below, so rebuilding the targets stays
    // out of the measured blocks.
    queue.enqueueRebuildBindingTargets (bindings);

    juce::int64 blockStart = 0;
    // Draining comes first, so a queued command is applied before the same block's automation is
    // written.
    const auto renderBlock = [&]
    {
        runtime.applyPendingCommands (queue.drain());
        runtime.applyPluginAutomationForBlock (blockStart, blockLength);
        blockStart = (blockStart + blockLength) % loopLength;
    };

    for (int i = 0; i < 8; ++i)
        renderBlock();

    // Drops whatever was counted earlier, so the average covers the timed blocks alone.
    allocationCount = 0;
    for (auto _ : state)
    {
        countAllocations = true;
        renderBlock();
        countAllocations = false;
    }

    // kAvgIterations divides the total by the iterations: 3000 allocations over 1000 blocks show
    // as 3.
    state.counters["allocsPerBlock"] =
        benchmark::Counter ((double) allocationCount.load(), benchmark::Counter::kAvgIterations);
    state.SetLabel (juce::String (numParameters).toStdString() + " parameters");
}

void flatPluginLanes (benchmark::State& state)
{
    runtimeBlock (state, LaneShape::flat);
}
void rampPluginLanes (benchmark::State& state)
{
    runtimeBlock (state, LaneShape::ramp);
}

/** A processor with numParameters hosted parameters whose IDs are built on each call. */
class BenchProcessor final : public ParameterOnlyProcessor
{
public:
    explicit BenchProcessor (int count)
    {
        // addParameter() takes ownership of the raw pointer, so nothing here deletes it.
        for (int i = 0; i < count; ++i)
            addParameter (new BenchParameter (juce::String (i)));
    }

    const juce::String getName() const override { return "BenchProcessor"; }
};

/** Finding the last of numParameters parameters by key: asking each parameter for its ID,
    or through IDs read beforehand (what the render thread does). */
void findParameterByKey (benchmark::State& state, bool throughKeyTable)
{
    const auto numParameters = (int) state.range (0);
    BenchProcessor processor (numParameters);
    // Built for both variants and before counting starts, so reading the IDs is charged to neither
    // lookup.
    const PluginParameterKeyResolver::KeyTable table (processor);
    const auto key = juce::String (numParameters - 1);

    allocationCount = 0;
    for (auto _ : state)
    {
        countAllocations = true;
        // The describes() check is part of the measured cost. If it said no, the lookup would fall
        // back to asking the plug-in and the figures would be those of the other variant.
        auto* found = throughKeyTable && table.describes (processor)
                          ? table.find (key)
                          : PluginParameterKeyResolver::findParameter (processor, key);
        countAllocations = false;
        // Keeps the compiler from dropping a lookup whose result is otherwise unused.
        benchmark::DoNotOptimize (found);
    }

    state.counters["allocsPerLookup"] =
        benchmark::Counter ((double) allocationCount.load(), benchmark::Counter::kAvgIterations);
}

void findParameterAskingThePlugin (benchmark::State& state)
{
    findParameterByKey (state, false);
}
void findParameterThroughKeyTable (benchmark::State& state)
{
    findParameterByKey (state, true);
}

/** The drive registry's render-thread question for a parameter that is not driven. */
void isExternallyDriven (benchmark::State& state)
{
    // With "fx0" to "fx63" driven on "gain", asking for "fx7" and "pan" matches a driven instance
    // but not its parameter, so the answer can't come from the instance alone.
    PluginExternalDriveRegistry drives;
    for (int i = 0; i < 64; ++i)
        drives.beginExternalDrive ("fx" + juce::String (i), "gain");
    // Made before counting, so building the two strings doesn't show up as allocations of the
    // question.
    const juce::String instanceId ("fx7");
    const juce::String key ("pan");

    allocationCount = 0;
    for (auto _ : state)
    {
        countAllocations = true;
        const auto driven = drives.isExternallyDriven (instanceId, key);
        countAllocations = false;
        benchmark::DoNotOptimize (driven);
    }

    state.counters["allocsPerQuestion"] =
        benchmark::Counter ((double) allocationCount.load(), benchmark::Counter::kAvgIterations);
}
} // namespace

// Two sizes, 16 and 256, show how time and allocations per block grow with the number of automated
// parameters.
BENCHMARK (flatPluginLanes)->Arg (16)->Arg (256);
BENCHMARK (rampPluginLanes)->Arg (16)->Arg (256);
BENCHMARK (findParameterAskingThePlugin)->Arg (64);
BENCHMARK (findParameterThroughKeyTable)->Arg (64);
BENCHMARK (isExternallyDriven);
