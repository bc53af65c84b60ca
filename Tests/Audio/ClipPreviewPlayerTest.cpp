#include "Audio/ClipPreviewPlayer.h"
#include "../Benchmarks/AllocationCounting.h"
#include "Audio/JackTestSupport.h"
#include "Audio/ReportingDevice.h"
#include "Audio/ThumbnailCache.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

/** Drives the player's device callback without a device. */
class ClipPreviewPlayerTestAccess
{
public:
    static void process (ClipPreviewPlayer& player, juce::AudioBuffer<float>& outputs)
    {
        process (player, outputs.getArrayOfWritePointers(), outputs.getNumChannels(), outputs.getNumSamples());
    }

    static void process (ClipPreviewPlayer& player, float* const* outputs, int numOutputs, int numSamples)
    {
        static_cast<juce::AudioIODeviceCallback&> (player).audioDeviceIOCallbackWithContext (
            nullptr, 0, outputs, numOutputs, numSamples, {});
    }

    static void deviceStopped (ClipPreviewPlayer& player)
    {
        static_cast<juce::AudioIODeviceCallback&> (player).audioDeviceStopped();
    }

    static void deviceAboutToStart (ClipPreviewPlayer& player, juce::AudioIODevice& device)
    {
        static_cast<juce::AudioIODeviceCallback&> (player).audioDeviceAboutToStart (&device);
    }

    /** A device callback in two halves, to act between them: the first clears the outputs
        and takes the range (empty when nothing plays), the second plays what it took and
        stores the playhead. */
    static std::optional<ClipPreviewPlayer::Block> beginCallback (ClipPreviewPlayer& player,
                                                                  juce::AudioBuffer<float>& outputs)
    {
        outputs.clear();
        ClipPreviewPlayer::Block block;
        return player.takeRange (block) ? std::optional (block) : std::nullopt;
    }

    static void endCallback (ClipPreviewPlayer& player, ClipPreviewPlayer::Block block,
                             juce::AudioBuffer<float>& outputs)
    {
        player.renderRange (block, outputs.getArrayOfWritePointers(), outputs.getNumChannels(),
                            outputs.getNumSamples());
        player.storePlayhead (block);
    }
};

namespace
{
using Access = ClipPreviewPlayerTestAccess;

/** Never 0, exact in a float WAV: the first non-zero captured sample marks the start. */
float previewSourceValue (int channel, juce::int64 sample)
{
    const auto v = 0.05f + (float) (sample % 1000) / 2000.0f;
    return channel == 0 ? v : -v;
}

/** A tone's peak on a channel: another on each. */
double toneLevel (int channel)
{
    return 0.5 / (channel + 1);
}

/** A tone (1 kHz unless said) at the file's rate, another level and phase on each channel. */
double toneAt (int channel, double fileSample, double fileRate, double hertz = 1000.0)
{
    return toneLevel (channel) *
           std::sin (juce::MathConstants<double>::twoPi * hertz * fileSample / fileRate + 0.3 + 1.7 * channel);
}

/** A clip over the whole of a float WAV file holding a tone. */
std::shared_ptr<AudioClip> writeToneClip (const test::TemporaryFolder& folder, int channels, int fileRate,
                                          juce::int64 length, double hertz)
{
    const auto wav = folder.getChildFile ("tone.wav");
    if (! test::writeFloatWavFile (wav, channels, length, (double) fileRate,
                                   [&] (int channel, juce::int64 i)
                                   { return (float) toneAt (channel, (double) i, (double) fileRate, hertz); }))
        return nullptr;
    return AudioClip::create (AudioFile::get (wav), 0, 0, length);
}

struct PreviewFixture
{
    test::TemporaryFolder folder;
    std::shared_ptr<AudioFile> stereo = open ("stereo.wav", 2, 60000);
    std::shared_ptr<AudioFile> mono = open ("mono.wav", 1, 60000);
    // 10000 samples of the file from file sample 2000.
    std::shared_ptr<AudioClip> clip = AudioClip::create (stereo, 2000, 500000, 510000);
    ClipPreviewPlayer player;

    std::shared_ptr<AudioFile> open (const juce::String& name, int channels, juce::int64 length)
    {
        const auto file = folder.getChildFile (name);
        if (! test::writeFloatWavFile (file, channels, length, 48000.0, previewSourceValue))
            return nullptr;
        return AudioFile::get (file);
    }

