#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "ScreenWatch_linux.h"
#include "Platform/DurableFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// Work is never lost without a word, checked in the program's own windows with real keys and
// the real pointer (xdotool): a second copy opening a project is told first and cannot save
// over the first copy's work, a quit right after a track is added asks first, and a save with
// no project open writes nothing and says so. The pointer and the keyboard focus are one per
// display: this suite runs alone.

namespace
{
class ApplicationNothingLost : public apptest::RunningApplicationTest
{
protected:
    /** Without a device: two instances of one project each open their window, and nothing
        here plays. */
    std::map<juce::String, juce::String> deviceless() const
    {
        auto variables = environment();
        variables["BRINDLEMOOR_AUDIO_DEVICE_TYPE"] = "none";
        return variables;
    }

    static int trackCount (const juce::var& state)
    {
        auto* tracks = state["tracks"].getArray();
        return tracks != nullptr ? tracks->size() : 0;
    }

    /** Waits for the main window, then dismisses the call-out with that title it opens with. */
    static juce::var openedWith (apptest::AppUnderTestProcess& app, const juce::String& alertTitle)
    {
        const auto state = app.waitForState ([&alertTitle] (const juce::var& s)
                                             { return s["callOut"]["title"].toString() == alertTitle; });
        EXPECT_TRUE (state.isObject()) << "no \"" << alertTitle << "\" call-out";
        apptest::click (apptest::waitFor (app, "button", "OK").centre());
        // The next call-out, if one waits, shows at once.
        const auto after = app.waitForState ([&alertTitle] (const juce::var& s)
                                             { return s["callOut"]["title"].toString() != alertTitle; });
        EXPECT_TRUE (after.isObject()) << "\"" << alertTitle << "\" stayed";
        return after;
    }

    /** The window takes the keys: a click on its header bar, as a person's would. */
    static void focus (apptest::AppUnderTestProcess& app)
    {
        apptest::click (apptest::headerTitlePoint (apptest::waitFor (app, "Header").bounds));
    }

    /** Brings the copy's main window above the other copy's, as a click on it would with a
        window manager: without one, the window that opened last covers it. */
    static void raise (apptest::AppUnderTestProcess& app)
    {
        test::runXdotool ({"search", "--onlyvisible", "--pid", juce::String (app.getPid()), "--name", "^Brindlemoor$",
                           "windowraise"});
    }

    /** Adds a track through the create-tracks call-out (Ctrl+Shift+N, OK). */
    static void addTrack (apptest::AppUnderTestProcess& app)
    {
        const auto before = trackCount (app.state());
        apptest::pressKeys ("ctrl+shift+n");
        apptest::waitFor (app, "CreateNewTrackCallOut");
        apptest::click (apptest::waitFor (app, "button", "OK").centre());
        ASSERT_TRUE (app.waitForState ([before] (const juce::var& s) { return trackCount (s) > before; }).isObject())
            << "no track was added";
    }

    /** Ctrl+Q with unsaved changes: the question, answered "Don't Save"; the process ends. */
    static void quitWithoutSaving (apptest::AppUnderTestProcess& app)
    {
        apptest::pressKeys ("ctrl+q");
        ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["question"]; }).isObject());
        apptest::click (apptest::waitFor (app, "button", "Don't Save").centre());
        EXPECT_EQ (app.waitForExit(), 0);
    }
};

