#include "Gui/Components/Track/AudioClip/WaveformLaneLayout.h"
#include "Gui/Components/Track/AudioClip/WaveformPaintStrategy.h"

#include "Automation/VolumeDbCurve.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/PeakCacheManager.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const juce::Colour clipBlue { 0xff0000ff };

/** A temporary folder of WAV files whose peak files the real builder makes beside them. */
class WaveformFiles
{
public:
    WaveformFiles()
    {
        folder.createDirectory();
    }

    ~WaveformFiles()
    {
        PeakCacheManager::get().setResolvePeakStorageTargetFn ({});
        folder.deleteRecursively();
    }

    /** Audio files opened from now on get peak files (or none). */
    void enablePeakFiles (bool enabled)
    {
        if (! enabled)
        {
            PeakCacheManager::get().setResolvePeakStorageTargetFn ({});
            return;
        }
        PeakCacheManager::get().setResolvePeakStorageTargetFn (
            [dir = folder] (const juce::File& audio, const std::optional<juce::String>&) {
                return std::optional<PeakCacheManager::PeakStorageTarget> (
                    { dir.getChildFile (audio.getFileNameWithoutExtension() + ".peak"), "test:" + audio.getFullPathName() });
            });
    }

    std::shared_ptr<AudioFile> write (int channels, juce::int64 length,
                                      const std::function<float (int, juce::int64)>& valueAt)
    {
        const auto file = folder.getChildFile ("audio" + juce::String (++count) + ".wav");
        EXPECT_TRUE (test::writeFloatWavFile (file, channels, length, 48000.0, valueAt));
        return AudioFile::get (file);
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("waveform-paint", "");
    int count = 0;
};

/** A clip covering [start, end) of the session from the file's first sample. */
std::shared_ptr<AudioClip> clipOn (const std::shared_ptr<AudioFile>& file, int64_t start, int64_t end)
{
    return AudioClip::create (file, 0, start, end);
}

void setFlatGainDb (AudioClip& clip, float db)
{
    ClipGainEnvelope envelope;
    envelope.setClipStartSample (clip.getSessionStartSample());
    envelope.setPoints ({ { clip.getSessionStartSample(), VolumeDbCurve::dbToNormalized (db) },
                          { clip.getSessionEndSample() - 1, VolumeDbCurve::dbToNormalized (db) } });
    clip.setClipGainEnvelope (envelope);
}

ClipContentLayout layoutOf (juce::Rectangle<float> bounds)
{
    return { bounds, bounds.withHeight (0.0f), bounds, 9.0f };
}

/** Counts the sample reads of the strategy it makes. */
struct CountingStrategy
{
    int reads = 0;
    WaveformPaintStrategy strategy { [this] (const AudioClip& clip, juce::AudioBuffer<float>& into, int64_t offset, int64_t length) {
        ++reads;
        clip.readInto (into, offset, length);
    } };
};

juce::Image paintClip (WaveformPaintStrategy& strategy, const AudioClip& clip, int64_t viewStart, int64_t viewEnd,
                       const std::optional<ClipFadePaintPreview>& preview = std::nullopt, bool shading = false,
                       int width = 200, int height = 100)
{
    auto image = guitest::blankImage (width, height);
    juce::Graphics g (image);
    strategy.paint (g, layoutOf ({ 0.0f, 0.0f, (float) width, (float) height }), clip, clipBlue, 1.0f, viewStart,
                    viewEnd, preview, shading, std::nullopt);
    return image;
}

/** The largest red value in the 3 x 3 pixels around (x, y): the veil's curve and outline
    are light, the blue clip has none. */
int reddestAround (const juce::Image& image, int x, int y)
{
    int red = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            red = std::max (red, (int) image.getPixelAt (x + dx, y + dy).getRed());
    return red;
}
} // namespace

