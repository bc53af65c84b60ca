/*
 * Renders blocks through an AudioEngine whose one track has the test plug-in as an insert, and
 * checks when lane automation reaches the plug-in's gain and when it holds back. SetUp builds the
 * engine, reads the gain's key from the loaded instance and registers it, because lanes and value
 * reads are addressed by the resulting ParameterId. The tests then set a lane, render blocks at
 * advancing positions, and compare the plug-in's write counter, the value read back through the
 * accessor and, for a constant lane, the rendered samples.
 */
#include "Audio/AudioEngine.h"
#include "Audio/GraphInstance.h"
#include "Audio/IPluginExternalDriveRegistry.h"
#include "Audio/IPluginParameterValueAccessor.h"
#include "Audio/PluginParameterDescriptor.h"
#include "Automation/AutomationManager.h"
#include "EngineTestSupport.h"
#include "GraphTestSupport.h"
#include "TestPluginCountersAccess.h"

#include <gtest/gtest.h>

// The in-tree test plug-in as an insert of a real engine: its gain follows the automation
// lane once per block, and the plug-in counts every value the host gives it.
namespace
{
constexpr const char* insertId = "9a1e"; // instance ids are hex digits

class PluginAutomationPlayback : public graphtest::GraphFixture
{
protected:
    void SetUp() override
    {
        auto track = addAudioTrack ("A", edittest::groupFolder (*edit, "DIR"), ChannelsFormat::Stereo, 0.5f);
        ASSERT_TRUE (
            track->getPlugins().appendRestored (graphtest::makeInsert (insertId, test::getTestPluginBundle())));

        {
            // No device: the test renders the blocks itself, as the render worker would.
            const enginetest::ScopedDeviceChoice noDevice ("no such device type");
            // The device choice is scoped, so the engine has to be constructed before this block
            // closes.
            engine = std::make_unique<AudioEngine> (edit);
        }
        ASSERT_NE (engine->getGraphInstance(), nullptr);

        counters = test::findTestPluginCounters();
        ASSERT_NE (counters, nullptr);

        auto* processor =
            engine->getGraphInstance()->getGraphManager()->getPluginRuntimeInstanceStore()->get (insertId);
        ASSERT_NE (processor, nullptr);
        // Looking the key up by display name keeps a fixed parameter ID out of the test. Without a
        // match gainKey stays empty and the assertion below ends SetUp.
        for (auto* parameter : processor->processor->getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                if (hosted->getName (64) == "Gain")
                    gainKey = hosted->getParameterID();
        ASSERT_TRUE (gainKey.isNotEmpty());

        PluginParameterDescriptor descriptor;
        descriptor.pluginInstanceId = insertId;
        descriptor.parameterKey = gainKey;
        descriptor.displayName = "Gain";
        descriptor.defaultValue = 0.25f;
        const auto registered = engine->getPluginParameterValueAccessor()->ensureRegistered (descriptor);
        ASSERT_TRUE (registered.has_value());
        gainId = *registered;
    }

    void TearDown() override
    {
        // The engine was built on the fixture's edit, so it goes before the base class tears down.
        engine.reset();
        GraphFixture::TearDown();
    }

    // One point at sample 0 makes the lane constant over the whole timeline.
    void setLane (float value)
    {
        ASSERT_TRUE (edit->getAutomationManager().restoreCommittedPoints (gainId, {{0, value}}));
    }

    // position carries on between calls, so successive calls render adjoining blocks. Automation
    // is prepared before processing so that the gain is in place for the same block.
    void renderBlocks (int count)
    {
        auto& graph = *engine->getGraphInstance();
        auto& buffer = lastBlock;
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i, position += 512)
        {
            buffer.clear();
            graph.prepareAutomationForBlock (position, 512);
            graph.processBlock (buffer, midi);
        }
    }

    int64_t gainWrites() const { return counters->parameterSetCount[0].load(); }
    // -1 lies outside the normalised range, so a missing value cannot match an expected one.
    float gainValue() const { return engine->getPluginParameterValueAccessor()->getValue (gainId).value_or (-1.0f); }

    std::unique_ptr<AudioEngine> engine;
    juce::AudioBuffer<float> lastBlock {2, 512};
    BrindlemoorTestPluginCounters* counters = nullptr;
    juce::String gainKey;
    ParameterId gainId;
    int64_t position = 0;
};

TEST_F (PluginAutomationPlayback, AConstantLaneWritesTheParameterInItsFirstBlockOnly)
{
    setLane (0.75f);
    renderBlocks (1);
    const auto afterFirstBlock = gainWrites();
    EXPECT_FLOAT_EQ (gainValue(), 0.75f);

    // Whatever a single host write costs inside the plug-in, later blocks add nothing.
    renderBlocks (40);
    // Guards the next check: a counter stuck at 0 would also stay equal.
    EXPECT_GT (afterFirstBlock, 0);
    EXPECT_EQ (gainWrites(), afterFirstBlock);
    EXPECT_FLOAT_EQ (gainValue(), 0.75f);
    EXPECT_TRUE (graphtest::channelIs (lastBlock, 0, 0.5f * 3.0f)); // gain 0.75 of 0..4
    EXPECT_TRUE (graphtest::channelIs (lastBlock, 1, 0.5f * 3.0f));
}

TEST_F (PluginAutomationPlayback, AParameterMovedInItsEditorIsNotWrittenUntilTheDriveEnds)
{
    setLane (0.75f);
    renderBlocks (2);

    auto& drives = *engine->getPluginExternalDriveRegistry();
    drives.beginExternalDrive (insertId, gainKey);
    setLane (0.25f);
    // Taken after the lane moved to 0.25 but before a block is rendered, so any write during the
    // drive would show.
    const auto beforeDrive = gainWrites();
    renderBlocks (20);
    EXPECT_EQ (gainWrites(), beforeDrive);
    EXPECT_FLOAT_EQ (gainValue(), 0.75f);

    drives.endExternalDrive (insertId, gainKey);
    renderBlocks (1);
    EXPECT_GT (gainWrites(), beforeDrive);
    EXPECT_FLOAT_EQ (gainValue(), 0.25f);

    const auto afterDrive = gainWrites();
    renderBlocks (20);
    EXPECT_EQ (gainWrites(), afterDrive);
}

} // namespace