    /** One callback into a fresh buffer pre-filled with junk. */
    juce::AudioBuffer<float> playBlock (int numOutputs, int numSamples)
    {
        juce::AudioBuffer<float> out (numOutputs, numSamples);
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::fill (out.getWritePointer (c), 9.0f, numSamples);
        Access::process (player, out);
        return out;
    }
};

/** Expects out[c][offset + i] == source(c, fileStart + i) * gain for i in [0, count). */
void expectClipAudio (const juce::AudioBuffer<float>& out, int channels, int offset, juce::int64 fileStart, int count,
                      float gain = 1.0f)
{
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < count; ++i)
            ASSERT_EQ (out.getSample (c, offset + i), previewSourceValue (c, fileStart + i) * gain)
                << "channel " << c << " sample " << offset + i;
}
} // namespace

//==============================================================================
TEST (ClipPreviewPlayer, PlayRangeRefusesBadRangesAndChangesNothing)
{
    PreviewFixture f;
    ASSERT_NE (f.stereo, nullptr);
    EXPECT_FALSE (f.player.playRange (0, 100)) << "no clip";

    f.player.setClip (f.clip.get());
    ASSERT_TRUE (f.player.playRange (300, 400));
    f.player.stop();

    struct Range
    {
        int64_t start, end;
    };
    for (const auto r : {Range {0, 0}, Range {5, 3}, Range {-1, 10}, Range {-5, -1}, Range {10000, 10500}})
    {
        SCOPED_TRACE (testing::Message() << r.start << ".." << r.end);
        EXPECT_FALSE (f.player.playRange (r.start, r.end));
        EXPECT_FALSE (f.player.isPlaying());
        EXPECT_EQ (f.player.getPlayheadSample(), 300);
    }

    const auto empty = AudioClip::create (f.stereo, 0, 100, 100);
    f.player.setClip (empty.get());
    EXPECT_FALSE (f.player.playRange (0, 10)) << "a clip of length 0";
}

TEST (ClipPreviewPlayer, PlaysTheRangeFromTheClipsFileStartAndStopsAtItsEnd)
{
    PreviewFixture f;
    f.player.setClip (f.clip.get());
    ASSERT_TRUE (f.player.playRange (100, 700));
    EXPECT_TRUE (f.player.isPlaying());
    EXPECT_EQ (f.player.getPlayheadSample(), 100);

    auto out = f.playBlock (2, 512);
    expectClipAudio (out, 2, 0, 2100, 512);
    EXPECT_TRUE (f.player.isPlaying());
    EXPECT_EQ (f.player.getPlayheadSample(), 612);

    out = f.playBlock (2, 512);
    expectClipAudio (out, 2, 0, 2612, 88);
    EXPECT_EQ (out.getMagnitude (88, 512 - 88), 0.0f) << "silence after the range";
    EXPECT_FALSE (f.player.isPlaying());
    EXPECT_EQ (f.player.getPlayheadSample(), 700);

    out = f.playBlock (2, 512);
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f) << "an idle player outputs silence";
    EXPECT_EQ (f.player.getPlayheadSample(), 700);
}

TEST (ClipPreviewPlayer, AnEndBeyondTheClipPlaysToTheClipsEnd)
{
    PreviewFixture f;
    f.player.setClip (f.clip.get());
    ASSERT_TRUE (f.player.playRange (9800, 50000));

    const auto out = f.playBlock (2, 512);
    expectClipAudio (out, 2, 0, 2000 + 9800, 200);
    EXPECT_EQ (out.getMagnitude (200, 312), 0.0f);
    EXPECT_FALSE (f.player.isPlaying());
    EXPECT_EQ (f.player.getPlayheadSample(), 10000);
}

TEST (ClipPreviewPlayer, ALargeBlockIsReadInPiecesWithoutASeam)
{
    PreviewFixture f;
    f.player.setClip (f.clip.get());
    ASSERT_TRUE (f.player.playRange (0, 9000));
    ASSERT_EQ (ClipPreviewPlayer::maxReadSamples, 2048);

    // 4096 samples: two pieces of 2048, sample-exact across the seam.
    const auto out = f.playBlock (2, 4096);
    expectClipAudio (out, 2, 0, 2000, 4096);
    EXPECT_EQ (f.player.getPlayheadSample(), 4096);
    EXPECT_TRUE (f.player.isPlaying());
}

