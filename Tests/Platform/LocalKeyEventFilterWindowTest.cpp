#include "Platform/LocalKeyEventFilter.h"
#include "Platform/Windows/WindowEventQueueDrain.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// Real key-downs from the test run's X server: xdotool types into a focused text editor of a
// window, as a keyboard would, and the filter sees each key-down before the editor does.

namespace local_key_event_filter_test
{
/** A window on screen holding a text editor that has the keyboard focus. */
struct FilterWindow
{
    explicit FilterWindow (int x)
    {
        editor.setSize (200, 24);
        // The window's first focus from X would otherwise go to the window itself.
        window.setWantsKeyboardFocus (false);
        window.setContentNonOwned (&editor, true);
        window.setTopLeftPosition (x, 40);
        window.setVisible (true);
        window.toFront (true);
        editor.grabKeyboardFocus();
    }
    ~FilterWindow() { window.clearContentComponent(); }

    bool waitForFocus()
    {
        return test::pumpMessagesUntil (
            [&]
            {
                auto* peer = window.getPeer();
                return peer != nullptr && peer->isFocused() && editor.hasKeyboardFocus (false);
            },
            std::chrono::seconds (10));
    }

    juce::TextEditor editor;
    juce::DocumentWindow window {"Filter", juce::Colours::black, 0};
};

struct LocalKeyEventFilterWindow : ::testing::Test
{
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display";
    }

    /** Swallows Alt+I; records every key-down. */
    platform::LocalKeyEventFilter::Handler recorder()
    {
        return [this] (const platform::RawKeyEvent& event)
        {
            seen.push_back (event);
            return event.altDown && event.keyCode == 'i';
        };
    }

    // Keys the framework's own reads strand in Xlib's queue reach the windows at once.
    platform::WindowEventQueueDrain windowEvents;
    std::vector<platform::RawKeyEvent> seen;
};

TEST_F (LocalKeyEventFilterWindow, KeyDownsReachTheHandlerFirstAndSwallowedOnesNeverReachTheFocusedEditor)
{
    FilterWindow filtered (40);
    ASSERT_TRUE (filtered.waitForFocus());
    platform::LocalKeyEventFilter filter (filtered.editor, recorder());
    ASSERT_TRUE (filter.isActive());

    test::runXdotool ({"key", "--clearmodifiers", "alt+i"});
    test::runXdotool ({"type", "m "});
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return filtered.editor.getText() == "m "; }));

    // The Alt key itself goes down first; the letters arrive by their unshifted symbol.
    std::vector<std::pair<int, bool>> letters;
    for (const auto& event : seen)
        if (event.keyCode == 'i' || event.keyCode == 'm' || event.keyCode == ' ')
            letters.push_back ({event.keyCode, event.altDown});
    EXPECT_EQ (letters, (std::vector<std::pair<int, bool>> {{'i', true}, {'m', false}, {' ', false}}));
    for (const auto& event : seen)
        EXPECT_FALSE (event.repeat);
    EXPECT_EQ (filtered.editor.getText(), "m ") << "Alt+I was swallowed before the editor saw it";
}

TEST_F (LocalKeyEventFilterWindow, AKeyHeldDownReportsItsFurtherKeyDownsAsRepeats)
{
    FilterWindow filtered (40);
    ASSERT_TRUE (filtered.waitForFocus());
    platform::LocalKeyEventFilter filter (filtered.editor, recorder());

    // Held down, the key repeats on the server until it is released.
    test::runXdotool ({"keydown", "i"});
    const bool repeated = test::pumpMessagesUntil ([&] { return seen.size() >= 3; }, std::chrono::seconds (10));
    test::runXdotool ({"keyup", "i"});
    ASSERT_TRUE (repeated);
    const auto held = seen.size();
    test::runXdotool ({"key", "i"});
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return seen.size() > held; }));

    EXPECT_FALSE (seen.front().repeat);
    for (size_t i = 1; i < held; ++i)
        EXPECT_TRUE (seen[i].repeat) << i;
    EXPECT_FALSE (seen.back().repeat) << "a release ends the repeat";
}

TEST_F (LocalKeyEventFilterWindow, KeyDownsOfAnotherWindowPassUntouched)
{
    FilterWindow filtered (40);
    ASSERT_TRUE (filtered.waitForFocus());
    platform::LocalKeyEventFilter filter (filtered.editor,
                                          [this] (const platform::RawKeyEvent& event)
                                          {
                                              seen.push_back (event);
                                              return true; // would swallow everything
                                          });

    FilterWindow other (300);
    ASSERT_TRUE (other.waitForFocus());
    test::runXdotool ({"type", "ok"});
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return other.editor.getText() == "ok"; }));
    EXPECT_TRUE (seen.empty());
}

TEST_F (LocalKeyEventFilterWindow, AFilterMadeForAHiddenComponentNeverActs)
{
    juce::TextEditor hidden;
    platform::LocalKeyEventFilter filter (hidden, recorder());
    EXPECT_FALSE (filter.isActive());

    FilterWindow shown (40);
    ASSERT_TRUE (shown.waitForFocus());
    test::runXdotool ({"key", "--clearmodifiers", "alt+i"});
    test::runXdotool ({"type", "a"});
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return shown.editor.getText().endsWith ("a"); }));
    EXPECT_TRUE (seen.empty());
}
} // namespace local_key_event_filter_test
