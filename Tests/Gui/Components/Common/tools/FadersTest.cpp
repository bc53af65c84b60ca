/*
 * Checks how the rotary and vertical faders turn mouse gestures into values and callbacks, and how
 * they lay out and paint themselves. The two fixtures give a fader a fixed size, attach a
 * GestureLog and pass made-up mouse events straight to its handlers, so a test reads as press,
 * drag, release and then a look at the value and the log. Pixel distances in the tests follow from
 * those fixed sizes. The later tests need no gestures: they compare painted pixels and the SVG
 * artwork with the cap's geometry, and check the layout of the labelled variants.
 */
#include "Gui/Components/Common/tools/RotaryFader.h"
#include "Gui/Components/Common/tools/VerticalFader.h"

#include "Automation/VolumeDbCurve.h"
#include "Gui/Components/Common/ui/SvgFactory.h"
#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
/** Records the gesture calls of a fader as text: "b(0.00)", "u(1.00)", "e". */
struct GestureLog
{
    // The callbacks capture this, so the log must stay at its address for as long as the fader can
    // still call them. Values are logged with two decimals, which keeps the text comparisons free
    // of rounding noise.
    template <typename Fader>
    void attach (Fader& fader)
    {
        fader.setOnGestureBegin ([this] (float v) { calls.add ("b(" + juce::String (v, 2) + ")"); });
        fader.setOnGestureUpdate ([this] (float v) { calls.add ("u(" + juce::String (v, 2) + ")"); });
        fader.setOnGestureEnd ([this] { calls.add ("e"); });
    }
    int count (const juce::String& prefix) const
    {
        int n = 0;
        for (auto& c : calls)
            n += c.startsWith (prefix) ? 1 : 0;
        return n;
    }
    juce::StringArray calls;
};

constexpr float degreesPerRadian = 57.29578f;

//==============================================================================
struct RotaryFaderTest : ::testing::Test
{
    // The knob's default value is 0 dB, which is why tests that set no configuration log "b(0.00)"
    // on a reset.
    RotaryFaderTest()
    {
        knob.setBounds (0, 0, 60, 104); // drag bounds 2..102: a full drag is 100 px
        log.attach (knob);
    }
    // x stays at the middle of the 60 px width; the gestures tested here are purely vertical, and
    // a smaller y means a higher value.
    void press (float y, juce::ModifierKeys mods) { knob.mouseDown (guitest::mouseEvent (knob, { 30.0f, y }, mods)); }
    void drag (float y, juce::ModifierKeys mods) { knob.mouseDrag (guitest::mouseEvent (knob, { 30.0f, y }, mods)); }
    void release (float y) { knob.mouseUp (guitest::mouseEvent (knob, { 30.0f, y }, guitest::none)); }

    RotaryFader knob;
    GestureLog log;
};

// Dragging from y 100 to y 0 covers 100 px, the whole height of the drag bounds, and so the whole
// range of 0 to 100. With Command the same distance gives a tenth, 10.
TEST_F (RotaryFaderTest, FullHeightDragSweepsTheRangeAndFineModeATenth)
{
    RotaryFader::Config linear;
    linear.domain = rotary_value_mapper::ValueDomain::linear;
    linear.range = { 0.0f, 100.0f };
    linear.defaultValue = 0.0f;
    knob.setConfig (linear);

    press (100.0f, guitest::left);
    drag (0.0f, guitest::left);
    release (0.0f);
    EXPECT_FLOAT_EQ (knob.getValue(), 100.0f);
    EXPECT_EQ (log.calls, (juce::StringArray { "b(0.00)", "u(100.00)", "e" }));

    // Back to the start first: a fine drag adds to the value it begins with, and from 100 it would
    // just be clamped.
    knob.setValue (0.0f);
    press (100.0f, guitest::command);
    drag (0.0f, guitest::command);
    release (0.0f);
    EXPECT_NEAR (knob.getValue(), 10.0f, 1.0e-3f);
}

