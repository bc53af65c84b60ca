/*
 * Checks track headers from four sides: where their parts are placed, which colours and pixels
 * they paint, how clicks change mute, solo and selection, and what their menus offer and run. Most
 * tests fetch a header from the fixture's panel, send it mouse events or call it directly, and
 * then read the result from the header, the edit or the selection. Painting tests compare rendered
 * images, often one with and one without the part in question. Menu tests replace the popup with a
 * presenter that stores the model and the callback, so that the test itself gives the answer.
 */
#include "TrackHeaderFixture.h"

#include "Gui/Components/Common/ui/SvgFactory.h"
#include "Gui/Components/Track/TrackHeader/PaintBusesStrategy.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderStyle.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/TrackContentTypeStore.h"

#include <algorithm>

namespace trackheadertest
{
namespace
{
using Rect = juce::Rectangle<int>;

// One row of the layout table: a track height and what the header must show at it. The rectangles
// are in header coordinates and include the indent.
struct DensityCase
{
    float height;
    int density;
    float corner;
    bool selectorVisible;
    Rect label, mute, solo, icon;
};

class TrackHeaderLayout : public TrackHeaderFixture
{
};

// Below the tallest density the parts are centred on a card 8 px shorter than the header. At 40 px
// the card is 32 high, so a 20 px toggle starts at (32 - 20) / 2 = 6. At 20 px the card is 12
// high, so the 16 px toggles start at -2 and stick out above and below it.
TEST_F (TrackHeaderLayout, FourDensitiesPlaceTheirPartsByTheTrackHeight)
{
    // Track B sits at depth 1: every x is shifted by its 12 px indent.
    const DensityCase cases[] = {
        {80.0f, 0, 8.0f, true, {47, 10, 77, 23}, {125, 9, 20, 20}, {125, 33, 20, 20}, {28, 14, 16, 16}},
        {79.99f, 1, 8.0f, false, {47, 24, 52, 23}, {101, 25, 20, 20}, {125, 25, 20, 20}, {28, 28, 14, 14}},
        {40.0f, 2, 8.0f, false, {47, 4, 52, 23}, {101, 6, 20, 20}, {125, 6, 20, 20}, {28, 9, 14, 14}},
        {20.0f, 3, 0.0f, false, {47, -3, 52, 19}, {101, -2, 16, 16}, {120, -2, 16, 16}, {28, 0, 12, 12}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        b->setHeight (c.height);
        auto& header = headerOf (b);
        header.setBounds (0, 0, width, (int) c.height);
        // JUCE calls resized from setBounds only when the size changes, so the explicit call makes
        // sure the layout runs with the new track height even if the bounds were already the same.
        header.resized();
        EXPECT_EQ (header.getDensity(), c.density);
        EXPECT_EQ (header.getCardCornerSize(), c.corner);
        EXPECT_EQ (header.getSelector().isVisible(), c.selectorVisible);
        // The selector keeps these bounds in all four rows, also where it is hidden, so they are
        // not a column of the table.
        EXPECT_EQ (header.getSelector().getBounds(), Rect (28, 36, 96, 17));
        EXPECT_EQ (header.getNameLabel().getBounds(), c.label);
        EXPECT_EQ (header.getMuteToggle().getBounds(), c.mute);
        EXPECT_EQ (header.getSoloToggle().getBounds(), c.solo);
        EXPECT_EQ (header.getTrackTypeIconBounds(), c.icon);
    }
}

// An aux bus track is 40 px high: its name sits beside "ON" and "S", and a long one ("Room
// DIR") stops before "ON" instead of running under it, at 1x and at 2x.
TEST_F (TrackHeaderLayout, ACompactHeadersNameStopsBeforeTheOnToggleAt1xAnd2x)
{
    // Creating the family also creates its concrete tracks. The test takes the first of them and
    // stops early if its name or height is not the one the measurement relies on.
    ASSERT_TRUE (edit.getAuxBuses().createFamily ("Room"));
    const auto bus = edit.getAuxBuses().getConcreteTracksForFamily (edit.getAuxBuses().getFamilies()[0].id);
    ASSERT_FALSE (bus.empty());
    auto& header = headerOf (bus[0]);
    ASSERT_EQ (header.getTrackName(), "Room DIR");
    ASSERT_EQ (header.getHeight(), 40);
    const int muteX = header.getMuteToggle().getX();

    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE (scale);
        // The previous pass ends with the name blanked, so it is put back before the screenshot is
        // taken.
        header.setTrackName ("Room DIR");
        const auto shown = guitest::paintIntoImageAtScale (header, scale, juce::Colour (0xff0d0b0e));
        EXPECT_TRUE (guitest::writePng (shown, guitest::screenshotFolder().getChildFile (
                                                   scale == 1.0f ? "track-header-aux-bus.png" : "track-header-aux-bus@2x.png")));

        // The name's own ink: the header painted without it and without the toggles over it.
        header.getMuteToggle().setVisible (false);
        header.getSoloToggle().setVisible (false);
        // With the toggles hidden, letters running under them would show in the image. The next
        // image differs from this one only in the name, so each differing pixel belongs to the
        // text.
        const auto withName = guitest::paintIntoImageAtScale (header, scale, juce::Colour (0xff0d0b0e));
        header.setTrackName ({});
        const auto withoutName = guitest::paintIntoImageAtScale (header, scale, juce::Colour (0xff0d0b0e));
        // The toggles come back before the next scale, whose screenshot must show them.
        header.getMuteToggle().setVisible (true);
        header.getSoloToggle().setVisible (true);

        // Stays at -1 when no pixel differs, and the check for a drawn name then fails instead of
        // the comparison with the toggle passing by accident.
        int rightmost = -1;
        for (int y = 0; y < withName.getHeight(); ++y)
            for (int x = 0; x < withName.getWidth(); ++x)
                if (withName.getPixelAt (x, y) != withoutName.getPixelAt (x, y))
                    rightmost = std::max (rightmost, x);
        EXPECT_GT (rightmost, 0) << "the name is drawn";
        // The column found is in image pixels while muteX is in header pixels, so muteX is scaled:
        // a toggle at x 101 would be compared at 202 in the 2x image.
        EXPECT_LT (rightmost, juce::roundToInt ((float) muteX * scale)) << "the name runs under \"ON\"";
    }
    header.setTrackName ("Room DIR");
}

TEST_F (TrackHeaderLayout, DensityBoundaries)
{
    // Each limit lies slightly off its round number, by more than 0.001 and at most 0.01: 20.001
    // still counts as 20 but 20.01 does not, and 79.999 already counts as 80 but 79.99 does not.
    const std::pair<float, int> cases[] = {{20.0f, 3}, {20.001f, 3}, {20.01f, 2}, {40.001f, 2}, {40.01f, 1},
                                           {79.98f, 1}, {79.99f, 1}, {79.999f, 0}, {80.0f, 0}, {400.0f, 0}};
    for (const auto& [height, density] : cases)
        EXPECT_EQ (TrackHeader::densityForHeight (height), density) << height;
}

TEST_F (TrackHeaderLayout, MeterColumnIsTheMeterWidthPlusAGapOnStereoAndMonoTracks)
{
    // A: stereo at depth 1; M: mono at depth 2; both 80 px high.
    auto& stereo = headerOf (a);
    // The meter ends 6 px from the right edge, since width - 28 + 22 = width - 6. Its height is
    // that of the 72 px card less 6 px above and below, which gives 60.
    EXPECT_EQ (stereo.getLevelMeter().getBounds(), Rect (width - 28, 6, 22, 80 - 8 - 12));
    auto& mono = headerOf (m);
    // One channel narrows the meter from 22 to 10 px; the right edge stays at width - 6, so the
    // left edge moves instead.
    EXPECT_EQ (mono.getLevelMeter().getBounds(), Rect (width - 16, 6, 10, 80 - 8 - 12));

    // In the smallest density the meter is inset by 4 px.
    a->setHeight (20.0f);
    // The track height is changed before the size, because the change of size runs the layout and
    // the density must already be the smallest one by then.
    stereo.setSize (width, 20);
    EXPECT_EQ (stereo.getLevelMeter().getBounds(), Rect (width - 28, 4, 22, 12 - 8));

    // A header narrower than its indent keeps no room for the meter.
    stereo.setSize (10, 20);
    // A's indent is 12 px and the header is only 10 px wide, so the width must end at 0 and not go
    // negative.
    EXPECT_EQ (stereo.getLevelMeter().getWidth(), 0);
}

TEST_F (TrackHeaderLayout, IndentFollowsDepthAndTheHandleIsCentredRightOfIt)
{
    // The indent grows by 12 px per level: dir is at depth 0, A at 1 and N at 3, hence 0, 12 and
    // 36.
    EXPECT_EQ (headerOf (dir).getHierarchyHorizontalMargin(), 0);
    EXPECT_EQ (headerOf (a).getHierarchyHorizontalMargin(), 12);
    EXPECT_EQ (headerOf (n).getHierarchyHorizontalMargin(), 36);
    // A negative depth counts as no indent, so a caller never gets a negative margin from it.
    EXPECT_EQ (PaintBusesStrategy::getHorizontalBusPadding (-2), 0);
    EXPECT_EQ (PaintBusesStrategy::getHorizontalDepthMargin (3), 36);

    // N: width 240 less 36 indent = 204; handle 163.2 wide from 36 + 20.4.
    auto& resize = headerOf (n).getResizeController();
    EXPECT_EQ (resize.getResizeHandleBounds(), juce::Rectangle<float> (56.4f, 70.0f, 163.2f, 2.0f));
    EXPECT_EQ (resize.getResizeHandleHitBounds(), juce::Rectangle<float> (56.4f, 68.0f, 163.2f, 6.0f));
    // The top left corner belongs to the hit area and the bottom edge does not: y 68 is inside,
    // while y 68 + 6 = 74 is already outside.
    EXPECT_TRUE (resize.isResizeHandleAt ({56.4f, 68.0f}));
    EXPECT_FALSE (resize.isResizeHandleAt ({56.4f, 74.0f}));
    EXPECT_FALSE (resize.isResizeHandleAt ({56.3f, 70.0f}));
}

//==============================================================================
TEST (TrackHeaderStyleColours, FiveColoursByTypeAndDepth)
{
    // The audio and aux rows share one set of colours whatever the depth, even at -1. The folder
    // rows get darker with depth until the mix reaches its limit, which is why depths 3 and 9 of a
    // plain folder look the same.
    struct Case
    {
        TrackType type;
        int depth;
        juce::uint32 background, selectorFill, selectorHighlight, toggleBackground;
    };
    // Checked against the mixing rules by hand: audio 0x1a + (0x25 - 0x1a) x 0.34 = 0x1d.
    const Case cases[] = {
        {TrackType::Audio, 0, 0xff1d1a20, 0xff242028, 0xff27232b, 0xff211d25},
        {TrackType::Audio, 3, 0xff1d1a20, 0xff242028, 0xff27232b, 0xff211d25},
        {TrackType::Aux, -1, 0xff1d1a20, 0xff242028, 0xff27232b, 0xff211d25},
        {TrackType::Folder, 0, 0xff18151a, 0xff211d24, 0xff252128, 0xff1e1b21},
        {TrackType::Folder, 1, 0xff171419, 0xff201c23, 0xff242028, 0xff1e1a20},
        {TrackType::Folder, 3, 0xff161317, 0xff1f1c22, 0xff232027, 0xff1d1a1f},
        {TrackType::Folder, 9, 0xff161317, 0xff1f1c22, 0xff232027, 0xff1d1a1f}, // clamped at 0.30
        {TrackType::GroupFolder, 0, 0xff131014, 0xff1d1a20, 0xff221e25, 0xff1b181e},
        {TrackType::GroupFolder, 1, 0xff131014, 0xff1d1a20, 0xff221e25, 0xff1b181e},
        {TrackType::GroupFolder, 3, 0xff121013, 0xff1d1a1f, 0xff221e24, 0xff1b181d},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (int) c.type << " depth " << c.depth);
        const auto style = ui::style::resolveTrackHeaderStyle (c.type, c.depth);
        EXPECT_EQ (style.background.getARGB(), c.background);
        // The outline is the same for all types and depths in the table, so it is compared with a
        // constant.
        EXPECT_EQ (style.outline.getARGB(), 0xff2a262eu);
        EXPECT_EQ (style.selectorFill.getARGB(), c.selectorFill);
        EXPECT_EQ (style.selectorHighlight.getARGB(), c.selectorHighlight);
        EXPECT_EQ (style.toggleBackground.getARGB(), c.toggleBackground);
    }
}

//==============================================================================
TEST (PaintBusesStrategyLines, StubAndGuideLinesInTheOutermostFolderColour)
{
    TrackHierarchyTrackInfo info;
    info.depth = 2;
    // The open folder at depth 1 accounts for the guide line at x 5, which fits the formula used
    // for the stub: 1 * 12 - 7 = 5.
    info.openedFolderDepths = {1};
    // Two clearly different colours show which folder decides: the lines must come out red, from
    // the folder at depth 0, although the track lies directly in the green one.
    info.folderPath = {{"outer", 0, juce::Colour (0xffff0000)}, {"inner", 1, juce::Colour (0xff00ff00)}};

    auto image = guitest::blankImage (60, 40);
    {
        juce::Graphics gr (image);
        // The area starts at (100, 100) but the lines are expected from the image's own origin, so
        // only the size of the area counts. If the position were added, the lines would fall
        // outside the 60 by 40 image.
        PaintBusesStrategy::paint (gr, {100, 100, 60, 40}, info, 8.0f);
    }
    // The folder colour is laid at 80% over the black image: red 255 gives 255 * 0.8 = 204.
    const auto line = juce::Colours::black.interpolatedWith (juce::Colour (0xffff0000), 0.8f);
    // x = 2 * 12 - 7 = 17: stub (17, 35, 16, 2), riser (31, 32, 2, 3), drop (17, 37, 2, 3); guide at x 5.
    const std::pair<int, int> lit[] = {{17, 35}, {32, 36}, {32, 32}, {17, 39}, {5, 0}, {6, 39}};
    for (const auto& [x, y] : lit)
        EXPECT_TRUE (guitest::pixelNear (image, x, y, line, 3)) << x << "," << y;
    // These points lie just beside or between the painted pieces, so a line that is too wide or
    // too long is caught. Points 4 and 7 bound the guide, which fills x 5 and 6, and (17, 20)
    // shows that the stub's column has no guide of its own.
    const std::pair<int, int> dark[] = {{16, 35}, {34, 35}, {31, 31}, {19, 38}, {7, 10}, {4, 10}, {17, 20}};
    for (const auto& [x, y] : dark)
        EXPECT_TRUE (guitest::pixelNear (image, x, y, juce::Colours::black)) << x << "," << y;

    // No folder path, or no room: nothing.
    for (const auto& [w, h, path] : {std::tuple {60, 40, false}, std::tuple {0, 40, true}, std::tuple {60, 0, true}})
    {
        auto empty = guitest::blankImage (60, 40);
        // Each pass works on its own copy, so clearing the folder path in one pass leaves it in
        // place for the others.
        auto copy = info;
        if (! path)
            copy.folderPath.clear();
        juce::Graphics gr (empty);
        PaintBusesStrategy::paint (gr, {0, 0, w, h}, copy, 8.0f);
        // ASSERT ends the test at the first wrong pixel; otherwise a painted area could report up
        // to 60 * 40 = 2400 failures.
        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < 40; ++y)
                ASSERT_TRUE (guitest::pixelNear (empty, x, y, juce::Colours::black)) << x << "," << y;
    }
}

