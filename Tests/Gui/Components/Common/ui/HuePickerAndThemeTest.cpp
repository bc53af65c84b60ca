/*
 * Tests a ring-shaped hue picker and the export of the colour theme to JSON. The picker reduces a
 * start colour to a hue, turns hues back into opaque colours, caches a ring image sized from its
 * bounds, and converts mouse positions into hues that it passes to a callback. The picker needs
 * bounds before its ring can be read or mouse positions make sense, so those tests set a 300 by
 * 300 area first.
 */
#include "Gui/Components/Common/ui/OklchHuePicker.h"
#include "Gui/Components/Common/ui/ThemeSerializer.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

TEST (OklchHuePicker, HueOfTheAccentAndTheRingColours)
{
    // The picker keeps the hue, not the colour itself: red goes in as 0xd7 and comes out as 255,
    // with almost no blue left.
    OklchHuePicker accent (juce::Colour (0xffd7a256));
    EXPECT_NEAR (accent.getHue(), 74.4f, 0.1f);
    const auto colour = accent.getColour();
    EXPECT_EQ (colour.getRed(), 255);
    EXPECT_NEAR (colour.getGreen(), 0x7e, 3);
    EXPECT_NEAR (colour.getBlue(), 0x00, 3);

    // Same RGB as the accent but alpha 0, and the hue is 0 instead of 74.4.
    OklchHuePicker transparent (juce::Colour (0x00d7a256));
    EXPECT_EQ (transparent.getHue(), 0.0f);

    struct Case
    {
        float hue;
        juce::uint32 argb;
    };
    // Four hues a quarter turn apart. Each channel may be off by 3 to absorb rounding, but alpha
    // has to be exactly 255.
    for (const auto c : { Case { 0.0f, 0xffff00ac }, Case { 90.0f, 0xffff9c00 }, Case { 180.0f, 0xff00edbc },
                          Case { 270.0f, 0xff6d92ff } })
    {
        const auto got = OklchHuePicker::oklchToColour (c.hue);
        const juce::Colour want (c.argb);
        EXPECT_EQ (got.getAlpha(), 255);
        EXPECT_NEAR (got.getRed(), want.getRed(), 3) << c.hue;
        EXPECT_NEAR (got.getGreen(), want.getGreen(), 3) << c.hue;
        EXPECT_NEAR (got.getBlue(), want.getBlue(), 3) << c.hue;
    }
}

TEST (OklchHuePicker, RingPixelsAreOpaqueOnlyBetweenTheRadii)
{
    OklchHuePicker picker (juce::Colours::red);
    picker.setBounds (0, 0, 300, 300);
    const auto& ring = picker.getRingImage();
    ASSERT_TRUE (ring.isValid());
    // Samples every third pixel and compares squared distances from the centre, which saves a
    // square root. The limits are radius 100 and about 53.85: (150, 225) is 75 away, squared 5625,
    // so opaque, while the centre itself is clear. Alpha is exactly 0 or 255, so the edges are not
    // antialiased.
    for (int y = 0; y < 300; y += 3)
        for (int x = 0; x < 300; x += 3)
        {
            const float d2 = (float) ((x - 150) * (x - 150) + (y - 150) * (y - 150));
            const int alpha = ring.getPixelAt (x, y).getAlpha();
            if (d2 >= 2899.4082f && d2 <= 10000.002f)
                ASSERT_EQ (alpha, 255) << x << "," << y;
            else
                ASSERT_EQ (alpha, 0) << x << "," << y;
        }
    // Hue 90 lies below the centre.
    EXPECT_EQ (ring.getPixelAt (150, 225), OklchHuePicker::oklchToColour (90.0f));

    // A size of 0 keeps the old image.
    picker.setSize (0, 0);
    EXPECT_EQ (picker.getRingImage().getWidth(), 300);
}

TEST (OklchHuePicker, EveryPressAndDragReportsTheColourOfItsDirection)
{
    OklchHuePicker picker (juce::Colours::red);
    picker.setBounds (0, 0, 300, 300);
    juce::Array<juce::Colour> reported;
    picker.onColourChanged = [&] (juce::Colour c) { reported.add (c); };

    picker.mouseDown (guitest::mouseEvent (picker, { 150.0f, 150.0f }, guitest::left)); // centre: hue 0
    EXPECT_EQ (picker.getHue(), 0.0f);
    // Positions far outside the component still count, because the direction from the centre
    // decides the hue. Since y grows downwards and 90 is below, straight up is 270.
    picker.mouseDrag (guitest::mouseEvent (picker, { 150.0f, -5000.0f }, guitest::left)); // far above: 270
    EXPECT_NEAR (picker.getHue(), 270.0f, 1.0e-3f);
    picker.mouseDrag (guitest::mouseEvent (picker, { 150.0f, -4000.0f }, guitest::left)); // same hue, reported again
    // Stops the test here on a wrong count, as the lines below index into the array.
    ASSERT_EQ (reported.size(), 3);
    EXPECT_EQ (reported[0], OklchHuePicker::oklchToColour (0.0f));
    EXPECT_EQ (reported[1], reported[2]);

    // The chosen colour fills the component inside the ring; the knob sits on the ring.
    const auto image = guitest::paintIntoImage (picker);
    EXPECT_EQ (image.getPixelAt (150, 150), picker.getColour());
    // The hue is still 270, so the knob lies straight above the centre, hence the negative y
    // offset.
    const auto knob = picker.ringCentre() + juce::Point<float> (0.0f, -OklchHuePicker::ringMidRadius());
    EXPECT_GT (image.getPixelAt ((int) knob.x, (int) knob.y).getBrightness(), 0.8f);
}

TEST (ThemeSerializer, ExportsThePaletteInOrder)
{
    // Compared as one-line text, so a change in key order fails as well as a change in a value.
    const auto json = juce::JSON::toString (ThemeSerializer::exportCurrentTheme(), true);
    EXPECT_EQ (json,
               "{\"accent\": {\"primary\": \"#D7A256\"}, "
               "\"neutral\": {\"sunken_base\": \"#0D0B0E\", \"surface_layer_1\": \"#1A171C\", "
               "\"surface_layer_2\": \"#252129\", \"surface_layer_3\": \"#332E38\", \"border_subtle\": \"#2A262E\", "
               "\"border_strong\": \"#453F4A\"}, "
               "\"typography\": {\"text_primary\": \"#E0DDE3\", \"text_secondary\": \"#8E8694\"}, "
               "\"indicators\": {\"success\": \"#40A02B\", \"warning\": \"#F9B03F\", \"error\": \"#E64553\"}, "
               "\"track\": {\"dial\": \"#00CC66\", \"adr\": \"#D89B00\", \"voice_over\": \"#FF6E52\", "
               "\"foley\": \"#00BFFF\", \"ambience\": \"#D16BFF\", \"effects\": \"#FF6382\", \"music\": \"#4C8CFF\"}}");
    // Built afresh: two exports are separate objects.
    EXPECT_NE (ThemeSerializer::exportCurrentTheme().getDynamicObject(), ThemeSerializer::exportCurrentTheme().getDynamicObject());
}
