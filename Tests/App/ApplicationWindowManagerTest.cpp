#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "Gui/GuiTestSupport.h"
#include "Model/ChannelsFormat.h"
#include "OwnDisplay.h"
#include "Persistence/PersistenceService.h"
#include "ScreenWatch_linux.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <future>
#include <map>
#include <thread>

// Every window of the program opens once, at its own size and in its own place, under a
// window manager (openbox), whenever the window manager starts: the application runs as its
// own process on an X server of the test's own, at a scale of 1 and of 2, driven with the
// real pointer and real keys (xdotool), and the X server says at what size it mapped each
// window and where each window is now.

namespace applicationwindowmanagertest
{
using namespace std::chrono_literals;
using Window = apptest::ScreenWatch::Window;

/** The display, and the X server's watch over it from before any window opens. */
struct Screen
{
    Screen (int scale, int monitors) : display (scale, monitors), watch (display.environment().at ("DISPLAY")) {}

    apptest::OwnDisplay display;
    apptest::ScreenWatch watch;
};

/** Holds a process where it is (SIGSTOP) for its own lifetime, as a machine too busy to run
    it would, and lets it go on after. */
class HeldProcess
{
public:
    explicit HeldProcess (pid_t pidToHold) : pid (pidToHold) { held = pid > 0 && ::kill (pid, SIGSTOP) == 0; }
    ~HeldProcess()
    {
        if (held)
            ::kill (pid, SIGCONT);
    }
    HeldProcess (const HeldProcess&) = delete;
    HeldProcess& operator= (const HeldProcess&) = delete;

    bool isHeld() const noexcept { return held; }

private:
    pid_t pid;
    bool held = false;
};

/** The window manager has framed the window and the window sits in its frame. */
bool framed (const Window& window)
{
    return window.frameExtents && window.frameExtents->subtractedFrom (window.outer) == window.client;
}

/** The window's client is centred on the area, give or take its frame (the window manager
    places the frame where the program asked for the window) and a pixel of rounding. */
::testing::AssertionResult centredOn (const Window& window, juce::Rectangle<int> area)
{
    const auto offset = window.client.getCentre() - area.getCentre();
    const auto frame = window.outer.getBottomRight() - window.client.getBottomRight() +
                       (window.client.getPosition() - window.outer.getPosition());
    if (std::abs (offset.x) <= frame.x + 1 && std::abs (offset.y) <= frame.y + 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window at " << window.client.toString() << " (frame "
                                         << window.outer.toString() << ") is not centred on " << area.toString();
}

/** The window manager has framed the window, and the window with its frame lies in the area
    and fills it, give or take the pixel a frame's odd size at the scale may leave. */
::testing::AssertionResult fillsWithItsFrame (const Window& window, juce::Rectangle<int> area, int scale)
{
    if (! framed (window))
        return ::testing::AssertionFailure() << "the window at " << window.client.toString() << " is not framed";
    if (! area.contains (window.outer))
        return ::testing::AssertionFailure() << "the frame " << window.outer.toString() << " of the window at "
                                             << window.client.toString() << " sticks out of " << area.toString();
    if (area.reduced (scale).contains (window.outer) || window.outer.getWidth() < area.getWidth() - scale ||
        window.outer.getHeight() < area.getHeight() - scale)
        return ::testing::AssertionFailure()
               << "the frame " << window.outer.toString() << " does not fill " << area.toString();
    return ::testing::AssertionSuccess();
}

/** The window manager has framed the window and the frame, title bar and all, lies in the
    area. */
::testing::AssertionResult frameInside (const Window& window, juce::Rectangle<int> area)
{
    if (! framed (window))
        return ::testing::AssertionFailure() << "the window at " << window.client.toString() << " is not framed";
    if (! area.contains (window.outer))
        return ::testing::AssertionFailure() << "the frame " << window.outer.toString() << " of the window at "
                                             << window.client.toString() << " sticks out of " << area.toString();
    return ::testing::AssertionSuccess();
}

/** What the program told the window manager of the window's size agrees with its size: no
    size hint left over from an earlier size, no limit that shuts its own size out. */
::testing::AssertionResult hintsFit (const Window& window)
{
    const auto size = window.client.getBottomRight() - window.client.getPosition();
    if (window.hintedSize && *window.hintedSize != size)
        return ::testing::AssertionFailure()
               << "WM_NORMAL_HINTS ask for " << window.hintedSize->toString() << ", the window is " << size.toString();
    if (window.minimumSize && (window.minimumSize->x > size.x || window.minimumSize->y > size.y))
        return ::testing::AssertionFailure() << "WM_NORMAL_HINTS' minimum " << window.minimumSize->toString()
                                             << " is above the window's " << size.toString();
    if (window.maximumSize && (window.maximumSize->x < size.x || window.maximumSize->y < size.y))
        return ::testing::AssertionFailure() << "WM_NORMAL_HINTS' maximum " << window.maximumSize->toString()
                                             << " is below the window's " << size.toString();
    return ::testing::AssertionSuccess();
}

/** Every window the screen mapped (since the maps were last taken) was this window at the
    size it has now, framed or not: it never showed at another size first. */
::testing::AssertionResult mappedOnlyAtItsSize (const std::vector<juce::Rectangle<int>>& maps, const Window& window)
{
    if (maps.empty())
        return ::testing::AssertionFailure() << "the X server mapped no window";
    for (const auto& mapped : maps)
        if (mapped.getWidth() != window.outer.getWidth() || mapped.getHeight() != window.outer.getHeight())
            if (mapped.getWidth() != window.client.getWidth() || mapped.getHeight() != window.client.getHeight())
                return ::testing::AssertionFailure()
                       << "a window was mapped at " << mapped.toString() << " before the window showed at "
                       << window.client.toString() << " (frame " << window.outer.toString() << ")";
    return ::testing::AssertionSuccess();
}

/** Every window the screen mapped (since the maps were last taken) was this window where it
    shows now, framed or not, give or take a physical pixel the program's coordinates cannot
    name at the scale: the window manager never placed it elsewhere first. */
::testing::AssertionResult mappedOnlyWhereItShows (const std::vector<juce::Rectangle<int>>& maps, const Window& window,
                                                   int scale)
{
    if (maps.empty())
        return ::testing::AssertionFailure() << "the X server mapped no window";
    const auto same = [scale] (juce::Rectangle<int> a, juce::Rectangle<int> b)
    {
        return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() &&
               std::abs (a.getX() - b.getX()) < scale && std::abs (a.getY() - b.getY()) < scale;
    };
    for (const auto& mapped : maps)
        if (! same (mapped, window.outer) && ! same (mapped, window.client))
            return ::testing::AssertionFailure()
                   << "a window was mapped at " << mapped.toString() << " before the window showed at "
                   << window.client.toString() << " (frame " << window.outer.toString() << ")";
    return ::testing::AssertionSuccess();
}

/** Nothing the X server shows over the window (of that name, at that place) covers any of
    the area (physical pixels): what is drawn there is seen. */
::testing::AssertionResult uncovered (apptest::ScreenWatch& watch, const Window& window, const juce::String& windowName,
                                      juce::Rectangle<int> area)
{
    for (const auto& above : watch.viewableAbove (windowName, window.client))
        if (above.intersects (area))
            return ::testing::AssertionFailure() << "a window at " << above.toString() << " covers " << area.toString()
                                                 << " of \"" << windowName << "\"";
    return ::testing::AssertionSuccess();
}

/** The same size at the same place, give or take what the program's coordinates cannot
    name at the scale: at 2, the odd physical pixel of a window manager's one-pixel border. */
bool samePlace (juce::Rectangle<int> a, juce::Rectangle<int> b, int scale)
{
    const auto slack = 2 * (scale - 1);
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() && std::abs (a.getX() - b.getX()) <= slack &&
           std::abs (a.getY() - b.getY()) <= slack;
}

/** Whether the process holds none of the images the framework paints its windows into: it lets
    a window's image go a while after the window's last paint, and the window's next paint
    makes a new one (shared with the X server: it shows in the process's memory map). */
bool holdsNoWindowImage (pid_t pid)
{
    const auto map = juce::File ("/proc/" + juce::String (pid) + "/maps").loadFileAsString();
    return map.isNotEmpty() && ! map.contains ("/SYSV");
}

/** The title of the message call-out the main window shows in the hook's state; empty for none. */
juce::String callOutTitle (const juce::var& state)
{
    return state["callOut"]["title"].toString();
}

/** Whether the window of that name is in the list of the hook's state: the windows whose
    showing goes on, not mapped yet or settling after their map ("showing"), or those whose
    frame changed since the program last followed it ("framesToFollow"). */
bool listed (const juce::var& state, const char* list, const juce::String& title)
{
    const auto* names = state[list].getArray();
    return names != nullptr && names->contains (title);
}

/** When the window manager starts, beside the program. */
enum class Start
{
    before, ///< the window manager has taken the screen when the program starts
    with,   ///< both start at once: the window manager takes the screen while windows open
    after   ///< the window manager starts once the program's first window shows, and frames it then
};
const std::vector<std::pair<const char*, Start>> windowManagerTimings {
    {"window manager first", Start::before},
    {"window manager and program at once", Start::with},
    {"window manager after the first window", Start::after}};

/** The application on a screen of its own under a window manager, at the scale the test
    gives. */
class ApplicationUnderWindowManagerBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! juce::File ("/usr/bin/openbox").existsAsFile())
            GTEST_SKIP() << "scripts/setup installs openbox";
        ASSERT_TRUE (home.getChildFile ("Documents").createDirectory());
    }

    // The application goes before its display.
    void TearDown() override
    {
        app.reset();
        screen.reset();
    }

    /** A new display of one screen, or of monitors side by side, with the X server's watch over
        it, for the next application; empty when the display cannot run, with the reason. */
    juce::String newScreen (int monitors = 1)
    {
        app.reset();
        screen.reset();
        screen = std::make_unique<Screen> (scale(), monitors);
        if (screen->display.getProblem().isNotEmpty())
            return screen->display.getProblem();
        return screen->watch.getProblem();
    }

    virtual int scale() const = 0;

    /** The application on the display, in this test's home, with no audio device. */
    void start (const juce::StringArray& arguments = {})
    {
        app = std::make_unique<apptest::AppUnderTestProcess> (arguments, appEnvironment());
        ASSERT_TRUE (app->isStarted());
    }

    /** What a copy of the application starts with: the test's home, on the test's screen. */
    std::map<juce::String, juce::String> appEnvironment() const
    {
        auto variables = apptest::testAudioEnvironment();
        variables["HOME"] = home.getFolder().getFullPathName();
        variables["XDG_CONFIG_HOME"] = home.getChildFile (".config").getFullPathName();
        for (const auto& [name, value] : screen->display.environment())
            variables[name] = value;
        return variables;
    }

    /** The application started on the new screen, its window manager started at that time. */
    void startUnderWindowManager (Start when, const juce::StringArray& arguments = {})
    {
        if (when == Start::before)
            ASSERT_EQ (screen->display.startWindowManager(), "");
        ASSERT_NO_FATAL_FAILURE (start (arguments));
        if (when == Start::with)
            ASSERT_EQ (screen->display.startWindowManager(), "");
        if (when == Start::after)
        {
            ASSERT_TRUE (shownAt (screen->watch, "Brindlemoor", std::nullopt).has_value());
            ASSERT_EQ (screen->display.startWindowManager(), "");
        }
    }

    /** The main window once the window manager has framed it, the "No audio device" message
        it opens with answered; empty when it never showed. */
    std::optional<Window> mainWindowAnswered()
    {
        auto main = shownAt (screen->watch, "Brindlemoor", std::nullopt, true);
        if (! main.has_value() ||
            ! app->waitForState ([&] (const juce::var& s) { return callOutTitle (s) == "No audio device"; }).isObject())
            return std::nullopt;
        screen->display.click (apptest::waitFor (*app, "button", "OK").centre());
        if (! app->waitForState ([&] (const juce::var& s) { return callOutTitle (s).isEmpty(); }).isObject())
            return std::nullopt;
        return main;
    }

    /** The project opened under a window manager that runs first: its main window, once
        framed and its first message answered; empty when it never showed. */
    std::optional<Window> openUnderWindowManager (const juce::File& project)
    {
        if (screen->display.startWindowManager().isNotEmpty())
            return std::nullopt;
        start ({project.getFullPathName()});
        return mainWindowAnswered();
    }

    /** savedReel, saved once for the test, opened on a screen of its own (of monitors side by
        side, when more than one) under a window manager that runs first: its main window;
        empty when it never showed. Skips the test when there is no screen. */
    std::optional<Window> openSavedReelUnderWindowManager (int monitors = 1)
    {
        // Saved once for the test: a second save into its folder would be refused.
        if (! reel.existsAsFile())
            reel = savedReel();
        if (! reel.existsAsFile())
        {
            ADD_FAILURE() << "the project was not saved";
            return std::nullopt;
        }
        if (const auto problem = newScreen (monitors); problem.isNotEmpty())
        {
            // The skip returns from the function it is written in.
            [&problem] { GTEST_SKIP() << problem; }();
            return std::nullopt;
        }
        return openUnderWindowManager (reel);
    }