class TrackHeaderPaint : public TrackHeaderFixture
{
};

// The same header is painted twice, first at rest and then selected with the pointer on the
// handle. Single pixels stand for the parts, and the expected card and strip colours come from the
// header itself.
TEST_F (TrackHeaderPaint, CardStripSelectionAndHandleByValue)
{
    auto& header = headerOf (b); // depth 1, 80 px
    header.setBounds (0, 0, width, 80);
    const auto style = header.getStyle();
    const auto colour = header.resolveTrackColour();
    const auto background = juce::Colour (0xff000000);

    auto image = guitest::paintIntoImage (header, background);
    EXPECT_TRUE (guitest::pixelNear (image, 150, 60, style.background)) << "card";
    EXPECT_TRUE (guitest::pixelNear (image, 19, 40, colour)) << "strip at card x + 6";
    EXPECT_TRUE (guitest::pixelNear (image, 150, 75, background)) << "the margin below the card";
    const juce::Colour accent {0xffd7a256};
    // The handle fills y 70 and 71, so this pixel lies on it. The tolerance is widened to 20 so
    // that even a faint likeness to the accent counts as a painted handle.
    EXPECT_FALSE (guitest::pixelNear (image, 150, 71, accent, 20)) << "no handle unhovered";

    select ({b});
    header.mouseMove (guitest::mouseEvent (header, {150.0f, 70.0f}, guitest::none));
    // The pixel check on the handle further down means nothing unless the header really is
    // hovered, so this ends the test early.
    ASSERT_TRUE (header.getResizeController().isHovered());
    image = guitest::paintIntoImage (header, background);
    // Selection mixes 30% of the accent into the card colour instead of replacing it.
    EXPECT_TRUE (guitest::pixelNear (image, 150, 60, style.background.interpolatedWith (juce::Colour (0xffd7a256), 0.3f)))
        << "selected card";
    EXPECT_TRUE (guitest::pixelNear (image, 150, 71, accent)) << "hovered handle";

    header.mouseExit (guitest::mouseEvent (header, {150.0f, 200.0f}, guitest::none));
    EXPECT_FALSE (header.getResizeController().isHovered());
}