// Two copies of the program on one project: the second is told, on screen and before any
// window of the project shows, that the first has it open. Opened anyway, it cannot save over
// the first copy's work, which the first copy saves as usual. Once the first copy is killed,
// nothing of it stands in the way: a fresh copy opens the project without a word.
TEST_F (ApplicationNothingLost, ASecondCopyIsToldTheProjectIsOpenBeforeItsUserWorksThere)
{
    const auto manifest = apptest::saveProjectWithTrack (home.getChildFile ("Documents/Shared"), "Alpha");
    ASSERT_TRUE (manifest.existsAsFile());
    const auto bmk = apptest::bmkCopyOf (manifest, "Shared");
    apptest::ScreenWatch screen (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}));
    ASSERT_TRUE (screen.getProblem().isEmpty()) << screen.getProblem();

    auto first = std::make_unique<apptest::AppUnderTestProcess> (juce::StringArray {bmk.getFullPathName()}, deviceless());
    openedWith (*first, "No audio device");

    apptest::AppUnderTestProcess second ({bmk.getFullPathName()}, deviceless());
    const auto asked = second.waitForState ([] (const juce::var& s)
                                            { return (bool) s["mainWindow"] || s["alert"].toString().isNotEmpty(); });
    ASSERT_TRUE (asked.isObject()) << "the second copy showed nothing";
    ASSERT_EQ (asked["alert"].toString(), juce::String ("Project already open")) << "it opened the project without a word";
    EXPECT_FALSE ((bool) asked["mainWindow"]) << "the project's window came before the question";
    EXPECT_FALSE ((bool) asked["projectManager"]);
    apptest::waitFor (second, "button", "Don't Open");
    const auto openAnyway = apptest::waitFor (second, "button", "Open Anyway");
    EXPECT_TRUE (apptest::pollUntil (
        [&screen]
        {
            const auto window = screen.find ("Project already open");
            return window.has_value() && window->viewable;
        },
        std::chrono::seconds (30)))
        << "the X server never showed the question";
    EXPECT_EQ (apptest::screenshot (second, "project-open-in-another-copy"), "ok");

    // Opened anyway: its save is refused and says why; its changes stay unsaved.
    apptest::click (openAnyway.centre());
    openedWith (second, "No audio device");
    focus (second);
    addTrack (second);
    apptest::pressKeys ("ctrl+s");
    const auto refused = second.waitForState ([] (const juce::var& s) { return s.hasProperty ("callOut"); });
    ASSERT_TRUE (refused.isObject()) << "the refused save said nothing";
    EXPECT_EQ (refused["callOut"]["title"].toString(), "Could not save project");
    EXPECT_EQ (refused["callOut"]["message"].toString(),
               juce::String ("The project is open in another copy of Brindlemoor. While it is open there, only that copy "
                             "can save it. Nothing was saved here: close the project in the other copy, then save "
                             "again."));
    EXPECT_TRUE ((bool) refused["unsaved"]);
    EXPECT_EQ (apptest::screenshot (second, "save-refused-project-open-in-another-copy"), "ok");
    apptest::click (apptest::waitFor (second, "button", "OK").centre());
    ASSERT_TRUE (second.waitForState ([] (const juce::var& s) { return ! s.hasProperty ("callOut"); }).isObject());
    quitWithoutSaving (second);

    // The first copy's work is saved as usual.
    focus (*first);
    addTrack (*first);
    apptest::pressKeys ("ctrl+s");
    const auto saved = first->waitForState ([] (const juce::var& s) { return ! (bool) s["unsaved"]; });
    ASSERT_TRUE (saved.isObject()) << "the first copy's save failed";

    // The first copy dies: a fresh copy opens the project, with the first copy's track, and
    // asks nothing.
    ASSERT_TRUE (first->kill());
    first.reset();
    apptest::AppUnderTestProcess third ({bmk.getFullPathName()}, deviceless());
    const auto opened = third.waitForState ([] (const juce::var& s)
                                            { return (bool) s["mainWindow"] || s["alert"].toString().isNotEmpty(); });
    ASSERT_TRUE (opened.isObject()) << "the fresh copy showed nothing";
    EXPECT_TRUE ((bool) opened["mainWindow"]);
    EXPECT_EQ (opened["alert"].toString(), juce::String());
    EXPECT_EQ (trackCount (openedWith (third, "No audio device")), trackCount (saved));
    EXPECT_EQ (third.command ("quit"), "ok");
    EXPECT_EQ (third.waitForExit(), 0);
}

