#include "PluginEditorTestSupport.h"

#include "Editing/PluginEditorWindow.h"
#include "Platform/Windows/WindowEventQueueDrain.h"

#include "../../../ScreenCapture_linux.h"
#include "Gui/GuiTestSupport.h"


#include <gtest/gtest.h>

#include <optional>

// The plug-in editor window manager with real windows hosting the in-tree test plug-in's
// editor: toggling, remembered sizes and position, listeners, track deletion, key
// forwarding and the release of the editor before its plug-in goes.

namespace plugineditorwindowsmanagertest
{
using namespace plugineditortest;
using Calls = std::vector<std::string>;
using Window = PluginEditorWindowsManager::PluginEditorWindow;

struct RecordingListener : PluginEditorWindowsManager::Listener
{
    void displayedPluginSessionChanged (const std::optional<PluginEditorDisplaySession>& s) override
    {
        calls.push_back ("changed " + (s ? s->key.toStdString() : std::string ("none")));
    }
    void pluginEditorHosted (const PluginEditorDisplaySession& s, juce::AudioProcessorEditor&) override
    {
        calls.push_back ("hosted " + s.key.toStdString());
    }
    void pluginEditorReleased (const PluginEditorDisplaySession& s) override
    {
        calls.push_back ("released " + s.key.toStdString());
    }

    Calls calls;
};

class PluginEditorWindowsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (access.add ("p1"), nullptr);
        ASSERT_NE (access.add ("p2"), nullptr);
        windows.addListener (listener);
    }

    void TearDown() override { windows.closeAll(); }

    static PluginEditorDisplaySession sessionOf (std::vector<TrackPluginRef> refs)
    {
        return PluginEditorDisplaySessionBuilder::build (refs);
    }

    /** The window as a desktop window: its bounds are screen bounds. */
    juce::Component& window() { return *windows.getWindow(); }

    TestPluginEditorAccess access;
    PluginEditorWindowsManager windows {access};
    RecordingListener listener;
    const PluginEditorDisplaySession one = sessionOf ({{"t1", "p1"}, {"t2", "p2"}});
    const PluginEditorDisplaySession two = sessionOf ({{"t2", "p2"}});
};

TEST_F (PluginEditorWindowsManagerTest, ToggleClosesAndReopensAtTheRememberedSizeAndPosition)
{
    windows.togglePluginDisplay (one);
    ASSERT_NE (windows.getWindow(), nullptr);
    auto& w = window();
    EXPECT_TRUE (w.isVisible());
    EXPECT_TRUE (w.isAlwaysOnTop());
    w.setBounds (120, 90, 420, 260);

    windows.togglePluginDisplay (one);
    EXPECT_EQ (windows.getWindow(), nullptr);
    EXPECT_FALSE (windows.getShownSession().has_value());

    windows.togglePluginDisplay (one);
    ASSERT_NE (windows.getWindow(), nullptr);
    EXPECT_EQ (window().getBounds(), juce::Rectangle<int> (120, 90, 420, 260));

    // Another session opens at the last position with its editor's own size.
    windows.togglePluginDisplay (two);
    EXPECT_EQ (window().getPosition(), juce::Point<int> (120, 90));
}

//==============================================================================
/** What the X server says of a window: xwininfo's and xprop's answers. */
struct XWindowAnswer
{
    juce::String info, properties;

    juce::String line (const juce::String& label) const
    {
        for (const auto& l : juce::StringArray::fromLines (info))
            if (l.trim().startsWith (label))
                return l.fromFirstOccurrenceOf (label, false, false).trim();
        return {};
    }
    int absoluteX() const { return line ("Absolute upper-left X:").getIntValue(); }
    int absoluteY() const { return line ("Absolute upper-left Y:").getIntValue(); }
    bool isViewable() const { return line ("Map State:") == "IsViewable"; }
};

XWindowAnswer askTheXServer (juce::Component& window)
{
    const auto id = juce::String ((juce::int64) (juce::pointer_sized_uint) window.getWindowHandle());
    XWindowAnswer answer;
    test::BoundedChildProcess info ({"/usr/bin/xwininfo", "-id", id});
    answer.info = info.waitForEnd (std::chrono::seconds (10)).output;
    test::BoundedChildProcess properties ({"/usr/bin/xprop", "-id", id, "WM_NAME"});
    answer.properties = properties.waitForEnd (std::chrono::seconds (10)).output;
    return answer;
}

