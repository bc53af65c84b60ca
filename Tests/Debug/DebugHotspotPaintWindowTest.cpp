#include "Debug/Tools/DebugHotspotPaintWindow.h"
#include "DebugTestSupport.h"

#include "Debug/DebugHotspotPaintTracker.h"
#include "Debug/HotspotPaint.h"
#include "Debug/Tools/DebugHotspotPaintFlushController.h"
#include "Debug/Tools/DebugHotspotPaintOverlay.h"
#include "Debug/Tools/DebugHotspotPaintView.h"
#include "Gui/GuiTestSupport.h"
#include "Model/EditState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A stand-in main window: four coloured quarters, so that a picture of it shows where
    it was taken. */
struct Quarters : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        const auto b = getLocalBounds();
        g.setColour (juce::Colour (0xff2060c0));
        g.fillRect (b.withWidth (b.getWidth() / 2).withHeight (b.getHeight() / 2));
        g.setColour (juce::Colour (0xffe0e0e0));
        g.fillRect (b.withTrimmedLeft (b.getWidth() / 2).withHeight (b.getHeight() / 2));
        g.setColour (juce::Colour (0xff303030));
        g.fillRect (b.withTrimmedTop (b.getHeight() / 2));
    }
};

struct MainWindow : juce::DocumentWindow
{
    MainWindow() : juce::DocumentWindow ("Main", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&content, false);
    }
    ~MainWindow() override { clearContentComponent(); }
    Quarters content;
};
} // namespace

TEST (DebugHotspotPaintView, ColourForCount)
{
    EditState state;
    DebugHotspotPaintView view (state);
    const auto green = juce::Colour (0xff008000).withAlpha (0.5f);
    const auto yellow = juce::Colour (0xffffff00).withAlpha (0.5f);
    const auto red = juce::Colour (0xffff0000).withAlpha (0.5f);

    EXPECT_TRUE (view.getColourForCount (0).isTransparent());
    EXPECT_TRUE (view.getColourForCount (-3).isTransparent());
    EXPECT_EQ (view.getColourForCount (1), green);
    EXPECT_EQ (view.getColourForCount (10), yellow);
    EXPECT_EQ (view.getColourForCount (11), yellow.interpolatedWith (red, 0.1f));
    EXPECT_LT (view.getColourForCount (11).getGreen(), 255);
    EXPECT_GT (view.getColourForCount (11).getGreen(), 200);
    EXPECT_EQ (view.getColourForCount (20), red);
    EXPECT_EQ (view.getColourForCount (500), red);
}

TEST (DebugHotspotPaintWindow, PlacedBesideTheMainWindowWithinTheUserArea)
{
    using hotspotPaintWindowDetail::placeBeside;
    const juce::Rectangle<int> user (0, 0, 1920, 1080);
    struct Case
    {
        juce::Rectangle<int> screenArea;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        {{100, 50, 800, 600}, {924, 50, 400, 300}},
        // Halves round away from zero, at least 1.
        {{100, 50, 801, 3}, {925, 50, 401, 2}},
        {{100, 50, 1, 1}, {125, 50, 1, 1}},
        // At the right edge: against the user area's right edge, over the main window.
        {{1000, 100, 900, 600}, {1470, 100, 450, 300}},
        // Wider than twice the user area: its top-left corner, 24 px down.
        {{0, 0, 4000, 600}, {0, 24, 2000, 300}},
        {{0, 0, 0, 600}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (placeBeside (c.screenArea, user), c.expected) << c.screenArea.toString();
}

TEST (DebugHotspotPaintWindow, MirrorsTheMainWindowWithItsCells)
{
    EditState state;
    // A black window of the same process over the whole screen, opened first (as a video
    // window may be): the picture is still of the window that holds the mirrored area.
    juce::DocumentWindow cover ("Cover", juce::Colours::black, 0, true);
    cover.setUsingNativeTitleBar (true);
    MainWindow main;
    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    cover.setBounds (userArea);
    cover.setVisible (true);
    // At the right edge of the screen.
    main.setBounds (userArea.getRight() - 640, userArea.getY() + 40, 640, 400);
    main.setVisible (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return main.isShowing() && main.getPeer() != nullptr; }));

    DebugHotspotPaintWindow window (state);
    EXPECT_EQ (window.getName(), "Hotspot Paint");
    EXPECT_TRUE (window.isVisible());
    window.closeButtonPressed();
    EXPECT_TRUE (window.isVisible()); // its owner deletes it

    const auto screenArea = main.content.getScreenBounds();
    window.setSourceBounds (main.content.getLocalBounds(), screenArea);
    EXPECT_EQ (window.getBounds(), hotspotPaintWindowDetail::placeBeside (screenArea, userArea));
    EXPECT_EQ (window.getRight(), userArea.getRight());
    EXPECT_EQ (window.getWidth(), 320);

    // Paints since the last tick: a busy strip on the top left, one quiet cell.
    auto& tracker = DebugHotspotPaintTracker::get();
    tracker.flush (false);
    for (int i = 0; i < 25; ++i)
        tracker.recordPaint ({0, 0, 64, 32}, "Busy", "Busy.cpp", 1, "paint", std::nullopt);
    tracker.recordPaint ({320, 208, 16, 16}, "Quiet", "Quiet.cpp", 2, "paint", std::nullopt);

    auto& view = window.getView();
    view.timerCallback();
    const auto& background = view.getBackgroundImage();
    ASSERT_TRUE (background.isValid());
    EXPECT_EQ (background.getBounds(), juce::Rectangle<int> (0, 0, 640, 400));
    EXPECT_TRUE (guitest::pixelNear (background, 10, 10, juce::Colour (0xff2060c0)));
    EXPECT_TRUE (guitest::pixelNear (background, 630, 10, juce::Colour (0xffe0e0e0)));
    EXPECT_EQ (view.getSnapshot().cells.size(), 9u);
    EXPECT_TRUE (tracker.flush (false).cells.empty()); // the tick flushed them

    const auto picture = guitest::paintIntoImage (view);
    ASSERT_TRUE (guitest::writePng (picture, guitest::screenshotFolder().getChildFile ("hotspot-paint-view.png")));
    // Half size: the busy cells (red over blue) at (0..32, 0..16), the quiet one (green over
    // dark grey) at (160, 104).
    const auto busy = picture.getPixelAt (4, 4);
    EXPECT_GT (busy.getRed(), 120);
    EXPECT_LT (busy.getGreen(), 60);
    const auto quiet = picture.getPixelAt (164, 108);
    EXPECT_GT (quiet.getGreen(), quiet.getRed() + 30);
    // Elsewhere the picture shows through unchanged.
    EXPECT_TRUE (guitest::pixelNear (picture, 100, 60, juce::Colour (0xff2060c0), 3));

    // Nothing under an empty area.
    view.setSourceBounds ({}, {});
    EXPECT_FALSE (view.captureSourceBackground().isValid());
}