TEST (ClipPreviewPlayer, GainInDecibels)
{
    struct Case
    {
        float db;
        float linear;
    };
    for (const auto c :
         {Case {0.0f, 1.0f}, Case {-6.0f, std::pow (10.0f, -0.3f)}, Case {-100.0f, 0.0f}, Case {-120.0f, 0.0f}})
    {
        SCOPED_TRACE (c.db);
        PreviewFixture f;
        f.player.setClip (f.clip.get());
        f.player.setGainDb (c.db);
        ASSERT_TRUE (f.player.playRange (0, 1000));
        const auto out = f.playBlock (2, 512);
        expectClipAudio (out, 2, 0, 2000, 512, c.linear);
        if (c.linear == 0.0f)
            EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
    }
}

TEST (ClipPreviewPlayer, ChannelsBeyondTheClipOrTheDeviceStaySilent)
{
    PreviewFixture f;
    const auto monoClip = AudioClip::create (f.mono, 0, 0, 5000);
    f.player.setClip (monoClip.get());
    ASSERT_TRUE (f.player.playRange (0, 5000));
    auto out = f.playBlock (2, 256);
    expectClipAudio (out, 1, 0, 0, 256);
    EXPECT_EQ (out.getMagnitude (1, 0, 256), 0.0f) << "a mono clip sounds in the first output only";

    // A stereo clip on one output, and an absent output channel.
    f.player.setClip (f.clip.get());
    out = f.playBlock (1, 256);
    expectClipAudio (out, 1, 0, 2000 + 256, 256);

    juce::AudioBuffer<float> second (1, 256);
    second.clear();
    float* outputs[] = {nullptr, second.getWritePointer (0)};
    Access::process (f.player, outputs, 2, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (second.getSample (0, i), previewSourceValue (1, 2000 + 512 + i));
}

TEST (ClipPreviewPlayer, ClipChangesStopAndDeviceStops)
{
    PreviewFixture f;
    f.player.setClip (f.clip.get());
    ASSERT_TRUE (f.player.playRange (1000, 3000));
    f.playBlock (2, 100);

    // A new clip keeps the playhead, the range end and the playing state.
    const auto other = AudioClip::create (f.stereo, 30000, 0, 8000);
    f.player.setClip (other.get());
    EXPECT_TRUE (f.player.isPlaying());
    EXPECT_EQ (f.player.getPlayheadSample(), 1100);
    expectClipAudio (f.playBlock (2, 100), 2, 0, 31100, 100);

    // stop keeps the playhead.
    f.player.stop();
    EXPECT_FALSE (f.player.isPlaying());
    EXPECT_EQ (f.player.getPlayheadSample(), 1200);
    EXPECT_EQ (f.playBlock (2, 100).getMagnitude (0, 100), 0.0f);

    // The device stopping stops the preview.
    ASSERT_TRUE (f.player.playRange (0, 500));
    Access::deviceStopped (f.player);
    EXPECT_FALSE (f.player.isPlaying());

    // No clip: stopped, playhead 0.
    ASSERT_TRUE (f.player.playRange (200, 500));
    f.player.setClip (nullptr);
    EXPECT_FALSE (f.player.isPlaying());
    EXPECT_EQ (f.player.getPlayheadSample(), 0);
    EXPECT_FALSE (f.player.playRange (0, 10));
    EXPECT_EQ (f.playBlock (2, 100).getMagnitude (0, 100), 0.0f);
}

TEST (ClipPreviewPlayer, ACallbackInProgressDoesNotOverwriteANewRange)
{
    PreviewFixture f;
    f.player.setClip (f.clip.get());
    ASSERT_TRUE (f.player.playRange (0, 3000));

    // A device callback that took its range before the new range came, and plays it after.
    juce::AudioBuffer<float> out (2, 4096);
    const auto taken = Access::beginCallback (f.player, out);
    ASSERT_TRUE (taken.has_value());
    ASSERT_TRUE (f.player.playRange (10, 20));
    Access::endCallback (f.player, *taken, out);

    // The earlier callback played the range it had taken, to its end, on both channels...
    expectClipAudio (out, 2, 0, 2000, 3000);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (out.getMagnitude (c, 3000, 4096 - 3000), 0.0f) << "channel " << c;
    // ...and left the new range's playhead and playing state as playRange set them.
    EXPECT_TRUE (f.player.isPlaying());
    EXPECT_EQ (f.player.getPlayheadSample(), 10) << "the old callback wrote its playhead back";

    // The next callback plays the new range.
    const auto next = f.playBlock (2, 100);
    expectClipAudio (next, 2, 0, 2000 + 10, 10);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (next.getMagnitude (c, 10, 90), 0.0f) << "channel " << c;
    EXPECT_FALSE (f.player.isPlaying());
    EXPECT_EQ (f.player.getPlayheadSample(), 20);
}

TEST (ClipPreviewPlayer, AFileAtAnotherRateThanTheDeviceIsResampledToItsOwnSpeed)
{
    struct Case
    {
        int fileRate, deviceRate;
    };
    for (const auto c : {Case {44100, 48000}, Case {48000, 44100}, Case {96000, 48000}, Case {22050, 48000}})
    {
        SCOPED_TRACE (testing::Message() << c.fileRate << " Hz on " << c.deviceRate << " Hz");
        test::TemporaryFolder folder;
        const auto wav = folder.getChildFile ("tone.wav");
        const auto fileRate = (double) c.fileRate;
        ASSERT_TRUE (test::writeFloatWavFile (wav, 2, 2 * c.fileRate, fileRate,
                                              [&] (int channel, juce::int64 i)
                                              { return (float) toneAt (channel, (double) i, fileRate); }));
        // The clip starts 1000 samples into the file: positions are the clip's, in the file's samples.
        const auto clip = AudioClip::create (AudioFile::get (wav), 1000, 0, 2 * c.fileRate - 1000);
        ClipPreviewPlayer player;
        audiotest::ReportingDevice device ((double) c.deviceRate);
        Access::deviceAboutToStart (player, device);
        player.setClip (clip.get());

        // A range from A, replaced after three blocks by a range from B: each sounds from its
        // own first sample on, at the file's speed.
        const juce::int64 a = 2000, b = 30000, bEnd = b + c.fileRate / 4;
        const auto ratio = fileRate / c.deviceRate;
        const auto expectedLength = (int) (((bEnd - b) * c.deviceRate + c.fileRate - 1) / c.fileRate);
        constexpr int block = 512;
        const int numBlocks = 3 + expectedLength / block + 2;
        juce::AudioBuffer<float> out (2, numBlocks * block);
        out.clear();
        std::vector<juce::int64> playheads (numBlocks, -1);
        ASSERT_TRUE (player.playRange (a, a + 100000));
        for (int i = 0; i < numBlocks; ++i)
        {
            if (i == 3)
                player.playRange (b, bEnd);
            float* outputs[] = {out.getWritePointer (0, i * block), out.getWritePointer (1, i * block)};
            Access::process (player, outputs, 2, block);
            playheads[(size_t) i] = player.getPlayheadSample();
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            int mismatches = 0;
            const auto expectNear = [&] (int index, double filePosition)
            {
                const auto expected = toneAt (ch, 1000.0 + filePosition, fileRate);
                if (std::abs (out.getSample (ch, index) - expected) > 1.0e-4 && mismatches++ == 0)
                    ADD_FAILURE() << "channel " << ch << " output " << index << ": " << out.getSample (ch, index)
                                  << ", not " << expected;
            };
            for (int k = 0; k < 3 * block; ++k)
                expectNear (k, (double) a + k * ratio);
            for (int k = 0; k < expectedLength; ++k)
                expectNear (3 * block + k, (double) b + k * ratio);
            EXPECT_EQ (mismatches, 0) << "channel " << ch;
            EXPECT_EQ (out.getMagnitude (ch, 3 * block + expectedLength, (numBlocks - 3) * block - expectedLength),
                       0.0f)
                << "channel " << ch << ": silence after the range";
        }

        // The playhead is the file sample being heard.
        EXPECT_EQ (playheads[0], a + (juce::int64) (block * ratio));
        EXPECT_EQ (playheads[3], b + (juce::int64) (block * ratio));
        EXPECT_EQ (playheads.back(), bEnd);
        EXPECT_FALSE (player.isPlaying());
    }
}

TEST (ClipPreviewPlayer, AFileAboveTheDevicesRateKeepsItsBandAndLosesWhatWouldFoldBack)
{
    // A tone above the device's half rate would come back below it, at the device's rate
    // minus the tone (or its multiple's): what plays of it is measured against the tone. A
    // tone in the band plays where the file's clock puts it, at its level.
    struct Case
    {
        int fileRate, deviceRate, channels;
        double hertz;
        bool kept;
        juce::int64 start;
    };
    const Case cases[] = {
        {96000, 48000, 2, 30000.0, false, 20000},  // would come back at 18 kHz
        {96000, 48000, 2, 24500.0, false, 20000},  // just above the half rate: 23.5 kHz
        {192000, 44100, 6, 30000.0, false, 20000}, // 14.1 kHz
        {192000, 44100, 2, 60000.0, false, 20000}, // 15.9 kHz
        {96000, 44100, 2, 40000.0, false, 0},      // 4.1 kHz, from the file's first sample
        {96000, 48000, 2, 1000.0, true, 20000},    // in the band
        {96000, 48000, 2, 15000.0, true, 20000},   // in the band
        {192000, 44100, 6, 15000.0, true, 20000},  // in the band
        {192000, 44100, 2, 19500.0, true, 20000},  // near the top of the band
        {96000, 44100, 2, 1000.0, true, 0},        // in the band, from the file's first sample
        {384000, 8000, 2, 5000.0, false, 20000},   // 3 kHz, through the longest filter, read in parts
        {384000, 8000, 2, 1000.0, true, 20000},    // in its narrower band
    };
    // What comes back of a tone, below the tone (dB).
    constexpr double rejectionDb = 90.0;
    // Largest difference from the tone in the band, against its peak.
    constexpr double keptTolerance = 2.0e-4;

    for (const auto c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fileRate << " Hz on " << c.deviceRate << " Hz, " << c.hertz << " Hz, "
                                         << c.channels << " channels, from " << c.start);
        constexpr int block = 512, numBlocks = 24;
        const auto ratio = (double) c.fileRate / c.deviceRate;
        // What the blocks play, and what the filter reads beyond it.
        const auto length = c.start + (juce::int64) (ratio * numBlocks * block) + 4096;
        test::TemporaryFolder folder;
        const auto clip = writeToneClip (folder, c.channels, c.fileRate, length, c.hertz);
        ASSERT_NE (clip, nullptr);
        ClipPreviewPlayer player;
        audiotest::ReportingDevice device ((double) c.deviceRate);
        Access::deviceAboutToStart (player, device);
        player.setClip (clip.get());
        ASSERT_TRUE (player.playRange (c.start, clip->getClipLength()));

        juce::AudioBuffer<float> out (c.channels, numBlocks * block);
        for (int i = 0; i < numBlocks; ++i)
        {
            juce::AudioBuffer<float> part (out.getArrayOfWritePointers(), c.channels, i * block, block);
            Access::process (player, part);
        }
        ASSERT_TRUE (player.isPlaying());

        // From the file's first sample, the tone's sudden start rings through the filters.
        const int settled = c.start == 0 ? 400 : 0;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            SCOPED_TRACE (testing::Message() << "channel " << ch);
            const auto level = toneLevel (ch);
            if (! c.kept)
            {
                const auto rms = out.getRMSLevel (ch, settled, out.getNumSamples() - settled);
                const auto db = juce::Decibels::gainToDecibels (rms / (level / std::sqrt (2.0)), -200.0);
                EXPECT_LE (db, -rejectionDb);
                continue;
            }
            double worst = 0.0;
            for (int k = settled; k < out.getNumSamples(); ++k)
                worst = std::max (worst, std::abs (out.getSample (ch, k) -
                                                   toneAt (ch, (double) c.start + k * ratio, c.fileRate, c.hertz)));
            EXPECT_LE (worst / level, keptTolerance);
        }
    }
}