// A coarse drag of 50 px gives 50. Pressing Command must make the current point and value the new
// anchor: the next 50 px then add 5 and end at 55. Were the fine scale applied from the original
// press, the value would fall to 5 as soon as Command went down.
TEST_F (RotaryFaderTest, CommandInMidDragReanchorsWithoutAJump)
{
    RotaryFader::Config linear;
    linear.domain = rotary_value_mapper::ValueDomain::linear;
    linear.range = { 0.0f, 100.0f };
    knob.setConfig (linear);

    press (100.0f, guitest::left);
    drag (50.0f, guitest::left);
    EXPECT_NEAR (knob.getValue(), 50.0f, 1.0e-3f);
    drag (50.0f, guitest::command);
    EXPECT_NEAR (knob.getValue(), 50.0f, 1.0e-3f);
    EXPECT_TRUE (knob.isFineDrag());
    drag (0.0f, guitest::command);
    EXPECT_NEAR (knob.getValue(), 55.0f, 1.0e-3f);
}

// Letting go of Command ends the gesture although the button is still down. Later drags and the
// mouse release must then add neither an update nor a second end, or a listener would see an
// unbalanced gesture.
TEST_F (RotaryFaderTest, ReleasingCommandEndsTheFineGestureOnce)
{
    press (60.0f, guitest::command);
    drag (50.0f, guitest::command);
    knob.modifierKeysChanged (guitest::none);
    drag (10.0f, guitest::left); // ignored
    release (10.0f);
    EXPECT_EQ (log.count ("b"), 1);
    EXPECT_EQ (log.count ("u"), 1);
    EXPECT_EQ (log.count ("e"), 1);

    // The same through a drag event without Command.
    log.calls.clear();
    press (60.0f, guitest::command);
    drag (40.0f, guitest::left);
    release (40.0f);
    // Just begin and end: the drag that arrives without Command closes the gesture and does not
    // move the value to y 40.
    EXPECT_EQ (log.calls.size(), 2);
    EXPECT_EQ (log.calls[1], "e");
}

// The reset sends begin, update and end within the press itself, so no drag is left open and no
// release is needed.
TEST_F (RotaryFaderTest, AltClickResetsWithACompleteGestureEvenAtTheDefault)
{
    press (50.0f, guitest::alt);
    EXPECT_EQ (log.calls, (juce::StringArray { "b(0.00)", "u(0.00)", "e" }));
    EXPECT_FALSE (knob.isDragging());

    knob.setValue (-20.0f);
    log.calls.clear();
    press (50.0f, guitest::alt);
    EXPECT_FLOAT_EQ (knob.getValue(), 0.0f);
    // Begin already carries the default, 0.00, and not the -20 the knob held before the click.
    EXPECT_EQ (log.calls, (juce::StringArray { "b(0.00)", "u(0.00)", "e" }));
}

// Both drags stay at the pressed position, yet each is reported; a listener cannot take an update
// as proof that the value changed.
TEST_F (RotaryFaderTest, UpdateIsCalledOnEveryDragEvenWithoutMovement)
{
    press (50.0f, guitest::left);
    drag (50.0f, guitest::left);
    drag (50.0f, guitest::left);
    release (50.0f);
    EXPECT_EQ (log.count ("u"), 2);
}

// The drag bounds are inset by 2 px at the top and bottom, so a height of 4 leaves 4 - 2 - 2 = 0
// px of travel and nothing to divide a drag by.
TEST_F (RotaryFaderTest, AKnobOf4PxOrLessIgnoresPresses)
{
    knob.setSize (60, 4);
    press (2.0f, guitest::left);
    drag (0.0f, guitest::left);
    release (0.0f);
    EXPECT_TRUE (log.calls.isEmpty());
}

