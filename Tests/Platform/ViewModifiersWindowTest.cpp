#include "Platform/ViewModifiers.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

// Control (Super) read from a real X server: xdotool holds Super_L down through the server,
// as a keyboard would, and both the real-time read and an event's record see it.

TEST (ViewModifiersWindow, SuperHeldOnTheServerIsControl)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";

    // A window opens the framework's connection to the server, through which Super is read.
    juce::Component window;
    window.setBounds (10, 10, 60, 40);
    window.addToDesktop (0);
    window.setVisible (true);

    const auto eventAt = [&window]
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {},
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &window, &window, juce::Time(), {}, juce::Time(), 1, false);
    };

    EXPECT_FALSE (platform::ViewModifiers::current().control);
    EXPECT_FALSE (platform::ViewModifiers::fromEvent (eventAt()).control);

    test::runXdotool ({"keydown", "Super_L"});
    const auto held = platform::ViewModifiers::current();
    const auto fromEvent = platform::ViewModifiers::fromEvent (eventAt());
    test::runXdotool ({"keyup", "Super_L"});

    EXPECT_TRUE (held.control);
    EXPECT_FALSE (held.command);
    EXPECT_FALSE (held.option);
    EXPECT_TRUE (fromEvent.control);
    EXPECT_TRUE (fromEvent.leftButton);
    EXPECT_FALSE (fromEvent.command);
    EXPECT_FALSE (platform::ViewModifiers::current().control);
}
