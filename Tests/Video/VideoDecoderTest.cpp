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

// Full-size pictures live in memory of their own kind (large pages, so that filling them
// costs no page fault per 4 KiB), the decoder's own buffers as well as the frames it hands
// out: an intra-only and a predicted stream decode to the right pictures, and a frame is a
// whole ARGB image that draws, is drawn into, copies, and takes the next frame when handed back.
class VideoDecoderFullSize : public ::testing::TestWithParam<const char*>
{
};

TEST_P (VideoDecoderFullSize, FramesAreWholeImagesThatDrawCopyAndAreConvertedIntoAgain)
{
    testmedia::Spec spec;
    spec.codec = GetParam();
    spec.width = 1920;
    spec.height = 1080;
    spec.frames = 4;
    spec.gop = 4;
    auto decoder = platform::VideoDecoder::open (testmedia::cachedVideo (spec.codec + "-full-size.mp4", spec),
                                                 platform::VideoDecoder::Threading::frames);
    ASSERT_NE (decoder, nullptr);
    auto first = decoder->decodeNextFrame();
    auto second = decoder->decodeNextFrame();
    ASSERT_TRUE (first && second);
    auto image = second->image;
    EXPECT_EQ (testmedia::readFrameNumber (image), 1);
    ASSERT_EQ (image.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (1920, 1080));
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        EXPECT_EQ (pixels.lineStride, 1920 * 4);
        EXPECT_EQ (pixels.pixelStride, 4);
    }
    // The last pixel is written (bit 15: black) and opaque.
    EXPECT_EQ (image.getPixelAt (1919, 1079).getARGB(), 0xff000000u);

    // Drawn at half size into an ordinary image, it reads the same.
    juce::Image half (juce::Image::ARGB, 960, 540, true);
    {
        juce::Graphics g (half);
        g.drawImage (image, half.getBounds().toFloat());
    }
    EXPECT_EQ (testmedia::readFrameNumber (half), 1);

    // A copy is a picture of its own: drawing into it leaves the frame as it was.
    auto copy = image.createCopy();
    EXPECT_NE (copy.getPixelData(), image.getPixelData());
    EXPECT_EQ (testmedia::readFrameNumber (copy), 1);
    {
        juce::Graphics g (copy);
        g.fillAll (juce::Colours::white);
    }
    EXPECT_EQ (testmedia::readFrameNumber (copy), 0xffff);
    EXPECT_EQ (testmedia::readFrameNumber (image), 1);

    // Handed back with no other holder, the first frame's memory takes the third frame.
    const auto* memory = first->image.getPixelData();
    auto third = decoder->decodeNextFrame (0, 0, std::move (first->image));
    ASSERT_TRUE (third);
    EXPECT_EQ (third->image.getPixelData(), memory);
    EXPECT_EQ (testmedia::readFrameNumber (third->image), 2);
    auto fourth = decoder->decodeNextFrame();
    ASSERT_TRUE (fourth);
    EXPECT_EQ (testmedia::readFrameNumber (fourth->image), 3);

    // Stills by time, seeking back, from the same buffers.
    for (const int frame : {3, 0, 2, 1})
        EXPECT_EQ (testmedia::readFrameNumber (decoder->decodeFrameAt (frame / 25.0)), frame);
}

INSTANTIATE_TEST_SUITE_P (Codecs, VideoDecoderFullSize, ::testing::Values ("mjpeg", "libx264"));
} // namespace videodecodertest