TEST_F (TrackHeaderPaint, WideFormatMetersKeepClearOfTheTogglesAtOneAndTwoTimes)
{
    // The header column of a 1440 px window is 220 px wide. B (depth 1) is 5.1 and N (depth 3)
    // is 7.1: at full width their six and eight bars would reach the S button.
    b->setFormat (ChannelsFormat::FiveOne);
    n->setFormat (ChannelsFormat::SevenOne);
    a->setFormat (ChannelsFormat::SevenOne);
    // The formats are set first, so the new panel starts with them. That each meter has taken its
    // channel count over is asserted later, before any pixel is compared.
    makePanel();
    constexpr int columnWidth = 220;
    parent.setSize (columnWidth, 2000);
    panel->setBounds (0, 0, columnWidth, 2000);

    // Builds a snapshot whose first peaks, one for each channel, are 1.0, so that all the bars of
    // the meter have something to show.
    const auto fullScale = [] (int channels)
    {
        MeteringLevelSnapshot s;
        s.channelCount = channels;
        for (int c = 0; c < channels; ++c)
            s.peak[(size_t) c] = 1.0f;
        return s;
    };
    // The scale applies to the image and not to the layout: a 220 px wide header gives a 440 px
    // wide image at 2x.
    const auto paintAt = [] (TrackHeader& header, float scale)
    { return header.createComponentSnapshot (header.getLocalBounds(), true, scale); };

    struct Case
    {
        std::shared_ptr<Track> track;
        int channels;
        float height;
    };
    // B covers the three lower heights with six bars. N has the least room of the three tracks, as
    // its indent leaves 220 - 36 = 184 px for everything including eight bars.
    const Case cases[] = {{b, 6, 80.0f}, {b, 6, 40.0f}, {b, 6, 20.0f}, {a, 8, 80.0f}, {n, 8, 80.0f}, {n, 8, 20.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.track->getName() + " " + juce::String (c.height));
        c.track->setHeight (c.height);
        auto& header = headerOf (c.track);
        header.setBounds (0, 0, columnWidth, (int) c.height);
        header.resized();
        auto& meter = header.getLevelMeter();
        ASSERT_EQ (meter.getActiveChannelCount(), c.channels);
        // The toggles are stacked in the tallest density and side by side in the others. The union
        // covers both arrangements, so one right edge is enough for the comparison.
        const auto toggles = header.getSoloToggle().getBounds().getUnion (header.getMuteToggle().getBounds());
        EXPECT_GE (meter.getX(), toggles.getRight() + 6) << "the meter column reaches the toggles";
        EXPECT_EQ (meter.getRight(), columnWidth - 6);

        // The levels are handed over first and then ticked once, so that the meter has bars to
        // paint when the images are taken.
        header.setMeterLevelSnapshot (fullScale (c.channels));
        header.tickLevelMeter (0.01f);
        for (const float scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE (scale);
            // What the meter changes in the painted header: nothing inside the toggles, and
            // lit bars in its own column.
            const auto lit = paintAt (header, scale);
            // The header without its meter is the reference image. The meter has to be shown again
            // afterwards, or the pass at the second scale would paint it dark.
            meter.setVisible (false);
            const auto without = paintAt (header, scale);
            meter.setVisible (true);
            // Turns a rectangle in header pixels into one in image pixels, rounded outwards so
            // that a partly covered pixel at an edge still belongs to it.
            const auto area = [scale] (juce::Rectangle<int> r)
            { return (r.toFloat() * scale).getSmallestIntegerContainer(); };
            // overToggles must stay 0, and litInColumn must pass a bound that grows with the
            // scale. For six channels and a meter 60 px high that is 6 * 2 * 60 / 2 = 360 pixels
            // at 1x, and 6 * 2 * 120 * 2 / 2 = 1440 at 2x.
            int overToggles = 0, litInColumn = 0;
            for (int y = 0; y < lit.getHeight(); ++y)
                for (int x = 0; x < lit.getWidth(); ++x)
                {
                    const auto pixel = lit.getPixelAt (x, y);
                    if (pixel != without.getPixelAt (x, y) && area (toggles).contains (x, y))
                        ++overToggles;
                    // The gradient's green, amber and red; the header's own colours are greys.
                    const auto spread = std::max ({pixel.getRed(), pixel.getGreen(), pixel.getBlue()}) -
                                        std::min ({pixel.getRed(), pixel.getGreen(), pixel.getBlue()});
                    // The spread is the distance between the strongest and the weakest colour
                    // channel. A card colour such as 0xff1d1a20 has 0x20 - 0x1a = 6, far below the
                    // limit of 60.
                    if (spread > 60 && area (meter.getBounds()).contains (x, y))
                        ++litInColumn;
                }
            EXPECT_EQ (overToggles, 0) << "the meter draws over the toggles";
            // Every bar is at least 2 px wide and lit over most of its height.
            EXPECT_GT (litInColumn, c.channels * 2 * area (meter.getBounds()).getHeight() * (int) scale / 2)
                << "the meter shows no lit bars";
        }
    }

    // The column as it shows, with the meters lit, for a look at both scales.
    for (const auto& track : {a, m, n, g, f, b})
        track->setHeight (80.0f);
    b->setHeight (40.0f);
    // The cases above placed their headers at the panel's origin by hand, so the panel has to lay
    // the column out again before it is painted as a whole.
    panel->resized();
    for (const auto& [track, channels] :
         std::initializer_list<std::pair<std::shared_ptr<Track>, int>> {{a, 8}, {m, 1}, {n, 8}, {b, 6}})
    {
        headerOf (track).setMeterLevelSnapshot (fullScale (channels));
        headerOf (track).tickLevelMeter (0.01f);
    }
    const juce::Rectangle<int> column (0, 0, columnWidth, 480);
    // Only the writing of the two files is checked; what the pictures show is left to the person
    // looking at them.
    EXPECT_TRUE (guitest::writePng (parent.createComponentSnapshot (column, true, 1.0f),
                                    guitest::screenshotFolder().getChildFile ("track-headers-wide-formats.png")));
    EXPECT_TRUE (guitest::writePng (parent.createComponentSnapshot (column, true, 2.0f),
                                    guitest::screenshotFolder().getChildFile ("track-headers-wide-formats-2x.png")));
}

