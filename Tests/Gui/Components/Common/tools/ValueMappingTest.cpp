/*
 * Pins down the number handling behind rotary controls: converting between real values and 0..1
 * positions, turning values into display text, and turning vertical pointer travel into a
 * position. The mapping and formatting tests are tables with a row for each rule. The unit test
 * renders text into an image and measures which columns carry ink, so it depends on the widths of
 * the font. The ruler tests are about state: dragTo gives a value after a valid begin and until
 * end, and reanchor replaces the starting point in between.
 */
#include "Gui/Components/Common/tools/RotaryValueMapper.h"
#include "Gui/Components/Common/tools/VerticalVirtualDragRuler.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/TextRenderer.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using rotary_value_mapper::ValueDomain;

namespace
{
// The range itself steers the mapping: volumeDb on -144..12 takes the volume law, while the same
// domain on the other two takes a zero-centred or a plain linear path.
const juce::NormalisableRange<float> volumeRange { -144.0f, 12.0f };
const juce::NormalisableRange<float> panRange { -100.0f, 100.0f };
const juce::NormalisableRange<float> percentRange { 0.0f, 100.0f };
} // namespace

TEST (RotaryValueMapper, MapsEachKindOfRangeBothWays)
{
    // Each row is checked in both directions, so real and normalized must be a true pair. The
    // tolerance for the real value is looser because rounding in the position is multiplied by the
    // length of the range, 156 for volume.
    struct Case
    {
        ValueDomain domain;
        juce::NormalisableRange<float> range;
        float real, normalized;
    };
    // Worked halves: on -100..100, -50 is halfway up the lower half, 0.5 * 50 / 100 = 0.25. On
    // -1..3, 1.5 is halfway up the upper half, 0.5 + 0.5 * 1.5 / 3 = 0.75. Plain linear puts 0 dB
    // at 144 / 156 = 0.923, where the volume law has it at 0.778.
    const Case cases[] = {
        // Zero-centred: 0.5 is exactly 0, each half linear.
        { ValueDomain::volumeDb, panRange, 0.0f, 0.5f },
        { ValueDomain::volumeDb, panRange, -50.0f, 0.25f },
        { ValueDomain::volumeDb, panRange, 100.0f, 1.0f },
        { ValueDomain::volumeDb, { -1.0f, 3.0f }, 1.5f, 0.75f }, // asymmetric halves
        // Domain 1 on a range not straddling zero: linear.
        { ValueDomain::volumeDb, percentRange, 25.0f, 0.25f },
        // The volume law on the volume range.
        { ValueDomain::volumeDb, volumeRange, 0.0f, 0.7777778f },
        { ValueDomain::volumeDb, volumeRange, -48.0f, 0.0972222f },
        { ValueDomain::volumeDb, volumeRange, 12.0f, 1.0f },
        // Domain 0 on the same range: linear.
        { ValueDomain::linear, volumeRange, 0.0f, 0.9230769f },
        // Any other domain value behaves like 1 off the volume range.
        { (ValueDomain) 7, panRange, -50.0f, 0.25f },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (rotary_value_mapper::realToNormalized (c.real, c.domain, c.range), c.normalized, 1.0e-5f) << c.real;
        EXPECT_NEAR (rotary_value_mapper::normalizedToReal (c.normalized, c.domain, c.range), c.real, 1.0e-3f) << c.real;
    }
    // Inputs outside are clamped first.
    EXPECT_FLOAT_EQ (rotary_value_mapper::normalizedToReal (1.5f, ValueDomain::linear, percentRange), 100.0f);
    EXPECT_FLOAT_EQ (rotary_value_mapper::realToNormalized (-500.0f, ValueDomain::volumeDb, volumeRange), 0.0f);
    EXPECT_TRUE (rotary_value_mapper::usesVolumeDbCurve (ValueDomain::volumeDb, { -144.000005f, 12.0f }));
    // The curve needs both the domain and the range; the right range alone is not enough.
    EXPECT_FALSE (rotary_value_mapper::usesVolumeDbCurve (ValueDomain::linear, volumeRange));
}

