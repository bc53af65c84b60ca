/*
 * Checks the tool windows from the inside out. The static key routing comes first, called directly
 * on a File manager content without any window. The fixture tests then build windows through
 * f.panels, look them up through f.windows and read what reached the main window from the
 * fixture's recorded keys and counters. The last tests take a bare WindowPanel, compare its
 * visibility with the X server's view, and paint one window's content into pictures. Tests derived
 * from the fixture are skipped without a display.
 */
#include "ShellTestFixture.h"

#include "../Audio/SharedCatalogueSupport.h"

#include "Editing/PluginEditorWindowsManager.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/DeviceConfigurationWindowContent.h"
#include "Gui/Windows/ImportClipsWindowContent.h"
#include "Persistence/PersistenceService.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The floating tool windows: which keys the File manager keeps, which it hands on, how each
// window is built, shown, hidden and destroyed. Windows go on the test run's X display.

namespace
{
using shelltest::ShellFixture;

// Builds a press without a text character. The cases that need the typed letter as well construct
// the KeyPress themselves, as in KeyPress ('m', {}, 'm').
juce::KeyPress key (int code, juce::ModifierKeys mods = {})
{
    return juce::KeyPress (code, mods, 0);
}
const auto alt = juce::ModifierKeys::altModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
const auto command = juce::ModifierKeys::commandModifier;

TEST (WindowPanelsManagerKeys, TheFileManagerKeepsItsReservedKeysAndHandsOnTheRest)
{
    // Nothing previewed: the extractor uses Space and Alt+I/O/X, and nothing else.
    test::TemporaryFolder folder;
    Edit edit;
    edit.setWorkingDirectory (folder.getFolder().getFullPathName());
    ImportClipsWindowContent content (edit, nullptr);
    std::vector<juce::KeyPress> forwarded;
    // Stands in for the main window: it records each key and refuses only 'q'. The 'q' case can
    // therefore show that a forwarded key returns the main window's answer and not a fixed true.
    const WindowPanelsManager::KeyFunction forward = [&] (const juce::KeyPress& k)
    {
        forwarded.push_back (k);
        return k.getKeyCode() != 'q';
    };

    struct Case
    {
        const char* what;
        juce::KeyPress pressed;
        bool used;
        bool forwardedToMain;
    };
    const std::vector<Case> cases {
        {"the space bar is the content's (audition)", key (juce::KeyPress::spaceKey), true, false},
        {"Alt+I, Alt+O, Alt+X are the content's", key ('i', alt), true, false},
        {"Alt+O", key ('o', alt), true, false},
        {"Alt+X", key ('x', alt), true, false},
        {"m, without a cursor for a marker, is swallowed", juce::KeyPress ('m', {}, 'm'), true, false},
        {"upper-case M is the same key", juce::KeyPress ('M', {}, 'M'), true, false},
        {"Shift+M is another key: the main window's", key ('m', shift), true, true},
        {"I without a cursor goes on", juce::KeyPress ('i', {}, 'i'), true, true},
        {"k (import) goes on", juce::KeyPress ('k', {}, 'k'), true, true},
        {"Return (play) goes on", key (juce::KeyPress::returnKey), true, true},
        {"the main window's answer is the result", key ('q', command), false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Emptied for each case, so that the size checked below is 0 or 1 for this press alone.
        forwarded.clear();
        EXPECT_EQ (WindowPanelsManager::routeImportClipsKey (content, forward, c.pressed), c.used);
        EXPECT_EQ (forwarded.size(), c.forwardedToMain ? 1u : 0u);
    }
    // The content has no use for 'p', so the routing reaches the forwarding step with an empty
    // function. It must answer false there instead of calling it.
    EXPECT_FALSE (WindowPanelsManager::routeImportClipsKey (content, {}, key ('p'))) << "no key function: unused";
}

TEST (WindowPanelsManagerKeys, RawAltLetterKeyDownsReachTheContentOncePerPress)
{
    test::TemporaryFolder folder;
    const auto wav = folder.getChildFile ("take.wav");
    // One second of mono sound at 48000 Hz, so the boundaries set below at samples 1000 and 2000
    // lie inside the file.
    ASSERT_TRUE (test::writeWavFile (wav, 1, 48000, 48000.0, [] (int, juce::int64) { return 0.1f; }));
    Edit edit;
    edit.setWorkingDirectory (folder.getFolder().getFullPathName());
    ImportClipsWindowContent content (edit, nullptr);
    auto& extractor = content.getExtractor();
    extractor.setSelectedAudioFile (wav);
    // The preview clip appears only while messages are being dispatched, so the test pumps them
    // until it exists. Unlike in the test above, the cases here run with a file previewed.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return extractor.getPreviewClip() != nullptr; }));
    auto& overlay = extractor.getSelectionOverlay();

    struct Case
    {
        const char* what;
        platform::RawKeyEvent event;
        bool swallowed;
        bool inCleared, outCleared;
    };
    const std::vector<Case> cases {
        {"Alt+I clears the in boundary", {'i', true, false}, true, true, false},
        {"Alt+O the out boundary", {'o', true, false}, true, false, true},
        {"Alt+X both", {'x', true, false}, true, true, true},
        {"a repeat of Alt+I is swallowed, nothing done", {'i', true, true}, true, false, false},
        {"I without Alt passes", {'i', false, false}, false, false, false},
        {"Alt with another letter passes", {'m', true, false}, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        overlay.setCursorSample (1000);
        overlay.setInBoundaryFromCursor();
        overlay.setCursorSample (2000);
        overlay.setOutBoundaryFromCursor();
        EXPECT_EQ (WindowPanelsManager::routeImportClipsRawKey (content, c.event), c.swallowed);
        EXPECT_EQ (overlay.getInBoundarySample().has_value(), ! c.inCleared);
        EXPECT_EQ (overlay.getOutBoundarySample().has_value(), ! c.outCleared);
    }
}

struct WindowPanelsManagerTest : ::testing::Test
{
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running. The members below have already
        // been constructed by then.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display";
    }

    /** The plug-in editor windows the offline processor reports to: they outlive the tool
        windows, as in the main component. */
    struct NoEditorWindow : IPluginEditorWindow
    {
        void showSession (const PluginEditorDisplaySession&, bool) override {}
        void closeWindow() override {}
    } editorWindow;
    PluginEditorWindowsManager editors {editorWindow};
    PersistenceService persistence;
    // Declared last so that it is destroyed first, and its windows with it. The editors and the
    // persistence service, which are handed to the offline processor window, must still exist at
    // that moment.
    ShellFixture f;
};

TEST_F (WindowPanelsManagerTest, TheFileManagerKeepsItsContentAcrossItsKeyAndGoesWithItsCloseButton)
{
    f.panels.toggleImportClipsWindow();
    auto* window = f.windows.getImportClipsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "File manager");
    // The expected 1250 by 600 is the size of the content, not of the window with its frame.
    EXPECT_EQ (window->getContentComponent()->getBounds().getWidth(), 1250);
    EXPECT_EQ (window->getContentComponent()->getBounds().getHeight(), 600);
    ASSERT_NE (window->getConstrainer(), nullptr);
    EXPECT_EQ (window->getConstrainer()->getMaximumWidth(), 100000);
    EXPECT_FALSE (window->isAlwaysOnTop());
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ (window->getBounds().getCentre(), area.getCentre()) << "centred";
    // A mark on the content component itself. It lives as long as that object, so finding it later
    // proves that the content was kept, and missing it proves that new content was built.
    window->getContentComponent()->getProperties().set ("used", true);

    // Shown just now, nothing lies over it: the user sees it, and its key hides it.
    f.panels.toggleImportClipsWindow();
    ASSERT_EQ (f.windows.getImportClipsWindow(), window) << "its key only hides it";
    EXPECT_FALSE (window->isVisible());

    f.panels.toggleImportClipsWindow();
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->getContentComponent()->getProperties().contains ("used")) << "the same content";

