#include "Audio/GraphModule.h"
#include "Audio/OfflineRenderJob.h"
#include "Audio/ParameterOnlyProcessor.h"
#include "Audio/PluginCatalog.h"
#include "Audio/PluginInsertChannels.h"
#include "Audio/PluginRuntimeFactory.h"
#include "Audio/TrackChainRenderer.h"
#include "Platform/SanitizerBuild.h"
#include "GraphTestSupport.h"
#include "LogCapture.h"
#include "Model/TrackGroupFolder.h"
#include "OfflineRenderTestSupport.h"
#include "SharedCatalogueSupport.h"
#include "TestPluginCountersAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#if BRINDLEMOOR_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

// Real plug-ins whose own layout differs from the track's: zam-plugins ships mono and
// stereo variants. Every output channel is compared by value with the same plug-in run on
// its own layout.

namespace
{
constexpr int layoutBlock = 512;
constexpr int layoutBlocks = 24;
constexpr int64_t layoutLength = (int64_t) layoutBlock * layoutBlocks;

juce::File zamBundle (const juce::String& name)
{
    return juce::File ("/usr/lib/vst3").getChildFile (name + ".vst3");
}

/** A loud, distinct signal per channel, so that compressors, gates and saturators act. */
float layoutSignal (int channel, juce::int64 sample)
{
    return 0.8f * std::sin (0.013f * (float) (channel + 1) * (float) sample) *
           (sample % 6000 < 3000 ? 1.0f : 0.05f);
}

using LayoutChannels = std::vector<std::vector<float>>;

/** What the plug-in, made for the track, makes of the signal on each of the track's
    channels when it runs on its own (wider) layout: a mono signal on every input and the
    mean of the outputs back, or the track's channels on the first inputs and the first
    outputs back. */
LayoutChannels runOnOwnLayout (const juce::File& bundle, ChannelsFormat ownFormat, ChannelsFormat trackFormat)
{
    const int trackChannels = getChannelCount (trackFormat);
    PluginRuntimeFactory factory;
    auto created = factory.createProcessor (graphtest::makeInsert ("reference", bundle, trackFormat, trackFormat),
                                            48000.0, layoutBlock);
    EXPECT_TRUE (created.wasSuccessful()) << created.errorMessage;
    if (! created.wasSuccessful())
        return {};

    auto& plugin = *created.processor;
    const int inputs = plugin.getTotalNumInputChannels();
    const int outputs = plugin.getTotalNumOutputChannels();
    EXPECT_GE (outputs, getChannelCount (ownFormat)); // it kept its own layout
    juce::AudioBuffer<float> buffer (std::max (inputs, outputs), layoutBlock);
    juce::MidiBuffer midi;

    LayoutChannels result ((size_t) trackChannels);
    for (int64_t start = 0; start < layoutLength; start += layoutBlock)
    {
        // Inputs beyond a wider track's channels (a side chain, say) get silence.
        buffer.clear();
        for (int c = 0; c < inputs && (trackChannels == 1 || c < trackChannels); ++c)
            for (int i = 0; i < layoutBlock; ++i)
                buffer.setSample (c, i, layoutSignal (trackChannels == 1 ? 0 : c, start + i));

        plugin.processBlock (buffer, midi);

        for (int i = 0; i < layoutBlock; ++i)
        {
            if (trackChannels == 1)
            {
                float sum = 0.0f;
                for (int c = 0; c < outputs; ++c)
                    sum += buffer.getSample (c, i);
                result[0].push_back (sum / (float) outputs);
            }
            else
            {
                for (int c = 0; c < trackChannels; ++c)
                    result[(size_t) c].push_back (buffer.getSample (c, i));
            }
        }
    }
    return result;
}

::testing::AssertionResult sameChannels (const LayoutChannels& actual, const LayoutChannels& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " channels, expected " << expected.size();

    for (size_t c = 0; c < expected.size(); ++c)
    {
        if (actual[c].size() != expected[c].size())
            return ::testing::AssertionFailure() << "channel " << c << " has " << actual[c].size() << " samples";
        for (size_t i = 0; i < expected[c].size(); ++i)
            if (std::abs (actual[c][i] - expected[c][i]) > 1.0e-6f)
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i << " is " << actual[c][i]
                                                     << ", expected " << expected[c][i];
    }
    return ::testing::AssertionSuccess();
}

struct LayoutCase
{
    const char* plugin;
    ChannelsFormat ownFormat;   ///< the plug-in's only layout
    ChannelsFormat trackFormat;
    bool supported;
};

// Mono-only: ZamComp, ZamGate, ZamAutoSat, ZamDelay; stereo-only: ZamCompX2, ZamGateX2, ZamVerb.
// The gate and the reverb keep state from block to block: they show a block played twice or
// out of order.
const LayoutCase layoutCases[] = {
    {"ZamCompX2", ChannelsFormat::Stereo, ChannelsFormat::Mono, true},
    {"ZamGateX2", ChannelsFormat::Stereo, ChannelsFormat::Mono, true},
    {"ZamVerb", ChannelsFormat::Stereo, ChannelsFormat::Mono, true},
    {"ZamCompX2", ChannelsFormat::Stereo, ChannelsFormat::Stereo, true},
    {"ZamComp", ChannelsFormat::Mono, ChannelsFormat::Mono, true},
    {"ZamComp", ChannelsFormat::Mono, ChannelsFormat::Stereo, false},
    {"ZamGate", ChannelsFormat::Mono, ChannelsFormat::Stereo, false},
    {"ZamAutoSat", ChannelsFormat::Mono, ChannelsFormat::Stereo, false},
    {"ZamDelay", ChannelsFormat::Mono, ChannelsFormat::Stereo, false},
    {"ZamCompX2", ChannelsFormat::Stereo, ChannelsFormat::FiveOne, false},
    {"ZamComp", ChannelsFormat::Mono, ChannelsFormat::FiveOne, false},
};

/** While it lives, what a plug-in known to leak allocates is not reported: ZamVerb leaks
    its convolvers, memory of the installed plug-in, not ours. */
class KnownPluginLeaks
{
public:
    explicit KnownPluginLeaks (const LayoutCase& c) : active (juce::String (c.plugin) == "ZamVerb")
    {
#if BRINDLEMOOR_ADDRESS_SANITIZER
        if (active)
            __lsan_disable();
#endif
    }

