/*
 * Draws curves into small images and checks the pixels, so the tests hold the renderers to what is
 * visible and not to how they work. One shared view and area make expected coordinates easy to
 * work out by hand. Where a few coordinates are not enough, a test draws the same thing in two
 * ways and compares the images, exactly or within a limit. The plain renderer comes first; the
 * closing tests cover the segment highlight and check that the series and lane renderers give the
 * plain renderer's pixels.
 */
#include "Gui/Components/Common/ui/AutomationLaneRenderer.h"
#include "Gui/Components/Common/ui/CurveEditorRenderer.h"
#include "Gui/Components/Common/ui/NormalizedCurveRenderer.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Helpers and tests in a namespace of their own: the folder builds as unity batches.
namespace curverendererstest
{
// The view shows samples 1000..3000 over 200 px (10 samples per px); the area is
// (0, 0, 200, 40): value 1 at y 2, 0.5 at y 20, 0 at y 38.

namespace
{
    using Point = NormalizedCurveRenderer::Point;

    // x is (sample - 1000) / 10, so sample 1500 lies at x 50 and sample 2800 at x 180. The
    // coordinates written in the tests depend on these numbers.
    const ViewRangeMapper viewFrom1000 = ViewRangeMapper::fromValues (1000.0, 10.0, 200.0f);
    const juce::Rectangle<float> area {0.0f, 0.0f, 200.0f, 40.0f};

    // The line has no green and the markers are pure green, which lets curveYAt() tell them apart
    // by the green channel. The default radius 0 leaves the line alone.
    NormalizedCurveRenderer::Style redCurve (float pointRadius = 0.0f)
    {
        return {juce::Colours::red, juce::Colour (0xff00ff00), juce::Colour (0xff00ff00), 1.5f, pointRadius};
    }

    juce::Image drawCurve (const std::vector<Point>& points, std::optional<int64_t> endSample,
                           const NormalizedCurveRenderer::Style& style = redCurve())
    {
        auto image = guitest::blankImage (200, 40);
        juce::Graphics g (image);
        NormalizedCurveRenderer::draw (g, area, viewFrom1000, points, style, endSample);
        return image;
    }

    /** The centre of the curve's stroke in a column (red-weighted), or -1 when it has none. */
    float curveYAt (const juce::Image& image, int x)
    {
        // A level stroke 1.5 px thick at y 20 covers 19.25 to 20.75, so rows 19 and 20 get about
        // 191 of red each, and the weighted mean of their centres 19.5 and 20.5 is 20 again. This
        // finds the line to a fraction of a pixel despite antialiasing.
        double weight = 0.0, sum = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getGreen() > 60)
                continue; // a marker
            weight += pixel.getRed();
            sum += pixel.getRed() * (y + 0.5);
        }
        // A full stroke sums to about 380 of red in a column, so the limit of 100 drops the faint
        // rest of an antialiased end. It also keeps the division away from zero.
        return weight < 100.0 ? -1.0f : (float) (sum / weight);
    }
} // namespace