// Without a configuration the range is -60 to 12 dB; values outside it land on the nearer end, and
// the log stays empty because callbacks belong to gestures.
TEST_F (RotaryFaderTest, SettersNeverCallBackAndClamp)
{
    knob.setValue (40.0f);
    EXPECT_FLOAT_EQ (knob.getValue(), 12.0f);
    knob.setValue (-100.0f);
    EXPECT_FLOAT_EQ (knob.getValue(), -60.0f);
    EXPECT_TRUE (log.calls.isEmpty());
}

TEST_F (RotaryFaderTest, SweepAndTextFollowTheConfiguration)
{
    // Default volume knob: 176.4 degrees; 0 dB at normalised 0.5 is 46.8 degrees left of up.
    EXPECT_NEAR (knob.valueToNormalized (0.0f), 0.5f, 1.0e-5f);
    // The sweep starts at -135 degrees, so halfway through it is -135 + 176.4 / 2 = -46.8, and its
    // end is -135 + 176.4 = 41.4, checked below for 12 dB.
    EXPECT_NEAR (knob.getKnobAngle() * degreesPerRadian, -46.8f, 0.01f);
    knob.setValue (12.0f);
    EXPECT_NEAR (knob.getKnobAngle() * degreesPerRadian, 41.4f, 0.01f);
    EXPECT_EQ (knob.formatValueText(), "12.0 dB");

    // Pan as the inspector configures it: "C" at 0, straight up; -135 degrees at the start.
    RotaryFader::Config pan;
    pan.range = { -1.0f, 1.0f };
    pan.zeroText = juce::String ("C");
    pan.unit = "";
    knob.setConfig (pan);
    // The knob stood at 12 dB before setConfig. Reading "C" here shows that the new configuration
    // put the value at 0; clamping 12 into the pan range would have given 1.
    EXPECT_EQ (knob.formatValueTokenText(), "C");
    EXPECT_NEAR (knob.getKnobAngle(), 0.0f, 1.0e-5f);
    knob.setValue (-1.0f);
    EXPECT_NEAR (knob.getKnobAngle() * degreesPerRadian, -135.0f, 0.01f);
}

TEST_F (RotaryFaderTest, DragBoundsAreInsetBy2)
{
    const auto bounds = knob.getDragBounds();
    EXPECT_FLOAT_EQ (bounds.top, 2.0f);
    EXPECT_FLOAT_EQ (bounds.bottom, 102.0f);
}

//==============================================================================
struct VerticalFaderTest : ::testing::Test
{
    VerticalFaderTest()
    {
        fader.setBounds (0, 0, 60, 250);
        log.attach (fader);
    }
    // Depends on the current value, so a test takes it before the press and moves relative to that
    // stored point.
    juce::Point<float> capMiddle() const { return fader.getCurrentButtonBounds().getCentre(); }
    void press (juce::Point<float> p, juce::ModifierKeys mods) { fader.mouseDown (guitest::mouseEvent (fader, p, mods)); }
    void drag (juce::Point<float> p, juce::ModifierKeys mods) { fader.mouseDrag (guitest::mouseEvent (fader, p, mods)); }
    void release (juce::Point<float> p) { fader.mouseUp (guitest::mouseEvent (fader, p, guitest::none)); }

    VerticalFader fader;
    GestureLog log;
};

TEST_F (VerticalFaderTest, CapTravelsTwoPixelsBeyondTheTrack)
{
    const auto geometry = fader.getDragGeometry();
    // The track is 250 - 8 - 20 = 222 px long and starts at y 4. At 12 dB the cap's top is
    // therefore at 2, and at -144 dB its bottom is at 4 + 222 + 2 = 228.
    const float top = 4.0f, travel = 250.0f - 8.0f - 20.0f;
    fader.setValue (12.0f);
    EXPECT_FLOAT_EQ (fader.getCurrentButtonTopY(), top - 2.0f);
    fader.setValue (-144.0f);
    EXPECT_FLOAT_EQ (fader.getCurrentButtonTopY() + geometry.capHeight, top + travel + 2.0f);
    EXPECT_GT (geometry.capHeight, 0.0f);
}