    ~KnownPluginLeaks()
    {
#if BRINDLEMOOR_ADDRESS_SANITIZER
        if (active)
            __lsan_enable();
#endif
    }

private:
    const bool active;

    JUCE_DECLARE_NON_COPYABLE (KnownPluginLeaks)
};

juce::String describeLayout (const LayoutCase& c)
{
    return juce::String (c.plugin) + " on " + ChannelsFormatToToken (c.trackFormat);
}

juce::String refusalMessage (const LayoutCase& c)
{
    return "Plug-in does not support this track's channel format: " + juce::String (c.plugin) + " (" +
           ChannelsFormatToToken (c.trackFormat) + ")";
}

class PluginChannelLayoutTest : public graphtest::GraphFixture
{
protected:
    void SetUp() override
    {
        if (! zamBundle ("ZamComp").exists())
            GTEST_SKIP() << "zam-plugins is not installed";
    }

    /** A new file of the track's channels holding the given audio (a fresh name each
        time: audio files are shared by path). */
    std::shared_ptr<AudioFile> fileOf (const juce::String& name, const LayoutChannels& audio)
    {
        const auto file = folder.getChildFile (name + juce::String (++filesMade) + ".wav");
        EXPECT_TRUE (test::writeFloatWavFile (file, (int) audio.size(), layoutLength, 48000.0,
                                              [&] (int c, juce::int64 i) { return audio[(size_t) c][(size_t) i]; }));
        return AudioFile::get (file);
    }

    static LayoutChannels signalChannels (int channels)
    {
        LayoutChannels audio ((size_t) channels);
        for (int c = 0; c < channels; ++c)
            for (int64_t i = 0; i < layoutLength; ++i)
                audio[(size_t) c].push_back (layoutSignal (c, i));
        return audio;
    }

    /** Every block of the graph's output, per output channel, played one after another. */
    LayoutChannels renderAll()
    {
        LayoutChannels output;
        for (int64_t start = 0; start < layoutLength; start += layoutBlock)
        {
            const auto block = renderPlayedBlock (start, layoutBlock);
            output.resize ((size_t) block.getNumChannels());
            for (int c = 0; c < block.getNumChannels(); ++c)
                output[(size_t) c].insert (output[(size_t) c].end(), block.getReadPointer (c),
                                           block.getReadPointer (c) + layoutBlock);
        }
        return output;
    }

