/*
 * Drives four clickable widgets with synthetic mouse and key events, then reads back their state,
 * their callbacks and single painted pixels. They differ in when they act: RoundedButton clicks on
 * release, RectToggleButton flips on press, Checkbox toggles through a posted message, and
 * MultiStateToggleButton asks its owner for a new state instead of taking it. Within a test the
 * steps build on each other, since the widget and the recorded callbacks carry over from one check
 * to the next.
 */
#include "Gui/Components/Common/ui/Checkbox.h"
#include "Gui/Components/Common/ui/MultiStateToggleButton.h"
#include "Gui/Components/Common/ui/RectToggleButton.h"
#include "Gui/Components/Common/ui/RoundedButton.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace buttons_toggles_test
{
// Opaque black behind the painted widgets, so a translucent fill comes out as its own colour
// scaled by its alpha.
const juce::Colour base { 0xff000000 };

// The text character is left at 0, so the widgets have to recognise a key by its code.
juce::KeyPress key (int code, juce::ModifierKeys mods = {}) { return juce::KeyPress (code, mods, 0); }

//==============================================================================
TEST (RoundedButton, PressAndReleaseClickUnlessDisabledAndStateChangesWaitForTheRelease)
{
    // getShownState is the look, which can lag behind what setState asked for: while the pointer
    // holds the button it stays pressed, and the requested state shows after the release.
    RoundedButton button ("OK", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f);
    button.setBounds (0, 0, 70, 26);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    button.mouseDown (guitest::mouseEvent (button, { 10.0f, 10.0f }, guitest::left));
    EXPECT_EQ (button.getShownState(), RoundedButton::State::pressed);
    // Released far outside: still a click.
    button.mouseUp (guitest::mouseEvent (button, { 300.0f, 300.0f }, guitest::none));
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (button.getShownState(), RoundedButton::State::normal);

    // Disabled while held down: looks pressed until the release, then disabled (not stuck
    // pressed) and silent.
    button.mouseDown (guitest::mouseEvent (button, { 10.0f, 10.0f }, guitest::left));
    button.setState (RoundedButton::State::disabled);
    EXPECT_EQ (button.getShownState(), RoundedButton::State::pressed);
    button.mouseUp (guitest::mouseEvent (button, { 10.0f, 10.0f }, guitest::none));
    // Still 1 from the first click: the release after disabling must not add another.
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (button.getShownState(), RoundedButton::State::disabled);

    // A disabled button ignores presses and releases.
    RoundedButton disabled ("OK", RoundedButton::State::disabled, RoundedButton::ButtonType::primary, 12.0f);
    // Shares the counter with the first button, so any click from this one would push it past 1.
    disabled.onClick = [&] { ++clicks; };
    disabled.mouseDown (guitest::mouseEvent (disabled, { 1.0f, 1.0f }, guitest::left));
    disabled.mouseUp (guitest::mouseEvent (disabled, { 1.0f, 1.0f }, guitest::none));
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (disabled.getShownState(), RoundedButton::State::disabled);

    // Set back to normal while held down: pressed look until the release, then normal.
    RoundedButton held ("OK", RoundedButton::State::disabled, RoundedButton::ButtonType::secondary, 12.0f);
    // Nothing holds the button yet, so this takes effect at once. Without it the press below would
    // be ignored, as for the disabled button above.
    held.setState (RoundedButton::State::normal);
    held.mouseDown (guitest::mouseEvent (held, { 1.0f, 1.0f }, guitest::left));
    held.setState (RoundedButton::State::normal);
    EXPECT_EQ (held.getShownState(), RoundedButton::State::pressed);
    held.mouseUp (guitest::mouseEvent (held, { 1.0f, 1.0f }, guitest::none));
    EXPECT_EQ (held.getShownState(), RoundedButton::State::normal);
}

TEST (RoundedButton, PaintsTheFillOfEachStateAndType)
{
    // A pressed fill is the normal one at half alpha over the black base: 0xffd7a256 comes out
    // near 0xff6b512b. A disabled primary button drops its accent and takes the grey of the
    // secondary type.
    const struct
    {
        RoundedButton::State state;
        RoundedButton::ButtonType type;
        bool press;
        juce::Colour fill;
    } cases[] = {
        { RoundedButton::State::normal, RoundedButton::ButtonType::primary, false, juce::Colour (0xffd7a256) },
        { RoundedButton::State::normal, RoundedButton::ButtonType::primary, true,
          base.overlaidWith (juce::Colour (0xffd7a256).withAlpha (0.5f)) },
        { RoundedButton::State::normal, RoundedButton::ButtonType::secondary, false, juce::Colour (0xff332e38) },
        { RoundedButton::State::normal, RoundedButton::ButtonType::secondary, true,
          base.overlaidWith (juce::Colour (0xff332e38).withAlpha (0.5f)) },
        { RoundedButton::State::disabled, RoundedButton::ButtonType::primary, false, juce::Colour (0xff332e38) },
    };
    for (const auto& c : cases)
    {
        RoundedButton button ({}, c.state, c.type, 12.0f); // no label: the fill is checked alone
        button.setBounds (0, 0, 70, 26);
        // The pressed look is reached through a real press and never released, so the image shows
        // the button as held.
        if (c.press)
            button.mouseDown (guitest::mouseEvent (button, { 1.0f, 1.0f }, guitest::left));
        const auto image = guitest::paintIntoImage (button, base);
        EXPECT_TRUE (guitest::pixelNear (image, 35, 13, c.fill)) << (int) c.state << " " << (int) c.type << " " << c.press;
        EXPECT_TRUE (guitest::pixelNear (image, 0, 0, base)) << "corners are rounded";
    }
}

//==============================================================================
TEST (RectToggleButton, ClicksSpaceAndReturnFlipAndReportButSetActiveIsSilent)
{
    RectToggleButton toggle ("Stem", juce::Colour (0xff40a02b));
    toggle.setBounds (0, 0, 60, 24);
    juce::Array<bool> reported;
    toggle.onToggle = [&] (bool on) { reported.add (on); };

    // The toggle starts off and flips on the press alone, without a release. The three accepted
    // inputs therefore report true, false, true and leave it on; 'a' is refused and passed on.
    toggle.mouseDown (guitest::mouseEvent (toggle, { 5.0f, 5.0f }, guitest::right)); // any button
    EXPECT_TRUE (toggle.keyPressed (key (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (toggle.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_FALSE (toggle.keyPressed (key ('a')));
    EXPECT_EQ (reported, juce::Array<bool> ({ true, false, true }));

    // The framework ignores repaints of an invisible component, so the counter would see nothing
    // without this.
    toggle.setVisible (true);
    auto* counter = new guitest::RepaintCounter (toggle); // owned by the toggle
    toggle.setCachedComponentImage (counter);
    // The toggle is on at this point, so this is a real change; the second call below asks for the
    // state it already has.
    toggle.setActive (false);
    const int afterChange = counter->count;
    toggle.setActive (false);
    EXPECT_GT (afterChange, 0);
    EXPECT_EQ (counter->count, afterChange) << "setting the same state again repaints nothing";
    // Deletes the counter, which must not be read from here on.
    toggle.setCachedComponentImage (nullptr);
    // Still the three reports from the press and the keys: setActive changed the state without
    // calling onToggle.
    EXPECT_EQ (reported.size(), 3);

    // The toggle is off here, so an input that slipped through would show both in isToggled and in
    // the number of reports. The keys return false, which leaves them to other handlers.
    toggle.setEnabled (false);
    toggle.mouseDown (guitest::mouseEvent (toggle, { 5.0f, 5.0f }, guitest::left));
    EXPECT_FALSE (toggle.keyPressed (key (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (toggle.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_FALSE (toggle.isToggled());
    EXPECT_EQ (reported.size(), 3);
}

TEST (RectToggleButton, PaintsActiveAndInactiveFillsAndHalfAlphaWhenDisabled)
{
    const juce::Colour active (0xff40a02b), inactive (0xff252129);
    // No label, so the pixel at the centre is pure fill.
    RectToggleButton toggle ({}, active);
    toggle.setBounds (0, 0, 60, 30);
    // The centre lies beyond the 6 px inset shadow.
    EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (toggle, base), 30, 15, inactive));
    toggle.setActive (true);
    EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (toggle, base), 30, 15, active));
    toggle.setEnabled (false);
    EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (toggle, base), 30, 15, base.overlaidWith (active.withAlpha (0.5f))));
    // The shadow darkens the edge band of an active toggle.
    toggle.setEnabled (true);
    const auto image = guitest::paintIntoImage (toggle, base);
    EXPECT_LT (image.getPixelAt (30, 2).getBrightness(), image.getPixelAt (30, 15).getBrightness());
}

//==============================================================================
TEST (Checkbox, TabAndSpaceKeysAndTheCentredBox)
{
    Checkbox box;
    box.setBounds (0, 0, 10, 10);
    // Bounds smaller than the 18 px box limit the reported box to the component. In 30 x 40 there
    // is room, and it is centred at ((30 - 18) / 2, (40 - 18) / 2) = (6, 11).
    EXPECT_EQ (box.getBoxBounds(), juce::Rectangle<int> (0, 0, 10, 10));
    box.setBounds (0, 0, 30, 40);
    EXPECT_EQ (box.getBoxBounds(), juce::Rectangle<int> (6, 11, 18, 18));

    juce::Array<bool> tabs;
    box.onTabRequested = [&] (bool shift) { tabs.add (shift); };
    // Tab is consumed and handed to the callback together with the state of Shift, so the owner
    // can tell forwards from backwards.
    EXPECT_TRUE (box.keyPressed (key (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier)));
    EXPECT_TRUE (box.keyPressed (key (juce::KeyPress::tabKey)));
    EXPECT_EQ (tabs, juce::Array<bool> ({ true, false }));
    EXPECT_FALSE (box.keyPressed (key (juce::KeyPress::returnKey)));
    // Checked before Space is sent, so it shows that neither Tab nor Return toggled the box.
    EXPECT_FALSE (box.getToggleState());
    EXPECT_TRUE (box.keyPressed (key (juce::KeyPress::spaceKey)));
    // Accepting the key does not change the state yet; messages have to be dispatched first, hence
    // the pump instead of a direct check.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return box.getToggleState(); })) << "the click is posted";

    box.setEnabled (false);
    EXPECT_FALSE (box.keyPressed (key (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (box.getToggleState());
}

TEST (Checkbox, PaintsItsStatesAndOverhangsSmallBounds)
{
    const juce::Colour accent (0xffd7a256);
    Checkbox box;
    box.setBounds (0, 0, 30, 30); // the box spans 6..24
    auto image = guitest::paintIntoImage (box, base);
    EXPECT_TRUE (guitest::pixelNear (image, 8, 15, juce::Colour (0xff252129))) << "unchecked fill";
    EXPECT_TRUE (guitest::pixelNear (image, 2, 15, base));

    box.setToggleState (true, juce::dontSendNotification);
    image = guitest::paintIntoImage (box, base);
    EXPECT_TRUE (guitest::pixelNear (image, 8, 8, accent)) << "checked fill";

    // Disabled while still checked: grey at 0.6 alpha takes the place of the accent, near
    // 0xff1f1c22 over black.
    box.setEnabled (false);
    image = guitest::paintIntoImage (box, base);
    EXPECT_TRUE (guitest::pixelNear (image, 8, 8, base.overlaidWith (juce::Colour (0xff332e38).withAlpha (0.6f))));

    // A 10 px checkbox still draws the 18 px box around its centre: it overhangs by 4 px,
    // so inside its own bounds every pixel is box.
    Checkbox small;
    small.setBounds (0, 0, 10, 10);
    // The canvas leaves 5 px around the component, so paint outside its bounds can be seen. The
    // component covers 5..15 and the box around its centre 1..19, which puts x = 3 in the box but
    // outside the component.
    juce::Image canvas (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (canvas);
        g.fillAll (base);
        g.setOrigin (5, 5);
        small.paintEntireComponent (g, false);
    }
    EXPECT_TRUE (guitest::pixelNear (canvas, 3, 10, juce::Colour (0xff252129))) << "box fill left of the bounds";
}

//==============================================================================
TEST (MultiStateToggleButton, AsksItsOwnerForTheNextStateOfTheCycle)
{
    MultiStateToggleButton button ("M");
    button.setBounds (0, 0, 24, 20);
    juce::Array<int> requested, applied;
    button.onStateRequested ([&] (int s) { requested.add (s); });
    button.onNewState ([&] (int s) { applied.add (s); });
    // The order is the cycle itself, 0 to 2 to 1 and back to 0, not ascending numbers. The empty
    // list after it must leave this one in place.
    button.setStateCycle ({ 0, 2, 1 });
    button.setStateCycle ({}); // ignored

    // The state 5 is not in the cycle, and its next state is the first entry, 0. The row for 0
    // comes last on purpose for the steps below: the button is left at 0, so a click asks for 2.
    const struct
    {
        int state, next;
    } cycle[] = { { 2, 1 }, { 1, 0 }, { 5, 0 }, { 0, 2 } };
    for (const auto& c : cycle)
    {
        button.applyState (c.state, false);
        EXPECT_EQ (button.getNextState(), c.next) << c.state;
    }
    // applyState with false sets the state without calling onNewState.
    EXPECT_TRUE (applied.isEmpty());

    // A click requests but never changes the state itself, even without colours for it.
    button.mouseDown (guitest::mouseEvent (button, { 3.0f, 3.0f }, guitest::left));
    EXPECT_EQ (requested, juce::Array<int> ({ 2 }));
    EXPECT_EQ (button.getState(), 0);
    EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (button, base), 12, 10, base)) << "invisible without colours";

    // With true the callback runs, but only for a change: two calls, one report.
    button.applyState (2, true);
    button.applyState (2, true); // the same state again: nothing
    EXPECT_EQ (applied, juce::Array<int> ({ 2 }));

    // Colours belong to a state. The button is at 2 now, so setting them for 2 makes it visible.
    button.setColors (2, juce::Colour (0xffe64553), juce::Colour (0xff0d0b0e));
    EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (button, base), 12, 2, juce::Colour (0xffe64553)));
}
} // namespace buttons_toggles_test
