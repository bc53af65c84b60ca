#include "Gui/Components/Track/AudioClip/WaveformDrawStrategy.h"
#include "Gui/Components/Track/AudioClip/WaveformLaneLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
const juce::Colour white { 0xffffffff };

/** Column values per channel and column. */
using ValueAt = std::function<float (uint32_t channel, uint32_t column)>;

/** A repeatable jagged signal: neighbouring columns far apart, as noise is at 128 samples per
    pixel and above. */
float jagged (uint32_t channel, uint32_t column)
{
    auto h = (column + 1) * 2654435761u + channel * 40503u;
    h ^= h >> 13;
    h *= 2246822519u;
    h ^= h >> 16;
    return (float) (h % 2001u) / 1000.0f - 1.0f;
}

WaveformPreparedData bandData (uint32_t channels, uint32_t columns, const ValueAt& lower, const ValueAt& upper)
{
    WaveformPreparedData data { channels, columns, {}, {}, {} };
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t k = 0; k < columns; ++k)
        {
            const auto a = lower (c, k), b = upper (c, k);
            data.mins.push_back (std::min (a, b));
            data.maxs.push_back (std::max (a, b));
        }
    return data;
}

WaveformPreparedData lineData (uint32_t channels, uint32_t columns, const ValueAt& value)
{
    WaveformPreparedData data { channels, columns, {}, {}, {} };
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t k = 0; k < columns; ++k)
            data.values.push_back (value (c, k));
    return data;
}

WaveformDrawContext contextFor (juce::Rectangle<float> area, uint32_t channels)
{
    WaveformDrawContext context;
    context.area = area;
    context.lanes = WaveformLaneLayout::buildLanes (area, channels);
    context.colour = white;
    return context;
}

/** The columns drawn the plain way, by the framework's path renderer: per lane, clipped to it,
    the band's outline filled and stroked 1 px, or the polyline stroked 1 px. */
void paintWithPaths (juce::Graphics& g, const WaveformDrawContext& context, const WaveformPreparedData& data)
{
    const auto band = ! data.mins.empty();
    for (uint32_t channel = 0; channel < data.channelCount; ++channel)
    {
        const auto& lane = context.lanes[channel];
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (lane.getSmallestIntegerContainer());
        g.setColour (context.colour);
        const auto centre = lane.getCentreY(), amplitude = lane.getHeight() / 2.0f * context.waveformScale;
        const auto at = [&] (const std::vector<float>& values, uint32_t k)
        { return WaveformDrawStrategy::valueToY (values[channel * data.columnCount + k], centre, amplitude); };

        juce::Path path;
        if (band)
        {
            const auto step = lane.getWidth() / (float) data.columnCount;
            path.startNewSubPath (lane.getX(), at (data.maxs, 0));
            for (uint32_t k = 1; k < data.columnCount; ++k)
                path.lineTo (lane.getX() + (float) k * step, at (data.maxs, k));
            for (auto k = data.columnCount; k-- > 0;)
                path.lineTo (lane.getX() + (float) k * step, at (data.mins, k));
            path.closeSubPath();
            g.fillPath (path);
        }
        else
        {
            const auto step = lane.getWidth() / (float) (data.columnCount - 1);
            path.startNewSubPath (lane.getX(), at (data.values, 0));
            for (uint32_t k = 1; k < data.columnCount; ++k)
                path.lineTo (lane.getX() + (float) k * step, at (data.values, k));
        }
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
}

juce::Image transparentImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

/** How far two images' alpha differ. */
struct Difference
{
    int largest = 0;            ///< the largest difference of one pixel, 0 .. 255
    double meanOfChanged = 0.0; ///< the mean difference over pixels either image covers
    double inkRatio = 1.0;      ///< total alpha of a over total alpha of b
};

Difference compareAlpha (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    double sumA = 0.0, sumB = 0.0, sumDiff = 0.0;
    int covered = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const int alphaA = a.getPixelAt (x, y).getAlpha(), alphaB = b.getPixelAt (x, y).getAlpha();
            sumA += alphaA;
            sumB += alphaB;
            if (alphaA != 0 || alphaB != 0)
            {
                ++covered;
                sumDiff += std::abs (alphaA - alphaB);
            }
            d.largest = std::max (d.largest, std::abs (alphaA - alphaB));
        }
    d.meanOfChanged = covered > 0 ? sumDiff / covered : 0.0;
    d.inkRatio = sumB > 0.0 ? sumA / sumB : (sumA > 0.0 ? 99.0 : 1.0);
    return d;
}
} // namespace

