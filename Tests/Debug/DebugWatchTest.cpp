/*
 * Tests the path of a watched value from its owner to the screen. An owner registers a name, a
 * pointer and a formatter; the registry formats the values when a snapshot is taken, and the view
 * shows them after a tick. The tests call timerCallback() themselves instead of waiting for the
 * timer. The registry test uses an instance of its own, while WatchOwner goes through the shared
 * one, so its watches must be cleared before the next test counts lines.
 */
#include "Debug/DebugWatchRegistry.h"
#include "Debug/Tools/DebugWatchWindow.h"
#include "Gui/GuiTestSupport.h"
#include "Model/EditState.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Lines = std::vector<std::pair<juce::String, juce::String>>;

// The registry passes an untyped pointer, so this may only be registered with the address of an
// int.
juce::String formatInt (const void* object)
{
    return juce::String (*static_cast<const int*> (object));
}

/** Sets watches on its own values and clears them when it goes, as every owner must. */
struct WatchOwner
{
    // The address of the member is registered, not its value, so the owner must stay where it is
    // until its destructor has cleared the names.
    explicit WatchOwner (juce::StringArray watchNames, int value) : names (std::move (watchNames)), number (value)
    {
        for (const auto& name : names)
            DebugWatchRegistry::get().setWatch (name, &number, formatInt);
    }
    ~WatchOwner()
    {
        for (const auto& name : names)
            DebugWatchRegistry::get().clearWatch (name);
    }

    juce::StringArray names;
    int number;
};
} // namespace

TEST (DebugWatchRegistry, ListsWatchesInNameOrderAndSkipsIncompleteOnes)
{
    DebugWatchRegistry registry;
    int cursor = 480, solo = 1, playhead = 96000;
    registry.setWatch ("kCursorSampleId", &cursor, formatInt);
    registry.setWatch ("SoloMode", &solo, formatInt);
    registry.setWatch ("PlayheadSample", &playhead, formatInt);
    registry.setWatch ("", &cursor, formatInt);           // ignored
    registry.setWatch ("NullObject", nullptr, formatInt); // not shown
    registry.setWatch ("NoFormatter", &cursor, {});       // not shown
    // The order is case-sensitive: capitals sort before small letters, which puts
    // "kCursorSampleId" last although K comes before P and S.
    EXPECT_EQ (registry.snapshot(),
               (Lines {{"PlayheadSample", "96000"}, {"SoloMode", "1"}, {"kCursorSampleId", "480"}}));

    // The same name replaces the object and the formatter; values are read at snapshot time.
    int other = 7;
    registry.setWatch ("SoloMode", &other, [] (const void* o) { return "mode " + formatInt (o); });
    // Changed without another setWatch: the next snapshot reads 48000 through the pointer.
    playhead = 48000;
    EXPECT_EQ (registry.snapshot(),
               (Lines {{"PlayheadSample", "48000"}, {"SoloMode", "mode 7"}, {"kCursorSampleId", "480"}}));

    registry.clearWatch ("SoloMode");
    // Clearing a name that was never set leaves the list as it is.
    registry.clearWatch ("NotThere");
    EXPECT_EQ (registry.snapshot(), (Lines {{"PlayheadSample", "48000"}, {"kCursorSampleId", "480"}}));
}

TEST (DebugWatchView, SizesToItsLinesAndDrawsEveryOne)
{
    EditState state;
    DebugWatchWindow::DebugWatchContent content (state);
    content.setSize (320, 220);
    auto& view = content.getView();

    view.timerCallback();
    EXPECT_TRUE (view.getLines().empty());
    EXPECT_EQ (view.getContentHeight(), 32);
    EXPECT_EQ (view.getHeight(), 220); // never less than the viewport

    juce::StringArray names;
    for (int i = 0; i < 40; ++i)
        names.add ("Watch" + juce::String (i).paddedLeft ('0', 2));
    auto owner = std::make_unique<WatchOwner> (names, 5);
    view.timerCallback();
    EXPECT_EQ (view.getLines().size(), 40u);
    // Each line takes 16 px, with 8 px above the first and below the last: 40 * 16 + 16 = 656. The
    // empty view's 32 px equals the height for one line.
    EXPECT_EQ (view.getContentHeight(), 656);
    EXPECT_EQ (view.getHeight(), 656);
    // The content is now taller than the 220 px viewport, so the vertical scroll bar takes its
    // share of the width.
    EXPECT_EQ (view.getWidth(), 320 - content.getViewport().getScrollBarThickness());
    EXPECT_TRUE (content.getViewport().canScrollVertically());

    // Text in the strip of every line, the last one included: white pixels between its top
    // and bottom.
    const auto image = guitest::paintIntoImage (view);
    for (int line = 0; line < 40; ++line)
    {
        bool drawn = false;
        for (int y = 8 + line * 16; y < 8 + (line + 1) * 16 && ! drawn; ++y)
            for (int x = 8; x < 120 && ! drawn; ++x)
                drawn = image.getPixelAt (x, y).getBrightness() > 0.7f;
        EXPECT_TRUE (drawn) << "line " << line;
    }
    EXPECT_TRUE (guitest::pixelNear (image, 2, 2, juce::Colour (0xe6141414)));

    // The owner goes (a project is replaced): its watches go with it, and the next tick
    // formats nothing of it.
    owner.reset();
    view.timerCallback();
    EXPECT_TRUE (view.getLines().empty());
    EXPECT_EQ (view.getContentHeight(), 32);
}

TEST (DebugWatchWindow, CreatedHiddenAndClosingHides)
{
    EditState state;
    DebugWatchWindow window (state);
    EXPECT_EQ (window.getName(), "Debug Watch");
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_EQ (window.getContentComponent()->getBounds().getWidth(), 320);
    EXPECT_EQ (window.getContentComponent()->getBounds().getHeight(), 220);

    WatchOwner owner ({"PlayheadSample", "SoloMode", "kCursorSampleId", "Dialog Solo", "Dialog Mute"}, 48000);
    // The window is still hidden, so the tick is made by hand to have the five watches in the
    // picture.
    window.getContent().getView().timerCallback();
    EXPECT_TRUE (guitest::writePng (guitest::paintIntoImage (*window.getContentComponent(), juce::Colours::black),
                                    guitest::screenshotFolder().getChildFile ("debug-watch-view.png")));

    window.setVisible (true);
    EXPECT_TRUE (window.isVisible());
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
}