//==============================================================================
TEST (WaveformLaneLayout, StacksEqualLanesEndingAtTheAreaBottom)
{
    const juce::Rectangle<float> area { 3.0f, 10.0f, 50.0f, 100.0f };
    EXPECT_TRUE (WaveformLaneLayout::buildLanes (area, 0).empty());
    EXPECT_TRUE (WaveformLaneLayout::buildLanes (area.withWidth (0.0f), 2).empty());
    EXPECT_TRUE (WaveformLaneLayout::buildLanes (area.withHeight (-1.0f), 2).empty());

    const auto lanes = WaveformLaneLayout::buildLanes (area, 3);
    ASSERT_EQ (lanes.size(), 3u);
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        EXPECT_FLOAT_EQ (lanes[i].getX(), 3.0f);
        EXPECT_FLOAT_EQ (lanes[i].getWidth(), 50.0f);
        EXPECT_NEAR (lanes[i].getY(), 10.0f + 100.0f / 3.0f * (float) i, 1e-4);
        EXPECT_NEAR (lanes[i].getHeight(), 100.0f / 3.0f, 1e-4);
    }
    EXPECT_EQ (lanes.back().getBottom(), area.getBottom());
}

//==============================================================================
TEST (WaveformColumnGains, FollowTheGainCurveTheFadesAndTheCrossfadeHalfPerColumn)
{
    // Without a source the clip still has its envelope and fades.
    auto clip = AudioClip::create (nullptr, 0, 1000, 2000);
    const auto columns = 100u;

    // Neutral envelope: unity everywhere.
    for (auto gain : WaveformPaintStrategy::computeColumnGains (*clip, 1000, 1000, columns, std::nullopt, std::nullopt))
        EXPECT_FLOAT_EQ (gain, 1.0f);

    // +6 dB flat: every column twice as loud (10^(6/20)).
    setFlatGainDb (*clip, 6.0f);
    for (auto gain : WaveformPaintStrategy::computeColumnGains (*clip, 1000, 1000, columns, std::nullopt, std::nullopt))
        EXPECT_NEAR (gain, std::pow (10.0f, 6.0f / 20.0f), 1e-4);
    clip->resetClipGain();

    // Column i stands for u = 1000 + trunc((i + 0.5) / 100 x 1000) = 1005 + 10 i.
    const auto u = [] (uint32_t i) { return 1005 + 10 * (int64_t) i; };

    // A linear 400-sample fade-in rises from 0 at the clip start, then stays at 1.
    clip->setFadeInLength (400, FadeCurveType::Linear, 2.0f);
    auto gains = WaveformPaintStrategy::computeColumnGains (*clip, 1000, 1000, columns, std::nullopt, std::nullopt);
    for (uint32_t i = 0; i < columns; ++i)
        EXPECT_NEAR (gains[i], u (i) < 1400 ? (float) (u (i) - 1000) / 400.0f : 1.0f, 1e-6) << i;

    // A dragged fade-in end replaces the stored one.
    gains = WaveformPaintStrategy::computeColumnGains (*clip, 1000, 1000, columns, ClipFadePaintPreview { 1200, {} },
                                                       std::nullopt);
    EXPECT_NEAR (gains[10], (float) (u (10) - 1000) / 200.0f, 1e-6);
    EXPECT_FLOAT_EQ (gains[20], 1.0f);
    clip->setFadeInLength (0, FadeCurveType::Linear, 2.0f);

    // Fade-out over the last 500 samples, constant power: cos of the way through.
    clip->setFadeOutLength (500, FadeCurveType::ConstantPower, 2.0f);
    gains = WaveformPaintStrategy::computeColumnGains (*clip, 1000, 1000, columns, std::nullopt, std::nullopt);
    EXPECT_FLOAT_EQ (gains[49], 1.0f);
    for (uint32_t i = 50; i < columns; ++i)
        EXPECT_NEAR (gains[i], std::cos ((float) (u (i) - 1500) / 500.0f * 1.5707964f), 1e-5) << i;
    clip->setFadeOutLength (0, FadeCurveType::Linear, 2.0f);

    // The crossfade half applies only inside its own range.
    const ClipCrossfadeData falling { 1000, 1100, false, FadeCurveType::Linear, 2.0f };
    gains = WaveformPaintStrategy::computeColumnGains (*clip, 1000, 1000, columns, std::nullopt, falling);
    EXPECT_NEAR (gains[0], 1.0f - 5.0f / 100.0f, 1e-6);
    EXPECT_NEAR (gains[9], 1.0f - 95.0f / 100.0f, 1e-6);
    EXPECT_FLOAT_EQ (gains[10], 1.0f);

    // As played, an exponent not above 0 silences a rising side and leaves a falling one
    // at 1, except the constant-power curve, which has no exponent.
    struct ExponentCase
    {
        bool fadesIn;
        FadeCurveType curve;
        float expectedAtColumn5;
    };
    const ExponentCase exponentCases[] = { { true, FadeCurveType::Linear, 0.0f },
                                           { true, FadeCurveType::ExponentialIn, 0.0f },
                                           { false, FadeCurveType::Linear, 1.0f },
                                           { false, FadeCurveType::ExponentialOut, 1.0f },
                                           { false, FadeCurveType::ConstantPower, std::cos (0.55f * 1.5707964f) } };
    for (const auto& c : exponentCases)
    {
        const ClipCrossfadeData half { 1000, 1100, c.fadesIn, c.curve, 0.0f };
        gains = WaveformPaintStrategy::computeColumnGains (*clip, 1000, 1000, columns, std::nullopt, half);
        EXPECT_NEAR (gains[5], c.expectedAtColumn5, 1e-6) << (int) c.curve;
    }
}