// Pins the curve at both ends of the view. A point before the view is held at its value up to the
// left edge, a point after it only steers the segment leading there, and the last value runs on to
// endSample or, without one, to the right edge.
TEST (NormalizedCurveRenderer, CurveAgainstTheView)
{
    struct Case
    {
        const char* name;
        std::vector<Point> points;
        std::optional<int64_t> endSample;
        std::vector<std::pair<int, float>> expected; ///< column, curve y (-1: nothing drawn)
    };
    // Expected y is 38 - 36 * value, so 0.25 gives 29. On the ramp from x 100 to x 300, column 150
    // is a quarter of the way up: 29 again. The point at sample 0 with value 1 enters the view at
    // 1; interpolating from its true position would give 0.5 and y 20 there. The 2.5 and 37.5 come
    // from strokes centred at or near y 2 and y 38, where the part outside the usable area is cut
    // off.
    const Case cases[] = {
        {"all points before the view: flat at the last value",
         {{0, 0.5f}, {500, 0.25f}},
         {},
         {{1, 29.0f}, {100, 29.0f}, {198, 29.0f}}},
        {"all points after the view: nothing",
         {{4000, 0.5f}, {5000, 1.0f}},
         {},
         {{1, -1.0f}, {100, -1.0f}, {198, -1.0f}}},
        {"one point inside, none before: starts there",
         {{2000, 0.5f}},
         {},
         {{50, -1.0f}, {98, -1.0f}, {150, 20.0f}, {198, 20.0f}}},
        {"a point at the view start leads in from the left edge",
         {{1000, 0.5f}, {2000, 0.0f}},
         {},
         {{1, 20.2f}, {50, 29.0f}, {150, 38.0f}}},
        {"a point before leads in at its value", {{0, 1.0f}, {2000, 0.0f}}, {}, {{1, 2.5f}, {150, 38.0f}}},
        {"interpolated towards the first point after the view",
         {{2000, 0.0f}, {4000, 1.0f}},
         {},
         {{150, 29.0f}, {198, 20.4f}}},
        {"endSample before the view: nothing", {{0, 0.5f}, {2000, 0.5f}}, int64_t {900}, {{1, -1.0f}, {100, -1.0f}}},
        {"endSample inside the view: flat to it, nothing after",
         {{1500, 0.5f}},
         int64_t {2500},
         {{40, -1.0f}, {100, 20.0f}, {145, 20.0f}, {160, -1.0f}, {190, -1.0f}}},
        {"endSample at the view start with a lead-in", {{0, 0.5f}}, int64_t {1000}, {{5, -1.0f}, {100, -1.0f}}},
        {"endSample after the view: to the right edge", {{1500, 0.5f}}, int64_t {9000}, {{100, 20.0f}, {198, 20.0f}}},
        {"values past 1 and below 0 at the edges",
         {{1500, 2.0f}, {2000, 2.0f}, {2500, -1.0f}},
         {},
         {{70, 2.5f}, {190, 37.5f}}},
    };
    for (const auto& c : cases)
    {
        const auto image = drawCurve (c.points, c.endSample);
        for (const auto& [x, y] : c.expected)
        {
            // -1 is compared exactly because curveYAt() returns that very constant. Positions get
            // 0.75 px of room, since a column on a slope shows the mean over its width.
            if (y < 0.0f)
                EXPECT_EQ (curveYAt (image, x), -1.0f) << c.name << " x=" << x;
            else
                EXPECT_NEAR (curveYAt (image, x), y, 0.75f) << c.name << " x=" << x;
        }
    }
}

// A marker needs a point whose own sample is in view and not past endSample. The lead-in from
// sample 0 gets a line but no marker at x 0, which the last check of the loop holds.
TEST (NormalizedCurveRenderer, MarkersOnVisiblePointsOnly)
{
    const juce::Colour marker {0xff00ff00};
    struct Case
    {
        const char* name;
        float radius;
        std::optional<int64_t> endSample;
        bool expectInside, expectPastEnd;
    };
    // With the end at sample 2500, x 150, only the point at x 170 loses its marker; the ones at x
    // 50 and x 100 stay.
    const Case cases[] = {
        {"radius 3", 3.0f, {}, true, true},
        {"radius 0: no markers", 0.0f, {}, false, false},
        {"past endSample: no marker", 3.0f, int64_t {2500}, true, false},
    };
    // Visible points at x 50 and x 170, a point before the view, one after it, one clamped to the bottom.
    const std::vector<Point> points {{0, 0.5f}, {1500, 0.5f}, {2000, -1.0f}, {2700, 0.5f}, {3500, 0.5f}};
    for (const auto& c : cases)
    {
        const auto image = drawCurve (points, c.endSample, redCurve (c.radius));
        EXPECT_EQ (guitest::pixelNear (image, 50, 20, marker, 60), c.expectInside) << c.name;
        // The clamped point sits on y 38, where the usable area ends, so its marker is probed one
        // row above, in the half that remains.
        EXPECT_EQ (guitest::pixelNear (image, 100, 37, marker, 60), c.expectInside) << c.name;
        EXPECT_EQ (guitest::pixelNear (image, 170, 20, marker, 60), c.expectPastEnd) << c.name;
        EXPECT_FALSE (guitest::pixelNear (image, 0, 20, marker, 60)) << c.name;
    }
}