// A press 20 px below the cap must neither begin a gesture nor make the cap jump there, and the
// drag that follows it has nothing to move.
TEST_F (VerticalFaderTest, OnlyTheCapCanBeGrabbed)
{
    fader.setValue (0.0f);
    const auto cap = fader.getCurrentButtonBounds();
    press ({ cap.getCentreX(), cap.getBottom() + 20.0f }, guitest::left);
    drag ({ cap.getCentreX(), 0.0f }, guitest::left);
    release ({ cap.getCentreX(), 0.0f });
    EXPECT_TRUE (log.calls.isEmpty());
    EXPECT_FLOAT_EQ (fader.getValue(), 0.0f);

    // The cap's right and bottom edges are outside it.
    press ({ cap.getRight(), cap.getCentreY() }, guitest::left);
    EXPECT_FALSE (fader.isDragging());
}

// The cap is held at its middle. Moving the mouse up 10 px moves the cap's top by the same 10 px,
// instead of snapping the top to the mouse position.
TEST_F (VerticalFaderTest, CoarseDragKeepsTheGrabOffset)
{
    const auto start = capMiddle();
    const float topBefore = fader.getCurrentButtonTopY();
    press (start, guitest::left);
    drag (start.translated (0.0f, -10.0f), guitest::left);
    EXPECT_NEAR (fader.getCurrentButtonTopY(), topBefore - 10.0f, 1.0e-3f);
    release (start.translated (0.0f, -10.0f));
    EXPECT_EQ (log.count ("b"), 1);
    EXPECT_EQ (log.count ("u"), 1);
    EXPECT_EQ (log.count ("e"), 1);
}

TEST_F (VerticalFaderTest, FineDragIsLinearInDb)
{
    const auto geometry = fader.getDragGeometry();
    // The distance the cap's top can travel, which the 156 dB from -144 to 12 are spread over
    // evenly in a fine drag.
    const float range = geometry.lowestTop - geometry.highestTop;
    const auto start = capMiddle();
    press (start, guitest::command);
    // From the default 0 dB, 10 px at a tenth count as 1 px, so the expected value is simply the
    // dB per pixel.
    drag (start.translated (0.0f, -10.0f), guitest::command);
    // 10 px of a cap range of r px: 156 / r * 10 * 0.1 dB.
    EXPECT_NEAR (fader.getValue(), 156.0f / range, 1.0e-3f);

    // Releasing Command ends the gesture once; the cap stops following.
    fader.modifierKeysChanged (guitest::none);
    const float value = fader.getValue();
    drag (start.translated (0.0f, -50.0f), guitest::left);
    release (start.translated (0.0f, -50.0f));
    EXPECT_FLOAT_EQ (fader.getValue(), value);
    EXPECT_EQ (log.count ("e"), 1);
}

TEST_F (VerticalFaderTest, CommandInMidDragSwitchesToFineWithoutAJump)
{
    const auto start = capMiddle();
    press (start, guitest::left);
    drag (start.translated (0.0f, -20.0f), guitest::left);
    const float coarse = fader.getValue();
    // The mouse has not moved since the last coarse drag, so this event just re-anchors, and the
    // value must come out exactly equal.
    drag (start.translated (0.0f, -20.0f), guitest::command);
    EXPECT_FLOAT_EQ (fader.getValue(), coarse);
    EXPECT_TRUE (fader.isFineDrag());
}

TEST_F (VerticalFaderTest, AltClickResetsToZeroDb)
{
    press ({ 5.0f, 5.0f }, guitest::alt); // anywhere, already at 0 dB
    EXPECT_EQ (log.calls, (juce::StringArray { "b(0.00)", "u(0.00)", "e" }));

    fader.setValue (-20.0f);
    log.calls.clear();
    press ({ 5.0f, 5.0f }, guitest::alt);
    EXPECT_FLOAT_EQ (fader.getValue(), 0.0f);
    EXPECT_EQ (log.calls.size(), 3);
}

