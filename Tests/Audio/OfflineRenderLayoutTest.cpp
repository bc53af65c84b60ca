#include "Audio/OfflineRenderJob.h"
#include "Audio/RebuildClipsRenderJob.h"
#include "Audio/TrackChainRenderer.h"
#include "LayoutTestProcessor.h"
#include "OfflineRenderTestSupport.h"

#include <gtest/gtest.h>

// Both offline renders (flatten and rebuild) through a plug-in whose channels are not the
// track's: every block is processed as the live insert chain processes it, checked by value
// on every channel; a plug-in that cannot take the track's channels is refused, by name,
// before any file is made; and a processor skipped all the same never passes for one that
// ran.

using namespace offlinetest;

namespace
{
constexpr int64_t renderLength = 5000;

struct LayoutCase
{
    const char* what;
    int inputs, outputs;
    ChannelsFormat trackFormat;
    const char* refusal; ///< empty: processed
};

const LayoutCase layoutCases[] = {
    {"1 in 2 out on a Mono track", 1, 2, ChannelsFormat::Mono, ""},
    {"2 in 2 out on a Mono track", 2, 2, ChannelsFormat::Mono, ""},
    {"2 in 2 out on a Stereo track", 2, 2, ChannelsFormat::Stereo, ""},
    {"6 in 6 out on a Stereo track", 6, 6, ChannelsFormat::Stereo, ""},
    {"1 in 1 out on a Stereo track", 1, 1, ChannelsFormat::Stereo,
     "Plug-in does not support this track's channel format: Layout (Stereo)"},
    {"1 in 2 out on a Stereo track", 1, 2, ChannelsFormat::Stereo,
     "Plug-in does not support this track's channel format: Layout (Stereo)"},
    {"2 in 2 out on a 5.1 track", 2, 2, ChannelsFormat::FiveOne,
     "Plug-in does not support this track's channel format: Layout (FiveOne)"},
};

/** What track channel c holds at source sample i after the plug-in: a mono track the mean
    of the plug-in's outputs, a wider one output c of its own input c (inputs beyond the
    track's get silence, outputs beyond it are dropped). */
float expectedValue (const LayoutCase& c, int channel, juce::int64 i)
{
    if (c.trackFormat == ChannelsFormat::Mono)
        return test::LayoutTestProcessor::monoGainOf (c.outputs) * sourceValue (0, i);
    return test::LayoutTestProcessor::gainOf (channel) * sourceValue (channel, i);
}

::testing::AssertionResult holdsExpectedAudio (const WriterLog& written, const LayoutCase& c)
{
    const int channels = getChannelCount (c.trackFormat);
    if ((int) written.audio.size() != channels)
        return ::testing::AssertionFailure() << written.audio.size() << " channels written";
    for (int ch = 0; ch < channels; ++ch)
    {
        if ((int64_t) written.audio[(size_t) ch].size() != renderLength)
            return ::testing::AssertionFailure()
                   << "channel " << ch << ": " << written.audio[(size_t) ch].size() << " samples";
        for (int64_t i = 0; i < renderLength; ++i)
            if (std::abs (written.audio[(size_t) ch][(size_t) i] - expectedValue (c, ch, i)) > 1.0e-6f)
                return ::testing::AssertionFailure()
                       << "channel " << ch << " sample " << i << ": " << written.audio[(size_t) ch][(size_t) i]
                       << " instead of " << expectedValue (c, ch, i) << " (the source: " << sourceValue (ch, i) << ")";
    }
    return ::testing::AssertionSuccess();
}

class OfflineRenderLayoutTest : public ::testing::TestWithParam<bool>
{
protected:
    bool rebuilding() const { return GetParam(); }