/** A main window at the screen's top left with a menu bar, as the application's. */
struct MainWindowWithMenuBar : juce::MenuBarModel
{
    MainWindowWithMenuBar()
    {
        window.setUsingNativeTitleBar (true);
        content.setSize (1200, 700);
        window.setContentNonOwned (&content, true);
        window.setMenuBar (this);
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
    }
    ~MainWindowWithMenuBar() override { window.setMenuBar (nullptr); }

    juce::StringArray getMenuBarNames() override { return {"Project", "Settings"}; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}

    juce::Rectangle<int> menuBarOnScreen() const { return window.getMenuBarComponent()->getScreenBounds(); }

    juce::Component content;
    juce::DocumentWindow window {"Main", juce::Colours::black, juce::DocumentWindow::allButtons};
};

// The window names the plug-in and the tracks of the shown inserts, and opens on the screen
// clear of the main window's menu bar, as the X server shows it: centred, and pushed below
// the bar when the editor is too tall for that.
TEST_F (PluginEditorWindowsManagerTest, TheWindowNamesThePlugInAndItsTracksAndOpensClearOfTheMenuBar)
{
    MainWindowWithMenuBar main;
    const auto bar = main.menuBarOnScreen();
    ASSERT_FALSE (bar.isEmpty());
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const std::map<juce::String, juce::String> trackNames {{"t1", "Dialogue 1"}, {"t2", "Effects"}};
    const auto lookup = [&trackNames] (const juce::String& id)
    { return trackNames.contains (id) ? trackNames.at (id) : juce::String(); };
    const auto pluginName = access.get ("p1")->getName();
    ASSERT_TRUE (pluginName.isNotEmpty());

    struct Case
    {
        juce::String key;
        PluginEditorDisplaySession session;
        int editorHeight; ///< 0: the editor's own
        juce::String title;
    };
    const std::vector<Case> cases {
        {"two tracks", one, 0, pluginName + " - Dialogue 1, Effects"},
        {"taller than half the screen", two, screen.getHeight() - 10, pluginName + " - Effects"},
    };
    for (const auto& c : cases)
    {
        PluginEditorWindowsManager fresh (access); // no place remembered yet
        fresh.setTrackNameLookup (lookup);
        if (c.editorHeight > 0)
            access.getOrCreatePluginEditor (c.session.key)->setSize (400, c.editorHeight);
        fresh.togglePluginDisplay (c.session);
        auto* shown = fresh.getWindow();
        ASSERT_NE (shown, nullptr) << c.key;
        EXPECT_EQ (shown->getName(), c.title) << c.key;

        XWindowAnswer answer;
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return (answer = askTheXServer (*shown)).isViewable(); },
                                              std::chrono::seconds (10)))
            << c.key << ": never shown\n" << answer.info;
        EXPECT_TRUE (answer.properties.contains ("\"" + c.title + "\"")) << c.key << ": " << answer.properties;

        const juce::Rectangle<int> onScreen (answer.absoluteX(), answer.absoluteY(), shown->getWidth(), shown->getHeight());
        EXPECT_GE (onScreen.getY(), bar.getBottom()) << c.key << ": covers the menu bar " << bar.toString()
                                                    << " at " << onScreen.toString();
        EXPECT_TRUE (screen.contains (onScreen.getTopLeft())) << c.key << ": " << onScreen.toString();
        if (c.editorHeight == 0)
        {
            EXPECT_LE (std::abs (onScreen.getCentreY() - screen.getCentreY()), 1) << c.key << ": centred";

            // What the screen shows: the editor over the main window, its menu bar clear. For
            // the screenshot, which nothing reads: taken once both have drawn, or as it is.
            test::pumpMessagesUntil (
                [&]
                {
                    return screencapture::showsADrawing (onScreen.getX(), onScreen.getY(), onScreen.getWidth(),
                                                         onScreen.getHeight())
                           && screencapture::showsADrawing (bar.getX(), bar.getY(), bar.getWidth(), bar.getHeight());
                },
                std::chrono::seconds (10));
            const auto area = screen.withHeight (std::min (screen.getHeight(), onScreen.getBottom() + 20));
            const auto pixels = screencapture::captureScreen (area.getX(), area.getY(), area.getWidth(), area.getHeight());
            ASSERT_EQ (pixels.size(), (size_t) area.getWidth() * (size_t) area.getHeight());
            juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
            for (int row = 0; row < area.getHeight(); ++row)
                for (int column = 0; column < area.getWidth(); ++column)
                    image.setPixelAt (column, row, juce::Colour (pixels[(size_t) row * (size_t) area.getWidth() + (size_t) column]));
            EXPECT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile ("plugin-editor-placement.png")));
        }
        EXPECT_LE (std::abs (onScreen.getCentreX() - screen.getCentreX()), 1) << c.key << ": centred";
        fresh.closeAll();
    }
}

