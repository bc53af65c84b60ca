/*
 * Renders fades, crossfades, rounded clip outlines and a scroll bar thumb into small images and
 * compares pixels with positions worked out from the geometry. The fade tests share a table of
 * rising curves; a falling fade is the same curve read at 1 - t. A level of 1 lies on the top edge
 * of the area and 0 on the bottom edge, so a curve's row is the height less level times height.
 * Styles switch off the parts a test does not look at by making them transparent or giving them
 * zero width. Edges are antialiased, so many probes allow a few pixels or test a brightness
 * threshold.
 */
#include "Gui/Components/Common/ui/ClipRoundedRect.h"
#include "Gui/Components/Common/ui/FadeShapePainter.h"
#include "Gui/Components/Common/ui/ScrollBarLook.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Opaque pure blue on the black test image, so the blue channel alone tells the veil from the
// background.
const juce::Colour veil { 0xff0000ff };

FadeShapePainter::Style veilOnlyStyle()
{
    // Only the veil shows: no outline, no curve.
    return { veil, juce::Colours::transparentBlack, juce::Colours::transparentBlack, 0.0f, 0.0f, 0.0f, 201 };
}

/** The first row from the top, in the column, that is not veiled. */
int firstUnveiledRow (const juce::Image& image, int x)
{
    // 128 is about half of full blue, so a partly covered edge row counts for the side it mostly
    // belongs to. A column veiled all the way down gives the image height, and one with no veil at
    // the top gives 0.
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getBlue() < 128)
            return y;
    return image.getHeight();
}

/** The fade curves the clips draw: level for position t. */
struct CurveCase
{
    // Printed when a probe fails, to tell which curve it was.
    const char* name;
    FadeShapePainter::Shape shape;
};

// The curves all rise from 0 to 1 but differ in between: at t = 0.5 they give 0.5, 0.25, 0.75 and
// about 0.707. A painter that ignored the shape it was given would miss the expected rows.
std::vector<CurveCase> fadeInCurves()
{
    return { { "linear", [] (float t) { return t; } },
             { "exponential in", [] (float t) { return t * t; } },
             { "exponential out", [] (float t) { return 1.0f - (1.0f - t) * (1.0f - t); } },
             { "constant power", [] (float t) { return std::sin (t * juce::MathConstants<float>::halfPi); } } };
}
} // namespace

TEST (FadeShapePainter, VeilLiesAboveTheCurveAtEveryProbe)
{
    const FadeInShapePainter fadeIn;
    const FadeOutShapePainter fadeOut;
    const int size = 200;
    for (const auto& curve : fadeInCurves())
    {
        for (bool falling : { false, true })
        {
            auto image = guitest::blankImage (size, size);
            {
                // The inner scope ends the graphics context before the pixels are read.
                juce::Graphics g (image);
                // The lambda holds its own copy of the curve and reads it backwards, which turns
                // the rise into a fall.
                auto shape = falling ? FadeShapePainter::Shape ([f = curve.shape] (float t) { return f (1.0f - t); })
                                     : curve.shape;
                // The two painters are different classes, so one is cast to the shared base to
                // give the conditional a single type. The reference still binds to the original
                // object.
                const FadeShapePainter& painter = falling ? (const FadeShapePainter&) fadeOut : fadeIn;
                painter.paint (g, { 0.0f, 0.0f, (float) size, (float) size }, shape, 0.0f, 1.0f, veilOnlyStyle());
            }
            for (float t : { 0.25f, 0.5f, 0.75f })
            {
                // For "exponential in" at t = 0.25 the rising level is 0.0625, so the veil should
                // end near row 200 - 12.5 = 187.5. Falling, the curve is read at 0.75 and gives
                // 0.5625, which is row 87.5.
                const float level = falling ? curve.shape (1.0f - t) : curve.shape (t);
                const int x = (int) (t * (float) size);
                const float expectedY = (float) size - level * (float) size;
                EXPECT_NEAR ((float) firstUnveiledRow (image, x), expectedY, 2.0f)
                    << curve.name << (falling ? " out" : " in") << " t=" << t;
            }
        }
    }
}