    /** The project file openSavedReelUnderWindowManager opened. */
    juce::File reel;

    /** A project of one track, "Dialogue", saved in this test's documents: its project file. */
    juce::File savedReel()
    {
        return apptest::bmkCopyOf (apptest::saveProjectWithTrack (home.getChildFile ("Documents/Reel"), "Dialogue"),
                                   "Reel");
    }

    /** Another program saves the project, one that does not look whether a copy of this one
        holds it open (a session would be refused): the next save of the one open here is
        refused. */
    static void savedElsewhere (const juce::File& manifest)
    {
        PersistenceService elsewhere;
        juce::String error;
        const auto edit = elsewhere.loadEdit (manifest, &error);
        ASSERT_NE (edit, nullptr) << error;
        ASSERT_TRUE (elsewhere.saveEdit (*edit, manifest.getParentDirectory(), &error)) << error;
    }

    /** The refused save's question ("Project saved elsewhere", after savedElsewhere) shows
        over everything of the main window's, is screenshot (when named), and is answered
        "Cancel" with the real pointer, which reaches its button only where it is seen. */
    void failedSaveSeenAndAnswered (const Window& main, const juce::String& screenshotName = {})
    {
        ASSERT_TRUE (
            app->waitForState ([] (const juce::var& s) { return callOutTitle (s) == "Project saved elsewhere"; })
                .isObject());
        app->runPostedMessages();
        const auto message = apptest::waitFor (*app, "MessageCallOut");
        EXPECT_TRUE (uncovered (screen->watch, main, "Brindlemoor", message.bounds * scale()));
        if (screenshotName.isNotEmpty())
            EXPECT_EQ (apptest::screenshot (*app, screenshotName + "-at-scale-" + juce::String (scale())), "ok");
        screen->display.click (apptest::waitFor (*app, "button", "Cancel").centre());
        ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return callOutTitle (s).isEmpty(); }).isObject());
    }

    /** A project of one stereo track, "Dialogue" (for a stereo plug-in's editor), as its
        ".bmk" copy. */
    juce::File stereoTrackProject()
    {
        Session session;
        auto& edit = apptest::startProject (session, home.getChildFile ("Documents/Reel"), {"Dialogue"});
        for (const auto& track : edit.getTracks())
            track->setFormat (ChannelsFormat::Stereo);
        return apptest::bmkCopyOf (apptest::saveAndGetManifest (session), "Reel");
    }

    /** The plug-in of that name inserted on "Dialogue" through the inspector's picker, and its
        row clicked, which opens its editor; the row. */
    apptest::ShownComponent insertAndOpenItsEditor (const juce::String& plugin)
    {
        auto& display = screen->display;
        display.click (apptest::waitFor (*app, "Label", "Dialogue").centre());
        display.click (apptest::waitFor (*app, "RoundedButton", "+").centre());
        apptest::waitFor (*app, "PluginPickerModal");
        EXPECT_EQ (app->command ("choose-plugin " + plugin), "ok");
        display.click (apptest::waitFor (*app, "RoundedButton", "OK").centre());
        const auto row = apptest::waitFor (*app, "PluginChainList::RowComponent");
        display.click (row.centre());
        return row;
    }

    /** The window of that name once the X server shows it, at that size (physical pixels)
        when one is given, framed by the window manager when asked. The program first runs
        what it was asked to do (however long a busy machine keeps it: it answers once it
        has), then the X server is polled, a minute at most, for what the window manager
        does with the window. Empty otherwise. */
    std::optional<Window> shownAt (apptest::ScreenWatch& watch, const juce::String& name,
                                   std::optional<juce::Point<int>> size, bool inFrame = false)
    {
        if (app != nullptr)
            app->runPostedMessages();
        std::optional<Window> window;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        do
        {
            window = watch.find (name);
            if (window && window->viewable && (! inFrame || framed (*window)) &&
                (! size || (window->client.getWidth() == size->x && window->client.getHeight() == size->y)))
                return window;
            std::this_thread::sleep_for (50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << "\"" << name << "\" never showed" << (size ? " at " + size->toString() : juce::String())
                      << ": it is "
                      << (window ? window->client.toString() + (window->viewable ? " (viewable)" : " (not viewable)")
                                 : juce::String ("not there"));
        return std::nullopt;
    }

    /** Whether the program's own account of the window (its bounds on screen, in its
        coordinates) comes to agree with the X server's within 30 s (polled): it places what
        it draws, and takes clicks, where the window is. */
    ::testing::AssertionResult programKnowsWhere (const juce::String& type, const juce::String& title,
                                                  const Window& window)
    {
        std::vector<apptest::ShownComponent> shown;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        do
        {
            shown = app->find (type, title);
            // A physical pixel the program's coordinates cannot name rounds to one they can.
            const auto near = [this] (int logical, int physical)
            { return std::abs (logical * scale() - physical) < scale(); };
            if (! shown.empty())
            {
                const auto& at = shown.front().bounds;
                if (near (at.getX(), window.client.getX()) && near (at.getY(), window.client.getY()) &&
                    near (at.getWidth(), window.client.getWidth()) && near (at.getHeight(), window.client.getHeight()))
                    return ::testing::AssertionSuccess();
            }
            std::this_thread::sleep_for (50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return ::testing::AssertionFailure()
               << "the program has \"" << title << "\" at "
               << (shown.empty() ? juce::String ("no place") : shown.front().bounds.toString()) << ", the X server at "
               << window.client.toString() << " (scale " << scale() << ")";
    }

    /** Whether the window of that name comes to rest at the place (its own bounds, physical
        pixels) with its frame inside the area: the X server is polled, 10 s at most, while
        the window manager frames it and the program settles it (or a plug-in's editor sizes
        itself). */
    ::testing::AssertionResult showsAt (apptest::ScreenWatch& watch, const juce::String& name,
                                        juce::Rectangle<int> place, juce::Rectangle<int> area)
    {
        std::optional<Window> window;
        apptest::pollUntil (
            [&]
            {
                window = watch.find (name);
                return window && window->viewable && samePlace (window->client, place, scale()) &&
                       frameInside (*window, area);
            },
            10s);
        if (! window || ! window->viewable)
            return ::testing::AssertionFailure() << "it does not show";
        if (! samePlace (window->client, place, scale()))
            return ::testing::AssertionFailure()
                   << "it is at " << window->client.toString() << ", not at " << place.toString();
        return frameInside (*window, area);
    }

    /** Whether the window of that name is gone or hidden within 30 s (polled). */
    static bool hiddenWithin (apptest::ScreenWatch& watch, const juce::String& name)
    {
        return test::waitWithoutMessages (
            [&]
            {
                const auto window = watch.find (name);
                return ! window || ! window->viewable;
            },
            30s);
    }

    /** Waits, 30 s at most, until the program has done with the windows of those names
        what the window manager's last doings ask of it (their settling after the map is
        over, their frames followed), and the window manager with what the program asked in
        turn: nothing moves them after this but the user or the window manager. */
    ::testing::AssertionResult settled (const juce::StringArray& titles)
    {
        if (! screen->watch.windowManagerCaughtUp())
            return ::testing::AssertionFailure() << "the window manager did not answer";
        const auto done = app->waitForState (
            [&] (const juce::var& s)
            {
                for (const auto& title : titles)
                    if (listed (s, "showing", title) || listed (s, "framesToFollow", title))
                        return false;
                return true;
            },
            30s);
        if (! done.isObject())
            return ::testing::AssertionFailure() << "the program still settles " << titles.joinIntoString (", ")
                                                 << " or follows their frames after 30 s";
        if (! screen->watch.windowManagerCaughtUp())
            return ::testing::AssertionFailure() << "the window manager did not answer";
        return ::testing::AssertionSuccess();
    }

    /** Presses the keys one run after the other (xdotool's names, each run one argument of
        names separated by spaces), each run once the window manager has taken the one
        before: a menu it opens, or a move it starts, takes the keys only once it holds the
        keyboard. */
    ::testing::AssertionResult pressForTheWindowManager (const juce::StringArray& runs)
    {
        for (const auto& run : runs)
        {
            juce::StringArray command {"key", "--clearmodifiers"};
            command.addTokens (run, " ", {});
            if (! screen->display.xdotool (command))
                return ::testing::AssertionFailure() << "xdotool failed on " << run;
            if (! screen->watch.windowManagerCaughtUp())
                return ::testing::AssertionFailure() << "the window manager did not answer";
        }
        return ::testing::AssertionSuccess();
    }

    /** Asks the window manager to move the window's frame there, at that size when one is
        given (logical pixels), as a command (xdotool) would. */
    void moveAsked (const Window& window, juce::Point<int> to, std::optional<juce::Point<int>> size = {})
    {
        const auto id = juce::String (window.id);
        const auto physical = [this] (int logical) { return juce::String (logical * scale()); };
        if (size)
            EXPECT_TRUE (screen->display.xdotool ({"windowsize", id, physical (size->x), physical (size->y)}));
        EXPECT_TRUE (screen->display.xdotool ({"windowmove", id, physical (to.x), physical (to.y)}));
    }

    test::TemporaryFolder home;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<apptest::AppUnderTestProcess> app;
};

class ApplicationUnderWindowManager : public ApplicationUnderWindowManagerBase,
                                      public ::testing::WithParamInterface<int>
{
protected:
    int scale() const override { return GetParam(); }
};

/** When the window manager starts, and the scale: each timing is a suite of its own, which
    runs beside the others. */
struct HiddenWindowsCase
{
    Start when;
    int scale;
};

class WindowsThatHideUnderWindowManager : public ApplicationUnderWindowManagerBase,
                                          public ::testing::WithParamInterface<HiddenWindowsCase>
{
protected:
    int scale() const override { return GetParam().scale; }
};

//==============================================================================
TEST_P (ApplicationUnderWindowManager, TheProjectManagerShowsOnceAtItsSizeInTheMiddleWhateverTheWindowManagersTiming)
{
    const juce::Point<int> size (800 * scale(), 500 * scale());

    for (const auto& [what, when] : windowManagerTimings)
    {
        SCOPED_TRACE (what);
        if (const auto problem = newScreen(); problem.isNotEmpty())
            GTEST_SKIP() << problem;
        auto& watch = screen->watch;

        ASSERT_NO_FATAL_FAILURE (startUnderWindowManager (when));

        auto window = shownAt (watch, "Brindlemoor", size, true);
        ASSERT_TRUE (window.has_value());
        // A window manager that frames it late moves it as it does; the program may move it
        // back: what holds is where it is once both are done.
        ASSERT_TRUE (settled ({"Brindlemoor"}));
        window = watch.find ("Brindlemoor");
        ASSERT_TRUE (window.has_value());
        EXPECT_TRUE (mappedOnlyAtItsSize (watch.takeMapped(), *window));
        EXPECT_TRUE (centredOn (*window, watch.getScreen()));
        EXPECT_TRUE (hintsFit (*window));
        EXPECT_TRUE (programKnowsWhere ("ProjectManagerWindow", "Brindlemoor", *window));

        // Its form is in the window: the "Create" button lies inside it.
        const auto create = apptest::waitFor (*app, "button", "Create");
        EXPECT_TRUE ((window->client / scale()).contains (create.bounds)) << create.bounds.toString();

        EXPECT_EQ (app->command ("close-project-manager"), "ok");
        EXPECT_EQ (app->waitForExit(), 0);
    }
}

TEST_P (ApplicationUnderWindowManager, TheMainWindowItsToolWindowsAndTheUnsavedChangesQuestionShowOnceInTheirPlace)
{
    const auto manifest = apptest::saveProjectWithTrack (home.getChildFile ("Documents/Reel"), "Dialogue");
    ASSERT_TRUE (manifest.existsAsFile());
    const auto bmk = apptest::bmkCopyOf (manifest, "Reel");

    if (const auto problem = newScreen(); problem.isNotEmpty())
        GTEST_SKIP() << problem;
    auto& watch = screen->watch;
    auto& display = screen->display;
    ASSERT_EQ (display.startWindowManager(), "");
    watch.takeMapped();
    start ({bmk.getFullPathName()});

    // The main window fills the work area (this window manager's is the whole screen) with its
    // frame; the windows the project builds hidden stay unmapped.
    const auto area = watch.getScreen();
    const auto main = shownAt (watch, "Brindlemoor", std::nullopt, true);
    ASSERT_TRUE (main.has_value());
    ASSERT_TRUE (
        app->waitForState ([&] (const juce::var& s) { return callOutTitle (s) == "No audio device"; }).isObject());
    EXPECT_TRUE (mappedOnlyAtItsSize (watch.takeMapped(), *main));
    EXPECT_TRUE (fillsWithItsFrame (*main, area, scale()));
    EXPECT_TRUE (hintsFit (*main));
    EXPECT_TRUE (programKnowsWhere ("MainWindow", "Brindlemoor", *main));
    for (const auto* hidden : {"Debug Watch", "Video"})
    {
        const auto window = watch.find (hidden);
        EXPECT_TRUE (window.has_value() && ! window->viewable) << hidden;
    }

    // The message dismissed, then the keys to the window.
    display.click (apptest::waitFor (*app, "button", "OK").centre());
    ASSERT_TRUE (app->waitForState ([&] (const juce::var& s) { return callOutTitle (s).isEmpty(); }).isObject());
    display.click (apptest::headerTitlePoint (apptest::waitFor (*app, "Header").bounds));

    // Two tool windows, each at its size in the middle of the screen: the Offline Processor,
    // kept above the others, and the File manager, which has a minimum size.
    struct Tool
    {
        const char* key;
        const char* title;
        juce::Point<int> size;
    };
    for (const auto& tool :
         {Tool {"ctrl+p", "Offline Processor", {480, 500}}, Tool {"ctrl+i", "File manager", {1250, 600}}})
    {
        SCOPED_TRACE (tool.title);
        watch.takeMapped();
        display.keys (tool.key);
        const auto window = shownAt (watch, tool.title, tool.size * scale(), true);
        ASSERT_TRUE (window.has_value());
        EXPECT_TRUE (mappedOnlyWhereItShows (watch.takeMapped(), *window, scale()));
        EXPECT_TRUE (centredOn (*window, area));
        EXPECT_TRUE (hintsFit (*window));
        EXPECT_TRUE (programKnowsWhere ("WindowPanel", tool.title, *window));
        EXPECT_EQ (app->command (juce::String ("close-window ") + tool.title), "ok");
        // The keys go back to the main window as it closes.
        ASSERT_TRUE (hiddenWithin (watch, tool.title)) << "it did not close";
    }

    // A track added, then Ctrl+Q: the question shows over the main window.
    const auto tracks = [] (const juce::var& s) { return s["tracks"].size(); };
    const auto before = tracks (app->state());
    display.keys ("ctrl+shift+n");
    apptest::waitFor (*app, "CreateNewTrackCallOut");
    display.click (apptest::waitFor (*app, "button", "OK").centre());
    ASSERT_TRUE (
        app->waitForState ([&] (const juce::var& s) { return tracks (s) > before && (bool) s["unsaved"]; }).isObject());
    watch.takeMapped();
    display.keys ("ctrl+q");
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["question"]; }).isObject());
    const auto question = shownAt (watch, "Unsaved changes", std::nullopt);
    ASSERT_TRUE (question.has_value());
    EXPECT_TRUE (mappedOnlyAtItsSize (watch.takeMapped(), *question));
    const auto offset = question->client.getCentre() - main->client.getCentre();
    EXPECT_TRUE (std::abs (offset.x) <= scale() && std::abs (offset.y) <= scale())
        << "the question at " << question->client.toString() << " is not centred over the main window at "
        << main->client.toString();
    EXPECT_TRUE (programKnowsWhere ("AlertWindow", "Unsaved changes", *question));

    display.click (apptest::waitFor (*app, "button", "Don't Save").centre());
    EXPECT_EQ (app->waitForExit(), 0);
}