    window->closeButtonPressed();
    // The old pointer is dangling from here on and the window has to be looked up again. A new
    // window may even get the same address, which is why freshness is judged by the mark and not
    // by comparing pointers.
    EXPECT_EQ (f.windows.getImportClipsWindow(), nullptr) << "the close button destroys it";
    f.panels.toggleImportClipsWindow();
    window = f.windows.getImportClipsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (window->getContentComponent()->getProperties().contains ("used")) << "fresh content";
    EXPECT_EQ (window->getBounds().getCentre(), area.getCentre());
}

TEST_F (WindowPanelsManagerTest, KeptWindowsToggleBetweenShownAndHiddenAndKeepTheirContent)
{
    struct Case
    {
        const char* title;
        std::function<void()> toggle;
        // Looks the window up at each call, so the same function gives null before the first
        // toggle and the window afterwards. The casts give the three window types one common
        // return type.
        std::function<WindowPanel*()> window;
        int width, height;
        bool onTop;
    };
    const std::vector<Case> cases {
        {"User Preferences", [&] { f.panels.toggleUserPreferencesWindow(); },
         [&] { return (WindowPanel*) f.windows.getUserPreferencesWindow(); }, 480, 520, false},
        {"Project Settings", [&] { f.panels.toggleProjectSettingsWindow(); },
         [&] { return (WindowPanel*) f.windows.getProjectSettingsWindow(); }, 480, 480, false},
        {"Device Configuration", [&] { f.panels.toggleDeviceConfigurationWindow(); },
         [&] { return (WindowPanel*) f.windows.getDeviceConfigurationWindow(); }, 480, 480, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        EXPECT_EQ (c.window(), nullptr) << "built on first use";
        c.toggle();
        auto* window = c.window();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), c.title);
        EXPECT_TRUE (window->isVisible()) << "the first toggle shows it";
        EXPECT_EQ (window->getContentComponent()->getWidth(), c.width);
        EXPECT_EQ (window->getContentComponent()->getHeight(), c.height);
        EXPECT_EQ (window->isAlwaysOnTop(), c.onTop);
        auto* content = window->getContentComponent();
        // This value has to survive both ways of hiding the window: its toggle and its close
        // button.
        content->getProperties().set ("rows", 7);

        c.toggle();
        EXPECT_FALSE (window->isVisible());
        c.toggle();
        EXPECT_TRUE (window->isVisible());
        window->closeButtonPressed();
        EXPECT_EQ (c.window(), window) << "closing only hides it";
        EXPECT_FALSE (window->isVisible());
        c.toggle();
        EXPECT_EQ (window->getContentComponent(), content);
        EXPECT_EQ ((int) content->getProperties()["rows"], 7) << "shown again with its state";

        // Keys it does not use go to the main window.
        f.forwardedKeys.clear();
        // The main window's answer is set to false and then to true, and keyPressed has to return
        // each in turn. Both keys count as forwarded, the refused one too.
        f.forwardResult = false;
        EXPECT_FALSE (window->keyPressed (key (juce::KeyPress::returnKey)));
        f.forwardResult = true;
        EXPECT_TRUE (window->keyPressed (key ('z', command)));
        EXPECT_EQ (f.forwardedKeys.size(), 2u);
    }

    // The device manager is asked again on every toggle, also for an existing window.
    const int requests = f.deviceManagerRequests;
    // The loop left this window shown, so the first toggle hides it and the second shows it again.
    // Both ask for the device manager, hence requests + 2, and the close call below has a visible
    // window to hide.
    f.panels.toggleDeviceConfigurationWindow();
    f.panels.toggleDeviceConfigurationWindow();
    EXPECT_EQ (f.deviceManagerRequests, requests + 2);
    f.windows.closeDeviceConfigurationWindow();
    EXPECT_FALSE (f.windows.getDeviceConfigurationWindow()->isVisible());
    f.windows.closeProjectSettingsWindow();
    EXPECT_FALSE (f.windows.getProjectSettingsWindow()->isVisible());
}