TEST_F (TrackHeaderPaint, FolderIconLightsUnderThePointerAndShowsClosedWhenCollapsed)
{
    auto& header = headerOf (g);
    // The icon's rectangle is read once and used before and after the collapse, so both states are
    // compared over the same pixels.
    const auto iconBounds = header.getTrackTypeIconBounds();
    const auto accent = juce::Colour (0xffd7a256);
    // Paints the header afresh on each call and counts the icon pixels near the accent colour, so
    // the result follows the hover state at the time of the call.
    const auto countAccent = [&] {
        const auto image = guitest::paintIntoImage (header, juce::Colours::black);
        int lit = 0;
        for (int y = iconBounds.getY(); y < iconBounds.getBottom(); ++y)
            for (int x = iconBounds.getX(); x < iconBounds.getRight(); ++x)
                lit += guitest::pixelNear (image, x, y, accent, 30) ? 1 : 0;
        return lit;
    };
    EXPECT_EQ (countAccent(), 0);
    header.mouseMove (guitest::mouseEvent (header, iconBounds.getCentre().toFloat(), guitest::none));
    EXPECT_GT (countAccent(), 10) << "the open folder's highlighted icon";

    // Collapsed, the closed-folder icon stands in; its highlighted form is not lit.
    header.mouseExit (guitest::mouseEvent (header, {0.0f, 0.0f}, guitest::none));
    // Both images that follow are taken without the pointer on the icon, so the highlight cannot
    // be the reason for a difference between them.
    EXPECT_FALSE (header.isIconHovered());
    const auto before = guitest::paintIntoImage (header, juce::Colours::black);
    edit.getTrackHierarchyController().toggleFolderCollapsed (g->getId());
    auto& collapsed = headerOf (g);
    const auto after = guitest::paintIntoImage (collapsed, juce::Colours::black);
    collapsed.mouseMove (guitest::mouseEvent (collapsed, iconBounds.getCentre().toFloat(), guitest::none));
    EXPECT_EQ (countAccent(), 0);
    // Differences are counted inside the icon's rectangle alone, so a change elsewhere in the
    // header cannot make the check pass.
    int differing = 0;
    for (int y = iconBounds.getY(); y < iconBounds.getBottom(); ++y)
        for (int x = iconBounds.getX(); x < iconBounds.getRight(); ++x)
            differing += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 10) << "another icon";
}