// A copy opened anyway keeps its work once the first copy has saved and quit: its save, which
// would overwrite that save without a word, asks instead whether to replace it, and so does
// the save the quit asks for. "Cancel" keeps the work unsaved and the project free for any copy;
// "Replace" saves it, and what the project holds in the end is the second copy's work.
TEST_F (ApplicationNothingLost, ACopyOpenedAnywayKeepsItsWorkAfterTheOtherCopySavedAndQuit)
{
    const auto manifest = apptest::saveProjectWithTrack (home.getChildFile ("Documents/Shared"), "Alpha");
    ASSERT_TRUE (manifest.existsAsFile());
    const auto bmk = apptest::bmkCopyOf (manifest, "Shared");
    const auto lockFile = manifest.getSiblingFile (".bm/open.lock");
    const auto heldByACopy = [&lockFile]
    {
        platform::ExclusiveFileLock probe;
        return probe.tryAcquire (lockFile) == platform::ExclusiveFileLock::Attempt::heldElsewhere;
    };

    apptest::AppUnderTestProcess first ({bmk.getFullPathName()}, deviceless());
    openedWith (first, "No audio device");
    apptest::AppUnderTestProcess second ({bmk.getFullPathName()}, deviceless());
    apptest::click (apptest::waitFor (second, "button", "Open Anyway").centre());
    openedWith (second, "No audio device");
    focus (second);
    addTrack (second);
    addTrack (second); // two, where the first copy adds one: the project tells whose work it holds
    const auto secondTracks = trackCount (second.state());

    // While the first copy has the project open, a save here is refused and says what to do.
    apptest::pressKeys ("ctrl+s");
    const auto refused = second.waitForState ([] (const juce::var& s) { return s.hasProperty ("callOut"); });
    ASSERT_TRUE (refused.isObject()) << "the refused save said nothing";
    EXPECT_EQ (refused["callOut"]["message"].toString(),
               "The project is open in another copy of Brindlemoor. While it is open there, only that copy can save "
               "it. Nothing was saved here: close the project in the other copy, then save again.");
    apptest::click (apptest::waitFor (second, "button", "OK").centre());
    ASSERT_TRUE (second.waitForState ([] (const juce::var& s) { return ! s.hasProperty ("callOut"); }).isObject());

    // The first copy saves its own work and quits.
    raise (first);
    focus (first);
    addTrack (first);
    apptest::pressKeys ("ctrl+s");
    ASSERT_TRUE (first.waitForState ([] (const juce::var& s) { return ! (bool) s["unsaved"]; }).isObject())
        << "the first copy's save failed";
    apptest::pressKeys ("ctrl+q");
    ASSERT_EQ (first.waitForExit(), 0);
    ASSERT_FALSE (heldByACopy());

    const juce::String title ("Project saved elsewhere");
    const auto message = "Another copy of Brindlemoor, or another program, saved this project after this window opened "
                         "it or last saved it:\n"
                         + manifest.getParentDirectory().getParentDirectory().getFullPathName()
                         + "\n\n\"Replace\" saves the work of this window over that save, which is then lost. "
                           "\"Cancel\" saves nothing: the work stays here, unsaved.";
    const auto asksToReplace = [&] (const char* screenshot)
    {
        const auto asked = second.waitForState ([&title] (const juce::var& s)
                                                { return s["callOut"]["title"].toString() == title; });
        ASSERT_TRUE (asked.isObject()) << "the save did not ask to replace the other copy's save";
        EXPECT_EQ (asked["callOut"]["message"].toString(), message);
        apptest::waitFor (second, "button", "Cancel");
        apptest::waitFor (second, "button", "Replace");
        EXPECT_EQ (apptest::screenshot (second, screenshot), "ok");
    };

    // Ctrl+S: Cancel keeps the work unsaved, and the project free for the next copy.
    focus (second);
    apptest::pressKeys ("ctrl+s");
    asksToReplace ("replace-other-copys-save");
    apptest::click (apptest::waitFor (second, "button", "Cancel").centre());
    const auto kept = second.waitForState ([] (const juce::var& s) { return ! s.hasProperty ("callOut"); });
    ASSERT_TRUE (kept.isObject());
    EXPECT_TRUE ((bool) kept["unsaved"]);
    EXPECT_EQ (trackCount (kept), secondTracks);
    EXPECT_FALSE (heldByACopy()) << "a refused save took the project";

    // Quitting: "Unsaved changes", "Save", the same question; "Replace" saves, then quits.
    focus (second);
    apptest::pressKeys ("ctrl+q");
    ASSERT_TRUE (second.waitForState ([] (const juce::var& s) { return (bool) s["question"]; }).isObject());
    apptest::click (apptest::waitFor (second, "button", "Save").centre());
    asksToReplace ("replace-other-copys-save-at-quit");
    apptest::click (apptest::waitFor (second, "button", "Replace").centre());
    EXPECT_EQ (second.waitForExit(), 0) << "the quit did not go on once the work was saved";

    // The project holds the second copy's work, and opens without a question.
    apptest::AppUnderTestProcess third ({bmk.getFullPathName()}, deviceless());
    const auto opened = third.waitForState ([] (const juce::var& s)
                                            { return (bool) s["mainWindow"] || s["alert"].toString().isNotEmpty(); });
    ASSERT_TRUE (opened.isObject());
    EXPECT_EQ (opened["alert"].toString(), juce::String());
    EXPECT_EQ (trackCount (openedWith (third, "No audio device")), secondTracks);
    EXPECT_EQ (third.command ("quit"), "ok");
    EXPECT_EQ (third.waitForExit(), 0);
}

