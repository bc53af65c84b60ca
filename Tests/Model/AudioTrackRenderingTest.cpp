#include "Automation/VolumeDbCurve.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/ClipCrossfadeContext.h"
#include "Model/SequentialAudioFileReads.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace
{
using Buffer = juce::AudioBuffer<float>;
using ClipPtr = std::shared_ptr<AudioClip>;

// Exactly representable in a float WAV, distinct per sample and per channel: channel c
// holds (i % 4096 + 1) / 4096 scaled by 1, -1/2, 1/4, ... so a channel mix-up shows.
float renderedRampValue (int channel, juce::int64 sample)
{
    const auto v = (float) (sample % 4096 + 1) / 4096.0f;
    return v * std::ldexp (channel % 2 == 0 ? 1.0f : -1.0f, -channel);
}

/** The renderer as its rules read, sample by sample, with nothing shared with the real one
    but the gain function: context by a linear search, a fresh buffer per clip, gains at
    0, 25, 50, ... and n - 1 ramped by a running value, one fused multiply-add per sample. */
Buffer referenceRender (const AudioTrack& track, int64_t blockStart, int numChannels, int numSamples,
                        bool applyClipGain)
{
    Buffer out (numChannels, numSamples);
    out.clear();

    for (const auto& clip : track.getClips())
    {
        if (clip == nullptr)
            continue;

        const auto context = ClipCrossfadeContext::find (track.getCrossfades(), clip->getId());
        auto from = clip->getSessionStartSample();
        auto to = clip->getSessionEndSample();
        if (context.incoming != nullptr)
            from = std::min (from, context.incoming->getStartSample());
        if (context.outgoing != nullptr)
            to = std::max (to, context.outgoing->getEndSample());

        const auto first = std::max<int64_t> (from, blockStart);
        const auto last = std::min<int64_t> (to, blockStart + numSamples);
        if (last <= first)
            continue;

        const auto n = (int) (last - first);
        Buffer source;
        clip->readInto (source, first - clip->getSessionStartSample(), n);
        if (source.getNumChannels() == 0)
            continue;

        const auto g = [&] (int i) { return evaluateClipRenderGain (*clip, context, first + i, applyClipGain); };
        std::vector<float> gains ((size_t) n);
        for (int i = 0; i < n - 1; i += 25)
        {
            const auto j = std::min (i + 25, n - 1);
            const auto gi = g (i);
            const auto step = (g (j) - gi) / (float) (j - i);
            auto running = gi;
            for (int k = i; k < j; ++k)
            {
                gains[(size_t) k] = running;
                running += step;
            }
        }
        gains[(size_t) n - 1] = g (n - 1);

        const auto outputs = source.getNumChannels() == 1 ? 1 : numChannels;
        for (int c = 0; c < outputs; ++c)
            for (int k = 0; k < n; ++k)
            {
                auto& o = out.getWritePointer (c)[first - blockStart + k];
                o = std::fma (source.getSample (std::min (c, source.getNumChannels() - 1), k), gains[(size_t) k], o);
            }
    }

    return out;
}

::testing::AssertionResult buffersEqual (const Buffer& actual, const Buffer& expected)
{
    if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
        return ::testing::AssertionFailure() << "size differs";

    for (int c = 0; c < actual.getNumChannels(); ++c)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            if (std::bit_cast<uint32_t> (actual.getSample (c, i)) !=
                std::bit_cast<uint32_t> (expected.getSample (c, i)))
                return ::testing::AssertionFailure()
                       << "channel " << c << " sample " << i << ": " << actual.getSample (c, i) << " expected "
                       << expected.getSample (c, i);
    return ::testing::AssertionSuccess();
}

bool isSilent (const Buffer& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (c, i) != 0.0f)
                return false;
    return true;
}

