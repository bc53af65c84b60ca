/*
 * Checks that a track preview played through device callbacks gives, sample for sample, what the
 * offline renderer makes of the same range. A comparison builds a fixture with a two-clip track,
 * starts a player on part of it, calls renderDeviceBlock until the player stops, then renders that
 * part again through TrackChainRenderer as the reference. The player takes raw processor pointers
 * but a shared track, so the tests keep the processors alive themselves and check separately that
 * the player holds its own share of the track.
 */
#include "../../Benchmarks/AllocationCounting.h"
#include "Audio/TrackChainPreviewPlayer.h"
#include "Audio/TrackChainRenderer.h"
#include "Automation/VolumeDbCurve.h"
#include "InProcessTestProcessor.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/ClipGainEnvelope.h"
#include "OfflineRenderTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The offline processor's live preview, driven as a device drives it: what each output
// carries, block by block against the offline renderer, the pieces the plug-ins are
// handed, the track it holds, its end and what its device callback allocates.

namespace trackchainpreviewplayertest
{
using Buffer = juce::AudioBuffer<float>;

struct PreviewFixture
{
    explicit PreviewFixture (int channels = 2)
    {
        source = offlinetest::makeSourceFile (folder, "source.wav", channels, 40000);
        track = std::make_shared<AudioTrack> ("Dialogue");
        track->setFormat (channels == 1 ? ChannelsFormat::Mono : ChannelsFormat::Stereo);
        auto first = AudioClip::create (source, 100, 0, 9000);
        ClipGainEnvelope quieter;
        const auto minus6 = VolumeDbCurve::dbToNormalized (-6.0f);
        // Two points of equal value make a flat curve, so the first clip is held at -6 dB. The
        // player has to apply clip gain just as the renderer does for the samples to match.
        quieter.setInternalPoints ({{0, minus6}, {8999, minus6}});
        first->setClipGainEnvelope (quieter);
        auto second = AudioClip::create (source, 5000, 9000, 30000);
        track->replaceClips ({first, second});
    }

    /** What the offline renders make of [start, end): blocks of 512 through the processors. */
    Buffer offlineRender (int64_t start, int64_t end, std::vector<juce::AudioProcessor*> processors, int channels)
    {
        TrackChainRenderer renderer;
        renderer.prepare (track.get(), start, true, std::move (processors));
        Buffer out (channels, (int) (end - start)), block;
        for (auto position = start; position < end; position += 512)
        {
            // The last block is cut to what is left: 1000 to 21000 is 20000 samples, so 39 blocks
            // of 512 and one of 32. Uncut, the copy below would run past the end of out.
            const auto n = (int) std::min<int64_t> (512, end - position);
            block.setSize (channels, n);
            renderer.renderBlock (block, position);
            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, (int) (position - start), block, c, 0, n);
        }
        return out;
    }

    /** Plays the player as a device of that many outputs and block size until it stops. */
    static Buffer drive (TrackChainPreviewPlayer& player, int outputs, int blockSize, int maxBlocks = 1000)
    {
        Buffer heard (outputs, 0);
        // JUCE leaves the contents of a new buffer undefined, so the player has to write the
        // silent outputs too for the silence checks to hold.
        Buffer block (outputs, blockSize);
        for (int i = 0; i < maxBlocks && player.isPlaying(); ++i)
        {
            player.renderDeviceBlock (block.getArrayOfWritePointers(), outputs, blockSize);
            const int at = heard.getNumSamples();
            // Keeps what was heard so far. The added tail is not cleared, as the copy below fills
            // it.
            heard.setSize (outputs, at + blockSize, true, false, false);
            for (int c = 0; c < outputs; ++c)
                heard.copyFrom (c, at, block, c, 0, blockSize);
        }
        return heard;
    }

    // Declared first and so destroyed last: the fixture lets go of the track and the source before
    // the folder holding the file goes.
    test::TemporaryFolder folder;
    std::shared_ptr<AudioFile> source;
    std::shared_ptr<AudioTrack> track;
};

// Compares exactly, with no tolerance. heard may be longer than expected but not shorter, since
// the loop runs over the length of expected. Only the first mismatch is printed; the final check
// reports how many there were.
void expectSameSamples (const Buffer& heard, const Buffer& expected, int channel, int expectedChannel)
{
    int mismatches = 0;
    for (int i = 0; i < expected.getNumSamples(); ++i)
        if (heard.getSample (channel, i) != expected.getSample (expectedChannel, i) && mismatches++ == 0)
            ADD_FAILURE() << "channel " << channel << " sample " << i << ": " << heard.getSample (channel, i)
                          << " instead of " << expected.getSample (expectedChannel, i);
    EXPECT_EQ (mismatches, 0) << "channel " << channel;
}

