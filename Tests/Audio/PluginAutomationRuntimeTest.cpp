/*
 * Drives PluginAutomationRuntime block by block and checks which value, if any, it writes into a
 * plug-in parameter. Lanes live in the automation manager of a real Edit; the runtime resolves a
 * lane into a curve per binding, evaluates it at the block's middle and writes through
 * FakeAccessor, whose log the tests read. A parameter has to be bound before a block can write it.
 * Lane edits travel as commands, merged by PluginAutomationRuntimeCommandQueue and drained before
 * a block. The last tests cover PluginExternalDriveRegistry, which keeps automation off a
 * parameter while it is driven from elsewhere.
 */
#include "../Benchmarks/AllocationCounting.h"
#include "Audio/PluginAutomationRuntime.h"
#include "Audio/IPluginAutomationBlockHook.h"
#include "Audio/IPluginParameterValueAccessor.h"
#include "Audio/PluginAutomationRuntimeCommandQueue.h"
#include "Audio/PluginExternalDriveRegistry.h"
#include "Automation/AutomationManager.h"
#include "Automation/ParameterDefinition.h"
#include "Automation/PluginAutomationLifecycle.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// The render-thread runtime and its command queue against a real automation manager, with
// a fake accessor that records what would be written into the plug-in.

namespace
{
using Point = Automation::Point;

/** A hosted parameter that only keeps its value. */
class FakeParameter final : public juce::HostedAudioProcessorParameter
{
public:
    explicit FakeParameter (juce::String idIn) : id (std::move (idIn)) {}

    float getValue() const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return id; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
    juce::String getParameterID() const override { return id; }

    float value = -1.0f; ///< never written
    juce::String id;
};

/** Resolves the parameters it was given and records every write. */
class FakeAccessor final : public IPluginParameterValueAccessor
{
public:
    // The parameter lives on the heap, so the returned reference survives the adding of further
    // targets. Adding the same instance and key again replaces the object and ends earlier
    // references to it.
    FakeParameter& addTarget (const juce::String& instanceId, const juce::String& key)
    {
        auto& parameter = parameters[{instanceId, key}];
        parameter = std::make_unique<FakeParameter> (key);
        return *parameter;
    }

    std::optional<float> getValue (const ParameterId&) const override { return std::nullopt; }
    bool setValue (const ParameterId&, float) override { return false; }
    std::optional<ParameterId> ensureRegistered (const PluginParameterDescriptor&) override { return std::nullopt; }
    std::vector<ParameterId> getRegisteredParameterIds (const juce::String&) const override { return {}; }
    bool hasParameter (const juce::String& instanceId, const juce::String& key) const override
    {
        return parameters.count ({instanceId, key}) != 0;
    }

    // Returns null for a parameter that was not added. The counter, mutable because the lookup is
    // const, lets a test prove that a binding kept its target instead of looking it up again.
    HostedParameter* resolveWriteTarget (const juce::String& instanceId, const juce::String& key) const override
    {
        ++resolveCount;
        const auto found = parameters.find ({instanceId, key});
        return found != parameters.end() ? found->second.get() : nullptr;
    }

    bool setPluginParameterValue (const juce::String&, const juce::String&, float) override { return false; }

    // The attempt is logged before its outcome is decided, so a failed write appears in writes
    // too, while the parameter keeps its old value.
    bool setResolvedValue (HostedParameter* parameter, float value) override
    {
        writes.push_back ({parameter, value});
        if (failWrites || parameter == nullptr)
            return false;
        parameter->setValue (value);
        return true;
    }

    struct Write
    {
        HostedParameter* parameter;
        float value;
    };

    std::vector<Write> writes;
    bool failWrites = false;
    mutable int resolveCount = 0;

private:
    std::map<std::pair<juce::String, juce::String>, std::unique_ptr<FakeParameter>> parameters;
};

// The range is already 0 to 1, so a lane value such as 0.4 arrives at the fake parameter as 0.4.
ParameterDefinition pluginDefinition (const juce::String& key, bool discrete = false)
{
    return ParameterDefinition {key, key, juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, discrete};
}

/** An edit whose automation manager feeds a runtime over the fake accessor. */
class PluginAutomationRuntimeTest : public ::testing::Test
{
protected:
    /** Registers the plug-in parameter (its lane starts at (0, 0)) and gives it a target. */
    ParameterId automate (const juce::String& instanceId, const juce::String& key, bool withTarget = true)
    {
        edit->registerPluginParameter (instanceId, pluginDefinition (key));
        if (withTarget)
            accessor.addTarget (instanceId, key);
        return ParameterId::fromPluginId (instanceId, key);
    }

    /** Replaces the lane's points. The runtime is not told: only invalidations tell it. */
    void setLane (const ParameterId& id, const std::vector<Point>& points)
    {
        edit->getAutomationManager().restoreCommittedPoints (id, points);
    }

    // Replaces the whole set of bindings and takes the instance from the ID's owner. Tests call
    // automate first, so the target is there for the runtime to find.
    void bind (const std::vector<ParameterId>& ids)
    {
        std::vector<PluginAutomationBinding> bindings;
        for (const auto& id : ids)
            bindings.push_back ({id, id.ownerId});
        runtime.rebuildBindingTargets (bindings);
    }

    // at throws for an ID that is not bound, which fails the test. The reference points into the
    // runtime's own bindings, so fetch it again after a rebuild or a removal.
    const PluginAutomationRuntime::RuntimeBinding& bindingOf (const ParameterId& id)
    {
        return runtime.getBindings().at (id);
    }