TEST_F (VerticalFaderTest, AShortFaderHasNoTravelAndStillShowsItsValue)
{
    // 28 - 8 - 20 leaves 0 px of track, so there is no cap to grab and a press in the middle does
    // nothing.
    fader.setSize (60, 28);
    const auto geometry = fader.getDragGeometry();
    EXPECT_FLOAT_EQ (geometry.capHeight, 0.0f);
    press ({ 30.0f, 14.0f }, guitest::left);
    EXPECT_TRUE (log.calls.isEmpty());

    const auto image = guitest::paintIntoImage (fader);
    bool text = false;
    // The value text lies in the bottom 16 rows, here 12 to 27. One clearly opaque pixel is
    // enough, and both loop conditions stop the search there so that a later pixel cannot
    // overwrite the result.
    for (int y = 12; y < 28 && ! text; ++y)
        for (int x = 0; x < 45 && ! text; ++x)
            text = image.getPixelAt (x, y).getAlpha() > 100;
    EXPECT_TRUE (text);
}

TEST_F (VerticalFaderTest, SetValueClampsWithoutCallback)
{
    fader.setValue (40.0f);
    EXPECT_FLOAT_EQ (fader.getValue(), 12.0f);
    fader.setValue (-400.0f);
    EXPECT_FLOAT_EQ (fader.getValue(), -144.0f);
    EXPECT_TRUE (log.calls.isEmpty());
    // A position 50 px above the cap's highest place still maps to 12 dB and not beyond the range.
    EXPECT_FLOAT_EQ (fader.getVolumeDbFromPosition (fader.getDragGeometry().highestTop - 50.0f), 12.0f);
}

//==============================================================================
// The scale printed on the track: read back from painted pixels and from the artwork.

/** The centre row of the grey tick within 4 px of nearY in column x, weighted by its
    brightness; the cap's accent colour does not count. */
float tickRowNear (const juce::Image& image, int x, float nearY)
{
    // Weighting finds the middle of a tick that antialiasing spreads over two rows: equal
    // brightness in rows 40 and 41 gives (40.5 + 41.5) / 2 = 41. The image needs a black
    // background, which then weighs nothing. With no grey found, -100 is returned, too far from
    // any cap centre to pass.
    float sum = 0.0f, weight = 0.0f;
    for (int y = juce::roundToInt (nearY) - 4; y <= juce::roundToInt (nearY) + 4; ++y)
        if (y >= 0 && y < image.getHeight())
        {
            const auto pixel = image.getPixelAt (x, y);
            const bool grey = std::abs ((int) pixel.getRed() - (int) pixel.getBlue()) < 24;
            const float brightness = grey ? (float) pixel.getRed() : 0.0f;
            sum += brightness * ((float) y + 0.5f);
            weight += brightness;
        }
    return weight > 0.0f ? sum / weight : -100.0f;
}

TEST (VerticalFaderScale, EachTickSitsWhereTheCapCentreIsAtItsLevel)
{
    for (const int height : { 120, 150, 184, 220, 250 })
    {
        VerticalFader fader;
        fader.setBounds (0, 0, 70, height);
        std::vector<std::pair<float, float>> capCentres; // level, cap centre y
        // -23.9 has no tick of its own; it is compared with the -24 tick to catch a jump in the
        // cap's position between the two levels.
        for (const float db : { 12.0f, 6.0f, 0.0f, -6.0f, -12.0f, -18.0f, -23.9f, -24.0f, -36.0f, -48.0f })
        {
            fader.setValue (db);
            capCentres.emplace_back (db, fader.getCurrentButtonBounds().getCentreY());
        }
        // Between the slot and the ticks' ends, left of the cap's centre line.
        const int column = (int) (fader.getCenteredLineX() - 0.4f * fader.getCurrentButtonBounds().getWidth());
        // The cap centres are all recorded before this, because the cap would otherwise cover the
        // very tick being measured.
        fader.setValue (-144.0f); // the cap out of the way, at the bottom
        const auto image = guitest::paintIntoImage (fader, juce::Colours::black);
        for (const auto& [db, centre] : capCentres)
        {
            const float tickDb = db == -23.9f ? -24.0f : db;
            EXPECT_NEAR (tickRowNear (image, column, centre), centre, 1.0f)
                << "cap at " << db << " dB against the " << tickDb << " tick, fader " << height << " px tall";
        }
    }
}

