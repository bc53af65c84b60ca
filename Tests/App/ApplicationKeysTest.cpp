#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The program itself, as scripts/run starts it: a project named by PROJECT_PATH opens in its
// window, and Ctrl+Q typed there quits (Xvfb has no window manager to close windows with).
// Real keys need the display's keyboard focus: this suite runs alone.

namespace
{
TEST (ApplicationKeys, TheProgramOpensTheProjectAndCtrlQQuitsIt)
{
    if (const auto missing = apptest::missingDisplayOrTools(); missing.isNotEmpty())
        GTEST_SKIP() << missing;
    test::TemporaryFolder folder;
    const auto manifest = apptest::saveProjectWithTrack (folder.getChildFile ("Keys"), "Alpha");
    ASSERT_TRUE (manifest.existsAsFile());

    auto environment = apptest::testAudioEnvironment();
    environment["PROJECT_PATH"] = manifest.getFullPathName();
    apptest::AppUnderTestProcess app ({}, environment, BRINDLEMOOR_APP);
    ASSERT_TRUE (app.isStarted());

    // The main window shows, takes the focus, and the key reaches it.
    test::runXdotool ({"search", "--sync", "--onlyvisible", "--name", "^Brindlemoor$", "windowfocus", "--sync", "key",
                       "--clearmodifiers", "ctrl+q"});
    EXPECT_EQ (app.waitForExit (std::chrono::seconds (60)), 0);
}
} // namespace