TEST (NormalizedCurveRenderer, MarkersInPointOrderAtEveryPixelScale)
{
    const juce::Colour fill {0xff0000ff}, outline {0xff00ff00};
    // A translucent line must not make the markers translucent.
    const NormalizedCurveRenderer::Style style {juce::Colours::red.withAlpha (0.5f), fill, outline, 1.5f, 3.0f};
    // Centres at x 50 and 52: the pixel right of the first one's ring lies inside the second,
    // drawn after it.
    const std::vector<Point> points {{1500, 0.5f}, {1520, 0.5f}, {2500, 1.0f}};
    for (int scale : {1, 2})
    {
        // Image and transform grow together, so one logical point is probed at both scales: x 53
        // is pixel 53 at scale 1 and pixel 106 at scale 2.
        auto image = guitest::blankImage (200 * scale, 40 * scale);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            NormalizedCurveRenderer::draw (g, area, viewFrom1000, points, style, std::nullopt);
        }
        const auto at = [&] (float x, float y)
        { return image.getPixelAt ((int) (x * (float) scale), (int) (y * (float) scale)); };
        // With radius 3 the first marker spans x 47 to 53 and the second x 49 to 55, so this pixel
        // can only get its fill from the second.
        EXPECT_TRUE (guitest::pixelNear (image, 53 * scale, 20 * scale, fill, 60)) << scale;
        EXPECT_TRUE (guitest::pixelNear (image, 47 * scale, 20 * scale, outline, 110))
            << scale << " " << at (47, 20).toString();
        // Pixel 52 mirrors pixel 47 about the first centre, so the first marker's ring runs
        // through it. Finding fill here shows that the second marker was drawn on top.
        EXPECT_TRUE (guitest::pixelNear (image, 52 * scale, 20 * scale, fill, 60)) << scale;
        // The marker at value 1 is cut at the top of the usable area (y 2).
        EXPECT_TRUE (guitest::pixelNear (image, 150 * scale, 2 * scale, fill, 60)) << scale;
        // Uncut, a marker of radius 3 centred on y 2 would reach above the image and paint row 1
        // too.
        EXPECT_TRUE (guitest::pixelNear (image, 150 * scale, 1 * scale, juce::Colours::black, 2)) << scale;
    }
}

