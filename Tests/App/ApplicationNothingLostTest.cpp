#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// Work is never lost without a word, checked in the program's own windows with real keys and
// the real pointer (xdotool): a save another instance refuses says so on screen, a quit right
// after a track is added asks first, and a save with no project open writes nothing and says
// so. The pointer and the keyboard focus are one per display: this suite runs alone.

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

TEST_F (ApplicationNothingLost, ASaveAnotherInstanceRefusesShowsWhyAndKeepsTheChanges)
{
    const auto manifest = apptest::saveProjectWithTrack (home.getChildFile ("Documents/Shared"), "Alpha");
    ASSERT_TRUE (manifest.existsAsFile());
    const auto bmk = apptest::bmkCopyOf (manifest, "Shared");

    // Both open the project; the second window lies over the first.
    apptest::AppUnderTestProcess second ({bmk.getFullPathName()}, deviceless());
    openedWith (second, "No audio device");
    auto first = std::make_unique<apptest::AppUnderTestProcess> (juce::StringArray {bmk.getFullPathName()}, deviceless());
    openedWith (*first, "No audio device");

    // The one on top adds a track, saves and quits.
    focus (*first);
    addTrack (*first);
    apptest::pressKeys ("ctrl+s");
    ASSERT_TRUE (first->waitForState ([] (const juce::var& s) { return ! (bool) s["unsaved"]; }).isObject());
    apptest::pressKeys ("ctrl+q");
    EXPECT_EQ (first->waitForExit(), 0);
    first.reset();

    // The other, still holding the project as it opened it, adds a track and saves: refused,
    // and said on screen; the change stays unsaved.
    focus (second);
    addTrack (second);
    apptest::pressKeys ("ctrl+s");
    const auto state = second.waitForState ([] (const juce::var& s) { return s.hasProperty ("callOut"); });
    ASSERT_TRUE (state.isObject()) << "the refused save said nothing";
    EXPECT_EQ (state["callOut"]["title"].toString(), "Could not save project");
    EXPECT_EQ (state["callOut"]["message"].toString(), "The project was changed by another program since it was opened");
    EXPECT_TRUE ((bool) state["unsaved"]);
    EXPECT_EQ (apptest::screenshot (second, "save-refused-by-another-instance"), "ok");

    apptest::click (apptest::waitFor (second, "button", "OK").centre());
    ASSERT_TRUE (second.waitForState ([] (const juce::var& s) { return ! s.hasProperty ("callOut"); }).isObject());
    quitWithoutSaving (second);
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
