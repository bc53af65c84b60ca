#include "CrossfadeLaneFixture.h"

#include "Gui/Components/Track/TrackCrossfadePainter.h"
#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace crossfadetest
{
namespace
{
    const juce::Colour black (0xff000000);
    const juce::Colour accent (0xffd7a256);
    /** The highlight fill (accent at alpha 0.14) over black. */
    const juce::Colour highlightFill = black.interpolatedWith (accent, 0.14f);
} // namespace

class CrossfadePainterTest : public CrossfadeLaneFixture
{
protected:
    juce::Image paint (const std::optional<TrackCrossfadePainter::Preview>& preview,
                       const std::optional<TrackCrossfadePainter::Hover>& hover,
                       const std::vector<juce::String>& selected, std::optional<ViewRangeMapper> withMapper = {})
    {
        auto image = guitest::blankImage ((int) laneWidth, laneHeight, black);
        juce::Graphics g (image);
        painter.paint (g, *track, views, withMapper.value_or (mapper()), preview, hover, selected);
        return image;
    }

    /** A pixel inside the box near its top, clear of outline and curves. */
    static int insideY() { return (int) boxTop() + 4; }

    TrackCrossfadePainter painter;
};

TEST_F (CrossfadePainterTest, HighlightAndEdgeBarsFollowSelectionPreviewAndHover)
{
    using Preview = TrackCrossfadePainter::Preview;
    using Hover = TrackCrossfadePainter::Hover;
    const auto y = insideY();
    const auto midY = (int) ((boxTop() + boxBottom()) / 2.0f) + 6; // clear of the curves' crossing

    struct Case
    {
        const char* name;
        std::optional<Preview> preview;
        std::optional<Hover> hover;
        std::vector<juce::String> selected;
        bool abHighlighted;
        bool highlightAtPreviewPlace; // x 300 instead of x 250
        int barX;                     // first column of a 2 px bar, -1 none
    };
    const Case cases[] = {
        {"plain", {}, {}, {}, false, false, -1},
        {"selected", {}, {}, {ab}, true, false, -1},
        {"another crossfade selected", {}, {}, {bc}, false, false, -1},
        {"previewed at a moved cut", Preview {ab, 2400, 96}, {}, {}, false, true, -1},
        {"hovered as a whole", {}, Hover {ab, 0}, {}, true, false, -1},
        {"left edge hovered", {}, Hover {ab, 1}, {}, false, false, 238},
        {"right edge hovered", {}, Hover {ab, 2}, {}, false, false, 260},
        {"another crossfade hovered", {}, Hover {bc, 0}, {}, false, false, -1},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        const auto image = paint (testCase.preview, testCase.hover, testCase.selected);

        EXPECT_TRUE (guitest::pixelNear (image, 250, y, testCase.abHighlighted ? highlightFill : black));
        EXPECT_TRUE (guitest::pixelNear (image, 300, y, testCase.highlightAtPreviewPlace ? highlightFill : black));
        // The inner column of each bar: the 2 px highlight outline, centred on the box's
        // edge, covers only the outer one.
        for (const int x : {239, 260})
        {
            const auto inBar = testCase.barX >= 0 && (x == testCase.barX || x == testCase.barX + 1);
            EXPECT_EQ (guitest::pixelNear (image, x, midY, accent), inBar) << "x " << x;
        }
        // The outline takes the accent only with the highlight.
        EXPECT_EQ (guitest::pixelNear (image, 250, (int) boxBottom(), accent), testCase.abHighlighted);
    }
}

TEST_F (CrossfadePainterTest, CrossfadeOutOfViewIsNotDrawnEvenWhenSelected)
{
    // The view ends exactly where ab starts and starts exactly where bc ends: both only touch it.
    const auto image = paint (TrackCrossfadePainter::Preview {ab, 2000, 96}, TrackCrossfadePainter::Hover {bc, 1},
                              {ab, bc}, ViewRangeMapper::fromValues (3040.0, samplesPerPixel, laneWidth));
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_TRUE (guitest::pixelNear (image, x, y, black, 0)) << x << ", " << y;
}

TEST_F (CrossfadePainterTest, CurvesFallForTheLeftClipAndRiseForTheRight)
{
    // A wide ab (x 200..300) so that the curves can be read a quarter of the way in (x 225).
    ASSERT_TRUE (track->trimCrossfade (ab, 400));
    const auto top = boxTop();
    const auto height = boxBottom() - top;

    struct Case
    {
        FadeCurveType curve;
        float exponent;
        float falling; // level of the left clip's curve at t = 0.25
        float rising;  // level of the right clip's curve at t = 0.25
    };
    const Case cases[] = {
        {FadeCurveType::Linear, 2.0f, 0.75f, 0.25f},
        {FadeCurveType::ExponentialIn, 2.0f, 0.9375f, 0.0625f},
        {FadeCurveType::ExponentialOut, 2.0f, 0.5625f, 0.4375f},
        {FadeCurveType::ConstantPower, 2.0f, std::cos (juce::MathConstants<float>::pi / 8.0f),
         std::sin (juce::MathConstants<float>::pi / 8.0f)},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE ((int) testCase.curve);
        track->findCrossfadeById (ab)->setCurve (testCase.curve, testCase.exponent);
        const auto image = paint ({}, {}, {});

        // The curve colour (ffe0dde3) somewhere within a pixel of the level's y.
        const auto curveNear = [&] (float level)
        {
            const auto y = (int) std::floor (top + (1.0f - level) * height);
            for (int dy = -1; dy <= 1; ++dy)
                if (image.getPixelAt (225, y + dy).getGreen() > 100)
                    return true;
            return false;
        };
        EXPECT_TRUE (curveNear (testCase.falling));
        EXPECT_TRUE (curveNear (testCase.rising));
    }
}
} // namespace crossfadetest