TEST (NormalizedCurveRenderer, DenseMarkersLookLikeOneMarkerDrawnPerPoint)
{
    // A point every 2 px on a wave that climbs and falls up to 4 px per point, so that the
    // markers overlap and run across any split of the area into columns. Points lie on even
    // pixels, where a marker is placed exactly at every scale tried. Composited markers differ
    // from markers drawn one by one only by rounding.
    std::vector<Point> points;
    // The value is worked out backwards from the pixel: with y = 38 - 36 * value, a numerator of
    // 18 + 2k gives y 20 - 2k, and k from -7 to 7 gives the even rows 6 to 34. Even positions stay
    // whole at scale 1.5 as well, where 2 becomes 3; an odd 1 would become 1.5.
    for (int i = 0; i < 100; ++i)
        points.push_back ({1000 + 20 * i, (float) (18 + 2 * std::lround (7.0 * std::sin (i * 0.3))) / 36.0f});

    struct Case
    {
        float scale, radius;
        juce::Colour fill, outline;
    };
    // Each case changes one of colours, scale and radius from the one before; the last comes
    // back to the first after five others.
    const Case cases[] = {
        {1.0f, 2.5f, juce::Colours::white, juce::Colour (0xffd7a256)},
        {1.0f, 2.5f, juce::Colour (0xff0000ff), juce::Colour (0xff00ff00)},
        {2.0f, 2.5f, juce::Colour (0xff0000ff), juce::Colour (0xff00ff00)},
        {1.0f, 4.0f, juce::Colour (0xff0000ff), juce::Colour (0xff00ff00)},
        {3.0f, 3.0f, juce::Colours::white, juce::Colour (0xffd7a256)},
        {1.5f, 2.5f, juce::Colours::white, juce::Colour (0x80d7a256)},
        {1.0f, 2.5f, juce::Colours::white, juce::Colour (0xffd7a256)},
    };
    for (const auto& c : cases)
    {
        const NormalizedCurveRenderer::Style style {juce::Colours::red.withAlpha (0.85f), c.fill, c.outline, 1.5f,
                                                    c.radius};
        auto curveOnly = style;
        // Radius 0 makes draw() paint the line alone, so the second image can have its markers put
        // on top by hand.
        curveOnly.pointRadius = 0.0f;
        const int width = (int) (200.0f * c.scale), height = (int) (40.0f * c.scale);
        auto drawn = guitest::blankImage (width, height);
        auto expected = guitest::blankImage (width, height);
        {
            juce::Graphics g (drawn);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            NormalizedCurveRenderer::draw (g, area, viewFrom1000, points, style, std::nullopt);
        }
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            NormalizedCurveRenderer::draw (g, area, viewFrom1000, points, curveOnly, std::nullopt);
            // Set after draw(), so it limits just the markers drawn by hand, to the usable rows 2
            // to 37.
            g.reduceClipRegion (0, 2, 200, 36);
            // The loop must keep the point order: overlapping markers cover one another, and the
            // later point has to end on top.
            for (const auto& point : points)
                NormalizedCurveRenderer::drawPoint (g, (float) viewFrom1000.sampleToX (point.sample),
                                                    NormalizedCurveRenderer::valueToY (area, point.value), c.radius,
                                                    c.fill, c.outline);
        }
        // Keeping the largest difference instead of a mean lets a single misplaced marker fail the
        // test, however well the rest matches.
        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto a = drawn.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                worst = std::max ({worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                   std::abs (a.getBlue() - b.getBlue())});
            }
        EXPECT_LE (worst, 16) << "scale " << c.scale << " radius " << c.radius;
    }
}