TEST (VerticalFaderScale, LabelsStandApartAndTheArtworkFitsTheFader)
{
    const auto track = SvgFactory::load (SVG_Assets::fader, std::nullopt);
    ASSERT_NE (track, nullptr);
    std::vector<juce::Rectangle<float>> glyphs, ticks;
    juce::StringArray labels;
    // A std::function rather than auto, because the lambda calls itself by name to walk the nested
    // drawables.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c) {
        if (auto* shape = dynamic_cast<juce::DrawableShape*> (&c))
        {
            const auto id = shape->getComponentID();
            if (id.startsWith ("label"))
            {
                glyphs.push_back (shape->getDrawableBounds());
                // Several glyph shapes can carry the same label id. Their bounds are all kept, but
                // the id is listed once, in the order of the artwork, which the comparison below
                // relies on.
                labels.addIfNotAlreadyThere (id);
            }
            else if (id == "tick")
                ticks.push_back (shape->getDrawableBounds());
        }
        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (*track);
    EXPECT_EQ (labels, juce::StringArray ({ "label12", "label6", "label0", "label-6", "label-12", "label-18", "label-24",
                                            "label-36", "label-48", "label-inf" }));
    EXPECT_EQ (ticks.size(), 10u);
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        // j starts after i, so each pair is tested once and no glyph is tested against itself.
        for (size_t j = i + 1; j < glyphs.size(); ++j)
            EXPECT_FALSE (glyphs[i].intersects (glyphs[j])) << "glyphs " << i << " and " << j << " touch";
        for (const auto& tick : ticks)
            EXPECT_FALSE (glyphs[i].intersects (tick)) << "glyph " << i << " on a tick";
    }

    // Painted in a wide fader, the artwork (the cap included) spans no more than a 70 px fader.
    VerticalFader fader;
    for (const int height : { 60, 120, 184, 250 })
    {
        fader.setBounds (0, 0, 200, height);
        const auto image = guitest::paintIntoImage (fader);
        int left = 200, right = -1;
        for (int y = 0; y < height - 16; ++y) // above the value text
            for (int x = 0; x < 200; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }
        // Both columns are inclusive, hence the + 1: columns 65 to 134 are 70 px.
        EXPECT_LE (right - left + 1, 70) << height << " px tall";
    }
}

TEST (LabelledVerticalFader, FaderHeightStaysWithin120And250)
{
    LabelledVerticalFader labelled ("Main");
    EXPECT_EQ (labelled.getLabelHeight(), 16);
    // The 16 px caption comes off first, then the rest is clamped: 100 leaves 84 and gives 120,
    // 200 gives 184, and 400 leaves 384 and gives 250.
    for (auto [height, expected] : { std::pair { 100, 120 }, std::pair { 200, 184 }, std::pair { 400, 250 } })
    {
        labelled.setBounds (0, 0, 60, height);
        EXPECT_EQ (labelled.getFader().getHeight(), expected) << height;
    }
    labelled.setLabel ({});
    EXPECT_EQ (labelled.getLabelHeight(), 0);
}

TEST (LabelledRotaryFader, KnobLeavesTheCaptionStrip)
{
    LabelledRotaryFader labelled ("Pan");
    labelled.setBounds (0, 0, 50, 80);
    // 80 px less the 16 px caption strip leaves 64.
    EXPECT_EQ (labelled.getFader().getBounds(), juce::Rectangle<int> (0, 0, 50, 64));
}

} // namespace