class AudioTrackRendering : public ::testing::Test
{
protected:
    std::shared_ptr<AudioFile> makeFile (const juce::String& name, int channels, juce::int64 length,
                                         std::function<float (int, juce::int64)> valueAt)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::writeFloatWavFile (file, channels, length, 48000.0, valueAt));
        auto audioFile = AudioFile::get (file);
        EXPECT_NE (audioFile, nullptr);
        return audioFile;
    }

    std::shared_ptr<AudioFile> makeDcFile (const juce::String& name, int channels, float value,
                                           juce::int64 length = 48000)
    {
        return makeFile (name, channels, length, [value] (int, juce::int64) { return value; });
    }

    std::shared_ptr<AudioFile> makeRampFile (const juce::String& name, int channels, juce::int64 length = 48000)
    {
        return makeFile (name, channels, length, renderedRampValue);
    }

    static Buffer render (const AudioTrack& track, juce::int64 blockStart, int channels, int samples,
                          bool applyClipGain = true)
    {
        Buffer out (channels, samples);
        Buffer scratch;
        track.renderInto (out, scratch, blockStart, applyClipGain);
        return out;
    }

    /** Two clips meeting at 1000 with a crossfade of half length 100, each with 1000
        samples of handle on both sides in its own file. */
    std::pair<ClipPtr, ClipPtr> addCrossfadedPair (AudioTrack& track, FadeCurveType curve, float leftValue,
                                                   float rightValue)
    {
        auto left = AudioClip::create (makeDcFile ("left.wav", 1, leftValue, 4000), 1000, 0, 1000);
        auto right = AudioClip::create (makeDcFile ("right.wav", 1, rightValue, 4000), 1000, 1000, 2000);
        track.replaceClips ({left, right});
        EXPECT_TRUE (
            track.addOrUpdateCrossfade (TrackCrossfade (left->getId(), right->getId(), 1000, 100, curve, 2.0f)));
        EXPECT_EQ (track.getCrossfades().size(), 1u);
        return {left, right};
    }

    test::TemporaryFolder folder;
};

//==============================================================================
TEST_F (AudioTrackRendering, StereoDcClipAddsExactlyItsValueToBothChannels)
{
    AudioTrack track ("Audio");
    track.replaceClips ({AudioClip::create (makeDcFile ("dc.wav", 2, 0.5f), 0, 0, 48000)});

    const auto out = render (track, 0, 2, 512);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out.getSample (c, i), 0.5f) << "channel " << c << " sample " << i;
}

TEST_F (AudioTrackRendering, FadeInIsEvaluatedEvery25SamplesWithLinearRampsBetween)
{
    const auto file = makeDcFile ("dc.wav", 1, 0.5f);

    for (const auto curve : {FadeCurveType::Linear, FadeCurveType::ExponentialIn, FadeCurveType::ExponentialOut,
                             FadeCurveType::ConstantPower})
    {
        SCOPED_TRACE (FadeCurveTypeToToken (curve));
        auto clip = AudioClip::create (file, 0, 0, 48000);
        clip->setFadeInLength (100, curve, 3.0f);
        AudioTrack track ("Audio");
        track.replaceClips ({clip});

        const auto out = render (track, 0, 1, 512);

        // The gain written out by hand: the curve at every 25th sample, ramps between.
        const auto g = [curve] (int i) { return i < 100 ? fadeRisingGain (curve, (float) i / 100.0f, 3.0f) : 1.0f; };
        for (int i = 0; i < 128; ++i)
        {
            const auto key = i - i % 25;
            const auto step = (g (key + 25) - g (key)) / 25.0f;
            auto gain = g (key);
            for (int k = key; k < i; ++k)
                gain += step;

            ASSERT_EQ (out.getSample (0, i), std::fma (0.5f, gain, 0.0f)) << "sample " << i;
        }

        EXPECT_EQ (out.getSample (0, 0), 0.0f);
        EXPECT_EQ (out.getSample (0, 50), 0.5f * fadeRisingGain (curve, 0.5f, 3.0f));
        for (int i = 100; i < 512; ++i)
            ASSERT_EQ (out.getSample (0, i), 0.5f) << "sample " << i;
    }
}

TEST_F (AudioTrackRendering, LinearCrossfadeWeighsBothClipsAcrossItsRegion)
{
    AudioTrack track ("Audio");
    addCrossfadedPair (track, FadeCurveType::Linear, 0.5f, 0.25f);

    // From 900 the region's samples 950 and 1050 fall on evaluated offsets.
    const auto out = render (track, 900, 1, 512);

    EXPECT_EQ (out.getSample (0, 0), 0.5f);                           // left alone, right at 0
    EXPECT_EQ (out.getSample (0, 50), 0.5f * 0.75f + 0.25f * 0.25f);  // at 950: x 0.75 and 0.25
    EXPECT_EQ (out.getSample (0, 150), 0.5f * 0.25f + 0.25f * 0.75f); // at 1050: left past its end
    for (int i = 200; i < 512; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.25f) << "sample " << i; // after the region: right alone

    EXPECT_TRUE (buffersEqual (out, referenceRender (track, 900, 1, 512, true)));
}

TEST_F (AudioTrackRendering, CrossfadeCurvesMatchTheReferenceAtAnyBlockAlignment)
{
    for (const auto curve : {FadeCurveType::Linear, FadeCurveType::ExponentialIn, FadeCurveType::ExponentialOut,
                             FadeCurveType::ConstantPower})
    {
        SCOPED_TRACE (FadeCurveTypeToToken (curve));
        AudioTrack track ("Audio");
        addCrossfadedPair (track, curve, 0.75f, -0.5f);

        for (const juce::int64 blockStart : {0, 517, 899, 900, 950, 1000, 1099})
            ASSERT_TRUE (
                buffersEqual (render (track, blockStart, 2, 256), referenceRender (track, blockStart, 2, 256, true)))
                << "block " << blockStart;
    }
}

