/*
 * Builds ColorPickerCallOut directly, without a host, and checks what reaches its two callbacks. A
 * Calls object records the colours, and the tests compare them with the ring's colour for a hue.
 * The commit comes when the picker is destroyed, so the tests end its life, by scope or by reset,
 * before they expect one.
 */
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/ColorPickerCallOut.h"

#include <gtest/gtest.h>

// The colour picker call-out: its start hue, the live change callback and the one commit
// when the panel goes, however it was closed.

namespace color_picker_test
{
// The callbacks capture this object's address, so it has to be declared before the picker, outlive
// it and stay where it is.
struct Calls
{
    std::vector<juce::Colour> changes, commits;

    ColorPickerCallOut::ColourCallback onChange()
    {
        return [this] (juce::Colour c) { changes.push_back (c); };
    }
    ColorPickerCallOut::ColourCallback onCommit()
    {
        return [this] (juce::Colour c) { commits.push_back (c); };
    }
};

TEST (ColorPickerCallOut, ATransparentStartIsHueZeroAndAnUntouchedPickerCommitsTheRingColourOnce)
{
    // Both starts have alpha 0 but different colour bits; the hue must come out as 0 for either.
    for (const auto start : { juce::Colour (0x0000cc66), juce::Colour (0x00ff0000) })
    {
        Calls calls;
        {
            ColorPickerCallOut picker (start, calls.onChange(), calls.onCommit());
            EXPECT_EQ (picker.getPicker().getHue(), 0.0f);
            EXPECT_EQ (picker.getCurrentColour(), OklchHuePicker::oklchToColour (0.0f));
            EXPECT_EQ (picker.getTitle(), "Color Picker");
            EXPECT_EQ (picker.getMaxHeightRatio(), 1.0f);
        }
        EXPECT_TRUE (calls.changes.empty());
        ASSERT_EQ (calls.commits.size(), 1u);
        EXPECT_EQ (calls.commits[0], OklchHuePicker::oklchToColour (0.0f));
    }

    // An opaque start commits the ring's colour at its hue, not the start colour itself.
    Calls calls;
    const juce::Colour dial (0xff00cc66);
    {
        ColorPickerCallOut picker (dial, calls.onChange(), calls.onCommit());
    }
    ASSERT_EQ (calls.commits.size(), 1u);
    EXPECT_EQ (calls.commits[0], OklchHuePicker::oklchToColour (OklchHuePicker::hueOfColour (dial)));
    EXPECT_NE (calls.commits[0], dial);
}

TEST (ColorPickerCallOut, DraggingReportsEveryChangeAndClosingCommitsTheLast)
{
    Calls calls;
    int closes = 0;
    auto picker = std::make_unique<ColorPickerCallOut> (juce::Colour (0xff00cc66), calls.onChange(), calls.onCommit());
    picker->setOnCloseRequested ([&] { ++closes; });
    picker->setSize (300, 340);
    auto& ring = picker->getPicker();
    const auto centre = ring.ringCentre();
    // Angle 0 presses the mouse 70 px to the right of the centre, and the other three angles drag
    // it round. One press and three drags make the four changes expected below.
    for (const auto angle : { 0.0f, 1.0f, 2.0f, 3.0f })
    {
        const juce::Point<float> at (centre.x + 70.0f * std::cos (angle), centre.y + 70.0f * std::sin (angle));
        if (angle == 0.0f)
            ring.mouseDown (guitest::mouseEvent (ring, at, guitest::left));
        else
            ring.mouseDrag (guitest::mouseEvent (ring, at, guitest::left));
    }
    ASSERT_EQ (calls.changes.size(), 4u);
    EXPECT_TRUE (calls.commits.empty()) << "nothing is committed while open";

    // Escape only asks to be closed. The picker lives on until the reset below, which is what
    // brings the commit.
    picker->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (closes, 1);
    picker.reset(); // the host deletes it
    ASSERT_EQ (calls.commits.size(), 1u);
    EXPECT_EQ (calls.commits[0], calls.changes.back());

    // Return closes as well; empty callbacks only show the ring.
    ColorPickerCallOut quiet (juce::Colours::red, nullptr, nullptr);
    int quietCloses = 0;
    quiet.setOnCloseRequested ([&] { ++quietCloses; });
    quiet.setSize (300, 340);
    // With null callbacks, neither this press nor the later destruction has anything to call.
    quiet.getPicker().mouseDown (guitest::mouseEvent (quiet.getPicker(), { 10.0f, 10.0f }, guitest::left));
    quiet.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (quietCloses, 1);
}
} // namespace color_picker_test