TEST (NormalizedCurveRenderer, StrokeLooksLikeTheFrameworkStroke)
{
    // The line is rasterised column by column; the framework's mitred stroke of the same line,
    // clipped to the usable area, is the look to keep. Edges differ by rounding; where the
    // stroke turns sharply within a pixel or two (a point every pixel) the inner corners
    // differ more, at a few pixels.
    const auto jagged = []
    {
        // One point per pixel column on a wave of about 17 px per period, with y between about 9
        // and 31.
        std::vector<Point> points;
        for (int i = 0; i < 200; ++i)
            points.push_back ({1000 + 10 * i, 0.5f + 0.3f * (float) std::sin (i * 0.37)});
        return points;
    }();
    struct Case
    {
        const char* name;
        std::vector<Point> points;
        int worstAllowed;   ///< largest difference of a channel at any pixel, 0..255
        double meanAllowed; ///< mean difference of the red channel over the image
    };
    // The two steps go from y 27.2 to y 12.8. In the first both points share x 80, so the segment
    // is vertical and has no width to divide by; in the second they are 0.1 px apart, which makes
    // a very steep but ordinary slope.
    const Case cases[] = {
        {"a fade-like ramp, a dip and a flat run",
         {{1000, 0.2f}, {1600, 0.9f}, {2000, 0.3f}, {2100, 0.35f}, {2600, 0.35f}},
         40,
         0.3},
        {"a step at one sample", {{1000, 0.3f}, {1800, 0.3f}, {1800, 0.7f}, {2400, 0.7f}}, 40, 0.3},
        {"a step over the next sample", {{1000, 0.3f}, {1800, 0.3f}, {1801, 0.7f}, {2400, 0.7f}}, 40, 0.3},
        {"the lane benchmark's curve: a point every pixel", jagged, 96, 1.5},
    };
    // The marker colours can stay empty because radius 0 draws no markers.
    const NormalizedCurveRenderer::Style style {juce::Colour (0xffd7a256).withAlpha (0.85f), {}, {}, 1.5f, 0.0f};
    for (const auto& c : cases)
        for (const int scale : {1, 2})
        {
            const int width = 200 * scale, height = 40 * scale;
            auto drawn = guitest::blankImage (width, height);
            auto expected = guitest::blankImage (width, height);
            {
                juce::Graphics g (drawn);
                g.addTransform (juce::AffineTransform::scale ((float) scale));
                NormalizedCurveRenderer::draw (g, area, viewFrom1000, c.points, style, std::nullopt);
            }
            {
                juce::Graphics g (expected);
                g.addTransform (juce::AffineTransform::scale ((float) scale));
                juce::Path path;
                for (const auto& point : c.points)
                {
                    const juce::Point<float> at ((float) viewFrom1000.sampleToX (point.sample),
                                                 NormalizedCurveRenderer::valueToY (area, point.value));
                    // Path::isEmpty() stays true until the path holds a line, so a started subpath
                    // alone does not count. That is why the first point also gets the lineTo
                    // below: without it the second point would start a new subpath again, and so
                    // would all that follow.
                    if (path.isEmpty())
                        path.startNewSubPath (at);
                    path.lineTo (at);
                }
                // Without an end sample draw() holds the last value to the right edge, so the
                // framework's path needs the same flat run. The first case has its last point at x
                // 160 and would otherwise lack 40 px.
                path.lineTo (200.0f, NormalizedCurveRenderer::valueToY (area, c.points.back().value));
                g.reduceClipRegion (0, 2, 200, 36);
                g.setColour (style.lineColour);
                g.strokePath (path, juce::PathStrokeType (style.lineThickness));
            }
            int worst = 0;
            double redSum = 0.0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const auto a = drawn.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                    worst = std::max ({worst, std::abs (a.getRed() - b.getRed()),
                                       std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue())});
                    redSum += std::abs (a.getRed() - b.getRed());
                }
            // The mean catches a small error spread along the whole line, which the worst pixel
            // would let through. At scale 1 there are 8000 pixels, so a mean of 0.3 is a total red
            // difference of 2400.
            const auto mean = redSum / (width * height);
            EXPECT_LE (worst, c.worstAllowed) << c.name << " at " << scale << "x";
            EXPECT_LE (mean, c.meanAllowed) << c.name << " at " << scale << "x";

            // The two side by side for a person to compare: the framework's stroke above.
            if (c.points.size() == jagged.size())
            {
                // Only the 200-point curve gets here, as the other cases have 4 or 5 points.
                // Another case with 200 points would write to the same file names, one per scale.
                // The 4 extra rows show the grey fill as a divider.
                juce::Image both (juce::Image::RGB, width, 2 * height + 4, true);
                {
                    juce::Graphics g (both);
                    g.fillAll (juce::Colours::darkgrey);
                    g.drawImageAt (expected, 0, 0);
                    g.drawImageAt (drawn, 0, height + 4);
                }
                const auto file =
                    guitest::screenshotFolder().getChildFile ("curve-stroke-" + juce::String (scale) + "x.png");
                EXPECT_TRUE (guitest::writePng (both, file)) << file.getFullPathName();
            }
        }
}