// A crossfade hides its cut: over the part of the region outside its own range a clip keeps
// the clip gain of its nearest end, so the level moves at the cut only as the crossfade
// moves it. The envelopes hold what a split, a drag of the whole clip's gain and a head trim
// leave: the left clip's curve back at 0 dB one sample after its end, the right clip's
// curve at 0 dB before its start.
TEST_F (AudioTrackRendering, ClipGainHoldsAtEachEndAcrossTheCrossfadeRegion)
{
    const auto v = [] (float db) { return VolumeDbCurve::dbToNormalized (db); };

    for (const auto curve : {FadeCurveType::Linear, FadeCurveType::ConstantPower})
    {
        SCOPED_TRACE (FadeCurveTypeToToken (curve));
        AudioTrack track ("Audio");
        const auto [left, right] = addCrossfadedPair (track, curve, 0.5f, 0.25f);

        ClipGainEnvelope leftGain;
        leftGain.setInternalPoints ({{0, v (-12.0f)}, {800, v (-28.0f)}, {999, v (-28.0f)}, {1000, v (0.0f)}});
        left->setClipGainEnvelope (leftGain);
        ClipGainEnvelope rightGain;
        rightGain.setInternalPoints ({{-100, v (0.0f)}, {0, v (-9.0f)}, {200, v (-9.0f)}, {999, v (-3.0f)}});
        right->setClipGainEnvelope (rightGain);

        const auto leftEnd = left->getClipGainLinearAtSessionSample (999);
        const auto rightStart = right->getClipGainLinearAtSessionSample (1000);
        ASSERT_NEAR (leftEnd, std::pow (10.0f, -28.0f / 20.0f), 1e-6f);
        ASSERT_NEAR (rightStart, std::pow (10.0f, -9.0f / 20.0f), 1e-6f);

        // Region [900, 1100): evaluated every 25 samples from 900, the cut 1000 among them,
        // ramps between; each clip at its end's gain on both sides of the cut.
        const auto side = [curve] (int64_t s, bool rising)
        {
            const auto x = (float) (s - 900) / 200.0f;
            return rising ? fadeRisingGain (curve, x, 2.0f) : fadeFallingGain (curve, x, 2.0f);
        };
        const auto ramped = [] (int i, auto&& g)
        {
            const auto key = i - i % 25;
            const auto step = (g (key + 25) - g (key)) / 25.0f;
            auto gain = g (key);
            for (int k = key; k < i; ++k)
                gain += step;
            return gain;
        };
        const auto expected = [&] (int i)
        {
            const auto leftGainAt = ramped (i, [&] (int k) { return leftEnd * side (900 + k, false); });
            const auto rightGainAt = ramped (i, [&] (int k) { return rightStart * side (900 + k, true); });
            return 0.5f * leftGainAt + 0.25f * rightGainAt;
        };

        const auto out = render (track, 900, 2, 256);
        for (int i = 50; i <= 150; ++i) // 950 to 1050: a whole gain step either side of the cut
            ASSERT_NEAR (out.getSample (0, i), expected (i), 1e-6f) << "sample " << 900 + i;
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (out.getSample (1, i), 0.0f) << "a mono pair feeds channel 0 only";

        // At the cut the level takes one step of the crossfade's ramp, nothing more.
        const auto stepAtCut = std::abs (out.getSample (0, 100) - out.getSample (0, 99));
        const auto stepBefore = std::abs (out.getSample (0, 99) - out.getSample (0, 98));
        EXPECT_LT (stepAtCut, 2.0f * stepBefore + 1e-6f) << "a jump at the cut";

        // Without the clip-gain flag both clips play at unity over the whole region.
        const auto plain = render (track, 900, 1, 256, false);
        for (int i = 50; i <= 150; ++i)
            ASSERT_NEAR (plain.getSample (0, i),
                         0.5f * ramped (i, [&] (int k) { return side (900 + k, false); }) +
                             0.25f * ramped (i, [&] (int k) { return side (900 + k, true); }),
                         1e-6f)
                << "sample " << 900 + i;
    }
}