TEST_P (ApplicationUnderWindowManager, TheMainWindowWithItsFrameFillsTheUserAreaWhateverTheWindowManagersTiming)
{
    const auto bmk = savedReel();
    ASSERT_TRUE (bmk.existsAsFile());

    for (const auto& [what, when] : windowManagerTimings)
    {
        SCOPED_TRACE (what);
        if (const auto problem = newScreen(); problem.isNotEmpty())
            GTEST_SKIP() << problem;
        auto& watch = screen->watch;
        const auto area = watch.getScreen();

        ASSERT_NO_FATAL_FAILURE (startUnderWindowManager (when, {bmk.getFullPathName()}));

        // The frame, however late it came, lies on the screen: the window fills the user area
        // with it, and the program knows where the window is. The program has built its
        // window first, however long that took.
        app->runPostedMessages();
        std::optional<Window> main;
        const auto filled = apptest::pollUntil (
            [&]
            {
                main = watch.find ("Brindlemoor");
                return main && main->viewable && fillsWithItsFrame (*main, area, scale());
            },
            60s);
        ASSERT_TRUE (main.has_value());
        EXPECT_TRUE (filled) << fillsWithItsFrame (*main, area, scale()).message();
        EXPECT_TRUE (programKnowsWhere ("MainWindow", "Brindlemoor", *main));
    }
}

TEST_P (WindowsThatHideUnderWindowManager, EachShowsAgainWhereItWasWithItsTitleBarOnTheScreen)
{
    const auto zam = juce::File ("/usr/lib/vst3/ZamCompX2.vst3");
    const auto bmk = stereoTrackProject();
    ASSERT_TRUE (bmk.existsAsFile());

    if (const auto problem = newScreen(); problem.isNotEmpty())
        GTEST_SKIP() << problem;
    auto& watch = screen->watch;
    auto& display = screen->display;
    ASSERT_NO_FATAL_FAILURE (startUnderWindowManager (GetParam().when, {bmk.getFullPathName()}));
    const auto area = watch.getScreen();
    ASSERT_TRUE (mainWindowAnswered().has_value());

    const auto focusMainWindow = [&]
    { display.click (apptest::headerTitlePoint (apptest::waitFor (*app, "Header").bounds)); };
    const auto pressForMainWindow = [&] (const char* keys)
    {
        return [&, keys]
        {
            focusMainWindow();
            display.keys (keys);
        };
    };
    const auto fromSettingsMenu = [&] (size_t index)
    {
        return [&, index]
        {
            const auto menus = apptest::waitForAll (*app, "MenuBarComponent::AccessibleItemComponent", {}, 2);
            ASSERT_EQ (menus.size(), 2u);
            display.click (menus[1].centre());
            const auto items = apptest::waitForAll (*app, "HelperClasses::ItemComponent", {}, index + 1);
            ASSERT_GT (items.size(), index);
            display.moveTo (items[index].centre());
            // The menu takes no release in its first 250 ms (its own clock): a time, not an
            // event, so this waits a time longer than that since the menu was seen open.
            std::this_thread::sleep_for (300ms);
            // Pressed where the pointer is: a synchronous move to the point it is at waits out
            // xdotool's own limit (15 s) for a motion that never comes.
            display.xdotool ({"click", "1"});
        };
    };
    const auto closeWindow = [&] (const char* title)
    { return [&, title] { EXPECT_EQ (app->command (juce::String ("close-window ") + title), "ok"); }; };

    struct Kept
    {
        juce::String title;
        std::function<void()> show, hide;
    };
    std::vector<Kept> windows {
        {"Offline Processor", pressForMainWindow ("ctrl+p"), closeWindow ("Offline Processor")},
        {"User Preferences", pressForMainWindow ("ctrl+comma"), closeWindow ("User Preferences")},
        {"Project Settings", fromSettingsMenu (1), closeWindow ("Project Settings")},
        {"Device Configuration", fromSettingsMenu (2), closeWindow ("Device Configuration")},
        {"Debug Watch", pressForMainWindow ("ctrl+shift+d"), closeWindow ("Debug Watch")},
        {"Video", pressForMainWindow ("ctrl+9"), closeWindow ("Video")},
    };

    // The plug-in editor window goes as it closes and remembers where it was: an insert's row
    // opens it and closes it again.
    if (zam.exists())
    {
        const auto row = insertAndOpenItsEditor ("ZamCompX2");
        const auto editor = apptest::waitFor (*app, "PluginEditorWindow");
        ASSERT_TRUE (editor.text.isNotEmpty());
        const auto toggle = [&, at = row.centre()] { display.click (at); };
        toggle();
        ASSERT_TRUE (hiddenWithin (watch, editor.text));
        windows.push_back ({editor.text, toggle, toggle});
    }

    for (const auto& window : windows)
    {
        SCOPED_TRACE (window.title);
        window.show();
        auto shown = shownAt (watch, window.title, std::nullopt, true);
        ASSERT_TRUE (shown.has_value());
        EXPECT_TRUE (frameInside (*shown, area));

        for (int time = 1; time <= 5; ++time)
        {
            SCOPED_TRACE ("shown again, time " + std::to_string (time));
            // Where it is as it hides, once the program has seen to its frame (and a
            // plug-in's editor to its size).
            app->runPostedMessages();
            shown = watch.find (window.title);
            ASSERT_TRUE (shown.has_value());
            const auto place = shown->client;
            window.hide();
            ASSERT_TRUE (hiddenWithin (watch, window.title)) << "it did not hide";
            window.show();
            ASSERT_TRUE (shownAt (watch, window.title, std::nullopt, true).has_value());
            EXPECT_TRUE (showsAt (watch, window.title, place, area)) << "where it was";
        }
        window.hide();
        ASSERT_TRUE (hiddenWithin (watch, window.title)) << "it did not hide";
    }
}

// A busy window manager holds the pointer while it decides where a click's press goes: keys
// typed meanwhile lose neither that click nor the next, which opens the main window's menu.
TEST_P (ApplicationUnderWindowManager, KeysTypedWhileTheWindowManagerHoldsAClickLoseNoClick)
{
    const auto main = openSavedReelUnderWindowManager();
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    auto& display = screen->display;
    const auto displayName = display.environment().at ("DISPLAY");

    ASSERT_EQ (display.pauseWindowManager(), "");
    display.click (apptest::headerTitlePoint (apptest::waitFor (*app, "Header").bounds));
    EXPECT_TRUE (apptest::aPointerButtonIsDown (displayName)) << "the stopped window manager holds no click";
    // Resumed once the keys wait for the held click, or have been typed under it.
    std::atomic<bool> typed {false};
    auto resumed = std::async (std::launch::async,
                               [&]
                               {
                                   const auto waited = apptest::pollUntil (
                                       [&] { return typed || display.keysWaitForAClick(); }, 60s);
                                   display.resumeWindowManager();
                                   return waited;
                               });
    display.keys ("ctrl+comma");
    typed = true;
    ASSERT_TRUE (resumed.get());
    ASSERT_TRUE (shownAt (watch, "User Preferences", std::nullopt, true).has_value());
    EXPECT_EQ (app->command ("close-window User Preferences"), "ok");
    ASSERT_TRUE (hiddenWithin (watch, "User Preferences"));

    const auto menus = apptest::waitForAll (*app, "MenuBarComponent::AccessibleItemComponent", {}, 2);
    ASSERT_EQ (menus.size(), 2u);
    display.click (menus[1].centre());
    EXPECT_GE (apptest::waitForAll (*app, "HelperClasses::ItemComponent", {}, 2).size(), 2u) << "the menu never opened";
    display.keys ("Escape");
    EXPECT_EQ (app->command ("quit"), "ok");
    EXPECT_EQ (app->waitForExit(), 0);
}

// The framework may read a place a window only passes through as the window manager maps it
// (the top left, or where its frame goes), and a resize meanwhile (a plug-in's editor sizing
// itself) makes that place the window's own: the window goes back to where it showed.
TEST_P (ApplicationUnderWindowManager, AWindowMovedWhileItMapsGoesBackToWhereItShowed)
{
    const auto main = openSavedReelUnderWindowManager();
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    auto& display = screen->display;
    const auto area = watch.getScreen();
    const juce::String title ("Offline Processor");

    display.click (apptest::headerTitlePoint (apptest::waitFor (*app, "Header").bounds));
    display.keys ("ctrl+p");
    const auto shown = shownAt (watch, title, std::nullopt, true);
    ASSERT_TRUE (shown.has_value());
    app->runPostedMessages();
    const auto place = watch.find (title)->client;
    EXPECT_EQ (app->command ("close-window " + title), "ok");
    ASSERT_TRUE (hiddenWithin (watch, title));

    const std::pair<const char*, juce::Point<int>> passing[] = {
        {"the top left", {0, 0}},
        {"its frame's place", shown->outer.getPosition() / scale()},
    };
    for (const auto& [what, at] : passing)
    {
        SCOPED_TRACE (what);
        EXPECT_EQ (app->command ("show-window-moved-as-it-maps " + title + "\t" + juce::String (at.x) + " " +
                                 juce::String (at.y)),
                   "ok");
        ASSERT_TRUE (shownAt (watch, title, std::nullopt, true).has_value());
        EXPECT_TRUE (showsAt (watch, title, place, area)) << "where it showed";
        EXPECT_EQ (app->command ("close-window " + title), "ok");
        ASSERT_TRUE (hiddenWithin (watch, title));
    }
    EXPECT_EQ (app->command ("quit"), "ok");
    EXPECT_EQ (app->waitForExit(), 0);
}