//==============================================================================
class WaveformPaintTest : public ::testing::Test
{
protected:
    WaveformFiles files;
};

TEST_F (WaveformPaintTest, ReadsSamplesBelowHalfPastOneTwentySevenAndNeverFromThereOn)
{
    // 127.4 rounds to 127: samples; 127.5 rounds to 128: the peak file only. Without a usable
    // level a zoomed-out paint draws no waveform and still reads nothing, however long the clip.
    struct Case
    {
        double samplesPerPixel;
        bool peaks;
        int expectedReads;
        bool expectWaveform;
    };
    const Case cases[] = { { 127.4, true, 1, true },      { 127.4, false, 1, true },
                           { 127.5, true, 0, true },      { 127.5, false, 0, false },
                           { 128.0, true, 0, true },      { 128.0, false, 0, false },
                           { 1024.0, true, 0, true },     { 65536.0, true, 0, true },
                           { 65536.0, false, 0, false },  { 2000000.0, false, 0, false } };
    const auto width = 100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.samplesPerPixel) + (c.peaks ? " with peaks" : " without peaks"));
        files.enablePeakFiles (c.peaks);
        const auto file = files.write (2, 48000, [] (int ch, juce::int64 i) { return ch == 0 ? 0.5f : -0.25f * (float) (i % 3); });
        ASSERT_EQ (file->getPeakFile() != nullptr, c.peaks);

        // The clip may run past its file: the peak range stops at the file's length.
        const auto length = (int64_t) std::llround (c.samplesPerPixel * width);
        const auto clip = clipOn (file, 0, length);
        CountingStrategy counting;
        const auto prepared = counting.strategy.prepareColumns (*clip, (float) width, 0, length, std::nullopt, std::nullopt);
        EXPECT_EQ (counting.reads, c.expectedReads);
        EXPECT_EQ (prepared.hasWaveform, c.expectWaveform);
        EXPECT_TRUE (prepared.zoomedOut);
        EXPECT_EQ (prepared.data.channelCount, 2u);
        EXPECT_EQ (prepared.data.columnCount, (uint32_t) width);

        counting.reads = 0;
        paintClip (counting.strategy, *clip, 0, length, std::nullopt, false, width, 60);
        EXPECT_EQ (counting.reads, c.expectedReads);
    }
}