/** The minimum size the window's WM_NORMAL_HINTS ask of a window manager, as xprop reads
    them; empty while they ask none. */
std::optional<juce::Point<int>> minimumAsked (juce::Component& window)
{
    const auto id = juce::String ((juce::int64) (juce::pointer_sized_uint) window.getWindowHandle());
    test::BoundedChildProcess xprop ({"/usr/bin/xprop", "-id", id, "WM_NORMAL_HINTS"});
    for (const auto& line : juce::StringArray::fromLines (xprop.waitForEnd (std::chrono::seconds (10)).output))
        if (line.trim().startsWith ("program specified minimum size:"))
        {
            const auto size = line.fromFirstOccurrenceOf (":", false, false).trim();
            return juce::Point<int> (size.upToFirstOccurrenceOf (" by ", false, false).getIntValue(),
                                     size.fromFirstOccurrenceOf (" by ", false, false).getIntValue());
        }
    return std::nullopt;
}

// A plug-in gives its editor the size it likes, which may be under a document window's least
// size: the window asks the window manager for no minimum above the editor's size, whether
// the editor has it as the window shows or takes it once shown. A window manager grows a
// window to the minimum it is asked (and keeps it so): the window would reach past the editor,
// a band of nothing below it. With no window manager here the framework knows no frame and
// asks the window's least size as it is, as it does under a busy window manager before it has
// read the frame.
TEST_F (PluginEditorWindowsManagerTest, TheWindowAsksForNoMinimumAboveItsEditorsSize)
{
    const juce::Point<int> small (400, 90);
    // The window's bounds are read again once it is mapped, as the application reads them.
    platform::WindowEventQueueDrain windowEvents;
    struct Case
    {
        const char* key;
        bool sizedOnceShown;
    };
    for (const auto& c : {Case {"small as it shows", false}, Case {"small once shown", true}})
    {
        PluginEditorWindowsManager fresh (access);
        auto* editor = access.getOrCreatePluginEditor (two.key);
        ASSERT_NE (editor, nullptr) << c.key;
        editor->setSize (small.x, c.sizedOnceShown ? 300 : small.y);
        fresh.togglePluginDisplay (two);
        if (c.sizedOnceShown)
            editor->setSize (small.x, small.y);
        auto* shown = fresh.getWindow();
        ASSERT_NE (shown, nullptr) << c.key;

        // The window's limits go to the X server once it is mapped, with the next bounds it reads.
        std::optional<juce::Point<int>> minimum;
        ASSERT_TRUE (test::pumpMessagesUntil (
            [&]
            {
                minimum = minimumAsked (*shown);
                return minimum && shown->getHeight() == small.y;
            },
            std::chrono::seconds (10)))
            << c.key << ": the window is " << shown->getBounds().toString()
            << (minimum ? juce::String() : ", its hints ask no minimum");
        EXPECT_EQ (shown->getWidth(), small.x) << c.key;
        EXPECT_LE (minimum->x, small.x) << c.key;
        EXPECT_LE (minimum->y, small.y) << c.key << ": the window manager is asked for " << minimum->toString();
        fresh.closeAll();
    }
}

TEST_F (PluginEditorWindowsManagerTest, ListenersHearReleasedHostedAndChangedInOrder)
{
    windows.togglePluginDisplay (one);
    listener.calls.clear();
    windows.togglePluginDisplay (two);
    EXPECT_EQ (listener.calls, (Calls {"released p1", "hosted p2", "changed p2"}));

    listener.calls.clear();
    windows.getWindow()->closeButtonPressed();
    EXPECT_EQ (listener.calls, (Calls {"released p2", "changed none"}));
    EXPECT_EQ (windows.getWindow(), nullptr);
}