// A window manager too busy to tell a window its frame before the window maps (a loaded
// machine) frames it where the window itself was to go: the window, shown first or shown
// again, goes back to where it was to go, not a frame lower. A plug-in's editor, which the
// program shows again in a native window of its own, too.
TEST_P (ApplicationUnderWindowManager, AWindowShownWhileTheWindowManagerIsBusyLandsWhereItShows)
{
    const auto zam = juce::File ("/usr/lib/vst3/ZamCompX2.vst3");
    const auto main = openSavedReelUnderWindowManager();
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    auto& display = screen->display;
    const auto area = watch.getScreen();
    const juce::String title ("Offline Processor");
    const auto focusMainWindow = [&]
    { display.click (apptest::headerTitlePoint (apptest::waitFor (*app, "Header").bounds)); };

    // Where it shows with a window manager that answers at once.
    focusMainWindow();
    display.keys ("ctrl+p");
    ASSERT_TRUE (shownAt (watch, title, std::nullopt, true).has_value());
    app->runPostedMessages();
    const auto first = watch.find (title)->client;
    EXPECT_EQ (app->command ("close-window " + title), "ok");
    ASSERT_TRUE (hiddenWithin (watch, title));

    // Shown with the window manager stopped as the program shows it: the program has shown it
    // (having waited what it waits for an answer) once it says so.
    const auto busyShowing = [&] (const juce::String& name, juce::Rectangle<int> place,
                                  const std::function<void()>& show, const std::function<bool()>& shown)
    {
        ASSERT_EQ (display.pauseWindowManager(), "");
        struct Resume
        {
            apptest::OwnDisplay& display;
            ~Resume() { display.resumeWindowManager(); }
        } resume {display};
        show();
        ASSERT_TRUE (shown());
        display.resumeWindowManager();
        ASSERT_TRUE (shownAt (watch, name, std::nullopt, true).has_value());
        EXPECT_TRUE (showsAt (watch, name, place, area));
    };
    const auto pressForProcessor = [&] { display.keys ("ctrl+p"); };
    const auto processorShows = [&]
    { return app->waitForState ([] (const juce::var& s) { return s["offlineProcessor"].isObject(); }).isObject(); };
    {
        SCOPED_TRACE ("shown again");
        focusMainWindow();
        ASSERT_NO_FATAL_FAILURE (busyShowing (title, first, pressForProcessor, processorShows));
        EXPECT_EQ (app->command ("close-window " + title), "ok");
        ASSERT_TRUE (hiddenWithin (watch, title));
    }
    if (zam.exists())
    {
        SCOPED_TRACE ("a plug-in's editor shown again");
        const auto row = insertAndOpenItsEditor ("ZamCompX2");
        const auto editor = apptest::waitFor (*app, "PluginEditorWindow").text;
        ASSERT_TRUE (editor.isNotEmpty());
        ASSERT_TRUE (shownAt (watch, editor, std::nullopt, true).has_value());
        // Shown again once, by then at the size it keeps: the program moves it no more.
        display.click (row.centre());
        ASSERT_TRUE (hiddenWithin (watch, editor));
        display.click (row.centre());
        ASSERT_TRUE (shownAt (watch, editor, std::nullopt, true).has_value());
        app->runPostedMessages();
        const auto place = watch.find (editor)->client;
        display.click (row.centre());
        ASSERT_TRUE (hiddenWithin (watch, editor));
        // The stopped window manager holds a click the X server gives it first: the click is
        // sent to the main window itself, where the pointer is, on the row.
        display.moveTo (row.centre());
        const auto clickSentToTheMainWindow = [&] {
            display.xdotool ({"click", "--window", juce::String (main->id), "1"});
        };
        ASSERT_NO_FATAL_FAILURE (
            busyShowing (editor, place, clickSentToTheMainWindow,
                         [&] { return apptest::waitFor (*app, "PluginEditorWindow").text == editor; }));
    }

    {
        SCOPED_TRACE ("shown first");
        // A plug-in unloaded at the end leaves what the leak check reports: the program is
        // ended here, not asked to quit.
        app.reset();
        ASSERT_NO_FATAL_FAILURE (start ({reel.getFullPathName()}));
        ASSERT_TRUE (mainWindowAnswered().has_value());
        focusMainWindow();
        ASSERT_NO_FATAL_FAILURE (busyShowing (title, first, pressForProcessor, processorShows));
        EXPECT_EQ (app->command ("quit"), "ok");
        EXPECT_EQ (app->waitForExit(), 0);
    }
}

// What the user must see or answer shows where the user looks, whichever of the program's
// windows they acted in: "k" pressed in the File manager, which lies over the middle of the
// main window, shows why nothing was imported over everything, and then the progress of a
// file's conversion with its "Cancel"; once answered, the File manager is in front again.
TEST_P (ApplicationUnderWindowManager, WhatAnImportInTheFileManagerSaysShowsOverTheFileManager)
{
    const auto bmk = savedReel();
    ASSERT_TRUE (bmk.existsAsFile());
    const auto broken = home.getChildFile ("Sources/broken.wav");
    ASSERT_TRUE (broken.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (broken.replaceWithText ("not a sound"));
    // Long enough that its conversion to the project's 48 kHz shows its progress for a while:
    // 20 minutes of a mono tone, a second of it written again and again.
    const auto slow = home.getChildFile ("Sources/long take.wav");
    {
        constexpr int rate = 44100, seconds = 20 * 60;
        juce::MemoryBlock second (rate * sizeof (int16_t));
        auto* samples = static_cast<int16_t*> (second.getData());
        for (int i = 0; i < rate; ++i)
            samples[i] =
                (int16_t) std::lround (8000.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));
        juce::FileOutputStream out (slow);
        ASSERT_TRUE (out.openedOk());
        const auto dataSize = (uint32_t) (second.getSize() * seconds);
        out.write ("RIFF", 4);
        out.writeInt ((int) (36 + dataSize));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1); // PCM
        out.writeShort (1); // mono
        out.writeInt (rate);
        out.writeInt (rate * 2);
        out.writeShort (2);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt ((int) dataSize);
        for (int i = 0; i < seconds; ++i)
            ASSERT_TRUE (out.write (second.getData(), second.getSize()));
    }

    if (const auto problem = newScreen(); problem.isNotEmpty())
        GTEST_SKIP() << problem;
    auto& watch = screen->watch;
    auto& display = screen->display;
    const auto main = openUnderWindowManager (bmk);
    ASSERT_TRUE (main.has_value());
    display.click (apptest::waitFor (*app, "Label", "Dialogue").centre());

    // The File manager at its place, over the middle of the main window.
    display.keys ("ctrl+i");
    const auto fileManager = shownAt (watch, "File manager", std::nullopt, true);
    ASSERT_TRUE (fileManager.has_value());
    const auto physical = [this] (juce::Rectangle<int> logical) { return logical * scale(); };

    // A file that is no sound: why nothing was imported shows over the File manager.
    ASSERT_EQ (app->command ("import " + broken.getFullPathName()), "ok");
    app->runPostedMessages();
    display.keys ("k");
    ASSERT_TRUE (app->waitForState ([&] (const juce::var& s) { return callOutTitle (s) == "Import clip"; }).isObject());
    app->runPostedMessages();
    const auto reason = apptest::waitFor (*app, "MessageCallOut");
    EXPECT_TRUE (uncovered (watch, *main, "Brindlemoor", physical (reason.bounds)));
    EXPECT_EQ (
        apptest::screenshot (*app, "import-clip-reason-over-the-file-manager-at-scale-" + juce::String (scale())),
        "ok");
    // Answered with the real pointer, which reaches the button only where it is seen.
    display.click (apptest::waitFor (*app, "button", "OK").centre());
    ASSERT_TRUE (app->waitForState ([&] (const juce::var& s) { return callOutTitle (s).isEmpty(); }).isObject());
    // The File manager, where the user was, is in front again.
    EXPECT_TRUE (
        apptest::pollUntil ([&] { return uncovered (watch, *fileManager, "File manager", fileManager->client); }, 30s))
        << uncovered (watch, *fileManager, "File manager", fileManager->client).message();

    // A file at another rate: its progress, with "Cancel", shows over the File manager too.
    ASSERT_EQ (app->command ("import " + slow.getFullPathName()), "ok");
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return s["draft"].isObject(); }).isObject());
    display.keys ("k");
    const auto progress = apptest::waitFor (*app, "ConversionProgressCallOut");
    ASSERT_FALSE (progress.bounds.isEmpty());
    EXPECT_TRUE (uncovered (watch, *main, "Brindlemoor", physical (progress.bounds)));
    EXPECT_EQ (apptest::screenshot (*app, "import-progress-over-the-file-manager-at-scale-" + juce::String (scale())),
               "ok");
    // Placed once converted.
    ASSERT_TRUE (app->waitForState (
                        [] (const juce::var& s)
                        {
                            for (const auto& track : *s["tracks"].getArray())
                                if (track["name"] == "Dialogue")
                                    return track["clips"].size() == 1;
                            return false;
                        })
                     .isObject());
}

// A failed save asked for from the Project Manager ("Unsaved changes", "Save", as another
// project is opened there) shows its message over the Project Manager, which covers the
// middle of the main window; once answered, the Project Manager is in front again.
TEST_P (ApplicationUnderWindowManager, AFailedSaveAskedFromTheProjectManagerShowsOverIt)
{
    const auto manifest = apptest::saveProjectWithTrack (home.getChildFile ("Documents/Reel"), "Dialogue");
    const auto bmk = apptest::bmkCopyOf (manifest, "Reel");
    const auto other =
        apptest::bmkCopyOf (apptest::saveProjectWithTrack (home.getChildFile ("Documents/Other"), "Music"), "Other");
    ASSERT_TRUE (bmk.existsAsFile() && other.existsAsFile());

    if (const auto problem = newScreen(); problem.isNotEmpty())
        GTEST_SKIP() << problem;
    auto& watch = screen->watch;
    auto& display = screen->display;
    const auto main = openUnderWindowManager (bmk);
    ASSERT_TRUE (main.has_value());

    // A change, and another program saves the project meanwhile: this one's save is refused.
    display.click (apptest::headerTitlePoint (apptest::waitFor (*app, "Header").bounds));
    display.keys ("ctrl+shift+n");
    apptest::waitFor (*app, "CreateNewTrackCallOut");
    display.click (apptest::waitFor (*app, "button", "OK").centre());
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["unsaved"]; }).isObject());
    ASSERT_NO_FATAL_FAILURE (savedElsewhere (manifest));

    // The Project Manager, from the Project menu, over the main window; another project is
    // opened there, and "Save" is the answer to the question.
    display.click (apptest::waitFor (*app, "MenuBarComponent::AccessibleItemComponent").centre());
    const auto items = apptest::waitForAll (*app, "HelperClasses::ItemComponent", {}, 1);
    ASSERT_FALSE (items.empty());
    display.moveTo (items[0].centre());
    // The menu takes no release in its first 250 ms (its own clock): a time, not an event,
    // so this waits a time longer than that since the menu was seen open.
    std::this_thread::sleep_for (300ms);
    display.xdotool ({"click", "1"});
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["projectManager"]; }).isObject());
    const auto manager = shownAt (watch, "Brindlemoor", juce::Point<int> (800, 500) * scale(), true);
    ASSERT_TRUE (manager.has_value());
    ASSERT_EQ (app->command ("open " + other.getFullPathName()), "ok");
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["question"]; }).isObject());
    display.click (apptest::waitFor (*app, "button", "Save").centre());

    ASSERT_NO_FATAL_FAILURE (failedSaveSeenAndAnswered (*main, "failed-save-over-the-project-manager"));
    // The Project Manager, where the user was, is in front again.
    EXPECT_TRUE (apptest::pollUntil ([&] { return uncovered (watch, *manager, "Brindlemoor", manager->client); }, 30s))
        << uncovered (watch, *manager, "Brindlemoor", manager->client).message();
    const auto state = app->state();
    EXPECT_TRUE ((bool) state["projectManager"]);
    EXPECT_EQ (state["projectName"].toString(), "Reel") << "the project stays open";
    EXPECT_TRUE ((bool) state["unsaved"]);
}

