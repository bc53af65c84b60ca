/*
 * Checks how modifier state is derived from three inputs: raw key flags, a mouse event, and the
 * real-time read. The first two tests run tables of cases through the conversions, and the last
 * reads the current state back through nested overrides. Scoped overrides stand in for the
 * system's state, so the results don't depend on which keys are really held.
 */
#include "Platform/ViewModifiers.h"

#include <gtest/gtest.h>

TEST (ViewModifiers, CommandIsCtrlAndOptionIsAlt)
{
    using Keys = juce::ModifierKeys;
    struct Case
    {
        int flags;
        bool command, option, leftButton;
    };
    // Ctrl and the framework's command flag must give the same result, since off macOS JUCE
    // defines them as the same bit. Shift and the right button set no field, so the last row
    // reports command alone.
    const Case cases[] = {
        {0, false, false, false},
        {Keys::ctrlModifier, true, false, false},
        {Keys::commandModifier, true, false, false},
        {Keys::altModifier, false, true, false},
        {Keys::ctrlModifier | Keys::altModifier, true, true, false},
        {Keys::shiftModifier, false, false, false},
        {Keys::leftButtonModifier, false, false, true},
        {Keys::rightButtonModifier | Keys::ctrlModifier, true, false, false},
    };
    for (const auto& c : cases)
    {
        const auto state = platform::ViewModifiers::fromModifierKeys (Keys (c.flags));
        EXPECT_EQ (state.command, c.command) << c.flags;
        EXPECT_EQ (state.option, c.option) << c.flags;
        EXPECT_EQ (state.leftButton, c.leftButton) << c.flags;
        // The flags carry no bit for Super, so control stays false in every row.
        EXPECT_FALSE (state.control) << c.flags;
    }
}

// Control (Super) is not in the event: it comes from the system's state (here the override
// that stands for it), everything else from the event, whatever else the override holds.
TEST (ViewModifiers, AnEventTakesControlFromTheSystemAndTheRestFromItsOwnModifiers)
{
    using Keys = juce::ModifierKeys;
    struct Case
    {
        bool superHeld;
        int eventFlags;
        // Aggregate order is command, option, leftButton, control; the rows below and the
        // overrides rely on it.
        platform::ViewModifiers expected;
    };
    const Case cases[] = {
        {false, 0, {false, false, false, false}},
        {true, 0, {false, false, false, true}},
        {true, Keys::leftButtonModifier, {false, false, true, true}},
        {true, Keys::ctrlModifier | Keys::leftButtonModifier, {true, false, true, true}},
        {true, Keys::altModifier | Keys::leftButtonModifier, {false, true, true, true}},
        {true, Keys::shiftModifier, {false, false, false, true}},
        {false, Keys::ctrlModifier | Keys::altModifier | Keys::leftButtonModifier, {true, true, true, false}},
    };
    // Declared before the loop because each event keeps pointers to it.
    juce::Component component;
    for (const auto& c : cases)
    {
        // The other fields of the system state disagree with the event on purpose.
        const platform::ViewModifiers::ScopedCurrentOverride system ({true, true, false, c.superHeld});
        const auto mods = Keys (c.eventFlags);
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0.0f, 0.0f,
                                      0.0f, 0.0f, 0.0f, &component, &component, juce::Time(), {}, juce::Time(),
                                      1, false);
        // Must run while the override is alive. In the third row the system claims command and
        // option without the button, yet the event's left button alone gives {false, false, true,
        // true}: only control comes from the override.
        const auto state = platform::ViewModifiers::fromEvent (event);
        EXPECT_EQ (state.command, c.expected.command) << c.eventFlags << " " << c.superHeld;
        EXPECT_EQ (state.option, c.expected.option) << c.eventFlags << " " << c.superHeld;
        EXPECT_EQ (state.leftButton, c.expected.leftButton) << c.eventFlags << " " << c.superHeld;
        EXPECT_EQ (state.control, c.expected.control) << c.eventFlags << " " << c.superHeld;
    }
}

TEST (ViewModifiers, OverridesOfTheRealTimeReadNestAndUnwind)
{
    {
        const platform::ViewModifiers::ScopedCurrentOverride outer ({true, false, true, true});
        EXPECT_TRUE (platform::ViewModifiers::current().command);
        {
            // Differs from the outer override in all four fields, so a value leaking through from
            // the outer one would fail a check.
            const platform::ViewModifiers::ScopedCurrentOverride inner ({false, true, false, false});
            const auto state = platform::ViewModifiers::current();
            EXPECT_FALSE (state.command);
            EXPECT_TRUE (state.option);
            EXPECT_FALSE (state.leftButton);
            EXPECT_FALSE (state.control);
        }
        // The inner override has been destroyed here, so the outer values must be back, not the
        // system's own state.
        const auto state = platform::ViewModifiers::current();
        EXPECT_TRUE (state.command);
        EXPECT_FALSE (state.option);
        EXPECT_TRUE (state.leftButton);
        EXPECT_TRUE (state.control);
    }
}
