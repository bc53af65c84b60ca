#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "OwnDisplay.h"
#include "ScreenWatch_linux.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    explicit Screen (int scale) : display (scale), watch (display.environment().at ("DISPLAY")) {}

    apptest::OwnDisplay display;
    apptest::ScreenWatch watch;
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

class ApplicationUnderWindowManager : public ::testing::TestWithParam<int>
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

    /** A new display, with the X server's watch over it, for the next application; empty
        when the display cannot run, with the reason. */
    juce::String newScreen()
    {
        app.reset();
        screen.reset();
        screen = std::make_unique<Screen> (scale());
        if (screen->display.getProblem().isNotEmpty())
            return screen->display.getProblem();
        return screen->watch.getProblem();
    }

    int scale() const { return GetParam(); }

    /** The application on the display, in this test's home, with no audio device. */
    void start (const juce::StringArray& arguments = {})
    {
        auto variables = apptest::testAudioEnvironment();
        variables["HOME"] = home.getFolder().getFullPathName();
        variables["XDG_CONFIG_HOME"] = home.getChildFile (".config").getFullPathName();
        for (const auto& [name, value] : screen->display.environment())
            variables[name] = value;
        app = std::make_unique<apptest::AppUnderTestProcess> (arguments, variables);
        ASSERT_TRUE (app->isStarted());
    }

    /** The window of that name once the X server shows it, at that size (physical pixels)
        when one is given, framed by the window manager when asked; polled, 30 s at most.
        Empty otherwise. */
    static std::optional<Window> shownAt (apptest::ScreenWatch& watch, const juce::String& name,
                                          std::optional<juce::Point<int>> size, bool inFrame = false)
    {
        std::optional<Window> window;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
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

    test::TemporaryFolder home;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<apptest::AppUnderTestProcess> app;
};

//==============================================================================
TEST_P (ApplicationUnderWindowManager, TheProjectManagerShowsOnceAtItsSizeInTheMiddleWhateverTheWindowManagersTiming)
{
    enum class Start
    {
        before, ///< the window manager has taken the screen when the program starts
        with,   ///< both start at once: the window manager takes the screen while windows open
        after   ///< the window manager starts once the window shows, and frames it then
    };
    const std::vector<std::pair<const char*, Start>> cases {{"window manager first", Start::before},
                                                            {"window manager and program at once", Start::with},
                                                            {"window manager after the window", Start::after}};
    const juce::Point<int> size (800 * scale(), 500 * scale());

    for (const auto& [what, when] : cases)
    {
        SCOPED_TRACE (what);
        if (const auto problem = newScreen(); problem.isNotEmpty())
            GTEST_SKIP() << problem;
        auto& watch = screen->watch;

        if (when == Start::before)
            ASSERT_EQ (screen->display.startWindowManager(), "");
        start();
        if (when == Start::with)
            ASSERT_EQ (screen->display.startWindowManager(), "");
        if (when == Start::after)
        {
            ASSERT_TRUE (shownAt (watch, "Brindlemoor", size).has_value());
            ASSERT_EQ (screen->display.startWindowManager(), "");
        }

        const auto window = shownAt (watch, "Brindlemoor", size, true);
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

    // The main window fills the work area (this window manager's is the whole screen); the
    // windows the project builds hidden stay unmapped.
    const auto area = watch.getScreen();
    const auto main = shownAt (watch, "Brindlemoor", juce::Point<int> (area.getWidth(), area.getHeight()), true);
    ASSERT_TRUE (main.has_value());
    const auto callOutTitle = [] (const juce::var& s) { return s["callOut"]["title"].toString(); };
    ASSERT_TRUE (
        app->waitForState ([&] (const juce::var& s) { return callOutTitle (s) == "No audio device"; }).isObject());
    EXPECT_TRUE (mappedOnlyAtItsSize (watch.takeMapped(), *main));
    EXPECT_TRUE (centredOn (*main, area));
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
        EXPECT_TRUE (mappedOnlyAtItsSize (watch.takeMapped(), *window));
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

INSTANTIATE_TEST_SUITE_P (Scale, ApplicationUnderWindowManager, ::testing::Values (1, 2),
                          [] (const ::testing::TestParamInfo<int>& info) { return "x" + std::to_string (info.param); });
} // namespace applicationwindowmanagertest