// The video window fills the screen as the main window does, over it: a call-out the user
// opens and a message the main window shows come over the picture, which is in front again
// once they are answered.
TEST_P (ApplicationUnderWindowManager, CallOutsAndMessagesShowOverTheVideoWindow)
{
    const auto manifest = apptest::saveProjectWithTrack (home.getChildFile ("Documents/Reel"), "Dialogue");
    const auto bmk = apptest::bmkCopyOf (manifest, "Reel");
    ASSERT_TRUE (bmk.existsAsFile());

    if (const auto problem = newScreen(); problem.isNotEmpty())
        GTEST_SKIP() << problem;
    auto& watch = screen->watch;
    auto& display = screen->display;
    const auto main = openUnderWindowManager (bmk);
    ASSERT_TRUE (main.has_value());
    display.click (apptest::headerTitlePoint (apptest::waitFor (*app, "Header").bounds));
    display.keys ("ctrl+9");
    const auto video = shownAt (watch, "Video", std::nullopt, true);
    ASSERT_TRUE (video.has_value());
    ASSERT_TRUE (apptest::pollUntil ([&] { return uncovered (watch, *video, "Video", video->client); }, 30s));

    // The create-tracks call-out, by its keys (the keyboard stays with the main window).
    display.keys ("ctrl+shift+n");
    const auto callOut = apptest::waitFor (*app, "CreateNewTrackCallOut");
    EXPECT_TRUE (uncovered (watch, *main, "Brindlemoor", callOut.bounds * scale()));
    display.click (apptest::waitFor (*app, "button", "OK").centre());
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["unsaved"]; }).isObject());
    EXPECT_TRUE (apptest::pollUntil ([&] { return uncovered (watch, *video, "Video", video->client); }, 30s))
        << "the picture stayed behind";

    // A save another program made fail meanwhile: the message comes over the picture too.
    ASSERT_NO_FATAL_FAILURE (savedElsewhere (manifest));
    display.keys ("ctrl+s");
    ASSERT_NO_FATAL_FAILURE (failedSaveSeenAndAnswered (*main));
    EXPECT_TRUE (apptest::pollUntil ([&] { return uncovered (watch, *video, "Video", video->client); }, 30s))
        << "the picture stayed behind";
}

// A window the user or the window manager moves as soon as it shows stays where it was put,
// whether a keyboard move from the window manager's menu, a move asked of the window manager
// or a quick drag of the title bar: only the places a window passes through as the window
// manager maps it go back.
TEST_P (ApplicationUnderWindowManager, AWindowMovedAsSoonAsItShowsStaysWhereItWasPut)
{
    const auto main = openSavedReelUnderWindowManager();
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    auto& display = screen->display;

    struct Move
    {
        const char* what;
        std::function<void (const Window& shown)> make;
    };
    const Move moves[] = {
        {"a keyboard move",
         [&] (const Window&)
         {
             // Alt+Space, Move, Right x 20, Return.
             juce::String rights;
             for (int i = 0; i < 20; ++i)
                 rights << "Right ";
             EXPECT_TRUE (pressForTheWindowManager ({"alt+space", "m", rights + "Return"}));
         }},
        {"a move asked of the window manager",
         [&] (const Window& shown) {
             moveAsked (shown, {200, 150});
         }},
        {"a quick drag of the title bar",
         [&] (const Window& shown)
         {
             const auto grip = juce::Point<int> (shown.client.getX() + shown.client.getWidth() / 3,
                                                 (shown.outer.getY() + shown.client.getY()) / 2) /
                               scale();
             display.drag (grip, grip + juce::Point<int> (60, 40));
         }},
    };

    struct Shown
    {
        juce::String title;
        std::function<std::optional<Window>()> show;
        std::function<void()> hide;
    };
    const Shown windows[] = {
        {"Offline Processor",
         [&]
         {
             display.click (apptest::headerTitlePoint (apptest::waitFor (*app, "Header").bounds));
             display.keys ("ctrl+p");
             return shownAt (watch, "Offline Processor", std::nullopt, true);
         },
         [&]
         {
             EXPECT_EQ (app->command ("close-window Offline Processor"), "ok");
             EXPECT_TRUE (hiddenWithin (watch, "Offline Processor"));
         }},
        // A new main window, as the project opens again.
        {"Brindlemoor",
         [&]() -> std::optional<Window>
         {
             const auto before = watch.find ("Brindlemoor");
             EXPECT_EQ (app->command ("open " + reel.getFullPathName()), "ok");
             std::optional<Window> main;
             apptest::pollUntil (
                 [&]
                 {
                     main = watch.find ("Brindlemoor");
                     return main && (! before || main->id != before->id) && main->viewable && framed (*main);
                 },
                 30s);
             return main && (! before || main->id != before->id) ? main : std::nullopt;
         },
         [] {}},
    };

    for (const auto& window : windows)
        for (const auto& move : moves)
        {
            SCOPED_TRACE (window.title + ", " + move.what);
            std::optional<Window> shown, put;
            // Moved while the program still settles the window. Its settling counts the
            // program's own looks, so the program is held while the move is made: on a busy
            // machine a move through the window manager's menu outlasts them. A machine too
            // busy to hold it before its settling ended shows the window again.
            bool movedWhileSettling = false;
            for (int attempt = 0; attempt < 3 && ! movedWhileSettling; ++attempt)
            {
                if (attempt > 0)
                    window.hide();
                shown = window.show();
                ASSERT_TRUE (shown.has_value());
                // Held only while it settles the window and its message thread is free: a
                // thread it waits on to stop, held with it past that wait's limit, would be
                // killed as it runs again.
                if (! listed (app->state(), "showing", window.title))
                    continue;
                {
                    const HeldProcess held (app->getPid());
                    ASSERT_TRUE (held.isHeld());
                    move.make (*shown);
                    ASSERT_TRUE (watch.windowManagerCaughtUp());
                }
                movedWhileSettling = listed (app->state(), "showing", window.title);
                put = watch.find (window.title);
                ASSERT_TRUE (put.has_value());
            }
            ASSERT_TRUE (movedWhileSettling) << "the window was never moved before its settling ended";
            EXPECT_FALSE (samePlace (put->client, shown->client, scale()))
                << "it is where it showed, at " << shown->client.toString();

            EXPECT_TRUE (settled ({window.title}));
            const auto now = watch.find (window.title);
            ASSERT_TRUE (now.has_value());
            EXPECT_TRUE (samePlace (now->client, put->client, scale()))
                << "it went to " << now->client.toString() << " from where it was put, at " << put->client.toString()
                << " (it showed at " << shown->client.toString() << ")";
            window.hide();
        }
}

// Un/Decorate from the window manager's menu, twice: the main window keeps the size the user
// gave it, and its place, near the top of the screen or partly off it. Put at the bottom of the
// screen undecorated, and decorated again, it rises only as far as its frame, which grew past
// the screen's edge, needs.
TEST_P (ApplicationUnderWindowManager, DecorationsToggledTwiceLeaveTheWindowItsSizeAndPlace)
{
    const auto main = openSavedReelUnderWindowManager();
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    const auto area = watch.getScreen();
    const juce::String title ("Brindlemoor");
    ASSERT_TRUE (settled ({title}));

    struct Case
    {
        const char* what;
        juce::Point<int> frameAt; ///< where the user put the frame (logical pixels)
    };
    // The window, 900 x 600, rises to where its title bar was as it loses it.
    const Case cases[] = {{"near the top of the screen", {300, 10}},
                          {"partly off the right edge", {1000, 100}},
                          {"partly off the right and bottom edges", {1000, 300}}};
    const juce::Point<int> size (900 * scale(), 600 * scale());
    const auto toggleDecorations = [&]
    {
        const auto before = watch.find (title);
        ASSERT_TRUE (before.has_value());
        EXPECT_TRUE (pressForTheWindowManager ({"alt+space", "d"}));
        ASSERT_TRUE (settled ({title}));
        const auto now = watch.find (title);
        ASSERT_TRUE (now.has_value());
        EXPECT_TRUE (now->frameExtents != before->frameExtents) << "the decorations did not change";
        EXPECT_EQ (now->client.getWidth(), size.x);
        EXPECT_EQ (now->client.getHeight(), size.y);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto main = watch.find (title);
        ASSERT_TRUE (main.has_value());
        moveAsked (*main, c.frameAt, size / scale());
        ASSERT_TRUE (settled ({title}));
        const auto put = watch.find (title);
        ASSERT_TRUE (put.has_value());
        ASSERT_EQ (put->client.getWidth(), size.x);
        ASSERT_EQ (put->client.getHeight(), size.y);

        for (const auto* toggle : {"undecorated", "decorated again"})
        {
            SCOPED_TRACE (toggle);
            ASSERT_NO_FATAL_FAILURE (toggleDecorations());
        }
        // Where the user put it.
        const auto after = watch.find (title);
        ASSERT_TRUE (after.has_value());
        EXPECT_TRUE (after->outer == put->outer && after->client == put->client)
            << "it is at " << after->client.toString() << " (frame " << after->outer.toString() << "), not at "
            << put->client.toString() << " (frame " << put->outer.toString() << "), where the user put it";
    }

    {
        SCOPED_TRACE ("undecorated at the bottom of the screen, decorated again");
        ASSERT_NO_FATAL_FAILURE (toggleDecorations());
        const auto undecorated = watch.find (title);
        ASSERT_TRUE (undecorated.has_value());
        // Its frame's bottom on the screen's, or a physical pixel above at the scale.
        moveAsked (*undecorated, {300, (area.getBottom() - undecorated->outer.getHeight()) / scale()});
        ASSERT_TRUE (settled ({title}));
        const auto put = watch.find (title);
        ASSERT_TRUE (put.has_value());
        ASSERT_TRUE (frameInside (*put, area));
        ASSERT_GT (put->outer.getBottom(), area.getBottom() - scale())
            << "not at the bottom: " << put->outer.toString();

        ASSERT_NO_FATAL_FAILURE (toggleDecorations());
        const auto after = watch.find (title);
        ASSERT_TRUE (after.has_value());
        EXPECT_TRUE (frameInside (*after, area));
        EXPECT_EQ (after->outer.getX(), put->outer.getX());
        EXPECT_GE (after->outer.getBottom(), area.getBottom() - scale()) << "it rose further than its frame needs";
    }
}

// Maximised and restored from the window manager's menu: the main window has the size and place
// the user gave it back, its frame on the screen, at every scale. On the right one of two
// monitors it fills that monitor while maximised and is restored there.
TEST_P (ApplicationUnderWindowManager, RestoredAfterMaximisedTheMainWindowHasTheUsersSizeAndPlaceBack)
{
    struct Case
    {
        const char* what;
        int monitors;
        juce::Point<int> frameAt; ///< where the user puts the frame (logical pixels)
    };
    const Case cases[] = {{"one screen", 1, {300, 150}}, {"the right one of two monitors", 2, {1440 + 300, 150}}};
    const juce::Point<int> size (900, 600);
    const juce::String title ("Brindlemoor");
    const auto maximised = [] (const std::optional<Window>& window)
    {
        return window && window->states.contains ("_NET_WM_STATE_MAXIMIZED_VERT") &&
               window->states.contains ("_NET_WM_STATE_MAXIMIZED_HORZ");
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The framework draws at a scale of 1 on two monitors (OwnDisplay.h), where the test's
        // clicks would miss.
        if (c.monitors > 1 && scale() > 1)
            continue;
        const auto main = openSavedReelUnderWindowManager (c.monitors);
        if (IsSkipped())
            return;
        ASSERT_TRUE (main.has_value());
        auto& watch = screen->watch;
        const auto monitor = screen->display.getMonitors().back();
        ASSERT_TRUE (settled ({title}));
        moveAsked (*main, c.frameAt, size);
        ASSERT_TRUE (settled ({title}));
        const auto put = watch.find (title);
        ASSERT_TRUE (put.has_value());
        ASSERT_EQ (put->client.getWidth(), size.x * scale());
        ASSERT_EQ (put->client.getHeight(), size.y * scale());
        ASSERT_TRUE (frameInside (*put, monitor));

        // Each time once the program has let go of its windows' images, while the window is
        // maximised: it paints the window into a new one as it is restored, and writes the
        // window's bounds as it last read them, perhaps before the restore.
        for (int time = 1; time <= 3; ++time)
        {
            SCOPED_TRACE ("time " + std::to_string (time));
            EXPECT_TRUE (pressForTheWindowManager ({"alt+space", "x"}));
            std::optional<Window> now;
            ASSERT_TRUE (apptest::pollUntil (
                [&]
                {
                    now = watch.find (title);
                    return maximised (now);
                },
                30s))
                << "it was not maximised";
            ASSERT_TRUE (settled ({title}));
            now = watch.find (title);
            ASSERT_TRUE (now.has_value());
            EXPECT_TRUE (fillsWithItsFrame (*now, monitor, scale())) << "maximised";
            ASSERT_TRUE (apptest::pollUntil ([&] { return holdsNoWindowImage (app->getPid()); }, 30s))
                << "the program still holds the images of its windows after 30 s";

            EXPECT_TRUE (pressForTheWindowManager ({"alt+space", "e"}));
            ASSERT_TRUE (apptest::pollUntil (
                [&]
                {
                    now = watch.find (title);
                    return now && ! maximised (now);
                },
                30s))
                << "it was not restored";
            ASSERT_TRUE (settled ({title}));
            EXPECT_TRUE (showsAt (watch, title, put->client, monitor)) << "restored";
        }
    }
}

