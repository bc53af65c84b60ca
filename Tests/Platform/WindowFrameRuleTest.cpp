#include "Platform/WindowFrameRule.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;
using platform::windowframe::Frame;
using platform::windowframe::WindowManagerState;

// Two monitors side by side, as the desktop lists them: the main one with a panel along its
// bottom, the second one's user area the whole of it.
const std::vector<Rect> twoMonitors {{0, 0, 1920, 1050}, {1920, 0, 1920, 1080}};
const Frame titled (20, 1, 5, 1); // top, left, bottom, right: openbox's default theme
const Frame undecorated (1, 1, 1, 1);
const Frame maximisedFrame (20, 0, 0, 0);
} // namespace

// A frame that changes moves a window only as far as the frame needs to lie in the user area
// of the display it is on, at the size it has; what the window manager sizes is its own.
TEST (WindowFrameRule, AFrameMovesTheWindowOnlyAsFarAsItMustOnItsOwnDisplay)
{
    struct Case
    {
        const char* what;
        Rect bounds;
        Frame frame;
        WindowManagerState state;
        Rect expected;
    };
    const Case cases[] = {
        {"maximised on the second monitor, frame without borders",
         {1920, 20, 1920, 1060},
         maximisedFrame,
         {true, false},
         {1920, 20, 1920, 1060}},
        {"maximised on the second monitor, a frame that sticks out",
         {1920, 0, 1920, 1080},
         titled,
         {true, false},
         {1920, 0, 1920, 1080}},
        {"full screen on the second monitor", {1920, 0, 1920, 1080}, titled, {false, true}, {1920, 0, 1920, 1080}},
        {"sized by the user on the second monitor, undecorated",
         {2000, 11, 1800, 1000},
         undecorated,
         {},
         {2000, 11, 1800, 1000}},
        {"sized by the user on the second monitor, decorated again",
         {2000, 30, 1800, 1000},
         titled,
         {},
         {2000, 30, 1800, 1000}},
        {"title bar above the second monitor", {2500, 5, 600, 400}, titled, {}, {2500, 20, 600, 400}},
        {"mostly on the second monitor, past its right edge",
         {3500, 100, 600, 400},
         titled,
         {},
         {3839 - 600, 100, 600, 400}},
        {"mostly on the main monitor, into its panel", {100, 800, 600, 400}, titled, {}, {100, 1050 - 405, 600, 400}},
        {"across both, mostly on the main one", {1500, 100, 600, 400}, titled, {}, {1920 - 601, 100, 600, 400}},
        {"larger than the second monitor: its title bar stays in reach",
         {2000, 50, 2000, 1200},
         titled,
         {},
         {1921, 20, 2000, 1200}},
        {"off every display, nearest the second", {4000, 200, 300, 200}, titled, {}, {3839 - 300, 200, 300, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (platform::windowframe::keptInUserArea (c.bounds, c.frame, twoMonitors, c.state), c.expected)
            << c.what;
}

TEST (WindowFrameRule, NoDisplayMovesNothingAndAFillTakesTheAreaLessTheFrame)
{
    EXPECT_EQ (platform::windowframe::keptInUserArea ({-50, -50, 300, 200}, titled, {}), Rect (-50, -50, 300, 200));
    EXPECT_EQ (platform::windowframe::filling ({1920, 0, 1920, 1080}, titled), Rect (1921, 20, 1918, 1055));
    EXPECT_EQ (platform::windowframe::filling ({0, 0, 10, 10}, Frame (20, 20, 20, 20)).getWidth(), 1);
}