TEST (NormalizedCurveRenderer, ACurveDrawnAgainAfterAnyChangeShowsTheChange)
{
    // A drawn curve is kept and drawn again while nothing it was drawn from changes. Each case
    // changes one thing: drawn between two draws of the first curve, it must look as it does
    // when drawn first, and not as the first curve.
    const std::vector<Point> points {{1000, 0.2f}, {1400, 0.8f}, {1800, 0.4f}, {2400, 0.6f}};
    const NormalizedCurveRenderer::Style style {juce::Colours::red.withAlpha (0.85f), juce::Colours::white,
                                                juce::Colour (0xffd7a256), 1.5f, 2.5f};
    struct Case
    {
        const char* name;
        std::vector<Point> points;
        NormalizedCurveRenderer::Style style;
        juce::Rectangle<float> area;
        ViewRangeMapper mapper;
        std::optional<int64_t> endSample;
        float scale;
    };
    // From 0.4 to 0.41 the point moves by 0.36 px, so even a change of less than a pixel has to be
    // noticed.
    auto moved = points;
    moved[2].value = 0.41f;
    auto otherLine = style, otherFill = style, otherOutline = style, thicker = style, larger = style;
    otherLine.lineColour = juce::Colours::blue;
    otherFill.pointFillColour = juce::Colours::green;
    otherOutline.pointOutlineColour = juce::Colours::green;
    thicker.lineThickness = 2.0f;
    larger.pointRadius = 3.0f;
    const Case first {"first", points, style, area, viewFrom1000, std::nullopt, 1.0f};
    // Each row differs from `first` in one respect. The view starts 10 samples later, which is one
    // pixel, and the end sample 2200 stops the curve at x 120, ahead of its last point at x 140. A
    // new input to draw() or field in Style needs a row here as well.
    const Case cases[] = {
        {"a point moved", moved, style, area, viewFrom1000, std::nullopt, 1.0f},
        {"line colour", points, otherLine, area, viewFrom1000, std::nullopt, 1.0f},
        {"marker fill", points, otherFill, area, viewFrom1000, std::nullopt, 1.0f},
        {"marker outline", points, otherOutline, area, viewFrom1000, std::nullopt, 1.0f},
        {"thickness", points, thicker, area, viewFrom1000, std::nullopt, 1.0f},
        {"radius", points, larger, area, viewFrom1000, std::nullopt, 1.0f},
        {"area", points, style, area.withTrimmedTop (4.0f), viewFrom1000, std::nullopt, 1.0f},
        {"view", points, style, area, ViewRangeMapper::fromValues (1010.0, 10.0, 200.0f), std::nullopt, 1.0f},
        {"end sample", points, style, area, viewFrom1000, int64_t {2200}, 1.0f},
        {"pixel scale", points, style, area, viewFrom1000, std::nullopt, 2.0f},
    };
    const auto draw = [] (const Case& c)
    {
        // Large enough for the 200 by 40 area at scale 2, and the same size at scale 1, because
        // same() walks both images by the size of the first.
        auto image = guitest::blankImage (400, 80);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (c.scale));
        NormalizedCurveRenderer::draw (g, c.area, c.mapper, c.points, c.style, c.endSample);
        return image;
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    for (const auto& c : cases)
    {
        // The order of the three draws matters: the second makes the first curve the latest one
        // drawn, so the third shows whether the changed input is noticed. A curve reused by
        // mistake would equal firstDrawn.
        const auto alone = draw (c);
        const auto firstDrawn = draw (first);
        const auto afterFirst = draw (c);
        EXPECT_TRUE (same (afterFirst, alone)) << c.name;
        // Keeps the row meaningful: a change that left the pixels alone would pass the check above
        // without proving anything.
        EXPECT_FALSE (same (afterFirst, firstDrawn)) << c.name;
    }
}