// A window the user put partly off the screen, or across two monitors, stays there as its
// decorations are toggled from the window manager's menu and as the window manager restarts;
// only a window shown again after it was hidden comes back with its frame on the screen.
TEST_P (ApplicationUnderWindowManager, AWindowPutPartlyOffTheScreenOrAcrossTwoMonitorsStaysWhereItWasPut)
{
    struct Case
    {
        const char* what;
        int monitors;
        juce::Point<int> frameAt; ///< where the user puts the frame (logical pixels)
    };
    const Case cases[] = {{"partly past the right and bottom edges of the screen", 1, {1000, 300}},
                          {"across two monitors", 2, {1200, 150}}};
    const juce::Point<int> size (900, 600);
    const juce::String title ("Brindlemoor");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The framework draws at a scale of 1 on two monitors (OwnDisplay.h), where the test's
        // clicks would miss.
        if (c.monitors > 1 && scale() > 1)
            continue;
        const auto main = openSavedReelUnderWindowManager (c.monitors);
        if (IsSkipped())
            return;
        ASSERT_TRUE (main.has_value());
        auto& watch = screen->watch;
        auto& display = screen->display;
        const auto area = watch.getScreen();
        ASSERT_TRUE (settled ({title}));
        moveAsked (*main, c.frameAt, size);
        ASSERT_TRUE (settled ({title}));
        const auto put = watch.find (title);
        ASSERT_TRUE (put.has_value());
        ASSERT_EQ (put->client.getWidth(), size.x * scale());
        const auto monitors = display.getMonitors();
        ASSERT_TRUE (std::none_of (monitors.begin(), monitors.end(),
                                   [&] (juce::Rectangle<int> monitor) { return monitor.contains (put->outer); }))
            << "the window lies on one monitor: " << put->outer.toString();
        const auto whereItWasPut = [&]() -> ::testing::AssertionResult
        {
            const auto now = watch.find (title);
            if (! now)
                return ::testing::AssertionFailure() << "it does not show";
            if (! samePlace (now->client, put->client, scale()))
                return ::testing::AssertionFailure()
                       << "it is at " << now->client.toString() << " (frame " << now->outer.toString()
                       << "), not where the user put it, at " << put->client.toString() << " (frame "
                       << put->outer.toString() << ")";
            return ::testing::AssertionSuccess();
        };

        {
            SCOPED_TRACE ("Un/Decorate twice");
            for (int time = 0; time < 2; ++time)
            {
                EXPECT_TRUE (pressForTheWindowManager ({"alt+space", "d"}));
                ASSERT_TRUE (settled ({title}));
            }
            EXPECT_TRUE (whereItWasPut());
        }
        {
            SCOPED_TRACE ("openbox --restart");
            // Once the program has let go of its windows' images, so that it paints them into new
            // ones while no window manager holds them.
            ASSERT_TRUE (apptest::pollUntil ([&] { return holdsNoWindowImage (app->getPid()); }, 30s));
            const auto check = watch.windowManagerCheck();
            ASSERT_NE (check, 0u);
            ASSERT_EQ (display.restartWindowManager(), "");
            ASSERT_TRUE (
                apptest::pollUntil ([&] { return watch.destroyed (check) && watch.windowManagerCheck() != 0; }, 30s))
                << "openbox did not restart";
            ASSERT_TRUE (shownAt (watch, title, std::nullopt, true).has_value());
            ASSERT_TRUE (settled ({title}));
            EXPECT_TRUE (whereItWasPut());
        }
        if (c.monitors == 1)
        {
            SCOPED_TRACE ("the Offline Processor put partly past the right edge, shown again");
            const juce::String processor ("Offline Processor");
            display.click (apptest::headerTitlePoint (apptest::waitFor (*app, "Header").bounds));
            display.keys ("ctrl+p");
            const auto shown = shownAt (watch, processor, std::nullopt, true);
            ASSERT_TRUE (shown.has_value());
            ASSERT_TRUE (settled ({processor}));
            moveAsked (*shown, {1440 - 200, 200});
            ASSERT_TRUE (settled ({processor}));
            const auto moved = watch.find (processor);
            ASSERT_TRUE (moved.has_value());
            ASSERT_FALSE (area.contains (moved->outer)) << moved->outer.toString();
            EXPECT_EQ (app->command ("close-window " + processor), "ok");
            ASSERT_TRUE (hiddenWithin (watch, processor));
            display.click (apptest::headerTitlePoint (apptest::waitFor (*app, "Header").bounds));
            display.keys ("ctrl+p");
            ASSERT_TRUE (shownAt (watch, processor, std::nullopt, true).has_value());
            ASSERT_TRUE (settled ({processor}));
            const auto again = watch.find (processor);
            ASSERT_TRUE (again.has_value());
            EXPECT_TRUE (frameInside (*again, area)) << "shown again";
            EXPECT_EQ (again->client.getY(), moved->client.getY()) << "it moved further than its frame needs";
        }
        EXPECT_EQ (app->command ("quit"), "ok");
        EXPECT_EQ (app->waitForExit(), 0);
    }
}

// On two monitors, a tool window first shows centred on the monitor the main window is on,
// not on the primary one: the Offline Processor, and the File manager, made anew at each
// showing.
TEST_P (ApplicationUnderWindowManager, AToolWindowFirstShowsOnTheMonitorOfTheMainWindow)
{
    // The framework draws at a scale of 1 on two monitors (OwnDisplay.h), where the test's
    // clicks would miss.
    if (scale() > 1)
        GTEST_SKIP() << "two monitors draw at a scale of 1";
    const auto main = openSavedReelUnderWindowManager (2);
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    auto& display = screen->display;
    const auto right = display.getMonitors().back();
    ASSERT_TRUE (settled ({"Brindlemoor"}));
    moveAsked (*main, {1440 + 100, 50}, juce::Point<int> (1200, 800));
    ASSERT_TRUE (settled ({"Brindlemoor"}));
    ASSERT_TRUE (frameInside (*watch.find ("Brindlemoor"), right));

    struct Tool
    {
        const char* key;
        const char* title;
    };
    for (const auto& tool : {Tool {"ctrl+p", "Offline Processor"}, Tool {"ctrl+i", "File manager"}})
    {
        SCOPED_TRACE (tool.title);
        display.click (apptest::headerTitlePoint (apptest::waitFor (*app, "Header").bounds));
        display.keys (tool.key);
        const auto window = shownAt (watch, tool.title, std::nullopt, true);
        ASSERT_TRUE (window.has_value());
        EXPECT_TRUE (centredOn (*window, right));
        EXPECT_TRUE (frameInside (*window, right));
        EXPECT_EQ (app->command (juce::String ("close-window ") + tool.title), "ok");
        ASSERT_TRUE (hiddenWithin (watch, tool.title)) << "it did not close";
    }
}

// The window manager restarted (it lets go of every window and frames them anew): each window
// stays where it was, its title bar on the screen, however often it restarts. Each restart
// comes once the windows' images are let go, so that the windows are painted into new ones
// while no window manager holds them (the framework writes a window's bounds to the X server
// as it makes a window's image).
TEST_P (ApplicationUnderWindowManager, AWindowManagerRestartLeavesEveryWindowWhereItWas)
{
    const auto main = openSavedReelUnderWindowManager();
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    auto& display = screen->display;
    const auto area = watch.getScreen();
    const juce::StringArray titles {"Brindlemoor", "Video", "Offline Processor"};
    for (const auto* keys : {"ctrl+9", "ctrl+p"})
    {
        display.click (apptest::headerTitlePoint (apptest::waitFor (*app, "Header").bounds));
        display.keys (keys);
    }
    for (const auto& title : titles)
        ASSERT_TRUE (shownAt (watch, title, std::nullopt, true).has_value()) << title;
    ASSERT_TRUE (settled (titles));
    std::map<juce::String, Window> places;
    for (const auto& title : titles)
    {
        const auto window = watch.find (title);
        ASSERT_TRUE (window.has_value());
        // The Offline Processor showing over it moved nothing of the main window's.
        EXPECT_TRUE (frameInside (*window, area)) << title;
        places[title] = *window;
    }

    for (int restart = 1; restart <= 3; ++restart)
    {
        SCOPED_TRACE ("restart " + std::to_string (restart));
        ASSERT_TRUE (apptest::pollUntil ([&] { return holdsNoWindowImage (app->getPid()); }, 30s))
            << "the program still holds the images of its windows after 30 s";
        const auto check = watch.windowManagerCheck();
        ASSERT_NE (check, 0u);
        ASSERT_EQ (display.restartWindowManager(), "");
        ASSERT_TRUE (
            apptest::pollUntil ([&] { return watch.destroyed (check) && watch.windowManagerCheck() != 0; }, 30s))
            << "openbox did not restart";
        for (const auto& title : titles)
            ASSERT_TRUE (shownAt (watch, title, std::nullopt, true).has_value()) << title;
        ASSERT_TRUE (settled (titles));
        for (const auto& title : titles)
        {
            const auto now = watch.find (title);
            ASSERT_TRUE (now.has_value());
            const auto& was = places[title];
            EXPECT_TRUE (samePlace (now->client, was.client, scale()))
                << title << " is at " << now->client.toString() << " (frame " << now->outer.toString()
                << "), not where it was, at " << was.client.toString();
            EXPECT_TRUE (frameInside (*now, area)) << title;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Scale, ApplicationUnderWindowManager, ::testing::Values (1, 2),
                          [] (const ::testing::TestParamInfo<int>& info) { return "x" + std::to_string (info.param); });

std::string hiddenWindowsName (const ::testing::TestParamInfo<HiddenWindowsCase>& info)
{
    return "x" + std::to_string (info.param.scale);
}
INSTANTIATE_TEST_SUITE_P (WindowManagerFirst, WindowsThatHideUnderWindowManager,
                          ::testing::Values (HiddenWindowsCase {Start::before, 1},
                                             HiddenWindowsCase {Start::before, 2}),
                          hiddenWindowsName);
INSTANTIATE_TEST_SUITE_P (WindowManagerAtOnce, WindowsThatHideUnderWindowManager,
                          ::testing::Values (HiddenWindowsCase {Start::with, 1}, HiddenWindowsCase {Start::with, 2}),
                          hiddenWindowsName);
INSTANTIATE_TEST_SUITE_P (WindowManagerAfterTheFirstWindow, WindowsThatHideUnderWindowManager,
                          ::testing::Values (HiddenWindowsCase {Start::after, 1}, HiddenWindowsCase {Start::after, 2}),
                          hiddenWindowsName);
} // namespace applicationwindowmanagertest

//==============================================================================
// The windows the program keeps above the others: they stay there, each time they show;
// what the main window says, which the user must see and answer, shows over them all the
// same; and the main window's menus open at the first click from them.

namespace applicationwindowmanagertest
{
/** Whether the window manager keeps the window above the others. */
bool keptAbove (const Window& window)
{
    return window.states.contains ("_NET_WM_STATE_ABOVE");
}

/** Nothing the X server shows over the window of that name, as it is now, covers the area
    (physical pixels); a window that does not show is not seen. */
::testing::AssertionResult uncoveredNow (apptest::ScreenWatch& watch, const juce::String& name,
                                         juce::Rectangle<int> area)
{
    const auto window = watch.find (name);
    if (! window || ! window->viewable)
        return ::testing::AssertionFailure() << "\"" << name << "\" does not show";
    return uncovered (watch, *window, name, area);
}

/** Nothing the X server shows over the message call-out of that title covers its area
    (physical pixels), in whichever window it shows: the main window, or a window of its own
    named after it. */
::testing::AssertionResult messageSeen (apptest::ScreenWatch& watch, const juce::String& title,
                                        juce::Rectangle<int> area)
{
    if (const auto own = watch.find (title); own && own->viewable)
        return uncovered (watch, *own, title, area);
    return uncoveredNow (watch, "Brindlemoor", area);
}

/** A point of the main window's title bar (logical), right of the middle, where none of the
    windows kept on top lies at its own place: a click there makes the main window the
    active one and presses nothing in it. */
juce::Point<int> titleBarPoint (const Window& main, int scale)
{
    return {(main.client.getRight() - 200 * scale) / scale, (main.outer.getY() + main.client.getY()) / 2 / scale};
}

/** Whether the window manager makes the window of that name the active one within 30 s
    (polled): it has then handled the click or request that activates it. */
::testing::AssertionResult becomesActive (apptest::ScreenWatch& watch, const juce::String& name)
{
    if (apptest::pollUntil ([&] { return watch.activeWindowName() == name; }, 30s))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << name << "\" did not become the active window (\""
                                         << watch.activeWindowName() << "\" is)";
}

/** What the screen shows now, as the X server stacks the windows, into the run's screenshot
    folder. */
::testing::AssertionResult screenCaptured (apptest::ScreenWatch& watch, const juce::String& name)
{
    const auto shot = watch.capture();
    if (! shot.isValid())
        return ::testing::AssertionFailure() << "the X server gave no picture of the screen";
    if (! guitest::writePng (shot, guitest::screenshotFolder().getChildFile (name + ".png")))
        return ::testing::AssertionFailure() << "could not write " << name << ".png";
    return ::testing::AssertionSuccess();
}

TEST_P (ApplicationUnderWindowManager, TheWindowsKeptOnTopAreOnTopEachTimeTheyShow)
{
    const auto main = openSavedReelUnderWindowManager();
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    auto& display = screen->display;

    struct Kept
    {
        const char* title;
        const char* keys;
    };
    for (const auto& kept : {Kept {"Offline Processor", "ctrl+p"}, Kept {"Debug Watch", "ctrl+shift+d"}})
    {
        SCOPED_TRACE (kept.title);
        for (int time = 1; time <= 5; ++time)
        {
            SCOPED_TRACE ("showing " + std::to_string (time));
            display.click (titleBarPoint (*main, scale()));
            display.keys (kept.keys);
            const auto shown = shownAt (watch, kept.title, std::nullopt, true);
            ASSERT_TRUE (shown.has_value());
            std::optional<Window> now;
            EXPECT_TRUE (apptest::pollUntil (
                [&]
                {
                    now = watch.find (kept.title);
                    return now && keptAbove (*now);
                },
                30s))
                << "_NET_WM_STATE holds " << (now ? now->states.joinIntoString (" ") : juce::String ("nothing"));

            // A click in the main window brings it to the front, under the kept window.
            display.click (titleBarPoint (*main, scale()));
            ASSERT_TRUE (becomesActive (watch, "Brindlemoor"));
            EXPECT_TRUE (uncoveredNow (watch, kept.title, shown->client));

            EXPECT_EQ (app->command (juce::String ("close-window ") + kept.title), "ok");
            ASSERT_TRUE (hiddenWithin (watch, kept.title)) << "it did not hide";
        }
    }
}

// "k" with no clip chosen, in the main window, says why nothing was imported: over the
// Offline Processor and over a plug-in's editor, each at the place it first shows at, the
// message is seen and answered with the real pointer, which reaches its button only where
// it is seen; the window stays above the main window, which is not left kept above.
TEST_P (ApplicationUnderWindowManager, TheMainWindowsMessagesShowOverTheWindowsKeptOnTop)
{
    const auto zam = juce::File ("/usr/lib/vst3/ZamCompX2.vst3");
    const auto bmk = stereoTrackProject();
    ASSERT_TRUE (bmk.existsAsFile());
    if (const auto problem = newScreen(); problem.isNotEmpty())
        GTEST_SKIP() << problem;
    auto& watch = screen->watch;
    auto& display = screen->display;
    const auto main = openUnderWindowManager (bmk);
    ASSERT_TRUE (main.has_value());

    struct Kept
    {
        const char* what;
        /** Shows the window; its title. */
        std::function<juce::String()> show;
        std::function<void (const juce::String&)> hide;
    };
    std::vector<Kept> windows {{"offline-processor",
                                [&]
                                {
                                    display.click (titleBarPoint (*main, scale()));
                                    display.keys ("ctrl+p");
                                    return juce::String ("Offline Processor");
                                },
                                [&] (const juce::String& title)
                                { EXPECT_EQ (app->command ("close-window " + title), "ok"); }}};
    if (zam.exists())
        windows.push_back ({"plug-in-editor",
                            [&]
                            {
                                insertAndOpenItsEditor ("ZamCompX2");
                                return apptest::waitFor (*app, "PluginEditorWindow").text;
                            },
                            [&] (const juce::String&)
                            { display.click (apptest::waitFor (*app, "PluginChainList::RowComponent").centre()); }});

    for (const auto& window : windows)
    {
        SCOPED_TRACE (window.what);
        const auto title = window.show();
        ASSERT_TRUE (title.isNotEmpty());
        const auto kept = shownAt (watch, title, std::nullopt, true);
        ASSERT_TRUE (kept.has_value());
        app->runPostedMessages();

        display.click (titleBarPoint (*main, scale()));
        ASSERT_TRUE (becomesActive (watch, "Brindlemoor"));
        display.keys ("k");
        ASSERT_TRUE (
            app->waitForState ([] (const juce::var& s) { return callOutTitle (s) == "Import clip"; }).isObject());
        const auto message = apptest::waitFor (*app, "MessageCallOut");
        const auto seen = [&] { return messageSeen (watch, "Import clip", message.bounds * scale()); };
        ASSERT_TRUE (apptest::pollUntil (seen, 30s)) << seen().message();
        EXPECT_TRUE (screenCaptured (watch, "import-reason-over-the-" + juce::String (window.what) + "-at-scale-" +
                                                juce::String (scale())));

        display.click (apptest::waitFor (*app, "button", "OK").centre());
        ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return callOutTitle (s).isEmpty(); }).isObject());
        // Shown again, it has the keyboard: Return answers it.
        display.keys ("k");
        ASSERT_TRUE (
            app->waitForState ([] (const juce::var& s) { return callOutTitle (s) == "Import clip"; }).isObject());
        display.keys ("Return");
        ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return callOutTitle (s).isEmpty(); }).isObject());

        // The kept window is above the main window, as before.
        std::optional<Window> after;
        std::optional<Window> mainAfter;
        const auto stillOnTop = [&]
        {
            after = watch.find (title);
            mainAfter = watch.find ("Brindlemoor");
            return after && mainAfter && keptAbove (*after) && ! keptAbove (*mainAfter) &&
                   uncoveredNow (watch, title, after->client);
        };
        EXPECT_TRUE (apptest::pollUntil (stillOnTop, 30s))
            << uncoveredNow (watch, title, after ? after->client : juce::Rectangle<int>()).message() << "; " << title
            << ": " << (after ? after->states.joinIntoString (" ") : juce::String())
            << "; main window: " << (mainAfter ? mainAfter->states.joinIntoString (" ") : juce::String());

        window.hide (title);
        ASSERT_TRUE (hiddenWithin (watch, title)) << "it did not hide";
    }
}