    /** The value the fake plug-in holds for the parameter (-1 when never written). */
    float heldValue (const ParameterId& id) { return static_cast<FakeParameter*> (bindingOf (id).writeTarget)->value; }

    std::shared_ptr<Edit> edit = std::make_shared<Edit>();
    FakeAccessor accessor;
    PluginExternalDriveRegistry drives;
    // Built from the three members above, so it has to follow them: members are created in this
    // order and destroyed in reverse.
    PluginAutomationRuntime runtime {*edit, accessor, drives};
};

//==============================================================================
// Curve reuse

TEST_F (PluginAutomationRuntimeTest, RepeatedAndFollowingBlocksReuseTheCurveWhileJumpsAndNewLengthsResolveItAgain)
{
    struct Case
    {
        const char* what;
        juce::int64 firstStart; ///< the first block has 512 samples
        juce::int64 start;
        int length;
        float expected; ///< the old ramp at the block's middle when reused, else the new lane's 0.5
    };

    // The ramp climbs from 0 to 1 over this many samples, so its value is sample / rampEnd. A
    // reused curve gives 768 / 48000 = 0.016 at the following block, which cannot be mistaken for
    // the new lane's 0.5.
    constexpr float rampEnd = 48000.0f;
    // Reuse takes the same length and a start equal to either the start or the end of the previous
    // block. After a first block at 0 that means 0 or 512: the starts 256 and 4096 fit neither,
    // and lengths of 256 or 1024 resolve again even at a start that fits.
    const Case cases[] = {
        {"the same block again", 0, 0, 512, 256.0f / rampEnd},
        {"the following block", 0, 512, 512, 768.0f / rampEnd},
        {"a jump forward", 0, 4096, 512, 0.5f},
        {"a start inside the previous block", 0, 256, 512, 0.5f},
        {"a jump back", 1024, 0, 512, 0.5f},
        {"a new length at the following start", 0, 512, 256, 0.5f},
        {"a new length at the same start", 0, 0, 1024, 0.5f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new edit, accessor and runtime per case keep a cached curve from leaking into the next
        // one. The fixture's drives can be shared because this test begins no drive.
        auto caseEdit = std::make_shared<Edit>();
        FakeAccessor caseAccessor;
        PluginAutomationRuntime caseRuntime (*caseEdit, caseAccessor, drives);
        const auto id = ParameterId::fromPluginId ("fx", "gain");
        caseEdit->registerPluginParameter ("fx", pluginDefinition ("gain"));
        const auto& target = caseAccessor.addTarget ("fx", "gain");
        caseRuntime.rebuildBindingTargets ({{id, "fx"}});
        caseEdit->getAutomationManager().restoreCommittedPoints (id, {{0, 0.0f}, {48000, 1.0f}});

        caseRuntime.applyPluginAutomationForBlock (c.firstStart, 512);
        // Shows that the old ramp was resolved before the lane changes. For the case starting at
        // 1024 the middle is 1280, so the value is 1280 / 48000.
        EXPECT_FLOAT_EQ (target.value, (float) (c.firstStart + 256) / rampEnd);

        // The lane changes without the runtime being told: only a new resolution sees it.
        caseEdit->getAutomationManager().restoreCommittedPoints (id, {{0, 0.5f}});
        caseRuntime.applyPluginAutomationForBlock (c.start, c.length);
        EXPECT_FLOAT_EQ (target.value, c.expected);
    }
}

// The ramp ends at 1000, so its curve serves blocks up to there. Block 0 has its middle at 256 and
// gives 0.256; block 512 has it at 768 and still gives 0.768, although the lane is already flat at
// 0.25. Block 1024 lies past 1000 and has to resolve the lane again.
TEST_F (PluginAutomationRuntimeTest, ACurveIsReusedUntilItsValidUntilSample)
{
    const auto id = automate ("fx", "gain");
    bind ({id});
    setLane (id, {{0, 0.0f}, {1000, 1.0f}});

    runtime.applyPluginAutomationForBlock (0, 512);
    EXPECT_EQ (bindingOf (id).curveValidUntil, 1000);
    EXPECT_FLOAT_EQ (heldValue (id), 0.256f);

    setLane (id, {{0, 0.25f}});
    runtime.applyPluginAutomationForBlock (512, 512);
    EXPECT_FLOAT_EQ (heldValue (id), 0.768f) << "still the cached ramp";

    runtime.applyPluginAutomationForBlock (1024, 512);
    EXPECT_FLOAT_EQ (heldValue (id), 0.25f) << "the block starts at the valid-until sample";
    EXPECT_EQ (bindingOf (id).curveValidUntil, std::numeric_limits<juce::int64>::max()) << "a flat lane";
}

TEST_F (PluginAutomationRuntimeTest, AFlatLaneIsResolvedOnceAndFollowsItsLaneAndTheModeWithoutBeingTold)
{
    const auto id = automate ("fx", "gain");
    bind ({id});
    setLane (id, {{0, 0.2f}, {1000, 0.4f}});
    auto& manager = edit->getAutomationManager();

    // After the last point: one constant for good, written once.
    runtime.applyPluginAutomationForBlock (1024, 512);
    EXPECT_EQ (bindingOf (id).curveValidUntil, std::numeric_limits<juce::int64>::max());
    // These hundred blocks follow one another and reuse the constant 0.4. As the value does not
    // change, the log still holds the single write of the block at 1024.
    for (juce::int64 start = 1536; start < 1536 + 100 * 512; start += 512)
        runtime.applyPluginAutomationForBlock (start, 512);
    ASSERT_EQ (accessor.writes.size(), 1u);
    EXPECT_FLOAT_EQ (heldValue (id), 0.4f);

    // No invalidation reaches the runtime here: the new version of the lane replaces the
    // curve valid for ever at the next block.
    juce::int64 start = 1536 + 100 * 512;
    setLane (id, {{0, 0.6f}});
    runtime.applyPluginAutomationForBlock (start += 512, 512);
    EXPECT_FLOAT_EQ (heldValue (id), 0.6f);

    // A Latch gesture overrides the lane for good; leaving Latch brings the lane back.
    edit->getEditState().setAutomationMode (AutomationMode::Latch);
    // The next block directly follows the one before, so plain reuse would give 0.6 again. Reading
    // 0.9 shows that the gesture's value is picked up although invalidateParameter was not called.
    manager.beginPreviewLaneGesture (id, 0.9f);
    runtime.applyPluginAutomationForBlock (start += 512, 512);
    EXPECT_FLOAT_EQ (heldValue (id), 0.9f);
    edit->getEditState().setAutomationMode (AutomationMode::Read);
    runtime.applyPluginAutomationForBlock (start += 512, 512);
    EXPECT_FLOAT_EQ (heldValue (id), 0.6f);
}

TEST_F (PluginAutomationRuntimeTest, AReusedCurveIsNeverEvaluatedPastItsValidUntilSample)
{
    // A spike at 600: the first block's ramp ends there, and the following block's middle
    // (768) lies after the spike, where the lane is back at 0.
    const auto id = automate ("fx", "gain");
    bind ({id});
    setLane (id, {{0, 0.0f}, {600, 1.0f}, {601, 0.0f}});

    // The ramp's end at 600 lies beyond this block, which stops at 512. The next block starts at
    // 512, still before 600, so a check of its start alone would keep the ramp; its middle at 768
    // is what rules reuse out.
    runtime.applyPluginAutomationForBlock (0, 512);
    EXPECT_EQ (bindingOf (id).curveValidUntil, 600);

    runtime.applyPluginAutomationForBlock (512, 512);
    EXPECT_FLOAT_EQ (heldValue (id), 0.0f);
}

TEST_F (PluginAutomationRuntimeTest, AnInvalidationResolvesTheCurveAgainAtTheNextBlock)
{
    const auto id = automate ("fx", "gain");
    bind ({id});
    setLane (id, {{0, 0.2f}});
    runtime.applyPluginAutomationForBlock (0, 512);

    setLane (id, {{0, 0.7f}});
    // The invalidation acts at once: the binding is dirty and its curve is gone before another
    // block runs. The new curve is resolved by the block at 512, which follows block 0 directly
    // and could otherwise have reused the old one.
    runtime.invalidateParameter (id);
    EXPECT_TRUE (bindingOf (id).dirty);
    EXPECT_FALSE (bindingOf (id).curve.has_value());
    runtime.applyPluginAutomationForBlock (512, 512);
    EXPECT_FLOAT_EQ (heldValue (id), 0.7f);

    setLane (id, {{0, 0.9f}});
    // Has the same effect on the next block as naming the parameter, without needing its ID.
    runtime.markAllBindingsDirty();
    runtime.applyPluginAutomationForBlock (1024, 512);
    EXPECT_FLOAT_EQ (heldValue (id), 0.9f);
}

//==============================================================================
// Writing

TEST_F (PluginAutomationRuntimeTest, AConstantLaneIsWrittenOnceAndThenOnlyOnChangesAboveTwoToTheMinus23)
{
    const auto id = automate ("fx", "gain");
    bind ({id});
    setLane (id, {{0, 0.3f}});

    // The jump to 96000 and the change of length to 128 resolve the curve again, while the repeat
    // of 512 reuses it. The result is 0.3 throughout, so the comparison with the last applied
    // value is what keeps the log at one write.
    for (const auto& [start, length] : std::vector<std::pair<juce::int64, int>> {
             {0, 512}, {512, 512}, {512, 512}, {1024, 512}, {96000, 512}, {96000, 128}})
        runtime.applyPluginAutomationForBlock (start, length);

    ASSERT_EQ (accessor.writes.size(), 1u);
    EXPECT_FLOAT_EQ (accessor.writes[0].value, 0.3f);

    // Neighbouring floats near 0.3 are 2^-25 apart, about 3e-8. That is a quarter of 2^-23, so the
    // runtime takes the value as unchanged even though the curve was resolved again.
    setLane (id, {{0, std::nextafter (0.3f, 1.0f)}}); // one float step: below the threshold
    runtime.invalidateParameter (id);
    runtime.applyPluginAutomationForBlock (96128, 128);
    EXPECT_EQ (accessor.writes.size(), 1u);

    // 2.5e-7 is about twice 2^-23, which is 1.19e-7, so this change is written. It rounds to eight
    // float steps, more than the four that EXPECT_FLOAT_EQ tolerates, so the check below can tell
    // it from 0.3.
    setLane (id, {{0, 0.3f + 2.5e-7f}});
    runtime.invalidateParameter (id);
    runtime.applyPluginAutomationForBlock (96256, 128);
    ASSERT_EQ (accessor.writes.size(), 2u);
    EXPECT_FLOAT_EQ (accessor.writes[1].value, 0.3f + 2.5e-7f);
}

TEST_F (PluginAutomationRuntimeTest, ABlockIsEvaluatedAtItsIntegerMiddleSoASingleSampleAtItsStart)
{
    const auto id = automate ("fx", "gain");
    bind ({id});
    setLane (id, {{0, 0.0f}, {1000, 1.0f}});

    // The middle is start + length / 2 in integer arithmetic: 500 + 1 / 2 = 500, and the ramp
    // gives 500 / 1000 = 0.5.
    runtime.applyPluginAutomationForBlock (500, 1);
    ASSERT_EQ (accessor.writes.size(), 1u);
    EXPECT_FLOAT_EQ (accessor.writes[0].value, 0.5f);

    // The middle is now 501, giving 0.501. The step of 0.001 is far above the write threshold, so
    // a second write is logged.
    runtime.applyPluginAutomationForBlock (500, 3); // 3 / 2 = 1
    ASSERT_EQ (accessor.writes.size(), 2u);
    EXPECT_FLOAT_EQ (accessor.writes[1].value, 0.501f);
}

TEST_F (PluginAutomationRuntimeTest, NegativeStartsAndEmptyBlocksDoNothing)
{
    const auto id = automate ("fx", "gain");
    bind ({id});
    setLane (id, {{0, 0.4f}});

    // Binding leaves the parameter dirty, and a block that is processed clears that flag. Finding
    // it still set proves that these calls returned before they touched the binding, which an
    // empty write log alone would not show.
    runtime.applyPluginAutomationForBlock (-1, 512);
    runtime.applyPluginAutomationForBlock (0, 0);
    runtime.applyPluginAutomationForBlock (0, -512);
    EXPECT_TRUE (accessor.writes.empty());
    EXPECT_TRUE (bindingOf (id).dirty);
}

TEST_F (PluginAutomationRuntimeTest, AFailedWriteIsRetriedAtTheNextBlock)
{
    const auto id = automate ("fx", "gain");
    bind ({id});
    setLane (id, {{0, 0.4f}});

    // The refused write is logged but not remembered as applied. hasLastAppliedValue stays false,
    // so the next block has no earlier value to compare with and tries again, even though the lane
    // is constant.
    accessor.failWrites = true;
    runtime.applyPluginAutomationForBlock (0, 512);
    EXPECT_FALSE (bindingOf (id).hasLastAppliedValue);

    accessor.failWrites = false;
    runtime.applyPluginAutomationForBlock (512, 512);
    // This block finds 0.4 already applied and adds nothing, so the two log entries are the
    // refused attempt and its retry.
    runtime.applyPluginAutomationForBlock (1024, 512);
    ASSERT_EQ (accessor.writes.size(), 2u);
    EXPECT_FLOAT_EQ (heldValue (id), 0.4f);
    EXPECT_TRUE (bindingOf (id).hasLastAppliedValue);
}

TEST_F (PluginAutomationRuntimeTest, AParameterThatCannotBeFoundKeepsItsCurveButIsNeverWritten)
{
    // The lane is registered but no target is added, so resolveWriteTarget returns null for this
    // binding. The runtime has to resolve the curve without one and leave out the write; a call
    // with a null parameter would still show up in the log.
    const auto id = automate ("fx", "gain", false);
    bind ({id});
    setLane (id, {{0, 0.4f}});

    runtime.applyPluginAutomationForBlock (0, 512);
    EXPECT_EQ (bindingOf (id).writeTarget, nullptr);
    ASSERT_TRUE (bindingOf (id).curve.has_value());
    EXPECT_FLOAT_EQ (bindingOf (id).curve->constantValue, 0.4f);
    EXPECT_TRUE (accessor.writes.empty());
}

TEST_F (PluginAutomationRuntimeTest, AParameterWithoutLaneGetsNoCurveAndNoWrite)
{
    accessor.addTarget ("fx", "gain");
    const auto id = ParameterId::fromPluginId ("fx", "gain"); // never registered: no lane
    bind ({id});

    // Finding no lane settles the binding as well: dirty is cleared, yet there is no curve and
    // curveValidUntil is 0, so there is nothing to evaluate or write.
    runtime.applyPluginAutomationForBlock (0, 512);
    const auto& binding = bindingOf (id);
    EXPECT_FALSE (binding.curve.has_value());
    EXPECT_EQ (binding.curveValidUntil, 0);
    EXPECT_FALSE (binding.dirty);
    EXPECT_TRUE (accessor.writes.empty());
}

//==============================================================================
// External drive

TEST_F (PluginAutomationRuntimeTest, AnExternallyDrivenParameterIsLeftAloneUntilItsLastDriveEnds)
{
    const auto id = automate ("fx", "gain");
    const auto other = automate ("fx", "pan");
    bind ({id, other});
    setLane (id, {{0, 0.3f}});
    setLane (other, {{0, 0.1f}});
    runtime.applyPluginAutomationForBlock (0, 512);
    // One write for gain and one for pan, the starting point for the values compared below.
    ASSERT_EQ (accessor.writes.size(), 2u);

    // Two begins stand for two overlapping drives of one parameter, so a single end must not
    // release it.
    drives.beginExternalDrive ("fx", "gain");
    drives.beginExternalDrive ("fx", "gain");
    setLane (id, {{0, 0.6f}});
    setLane (other, {{0, 0.2f}});
    // Dirty bindings are resolved again at the next block. For gain that has to wait: its curve
    // stays empty and its value stays 0.3, while pan in the same plug-in moves to 0.2.
    runtime.markAllBindingsDirty();
    runtime.applyPluginAutomationForBlock (512, 512);
    EXPECT_FALSE (bindingOf (id).curve.has_value()) << "no curve is resolved while driven";
    EXPECT_FLOAT_EQ (heldValue (id), 0.3f);
    EXPECT_FLOAT_EQ (heldValue (other), 0.2f) << "other parameters go on";

    drives.endExternalDrive ("fx", "gain");
    // One of the two drives is still open, so this block leaves gain at 0.3.
    runtime.applyPluginAutomationForBlock (1024, 512);
    EXPECT_FLOAT_EQ (heldValue (id), 0.3f);

    drives.endExternalDrive ("fx", "gain");
    // With the last drive ended, the lane value set during the drive is resolved and written
    // without a further invalidation.
    runtime.applyPluginAutomationForBlock (1536, 512);
    EXPECT_FLOAT_EQ (heldValue (id), 0.6f);
}

TEST_F (PluginAutomationRuntimeTest, AfterADriveTheAutomationValueIsWrittenAgainEvenWhenItDidNotChange)
{
    const auto id = automate ("fx", "gain");
    bind ({id});
    setLane (id, {{0, 0.3f}});
    runtime.applyPluginAutomationForBlock (0, 512);

    drives.beginExternalDrive ("fx", "gain");
    // A block has to run while the drive is open, so that the runtime meets the driven parameter.
    // It writes nothing.
    runtime.applyPluginAutomationForBlock (512, 512);
    // Set on the parameter directly, past the accessor, so the move does not appear in writes.
    static_cast<FakeParameter*> (bindingOf (id).writeTarget)->value = 0.9f; // the user's drag
    drives.endExternalDrive ("fx", "gain");

    // The lane still says 0.3, the value written before the drive. Were that still taken as
    // applied, the runtime would see no change and leave the plug-in at 0.9. The two logged writes
    // come from the blocks at 0 and 1024.
    runtime.applyPluginAutomationForBlock (1024, 512);
    EXPECT_FLOAT_EQ (heldValue (id), 0.3f);
    EXPECT_EQ (accessor.writes.size(), 2u);
}

//==============================================================================
// Bindings and commands

TEST_F (PluginAutomationRuntimeTest, AddingABoundIdOnlyTakesTheNewIdsAndKeepsTargetCurveAndState)
{
    const auto id = automate ("fx", "gain");
    bind ({id});
    setLane (id, {{0, 0.3f}});
    runtime.applyPluginAutomationForBlock (0, 512);
    const auto resolves = accessor.resolveCount;
    const auto* target = bindingOf (id).writeTarget;

    // The parameter ID is already bound, so its entry is updated in place: it takes the new
    // instance ID but keeps target, curve and last applied value. The unchanged resolveCount shows
    // that the accessor was not asked again, even though the instance ID differs.
    runtime.addParameterBinding ({id, "renamed"});
    const auto& binding = bindingOf (id);
    EXPECT_EQ (binding.pluginInstanceId, "renamed");
    EXPECT_EQ (binding.writeTarget, target);
    EXPECT_TRUE (binding.curve.has_value());
    EXPECT_FALSE (binding.dirty);
    EXPECT_TRUE (binding.hasLastAppliedValue);
    EXPECT_EQ (accessor.resolveCount, resolves);
}

TEST_F (PluginAutomationRuntimeTest, BindingsWithAnInvalidIdOrNoInstanceAreRefused)
{
    // The first ID has no key and the second no owner; the third is complete, but its binding
    // names no instance.
    runtime.addParameterBinding ({ParameterId::fromPluginId ("fx", ""), "fx"});
    runtime.addParameterBinding ({ParameterId::fromPluginId ("", "gain"), "fx"});
    runtime.addParameterBinding ({ParameterId::fromPluginId ("fx", "gain"), ""});
    EXPECT_TRUE (runtime.getBindings().empty());
}

TEST_F (PluginAutomationRuntimeTest, PendingCommandsApplyRebuildThenRemovalsThenAdditionsThenInvalidations)
{
    const auto a = automate ("fx", "a");
    const auto b = automate ("fx", "b");
    const auto c = automate ("fx", "c");

    struct Case
    {
        const char* what;
        // Builds the batch by hand instead of through the queue. The queue keeps just the later of
        // an addition and a removal of one ID, so it could not hand over both together, which is
        // what the third case needs to test their order.
        std::function<PluginAutomationRuntimeCommandQueue::PendingCommands()> commands;
        std::vector<juce::String> boundAfter;
    };

    using Pending = PluginAutomationRuntimeCommandQueue::PendingCommands;
    // The expected sets depend on the order. With removals before the rebuild, the second case
    // would end with a and c, because the rebuild would bring a back. With removals after the
    // additions, the third case would lose a again and end with b and c.
    const Case cases[] = {
        {"a rebuild replaces everything",
         [&]
         {
             Pending p;
             p.rebuildTargets = std::vector<PluginAutomationBinding> {{c, "fx"}};
             return p;
         },
         {"plugin:fx:c"}},
        {"removals follow the rebuild",
         [&]
         {
             Pending p;
             p.rebuildTargets = std::vector<PluginAutomationBinding> {{a, "fx"}, {c, "fx"}};
             p.removals = {a};
             return p;
         },
         {"plugin:fx:c"}},
        {"additions follow the removals",
         [&]
         {
             Pending p;
             p.removals = {a};
             p.additions = {{a, {a, "fx"}}, {c, {c, "fx"}}};
             return p;
         },
         {"plugin:fx:a", "plugin:fx:b", "plugin:fx:c"}},
        {"nothing queued changes nothing", [] { return Pending {}; }, {"plugin:fx:a", "plugin:fx:b"}},
    };

    for (const auto& c_ : cases)
    {
        SCOPED_TRACE (c_.what);
        // Rebinding a and b gives each case the same start, whatever the one before left bound.
        bind ({a, b});
        runtime.applyPendingCommands (c_.commands());

        // The names are compared as a sequence, so boundAfter has to list them in the order in
        // which getBindings() iterates.
        std::vector<juce::String> bound;
        for (const auto& entry : runtime.getBindings())
            bound.push_back (entry.first.toString());
        EXPECT_EQ (bound, c_.boundAfter);
    }

    // Invalidations come last, so an id added and invalidated in one batch is dirty and
    // one that was bound before loses its curve.
    bind ({a, b});
    // Gives a a resolved curve first, so that losing it can be put down to the batch.
    setLane (a, {{0, 0.5f}});
    runtime.applyPluginAutomationForBlock (0, 512);
    ASSERT_TRUE (bindingOf (a).curve.has_value());

    PluginAutomationRuntimeCommandQueue::PendingCommands p;
    // Adding an ID that is already bound keeps its curve and leaves it clean, so a's lost curve
    // and dirty flag can come only from the invalidation. For c the invalidation has to find a
    // binding made in the same batch.
    p.additions = {{a, {a, "fx"}}, {c, {c, "fx"}}};
    p.invalidations = {a, c};
    runtime.applyPendingCommands (std::move (p));
    EXPECT_FALSE (bindingOf (a).curve.has_value());
    EXPECT_TRUE (bindingOf (a).dirty);
    EXPECT_TRUE (bindingOf (c).dirty);
}

//==============================================================================
// Command queue

/** The drained commands as one line, ids in text form. */
std::string describe (const PluginAutomationRuntimeCommandQueue::PendingCommands& p)
{
    // The parts come out as rebuild, add, remove, invalidate, whatever the order of the calls;
    // this is neither the queueing order nor the order in which the runtime applies them. A
    // rebuild to no targets prints rebuild[], while no rebuild prints nothing, so the two can be
    // told apart.
    juce::StringArray parts;
    if (p.rebuildTargets.has_value())
    {
        juce::StringArray ids;
        for (const auto& binding : *p.rebuildTargets)
            ids.add (binding.parameterId.key);
        parts.add ("rebuild[" + ids.joinIntoString (",") + "]");
    }

    // Prints keys without their owner, so IDs within one case need different keys to be told
    // apart.
    const auto keysOf = [] (const auto& ids)
    {
        juce::StringArray keys;
        for (const auto& id : ids)
            keys.add (id.key);
        return keys.joinIntoString (",");
    };

    juce::StringArray added;
    // Additions also show their instance, as in a@fx, because a later addition may change just
    // that.
    for (const auto& entry : p.additions)
        added.add (entry.first.key + "@" + entry.second.pluginInstanceId);
    if (! added.isEmpty())
        parts.add ("add[" + added.joinIntoString (",") + "]");
    if (! p.removals.empty())
        parts.add ("remove[" + keysOf (p.removals) + "]");
    if (! p.invalidations.empty())
        parts.add ("invalidate[" + keysOf (p.invalidations) + "]");
    return parts.joinIntoString (" ").toStdString();
}

TEST_F (PluginAutomationRuntimeTest, TheQueueMergesCommandsUntilTheyAreDrained)
{
    PluginAutomationRuntimeCommandQueue queue (*edit);
    const auto a = ParameterId::fromPluginId ("fx", "a");
    const auto b = ParameterId::fromPluginId ("fx", "b");
    const auto c = ParameterId::fromPluginId ("fx", "c");
    const auto d = ParameterId::fromPluginId ("fx", "d");

    struct Case
    {
        const char* what;
        std::function<void()> enqueue;
        std::string drained;
    };

    // The cases share one queue and run in order. The loop drains after each of them, so a case
    // starts with nothing queued.
    const Case cases[] = {
        {"a removal after an addition leaves only the removal",
         [&]
         {
             // The removal cancels the queued invalidation of a along with its addition.
             queue.enqueueAddParameterBinding ({a, "fx"});
             queue.enqueueInvalidateParameter (a);
             queue.enqueueRemoveParameterBinding (a);
         },
         "remove[a]"},
        {"an addition after a removal leaves only the addition",
         [&]
         {
             queue.enqueueRemoveParameterBinding (a);
             queue.enqueueAddParameterBinding ({a, "fx"});
         },
         "add[a@fx]"},
        {"an invalidation of an id pending removal is dropped",
         [&]
         {
             // The invalidation of b survives, so the drop goes by ID and not by the mere presence
             // of a removal.
             queue.enqueueRemoveParameterBinding (a);
             queue.enqueueInvalidateParameter (a);
             queue.enqueueInvalidateParameter (b);
         },
         "remove[a] invalidate[b]"},
        {"a rebuild clears what was queued before it, not after",
         [&]
         {
             queue.enqueueAddParameterBinding ({a, "fx"});
             queue.enqueueRemoveParameterBinding (b);
             queue.enqueueInvalidateParameter (c);
             // The rebuild states the complete set of bindings, so the addition of a, the removal
             // of b and the invalidation of c are out of date and go. The addition of a that
             // follows builds on the new set and stays.
             queue.enqueueRebuildBindingTargets ({{d, "fx"}});
             queue.enqueueAddParameterBinding ({a, "fx"});
         },
         "rebuild[d] add[a@fx]"},
        {"a later rebuild replaces an earlier one",
         [&]
         {
             queue.enqueueRebuildBindingTargets ({{a, "fx"}, {b, "fx"}});
             // An empty list is a real command that leaves nothing bound, not the absence of a
             // rebuild.
             queue.enqueueRebuildBindingTargets ({});
         },
         "rebuild[]"},
        {"a second addition overwrites the first",
         [&]
         {
             queue.enqueueAddParameterBinding ({a, "fx"});
             // Additions are held per parameter ID, so one entry remains and names the latest
             // instance.
             queue.enqueueAddParameterBinding ({a, "other"});
         },
         "add[a@other]"},
        {"invalid, non-plug-in and instance-less commands are ignored",
         [&]
         {
             // Covers an ID without a key, a binding without an instance, track parameters, and an
             // ID without an owner, spread over the three kinds of command. Nothing may be left to
             // drain.
             queue.enqueueAddParameterBinding ({ParameterId::fromPluginId ("fx", ""), "fx"});
             queue.enqueueAddParameterBinding ({a, ""});
             queue.enqueueRemoveParameterBinding (ParameterId::fromTrackId ("track", "a"));
             queue.enqueueRemoveParameterBinding (ParameterId::fromPluginId ("", "a"));
             queue.enqueueInvalidateParameter (ParameterId::fromTrackId ("track", "a"));
             queue.enqueueInvalidateParameter (ParameterId::fromPluginId ("fx", ""));
         },
         ""},
    };

    // The render thread drains through the queue's mutex: the message thread never
    // allocates or frees while holding it, whatever a command replaces or cancels.
    const benchsupport::ScopedThreadWatch watch;
    // The counters are running totals, so the test compares differences instead of absolute
    // values.
    const auto lockAllocationsBefore = benchsupport::audioLockAllocationCount.load();
    const auto lockFreesBefore = benchsupport::audioLockFreeCount.load();

    for (const auto& c_ : cases)
    {
        SCOPED_TRACE (c_.what);
        c_.enqueue();
        EXPECT_EQ (describe (queue.drain()), c_.drained);
        EXPECT_TRUE (queue.drain().isEmpty()) << "a drain leaves the queue empty";
    }

    // Without counting, a difference of 0 would prove nothing, so these checks are left out and
    // the merging checks above stand alone.
    if (watch.isWatching())
    {
        EXPECT_EQ (benchsupport::audioLockAllocationCount.load() - lockAllocationsBefore, 0);
        EXPECT_EQ (benchsupport::audioLockFreeCount.load() - lockFreesBefore, 0);
    }
}

TEST_F (PluginAutomationRuntimeTest, TheQueueFollowsTheAutomationManagerForPluginParametersOnly)
{
    PluginAutomationRuntimeCommandQueue queue (*edit);
    const auto id = automate ("fx", "gain");
    const auto trackId = ParameterId::fromTrackId ("track", "native.volume");
    edit->getAutomationManager().registerTrackParameters ("track", {pluginDefinition ("native.volume")});
    (void) queue.drain();

    // The drain above discarded what the registrations may have queued. Both lanes change here,
    // yet just the plug-in's appears, because the queue passes over the track's ID.
    setLane (id, {{0, 0.5f}});
    setLane (trackId, {{0, 0.5f}});
    EXPECT_EQ (describe (queue.drain()), "invalidate[gain]");

    edit->getAutomationManager().removeParameterAutomationData (id);
    EXPECT_EQ (describe (queue.drain()), "remove[gain]") << "no lane left: the binding goes";
}

TEST_F (PluginAutomationRuntimeTest, TheQueueStopsListeningWhenDestroyed)
{
    const auto id = automate ("fx", "gain");
    {
        // Created and destroyed within this scope, while the edit lives on. A queue that stayed
        // registered would be called by the lane change below.
        PluginAutomationRuntimeCommandQueue queue (*edit);
    }
    setLane (id, {{0, 0.5f}}); // would reach a destroyed listener
    // There is no value to check: the test passes by getting through the lane change.
    SUCCEED();
}

TEST_F (PluginAutomationRuntimeTest, WhatABlockDrainsIsFreedOnTheMessageThread)
{
    PluginAutomationRuntimeCommandQueue queue (*edit);
    PluginAutomationBlockHook<PluginAutomationRuntime, PluginAutomationRuntimeCommandQueue> hook (runtime, queue);
    const auto id = automate ("fx", "gain");
    queue.enqueueRebuildBindingTargets ({{id, "fx"}});
    // Drains the rebuild and creates the binding on this thread, so the block measured below has
    // just the invalidation to handle.
    hook.applyForBlock (0, 512);
    setLane (id, {{0, 0.2f}}); // queues an invalidation: a set node the next block drains

    bool watching = false;
    // Starting at -1 keeps a measurement that was not taken from passing as a count of 0.
    juce::int64 allocations = -1, frees = -1;
    std::thread render (
        [&]
        {
            // Created inside the new thread, because that thread plays the render thread and is
            // the one to be measured.
            const benchsupport::ScopedThreadWatch watch;
            watching = watch.isWatching();
            const auto allocationsBefore = benchsupport::allocationCount.load();
            const auto freesBefore = benchsupport::freeCount.load();
            {
                // The hook's command hand-off, measured alone, until what it drained is gone.
                auto drained = queue.drain();
                // drained is passed without a move, so its contents are still there for handBack.
                runtime.applyPendingCommands (drained);
                // Returns the drained storage to the queue, so that the end of this scope has
                // nothing left to free. The counts are read after the scope for that reason.
                queue.handBack (drained);
            }
            allocations = benchsupport::allocationCount.load() - allocationsBefore;
            frees = benchsupport::freeCount.load() - freesBefore;
            // Runs after the counts are read, because the write makes the fake accessor's log
            // grow, which may allocate.
            runtime.applyPluginAutomationForBlock (512, 512);
        });
    // The join also makes the plain variables set by the thread readable here without further
    // locking.
    render.join();
    EXPECT_FLOAT_EQ (heldValue (id), 0.2f);
    // A skip leaves the test at this point, so the value check stands above it and runs in either
    // case.
    if (! watching)
        GTEST_SKIP() << "allocation counting is not available in this build";
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0) << "the drained invalidation was freed on the render thread";

    // The next change frees what the block handed back, and reaches the following block.
    setLane (id, {{0, 0.7f}});
    hook.applyForBlock (1024, 512);
    EXPECT_FLOAT_EQ (heldValue (id), 0.7f);
}

TEST_F (PluginAutomationRuntimeTest, ALaneEditReachesTheRuntimeThroughTheQueueAtTheNextBlock)
{
    PluginAutomationRuntimeCommandQueue queue (*edit);
    const auto id = automate ("fx", "gain");
    setLane (id, {{0, 0.2f}});

    // Commands are applied before the automation, so an edit made ahead of a block already shapes
    // that block.
    const auto renderBlock = [&] (juce::int64 start)
    {
        runtime.applyPendingCommands (queue.drain());
        runtime.applyPluginAutomationForBlock (start, 512);
    };

    // The rebuild drops the invalidation queued by the setLane above. The new binding starts dirty
    // and reads 0.2 from the lane itself.
    queue.enqueueRebuildBindingTargets ({{id, "fx"}});
    renderBlock (0);
    EXPECT_FLOAT_EQ (heldValue (id), 0.2f);

    setLane (id, {{0, 0.8f}}); // the following block would reuse the cached constant
    renderBlock (512);
    EXPECT_FLOAT_EQ (heldValue (id), 0.8f);

    // Deleting the lane's data queues a removal, so the next block drops the binding and has
    // nothing left to write.
    edit->getAutomationManager().removeParameterAutomationData (id);
    renderBlock (1024);
    EXPECT_TRUE (runtime.getBindings().empty());
}

//==============================================================================
// External drive registry

TEST (PluginExternalDriveRegistryTest, DrivesAreCountedPerParameterAndEndsWithoutBeginDoNothing)
{
    PluginExternalDriveRegistry registry;
    registry.endExternalDrive ("fx", "gain"); // nothing to end
    EXPECT_FALSE (registry.isExternallyDriven ("fx", "gain"));

    // Two begins and one end leave one drive open, so gain stays driven. The same instance with
    // another key, and another instance with the same key, are counted separately.
    registry.beginExternalDrive ("fx", "gain");
    registry.beginExternalDrive ("fx", "gain");
    registry.endExternalDrive ("fx", "gain");
    EXPECT_TRUE (registry.isExternallyDriven ("fx", "gain"));
    EXPECT_FALSE (registry.isExternallyDriven ("fx", "pan"));
    EXPECT_FALSE (registry.isExternallyDriven ("fx2", "gain"));

    registry.endExternalDrive ("fx", "gain");
    EXPECT_FALSE (registry.isExternallyDriven ("fx", "gain"));

    // Were the extra end counted as -1, the begin below would bring the count to just 0 and the
    // parameter would not be reported as driven.
    registry.endExternalDrive ("fx", "gain"); // an extra end is not remembered
    registry.beginExternalDrive ("fx", "gain");
    EXPECT_TRUE (registry.isExternallyDriven ("fx", "gain"));
}

TEST (PluginExternalDriveRegistryTest, EmptyInstanceIdsOrKeysAreIgnored)
{
    PluginExternalDriveRegistry registry;
    // One begin lacks the instance and the other the key. Neither may leave an entry behind, not
    // even one that a query with the same empty part would find.
    registry.beginExternalDrive ("", "gain");
    registry.beginExternalDrive ("fx", "");
    EXPECT_FALSE (registry.isExternallyDriven ("", "gain"));
    EXPECT_FALSE (registry.isExternallyDriven ("fx", ""));
    EXPECT_FALSE (registry.isExternallyDriven ("", ""));
}

TEST (PluginExternalDriveRegistryTest, StorageKeysAreUtf8AndFoundFromTheirParts)
{
    EXPECT_EQ (PluginExternalDriveRegistry::makeStorageKey ("fx", "gain"), "fx::gain");
    // A hex escape takes in every hex digit that follows it. The q is not one, so the byte ends
    // where it should; a letter from a to f in its place would be read as part of the escape.
    const auto instance = juce::String (juce::CharPointer_UTF8 ("\xc3\xa9quipe"));               // équipe
    const auto key = juce::String (juce::CharPointer_UTF8 ("\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87")); // ключ
    EXPECT_EQ (PluginExternalDriveRegistry::makeStorageKey (instance, key),
               "\xc3\xa9quipe::\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87");

    PluginExternalDriveRegistry registry;
    registry.beginExternalDrive (instance, key);
    EXPECT_TRUE (registry.isExternallyDriven (instance, key));
    EXPECT_FALSE (registry.isExternallyDriven (instance, key + "x"));
    // Moves the boundary between the parts: the joined text would be équipe:::люч, which differs
    // from the stored équipe::ключ, so it must not be found.
    EXPECT_FALSE (registry.isExternallyDriven (instance + ":", key.substring (1)));
    registry.endExternalDrive (instance, key);
    EXPECT_FALSE (registry.isExternallyDriven (instance, key));
}

} // namespace