TEST_F (TrackHeaderPaint, TypeIconByTrackTypeAuxBusShowsAuxAndRecordNone)
{
    // The icon spot of each header against the asset drawn the same way on the card colour.
    struct Case
    {
        TrackType type;
        // Empty when the type has no icon; the spot must then look like the bare card.
        std::optional<SVG_Assets> asset;
    };
    const Case cases[] = {
        {TrackType::Audio, SVG_Assets::audio},
        {TrackType::Aux, SVG_Assets::aux},
        {TrackType::AuxBus, SVG_Assets::aux},
        {TrackType::Record, std::nullopt},
    };
    // A clipped JUCE image still refers to the pixels of its source, so it is copied to stand on
    // its own.
    const auto iconSpot = [] (const juce::Image& image, Rect bounds) { return image.getClippedImage (bounds).createCopy(); };
    // Compares over the size of x with the default tolerance of pixelNear, so both images are
    // expected to have the same size.
    const auto sameImage = [] (const juce::Image& x, const juce::Image& y) {
        for (int py = 0; py < x.getHeight(); ++py)
            for (int px = 0; px < x.getWidth(); ++px)
                if (! guitest::pixelNear (y, px, py, x.getPixelAt (px, py)))
                    return false;
        return true;
    };
    // Keeps the painted spots by type beyond the loop, where the audio icon is compared with that
    // of the aux bus.
    std::map<int, juce::Image> shown;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.type);
        // An aux bus is not made by a request: it joins its group folder as it is.
        std::shared_ptr<Track> track;
        if (c.type == TrackType::AuxBus)
        {
            track = std::make_shared<AuxBusTrack> ("Bus", "family", "DIR");
            ASSERT_TRUE (edittest::lifecycle (edit).addExistingTrack (track, dir->getId()));
        }
        else
        {
            track = edittest::addTrack (edit, c.type, "T" + juce::String ((int) c.type), dir);
        }
        ASSERT_NE (track, nullptr);
        ASSERT_EQ (track->getType(), c.type);
        // This header is built directly for the new track and not taken from the panel, so its
        // bounds are set by hand before the icon's place is read.
        TrackHeader header (*track, edit, selection, commands, {});
        header.setBounds (0, 0, width, 80);
        const auto bounds = header.getTrackTypeIconBounds();
        const auto image = guitest::paintIntoImage (header, juce::Colours::black);
        // This pixel serves as the base colour for the expected images. The check after it
        // confirms that it is the plain card and has not hit the icon or the name.
        const auto card = image.getPixelAt (bounds.getRight() + 1, bounds.getCentreY()); // between icon and name
        EXPECT_TRUE (guitest::pixelNear (image, bounds.getRight() + 1, bounds.getCentreY(), header.getStyle().background));
        const auto painted = iconSpot (image, bounds);

        // For a type without an asset this stays a plain area in the card colour, so any stray
        // icon makes the comparison fail.
        auto expected = guitest::blankImage (bounds.getWidth(), bounds.getHeight(), card);
        if (c.asset)
        {
            juce::Image icon (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
            {
                // The inner scope ends the drawing into the icon before the icon itself is drawn
                // onto the card.
                juce::Graphics ig (icon);
                SvgFactory::load (*c.asset, juce::Colour (0xff8e8694))
                    ->drawWithin (ig, icon.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
            }
            juce::Graphics eg (expected);
            eg.drawImageAt (icon, 0, 0);
        }
        EXPECT_TRUE (sameImage (painted, expected));
        // If the header and the asset both drew nothing, the comparison above would still succeed,
        // so an icon must also differ from the bare card.
        if (c.asset)
            EXPECT_FALSE (sameImage (painted, guitest::blankImage (bounds.getWidth(), bounds.getHeight(), card)))
                << "the icon is visible";
        shown[(int) c.type] = painted;
    }
    EXPECT_FALSE (sameImage (shown[(int) TrackType::Audio], shown[(int) TrackType::AuxBus])) << "aux is not audio";
}

//==============================================================================
class TrackHeaderToggleClicks : public TrackHeaderFixture
{
};

// The numbers follow from the checks: a solo toggle shows 0 for off, 1 for soloed and 2 for
// solo-safe without a solo. A mute toggle shows 0 for off, 1 when another track's solo mutes it
// and 2 when the user does. The steps build on each other, so their order matters.
TEST_F (TrackHeaderToggleClicks, EachClickRuleReachesItsCommandAndTheStateComesBack)
{
    auto& headerA = headerOf (a);
    auto& headerB = headerOf (b);
    auto& soloA = headerA.getSoloToggle();
    auto& soloB = headerB.getSoloToggle();
    const auto& state = edit.getEditState();

    click (soloA, {5, 5});
    EXPECT_EQ (soloA.getState(), 1) << "a click solos";
    EXPECT_EQ (headerB.getMuteToggle().getState(), 1) << "the others are muted by the solo";

    click (soloB, {5, 5}, guitest::right);
    EXPECT_EQ (soloB.getState(), 1) << "the right button clicks alike: the solo moves";
    EXPECT_EQ (soloA.getState(), 0);

    click (soloA, {5, 5}, guitest::left.withFlags (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (soloA.getState(), 1) << "Shift adds (additive mode)";
    EXPECT_EQ (soloB.getState(), 1);

    click (soloA, {5, 5}, guitest::command);
    EXPECT_EQ (soloA.getState(), 1) << "Ctrl sets solo-safe on a soloed track without unsoloing it";
    // The toggle still shows 1 at this point, so solo-safe can only be seen in the edit state.
    EXPECT_TRUE (state.getTrackSoloSafeState (a->getId()));

    click (soloB, {5, 5});
    EXPECT_EQ (soloA.getState(), 2) << "a click on a soloed track clears every solo: the solo-safe track shows 2";
    EXPECT_EQ (soloB.getState(), 0);

    auto& muteB = headerB.getMuteToggle();
    click (muteB, {5, 5});
    EXPECT_EQ (muteB.getState(), 2) << "user mute";
    click (muteB, {5, 5}, guitest::right);
    EXPECT_EQ (muteB.getState(), 0);

    // Each gesture is its own undo step.
    edit.getUndoManager().undo();
    // The undo takes back the last click alone, the one that unmuted B, so the user mute returns.
    EXPECT_EQ (muteB.getState(), 2);

    // A user mute stays 2 while another track is soloed; unmuted, B shows the solo's mute.
    click (soloA, {5, 5});
    // A is still solo-safe here, and an active solo takes precedence over that in what the toggle
    // shows.
    EXPECT_EQ (soloA.getState(), 1);
    EXPECT_EQ (muteB.getState(), 2);
    click (muteB, {5, 5});
    EXPECT_EQ (muteB.getState(), 1);
}

TEST_F (TrackHeaderToggleClicks, ShiftClickOnSoloAddsOrReplacesByTheSoloMode)
{
    // Shift-click A then B, then Shift-click A again: additive keeps adding and unsolos A;
    // exclusive moves the solo to B and then back to A, clearing B.
    struct Case
    {
        // Expected solo states of A and B after the Shift-click on B, and again after the second
        // one on A.
        EditState::SoloMode mode;
        int afterB[2]; // A, B
        int afterA[2];
    };
    const Case cases[] = {
        {EditState::SoloMode::Additive, {1, 1}, {0, 1}},
        {EditState::SoloMode::Exclusive, {0, 1}, {1, 0}},
    };
    const auto shift = guitest::left.withFlags (juce::ModifierKeys::shiftModifier);
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.mode);
        // Both rows work on the same edit, so the solos left by the first must go before the
        // second starts.
        commands.clearAllSoloStates();
        edit.getEditState().setSoloMode (c.mode);
        auto& soloA = headerOf (a).getSoloToggle();
        auto& soloB = headerOf (b).getSoloToggle();
        click (soloA, {5, 5}, shift);
        EXPECT_EQ (soloA.getState(), 1);
        click (soloB, {5, 5}, shift);
        EXPECT_EQ (soloA.getState(), c.afterB[0]);
        EXPECT_EQ (soloB.getState(), c.afterB[1]);
        click (soloA, {5, 5}, shift);
        EXPECT_EQ (soloA.getState(), c.afterA[0]);
        EXPECT_EQ (soloB.getState(), c.afterA[1]);
    }

    // Exclusive: Shift-click on a soloed track among several only unsolos it.
    edit.getEditState().setSoloMode (EditState::SoloMode::Additive);
    // Two tracks can be soloed together by Shift-clicks in additive mode only; in exclusive mode
    // the click on B would clear A.
    commands.clearAllSoloStates();
    click (headerOf (a).getSoloToggle(), {5, 5}, shift);
    click (headerOf (b).getSoloToggle(), {5, 5}, shift);
    // Changing the mode leaves the existing solos alone, so the next Shift-click meets two soloed
    // tracks in exclusive mode.
    edit.getEditState().setSoloMode (EditState::SoloMode::Exclusive);
    click (headerOf (a).getSoloToggle(), {5, 5}, shift);
    EXPECT_EQ (headerOf (a).getSoloToggle().getState(), 0);
    EXPECT_EQ (headerOf (b).getSoloToggle().getState(), 1);

    // Exclusive on a folder: the others are cleared and the folder solos with its descendants.
    click (headerOf (f).getSoloToggle(), {5, 5}, shift);
    // M, G and N lie below F and follow it, while B, which was still soloed, loses its solo.
    const std::pair<std::shared_ptr<Track>, int> expectations[] = {{b, 0}, {f, 1}, {m, 1}, {g, 1}, {n, 1}};
    for (const auto& [track, expected] : expectations)
        EXPECT_EQ (headerOf (track).getSoloToggle().getState(), expected) << track->getName();
}