// A menu of the main window opens at the first click on it, from whichever window has the
// keyboard (a click from a tool window makes the main window the active one), once the windows
// have not been painted for a while: the framework has let go of the images it paints them
// into, and as it paints the main window into a new one it writes the window's bounds to the X
// server again. The window manager must find nothing to answer in that: the framework takes a
// configure notice of a window with a title bar for a drag of the title bar, and closes the
// menu. An item of the menu is then chosen.
TEST_P (ApplicationUnderWindowManager, AMenuOfTheMainWindowOpensAtTheFirstClickFromAnyOfItsWindows)
{
    const auto main = openSavedReelUnderWindowManager();
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    auto& display = screen->display;
    // The watch listens to what reaches the main window from now on.
    watch.takeNotices (main->id);

    // "Project", the first of the bar's two menus.
    const auto menus = apptest::waitForAll (*app, "MenuBarComponent::AccessibleItemComponent", {}, 2);
    ASSERT_EQ (menus.size(), 2u);
    const auto project = menus[0].centre();
    const auto menuOpen = [&] { return ! app->find ("HelperClasses::ItemComponent").empty(); };

    for (const auto* keyboardIn : {"Offline Processor", "Brindlemoor"})
    {
        SCOPED_TRACE (keyboardIn);
        display.click (titleBarPoint (*main, scale()));
        if (juce::String (keyboardIn) == "Offline Processor")
        {
            display.keys ("ctrl+p");
            ASSERT_TRUE (shownAt (watch, keyboardIn, std::nullopt, true).has_value());
        }
        ASSERT_TRUE (becomesActive (watch, keyboardIn));

        // The pointer waits on "Project" until no window holds its image: what moving there
        // painted is painted before, and the click moves nothing.
        display.moveTo (project);
        ASSERT_TRUE (apptest::pollUntil ([&] { return holdsNoWindowImage (app->getPid()); }, 30s))
            << "the program still holds the images of its windows after 30 s";
        watch.takeNotices (main->id);
        display.click (project);
        ASSERT_TRUE (becomesActive (watch, "Brindlemoor"));

        // The main window, painted with its menu open, has written its bounds to the X server
        // (its size hints with them), the window manager has handled that, and the program
        // whatever the window manager answered.
        apptest::ScreenWatch::Notices notices;
        ASSERT_TRUE (apptest::pollUntil (
            [&]
            {
                notices += watch.takeNotices (main->id);
                return notices.hintsWritten > 0;
            },
            30s))
            << "the main window did not write its size hints";
        ASSERT_TRUE (watch.windowManagerCaughtUp());
        app->runPostedMessages();
        notices += watch.takeNotices (main->id);
        EXPECT_EQ (notices.configured, 0) << "configure notices reached the main window, which did not move";
        EXPECT_TRUE (menuOpen()) << "the menu is not open";
        EXPECT_TRUE (screenCaptured (watch, "project-menu-from-" +
                                                juce::String (keyboardIn).toLowerCase().replace (" ", "-") +
                                                "-at-scale-" + juce::String (scale())));

        display.keys ("Escape");
        ASSERT_TRUE (apptest::pollUntil ([&] { return ! menuOpen(); }, 30s));
    }

    // Its first item, "Project Manager", chosen with the keys.
    display.click (project);
    ASSERT_TRUE (apptest::pollUntil (menuOpen, 30s)) << "the menu did not open";
    display.keys ("Down");
    display.keys ("Return");
    EXPECT_TRUE (
        app->waitForState ([] (const juce::var& s) { return (bool) s["projectManager"]; }, std::chrono::seconds (30))
            .isObject());
}
} // namespace applicationwindowmanagertest

//==============================================================================
// Which of the program's windows lies over which, and which takes the keys: a question is
// framed and listed, and shows over every window with the keys, the other copy's too, until
// it is answered; the windows the program opens show over its windows kept on top; a call-out
// lifted over those takes the keys; and a window's key brings up a window that shows under
// another one rather than hiding what the user cannot see.

