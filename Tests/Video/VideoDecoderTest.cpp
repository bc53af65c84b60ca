#include "Platform/VideoDecoder.h"
#include "Video/TestMedia.h"

#include <gtest/gtest.h>

#include <random>

namespace videodecodertest
{
struct RateCase
{
    const char* codec;
    int numerator;
    int denominator;
    int gop;
};

class VideoDecoderStills : public ::testing::TestWithParam<RateCase>
{
};

// Every frame asked for by its time is the frame with that number, read from its pixels,
// whatever the keyframe distance and rate.
TEST_P (VideoDecoderStills, AnyFrameByTimeIsExact)
{
    const auto c = GetParam();
    testmedia::Spec spec;
    spec.codec = c.codec;
    spec.rateNumerator = c.numerator;
    spec.rateDenominator = c.denominator;
    spec.gop = c.gop;
    spec.frames = 300;
    const auto file = testmedia::cachedVideo (juce::String (c.codec) + "-" + juce::String (c.numerator) + "-" + juce::String (c.gop) + ".mp4", spec);
    auto decoder = platform::VideoDecoder::open (file, platform::VideoDecoder::Threading::slices);
    ASSERT_NE (decoder, nullptr);
    const double rate = (double) c.numerator / c.denominator;
    EXPECT_NEAR (decoder->getInfo().frameRate, rate, 1e-6);
    EXPECT_EQ (decoder->getInfo().width, 64);
    EXPECT_EQ (decoder->getInfo().height, 36);

    // In order (decoding on from the last frame), then at random (seeking).
    for (int frame = 0; frame < spec.frames; ++frame)
        ASSERT_EQ (testmedia::readFrameNumber (decoder->decodeFrameAt (frame / rate)), frame);
    std::mt19937 random (1234);
    std::uniform_int_distribution<int> pick (0, spec.frames - 1);
    for (int i = 0; i < 1000; ++i)
    {
        const int frame = pick (random);
        const auto still = decoder->decodeFrameAt (frame / rate);
        ASSERT_EQ (testmedia::readFrameNumber (still), frame) << "request " << i;
    }
    EXPECT_FALSE (decoder->decodeFrameAt ((spec.frames + 2) / rate).isValid()) << "past the end";
}

INSTANTIATE_TEST_SUITE_P (Rates, VideoDecoderStills,
                          ::testing::Values (RateCase {"mjpeg", 24, 1, 1}, RateCase {"mjpeg", 25, 1, 1},
                                             RateCase {"mjpeg", 30, 1, 1}, RateCase {"mjpeg", 24000, 1001, 1},
                                             RateCase {"mjpeg", 30000, 1001, 1}, RateCase {"libx264", 25, 1, 25},
                                             RateCase {"libx264", 30000, 1001, 25}, RateCase {"libx264", 24000, 1001, 250},
                                             RateCase {"libx264", 24, 1, 1}));
} // namespace videodecodertest