TEST (CrossfadeShapePainter, BothCurvesAtEveryProbe)
{
    const CrossfadeShapePainter painter;
    const int size = 200;
    for (const auto& curve : fadeInCurves())
    {
        auto image = guitest::blankImage (size, size);
        {
            juce::Graphics g (image);
            // The reverse of the veil style: only the curve has a colour and a width, so a lit
            // pixel can come from nothing else.
            FadeShapePainter::Style style { juce::Colours::transparentBlack, juce::Colours::transparentBlack,
                                            juce::Colours::white, 0.0f, 0.0f, 2.0f, 201 };
            // A rises with the curve, B falls mirrored: both drawn across the whole area.
            painter.paint (g, { 0.0f, 0.0f, (float) size, (float) size }, curve.shape,
                           [f = curve.shape] (float t) { return f (1.0f - t); }, style);
        }
        for (float t : { 0.25f, 0.5f, 0.75f })
        {
            const int x = (int) (t * (float) size);
            // Both curves cross each probed column. For the linear one at t = 0.25 the levels are
            // 0.25 and 0.75, so rows 150 and 50 must be lit; at t = 0.5 the two meet.
            for (float level : { curve.shape (t), curve.shape (1.0f - t) })
            {
                const int y = juce::jlimit (0, size - 1, juce::roundToInt ((float) size - level * (float) size));
                bool lit = false;
                // Accepts a lit pixel up to 3 rows either way, which covers rounding and the width
                // of the line. Rows are limited to the image, because a level near 1 puts the
                // search across its top edge.
                for (int dy = -3; dy <= 3 && ! lit; ++dy)
                    lit = image.getPixelAt (x, juce::jlimit (0, size - 1, y + dy)).getRed() > 100;
                EXPECT_TRUE (lit) << curve.name << " t=" << t << " level=" << level;
            }
        }
    }
}

TEST (FadeShapePainter, PartialRangeIsStretchedOverTheArea)
{
    const FadeInShapePainter fadeIn;
    auto image = guitest::blankImage (100, 100);
    {
        juce::Graphics g (image);
        // Half of the fade fills the full 100 px, so one pixel stands for 0.005 of t.
        fadeIn.paint (g, { 0.0f, 0.0f, 100.0f, 100.0f }, {}, 0.25f, 0.75f, veilOnlyStyle());
    }
    // Empty shape on a fade-in is the straight rise: level 0.25 at the left, 0.75 at the right.
    EXPECT_NEAR (firstUnveiledRow (image, 0), 75, 2);
    // Level 0.75 lies at 100 - 75 = 25; column 99 is the last one in the image.
    EXPECT_NEAR (firstUnveiledRow (image, 99), 25, 2);
}

TEST (FadeShapePainter, EmptyRangesDrawNothingNotEvenTheOutline)
{
    const FadeInShapePainter fadeIn;
    // All parts are visible here, so anything drawn by mistake would show up.
    FadeShapePainter::Style style { veil, juce::Colours::white, juce::Colours::white, 4.0f, 2.0f, 2.0f, 10 };
    struct Case
    {
        float tStart, tEnd;
        juce::Rectangle<float> area;
    };
    // An end before its start, a range wholly past 1, and an area without width.
    for (const auto& c : { Case { 0.6f, 0.4f, { 0, 0, 50, 50 } }, Case { 1.2f, 1.5f, { 0, 0, 50, 50 } },
                           Case { 0.0f, 1.0f, { 0, 0, 0, 50 } } })
    {
        auto image = guitest::blankImage (50, 50);
        juce::Graphics g (image);
        fadeIn.paint (g, c.area, {}, c.tStart, c.tEnd, style);
        // The whole image is scanned because an outline would touch only the border pixels.
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ (image.getPixelAt (x, y), juce::Colour (0xff000000));
    }
}

TEST (FadeShapePainter, SamplingAndClamping)
{
    const juce::Rectangle<float> area (10.0f, 20.0f, 100.0f, 50.0f);
    // Fewer than three points become two: a straight line between the ends.
    for (int count : { 0, 1, 2 })
        EXPECT_EQ (FadeShapePainter::samplePoints (area, {}, 0.0f, 1.0f, count, false).size(), 2);
    const auto points = FadeShapePainter::samplePoints (area, [] (float) { return 3.0f; }, 0.0f, 1.0f, 3, false);
    ASSERT_EQ (points.size(), 3);
    // Three points sit at t = 0, 0.5 and 1, so the middle one is at 10 + 0.5 x 100 = 60.
    EXPECT_FLOAT_EQ (points[1].x, 60.0f);
    EXPECT_FLOAT_EQ (points[1].y, 20.0f); // above 1: the top edge
    // Levels below 0 stop at the bottom edge, 20 + 50 = 70.
    EXPECT_FLOAT_EQ (FadeShapePainter::levelToY (area, -2.0f), 70.0f);
    // A fade-out's empty shape falls.
    EXPECT_FLOAT_EQ (FadeShapePainter::samplePoints (area, {}, 0.0f, 1.0f, 2, true)[0].y, 20.0f);
}

TEST (FadeShapePainter, TransparentFillDrawsCurveAndOutlineOnly)
{
    const FadeOutShapePainter fadeOut;
    auto image = guitest::blankImage (60, 60);
    {
        juce::Graphics g (image);
        FadeShapePainter::Style style { juce::Colours::transparentBlack, juce::Colours::green, juce::Colours::white,
                                        0.0f, 2.0f, 2.0f, 20 };
        fadeOut.paint (g, { 0.0f, 0.0f, 60.0f, 60.0f }, {}, 0.0f, 1.0f, style);
    }
    // The empty shape of a fade-out falls from the top left to the bottom right, so in this square
    // the line is y = x. (50, 10) lies above it, (30, 30) on it, and x = 0 is the left border.
    EXPECT_EQ (image.getPixelAt (50, 10), juce::Colour (0xff000000)); // no veil above the line
    EXPECT_GT (image.getPixelAt (30, 30).getRed(), 100);              // the curve
    EXPECT_GT (image.getPixelAt (0, 30).getGreen(), 60);              // the outline
}