namespace applicationwindowmanagertest
{
/** One pixel at the middle of the area (physical pixels): what the user looks at there. */
juce::Rectangle<int> middleOf (juce::Rectangle<int> area)
{
    return {area.getCentreX(), area.getCentreY(), 1, 1};
}

/** The window manager has framed the window with a title bar, which the user takes it by and
    reads it by (a frame of no size, as for a window that asks for none, is no frame). */
bool framedWithATitleBar (const Window& window)
{
    return framed (window) && window.frameExtents->getTop() > 0;
}

/** A point of the window's title bar, in its middle (logical), where the window manager
    takes a click for the window: it comes to the front, as the user asked. */
juce::Point<int> titleBarMiddle (const Window& window, int scale)
{
    return {window.outer.getCentreX() / scale, (window.outer.getY() + window.client.getY()) / 2 / scale};
}

// Two copies of the program started at once on one project: the one that finds the project
// held asks "Project already open" in a window the window manager frames and lists, over every
// window (the other copy's main window, which comes up meanwhile, too), with the keys.
TEST_P (ApplicationUnderWindowManager, TheSecondOfTwoCopiesStartedAtOnceAsksOverEveryWindowWithTheKeys)
{
    reel = savedReel();
    ASSERT_TRUE (reel.existsAsFile());
    if (const auto problem = newScreen(); problem.isNotEmpty())
        GTEST_SKIP() << problem;
    auto& watch = screen->watch;
    ASSERT_EQ (screen->display.startWindowManager(), "");

    ASSERT_NO_FATAL_FAILURE (start ({reel.getFullPathName()}));
    apptest::AppUnderTestProcess other ({reel.getFullPathName()}, appEnvironment());
    ASSERT_TRUE (other.isStarted());

    const auto openedOrAsked = [] (const juce::var& s)
    { return (bool) s["mainWindow"] || s["alert"].toString().isNotEmpty(); };
    ASSERT_TRUE (app->waitForState (openedOrAsked).isObject());
    ASSERT_TRUE (other.waitForState (openedOrAsked).isObject());
    const bool firstAsks = app->state()["alert"].toString() == "Project already open";
    auto& asking = firstAsks ? *app : other;
    auto& opening = firstAsks ? other : *app;
    ASSERT_EQ (asking.state()["alert"].toString(), "Project already open") << "neither copy asked";

    // The other copy's main window comes up, with the message it opens with, while the
    // question waits.
    ASSERT_TRUE (
        opening.waitForState ([] (const juce::var& s) { return callOutTitle (s) == "No audio device"; }).isObject());
    opening.runPostedMessages();
    asking.runPostedMessages();
    ASSERT_TRUE (shownAt (watch, "Brindlemoor", std::nullopt, true).has_value());
    const auto question = shownAt (watch, "Project already open", std::nullopt, true);
    ASSERT_TRUE (question.has_value());
    EXPECT_TRUE (framedWithATitleBar (*question)) << "the question has no title bar";
    ASSERT_TRUE (watch.windowManagerCaughtUp());
    opening.runPostedMessages();
    ASSERT_TRUE (watch.windowManagerCaughtUp());

    EXPECT_TRUE (uncovered (watch, *question, "Project already open", middleOf (question->client)));
    EXPECT_EQ (watch.activeWindowName(), "Project already open");
    EXPECT_TRUE (screenCaptured (watch, "project-already-open-over-the-other-copy-at-scale-" + juce::String (scale())));

    // Its keys: Escape answers it.
    screen->display.keys ("Escape");
    EXPECT_TRUE (hiddenWithin (watch, "Project already open")) << "the question did not take the key";
}

// A copy started on the project while another copy's main window has the keys: Return in
// its question answers as the accented button does, Don't Open, and that copy goes back to
// its Project Manager.
TEST_P (ApplicationUnderWindowManager, ReturnInTheQuestionOfACopyStartedLaterLeavesTheProjectAlone)
{
    const auto main = openSavedReelUnderWindowManager();
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    screen->display.click (titleBarPoint (*main, scale()));
    ASSERT_TRUE (becomesActive (watch, "Brindlemoor"));

    apptest::AppUnderTestProcess other ({reel.getFullPathName()}, appEnvironment());
    ASSERT_TRUE (other.isStarted());
    ASSERT_TRUE (
        other.waitForState ([] (const juce::var& s) { return s["alert"].toString() == "Project already open"; })
            .isObject());
    ASSERT_TRUE (shownAt (watch, "Project already open", std::nullopt, true).has_value());
    ASSERT_TRUE (becomesActive (watch, "Project already open"));
    // The keys are the question's once one of its buttons holds them: the accented one,
    // since a button that holds the keys answers Return itself.
    const auto focused = other.waitForState ([] (const juce::var& s) { return s["focus"].toString().isNotEmpty(); });
    ASSERT_TRUE (focused.isObject()) << "no part of the question took the keys";
    EXPECT_EQ (focused["focusedButton"].toString(), "Don't Open");

    screen->display.keys ("Return");
    EXPECT_TRUE (hiddenWithin (watch, "Project already open")) << "the question did not take the key";
    const auto answered =
        other.waitForState ([] (const juce::var& s) { return (bool) s["projectManager"] || (bool) s["mainWindow"]; });
    ASSERT_TRUE (answered.isObject());
    EXPECT_TRUE ((bool) answered["projectManager"]);
    EXPECT_FALSE ((bool) answered["mainWindow"]) << "Return opened the project the other copy holds";
}

// The File manager and the Video window under the main window, which the user
// brought up: their key brings them to the front with the keys; seen, their key
// hides them. The File manager, hidden by its key, shows again with what it
// browsed.
TEST_P (ApplicationUnderWindowManager, AWindowsKeyBringsItUpUnderAnotherWindowAndHidesItOnlyWhenSeen)
{
    const auto elsewhere = home.getChildFile ("Elsewhere/tone.wav");
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
    ASSERT_TRUE (test::writeWavFile (elsewhere, 2, 48000, 48000.0, [] (int, juce::int64) { return 0.0f; }));
    const auto main = openSavedReelUnderWindowManager();
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    auto& display = screen->display;
    const auto fileManagerRoot = [this] { return app->state()["fileManager"]["root"].toString(); };

    struct Keyed
    {
        const char* title;
        const char* key;
    };
    for (const auto& keyed : {Keyed {"File manager", "ctrl+i"}, Keyed {"Video", "ctrl+9"}})
    {
        SCOPED_TRACE (keyed.title);
        display.click (titleBarPoint (*main, scale()));
        ASSERT_TRUE (becomesActive (watch, "Brindlemoor"));
        display.keys (keyed.key);
        const auto shown = shownAt (watch, keyed.title, std::nullopt, true);
        ASSERT_TRUE (shown.has_value());
        ASSERT_TRUE (settled ({keyed.title}));
        if (juce::String (keyed.title) == "File manager")
            ASSERT_EQ (app->command ("import " + elsewhere.getFullPathName()), "ok");

        // The main window, brought up as from a taskbar, covers it.
        ASSERT_TRUE (display.xdotool ({"windowactivate", juce::String (main->id)}));
        ASSERT_TRUE (becomesActive (watch, "Brindlemoor"));
        ASSERT_TRUE (watch.windowManagerCaughtUp());
        ASSERT_FALSE (uncoveredNow (watch, keyed.title, shown->client)) << "the main window does not cover it";

        display.keys (keyed.key);
        EXPECT_TRUE (becomesActive (watch, keyed.title)) << "its key did not bring it up";
        const auto seen = [&] { return uncoveredNow (watch, keyed.title, shown->client); };
        EXPECT_TRUE (apptest::pollUntil (seen, 30s)) << seen().message();
        EXPECT_TRUE (screenCaptured (watch, "brought-up-by-its-key-" +
                                                juce::String (keyed.title).toLowerCase().replace (" ", "-") +
                                                "-at-scale-" + juce::String (scale())));

        // Seen, its key (typed in it) hides it.
        display.keys (keyed.key);
        ASSERT_TRUE (hiddenWithin (watch, keyed.title)) << "its key did not hide it";
        if (juce::String (keyed.title) == "File manager")
        {
            ASSERT_TRUE (becomesActive (watch, "Brindlemoor"));
            display.keys (keyed.key);
            ASSERT_TRUE (shownAt (watch, keyed.title, std::nullopt, true).has_value());
            EXPECT_EQ (fileManagerRoot(), elsewhere.getParentDirectory().getFullPathName())
                << "it did not keep the folder it browsed";
            display.keys (keyed.key);
            ASSERT_TRUE (hiddenWithin (watch, keyed.title));
        }
    }
}

// With the Offline Processor showing, which is kept on top, the windows the program opens
// (User Preferences by its key, the Project Manager from the menu) show over it: what the
// user fills in there is seen.
TEST_P (ApplicationUnderWindowManager, TheWindowsTheProgramOpensShowOverItsWindowsKeptOnTop)
{
    const auto main = openSavedReelUnderWindowManager();
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    auto& display = screen->display;
    display.click (titleBarPoint (*main, scale()));
    display.keys ("ctrl+p");
    ASSERT_TRUE (shownAt (watch, "Offline Processor", std::nullopt, true).has_value());
    ASSERT_TRUE (settled ({"Offline Processor"}));

    // User Preferences by its key, typed in the Offline Processor.
    display.keys ("ctrl+comma");
    const auto preferences = shownAt (watch, "User Preferences", std::nullopt, true);
    ASSERT_TRUE (preferences.has_value());
    ASSERT_TRUE (settled ({"User Preferences"}));
    const auto preferencesSeen = [&] { return uncoveredNow (watch, "User Preferences", preferences->client); };
    EXPECT_TRUE (apptest::pollUntil (preferencesSeen, 30s)) << preferencesSeen().message();
    EXPECT_TRUE (
        screenCaptured (watch, "user-preferences-over-the-offline-processor-at-scale-" + juce::String (scale())));

    // The Project Manager from the main window's menu: its name field and Create button.
    const auto menus = apptest::waitForAll (*app, "MenuBarComponent::AccessibleItemComponent", {}, 2);
    ASSERT_EQ (menus.size(), 2u);
    display.click (menus[0].centre());
    ASSERT_TRUE (apptest::pollUntil ([&] { return ! app->find ("HelperClasses::ItemComponent").empty(); }, 30s));
    display.keys ("Down");
    display.keys ("Return");
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["projectManager"]; }).isObject());
    const auto create = apptest::waitFor (*app, "button", "Create");
    std::optional<Window> manager;
    ASSERT_TRUE (apptest::pollUntil (
        [&]
        {
            manager = watch.find ("Brindlemoor");
            return manager && manager->viewable && framed (*manager) && manager->client.getWidth() == 800 * scale();
        },
        30s))
        << "the project manager did not show";
    ASSERT_TRUE (settled ({"Brindlemoor"}));
    std::optional<apptest::ShownComponent> nameField;
    for (const auto& editor : app->find ("editor"))
        if ((manager->client / scale()).contains (editor.bounds) && ! nameField)
            nameField = editor;
    ASSERT_TRUE (nameField.has_value()) << "no name field in the project manager";
    for (const auto& part : {*nameField, create})
    {
        SCOPED_TRACE (part.type + " " + part.text);
        const auto seen = [&] { return uncovered (watch, *manager, "Brindlemoor", middleOf (part.bounds * scale())); };
        EXPECT_TRUE (apptest::pollUntil (seen, 30s)) << seen().message();
    }
    EXPECT_TRUE (
        screenCaptured (watch, "project-manager-over-the-offline-processor-at-scale-" + juce::String (scale())));
}

// "Unsaved changes" shows over the Offline Processor and stays there, whichever of the
// program's windows the user brings to the front, until it is answered.
TEST_P (ApplicationUnderWindowManager, AQuestionStaysOverTheWindowsKeptOnTopUntilItIsAnswered)
{
    const auto main = openSavedReelUnderWindowManager();
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    auto& display = screen->display;
    display.click (titleBarPoint (*main, scale()));
    display.keys ("ctrl+shift+n");
    apptest::waitFor (*app, "CreateNewTrackCallOut");
    display.click (apptest::waitFor (*app, "button", "OK").centre());
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["unsaved"]; }).isObject());
    display.keys ("ctrl+p");
    const auto processor = shownAt (watch, "Offline Processor", std::nullopt, true);
    ASSERT_TRUE (processor.has_value());
    ASSERT_TRUE (settled ({"Offline Processor"}));

    display.click (titleBarPoint (*main, scale()));
    ASSERT_TRUE (becomesActive (watch, "Brindlemoor"));
    display.keys ("ctrl+q");
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["question"]; }).isObject());
    const auto question = shownAt (watch, "Unsaved changes", std::nullopt, true);
    ASSERT_TRUE (question.has_value());
    EXPECT_TRUE (framedWithATitleBar (*question)) << "the question has no title bar";
    ASSERT_TRUE (processor->outer.intersects (question->client)) << "the two do not meet: nothing to see";
    ASSERT_TRUE (watch.windowManagerCaughtUp());
    app->runPostedMessages();
    EXPECT_TRUE (uncovered (watch, *question, "Unsaved changes", question->client));

    // The Offline Processor, brought to the front by its title bar, and then the main window.
    for (const auto& [what, at] : {std::pair {"Offline Processor", titleBarMiddle (*processor, scale())},
                                   std::pair {"Brindlemoor", titleBarPoint (*main, scale())}})
    {
        SCOPED_TRACE (what);
        display.click (at);
        ASSERT_TRUE (watch.windowManagerCaughtUp());
        app->runPostedMessages();
        ASSERT_TRUE (watch.windowManagerCaughtUp());
        EXPECT_TRUE (uncovered (watch, *question, "Unsaved changes", question->client));
    }
    EXPECT_TRUE (
        screenCaptured (watch, "unsaved-changes-over-the-offline-processor-at-scale-" + juce::String (scale())));

    // Answered (Cancel), it goes; the project stays.
    display.click (apptest::waitFor (*app, "button", "Cancel").centre());
    ASSERT_TRUE (hiddenWithin (watch, "Unsaved changes"));
    EXPECT_TRUE ((bool) app->state()["mainWindow"]);
}

// A message of the main window that the Offline Processor would cover shows lifted over it,
// and takes the keys: as it shows while the processor holds them ("k", which the processor
// hands on to the main window, says why nothing was imported), and again when the user goes
// to the processor while it shows. Escape closes it either way.
TEST_P (ApplicationUnderWindowManager, ACallOutLiftedOverAWindowKeptOnTopTakesTheKeys)
{
    const auto main = openSavedReelUnderWindowManager();
    if (IsSkipped())
        return;
    ASSERT_TRUE (main.has_value());
    auto& watch = screen->watch;
    auto& display = screen->display;
    display.click (titleBarPoint (*main, scale()));
    display.keys ("ctrl+p");
    const auto processor = shownAt (watch, "Offline Processor", std::nullopt, true);
    ASSERT_TRUE (processor.has_value());
    ASSERT_TRUE (settled ({"Offline Processor"}));

    for (const auto* keysIn : {"Offline Processor", "Brindlemoor"})
    {
        SCOPED_TRACE (keysIn);
        const bool fromTheProcessor = juce::String (keysIn) == "Offline Processor";
        display.click (fromTheProcessor ? titleBarMiddle (*processor, scale()) : titleBarPoint (*main, scale()));
        ASSERT_TRUE (becomesActive (watch, keysIn));
        display.keys ("k");
        ASSERT_TRUE (
            app->waitForState ([] (const juce::var& s) { return callOutTitle (s) == "Import clip"; }).isObject());
        const auto message = apptest::waitFor (*app, "MessageCallOut");
        const auto seen = [&] { return messageSeen (watch, "Import clip", message.bounds * scale()); };
        ASSERT_TRUE (apptest::pollUntil (seen, 30s)) << seen().message();
        if (! fromTheProcessor)
        {
            // The user goes to the processor, by its title bar.
            display.click (titleBarMiddle (*processor, scale()));
            ASSERT_TRUE (watch.windowManagerCaughtUp());
            ASSERT_TRUE (apptest::pollUntil (seen, 30s)) << seen().message();
        }
        app->runPostedMessages();
        display.keys ("Escape");
        EXPECT_TRUE (app->waitForState ([] (const juce::var& s) { return callOutTitle (s).isEmpty(); }, 30s).isObject())
            << "Escape did not close the message";
    }
}
} // namespace applicationwindowmanagertest
