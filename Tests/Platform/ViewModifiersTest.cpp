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
    }
}

TEST (ViewModifiers, OverridesOfTheRealTimeReadNestAndUnwind)
{
    {
        const platform::ViewModifiers::ScopedCurrentOverride outer ({true, false, true});
        EXPECT_TRUE (platform::ViewModifiers::current().command);
        {
            const platform::ViewModifiers::ScopedCurrentOverride inner ({false, true, false});
            const auto state = platform::ViewModifiers::current();
            EXPECT_FALSE (state.command);
            EXPECT_TRUE (state.option);
            EXPECT_FALSE (state.leftButton);
        }
        const auto state = platform::ViewModifiers::current();
        EXPECT_TRUE (state.command);
        EXPECT_FALSE (state.option);
        EXPECT_TRUE (state.leftButton);
    }
}