TEST (ClipRenderGain, OutsideItsRangeAClipKeepsTheClipGainOfItsNearestEndInsideItsCrossfades)
{
    const auto v = [] (float db) { return VolumeDbCurve::dbToNormalized (db); };
    auto clip = AudioClip::create (nullptr, 0, 1000, 2000);
    ClipGainEnvelope gain;
    gain.setInternalPoints ({{-50, v (0.0f)}, {0, v (-6.0f)}, {999, v (-20.0f)}, {1000, v (0.0f)}});
    clip->setClipGainEnvelope (gain);
    const auto atStart = clip->getClipGainLinearAtSessionSample (1000);
    const auto atEnd = clip->getClipGainLinearAtSessionSample (1999);

    const TrackCrossfade incoming ("a", clip->getId(), 1000, 100, FadeCurveType::Linear, 2.0f);
    const TrackCrossfade outgoing (clip->getId(), "b", 2000, 100, FadeCurveType::Linear, 2.0f);
    const ClipCrossfadeContext context {&incoming, &outgoing};

    // The crossfades' sides: rising over [900, 1100), falling over [1900, 2100).
    const struct
    {
        int64_t sample;
        float side;
    } cases[] = {
        {900, 0.0f},
        {950, 0.25f}, // before the start: the start's gain, held
        {999, 99.0f / 200.0f},
        {1000, 0.5f},            // the clip's first sample
        {1999, 101.0f / 200.0f}, // its last
        {2000, 0.5f},            // after the end: the end's gain, held
        {2050, 0.25f},
        {2099, 1.0f / 200.0f},
    };
    for (const auto& c : cases)
    {
        const auto clipGain = c.sample < 1500 ? atStart : atEnd;
        EXPECT_NEAR (evaluateClipRenderGain (*clip, context, c.sample, true), clipGain * c.side, 1e-6f) << c.sample;
        EXPECT_NEAR (evaluateClipRenderGain (*clip, context, c.sample, false), c.side, 1e-6f)
            << c.sample << " no clip gain";
    }

    // Held inside a crossfade only: the renderer plays a clip nowhere else outside its range.
    const ClipCrossfadeContext none;
    EXPECT_EQ (evaluateClipRenderGain (*clip, none, 999, true), 1.0f);
    EXPECT_EQ (evaluateClipRenderGain (*clip, none, 2000, true), 1.0f);
}

TEST_F (AudioTrackRendering, ChannelMapping)
{
    AudioTrack track ("Audio");

    // A mono clip feeds the first output channel only.
    track.replaceClips ({AudioClip::create (makeRampFile ("mono.wav", 1), 0, 0, 48000)});
    auto out = render (track, 100, 2, 512);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (out.getSample (0, i), renderedRampValue (0, 100 + i));
        ASSERT_EQ (out.getSample (1, i), 0.0f);
    }

    // A stereo clip into six channels: the second source channel feeds channels 2 to 5.
    track.replaceClips ({AudioClip::create (makeRampFile ("stereo.wav", 2), 0, 0, 48000)});
    out = render (track, 100, 6, 512);
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out.getSample (c, i), renderedRampValue (std::min (c, 1), 100 + i)) << "channel " << c;

    // And into a single channel: only the first source channel.
    out = render (track, 100, 1, 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (out.getSample (0, i), renderedRampValue (0, 100 + i));
}

TEST_F (AudioTrackRendering, BlocksOutsideTheClipAddNothingAndKeepTheClearMark)
{
    AudioTrack track ("Audio");
    track.replaceClips ({AudioClip::create (makeDcFile ("dc.wav", 2, 0.5f), 0, 1000, 2000)});

    for (const juce::int64 blockStart : {0, 488, 2000, 5000})
    {
        Buffer out (2, 512);
        out.clear();
        Buffer scratch;
        track.renderInto (out, scratch, blockStart, true);
        EXPECT_TRUE (out.hasBeenCleared()) << "block " << blockStart;
        EXPECT_TRUE (isSilent (out)) << "block " << blockStart;
    }

    // A block that only touches the clip's first sample adds exactly that sample.
    const auto out = render (track, 489, 2, 512);
    EXPECT_FALSE (out.hasBeenCleared());
    EXPECT_EQ (out.getSample (0, 511), 0.5f);
    EXPECT_EQ (out.getSample (1, 510), 0.0f);
}

TEST_F (AudioTrackRendering, OutputIsClearedFirstUnlessAlreadyMarkedClear)
{
    AudioTrack track ("Audio");
    track.replaceClips ({AudioClip::create (makeDcFile ("dc.wav", 1, 0.5f), 0, 0, 100)});

    Buffer out (2, 256);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 9.0f, 256);

    Buffer scratch;
    track.renderInto (out, scratch, 0, true);
    EXPECT_EQ (out.getSample (0, 0), 0.5f);
    EXPECT_EQ (out.getSample (0, 100), 0.0f);
    EXPECT_EQ (out.getSample (1, 0), 0.0f);
}