    /** A track of the case's format with one clip of a source of as many channels over
        [0, renderLength), rendered over that range by the job of this test's mode. */
    void render (const LayoutCase& c, test::LayoutTestProcessor& plugin)
    {
        const int channels = getChannelCount (c.trackFormat);
        auto track = std::make_shared<AudioTrack> ("Voice");
        track->setFormat (c.trackFormat);
        const auto source = makeSourceFile (folder, "source" + juce::String (channels) + ".wav", channels, 20000);
        ASSERT_NE (source, nullptr);
        track->replaceClips ({AudioClip::create (source, 0, 0, renderLength)});
        plugin.prepareToPlay (48000.0, 512);

        writerLog = std::make_shared<WriterLog>();
        listenerLog = std::make_shared<ListenerLog>();
        RecordingListener listener (listenerLog);
        const std::vector<juce::AudioProcessor*> chain {&plugin};
        std::unique_ptr<juce::Thread> job;
        if (rebuilding())
            job = std::make_unique<RebuildClipsRenderJob> (
                track, 0, renderLength, 0.0, false, false, chain, 48000.0, channels, folder.getFolder(), &listener,
                [log = writerLog] { return std::make_unique<FakeWriter> (log, FakeWriter::Options {}); });
        else
            job = std::make_unique<OfflineRenderJob> (std::make_unique<FakeWriter> (writerLog, FakeWriter::Options {}),
                                                      track, 0, renderLength, true, chain, 48000.0, channels,
                                                      folder.getChildFile ("flat.wav"), &listener);
        job->startThread();
        ASSERT_TRUE (waitForJob (*job, *listenerLog));
        job.reset();
        test::runPostedMessages();
    }

    test::TemporaryFolder folder;
    std::shared_ptr<WriterLog> writerLog;
    std::shared_ptr<ListenerLog> listenerLog;
};

TEST_P (OfflineRenderLayoutTest, EveryBlockGoesThroughAPlugInOfOtherChannelsOrTheRenderIsRefusedByItsName)
{
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (c.what);
        test::LayoutTestProcessor plugin ("Layout", c.inputs, c.outputs);
        render (c, plugin);

        if (juce::String (c.refusal).isEmpty())
        {
            EXPECT_EQ (listenerLog->finished, 1);
            EXPECT_TRUE (listenerLog->errors.empty());
            EXPECT_EQ (writerLog->finishes, 1);
            EXPECT_EQ (plugin.blocks.load(), (renderLength + 511) / 512);
            EXPECT_TRUE (holdsExpectedAudio (*writerLog, c));
        }
        else
        {
            EXPECT_EQ (listenerLog->finished, 0);
            EXPECT_EQ (listenerLog->errors, std::vector<juce::String> {c.refusal});
            EXPECT_EQ (writerLog->starts, 0) << "refused before any file is made";
            EXPECT_EQ (plugin.blocks.load(), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (FlattenAndRebuild, OfflineRenderLayoutTest, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "Rebuild" : "Flatten"; });

// A processor the chain renderer cannot run on a block leaves the block as it was, and says
// so: it is never passed over quietly.
TEST (TrackChainRendererSkips, AProcessorNotRunOnABlockIsReportedWithTheReason)
{
    const struct
    {
        const char* what;
        int inputs, outputs, trackChannels;
        bool prepared;
        juce::String says; ///< empty: it ran
    } cases[] = {
        {"1 in 2 out on a mono block, prepared", 1, 2, 1, true, {}},
        {"1 in 2 out on a mono block, not prepared", 1, 2, 1, false,
         "Wide did not process the audio: it needs 2 channels and the render had room for 0"},
        {"1 in 1 out on a stereo block", 1, 1, 2, true,
         "Plug-in does not support this track's channel format: Wide (Stereo)"},
        {"2 in 2 out on a stereo block, not prepared: in place", 2, 2, 2, false, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::LayoutTestProcessor plugin ("Wide", c.inputs, c.outputs);
        plugin.prepareToPlay (48000.0, 512);
        TrackChainRenderer renderer;
        renderer.prepare (nullptr, 0, false, std::vector<juce::AudioProcessor*> {&plugin});
        if (c.prepared)
            renderer.prepareBuffers (c.trackChannels, 512);

        Buffer block (c.trackChannels, 256);
        for (int ch = 0; ch < c.trackChannels; ++ch)
            for (int i = 0; i < 256; ++i)
                block.setSample (ch, i, sourceValue (ch, i));

        EXPECT_EQ (renderer.processChain (block), c.says.isEmpty());
        EXPECT_EQ (renderer.hasSkipped(), c.says.isNotEmpty());
        EXPECT_EQ (renderer.describeSkip(), c.says);
        EXPECT_EQ (plugin.blocks.load(), c.says.isEmpty() ? 1 : 0);
        if (c.says.isNotEmpty())
            for (int ch = 0; ch < c.trackChannels; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (block.getSample (ch, i), sourceValue (ch, i)) << "the block was changed";

        // A new prepare forgets the skip.
        renderer.prepare (nullptr, 0, false, std::vector<juce::AudioProcessor*> {});
        EXPECT_FALSE (renderer.hasSkipped());
    }
}
} // namespace