TEST_F (WindowPanelsManagerTest, OnlyTheOfflineProcessorStaysOnTop)
{
    test::scanSharedPluginCatalogue();
    f.panels.toggleOfflineProcessorWindow (editors, persistence.getProjectAudioService());
    auto* offline = f.windows.getOfflineProcessorWindow();
    ASSERT_NE (offline, nullptr);
    EXPECT_TRUE (offline->isAlwaysOnTop());
    EXPECT_TRUE (offline->isVisible());
    EXPECT_EQ (offline->getContentComponent()->getWidth(), 480);
    EXPECT_EQ (offline->getContentComponent()->getHeight(), 500);
    f.panels.toggleOfflineProcessorWindow (editors, persistence.getProjectAudioService());
    EXPECT_FALSE (offline->isVisible());
    // Closing a window that is already hidden must keep the same object, as the next line checks
    // by its address.
    f.windows.closeOfflineProcessorWindow();
    EXPECT_EQ (f.windows.getOfflineProcessorWindow(), offline);

    UserPreferencesWindowPanel preferences ("User Preferences", juce::Colours::black);
    EXPECT_FALSE (preferences.shouldStayOnTop());
    EXPECT_TRUE (preferences.isUsingNativeTitleBar());
    EXPECT_FALSE (preferences.isVisible()) << "built hidden";
    // The panel has its native window although it is not visible. Being on the desktop and being
    // shown are separate states, and the X server test below depends on the difference.
    EXPECT_TRUE (preferences.isOnDesktop());
}

TEST_F (WindowPanelsManagerTest, AWindowPanelWithoutCallbacksDoesNothing)
{
    WindowPanel window ("Tool", juce::Colours::black);
    // Neither a close nor a key callback is set yet, so the close request has no effect and both
    // key methods answer false.
    window.closeButtonPressed();
    EXPECT_FALSE (window.keyPressed (key ('a')));
    EXPECT_FALSE (window.keyStateChanged (true));
    int closes = 0;
    std::vector<bool> states;
    window.setOnCloseRequested ([&] { ++closes; });
    window.setOnRawKeyStateChanged (
        [&] (bool down)
        {
            states.push_back (down);
            // Returns its argument, so that the two calls below can show the callback's answer
            // coming back as the result of keyStateChanged.
            return down;
        });
    window.closeButtonPressed();
    EXPECT_TRUE (window.keyStateChanged (true));
    EXPECT_FALSE (window.keyStateChanged (false));
    EXPECT_EQ (closes, 1);
    // The extra parentheses keep the preprocessor from taking the comma in the braces as a
    // separator between macro arguments.
    EXPECT_EQ (states, (std::vector<bool> {true, false}));
    EXPECT_FALSE (window.isVisible()) << "it never hides or shows itself";
}