TEST_F (AudioTrackRendering, ClipGain)
{
    const auto file = makeDcFile ("dc.wav", 1, 0.5f);
    auto clip = AudioClip::create (file, 0, 0, 48000);
    AudioTrack track ("Audio");
    track.replaceClips ({clip});

    // A constant -6.0206 dB halves the signal.
    ClipGainEnvelope halving;
    const auto minus6 = VolumeDbCurve::dbToNormalized (-6.0206f);
    halving.setInternalPoints ({{0, minus6}, {47999, minus6}});
    clip->setClipGainEnvelope (halving);

    auto out = render (track, 1000, 1, 512);
    const auto linear = clip->getClipGainLinearAtSessionSample (1000);
    EXPECT_NEAR (linear, 0.5f, 2e-6f);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.5f * linear);

    // Without the flag the clip renders as if its envelope were neutral.
    out = render (track, 1000, 1, 512, false);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.5f);

    // A curve that moves, also where it is flat for a while, matches the reference.
    ClipGainEnvelope curve;
    curve.setInternalPoints ({{0, 0.2f}, {300, 0.2f}, {700, 0.9f}, {900, 0.9f}, {1200, 0.0f}, {1500, 0.7777778f}});
    clip->setClipGainEnvelope (curve);
    for (const juce::int64 blockStart : {0, 100, 290, 650, 1190, 1450, 2000})
        for (const bool apply : {true, false})
            ASSERT_TRUE (buffersEqual (render (track, blockStart, 1, 512, apply),
                                       referenceRender (track, blockStart, 1, 512, apply)))
                << "block " << blockStart << " apply " << apply;
}

TEST_F (AudioTrackRendering, BusyLockRendersSilenceOnTheRenderPathOnly)
{
    AudioTrack track ("Audio");
    track.replaceClips ({AudioClip::create (makeDcFile ("dc.wav", 2, 0.5f), 0, 0, 48000)});

    Buffer out (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 9.0f, 512);
    Buffer scratch;

    {
        // An editor holds the lock: the block is silent, not stale.
        const juce::SpinLock::ScopedLockType editing (track.getClipsLock());
        track.renderInto (out, scratch, 0, true);
        EXPECT_TRUE (isSilent (out));
    }

    // Released again, also by the silent render.
    track.renderInto (out, scratch, 0, true);
    EXPECT_EQ (out.getSample (1, 511), 0.5f);
    EXPECT_TRUE (track.getClipsLock().tryEnter());
    track.getClipsLock().exit();
}

TEST_F (AudioTrackRendering, OfflineFormWaitsForTheLockInsteadOfSkipping)
{
    AudioTrack track ("Audio");
    track.replaceClips ({AudioClip::create (makeDcFile ("dc.wav", 2, 0.5f), 0, 0, 48000)});

    Buffer out (2, 512);
    Buffer scratch;
    std::atomic<bool> finished {false};
    std::thread offline;

    {
        const juce::SpinLock::ScopedLockType editing (track.getClipsLock());
        offline = std::thread (
            [&]
            {
                track.renderIntoWaitingForLock (out, scratch, 0, true);
                finished = true;
            });
        // Shows that the render does not go past the held lock within a time.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        EXPECT_FALSE (finished.load());
    }

    offline.join();
    EXPECT_TRUE (finished.load());
    EXPECT_TRUE (buffersEqual (out, referenceRender (track, 0, 2, 512, true)));
    EXPECT_EQ (out.getSample (0, 0), 0.5f);
}

TEST_F (AudioTrackRendering, OwnScratchFormRendersTheSame)
{
    AudioTrack track ("Audio");
    addCrossfadedPair (track, FadeCurveType::ConstantPower, 0.5f, 0.25f);

    Buffer out (2, 512);
    track.renderInto (out, 800, true);
    EXPECT_TRUE (buffersEqual (out, render (track, 800, 2, 512)));
}

