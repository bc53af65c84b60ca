/*
 * Checks the embedded SVG artwork and what is built on it: loading and tinting, the stroke drawn
 * around a drawable, and the icon and button components. An asset is looked up by its enum value,
 * its text may have currentColor replaced by a tint, and the result is parsed into a drawable that
 * the components paint. Values outside the asset table give no data and no drawable rather than an
 * error. The button tests feed mouse events straight to the handlers and count onClick calls. They
 * show that the buttons differ in which releases they accept.
 */
#include "Gui/Components/Common/ui/DrawSvgUtils.h"
#include "Gui/Components/Common/ui/SvgButton.h"
#include "Gui/Components/Common/ui/SvgFactory.h"
#include "Gui/Components/Common/ui/SvgIcon.h"
#include "Gui/Components/Common/ui/ToolbarButton.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The data is a pointer with a byte count, so the length is passed on explicitly. An asset without
// data gives an empty string.
juce::String svgText (SVG_Assets asset)
{
    const auto data = SvgFactory::getData (asset);
    return data ? juce::String::fromUTF8 (data->first, (int) data->second) : juce::String();
}
} // namespace

TEST (SvgFactory, EveryAssetLoadsAndValuesOutsideTheTableGiveNothing)
{
    // The table holds the values 0 to 22. A new asset has to move this limit and the 23 probed
    // below together.
    for (int value = 0; value <= 22; ++value)
    {
        EXPECT_TRUE (SvgFactory::getData ((SVG_Assets) value).has_value()) << value;
        auto drawable = SvgFactory::load ((SVG_Assets) value, juce::Colour (0xffd7a256));
        ASSERT_NE (drawable, nullptr) << value;
        // Artwork can parse without yielding a shape; empty bounds reveal that.
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty()) << value;
    }
    for (int value : { -1, 23 })
    {
        EXPECT_FALSE (SvgFactory::getData ((SVG_Assets) value).has_value());
        EXPECT_EQ (SvgFactory::load ((SVG_Assets) value, std::nullopt), nullptr);
    }
}