TEST_F (WaveformPaintTest, PeakColumnsTakeEachChannelsBlockExtremesTimesTheColumnGain)
{
    files.enablePeakFiles (true);
    // Every 128-sample block holds one level; the right channel mirrors the left.
    const auto level = [] (juce::int64 i) { return (float) ((i / 128) % 7 - 3) / 4.0f; };
    const auto file = files.write (2, 128 * 40, [&] (int ch, juce::int64 i) { return ch == 0 ? level (i) : -level (i); });
    ASSERT_NE (file->getPeakFile(), nullptr);

    for (float db : { 0.0f, 6.0f })
    {
        // Session offset 1000, file start 256: column k covers block k + 2 at 128 samples per pixel.
        auto clip = AudioClip::create (file, 256, 1000, 1000 + 128 * 30);
        setFlatGainDb (*clip, db);
        WaveformPaintStrategy strategy;
        const auto prepared = strategy.prepareColumns (*clip, 30.0f, 0, 100000, std::nullopt, std::nullopt);
        ASSERT_TRUE (prepared.hasWaveform);
        ASSERT_EQ (prepared.data.mins.size(), 60u);
        const auto gain = std::pow (10.0f, db / 20.0f);
        for (uint32_t k = 0; k < 30; ++k)
        {
            const auto v = (float) PeakFile::quantise (level ((k + 2) * 128)) / 32768.0f;
            EXPECT_NEAR (prepared.data.mins[k], v * gain, 1e-5) << k;
            EXPECT_NEAR (prepared.data.maxs[k], v * gain, 1e-5) << k;
            EXPECT_NEAR (prepared.data.mins[30 + k], -v * gain, 1e-5) << k;
            EXPECT_NEAR (prepared.data.maxs[30 + k], -v * gain, 1e-5) << k;
        }
    }
}

TEST (WaveformPeakColumns, AColumnWithoutABlockRepeatsThePreviousColumn)
{
    // Two channels, level 128, range [256, 256 + 8 x 128) over 8 columns, but only three
    // blocks came back: columns 3 to 7 repeat column 2.
    std::vector<PeakFile::PeakBlock> blocks { { -100, 200 }, { -1, 1 }, { -300, 400 }, { -3, 3 }, { -500, 600 }, { -5, 5 } };
    std::vector<float> mins (16, 9.0f), maxs (16, 9.0f);
    WaveformPaintStrategy::reducePeakBlocks (blocks, 2, 128, 256, 256 + 8 * 128, 8, mins, maxs);
    const float s = 1.0f / 32768.0f;
    const float leftMins[] = { -100, -300, -500, -500, -500, -500, -500, -500 };
    const float leftMaxs[] = { 200, 400, 600, 600, 600, 600, 600, 600 };
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_FLOAT_EQ (mins[k], leftMins[k] * s) << k;
        EXPECT_FLOAT_EQ (maxs[k], leftMaxs[k] * s) << k;
        EXPECT_FLOAT_EQ (mins[8 + k], -(float) std::min (k + 1, 3) * 2.0f * s + s) << k;
        EXPECT_FLOAT_EQ (maxs[8 + k], (float) std::min (k + 1, 3) * 2.0f * s - s) << k;
    }

    // Nothing came back at all: every column stays at 0.
    WaveformPaintStrategy::reducePeakBlocks ({}, 2, 128, 256, 256 + 8 * 128, 8, mins, maxs);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (mins[i], 0.0f) << i;
        EXPECT_EQ (maxs[i], 0.0f) << i;
    }
}