    std::shared_ptr<TrackGroupFolder> dir = edittest::groupFolder (*edit, "DIR");
    int filesMade = 0;
};

//==============================================================================
TEST_F (PluginChannelLayoutTest, PluginsNarrowerThanTheTrackAreRefusedWithTheFormatInTheMessage)
{
    PluginRuntimeFactory factory;
    for (const auto& c : layoutCases)
    {
        const KnownPluginLeaks leaks (c);
        auto created = factory.createProcessor (
            graphtest::makeInsert ("x", zamBundle (c.plugin), c.trackFormat, c.trackFormat), 48000.0, layoutBlock);
        EXPECT_EQ (created.wasSuccessful(), c.supported) << describeLayout (c);
        EXPECT_EQ (created.errorMessage, c.supported ? juce::String() : refusalMessage (c)) << describeLayout (c);
    }
}

// A picker marks a plug-in by the layout the catalogue's scan read, without making one: for
// these plug-ins, which take only their own layout, it says what the factory finds.
TEST_F (PluginChannelLayoutTest, TheScannedLayoutTellsWhatTheFactoryRefuses)
{
    test::scanSharedPluginCatalogue();
    const auto& catalog = PluginCatalog::getShared();
    for (const auto& c : layoutCases)
    {
        const auto bundle = zamBundle (c.plugin);
        const auto found = std::find_if (catalog.getEntries().begin(), catalog.getEntries().end(),
                                         [&] (const PluginCatalogEntry& e) { return juce::File (e.path) == bundle; });
        ASSERT_NE (found, catalog.getEntries().end()) << c.plugin;
        const auto layout = catalog.getChannelLayout (found->id);
        ASSERT_TRUE (layout.has_value()) << c.plugin;
        EXPECT_EQ (layout->outputs, getChannelCount (c.ownFormat)) << c.plugin;
        EXPECT_EQ (PluginInsertChannels::layoutSupportsTrackChannels (layout->inputs, layout->outputs,
                                                                      getChannelCount (c.trackFormat)),
                   c.supported)
            << describeLayout (c);
    }
}

// The graph output with the insert equals the output of the same graph playing what the
// plug-in makes on its own layout (or, when refused, the track's own audio).
TEST_F (PluginChannelLayoutTest, LiveInsertsPlayWhatThePluginMakesOnItsOwnLayout)
{
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (describeLayout (c).toStdString());
        const KnownPluginLeaks leaks (c);
        const auto channels = getChannelCount (c.trackFormat);
        edit = std::make_shared<Edit>();
        dir = edittest::groupFolder (*edit, "DIR");
        // The graph prepares its inserts at the transport's rate and block size.
        edit->getTransport()->sampleRate = 48000.0;
        edit->getTransport()->blockSize = layoutBlock;

        // The reference first: no other instance of the plug-in lives meanwhile.
        const auto expected = c.supported ? runOnOwnLayout (zamBundle (c.plugin), c.ownFormat, c.trackFormat)
                                          : signalChannels (channels);

        auto track = addAudioTrack ("T", dir, c.trackFormat, 0.0f);
        addClip (*track, fileOf ("source", signalChannels (channels)));
        ASSERT_TRUE (track->getPlugins().appendRestored (
            graphtest::makeInsert ("1a5e", zamBundle (c.plugin), c.trackFormat, c.trackFormat)));

        audiotest::LogCapture log;
        graphtest::CerrCapture cerr;
        build();
        const auto withInsert = renderAll();

        const auto* module = manager().getGraphModuleByTrackId (track->getId());
        ASSERT_NE (module, nullptr);
        ASSERT_EQ (module->getInsertErrors().size(), 1);
        EXPECT_EQ (module->getInsertErrors()[0], c.supported ? juce::String() : refusalMessage (c));
        EXPECT_EQ (log.linesContaining (refusalMessage (c)).size(), c.supported ? 0 : 1);
        EXPECT_EQ (graphtest::pluginAssertions (cerr.text()), "");

        // The same track without the insert, playing the expected audio.
        instance.reset();
        ASSERT_TRUE (track->getPlugins().remove ("1a5e"));
        track->replaceClips ({});
        addClip (*track, fileOf ("expected", expected));
        build();
        const auto plain = renderAll();
        EXPECT_TRUE (sameChannels (withInsert, plain));
        instance.reset();
    }
}

