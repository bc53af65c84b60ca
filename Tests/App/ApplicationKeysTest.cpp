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

    // The main window shows and takes the focus; until it has it, a key goes nowhere, so the
    // keys are typed again until the process ends. Escape first: with no audio device the
    // window opens with a message that keeps the keys until it is closed.
    test::runXdotool ({"search", "--sync", "--onlyvisible", "--name", "^Brindlemoor$"});
    int exitCode = -1;
    for (int attempt = 0; attempt < 60 && exitCode == -1; ++attempt)
    {
        test::runXdotool ({"key", "--clearmodifiers", "Escape", "ctrl+q"});
        exitCode = app.waitForExit (std::chrono::seconds (1));
    }
    EXPECT_EQ (exitCode, 0);
}
} // namespace