TEST_F (AudioTrackRendering, ComplexTrackMatchesTheReferenceForAnyBlock)
{
    // Overlapping mono and stereo clips, fades of every shape, moving clip gain, a chain of
    // crossfades (enough of them for the hashed lookup), a clip without a source and a
    // null entry; blocks of awkward sizes, including several gain chunks.
    const auto mono = makeRampFile ("mono.wav", 1, 60000);
    const auto stereo = makeRampFile ("stereo.wav", 2, 60000);

    std::vector<ClipPtr> clips;
    for (int i = 0; i < 8; ++i)
        clips.push_back (
            AudioClip::create (i % 2 == 0 ? stereo : mono, 2000 + i * 3000, 1000 + i * 3000, 4000 + i * 3000));

    auto faded = AudioClip::create (mono, 500, 300, 9000);
    faded->setFadeInLength (700, FadeCurveType::ExponentialIn, 2.5f);
    faded->setFadeOutLength (1900, FadeCurveType::ConstantPower, 1.0f);
    ClipGainEnvelope envelope;
    envelope.setInternalPoints ({{0, 0.5f}, {2000, 0.5f}, {2500, 1.0f}, {6000, 0.3f}});
    faded->setClipGainEnvelope (envelope);

    // The others lie after the chain, so that they do not come between two crossfaded clips.
    auto shortFades = AudioClip::create (stereo, 0, 26000, 26040);
    shortFades->setFadeInLength (30, FadeCurveType::ExponentialOut, 0.5f);
    shortFades->setFadeOutLength (30, FadeCurveType::Linear, 2.0f);

    auto unresolved = AudioClip::createUnresolved ("0dd", 0, 25500, 26000);

    auto all = clips;
    all.push_back (faded);
    all.push_back (shortFades);
    all.push_back (unresolved);
    all.push_back (nullptr);

    AudioTrack track ("Audio");
    track.replaceClips (all);

    const FadeCurveType curves[] = {FadeCurveType::Linear, FadeCurveType::ConstantPower, FadeCurveType::ExponentialIn,
                                    FadeCurveType::ExponentialOut};
    for (int i = 0; i + 1 < 8; ++i)
    {
        const auto cut = (juce::int64) 4000 + i * 3000;
        ASSERT_TRUE (
            track.addOrUpdateCrossfade (TrackCrossfade (clips[(size_t) i]->getId(), clips[(size_t) i + 1]->getId(), cut,
                                                        150 + 40 * i, curves[i % 4], 1.5f + (float) i)))
            << "crossfade " << i;
    }
    ASSERT_EQ (track.getCrossfades().size(), 7u);

    // Read from the mapping, then again as an offline render reads: converted ahead on other
    // threads and used where it lies, the clips of one file scanning it at several places.
    std::vector<Buffer> references;
    for (const int readAheadThreads : {-1, 2})
    {
        std::optional<SequentialAudioFileReads> scope;
        if (readAheadThreads >= 0)
            scope.emplace (readAheadThreads);

        size_t index = 0;
        for (const auto samples : {1, 2, 24, 25, 26, 27, 511, 512, 2501})
            for (juce::int64 blockStart = 0; blockStart < 27000; blockStart += 997 + samples)
                for (const bool apply : {true, false})
                {
                    if (! scope.has_value())
                        references.push_back (referenceRender (track, blockStart, 3, samples, apply));
                    ASSERT_TRUE (buffersEqual (render (track, blockStart, 3, samples, apply), references[index++]))
                        << "block " << blockStart << " size " << samples << " apply " << apply
                        << " read-ahead threads " << readAheadThreads;
                }
    }
}

TEST_F (AudioTrackRendering, EveryKindOfEditRendersAsTheReferenceAfterIt)
{
    // Edits that keep the list's layout update only the positions they touch; the others
    // rebuild it. After each, in any order, every block must be the reference's: a clip
    // that grew or a crossfade that came or went must sound where it now lies.
    const auto mono = makeRampFile ("mono.wav", 1, 60000);
    std::vector<ClipPtr> clips;
    for (int i = 0; i < 4; ++i)
        clips.push_back (AudioClip::create (mono, 2000 + i * 3000, 1000 + i * 3000, 4000 + i * 3000));
    AudioTrack track ("Audio");
    track.replaceClips (clips);
    const auto id = [&clips] (int i) { return clips[(size_t) i]->getId(); };
    ASSERT_TRUE (track.addOrUpdateCrossfade (TrackCrossfade (id (0), id (1), 4000, 200, FadeCurveType::Linear, 2.0f)));
    const auto firstCrossfade = track.getCrossfades().front().getId();

    const std::vector<std::pair<const char*, std::function<void()>>> edits {
        {"shorten a tail", [&] { track.trimClipTail (id (2), 8000, false); }},
        {"lengthen it again", [&] { track.trimClipTail (id (2), 9800, false); }},
        {"move a head", [&] { track.trimClipHead (id (3), 10500, false); }},
        {"fade out from a selection",
         [&] { track.applyFadeOutFromSelection (id (2), 9000, AudioTrack::FadeApplicationMode::ClipFade); }},
        {"crossfade over the gap",
         [&] { track.applyCrossfadeFromSelection (id (2), id (3), 10200, 150); }},
        {"move a cut", [&] { track.moveCrossfadeCut (firstCrossfade, 4300); }},
        {"trim a crossfade", [&] { track.trimCrossfade (firstCrossfade, 400); }},
        {"remove a crossfade", [&] { track.removeCrossfadeForClipPair (id (2), id (3)); }},
        {"split", [&] { track.splitClipsAtSample (5500); }},
        {"trim after the split", [&] { track.trimClipTail (id (1), 5200, false); }},
        {"delete a clip", [&] { track.deleteClipsByIds ({id (0)}); }},
        {"trim the last clip after the delete", [&] { track.trimClipTail (id (3), 13500, false); }},
        {"delete a range", [&] { track.deleteClipsInRange (9500, 11000); }},
        {"lengthen the clip before the range", [&] { track.trimClipTail (id (2), 9700, false); }}};

    for (const auto& [name, edit] : edits)
    {
        edit();
        for (juce::int64 blockStart = 0; blockStart < 15000; blockStart += 700)
            ASSERT_TRUE (buffersEqual (render (track, blockStart, 1, 700), referenceRender (track, blockStart, 1, 700, true)))
                << "after: " << name << ", block " << blockStart;
    }
}