/** What the X server says of the window (xwininfo's "Map State"), not what the toolkit
    thinks; empty when xwininfo could not tell. */
juce::String xMapState (juce::Component& window)
{
    // On X11 the native handle is the window's id. It is zero while the component has no native
    // window, and then there is nothing to ask about.
    const auto id = (juce::pointer_sized_uint) window.getWindowHandle();
    if (id == 0)
        return {};
    // The id is passed in hexadecimal with its 0x prefix. The wait is limited, and a run that does
    // not end with exit code 0 in time gives the empty result.
    test::BoundedChildProcess xwininfo (
        {"/usr/bin/xwininfo", "-id", "0x" + juce::String::toHexString ((juce::int64) id)});
    if (! xwininfo.waitForEnd (std::chrono::seconds (20)).exitedWith (0))
        return {};
    // xwininfo indents its lines, so each is trimmed before the comparison: "  Map State:
    // IsViewable" gives "IsViewable".
    for (const auto& line : juce::StringArray::fromLines (xwininfo.getOutput()))
        if (line.trim().startsWith ("Map State:"))
            return line.fromFirstOccurrenceOf ("Map State:", false, false).trim();
    return {};
}

/** The window's map state once the X server has had the time (polled, with a limit) to
    become the expected one; the last one seen otherwise. */
juce::String xMapStateBecomes (juce::Component& window, const juce::String& expected)
{
    // Assigned inside the polling condition, so the last reading outlives a timeout and the
    // caller's failed comparison shows the real state.
    juce::String state;
    test::pumpMessagesUntil ([&] { return (state = xMapState (window)) == expected; }, std::chrono::seconds (10));
    return state;
}

TEST_F (WindowPanelsManagerTest, AHiddenWindowPanelStaysUnmappedOnTheXServer)
{
    // Without the tool xMapState would return only empty strings, and the comparisons below would
    // fail for a reason that has nothing to do with the window.
    if (! juce::File ("/usr/bin/xwininfo").existsAsFile())
        GTEST_SKIP() << "scripts/setup installs xwininfo";
    // Built hidden, as the main component builds the video window, with its native title
    // bar and corner resizer: each of those re-creates a native window already on the
    // desktop and brings it to the front, which maps it.
    WindowPanel window ("Video", juce::Colours::black);
    window.setBounds (0, 0, 400, 300);
    test::runPostedMessages(); // what building it queued, which must not show it either
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());
    EXPECT_EQ (xMapState (window), "IsUnMapped") << "the X server shows a window the toolkit calls hidden";

    window.setVisible (true);
    // Showing and hiding reach the X server asynchronously, so these two states are waited for,
    // while the one above is read once after the queued messages have run.
    EXPECT_EQ (xMapStateBecomes (window, "IsViewable"), "IsViewable");
    window.setVisible (false);
    EXPECT_EQ (xMapStateBecomes (window, "IsUnMapped"), "IsUnMapped");
}

TEST_F (WindowPanelsManagerTest, DeviceConfigurationWindowScreenshot)
{
    juce::AudioDeviceManager manager;
    // Has to be set before the toggle, which is when the device manager is asked for.
    f.deviceManager = &manager;
    f.panels.toggleDeviceConfigurationWindow();
    auto* window = f.windows.getDeviceConfigurationWindow();
    ASSERT_NE (window, nullptr);
    test::runPostedMessages(); // its content's layout
    auto* content = window->getContentComponent();
    const auto image = guitest::paintIntoImage (*content);
    ASSERT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile ("tool-window.png")));
    // Painted anew at twice the scale. The area stays in the component's own coordinates, and only
    // the resulting image has double the pixels each way.
    const auto image2x = content->createComponentSnapshot (content->getLocalBounds(), true, 2.0f);
    ASSERT_TRUE (guitest::writePng (image2x, guitest::screenshotFolder().getChildFile ("tool-window-2x.png")));
    // Checks one pixel near the top left corner of the normal-size image against the expected
    // opaque background, so a content that painted nothing there fails the test.
    EXPECT_TRUE (guitest::pixelNear (image, 2, 2, juce::Colour (0xff1a171c)));
}
} // namespace