TEST (NormalizedCurveRenderer, ARepaintOfPartOfTheAreaDrawsThereWhatAWholePaintDraws)
{
    std::vector<Point> points;
    for (int i = 0; i < 100; ++i)
        points.push_back ({1000 + 20 * i, 0.5f + 0.4f * (float) std::sin (i * 0.2)});
    const NormalizedCurveRenderer::Style style {juce::Colours::red.withAlpha (0.85f), juce::Colours::white,
                                                juce::Colour (0xffd7a256), 1.5f, 2.5f};
    const auto whole = drawCurve (points, std::nullopt, style);
    // The first part cuts the curve at both sides and where it dips below y 25. The second is a
    // single column, where nothing to the left or right of it is repainted.
    for (const auto& part : {juce::Rectangle<int> (37, 5, 50, 20), juce::Rectangle<int> (150, 0, 1, 40)})
    {
        auto image = guitest::blankImage (200, 40);
        {
            juce::Graphics g (image);
            // The clip is what makes this a partial repaint, so it has to be in place before
            // draw(), which gets the same area and points as the whole paint.
            g.reduceClipRegion (part);
            NormalizedCurveRenderer::draw (g, area, viewFrom1000, points, style, std::nullopt);
        }
        // Pixels outside the part must still be black, so drawing past the clip fails too. ASSERT
        // ends the test at the first wrong pixel instead of reporting up to 8000 of them.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ (image.getPixelAt (x, y),
                           part.contains (x, y) ? whole.getPixelAt (x, y) : juce::Colour (juce::Colours::black))
                    << part.toString() << " at " << x << "," << y;
    }
}

TEST (NormalizedCurveRenderer, NothingForAnInvalidMapperOrAnAreaWithoutRoom)
{
    const std::vector<Point> points {{0, 0.5f}, {2000, 0.5f}};
    const auto blankAfter = [&] (const ViewRangeMapper& mapper, juce::Rectangle<float> drawArea)
    {
        auto image = guitest::blankImage (200, 40);
        {
            juce::Graphics g (image);
            NormalizedCurveRenderer::draw (g, drawArea, mapper, points, redCurve (3.0f), std::nullopt);
        }
        // Every third column is enough, because a curve would run across many of them, but a thin
        // level line could hide between skipped rows.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; x += 3)
                if (image.getPixelAt (x, y) != juce::Colours::black)
                    return false;
        return true;
    };
    // These are a mapper without width, an area 4 px high whose two insets of 2 px leave nothing,
    // and an area without width. The last check is the control: the same points do draw with
    // ordinary input, so the blank images are due to what was changed.
    EXPECT_TRUE (blankAfter (ViewRangeMapper::fromValues (0.0, 10.0, 0.0f), area));
    EXPECT_TRUE (blankAfter (viewFrom1000, {0.0f, 10.0f, 200.0f, 4.0f}));
    EXPECT_TRUE (blankAfter (viewFrom1000, {0.0f, 10.0f, 0.0f, 30.0f}));
    EXPECT_FALSE (blankAfter (viewFrom1000, area));
}

TEST (NormalizedCurveRenderer, ValueMappingInsetsTwoPixels)
{
    const juce::Rectangle<float> lane {0.0f, 0.0f, 100.0f, 40.0f};
    // With 2 px off at top and bottom, y is 38 - 36 * value, and the value is clamped to 0..1
    // first: 1.5 gives y 2 and -1 gives y 38. The way back clamps as well, so y -5, above the
    // lane, gives 1.
    EXPECT_FLOAT_EQ (NormalizedCurveRenderer::valueToY (lane, 0.5f), 20.0f);
    EXPECT_FLOAT_EQ (NormalizedCurveRenderer::valueToY (lane, 1.5f), 2.0f);
    EXPECT_FLOAT_EQ (NormalizedCurveRenderer::valueToY (lane, -1.0f), 38.0f);
    EXPECT_FLOAT_EQ (NormalizedCurveRenderer::yToValue (lane, 20.0f), 0.5f);
    EXPECT_FLOAT_EQ (NormalizedCurveRenderer::yToValue (lane, -5.0f), 1.0f);
    // A height of 3 px is less than the two insets, so there is no range to divide by and the
    // answer is 0.
    EXPECT_FLOAT_EQ (NormalizedCurveRenderer::yToValue ({0.0f, 0.0f, 100.0f, 3.0f}, 1.0f), 0.0f);
}