TEST (RotaryValueMapper, FormatsValueTokens)
{
    using rotary_value_mapper::DisplayOptions;
    struct Case
    {
        float value;
        ValueDomain domain;
        DisplayOptions options;
        const char* text;
    };
    // The third field scales the value and the fourth caps the decimals: 0.505 * 100 with up to
    // two decimals is 50.50, shown as "50.5" because trailing zeros are dropped. The "%" does not
    // become part of the token.
    const DisplayOptions oneDecimal { std::nullopt, "", 1.0f, 1 };
    const DisplayOptions centre { juce::String ("C"), "", 1.0f, 1 };
    const DisplayOptions percent { std::nullopt, "%", 100.0f, 2 };
    // The centre text replaces a value that is practically zero, not one that merely rounds to
    // zero: 0.000001 gives "C" but 0.04 stays "0". It also wins over the dB format, which keeps
    // its own two decimals at -6 whatever the options ask for.
    const Case cases[] = {
        { 12.0f, ValueDomain::linear, oneDecimal, "12" },
        { 12.5f, ValueDomain::linear, oneDecimal, "12.5" },
        { 0.04f, ValueDomain::linear, oneDecimal, "0" },
        { 0.04f, ValueDomain::linear, centre, "0" },
        { 0.000001f, ValueDomain::linear, centre, "C" },
        { 0.505f, ValueDomain::linear, percent, "50.5" },
        { -6.0f, ValueDomain::volumeDb, oneDecimal, "-6.00" },
        { 0.0f, ValueDomain::volumeDb, centre, "C" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rotary_value_mapper::formatValueToken (c.value, c.domain, panRange, c.options), c.text) << c.value;
    // The range start is the minus-infinity threshold for dB text.
    EXPECT_EQ (rotary_value_mapper::formatValueToken (-60.0f, ValueDomain::volumeDb, { -60.0f, 12.0f }, oneDecimal),
               juce::String::fromUTF8 ("-\xe2\x88\x9e"));
}

TEST (TextRenderer, DbTokens)
{
    struct Case
    {
        float db, minDb;
        const char* text;
    };
    // The number of decimals follows the magnitude before rounding: two below 10, one from 10,
    // none from 100. So -9.996 keeps two and prints "-10.00", while 10 prints "10.0". From 100 on
    // the fraction is cut, not rounded: -120.7 gives "-120". A value a hair above minDb still
    // counts as minus infinity, and a tiny negative loses its sign.
    const Case cases[] = {
        { -144.0f, -144.0f, "-\xe2\x88\x9e" },
        { -143.99999f, -144.0f, "-\xe2\x88\x9e" },
        { -9.996f, -144.0f, "-10.00" },
        { -3.5f, -144.0f, "-3.50" },
        { 6.02f, -144.0f, "6.02" },
        { 10.0f, -144.0f, "10.0" },
        { -99.9f, -144.0f, "-99.9" },
        { -100.0f, -144.0f, "-100" },
        { -120.7f, -144.0f, "-120" },
        { 0.000001f, -60.0f, "0.00" },
        { -0.000001f, -60.0f, "0.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ui::text_renderer::formatDbValueToken (c.db, c.minDb), juce::String::fromUTF8 (c.text)) << c.db;
}

TEST (TextRenderer, FixedUnitStaysFlushRightFrom45Px)
{
    // Gives the first and last column with visible ink. The text is white, so the red channel
    // alone tells, and the threshold of 60 leaves out faint anti-aliased edges. Without any ink
    // the result is (width, -1).
    auto inkColumns = [] (int width, const juce::String& value) {
        auto image = guitest::blankImage (width, 16);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (Fonts::p (13.0f, Fonts::regular));
        ui::text_renderer::drawValueWithFixedCenteredUnit (g, value, "dB", { 0, 0, width, 16 }, 2.0f);
        int first = width, last = -1;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < 16; ++y)
                if (image.getPixelAt (x, y).getRed() > 60)
                {
                    first = juce::jmin (first, x);
                    last = juce::jmax (last, x);
                }
        return std::make_pair (first, last);
    };

    // The unit ends at the right edge whatever the number's length.
    const auto shortValue = inkColumns (80, "1.00");
    const auto longValue = inkColumns (80, "-12.0");
    EXPECT_GE (shortValue.second, 76);
    EXPECT_EQ (shortValue.second, longValue.second);
    EXPECT_LT (longValue.first, shortValue.first);

    // Under 45 px only the number, centred: "1.00" alone is narrower than "1.00 dB".
    const auto narrow = inkColumns (44, "1.00");
    const int narrowInk = narrow.second - narrow.first;
    EXPECT_LT (narrowInk, shortValue.second - shortValue.first - 10);
    EXPECT_NEAR ((narrow.first + narrow.second) / 2.0, 22.0, 2.0);
}

TEST (VerticalVirtualDragRuler, MovesWithSensitivityAndClamps)
{
    VerticalVirtualDragRuler ruler;
    EXPECT_FALSE (ruler.dragTo (10.0f).has_value());

    // Upward travel raises the value by distance * sensitivity / length of the bounds: from 50 to
    // 0 is 50 * 0.1 / 100 = 0.05, giving 0.55. Going down to 1000 would give 0.5 - 0.95, so the
    // result stops at 0.
    ruler.begin (50.0f, 0.5f, { 0.0f, 100.0f }, 0.1f);
    ASSERT_TRUE (ruler.isActive());
    EXPECT_NEAR (*ruler.dragTo (0.0f), 0.55f, 1.0e-6f);
    EXPECT_FLOAT_EQ (*ruler.dragTo (1000.0f), 0.0f);

    // Re-anchoring keeps the bounds and takes the new sensitivity from where it stands.
    ruler.reanchor (0.0f, 0.55f, 1.0f);
    // Adds 10 * 1 / 100 to 0.55. The pointer is outside 0..100 and still counts: the bounds act as
    // a length here, not as a limit on the pointer.
    EXPECT_NEAR (*ruler.dragTo (-10.0f), 0.65f, 1.0e-6f);

    ruler.end();
    EXPECT_FALSE (ruler.dragTo (0.0f).has_value());
}

TEST (VerticalVirtualDragRuler, InvalidStartsLeaveItInactive)
{
    struct Case
    {
        VerticalVirtualDragRuler::Bounds bounds;
        float sensitivity;
    };
    // A drag needs a positive, finite sensitivity and bounds whose end lies beyond their start,
    // because the travel is measured against that length.
    for (const auto& c : { Case { { 0, 100 }, 0.0f }, Case { { 0, 100 }, -1.0f }, Case { { 0, 100 }, std::nanf ("") },
                           Case { { 0, 100 }, INFINITY }, Case { { 50, 50 }, 1.0f }, Case { { 60, 50 }, 1.0f } })
    {
        VerticalVirtualDragRuler ruler;
        ruler.begin (0.0f, 0.5f, c.bounds, c.sensitivity);
        EXPECT_FALSE (ruler.isActive());
    }
    VerticalVirtualDragRuler ruler;
    ruler.begin (0.0f, 0.5f, { 0, 100 }, 1.0f);
    // A bad sensitivity ends the running drag; the old one is not kept.
    ruler.reanchor (0.0f, 0.5f, 0.0f);
    EXPECT_FALSE (ruler.isActive());
}