TEST_F (TrackHeaderToggleClicks, StyleColoursReplaceTheInactiveStatesOnly)
{
    auto& header = headerOf (dir);
    auto& solo = header.getSoloToggle();
    // The toggle is given a fixed size at the origin, so that the pixel (10, 3) means the same
    // spot on each toggle in this test.
    solo.setBounds (0, 0, 20, 20);
    auto image = guitest::paintIntoImage (solo);
    EXPECT_TRUE (guitest::pixelNear (image, 10, 3, header.getStyle().toggleBackground));
    // The state is applied to the toggle itself and not through a click, since only its colour is
    // of interest here.
    solo.applyState (1, false);
    image = guitest::paintIntoImage (solo);
    EXPECT_TRUE (guitest::pixelNear (image, 10, 3, juce::Colour (0xfff9b03f)));

    auto& mute = header.getMuteToggle();
    // Mute is left in state 0, where it is green: for this toggle that state counts as active and
    // does not take the background from the header's style.
    mute.setBounds (0, 0, 20, 20);
    image = guitest::paintIntoImage (mute);
    EXPECT_TRUE (guitest::pixelNear (image, 10, 3, juce::Colour (0xff40a02b)));

    // The two toggles no header places keep the family's colours.
    ArmedToggle armed;
    InputMonitoringToggle monitoring;
    // The casts give both pointers the common base type, without which the braces would hold two
    // different types and the loop would not compile.
    for (MultiStateToggleButton* toggle : {(MultiStateToggleButton*) &armed, (MultiStateToggleButton*) &monitoring})
    {
        toggle->setBounds (0, 0, 20, 20);
        EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (*toggle), 10, 3, juce::Colour (0xff252129)));
        toggle->applyState (1, false);
        EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (*toggle), 10, 3, juce::Colour (0xffe64553)));
        // -1 is no state a toggle would ask for, so it shows whether the callback ran at all.
        int requested = -1;
        toggle->onStateRequested ([&requested] (int s) { requested = s; });
        // The press alone is enough to ask. From state 1 the next one is 0, and as the callback
        // merely records it, the toggle stays at 1.
        toggle->mouseDown (guitest::mouseEvent (*toggle, {5, 5}, guitest::left));
        EXPECT_EQ (requested, 0) << "asks for the next state, changes nothing itself";
        EXPECT_EQ (toggle->getState(), 1);
    }
}

//==============================================================================
class TrackHeaderSelection : public TrackHeaderFixture
{
};