TEST (ClipPreviewPlayer, TheDeviceCallbackAllocatesAndFreesNothingAtAnyRate)
{
    if (! benchsupport::isCountingAvailable())
        GTEST_SKIP() << "this build cannot count allocations (no sanitizer hooks, no replaced allocator)";

    // Every way the callback plays: sample for sample, up, and down by a small and a large
    // ratio with more channels than the device has outputs; each with a first range, a new
    // range and a new clip, which start the resampler and its filter anew.
    struct Case
    {
        int fileRate, otherFileRate, deviceRate, channels;
    };
    for (const auto c : {Case {48000, 48000, 48000, 2}, Case {44100, 22050, 48000, 2}, Case {96000, 88200, 48000, 2},
                         Case {192000, 96000, 44100, 6}})
    {
        SCOPED_TRACE (testing::Message() << c.fileRate << " Hz on " << c.deviceRate << " Hz, " << c.channels
                                         << " channels");
        test::TemporaryFolder folder, otherFolder;
        const auto clip = writeToneClip (folder, c.channels, c.fileRate, c.fileRate, 1000.0);
        const auto other = writeToneClip (otherFolder, c.channels, c.otherFileRate, c.otherFileRate, 1000.0);
        ASSERT_TRUE (clip != nullptr && other != nullptr);
        ClipPreviewPlayer player;
        audiotest::ReportingDevice device ((double) c.deviceRate);
        Access::deviceAboutToStart (player, device);
        player.setClip (clip.get());
        ASSERT_TRUE (player.playRange (0, clip->getClipLength()));
        juce::AudioBuffer<float> out (2, 512);

        bool watching = false;
        juce::int64 allocations = -1, frees = -1;
        std::thread deviceThread (
            [&]
            {
                const benchsupport::ScopedThreadWatch watch;
                watching = watch.isWatching();
                const auto allocationsBefore = benchsupport::allocationCount.load();
                const auto freesBefore = benchsupport::freeCount.load();
                for (int i = 0; i < 12; ++i)
                {
                    if (i == 4)
                        player.playRange (5000, clip->getClipLength());
                    if (i == 8)
                        player.setClip (other.get());
                    Access::process (player, out);
                }
                allocations = benchsupport::allocationCount.load() - allocationsBefore;
                frees = benchsupport::freeCount.load() - freesBefore;
            });
        deviceThread.join();

        if (! watching)
            GTEST_SKIP() << "no thread could be watched: every slot of the allocation counter was taken";
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0);
        EXPECT_GT (out.getMagnitude (0, 512), 0.1f) << "the last block played the new clip";
    }
}