TEST_F (PluginEditorWindowsManagerTest, ASessionWithoutEditorChangesNothing)
{
    windows.togglePluginDisplay (one);
    listener.calls.clear();
    windows.togglePluginDisplay (sessionOf ({{"t9", "nothing"}}));
    windows.updateDisplayedPluginSession (sessionOf ({{"t9", "nothing"}}));
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_EQ (windows.getShownSession(), one);
}

TEST_F (PluginEditorWindowsManagerTest, DeletingMemberTracksReKeysOrCloses)
{
    struct Case
    {
        std::vector<juce::String> deleted;
        juce::String key; ///< empty: closed
        size_t members;
    };
    const Case cases[] = {
        {{"t2"}, "p1", 1},      // the other member goes: same editor
        {{"t1"}, "p2", 1},      // the key member goes: the first remaining one is shown
        {{"t1", "t2"}, "", 0},  // all go: closed
        {{"", "t9"}, "p1", 2},  // nothing of the session: unchanged
    };
    for (const auto& c : cases)
    {
        windows.togglePluginDisplay (one);
        windows.handleTracksDeleted (c.deleted);
        const auto& shown = windows.getShownSession();
        EXPECT_EQ (shown.has_value(), c.key.isNotEmpty()) << c.key;
        EXPECT_EQ (windows.getWindow() != nullptr, c.key.isNotEmpty()) << c.key;
        if (shown)
        {
            EXPECT_EQ (shown->key, c.key);
            EXPECT_EQ (shown->members.size(), c.members);
            EXPECT_EQ (shown->gestureMembers.size(), c.members);
        }
        windows.closeAll();
    }
}

TEST_F (PluginEditorWindowsManagerTest, OnlyTheTransportKeysGoToTheForwarder)
{
    std::vector<int> forwarded;
    windows.setUnhandledKeyPressForwarder ([&forwarded] (const juce::KeyPress& key)
    {
        forwarded.push_back (key.getKeyCode());
        return true;
    });
    windows.togglePluginDisplay (one);
    auto* w = windows.getWindow();

    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    struct Case
    {
        juce::KeyPress key;
        bool used;
    };
    const Case cases[] = {
        {juce::KeyPress (juce::KeyPress::spaceKey), true},
        {juce::KeyPress (juce::KeyPress::tabKey, shift, 0), true},
        {juce::KeyPress ('S', shift, 'S'), true},
        {juce::KeyPress ('M', shift, 'M'), true},
        {juce::KeyPress ('S', {}, 's'), false},
        {juce::KeyPress ('M', juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier), 'M'), false},
        {juce::KeyPress ('A', shift, 'A'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (w->keyPressed (c.key), c.used) << c.key.getTextDescription();
    EXPECT_EQ (forwarded.size(), 4u);
}

TEST_F (PluginEditorWindowsManagerTest, TheEditorIsReleasedBeforeItsPluginGoes)
{
    // An ad hoc processor (the offline processor's) shown, then unregistered.
    auto adHoc = instantiateTestPlugin();
    ASSERT_NE (adHoc, nullptr);
    windows.registerAdHocProcessor ("adhoc", std::move (adHoc));
    windows.togglePluginDisplay (sessionOf ({{"offline", "adhoc"}}));
    ASSERT_NE (windows.getWindow(), nullptr);
    windows.unregisterAdHocProcessor ("adhoc");
    EXPECT_EQ (windows.getWindow(), nullptr);
    EXPECT_EQ (access.get ("adhoc"), nullptr);

    // A track deletion takes its plug-in after handleTracksDeleted; the window holds
    // nothing of it by then (AddressSanitizer would see a use after free otherwise).
    windows.togglePluginDisplay (sessionOf ({{"t1", "p1"}}));
    windows.handleTracksDeleted ({"t1"});
    access.remove ("p1");
    EXPECT_EQ (windows.getWindow(), nullptr);
}

TEST_F (PluginEditorWindowsManagerTest, DestroyingTheManagerClosesFirst)
{
    {
        PluginEditorWindowsManager other (access);
        RecordingListener otherListener;
        other.addListener (otherListener);
        other.addListener (otherListener);
        other.togglePluginDisplay (two);
        otherListener.calls.clear();
        other.closeAll();
        EXPECT_EQ (otherListener.calls, (Calls {"released p2", "changed none"}));
        other.togglePluginDisplay (two);
        other.removeListener (otherListener);
    }
    EXPECT_EQ (windows.getWindow(), nullptr);
}

} // namespace plugineditorwindowsmanagertest