TEST (SvgFactory, TintReplacesCurrentColorWithoutAlpha)
{
    // The text is upper-case RRGGBB and the alpha is dropped, so 0x80d7a256 and its opaque form
    // give the same tint.
    EXPECT_EQ (SvgFactory::tintText (juce::Colour (0x80d7a256)), "#D7A256");
    EXPECT_EQ (SvgFactory::tintText (juce::Colour (0xff000000)), "#000000");

    // A tinted check mark is stroked in the tint, whatever its alpha.
    auto check = SvgFactory::load (SVG_Assets::check, juce::Colour (0x80d7a256));
    ASSERT_NE (check, nullptr);
    auto image = guitest::blankImage (64, 64, juce::Colours::black);
    {
        juce::Graphics g (image);
        check->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    bool foundTint = false;
    // One pixel within 1 of the opaque tint is enough. Had the alpha of 0x80 been applied over
    // black, the stroke would be only about half as bright and no pixel would match.
    for (int y = 0; y < 64 && ! foundTint; ++y)
        for (int x = 0; x < 64 && ! foundTint; ++x)
            foundTint = guitest::pixelNear (image, x, y, juce::Colour (0xffd7a256), 1);
    EXPECT_TRUE (foundTint);
}

TEST (SvgFactory, TheFaderTrackKeepsItsOwnColours)
{
    const auto text = svgText (SVG_Assets::fader);
    EXPECT_FALSE (text.contains ("currentColor"));
    // Red would be easy to see, but the text has no currentColor to replace, so tinting must
    // change nothing.
    auto tinted = SvgFactory::load (SVG_Assets::fader, juce::Colour (0xffff0000));
    auto plain = SvgFactory::load (SVG_Assets::fader, std::nullopt);
    ASSERT_NE (tinted, nullptr);
    ASSERT_NE (plain, nullptr);

    auto paint = [] (juce::Drawable& d) {
        auto image = guitest::blankImage (42, 202, juce::Colours::black);
        juce::Graphics g (image);
        d.drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
        return image;
    };
    const auto a = paint (*tinted), b = paint (*plain);
    // Both images come from the same artwork and renderer, so the pixels are compared exactly,
    // with no tolerance.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << "," << y;
}

TEST (SvgFactory, FontAwesomeIconsKeepTheirAttribution)
{
    // The notice is looked up in the embedded text itself, so an icon exported again without it
    // fails here.
    for (auto asset : { SVG_Assets::moveLeft, SVG_Assets::moveRight, SVG_Assets::play, SVG_Assets::record,
                        SVG_Assets::rewind, SVG_Assets::stop })
        EXPECT_TRUE (svgText (asset).contains ("Font Awesome Free 7.1.0")) << (int) asset;
}

TEST (DrawSvgUtils, StrokeOffsetsFollowTheUnroundedRadius)
{
    using P = juce::Point<int>;
    // Radius 1.4: the four neighbours at distance 1; the diagonals lie at 1.414.
    EXPECT_EQ (DrawSvgUtils::strokeOffsets (1.4f), (juce::Array<P> { P (0, -1), P (-1, 0), P (1, 0), P (0, 1) }));
    // Radius 1.5 rounds to 2, yet only the eight neighbours lie within 1.5.
    const auto eight = DrawSvgUtils::strokeOffsets (1.5f);
    // The diagonals at 1.414 are inside the radius, while two steps along an axis, at 2, are
    // outside.
    EXPECT_EQ (eight.size(), 8);
    for (auto p : eight)
        EXPECT_TRUE (std::abs (p.x) <= 1 && std::abs (p.y) <= 1);
    // Not even the centre point is returned, so without a radius there is no stroke copy to draw.
    EXPECT_TRUE (DrawSvgUtils::strokeOffsets (0.0f).isEmpty());
    EXPECT_TRUE (DrawSvgUtils::strokeOffsets (-1.0f).isEmpty());
}

TEST (DrawSvgUtils, TheStrokeSurroundsTheDrawable)
{
    // A white 4 x 4 square drawn with a red copy around it at radius 1.
    juce::DrawableRectangle face, stroke;
    // Both squares have the same shape and differ only in colour, so red beyond the white square
    // can come only from a shifted copy.
    face.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 4, 4)));
    face.setFill (juce::Colours::white);
    stroke.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 4, 4)));
    stroke.setFill (juce::Colours::red);

    auto image = guitest::blankImage (10, 10);
    {
        juce::Graphics g (image);
        // The square covers 3 to 6 on both axes. Radius 1 shifts the copies along the axes only:
        // (2, 4) is reached by the copy moved left, but (2, 2) would need a diagonal shift. White
        // at (4, 4) shows that the face is drawn over the copies.
        DrawSvgUtils::drawWithSolidStroke (g, { 3.0f, 3.0f, 4.0f, 4.0f }, &face, &stroke, 1.0f, 1.0f);
    }
    EXPECT_EQ (image.getPixelAt (4, 4), juce::Colour (0xffffffff));
    EXPECT_EQ (image.getPixelAt (2, 4), juce::Colour (0xffff0000)); // left neighbour
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff000000)); // diagonal corner not stroked

    // Radius 0: the drawable alone; empty area: nothing.
    auto alone = guitest::blankImage (10, 10);
    {
        juce::Graphics g (alone);
        DrawSvgUtils::drawWithSolidStroke (g, { 3.0f, 3.0f, 4.0f, 4.0f }, &face, &stroke, 0.0f, 1.0f);
        // An area 0.4 px wide counts as empty although its width is above zero. The red square is
        // passed for both parts, so either one would show.
        DrawSvgUtils::drawWithSolidStroke (g, { 0.0f, 0.0f, 0.4f, 10.0f }, &stroke, &stroke, 1.0f, 1.0f);
    }
    EXPECT_EQ (alone.getPixelAt (2, 4), juce::Colour (0xff000000));
    EXPECT_EQ (alone.getPixelAt (0, 5), juce::Colour (0xff000000));
}

