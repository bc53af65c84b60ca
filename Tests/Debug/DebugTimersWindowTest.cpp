#include "Debug/Tools/DebugTimersWindow.h"
#include "Debug/DebugTimerBinding.h"
#include "Gui/GuiTestSupport.h"
#include "Model/EditState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// These run twice: in the default process (DEBUG_TIMER unset: every bound timer runs) and in
// one started with DEBUG_TIMER=1 (Tests/CMakeLists.txt), where the rows switch the timers.

namespace
{
/** A timer owner as the application's are: the binding starts and stops its timer. */
struct BoundTimer : juce::Timer
{
    BoundTimer (EditState& state, const juce::String& name)
    {
        binding = std::make_unique<DebugTimerBinding> (
            state, name, [this] (bool on) { on ? startTimer (1000) : stopTimer(); }, true);
    }
    ~BoundTimer() override { stopTimer(); }
    void timerCallback() override {}

    std::unique_ptr<DebugTimerBinding> binding;
};

juce::StringArray rowNames (DebugTimersWindow::DebugTimersContent& content)
{
    juce::StringArray names;
    for (const auto& row : content.getRows())
        names.add (row->getButtonText());
    return names;
}

bool switchOn()
{
    return DebugTimerBinding::shouldShowDebugTimersWindow();
}
} // namespace

TEST (DebugTimersWindow, RowsFollowTheBindingsAndSwitchTheirTimers)
{
    EditState state;
    BoundTimer video (state, "VideoView");
    BoundTimer automation (state, "AutomationManager");
    DebugTimersWindow::DebugTimersContent content (state);
    content.setSize (280, 420);

    // A later binding adds its row; two owners of one name share one row and one flag.
    BoundTimer cursor (state, "cursorController");
    BoundTimer videoAgain (state, "VideoView");
    EXPECT_EQ (rowNames (content), juce::StringArray ({"AutomationManager", "cursorController", "VideoView"}));
    EXPECT_EQ (state.getDebugTimersRoot().getNumChildren(), 3);

    // Layout: buttons in the top row, rows stacked 26 px apart in the viewport.
    EXPECT_EQ (content.getEnableAllButton().getBounds(), juce::Rectangle<int> (8, 8, 128, 26));
    EXPECT_EQ (content.getDisableAllButton().getBounds(), juce::Rectangle<int> (144, 8, 128, 26));
    EXPECT_EQ (content.getViewport().getBounds(), juce::Rectangle<int> (8, 42, 264, 370));
    EXPECT_EQ (content.getRows()[2]->getY(), 52);

    // Unticking the video row stops both video timers at once; ticking restarts them.
    content.getRows()[2]->triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! (bool) content.findTimerState ("VideoView")["enabled"]; }));
    EXPECT_EQ (video.isTimerRunning(), ! switchOn());
    EXPECT_EQ (videoAgain.isTimerRunning(), ! switchOn());
    EXPECT_TRUE (automation.isTimerRunning());
    EXPECT_FALSE (content.getRows()[2]->getToggleState());
    content.getRows()[2]->triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return (bool) content.findTimerState ("VideoView")["enabled"]; }));
    EXPECT_TRUE (video.isTimerRunning());

    // "Disable all timers" stops every bound timer and unticks every row; "Enable all" restarts.
    content.getDisableAllButton().onClick();
    for (auto* timer : {&video, &automation, &cursor, &videoAgain})
        EXPECT_EQ (timer->isTimerRunning(), ! switchOn());
    for (const auto& row : content.getRows())
        EXPECT_FALSE (row->getToggleState());
    content.getEnableAllButton().onClick();
    for (auto* timer : {&video, &automation, &cursor, &videoAgain})
        EXPECT_TRUE (timer->isTimerRunning());
    for (const auto& row : content.getRows())
        EXPECT_TRUE (row->getToggleState());

    EXPECT_TRUE (content.resolveEnabledState ("NoSuchTimer"));
    EXPECT_FALSE (content.findTimerState ("videoview").isValid());
}

TEST (DebugTimersWindow, AFlagWrittenBeforeTheFirstBindingKeepsItsValue)
{
    EditState state;
    juce::ValueTree early ("DEBUG_TIMER");
    early.setProperty ("name", "VideoView", nullptr);
    early.setProperty ("enabled", false, nullptr);
    state.getDebugTimersRoot().appendChild (early, nullptr);
    juce::ValueTree unset ("DEBUG_TIMER");
    unset.setProperty ("name", "CursorController", nullptr);
    state.getDebugTimersRoot().appendChild (unset, nullptr);

    BoundTimer video (state, "VideoView");
    BoundTimer cursor (state, "CursorController");
    EXPECT_EQ (video.isTimerRunning(), ! switchOn());
    EXPECT_FALSE ((bool) early["enabled"]);
    EXPECT_TRUE (cursor.isTimerRunning()); // a node without "enabled" takes the default
    EXPECT_TRUE ((bool) unset["enabled"]);
    EXPECT_EQ (state.getDebugTimersRoot().getNumChildren(), 2);
}

TEST (DebugTimersWindow, AnEmptyCallbackReportsNothing)
{
    EditState state;
    DebugTimerBinding silent (state, "Silent", {}, true);
    DebugTimerBinding::setAllEnabled (state, false);
    silent.applyCurrentState();
    EXPECT_FALSE ((bool) DebugTimerBinding::getOrCreateTimerState (state, "Silent", true)["enabled"]);
}

TEST (DebugTimersWindow, OpensCentredAndClosingHides)
{
    EditState state;
    BoundTimer video (state, "VideoView");
    DebugTimersWindow window (state);
    EXPECT_EQ (window.getName(), "Debug Timers");
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_EQ (window.getContent().getRows().size(), 1u);
    EXPECT_EQ (window.getContentComponent()->getBounds().getWidth(), 280);
    EXPECT_EQ (window.getContentComponent()->getBounds().getHeight(), 420);

    BoundTimer automation (state, "AutomationManager");
    BoundTimer cursor (state, "CursorController");
    DebugTimerBinding::getOrCreateTimerState (state, "CursorController", true).setProperty ("enabled", false, nullptr);
    EXPECT_TRUE (guitest::writePng (guitest::paintIntoImage (*window.getContentComponent(), juce::Colours::black),
                                    guitest::screenshotFolder().getChildFile ("debug-timers-view.png")));

    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
    // Hidden, it still follows the tree.
    BoundTimer later (state, "Later");
    EXPECT_EQ (window.getContent().getRows().size(), 4u);
}
