#include "ShellTestFixture.h"

#include "Gui/Windows/ImportClipsWindowContent.h"
#include "Platform/Windows/WindowEventQueueDrain.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// Real keys from the test run's X server into the File manager and into an open call-out:
// xdotool types as a keyboard would, so the framework's focus and key routing run whole.
// Focus arrives asynchronously on X11, so every step waits for it.

namespace
{
using shelltest::ShellFixture;

struct ToolWindowKeysWindow : ::testing::Test
{
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display";
    }

    /** Opens the File manager over a folder of its own. */
    ImportClipsWindowContent& openFileManager()
    {
        f.edit.setWorkingDirectory (media.getFolder().getFullPathName());
        f.panels.toggleImportClipsWindow();
        return *dynamic_cast<ImportClipsWindowContent*> (f.windows.getImportClipsWindow()->getContentComponent());
    }

    bool waitForFocus (juce::Component& c)
    {
        return test::pumpMessagesUntil (
            [&]
            {
                auto* peer = c.getPeer();
                return peer != nullptr && peer->isFocused() && c.hasKeyboardFocus (false);
            },
            std::chrono::seconds (10));
    }

    // Keys the framework's own reads strand in Xlib's queue reach the windows at once.
    platform::WindowEventQueueDrain windowEvents;
    test::TemporaryFolder media;
    ShellFixture f;
};

TEST_F (ToolWindowKeysWindow, AltIHeldClearsTheInBoundaryAndNeverReachesTheFocusedField)
{
    const auto wav = media.getChildFile ("take.wav");
    ASSERT_TRUE (test::writeWavFile (wav, 1, 48000, 48000.0, [] (int, juce::int64) { return 0.1f; }));
    auto& content = openFileManager();
    auto& extractor = content.getExtractor();
    extractor.setSelectedAudioFile (wav);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return extractor.getPreviewClip() != nullptr; }));
    extractor.getSelectionOverlay().setCursorSample (1000);
    ASSERT_TRUE (extractor.getSelectionOverlay().setInBoundaryFromCursor());

    juce::TextEditor field;
    field.setBounds (10, 10, 200, 24);
    content.addAndMakeVisible (field);
    field.grabKeyboardFocus();
    ASSERT_TRUE (waitForFocus (field));

    // Held past the server's repeat delay: repeats arrive and are swallowed. The X server
    // makes the repeats on its own clock (a first one 660 ms after the press): the wait is
    // for a time, and what the repeats did is checked after the "z" typed behind them.
    test::runXdotool ({"keydown", "alt+i"});
    test::pumpMessagesFor (std::chrono::milliseconds (1500));
    test::runXdotool ({"keyup", "i"});
    test::runXdotool ({"keyup", "alt"});
    test::runXdotool ({"type", "z"});
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return field.getText().endsWith ("z"); }));

    EXPECT_FALSE (extractor.getSelectionOverlay().getInBoundarySample().has_value());
    EXPECT_EQ (field.getText(), "z") << "the field never saw Alt+I";
    for (const auto& k : f.forwardedKeys)
        EXPECT_NE (k.getKeyCode(), 'i');
}

TEST_F (ToolWindowKeysWindow, AFocusedTextFieldGetsEveryPlainKey)
{
    auto& content = openFileManager();
    juce::TextEditor field;
    field.setBounds (10, 10, 200, 24);
    content.addAndMakeVisible (field);
    field.grabKeyboardFocus();
    ASSERT_TRUE (waitForFocus (field));

    test::runXdotool ({"type", "m x p"});
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return field.getText() == "m x p"; }));
    EXPECT_TRUE (f.forwardedKeys.empty());
}

TEST_F (ToolWindowKeysWindow, UnhandledKeysOfTheFileManagerAreSwallowedOrReachTheMainWindow)
{
    auto& content = openFileManager();
    content.grabKeyboardFocus();
    ASSERT_TRUE (waitForFocus (content));

    test::runXdotool ({"type", "m p"});
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! f.forwardedKeys.empty(); }));
    // Shows that nothing more happens: the rest of the typing (the last key's release) comes
    // from the X server; it gets a time to forward another key, and none may.
    test::pumpMessagesFor (std::chrono::milliseconds (100));

    ASSERT_EQ (f.forwardedKeys.size(), 1u) << "m and the space bar are the File manager's";
    EXPECT_EQ (f.forwardedKeys[0].getKeyCode(), 'p');
}

TEST_F (ToolWindowKeysWindow, AnOpenCallOutTakesTheKeysTypedInTheMainWindow)
{
    // The main window's content stands under the host; it counts the keys it is offered.
    struct MainContent : juce::Component
    {
        bool keyPressed (const juce::KeyPress&) override { return ++keys, true; }
        int keys = 0;
    } main;
    main.setWantsKeyboardFocus (true);
    main.setSize (900, 600);
    main.addAndMakeVisible (f.host);
    f.host.setBounds (main.getLocalBounds());
    juce::DocumentWindow window ("Main", juce::Colours::black, 0);
    window.setWantsKeyboardFocus (false);
    window.setContentNonOwned (&main, true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);
    window.toFront (true);
    main.grabKeyboardFocus();
    ASSERT_TRUE (waitForFocus (main));

    f.panels.showCreateNewTrackCallOut();
    auto* callOut = f.activeAs<CreateNewTrackCallOut>();
    ASSERT_NE (callOut, nullptr);
    auto& count = callOut->getRow (0)->getCountField();
    ASSERT_TRUE (waitForFocus (count));
    test::runXdotool ({"type", "3"});
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return count.getText() == "3"; }));
    test::runXdotool ({"key", "Escape"});
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! f.host.hasActiveCallOut(); }));
    EXPECT_EQ (main.keys, 0);
    EXPECT_TRUE (f.created.empty());
    window.clearContentComponent();
}
} // namespace