// The mirrored component sits 24 px below its window's top (under a menu bar); paints are
// recorded in the window's coordinates and drawn where they are in the picture.
TEST (DebugHotspotPaintWindow, CellsLineUpWithAComponentBelowItsWindowTop)
{
    struct Solid : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2060c0)); }
    };
    struct Content : juce::Component
    {
        Content() { addAndMakeVisible (source); }
        void resized() override { source.setBounds (getLocalBounds().withTrimmedTop (24)); }
        Solid source;
    };
    struct Window : juce::DocumentWindow
    {
        Window() : juce::DocumentWindow ("Main", juce::Colours::black, 0, true)
        {
            setUsingNativeTitleBar (true);
            setContentNonOwned (&content, false);
        }
        ~Window() override { clearContentComponent(); }
        Content content;
    };

    EditState state;
    Window main;
    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    main.setBounds (userArea.getX() + 40, userArea.getY() + 40, 320, 224);
    main.setVisible (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return main.isShowing() && main.getPeer() != nullptr; }));

    DebugHotspotPaintWindow window (state);
    window.setSourceBounds (main.content.source.getLocalBounds(), main.content.source.getScreenBounds());
    auto& tracker = DebugHotspotPaintTracker::get();
    tracker.flush (false);
    // The source's top-left cell, in the window's coordinates.
    tracker.recordPaint ({0, 24, 16, 16}, "Corner", "Corner.cpp", 1, "paint", std::nullopt);

    auto& view = window.getView();
    view.timerCallback();
    const auto picture = guitest::paintIntoImage (view);
    // Half size: the cell covers (0..8, 0..8) of the picture, and nothing below it.
    const auto cell = picture.getPixelAt (4, 4);
    EXPECT_GT (cell.getGreen(), juce::Colour (0xff2060c0).getGreen() + 10) << cell.toString();
    EXPECT_TRUE (guitest::pixelNear (picture, 4, 14, juce::Colour (0xff2060c0), 3));
}

TEST (DebugHotspotPaintFlushController, TicksEveryTwoSecondsAndEmptiesTheTracker)
{
    EditState state;
    DebugHotspotPaintFlushController controller (state);
    EXPECT_TRUE (controller.isRunning());
    EXPECT_EQ (state.getDebugTimersRoot().getChild (0)["name"].toString(), "DebugHotspotPaintFlushController");

    auto& tracker = DebugHotspotPaintTracker::get();
    tracker.flush (false);
    tracker.recordPaint ({0, 0, 16, 16}, "Lane", "Lane.cpp", 1, "paint", 0.001);
    debugtest::CapturedLog log;
    controller.timerCallback();
    EXPECT_TRUE (tracker.flush (false).cells.empty());

    // The lines only with DEBUG_HOTSPOT_PAINT_FLUSH_LOG (a process of its own runs this with it).
    if (debug::hotspotPaint::isFlushLogEnabled())
        EXPECT_EQ (log.lines, juce::StringArray (
                                  {"[HotspotPaintTime] component=Lane count=1 totalMs=1.000 avgMs=1.000 maxMs=1.000",
                                   "[HotspotPaint] component=Lane count=1 bounds=(0,0,16,16) file=Lane.cpp "
                                   "line=1 function=paint"}));
    else
        EXPECT_TRUE (log.lines.isEmpty());
}

TEST (DebugHotspotPaintOverlay, StrokeThicknessForCount)
{
    EditState state;
    DebugHotspotPaintOverlay overlay (state);
    const std::pair<int, float> cases[] = {{0, 0.0f},  {2, 0.0f},  {3, 1.0f}, {20, 4.0f},
                                           {21, 5.0f}, {40, 5.0f}, {41, 8.0f}};
    for (const auto& [count, thickness] : cases)
        EXPECT_FLOAT_EQ (overlay.getStrokeThicknessForCount (count), thickness) << count;
    EXPECT_FLOAT_EQ (overlay.getStrokeThicknessForCount (11), 1.0f + 8.0f * 3.0f / 17.0f);
}