TEST (ClipRoundedRect, OutlinesOpenOnTheSquareSides)
{
    const juce::Rectangle<float> r (0.0f, 0.0f, 40.0f, 10.0f);
    // Both sides: one closed rounded rectangle, radius limited to half the height.
    const auto both = ClipRoundedRect::createOutline (r, 8.0f, true, true);
    EXPECT_TRUE (both.getBounds().toNearestInt() == r.toNearestInt());
    // The radius of 8 is cut to 5, which puts the corner's centre at (5, 5). The point is about
    // 6.6 away from it and so outside.
    EXPECT_FALSE (both.contains (0.3f, 0.3f)); // corner cut by radius 5

    // The rectangle is moved by 2 px so that its outline stays inside the 44 x 14 image; its edges
    // then lie at x 2 and 42, y 2 and 12. A 1 px line centred on an edge covers only half of the
    // pixel row or column beside it, hence the low threshold of 60.
    auto strokeImage = [&] (bool left, bool right) {
        auto image = guitest::blankImage (44, 14);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        ClipRoundedRect::stroke (g, r.translated (2.0f, 2.0f), 8.0f, left, right, 1.0f);
        return image;
    };
    const auto neither = strokeImage (false, false);
    EXPECT_GT (neither.getPixelAt (20, 2).getRed(), 60);  // top line
    EXPECT_GT (neither.getPixelAt (20, 12).getRed(), 60); // bottom line
    EXPECT_EQ (neither.getPixelAt (2, 7).getRed(), 0);    // left side open
    EXPECT_EQ (neither.getPixelAt (42, 7).getRed(), 0);   // right side open

    const auto rightOnly = strokeImage (false, true);
    EXPECT_EQ (rightOnly.getPixelAt (2, 7).getRed(), 0);
    EXPECT_GT (rightOnly.getPixelAt (42, 7).getRed(), 60);
    const auto leftOnly = strokeImage (true, false);
    EXPECT_GT (leftOnly.getPixelAt (2, 7).getRed(), 60);
    EXPECT_EQ (leftOnly.getPixelAt (42, 7).getRed(), 0);

    // A rectangle without width gives an empty path.
    EXPECT_TRUE (ClipRoundedRect::createOutline ({ 0, 0, 0, 10 }, 4.0f, true, true).isEmpty());
}

TEST (ClipRoundedRect, CreateRoundsOnlyTheChosenSides)
{
    const juce::Rectangle<float> r (0.0f, 0.0f, 40.0f, 20.0f);
    const auto plain = ClipRoundedRect::create (r, 6.0f, false, false);
    EXPECT_TRUE (plain.contains (0.2f, 0.2f));
    EXPECT_TRUE (plain.contains (39.8f, 19.8f));
    const auto right = ClipRoundedRect::create (r, 6.0f, false, true);
    EXPECT_TRUE (right.contains (0.2f, 0.2f));
    // With radius 6 the upper right corner's centre is (34, 6). The point is 5.8 away on both
    // axes, about 8.2 in all, and so outside.
    EXPECT_FALSE (right.contains (39.8f, 0.2f));
    EXPECT_FALSE (right.contains (39.8f, 19.8f));
}

TEST (ScrollBarLook, DrawsABareThumb)
{
    ScrollBarLook look;
    juce::ScrollBar bar (true);
    auto image = guitest::blankImage (8, 100);
    {
        juce::Graphics g (image);
        // The look is called directly, without being installed on the bar. The thumb starts at 30
        // and is 40 long, so it covers rows 30 to 69.
        look.drawScrollbar (g, bar, 0, 0, 8, 100, true, 30, 40, true, true);
    }
    // 6 x 40 from x 2: the column at x 1 stays empty, the thumb's middle is filled.
    EXPECT_EQ (image.getPixelAt (1, 50), juce::Colour (0xff000000));
    EXPECT_EQ (image.getPixelAt (5, 50), juce::Colour (0xff453f4a));
    EXPECT_EQ (image.getPixelAt (5, 20), juce::Colour (0xff000000)); // no track
    EXPECT_EQ (image.getPixelAt (2, 30), juce::Colour (0xff000000)); // rounded corner (radius 4)

    auto empty = guitest::blankImage (8, 100);
    {
        juce::Graphics g (empty);
        // A thumb of length 0 leaves the image untouched.
        look.drawScrollbar (g, bar, 0, 0, 8, 100, true, 30, 0, false, false);
    }
    EXPECT_EQ (empty.getPixelAt (5, 30), juce::Colour (0xff000000));
}