TEST_F (WaveformPaintTest, SampleColumnsHoldTheirSamplesExtremesOrTheInterpolatedValue)
{
    const auto sample = [] (int ch, juce::int64 i) { return (ch == 0 ? 1.0f : -0.5f) * (float) ((i * 37) % 101 - 50) / 64.0f; };
    const auto file = files.write (2, 4000, sample);

    for (float db : { 0.0f, 6.0f })
    {
        SCOPED_TRACE (db);
        const auto gain = std::pow (10.0f, db / 20.0f);

        // Zoomed out, 4 samples per pixel: column k holds samples [4k, 4k + 4) from the visible start.
        auto clip = AudioClip::create (file, 100, 0, 3000);
        setFlatGainDb (*clip, db);
        WaveformPaintStrategy strategy;
        auto prepared = strategy.prepareColumns (*clip, 50.0f, 1000, 1200, std::nullopt, std::nullopt);
        ASSERT_TRUE (prepared.hasWaveform && prepared.zoomedOut);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 50; ++k)
            {
                float low = 2.0f, high = -2.0f;
                for (int i = 0; i < 4; ++i)
                {
                    low = std::min (low, sample (ch, 1100 + 4 * k + i));
                    high = std::max (high, sample (ch, 1100 + 4 * k + i));
                }
                EXPECT_NEAR (prepared.data.mins[(size_t) (ch * 50 + k)], low * gain, 1e-6);
                EXPECT_NEAR (prepared.data.maxs[(size_t) (ch * 50 + k)], high * gain, 1e-6);
            }

        // Zoomed in, 0.5 samples per pixel: a polyline through 50 samples over 100 columns.
        prepared = strategy.prepareColumns (*clip, 100.0f, 1000, 1050, std::nullopt, std::nullopt);
        ASSERT_TRUE (prepared.hasWaveform);
        EXPECT_FALSE (prepared.zoomedOut);
        EXPECT_TRUE (prepared.data.mins.empty());
        for (int ch = 0; ch < 2; ++ch)
            for (int k : { 0, 1, 50, 99 })
            {
                const auto p = (double) k / 99.0 * 49.0;
                const auto i0 = (int) p;
                const auto i1 = std::min (i0 + 1, 49);
                const auto a = sample (ch, 1100 + i0), b = sample (ch, 1100 + i1);
                EXPECT_NEAR (prepared.data.values[(size_t) (ch * 100 + k)], (a + (b - a) * (float) (p - i0)) * gain, 1e-5);
            }
    }

    // Exactly one sample per pixel is still drawn as a polyline.
    auto clip = clipOn (file, 0, 3000);
    WaveformPaintStrategy strategy;
    EXPECT_FALSE (strategy.prepareColumns (*clip, 100.0f, 0, 100, std::nullopt, std::nullopt).zoomedOut);
    EXPECT_TRUE (strategy.prepareColumns (*clip, 100.0f, 0, 101, std::nullopt, std::nullopt).zoomedOut);
}

//==============================================================================
TEST_F (WaveformPaintTest, StereoHasOneSeparatorMonoAndFilelessNoneAlsoWithoutAWaveform)
{
    // 200 samples per pixel and no peak file: no waveform, the separator is still drawn.
    struct Case
    {
        const char* name;
        int channels; // 0: no audio file
        bool separator;
    };
    for (const auto& c : { Case { "stereo", 2, true }, Case { "mono", 1, false }, Case { "no file", 0, false } })
    {
        SCOPED_TRACE (c.name);
        const auto file = c.channels > 0 ? files.write (c.channels, 1000, [] (int, juce::int64) { return 0.9f; }) : nullptr;
        const auto clip = AudioClip::create (file, 0, 0, 40000);
        WaveformPaintStrategy strategy;
        EXPECT_EQ (strategy.prepareColumns (*clip, 200.0f, 0, 40000, std::nullopt, std::nullopt).data.channelCount,
                   (uint32_t) std::max (c.channels, 1));
        const auto image = paintClip (strategy, *clip, 0, 40000);

        // The body is the clip colour at alpha 0.2; a separator adds 0.35 of it in row 50.
        EXPECT_NEAR (image.getPixelAt (100, 30).getBlue(), 51, 3);
        EXPECT_NEAR (image.getPixelAt (100, 50).getBlue(), c.separator ? 124 : 51, 4);
        EXPECT_NEAR (image.getPixelAt (100, 49).getBlue(), 51, 3);
        EXPECT_NEAR (image.getPixelAt (100, 51).getBlue(), 51, 3);
    }
}