//==============================================================================
TEST (WaveformDrawStrategies, CoverThePixelsTheirFilledAndStrokedOutlinesCover)
{
    // Against the framework's renderer drawing the same outlines: the same ink, pixel for pixel
    // within antialiasing. A flat or smooth shape differs by rounding, and by a pixel or two
    // where a corner's joint is cut differently. A jagged one, whose edges are nearly vertical,
    // keeps each column's stroke inside its own pixel column where the framework's stroke
    // reaches half a pixel into the neighbours: it has up to a tenth less ink at the edges.
    struct Case
    {
        const char* name;
        bool band;
        uint32_t channels;
        int scale;
        ValueAt lower, upper; // upper unused for a line
        int largest;          // the largest difference of one pixel allowed
        double meanOfChanged; // the mean difference allowed over covered pixels
        double inkTolerance;  // how far the total ink may differ, as a share
    };
    const auto sine = [] (uint32_t c, uint32_t k) { return 0.8f * std::sin ((float) k * 0.07f + (float) c); };
    const auto negativeSine = [=] (uint32_t c, uint32_t k) { return -0.5f * sine (c, k); };
    const auto flatLow = [] (uint32_t, uint32_t) { return -0.4f; };
    const auto flatHigh = [] (uint32_t, uint32_t) { return 0.3f; };
    const auto half = [] (uint32_t c, uint32_t k) { return 0.5f * jagged (c, k); };
    const auto none = [] (uint32_t, uint32_t) { return 0.0f; };
    const Case cases[] = {
        { "flat band", true, 2, 1, flatLow, flatHigh, 16, 1.5, 0.01 },
        { "flat band at 2x", true, 2, 2, flatLow, flatHigh, 4, 0.5, 0.01 },
        { "smooth band", true, 2, 1, negativeSine, sine, 64, 2.0, 0.01 },
        { "smooth band at 2x", true, 2, 2, negativeSine, sine, 128, 1.0, 0.01 },
        { "jagged band", true, 2, 1, jagged, half, 255, 24.0, 0.12 },
        { "jagged band at 2x", true, 2, 2, jagged, half, 255, 24.0, 0.12 },
        { "three lanes meeting inside pixel rows", true, 3, 1, negativeSine, sine, 64, 2.5, 0.01 },
        { "smooth line", false, 2, 1, sine, none, 64, 7.0, 0.03 },
        { "smooth line at 2x", false, 2, 2, sine, none, 160, 8.0, 0.03 },
        { "jagged line", false, 1, 1, jagged, none, 255, 24.0, 0.12 },
    };

    // On whole pixels, and where the columns' edges fall inside pixels (several pieces per
    // pixel column).
    for (const auto area : { juce::Rectangle<float> { 3.0f, 2.0f, 200.0f, 61.0f },
                             juce::Rectangle<float> { 3.4f, 2.3f, 201.3f, 60.5f } })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + juce::String (area.getX() == 3.0f ? "" : " at a fractional position"));
        const auto context = contextFor (area, c.channels);
        const auto data = c.band ? bandData (c.channels, 200, c.lower, c.upper) : lineData (c.channels, 200, c.lower);

        auto drawn = transparentImage (210 * c.scale, 70 * c.scale);
        auto expected = drawn.createCopy();
        {
            juce::Graphics g (drawn);
            g.addTransform (juce::AffineTransform::scale ((float) c.scale));
            // A translucent current colour must not dim the waveform.
            g.setColour (juce::Colours::red.withAlpha (0.1f));
            if (c.band)
                DrawMinMaxWaveformStrategy().paint (g, context, data);
            else
                DrawSampleWaveformStrategy().paint (g, context, data);
        }
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale ((float) c.scale));
            paintWithPaths (g, context, data);
        }

        const auto d = compareAlpha (drawn, expected);
        EXPECT_LE (d.largest, c.largest);
        EXPECT_LE (d.meanOfChanged, c.meanOfChanged);
        EXPECT_NEAR (d.inkRatio, 1.0, c.inkTolerance);
        EXPECT_EQ (drawn.getPixelAt (c.scale * 100, c.scale * 66), juce::Colour (0x00000000)) << "below the lanes";
    }
}

TEST (WaveformDrawStrategies, ValuesThatAreNotFiniteStayInsideTheirLanes)
{
    // A damaged file can hold NaN or infinite samples: they are drawn clamped to the lane or
    // not at all, never outside it.
    const auto odd = [] (uint32_t, uint32_t k)
    {
        const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 0.5f };
        return values[k % 4];
    };
    const juce::Rectangle<float> area { 10.0f, 10.0f, 100.0f, 40.0f };
    for (const bool band : { true, false })
    {
        SCOPED_TRACE (band ? "band" : "line");
        const auto context = contextFor (area, 2);
        const auto data = band ? bandData (2, 100, odd, odd) : lineData (2, 100, odd);
        auto image = transparentImage (120, 60);
        {
            juce::Graphics g (image);
            if (band)
                DrawMinMaxWaveformStrategy().paint (g, context, data);
            else
                DrawSampleWaveformStrategy().paint (g, context, data);
        }
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                if (! area.contains ((float) x + 0.5f, (float) y + 0.5f))
                    ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
    }
}