TEST (SvgButton, FiresOnEveryReleaseWhereverItEnds)
{
    SvgButton button (SVG_Assets::play, juce::Colour (0xff8e8694));
    button.setBounds (0, 0, 20, 20);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    // No mouseDown is sent, and the release is 30 px beyond the 20 px button; it still counts, for
    // the right button too.
    button.mouseUp (guitest::mouseEvent (button, { 50.0f, 50.0f }, guitest::right, { 5.0f, 5.0f }));
    button.mouseUp (guitest::mouseEvent (button, { 5.0f, 5.0f }, guitest::left));
    EXPECT_EQ (clicks, 2);

    const auto* before = button.getDrawable();
    button.setActive (true);
    EXPECT_TRUE (button.isActive());
    // The active state shows another drawable, so a pointer taken before setActive no longer
    // refers to the current one.
    EXPECT_NE (button.getDrawable(), before);
}

TEST (ToolbarButton, MomentaryFiresOnlyOnAReleaseInsideAfterAPress)
{
    ui::ToolbarButton button (SVG_Assets::insertClipSquare, ui::ToolbarButton::InteractionMode::momentary);
    button.setBounds (0, 0, 28, 28);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    button.mouseDown (guitest::mouseEvent (button, { 10.0f, 10.0f }, guitest::left));
    EXPECT_TRUE (button.hasActiveAppearance());
    // (8, 1): inside the rounded fill, clear of the icon.
    EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (button), 8, 1, juce::Colour (0xffd7a256)));
    // Letting go outside cancels the click but still has to clear the pressed look.
    button.mouseUp (guitest::mouseEvent (button, { 40.0f, 10.0f }, guitest::none, { 10.0f, 10.0f }));
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.hasActiveAppearance());
    EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (button), 8, 1, juce::Colour (0xff1a171c)));

    button.mouseDown (guitest::mouseEvent (button, { 10.0f, 10.0f }, guitest::left));
    // 27.5 is inside the 28 px width. Rounded to a whole pixel it would be 28 and fall outside, so
    // the position must be tested unrounded.
    button.mouseUp (guitest::mouseEvent (button, { 27.5f, 10.0f }, guitest::none, { 10.0f, 10.0f }));
    EXPECT_EQ (clicks, 1);

    // A release without a press does nothing; setSelected (true) is ignored.
    button.mouseUp (guitest::mouseEvent (button, { 10.0f, 10.0f }, guitest::none));
    EXPECT_EQ (clicks, 1);
    button.setSelected (true);
    EXPECT_FALSE (button.isSelected());
}

TEST (ToolbarButton, SelectableFiresOnAnyButtonAndShowsNoPressedLook)
{
    ui::ToolbarButton button (SVG_Assets::pointer, ui::ToolbarButton::InteractionMode::selectable);
    button.setBounds (0, 0, 28, 28);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    // Unlike in momentary mode, a press changes nothing on screen here; only setSelected below
    // brings up the active fill.
    button.mouseDown (guitest::mouseEvent (button, { 10.0f, 10.0f }, guitest::right));
    EXPECT_FALSE (button.hasActiveAppearance());
    button.mouseUp (guitest::mouseEvent (button, { 10.0f, 10.0f }, guitest::none));
    button.mouseUp (guitest::mouseEvent (button, { 28.0f, 10.0f }, guitest::none)); // right edge is outside
    EXPECT_EQ (clicks, 1);

    button.setSelected (true);
    EXPECT_TRUE (button.hasActiveAppearance());
    EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (button), 14, 1, juce::Colour (0xffd7a256)));
}

TEST (SvgIcon, PaintsNothingWithoutArtwork)
{
    // 99 lies outside the asset table, so the icon has no drawable and must still paint without
    // failing.
    SvgIcon icon ((SVG_Assets) 99, juce::Colours::white);
    icon.setBounds (0, 0, 8, 8);
    EXPECT_EQ (icon.getDrawable(), nullptr);
    const auto image = guitest::paintIntoImage (icon);
    // The image starts out transparent when no background is given, so an untouched pixel has
    // alpha 0 and is not opaque black.
    EXPECT_EQ (image.getPixelAt (4, 4), juce::Colour (0x00000000));
}