//==============================================================================
TEST (ClipPreviewPlayer, PlaysThroughTheJackDeviceSampleExactly)
{
    if (! test::jackServerAvailable())
        GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";

    constexpr int rangeStart = 1000;
    constexpr int rangeLength = 24000;

    test::JackCaptureClient capture (2, 48000 * 10);
    ASSERT_TRUE (capture.getError().isEmpty()) << capture.getError();

    // Before the fixture, whose player detaches from it when a test that ends early
    // destroys it.
    juce::AudioDeviceManager manager;
    PreviewFixture f;
    ASSERT_EQ (test::openJackOutputDevice (manager, 2, 48000.0, 512), juce::String());
    ASSERT_EQ (capture.connectToOutputsOf (test::juceJackClientName), juce::String());

    f.player.attachToDeviceManager (manager);
    f.player.attachToDeviceManager (manager); // already attached: nothing changes
    const auto longClip = AudioClip::create (f.stereo, 2000, 0, 50000);
    f.player.setClip (longClip.get());
    ASSERT_TRUE (f.player.playRange (rangeStart, rangeStart + rangeLength));

    ASSERT_TRUE (test::waitWithoutMessages ([&] { return ! f.player.isPlaying(); }, 20s)) << "the range never ended";
    EXPECT_EQ (f.player.getPlayheadSample(), rangeStart + rangeLength);
    ASSERT_TRUE (capture.waitForRecordedSamples (capture.getNumRecordedSamples() + 4 * 512, 10s));

    f.player.detachFromDeviceManager();
    manager.closeAudioDevice();
    capture.stop();

    ASSERT_FALSE (capture.hasOverflowed());
    const auto recording = capture.getRecording();
    int start = -1;
    for (int i = 0; i < recording.getNumSamples() && start < 0; ++i)
        if (recording.getSample (0, i) != 0.0f)
            start = i;
    ASSERT_GE (start, 0) << "the capture heard nothing";
    ASSERT_LE (start + rangeLength + 512, recording.getNumSamples());

    for (int c = 0; c < 2; ++c)
    {
        int mismatches = 0;
        for (int i = 0; i < rangeLength; ++i)
            if (recording.getSample (c, start + i) != previewSourceValue (c, 2000 + rangeStart + i) &&
                mismatches++ == 0)
                ADD_FAILURE() << "channel " << c << " sample " << i << " (xruns: " << capture.getXrunCount() << ")";
        EXPECT_EQ (mismatches, 0) << "channel " << c;
        EXPECT_EQ (recording.getMagnitude (c, start + rangeLength, 512), 0.0f) << "silence after the range";
    }
}

//==============================================================================
TEST (ThumbnailCache, OneProcessWideInstanceWithTheBasicFormats)
{
    auto& cache = ThumbnailCache::get();
    EXPECT_EQ (&cache, &ThumbnailCache::get());
    EXPECT_EQ (ThumbnailCache::getSamplesPerThumbSample(), 10);
    EXPECT_NE (cache.getFormatManager().findFormatForFileExtension ("wav"), nullptr);
    EXPECT_NE (cache.getFormatManager().findFormatForFileExtension ("flac"), nullptr);
}