TEST_F (AudioTrackRendering, ScratchBufferIsReusedOnceLargeEnough)
{
    // Mono and stereo clips of varying spans: the scratch changes shape every block but,
    // once it has grown, keeps its memory.
    const auto mono = makeRampFile ("mono.wav", 1);
    const auto stereo = makeRampFile ("stereo.wav", 2);
    AudioTrack track ("Audio");
    track.replaceClips ({AudioClip::create (mono, 0, 0, 3000), AudioClip::create (stereo, 0, 1700, 9000),
                         AudioClip::create (mono, 10, 5123, 5200)});

    Buffer out (2, 512);
    Buffer scratch;
    for (juce::int64 blockStart = 0; blockStart < 10000; blockStart += 512)
        track.renderInto (out, scratch, blockStart, true);

    const auto* memory = scratch.getArrayOfReadPointers();
    for (int pass = 0; pass < 2; ++pass)
        for (juce::int64 blockStart = 0; blockStart < 10000; blockStart += 512)
        {
            track.renderInto (out, scratch, blockStart, true);
            ASSERT_EQ (scratch.getArrayOfReadPointers(), memory) << "block " << blockStart;
        }
}

//==============================================================================
TEST_F (AudioTrackRendering, RendersOnlyWholeStatesWhileTheMessageThreadEdits)
{
    // The message thread switches the track between two states as fast as it can while a
    // render thread plays it: every block must be exactly one state's block, or silence
    // when the lock was busy.
    constexpr int positions = 8;
    constexpr int blockSize = 512;
    constexpr int blocksToRender = 3000;

    const auto checkEditsAgainstRenders = [&] (AudioTrack& track, juce::int64 firstBlock,
                                               const std::function<void()>& toStateA,
                                               const std::function<void()>& toStateB)
    {
        std::vector<Buffer> expectedA, expectedB;
        toStateA();
        for (int p = 0; p < positions; ++p)
            expectedA.push_back (render (track, firstBlock + p * blockSize, 2, blockSize));
        toStateB();
        for (int p = 0; p < positions; ++p)
            expectedB.push_back (render (track, firstBlock + p * blockSize, 2, blockSize));
        toStateA();

        std::atomic<bool> done {false};
        int matchedA = 0, matchedB = 0, silent = 0, torn = 0;

        std::thread renderer (
            [&]
            {
                Buffer out (2, blockSize);
                Buffer scratch;
                for (int block = 0; block < blocksToRender; ++block)
                {
                    const auto p = block % positions;
                    track.renderInto (out, scratch, firstBlock + p * blockSize, true);
                    if (buffersEqual (out, expectedA[(size_t) p]))
                        ++matchedA;
                    else if (buffersEqual (out, expectedB[(size_t) p]))
                        ++matchedB;
                    else if (isSilent (out))
                        ++silent;
                    else
                        ++torn;
                }
                done = true;
            });

        for (int edit = 0; ! done.load(); ++edit)
            (edit % 2 == 0 ? toStateB : toStateA)();
        renderer.join();

        EXPECT_EQ (torn, 0);
        EXPECT_EQ (matchedA + matchedB + silent, blocksToRender);
        EXPECT_GT (matchedA + matchedB, 0);
    };

    // Whole clip lists replaced.
    {
        const auto stereo = makeRampFile ("stereo.wav", 2);
        const auto mono = makeRampFile ("mono.wav", 1);
        auto a1 = AudioClip::create (stereo, 0, 0, 2500);
        a1->setFadeInLength (300, FadeCurveType::ConstantPower, 2.0f);
        auto a2 = AudioClip::create (mono, 100, 2500, 4096);
        auto b1 = AudioClip::create (stereo, 777, 400, 3900);
        b1->setFadeOutLength (1000, FadeCurveType::ExponentialIn, 2.0f);

        AudioTrack track ("Audio");
        SCOPED_TRACE ("replaceClips");
        checkEditsAgainstRenders (
            track, 0,
            [&] {
                track.replaceClips ({a1, a2});
            },
            [&] { track.replaceClips ({b1}); });
    }

    // A crossfade's cut moved back and forth: both clips are trimmed in the same change.
    {
        AudioTrack track ("Audio");
        const auto pair = addCrossfadedPair (track, FadeCurveType::ConstantPower, 0.5f, 0.25f);
        const auto id = track.getCrossfades().front().getId();
        SCOPED_TRACE ("moveCrossfadeCut");
        checkEditsAgainstRenders (
            track, 0, [&] { track.moveCrossfadeCut (id, 1000); }, [&] { track.moveCrossfadeCut (id, 1500); });
        EXPECT_EQ (pair.first->getSessionEndSample(), track.getCrossfades().front().getCutSample());
    }
}