TEST_F (WaveformPaintTest, ZoomedOutFillsABandZoomedInDrawsAThinLine)
{
    files.enablePeakFiles (true);
    const auto file = files.write (1, 48000, [] (int, juce::int64 i) { return i % 2 == 0 ? 0.5f : -0.5f; });
    const auto clip = clipOn (file, 0, 48000);
    WaveformPaintStrategy strategy;

    // Band from the sample path (2 per pixel) and from the peak file (240 per pixel): the
    // centre row between -0.5 and +0.5 is filled opaque.
    for (int64_t visible : { 400, 48000 })
        EXPECT_GT (paintClip (strategy, *clip, 0, visible).getPixelAt (100, 50).getBlue(), 240) << visible;

    // Half a sample per pixel, a constant 0.5: a line at y(0.5), nothing at the centre.
    const auto constant = files.write (1, 1000, [] (int, juce::int64) { return 0.5f; });
    const auto image = paintClip (strategy, *clipOn (constant, 0, 1000), 0, 100);
    const auto lineY = (int) WaveformDrawStrategy::valueToY (0.5f, 50.0f, 50.0f);
    EXPECT_GT (std::max (image.getPixelAt (100, lineY).getBlue(), image.getPixelAt (100, lineY + 1).getBlue()), 130);
    EXPECT_NEAR (image.getPixelAt (100, 50).getBlue(), 51, 3);
    EXPECT_NEAR (image.getPixelAt (100, 90).getBlue(), 51, 3);
}

TEST_F (WaveformPaintTest, SidesAreRoundedOnlyWhereTheClipEndsInsideTheView)
{
    const auto clip = AudioClip::create (nullptr, 0, 10000, 50000);
    WaveformPaintStrategy strategy;
    struct Case
    {
        int64_t viewStart, viewEnd;
        bool roundLeft, roundRight;
    };
    for (const auto& c : { Case { 0, 60000, true, true }, Case { 20000, 60000, false, true },
                           Case { 0, 40000, true, false }, Case { 20000, 40000, false, false } })
    {
        SCOPED_TRACE (juce::String (c.viewStart) + ".." + juce::String (c.viewEnd));
        const auto image = paintClip (strategy, *clip, c.viewStart, c.viewEnd);
        // A rounded corner leaves its corner pixel black; a square side fills it (the top
        // edge's outline runs over it).
        EXPECT_EQ (image.getPixelAt (0, 0).getBlue() < 20, c.roundLeft);
        EXPECT_EQ (image.getPixelAt (199, 99).getBlue() < 20, c.roundRight);
    }
}

TEST_F (WaveformPaintTest, FadeVeilsAndShadingFollowTheStoredAndDraggedBoundaries)
{
    // 200 samples per pixel, no peak file: no waveform, only body and veils. A linear
    // fade's curve runs from the bottom-left to the top-right of its span.
    auto clip = AudioClip::create (nullptr, 0, 0, 40000);
    WaveformPaintStrategy strategy;
    const auto fadeInCurve = [] (const juce::Image& image) { return reddestAround (image, 40, 50); };  // fade-in to x 80
    const auto fadeOutCurve = [] (const juce::Image& image) { return reddestAround (image, 160, 50); }; // fade-out from x 120
    const auto shadedNearLeft = [] (const juce::Image& image) { return image.getPixelAt (4, 20).getBlue() < 30; };

    clip->setFadeInLength (16000, FadeCurveType::Linear, 2.0f);
    clip->setFadeOutLength (16000, FadeCurveType::Linear, 2.0f);
    auto image = paintClip (strategy, *clip, 0, 40000);
    EXPECT_GT (fadeInCurve (image), 150);
    EXPECT_GT (fadeOutCurve (image), 150);
    EXPECT_FALSE (shadedNearLeft (image));

    // Shading darkens the fade-in at its start and the fade-out at its end, linearly: halfway
    // through each span the shade (blue 14) covers about half of the body (blue 51).
    image = paintClip (strategy, *clip, 0, 40000, std::nullopt, true);
    EXPECT_TRUE (shadedNearLeft (image));
    EXPECT_LT (image.getPixelAt (195, 20).getBlue(), 30);
    EXPECT_NEAR (image.getPixelAt (40, 20).getBlue(), 33, 2);
    EXPECT_NEAR (image.getPixelAt (160, 20).getBlue(), 32, 2);
    EXPECT_NEAR (image.getPixelAt (100, 20).getBlue(), 51, 2);

    // While the fade-in is dragged its veil shows but not its shading.
    image = paintClip (strategy, *clip, 0, 40000, ClipFadePaintPreview { 16000, {} }, true);
    EXPECT_GT (fadeInCurve (image), 150);
    EXPECT_FALSE (shadedNearLeft (image));

    // A fade-in dragged beyond the clip end: no veil at all.
    image = paintClip (strategy, *clip, 0, 40000, ClipFadePaintPreview { 40001, {} });
    EXPECT_LT (fadeInCurve (image), 30);
    EXPECT_LT (fadeOutCurve (image), 30);

    // Overlapping fades: no veil either.
    clip->setFadeInLength (24000, FadeCurveType::Linear, 2.0f);
    clip->setFadeOutLength (24000, FadeCurveType::Linear, 2.0f);
    image = paintClip (strategy, *clip, 0, 40000);
    EXPECT_LT (reddestAround (image, 60, 50), 30);
    EXPECT_LT (reddestAround (image, 140, 50), 30);
}