TEST_F (ApplicationNothingLost, QuittingRightAfterATrackIsAddedAsksFirst)
{
    const auto manifest = apptest::saveProjectWithTrack (home.getChildFile ("Documents/Reel"), "Alpha");
    ASSERT_TRUE (manifest.existsAsFile());
    apptest::AppUnderTestProcess app ({apptest::bmkCopyOf (manifest, "Reel").getFullPathName()}, environment());
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["mainWindow"]; }).isObject());
    focus (app);

    addTrack (app);
    apptest::pressKeys ("ctrl+q");
    const auto asked = app.waitForState ([] (const juce::var& s) { return (bool) s["question"]; });
    ASSERT_TRUE (asked.isObject()) << "the program quit without asking";
    EXPECT_EQ (apptest::screenshot (app, "quit-after-track-add-asks"), "ok");

    // Cancel keeps it running with the track; the next quit asks again.
    apptest::click (apptest::waitFor (app, "button", "Cancel").centre());
    const auto kept = app.waitForState ([] (const juce::var& s) { return ! (bool) s["question"]; });
    ASSERT_TRUE (kept.isObject());
    EXPECT_EQ (trackCount (kept), trackCount (asked));
    EXPECT_TRUE ((bool) kept["unsaved"]);
    // Without a window manager nothing hands the keyboard back to the main window once the
    // question has gone: a click does.
    focus (app);
    quitWithoutSaving (app);
}

TEST_F (ApplicationNothingLost, SaveWithNoProjectOpenWritesNothingAndSaysSo)
{
    // A project that cannot be opened: the window starts empty, with no project.
    const auto manifest = apptest::saveProjectWithTrack (home.getChildFile ("Documents/Broken"), "Alpha");
    ASSERT_TRUE (manifest.getSiblingFile ("session_core.bmjson").replaceWithText ("{\"schemaVersion\": 2}"));
    const auto workingDirectory = home.getChildFile ("Elsewhere");
    ASSERT_TRUE (workingDirectory.createDirectory().wasOk());

    std::unique_ptr<apptest::AppUnderTestProcess> app;
    {
        // The program runs in a folder of its own, which must stay empty.
        const test::ScopedWorkingDirectory cwd (workingDirectory);
        app = std::make_unique<apptest::AppUnderTestProcess> (
            juce::StringArray {apptest::bmkCopyOf (manifest, "Broken").getFullPathName()}, deviceless());
    }
    openedWith (*app, "Could not open project");
    // Without a device the window told of that too.
    openedWith (*app, "No audio device");
    focus (*app);

    addTrack (*app);
    apptest::pressKeys ("ctrl+s");
    const auto state = app->waitForState ([] (const juce::var& s) { return s.hasProperty ("callOut"); });
    ASSERT_TRUE (state.isObject()) << "the save said nothing";
    EXPECT_EQ (state["callOut"]["title"].toString(), "Could not save project");
    EXPECT_EQ (state["callOut"]["message"].toString(),
               "No project is open, so there is nowhere to save. Create or open a project in the Project Manager first.");
    EXPECT_TRUE ((bool) state["unsaved"]);
    EXPECT_EQ (apptest::screenshot (*app, "save-without-project"), "ok");
    EXPECT_EQ (workingDirectory.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << "something was written into the working directory";

    apptest::click (apptest::waitFor (*app, "button", "OK").centre());
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return ! s.hasProperty ("callOut"); }).isObject());
    quitWithoutSaving (*app);
}
} // namespace