TEST (CurveEditorRenderer, SegmentHighlightMarksTheEndOnlyWithAnEndSample)
{
    // The curve fields are red and the highlight fields yellow and green, so a highlight painted
    // in a curve colour would fail.
    const CurveEditorRenderer::Style style {
        juce::Colours::red,        juce::Colours::red,        juce::Colours::red,       1.5f, 0.0f,
        juce::Colour (0xffffff00), juce::Colour (0xff00ff00), juce::Colour (0xff00ff00)};
    for (bool withEnd : {true, false})
    {
        // The end position x 150 is given in both runs, so the end sample alone decides whether a
        // marker appears there. No mapper takes part: the highlight is placed by these pixel
        // coordinates, not by the samples.
        CurveEditorHitTest::SegmentInteraction segment {500, std::nullopt, 50.0f, 20.0f, 150.0f, 20.0f};
        if (withEnd)
            segment.endSample = 1500;
        auto image = guitest::blankImage (200, 40);
        {
            juce::Graphics g (image);
            CurveEditorRenderer::drawSegmentHighlight (g, segment, 3.0f, style);
        }
        EXPECT_TRUE (guitest::pixelNear (image, 100, 20, juce::Colour (0xffffff00), 60)) << withEnd;
        EXPECT_TRUE (guitest::pixelNear (image, 50, 20, juce::Colour (0xff00ff00), 60)) << withEnd;
        EXPECT_EQ (guitest::pixelNear (image, 150, 20, juce::Colour (0xff00ff00), 60), withEnd);
    }
}

TEST (CurveRenderers, SeriesAndLaneDrawTheSameCurveAsThePlainRenderer)
{
    // The points give a lead-in from before the view at y 29, a slope down from x 50 to x 150, and
    // a flat run that stops at x 180, so the end sample has to be passed on for the images to
    // match.
    const std::vector<Point> points {{0, 0.25f}, {1500, 0.75f}, {2500, 0.5f}};
    const auto plain = drawCurve (points, int64_t {2800}, redCurve (2.5f));

    CurveEditorAdapter::Series series {"s", area, points, {}, int64_t {2800}, {}};
    // Yellow and blue do not occur in the plain drawing, so an interaction colour used for the
    // curve or its markers would show as a difference.
    const CurveEditorRenderer::Style editorStyle {
        juce::Colours::red,    juce::Colour (0xff00ff00), juce::Colour (0xff00ff00), 1.5f, 2.5f,
        juce::Colours::yellow, juce::Colours::blue,       juce::Colours::blue};
    auto fromSeries = guitest::blankImage (200, 40);
    {
        juce::Graphics g (fromSeries);
        CurveEditorRenderer::drawSeries (g, series, viewFrom1000, editorStyle, points);
    }

    // The lane has its own point type, so sample and value are copied over one by one.
    AutomationLaneView lane;
    for (const auto& point : points)
        lane.points.push_back ({point.sample, point.value});
    const AutomationLaneRenderer::Style laneStyle {juce::Colours::red, juce::Colour (0xff00ff00),
                                                   juce::Colour (0xff00ff00), 1.5f, 2.5f};
    auto fromLane = guitest::blankImage (200, 40);
    {
        juce::Graphics g (fromLane);
        AutomationLaneRenderer::drawLaneWithStyle (g, area, viewFrom1000, lane, laneStyle, int64_t {2800});
    }

    // No tolerance here: the same input has to give identical pixels through all three renderers,
    // so an extra drawing step or a different default in one of them fails.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
        {
            ASSERT_EQ (fromSeries.getPixelAt (x, y), plain.getPixelAt (x, y)) << x << "," << y;
            ASSERT_EQ (fromLane.getPixelAt (x, y), plain.getPixelAt (x, y)) << x << "," << y;
        }
}
} // namespace curverendererstest
