// The track and insert commands against a real engine: its live graph rebuilt by the
// commands and rendered here block by block, as its render worker would.

#include "Audio/AudioEngine.h"
#include "Audio/EngineTestSupport.h"
#include "Audio/GraphInstance.h"
#include "Audio/IPluginParameterValueAccessor.h"
#include "Audio/PluginSearchLocations.h"
#include "Editing/PluginChainCommands.h"
#include "Editing/TrackLifecycleCommands.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "Model/TrackPluginList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr int liveBlockSize = 512;

class LiveGraphCommandsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { PluginSearchLocations::addSearchLocation (test::getTestPluginFolder()); }

    void SetUp() override
    {
        dir = edittest::groupFolder (*edit);
        a = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (*edit, TrackType::Audio, "A", dir));
        ASSERT_NE (a, nullptr);
        addConstantClip (*a, 0.25f);
        engine = std::make_unique<AudioEngine> (edit);
        ASSERT_NE (engine->getGraphInstance(), nullptr);
    }

    void TearDown() override { engine.reset(); }

    /** A 2 s clip from 0 whose every sample on both channels is the value. */
    void addConstantClip (AudioTrack& track, float value)
    {
        const auto file = folder.getChildFile (track.getId() + ".wav");
        ASSERT_TRUE (test::writeFloatWavFile (file, 2, 96000, 48000.0, [value] (int, juce::int64) { return value; }));
        auto clips = track.getClips();
        clips.push_back (AudioClip::create (AudioFile::get (file), 0, 0, 96000));
        track.replaceClips (std::move (clips));
    }

    juce::AudioBuffer<float> renderBlock (int64_t start)
    {
        auto* graph = engine->getGraphInstance();
        juce::AudioBuffer<float> buffer (2, liveBlockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        graph->prepareAutomationForBlock (start, liveBlockSize);
        graph->processBlock (buffer, midi);
        return buffer;
    }

    /** A block well inside the clip after a few blocks before it, so that any plug-in
        latency has been filled with the clip's own samples. */
    juce::AudioBuffer<float> renderSettled()
    {
        for (int64_t start = 8192; start < 8192 + 4 * liveBlockSize; start += liveBlockSize)
            renderBlock (start);
        return renderBlock (8192 + 4 * liveBlockSize);
    }

    /** Every sample of both channels within the tolerance of the value. */
    static ::testing::AssertionResult bothChannelsAre (const juce::AudioBuffer<float>& buffer, float value,
                                                       float tolerance = 1.0e-6f)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (std::abs (buffer.getSample (channel, i) - value) > tolerance)
                    return ::testing::AssertionFailure()
                        << "channel " << channel << " sample " << i << " is " << buffer.getSample (channel, i)
                        << ", not " << value;
        return ::testing::AssertionSuccess();
    }

    /** The key the host gives the test plug-in's "gain": a JUCE-built VST3 numbers its
        parameters by the hash of their ID. */
    static juce::String testPluginGainKey() { return juce::String ((int) (juce::String ("gain").hashCode() & 0x7fffffff)); }

    bool setTestPluginGain (const juce::String& instanceId, float normalised)
    {
        return engine->getPluginParameterValueAccessor()->setPluginParameterValue (instanceId, testPluginGainKey(),
                                                                                   normalised);
    }

    static PluginCatalogEntry entryFor (const juce::File& bundle)
    {
        const auto path = bundle.getFullPathName();
        return {"VST3:" + path, bundle.getFileNameWithoutExtension(), "Maker", path};
    }

    test::TemporaryFolder folder;
    std::shared_ptr<Edit> edit = std::make_shared<Edit>();
    std::shared_ptr<Track> dir;
    std::shared_ptr<AudioTrack> a;
    enginetest::ScopedDeviceChoice noDevice {"none"};
    std::unique_ptr<AudioEngine> engine;
};

TEST_F (LiveGraphCommandsTest, TracksAddedToALiveGraphRenderInTheNextBlock)
{
    // Tracks made by the lifecycle service share a format, so each adds what A gives.
    const auto alone = renderBlock (0).getSample (0, 0);
    ASSERT_GT (alone, 0.1f);
    ASSERT_TRUE (bothChannelsAre (renderBlock (0), alone));

    AddTracksCommand add (*edit, engine.get());
    const auto created = add.run ({{1, TrackType::Audio, "New", AddTracksCommand::ParentKind::InCategory, {}, "DIR"},
                                   {1, TrackType::Audio, "Fx", AddTracksCommand::ParentKind::InCategory, {}, "FX"}});
    ASSERT_EQ (created.size(), 2u);
    for (const auto& id : created)
        addConstantClip (*std::dynamic_pointer_cast<AudioTrack> (edit->getTrackMap().at (id)), 0.25f);

    // A, the new DIR track and the new track in the FX folder made for it.
    EXPECT_TRUE (bothChannelsAre (renderBlock (liveBlockSize), 3.0f * alone, 1.0e-6f));
}

TEST_F (LiveGraphCommandsTest, InsertsAppendedMovedAndRemovedRebuildTheChainThatPlays)
{
    const juce::File zam ("/usr/lib/vst3/ZamEQ2.vst3");
    if (! zam.exists())
        GTEST_SKIP() << "zam-plugins is not installed";

    AppendPluginToTracksCommand append (*edit, *engine);
    MovePluginsInTracksCommand move (*edit, *engine);
    RemovePluginsFromTracksCommand remove (*edit, *engine);

    const auto alone = renderSettled().getSample (0, 0);
    ASSERT_GT (alone, 0.1f);

    ASSERT_TRUE (append.run ({a->getId()}, entryFor (test::getTestPluginBundle())));
    const auto testPlugin = a->getPlugins().getInstances().front().getInstanceId();
    ASSERT_TRUE (setTestPluginGain (testPlugin, 0.5f));
    EXPECT_TRUE (bothChannelsAre (renderSettled(), 2.0f * alone)) << "the test plug-in doubles";

    ASSERT_TRUE (append.run ({a->getId()}, entryFor (zam)));
    ASSERT_EQ (a->getPlugins().size(), 2);
    const auto zamId = a->getPlugins().getInstances()[1].getInstanceId();
    ASSERT_TRUE (setTestPluginGain (testPlugin, 0.5f));
    EXPECT_TRUE (bothChannelsAre (renderSettled(), 2.0f * alone, 1.0e-3f)) << "a flat equaliser after it";

    ASSERT_TRUE (move.run ({{a->getId(), zamId}}, 0));
    EXPECT_EQ (a->getPlugins().getInstances()[0].getInstanceId(), zamId);
    ASSERT_TRUE (setTestPluginGain (testPlugin, 0.5f));
    EXPECT_TRUE (bothChannelsAre (renderSettled(), 2.0f * alone, 1.0e-3f));

    ASSERT_TRUE (remove.run ({{a->getId(), testPlugin}}));
    EXPECT_TRUE (bothChannelsAre (renderSettled(), alone, 1.0e-3f)) << "only the equaliser is left";

    ASSERT_TRUE (remove.run ({{a->getId(), zamId}}));
    EXPECT_TRUE (bothChannelsAre (renderSettled(), alone));
}

} // namespace