//==============================================================================
TEST (ClipRenderGain, ExponentNotAboveZero)
{
    for (const auto exponent : {0.0f, -1.0f, std::nanf ("")})
    {
        for (const auto curve : {FadeCurveType::Linear, FadeCurveType::ExponentialIn, FadeCurveType::ExponentialOut,
                                 FadeCurveType::ConstantPower})
        {
            SCOPED_TRACE (FadeCurveTypeToToken (curve) + " " + juce::String (exponent));

            // Crossfade [900, 1100): the rising side is silent, the falling side passes,
            // except ConstantPower, whose falling side ignores the exponent.
            const TrackCrossfade crossfade ("l", "r", 1000, 100, curve, exponent);
            EXPECT_EQ (evaluateCrossfadeSideGain (crossfade, 950, CrossfadeSide::Rising), 0.0f);
            EXPECT_EQ (evaluateCrossfadeSideGain (crossfade, 950, CrossfadeSide::Falling),
                       curve == FadeCurveType::ConstantPower ? cosf (0.25f * 1.5707964f) : 1.0f);

            // A clip fade: the fade-in factor is 0, the fade-out factor 1 (ConstantPower: cos).
            FadeIn fadeIn;
            fadeIn.lengthSamples = 100;
            fadeIn.curveType = curve;
            fadeIn.curveExponent = exponent;
            EXPECT_EQ (evaluateFadeInFactor (fadeIn, 50), 0.0f);
            EXPECT_EQ (evaluateFadeInFactor (fadeIn, 100), 1.0f);

            FadeOut fadeOut;
            fadeOut.lengthSamples = 100;
            fadeOut.curveType = curve;
            fadeOut.curveExponent = exponent;
            EXPECT_EQ (evaluateFadeOutFactor (fadeOut, 1000, 50),
                       curve == FadeCurveType::ConstantPower ? cosf (0.5f * 1.5707964f) : 1.0f);
        }
    }
}

TEST (ClipRenderGain, CrossfadeSideGainOutsideItsRegionIsOne)
{
    const TrackCrossfade crossfade ("l", "r", 1000, 100, FadeCurveType::Linear, 2.0f);
    for (const auto side : {CrossfadeSide::Rising, CrossfadeSide::Falling})
    {
        EXPECT_EQ (evaluateCrossfadeSideGain (crossfade, 899, side), 1.0f);
        EXPECT_EQ (evaluateCrossfadeSideGain (crossfade, 1100, side), 1.0f);
    }
    EXPECT_EQ (evaluateCrossfadeSideGain (crossfade, 900, CrossfadeSide::Rising), 0.0f);
    EXPECT_EQ (evaluateCrossfadeSideGain (crossfade, 900, CrossfadeSide::Falling), 1.0f);
    EXPECT_EQ (evaluateCrossfadeSideGain (crossfade, 1099, CrossfadeSide::Rising), 199.0f / 200.0f);

    const TrackCrossfade empty ("l", "r", 1000, 0, FadeCurveType::Linear, 2.0f);
    EXPECT_EQ (evaluateCrossfadeSideGain (empty, 1000, CrossfadeSide::Rising), 1.0f);
}

TEST (ClipRenderGain, FadeOutOnlyWhenTheClipHoldsIt)
{
    FadeOut fadeOut;
    fadeOut.lengthSamples = 100;
    fadeOut.curveType = FadeCurveType::Linear;

    EXPECT_EQ (evaluateFadeOutFactor (fadeOut, 1000, 100), 1.0f); // first sample of the fade: x = 0
    EXPECT_EQ (evaluateFadeOutFactor (fadeOut, 1000, 101), 1.0f); // before it
    EXPECT_EQ (evaluateFadeOutFactor (fadeOut, 1000, 1), 1.0f - 99.0f / 100.0f);
    EXPECT_EQ (evaluateFadeOutFactor (fadeOut, 99, 1), 1.0f); // clip shorter than its fade-out
}

} // namespace