TEST_F (TrackHeaderSelection, ClickRules)
{
    // The counters are shared by the three headers and never reset, so later checks see the sum of
    // all the gestures so far.
    int starts = 0, cancels = 0, ends = 0;
    for (const auto& t : {a, b, m})
    {
        auto& header = headerOf (t);
        header.setOnReorderDragStart ([&starts] (const juce::String&, int) { ++starts; });
        header.setOnReorderDragCancel ([&cancels] { ++cancels; });
        header.setOnReorderDragEnd ([&ends] { ++ends; });
    }
    auto& headerA = headerOf (a);
    auto& headerB = headerOf (b);
    const juce::Point<float> middle {150.0f, 40.0f};

    click (headerA, middle);
    EXPECT_EQ (selectedNames(), names ({a}));
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (cancels, 1) << "a release without movement cancels the drag";

    click (headerB, middle, guitest::command);
    EXPECT_EQ (selectedNames(), names ({a, b})) << "Ctrl toggles in";
    // The range starts at B, the track clicked last, and runs in display order up to M. It
    // replaces the old selection, so A drops out.
    click (headerOf (m), middle, guitest::left.withFlags (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (selectedNames(), names ({m, n, g, f, b})) << "Shift extends from the last clicked track";
    EXPECT_EQ (starts, 1) << "Ctrl and Shift never start a reorder";

    // A plain press on one of several selected keeps them until the release.
    headerB.mouseDown (guitest::mouseEvent (headerB, middle, guitest::left));
    // Reducing the selection on the press would make it impossible to drag several tracks
    // together, so the decision waits for the release.
    EXPECT_EQ (selectedNames(), names ({m, n, g, f, b}));
    headerB.mouseUp (guitest::mouseEvent (headerB, middle, guitest::left));
    EXPECT_EQ (selectedNames(), names ({b}));

    // ... and keeps them when the press became a drag.
    select ({a, b});
    headerB.mouseDown (guitest::mouseEvent (headerB, middle, guitest::left));
    // The pointer moves 30 px up from the press point, which turns the gesture into a drag; the
    // release then ends a reorder and leaves the selection as it was.
    headerB.mouseDrag (guitest::mouseEvent (headerB, {150.0f, 10.0f}, guitest::left, middle));
    headerB.mouseUp (guitest::mouseEvent (headerB, {150.0f, 10.0f}, guitest::left, middle));
    EXPECT_EQ (selectedNames(), names ({a, b}));
    // The plain clicks before this were cancelled and not ended, so the drag accounts for the
    // single end.
    EXPECT_EQ (ends, 1);

    click (headerB, middle, guitest::command);
    EXPECT_EQ (selectedNames(), names ({a})) << "Ctrl toggles out";

    // A middle-button press does nothing.
    click (headerB, middle, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier));
    EXPECT_EQ (selectedNames(), names ({a}));
}

TEST_F (TrackHeaderSelection, FolderIconCollapsesWithoutTouchingTheSelection)
{
    select ({a});
    auto& header = headerOf (f);
    const auto icon = header.getTrackTypeIconBounds().getCentre().toFloat();
    // Makes sure that M has a header at first, since its absence after the click would otherwise
    // prove nothing.
    ASSERT_NE (panel->getHeaders().count (m->getId()), 0u);

    header.mouseMove (guitest::mouseEvent (header, icon, guitest::none));
    EXPECT_TRUE (header.isIconHovered());

    click (header, icon);
    EXPECT_EQ (selectedNames(), names ({a}));
    EXPECT_EQ (panel->getHeaders().count (m->getId()), 0u) << "the children's headers are gone";
    const auto* info = edit.getEditState().getTrackHierarchyTrackInfo (f->getId());
    ASSERT_NE (info, nullptr);
    EXPECT_FALSE (info->isExpanded);

    // The header of F is looked up again after the collapse, as the panel's set of headers has
    // changed in between.
    click (headerOf (f), icon);
    EXPECT_EQ (panel->getHeaders().count (m->getId()), 1u);
    EXPECT_EQ (selectedNames(), names ({a}));
}

TEST_F (TrackHeaderSelection, CtrlPressOnTheHandleTogglesInsteadOfResizing)
{
    auto& header = headerOf (b);
    const juce::Point<float> handle {150.0f, 70.0f};
    // The point is on the handle, where a plain press would start a resize. With the command
    // modifier the selection rule comes first, and B is toggled in.
    header.mouseDown (guitest::mouseEvent (header, handle, guitest::command));
    EXPECT_FALSE (header.getResizeController().isDragging());
    EXPECT_EQ (selectedNames(), names ({b}));
    header.mouseUp (guitest::mouseEvent (header, handle, guitest::command));
}

//==============================================================================
class TrackHeaderMenuTest : public TrackHeaderFixture
{
protected:
    /** Replaces the popup on every header: keeps the last model and its callback. */
    void captureMenus()
    {
        // Reaches the headers that exist at the time of the call. Headers the panel makes later
        // would open the real popup, so this has to be called after the panel is set up.
        for (const auto& [id, header] : panel->getHeaders())
            header->setMenuPresenter ([this] (const ContextualMenuModel& model, std::function<void (int)> callback) {
                shownModel = model;
                // The callback is kept beyond the call, so a test can answer after the menu
                // request has returned, as an asynchronous popup would.
                pending = std::move (callback);
            });
    }

    ContextualMenuModel shownModel;
    // Called by the tests with the id of an item, or with 0 for a menu closed without a choice.
    std::function<void (int)> pending;
};

TEST_F (TrackHeaderMenuTest, ContextMenuRunsRenameAndDeleteOnTheCommandTarget)
{
    captureMenus();
    select ({a, b});
    auto& header = headerOf (m);
    header.mouseDown (guitest::mouseEvent (header, {150.0f, 40.0f}, guitest::right));
    EXPECT_EQ (selectedNames(), names ({m})) << "an unselected header reduces the selection first";
    ASSERT_EQ (shownModel.items.size(), 2u);
    EXPECT_EQ (shownModel.items[0].text, "Rename");
    EXPECT_EQ (shownModel.items[1].text, "Delete");
    EXPECT_TRUE (parent.performed.empty()) << "nothing runs before the menu answers";

    // Pairs an answer with the command ids the parent must receive: 1 is Rename, 2 is Delete, and
    // neither 0 nor the unknown 3 may run anything.
    const std::pair<int, std::vector<int>> answers[] = {{1, {0x2601}}, {2, {0x2308}}, {0, {}}, {3, {}}};
    for (const auto& [id, expected] : answers)
    {
        parent.performed.clear();
        // Each answer needs its own request, which fills pending with a new callback.
        header.showTrackContextMenu();
        pending (id);
        EXPECT_EQ (parent.performed, expected) << id;
    }

    // A right press on a selected header keeps the multi-selection.
    select ({a, b});
    headerOf (b).mouseDown (guitest::mouseEvent (headerOf (b), {150.0f, 40.0f}, guitest::right));
    EXPECT_EQ (selectedNames(), names ({a, b}));
}

TEST_F (TrackHeaderMenuTest, AnAnswerArrivingAfterTheHeaderWentIsDropped)
{
    captureMenus();
    headerOf (m).showTrackContextMenu();
    ASSERT_TRUE (pending != nullptr);
    edit.getTrackHierarchyController().toggleFolderCollapsed (f->getId());
    ASSERT_EQ (panel->getHeaders().count (m->getId()), 0u);
    // 2 is the Delete item, which would reach the parent if M's header were still there. The
    // callback has outlived the header and must do nothing.
    pending (2);
    EXPECT_TRUE (parent.performed.empty());
}

TEST_F (TrackHeaderMenuTest, TheRealMenuOpensWithoutBlockingAndADismissalDoesNothing)
{
    // The menu is shown asynchronously: a nested modal loop would never return here.
    juce::Component::SafePointer<juce::Component> probe (&parent);
    headerOf (m).showTrackContextMenu();
    // JUCE returns true here only if a menu was open, so this line closes the menu and also shows
    // that it had appeared.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // The result of a dismissed menu arrives through the message queue, so the queue is run before
    // the check that no command was performed.
    test::runPostedMessages();
    EXPECT_TRUE (parent.performed.empty());
    EXPECT_NE (probe.getComponent(), nullptr);
}

TEST_F (TrackHeaderMenuTest, ParameterMenuIdsLabelsAndSelectorChoices)
{
    // Two plug-ins on B; only the second has registered parameters.
    auto& plugins = b->getPlugins();
    ASSERT_TRUE (plugins.append ({"VST3:/a", "Alpha", "x", "/a", PluginFileFormat::VST3}, ChannelsFormat::Stereo));
    ASSERT_TRUE (plugins.append ({"VST3:/b", "Beta", "x", "/b", PluginFileFormat::VST3}, ChannelsFormat::Stereo));
    const auto betaId = plugins.getInstances()[1].getInstanceId();
    ParameterDefinition cutoff {"cutoff", "Cutoff", {0.0f, 1.0f}, 0.5f, false};
    ParameterDefinition orphan {"orphan", "Orphan", {0.0f, 1.0f}, 0.5f, false};
    edit.getPluginParameterRegistry().registerParameter (betaId, cutoff);
    edit.getPluginParameterRegistry().registerParameter (betaId, orphan);
    // Only cutoff is made known to the store, while the registry holds both definitions. This is
    // the difference that keeps orphan out of the menu.
    edit.getParameterStore().registerParameters ({AutomationOwnerType::plugin, betaId}, {cutoff});

    TrackHeaderAutomationParameterMenuProvider provider (edit, *b);
    const auto menu = provider.build();
    const auto native = edit.getParameterStore().getTrackParameters (b->getId());
    ASSERT_FALSE (native.empty());
    // One entry for each native parameter of the track and one submenu for Beta; Alpha has no
    // parameters and gets none.
    ASSERT_EQ (menu.items.size(), native.size() + 1);
    EXPECT_EQ (menu.items.front().id, 1000);
    EXPECT_EQ (menu.items.front().text, native.front().displayName);
    const auto& submenu = menu.items.back();
    EXPECT_EQ (submenu.kind, ContextualMenuModel::Item::submenu);
    // The number is the plug-in's place in the chain and not the place among the submenus: Beta
    // comes second, after Alpha.
    EXPECT_EQ (submenu.text, "2. Beta");
    ASSERT_EQ (submenu.children.size(), 1u) << "a parameter the store does not know is skipped";
    const auto cutoffItemId = submenu.children.front().id;
    // Ids run on from the native parameters into the submenu: with four native parameters, which
    // take 1000 to 1003, cutoff would get 1004.
    EXPECT_EQ (cutoffItemId, 1000 + (int) native.size());
    const auto cutoffId = ParameterId::fromPluginId (betaId, "cutoff");
    EXPECT_EQ (menu.idToParameter.at (cutoffItemId), cutoffId);

    EXPECT_EQ (provider.getLabel (cutoffId), juce::String ("2. Beta / Cutoff"));
    EXPECT_EQ (provider.getLabel (ParameterId::fromTrackId (b->getId(), native.front().key)), native.front().displayName);
    EXPECT_EQ (provider.getLabel (ParameterId {}), std::nullopt);
    EXPECT_EQ (provider.getLabel ({AutomationOwnerType::clip, "c", "k"}), std::nullopt);
    EXPECT_EQ (provider.getLabel (ParameterId::fromPluginId (betaId, "orphan")), std::nullopt);
    ASSERT_TRUE (plugins.remove (betaId));
    // The label can still be found from the stored parameter after the plug-in is gone, but the
    // number and the plug-in's name are no longer part of it.
    EXPECT_EQ (provider.getLabel (cutoffId), juce::String ("Cutoff")) << "a removed plug-in's parameter";
    ASSERT_TRUE (plugins.append ({"VST3:/b", "Beta", "x", "/b", PluginFileFormat::VST3}, ChannelsFormat::Stereo));

    // The selector: "Waveform" first (id 1), then a separator and the parameters.
    captureMenus();
    auto& header = headerOf (b);
    EXPECT_EQ (header.getSelectorLabel(), "Waveform");
    header.showSelectorMenu();
    ASSERT_GE (shownModel.items.size(), 3u);
    EXPECT_EQ (shownModel.items[0].text, "Waveform");
    EXPECT_EQ (shownModel.items[0].id, 1);
    EXPECT_EQ (shownModel.items[1].kind, ContextualMenuModel::Item::separator);
    EXPECT_EQ (shownModel.items[2].id, 1000);

    // 1000 is the first native parameter, and choosing it also switches the track to the
    // automation display.
    pending (1000);
    const auto& state = edit.getEditState();
    EXPECT_EQ (state.getTrackSelectedDisplayMode (b->getId()), "automation");
    EXPECT_EQ (header.getSelectorLabel(), native.front().displayName);
    EXPECT_EQ (header.getSelector().comboBox.getText(), native.front().displayName);

    // The menu is requested again before each answer, so that every choice goes through a callback
    // of its own.
    header.showSelectorMenu();
    // 999 lies between the content entry with id 1 and the first parameter at 1000, so it belongs
    // to no item.
    pending (999);
    EXPECT_EQ (state.getTrackSelectedDisplayMode (b->getId()), "automation") << "an unknown id changes nothing";
    header.showSelectorMenu();
    pending (1);
    EXPECT_EQ (state.getTrackSelectedDisplayMode (b->getId()), "content");
    EXPECT_EQ (header.getSelector().comboBox.getText(), "Waveform");

    // Automation without a parameter shows an empty label; a folder has no content types.
    edit.getEditState().setTrackSelectedDisplayMode (a->getId(), "automation");
    EXPECT_EQ (headerOf (a).getSelectorLabel(), "");
    edit.getEditState().setTrackSelectedDisplayMode (f->getId(), "content");
    EXPECT_EQ (headerOf (f).getSelectorLabel(), "") << "a folder offers no content type";
}

TEST (TrackHeaderContextMenuModel, ItemsAndActions)
{
    const auto model = TrackHeaderContextualMenuProvider::build();
    ASSERT_EQ (model.items.size(), 2u);
    EXPECT_EQ (model.items[0].id, 1);
    EXPECT_EQ (model.items[1].id, 2);
    EXPECT_EQ (TrackHeaderContextualMenuProvider::toActionId (1), TrackHeaderMenuAction::Rename);
    EXPECT_EQ (TrackHeaderContextualMenuProvider::toActionId (2), TrackHeaderMenuAction::Delete);
    // 0 is what a JUCE popup reports when it closes without a choice, so it must not turn into an
    // action; 1000 is a parameter id from the other menu.
    for (const auto id : {0, -1, 3, 1000})
        EXPECT_EQ (TrackHeaderContextualMenuProvider::toActionId (id), std::nullopt) << id;
}
} // namespace
} // namespace trackheadertest