// An offline job renders the track through processors made for it: the same values as the
// plug-in on its own layout, in non-real-time mode.
TEST_F (PluginChannelLayoutTest, OfflineJobsRenderWhatThePluginMakesOnItsOwnLayout)
{
    PluginRuntimeFactory factory;
    for (const auto& c : layoutCases)
    {
        if (! c.supported)
            continue; // refused by the factory, as the first test shows

        SCOPED_TRACE (describeLayout (c).toStdString());
        const KnownPluginLeaks leaks (c);
        const auto channels = getChannelCount (c.trackFormat);
        auto track = std::make_shared<AudioTrack> ("T");
        track->setFormat (c.trackFormat);
        addClip (*track, fileOf ("offline", signalChannels (channels)));

        auto created = factory.createProcessor (
            graphtest::makeInsert ("x", zamBundle (c.plugin), c.trackFormat, c.trackFormat), 48000.0, layoutBlock);
        ASSERT_TRUE (created.wasSuccessful()) << created.errorMessage;

        auto writerLog = std::make_shared<offlinetest::WriterLog>();
        OfflineRenderJob job (std::make_unique<offlinetest::FakeWriter> (writerLog, offlinetest::FakeWriter::Options {}),
                              track, 0, layoutLength, true, {created.processor.get()}, 48000.0, channels,
                              folder.getChildFile ("out.wav"), nullptr);
        job.startThread();
        ASSERT_TRUE (job.waitForThreadToExit (60000));

        EXPECT_EQ (writerLog->finishes, 1);
        EXPECT_TRUE (sameChannels (writerLog->audio, runOnOwnLayout (zamBundle (c.plugin), c.ownFormat, c.trackFormat)));
        EXPECT_FALSE (created.processor->isNonRealtime()); // switched back after the job
    }
}

/** Records whether it was asked to process in non-real-time mode. */
class ModeProbe final : public ParameterOnlyProcessor
{
public:
    // Stereo in and out: a processor without enabled channels could not take the track's.
    ModeProbe()
        : ParameterOnlyProcessor (BusesProperties()
                                      .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                      .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
    }

    std::atomic<int> nonRealtimeBlocks {0}, realtimeBlocks {0};

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        ++(isNonRealtime() ? nonRealtimeBlocks : realtimeBlocks);
    }

    const juce::String getName() const override { return "ModeProbe"; }
};

TEST_F (PluginChannelLayoutTest, OfflineJobsProcessInNonRealtimeModeAndRestoreItAfterwards)
{
    auto track = std::make_shared<AudioTrack> ("T");
    addClip (*track, fileOf ("mode", signalChannels (2)));
    ModeProbe probe;

    OfflineRenderJob job (std::make_unique<offlinetest::FakeWriter> (std::make_shared<offlinetest::WriterLog>(),
                                                                     offlinetest::FakeWriter::Options {}),
                          track, 0, 4 * layoutBlock, true, {&probe}, 48000.0, 2, folder.getChildFile ("m.wav"), nullptr);
    job.startThread();
    ASSERT_TRUE (job.waitForThreadToExit (60000));

    EXPECT_EQ (probe.nonRealtimeBlocks.load(), 4);
    EXPECT_EQ (probe.realtimeBlocks.load(), 0);
    EXPECT_FALSE (probe.isNonRealtime());
}

TEST_F (PluginChannelLayoutTest, InsertsArePreparedAgainWhenTheDeviceRateOrBlockSizeChanges)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    ASSERT_TRUE (track->getPlugins().appendRestored (graphtest::makeInsert ("b2", test::getTestPluginBundle())));
    build();

    auto* processor = processorOf ("b2");
    ASSERT_NE (processor, nullptr);
    auto* counters = test::findTestPluginCounters();
    ASSERT_NE (counters, nullptr);
    const auto prepares = counters->prepareCount.load();

    instance->prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor->getSampleRate(), 44100.0);
    EXPECT_EQ (processor->getBlockSize(), 256);
    EXPECT_EQ (counters->prepareCount.load(), prepares + 1);

    instance->prepareToPlay (44100.0, 256); // unchanged: not prepared again
    EXPECT_EQ (counters->prepareCount.load(), prepares + 1);

    instance->prepareToPlay (44100.0, 1024);
    EXPECT_EQ (processor->getBlockSize(), 1024);
    EXPECT_EQ (counters->prepareCount.load(), prepares + 2);
}

} // namespace