TEST (TrackChainPreviewPlayer, DeviceBlocksArePlayedInPiecesNoLongerThanTheProcessorsWerePreparedFor)
{
    for (const int deviceBlock : {128, 512, 2048, 3000})
    {
        PreviewFixture f;
        auto state = std::make_shared<test::InProcessProcessorState>();
        test::InProcessTestProcessor halve (state, 0.5f);
        // The reference render has a processor and state of its own, so longestBlock covers only
        // the blocks the player handed over.
        auto referenceState = std::make_shared<test::InProcessProcessorState>();
        test::InProcessTestProcessor reference (referenceState, 0.5f);

        // Declared after the fixture and the processors, so it is destroyed before the objects
        // whose addresses it was given.
        TrackChainPreviewPlayer player;
        ASSERT_TRUE (player.start (f.track, 1000, 21000, true, {&halve}, 2, 512));
        const auto heard = PreviewFixture::drive (player, 2, deviceBlock);
        EXPECT_FALSE (player.isPlaying());
        EXPECT_EQ (player.getPosition(), 21000);
        EXPECT_LE (state->longestBlock.load(), 512) << "device blocks of " << deviceBlock;

        const auto expected = f.offlineRender (1000, 21000, {&reference}, 2);
        // Device blocks are whole, so more is heard than the range holds: 20000 samples take 7
        // blocks of 3000, which is 21000. The samples past 20000 must be silence.
        ASSERT_GE (heard.getNumSamples(), expected.getNumSamples());
        for (int c = 0; c < 2; ++c)
        {
            expectSameSamples (heard, expected, c, c);
            EXPECT_EQ (heard.getMagnitude (c, 20000, heard.getNumSamples() - 20000), 0.0f) << "silence after the end";
        }
    }
}

TEST (TrackChainPreviewPlayer, AMonoTrackSoundsOnOutputZeroOnlyAndTheEndIsReported)
{
    PreviewFixture f (1);
    TrackChainPreviewPlayer player;
    int finished = 0;
    player.onFinished = [&] { ++finished; };

    ASSERT_TRUE (player.start (f.track, 0, 12000, true, {}, 1, 512));
    const auto heard = PreviewFixture::drive (player, 4, 512);
    const auto expected = f.offlineRender (0, 12000, {}, 1);
    expectSameSamples (heard, expected, 0, 0);
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ (heard.getMagnitude (c, 0, heard.getNumSamples()), 0.0f) << "output " << c;

    // The end is reported from a check on the message loop, which drive does not pump, so it has
    // to be waited for here.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return finished == 1; }));
    // Shows that nothing more comes: a few of the player's 20 ms checks find it told once.
    test::pumpMessagesFor (std::chrono::milliseconds (60));
    EXPECT_EQ (finished, 1);

    // A stop is no end of its own.
    ASSERT_TRUE (player.start (f.track, 0, 12000, true, {}, 1, 512));
    player.stop();
    // Shows that nothing comes within a few of those checks.
    test::pumpMessagesFor (std::chrono::milliseconds (60));
    EXPECT_EQ (finished, 1);
}

TEST (TrackChainPreviewPlayer, RefusesWhatItCannotPlay)
{
    PreviewFixture f;
    TrackChainPreviewPlayer player;
    // A missing track, an empty range (the end equals the start) and nine channels are each
    // refused, and the player stays idle.
    EXPECT_FALSE (player.start (nullptr, 0, 100, true, {}, 2, 512));
    EXPECT_FALSE (player.start (f.track, 100, 100, true, {}, 2, 512));
    EXPECT_FALSE (player.start (f.track, 0, 100, true, {}, 9, 512));
    EXPECT_FALSE (player.isPlaying());
}

TEST (TrackChainPreviewPlayer, TheTrackIsHeldWhileThePreviewPlaysEvenWhenEveryoneElseLetsGo)
{
    // Watches the track without owning it, so expired() tells when the last owner has let go.
    std::weak_ptr<AudioTrack> watched;
    TrackChainPreviewPlayer player;
    {
        PreviewFixture f;
        watched = f.track;
        ASSERT_TRUE (player.start (f.track, 0, 30000, true, {}, 2, 512));
    }
    ASSERT_FALSE (watched.expired()) << "the preview holds the track";

    // Blocks rendered from a track nobody else holds (AddressSanitizer watches).
    Buffer block (2, 512);
    for (int i = 0; i < 4; ++i)
        player.renderDeviceBlock (block.getArrayOfWritePointers(), 2, 512);
    // Each call overwrites block, so this looks at the fourth one, samples 1536 to 2047 of the
    // preview.
    EXPECT_GT (block.getMagnitude (0, 0, 512), 0.0f);

    player.stop();
    EXPECT_TRUE (watched.expired()) << "let go once stopped";
}

TEST (TrackChainPreviewPlayer, TheDeviceCallbackAllocatesNothing)
{
    if (! benchsupport::isCountingAvailable())
        GTEST_SKIP() << "allocation counting is not available in this build";

    PreviewFixture f;
    auto state = std::make_shared<test::InProcessProcessorState>();
    test::InProcessTestProcessor halve (state, 0.5f);
    TrackChainPreviewPlayer player;
    ASSERT_TRUE (player.start (f.track, 0, 30000, true, {&halve}, 2, 512));

    // Allocated before counting starts, as is all that start() sets up. Eight blocks of 2048 are
    // 16384 samples, short of the 30000 in the range, so playback does not reach its end while
    // counting.
    Buffer block (2, 2048);
    const auto before = benchsupport::allocationCount.load();
    benchsupport::countAllocations = true;
    for (int i = 0; i < 8; ++i)
        player.renderDeviceBlock (block.getArrayOfWritePointers(), 2, 2048);
    benchsupport::countAllocations = false;
    EXPECT_EQ (benchsupport::allocationCount.load() - before, 0);
}
} // namespace trackchainpreviewplayertest
