/*
 * Starts the application once for each row of a table and checks which window comes up first. The
 * fixture saves two projects with differently named tracks, so a track name in the reported state
 * tells which project was opened. Arguments and environment go in at the process's start; state
 * and commands then pass through the running process, and its exit code is checked last.
 */
#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// Start-up decides between opening a project and showing the project manager from the
// command line and PROJECT_PATH: each case starts the application as a process of its own,
// reads what it shows through its test hook and lets it end by itself (the quit path, or the
// project manager's close button).

namespace
{
// A state without a track array gives an empty list, so a check for a name fails as an ordinary
// expectation.
juce::StringArray trackNames (const juce::var& state)
{
    juce::StringArray names;
    if (auto* tracks = state["tracks"].getArray())
        for (auto& track : *tracks)
            names.add (track["name"].toString());
    return names;
}

class ApplicationStartup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here returns before any project is saved, and the test body does not run.
        if (const auto missing = apptest::missingDisplayOrTools(); missing.isNotEmpty())
            GTEST_SKIP() << missing;
        manifestA = apptest::saveProjectWithTrack (folder.getChildFile ("Project A"), "Alpha");
        manifestB = apptest::saveProjectWithTrack (folder.getChildFile ("Project B"), "Bravo");
        ASSERT_TRUE (manifestA.existsAsFile() && manifestB.existsAsFile());
        bmkA = apptest::bmkCopyOf (manifestA, "Project A");
        ASSERT_TRUE (bmkA.existsAsFile());
    }

    test::TemporaryFolder folder;
    juce::File manifestA, manifestB, bmkA;
};

TEST_F (ApplicationStartup, OpensTheNamedProjectOrShowsTheProjectManagerAndEndsByItself)
{
    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        juce::String projectPath;
        juce::String expectedTrack; // empty: the project manager shows and no project opens
    };
    const auto missing = folder.getChildFile ("missing.bmk").getFullPathName();
    // The quoted row also sets PROJECT_PATH to project B: seeing Alpha, not Bravo, shows that the
    // command line wins. In the next row the named file does not exist, so Bravo shows the
    // fallback.
    const std::vector<Case> cases {
        {"a .bmk file on the command line", {bmkA.getFullPathName()}, {}, "Alpha"},
        {"a quoted .bmk path with a space",
         {"\"" + bmkA.getFullPathName() + "\""},
         manifestB.getFullPathName(),
         "Alpha"},
        {"a missing file, then PROJECT_PATH of any extension", {missing}, manifestB.getFullPathName(), "Bravo"},
        {"a manifest on the command line is not a .bmk file", {manifestA.getFullPathName()}, {}, {}},
        {"a folder on the command line", {folder.getFolder().getFullPathName()}, {}, {}},
        {"PROJECT_PATH naming a folder", {}, folder.getChildFile ("Project B").getFullPathName(), {}},
        {"neither", {}, {}, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto environment = apptest::testAudioEnvironment();
        environment["PROJECT_PATH"] = c.projectPath;
        apptest::AppUnderTestProcess app (c.arguments, environment);
        ASSERT_TRUE (app.isStarted());

        const auto opens = c.expectedTrack.isNotEmpty();
        // Waits only for the window this row expects. Its absent counterpart is checked below in
        // the same snapshot.
        const auto state = app.waitForState ([opens] (const juce::var& s)
                                             { return opens ? (bool) s["mainWindow"] : (bool) s["projectManager"]; });
        // A fatal failure leaves the whole test, so the rows after this one do not run; the EXPECT
        // checks below let them go on.
        ASSERT_TRUE (state.isObject()) << "the application never showed its first window";

        if (opens)
        {
            EXPECT_FALSE ((bool) state["projectManager"]);
            EXPECT_TRUE ((bool) state["menuBar"]);
            EXPECT_TRUE (trackNames (state).contains (c.expectedTrack)) << juce::JSON::toString (state);
            EXPECT_EQ (app.command ("quit"), "ok");
        }
        else
        {
            EXPECT_FALSE ((bool) state["mainWindow"]);
            EXPECT_EQ (app.command ("close-project-manager"), "ok");
        }
        EXPECT_EQ (app.waitForExit(), 0) << "the application did not end by itself, or failed";
    }
}
} // namespace