//==============================================================================
TEST_F (WaveformPaintTest, ScreenshotOfPaintedClips)
{
    files.enablePeakFiles (true);
    const auto stereo = files.write (2, 480000, [] (int ch, juce::int64 i) {
        const auto t = (double) i / 48000.0;
        const auto envelope = (float) (0.2 + 0.7 * std::abs (std::sin (t * 1.3 + ch)));
        return envelope * (float) std::sin (t * 2.0 * juce::MathConstants<double>::pi * (110.0 + 40.0 * ch));
    });
    const auto mono = files.write (1, 48000, [] (int, juce::int64 i) {
        return 0.8f * (float) std::sin ((double) i * 0.05) * (float) std::exp (-(double) (i % 12000) / 4000.0);
    });

    auto faded = clipOn (stereo, 0, 480000);
    faded->setFadeInLength (96000, FadeCurveType::ExponentialOut, 2.0f);
    faded->setFadeOutLength (120000, FadeCurveType::ConstantPower, 2.0f);
    auto gained = clipOn (stereo, 0, 480000);
    ClipGainEnvelope envelope;
    envelope.setClipStartSample (0);
    envelope.setPoints ({ { 0, VolumeDbCurve::dbToNormalized (-24.0f) }, { 240000, VolumeDbCurve::dbToNormalized (6.0f) },
                          { 479999, VolumeDbCurve::dbToNormalized (-6.0f) } });
    gained->setClipGainEnvelope (envelope);
    auto zoomedIn = clipOn (mono, 0, 48000);
    auto partial = clipOn (mono, 0, 48000);
    partial->setFadeOutLength (12000, FadeCurveType::Linear, 2.0f);

    struct Row
    {
        const AudioClip* clip;
        int64_t viewStart, viewEnd;
        juce::Colour colour;
        std::optional<ClipFadePaintPreview> preview;
    };
    const Row rows[] = { { faded.get(), 0, 480000, juce::Colour (0xff63a129), std::nullopt },
                         { gained.get(), 0, 480000, juce::Colour (0xff4a90d9), std::nullopt },
                         { faded.get(), 0, 480000, juce::Colour (0xffd98a4a), ClipFadePaintPreview { 200000, {} } },
                         { zoomedIn.get(), 1000, 1300, juce::Colour (0xffc45ab3), std::nullopt },
                         { partial.get(), 20000, 60000, juce::Colour (0xff63a129), std::nullopt } };

    for (int scale : { 1, 2 })
    {
        const int width = 420, rowHeight = 72;
        juce::Image image (juce::Image::ARGB, width * scale, rowHeight * (int) std::size (rows) * scale, true,
                           juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            g.fillAll (juce::Colour (0xff1b181d));
            WaveformPaintStrategy strategy;
            int y = 0;
            for (const auto& row : rows)
            {
                const juce::Rectangle<float> bounds (10.0f, (float) y + 6.0f, (float) width - 20.0f, (float) rowHeight - 12.0f);
                strategy.paint (g, layoutOf (bounds), *row.clip, row.colour, 1.0f, row.viewStart, row.viewEnd,
                                row.preview, true, std::nullopt);
                y += rowHeight;
            }
        }
        const auto dir = juce::File (BRINDLEMOOR_SCREENSHOT_DIR);
        dir.createDirectory();
        const auto file = dir.getChildFile (scale == 1 ? "waveform-painting.png" : "waveform-painting-2x.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
}
