#include "Platform/Windows/WindowFrameRule.h"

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

// A window that shows (first, or again after it was hidden) moves only as far as its frame
// needs to lie in the user area of the display it is on, at the size it has; what the window
// manager sizes is its own.
TEST (WindowFrameRule, AShowingWindowMovesOnlyAsFarAsItsFrameMustOnItsOwnDisplay)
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

// A frame that changes while the window shows moves the window only back from what the change
// did: out of the user area the frame lay in, only as far as the new frame needs. The window
// manager keeps the frame's top left where it was and the window inside it, so the frame before
// lay there at the window's size. Where the user put it, partly off a display or across two, a
// window stays; so does one the window manager sizes, or sized before the change (it restores a
// window to where it was).
TEST (WindowFrameRule, AFrameThatChangesMovesTheWindowOnlyBackFromWhatTheChangeDid)
{
    const WindowManagerState maximised {true, false}, fullScreen {false, true}, normal {};
    struct Case
    {
        const char* what;
        Rect bounds; ///< the window now, with its new frame round it
        Frame frame;
        Frame frameBefore;
        WindowManagerState stateBefore;
        WindowManagerState state;
        Rect expected;
    };
    const Case cases[] = {
        {"decorated again at the bottom of the main monitor: the title bar pushed it into the panel",
         {101, 468, 600, 600},
         titled,
         undecorated,
         normal,
         normal,
         {101, 1050 - 625 + 20, 600, 600}},
        {"decorated again at the right edge of the second monitor",
         {3239, 120, 600, 400},
         Frame (20, 1, 5, 3),
         undecorated,
         normal,
         normal,
         {3840 - 604 + 1, 120, 600, 400}},
        {"undecorated inside: it stays", {301, 11, 900, 600}, undecorated, titled, normal, normal, {301, 11, 900, 600}},
        {"decorated again inside: it stays",
         {301, 30, 900, 600},
         titled,
         undecorated,
         normal,
         normal,
         {301, 30, 900, 600}},
        {"put partly past the main monitor's right and bottom edges, undecorated",
         {1001, 301, 1200, 800},
         undecorated,
         titled,
         normal,
         normal,
         {1001, 301, 1200, 800}},
        {"put partly past the main monitor's right and bottom edges, decorated again",
         {1001, 320, 1200, 800},
         titled,
         undecorated,
         normal,
         normal,
         {1001, 320, 1200, 800}},
        {"put across both monitors, after a restart",
         {1501, 170, 600, 400},
         titled,
         titled,
         normal,
         normal,
         {1501, 170, 600, 400}},
        {"put off the top of the second monitor, decorated again",
         {2501, -10, 600, 400},
         titled,
         undecorated,
         normal,
         normal,
         {2501, -10, 600, 400}},
        {"maximised on the second monitor",
         {1920, 20, 1920, 1060},
         maximisedFrame,
         titled,
         normal,
         maximised,
         {1920, 20, 1920, 1060}},
        {"restored from maximised, where the window manager put it back",
         {1921, 20, 1918, 1055},
         titled,
         maximisedFrame,
         maximised,
         normal,
         {1921, 20, 1918, 1055}},
        {"restored from maximised to a place partly off the second monitor",
         {3500, 100, 600, 400},
         titled,
         maximisedFrame,
         maximised,
         normal,
         {3500, 100, 600, 400}},
        {"restored from full screen into the main monitor's panel",
         {100, 900, 600, 400},
         titled,
         Frame(),
         fullScreen,
         normal,
         {100, 900, 600, 400}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (platform::windowframe::afterAFrameChange (c.bounds, c.frame, {c.frameBefore, c.stateBefore},
                                                             twoMonitors, c.state),
                   c.expected)
            << c.what;
    EXPECT_EQ (platform::windowframe::afterAFrameChange ({100, 1000, 600, 400}, titled, {undecorated, normal}, {}),
               Rect (100, 1000, 600, 400))
        << "no display: nothing moves";
}

TEST (WindowFrameRule, NoDisplayMovesNothingAndAFillTakesTheAreaLessTheFrame)
{
    EXPECT_EQ (platform::windowframe::keptInUserArea ({-50, -50, 300, 200}, titled, {}), Rect (-50, -50, 300, 200));
    EXPECT_EQ (platform::windowframe::filling ({1920, 0, 1920, 1080}, titled), Rect (1921, 20, 1918, 1055));
    EXPECT_EQ (platform::windowframe::filling ({0, 0, 10, 10}, Frame (20, 20, 20, 20)).getWidth(), 1);
}
