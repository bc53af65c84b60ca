#include "AppUnderTestProcess.h"
#include "AppTestProjects.h"
#include "OwnDisplay.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// What a test that drives the application as a child gets when the child stops answering:
// where each of its threads is.

namespace appundertestprocesstest
{
using namespace std::chrono_literals;

// The application with a plug-in's library loaded (as any project's main window loads the
// plug-ins it finds), which the loader knows by a descriptor's name.
TEST (ApplicationUnderTestThreads, EachThreadsStackIsPrintedWithAPluginLoaded)
{
    apptest::OwnDisplay display (1);
    if (display.getProblem().isNotEmpty())
        GTEST_SKIP() << display.getProblem();
    const test::TemporaryFolder home;
    const auto bundle = test::getTestPluginBundle();
    ASSERT_TRUE (bundle.copyDirectoryTo (home.getChildFile (".vst3").getChildFile (bundle.getFileName())));
    const auto project =
        apptest::bmkCopyOf (apptest::saveProjectWithTrack (home.getChildFile ("Documents/Reel"), "Dialogue"), "Reel");
    ASSERT_TRUE (project.existsAsFile());

    auto variables = apptest::testAudioEnvironment();
    variables["HOME"] = home.getFolder().getFullPathName();
    variables["XDG_CONFIG_HOME"] = home.getChildFile (".config").getFullPathName();
    for (const auto& [name, value] : display.environment())
        variables[name] = value;
    apptest::AppUnderTestProcess app ({project.getFullPathName()}, variables);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["mainWindow"]; }).isObject());
    const auto maps = juce::File ("/proc/" + juce::String (app.getPid()) + "/maps");
    ASSERT_TRUE (apptest::pollUntil (
        [&] { return maps.loadFileAsString().contains (home.getChildFile (".vst3").getFullPathName()); }, 90s))
        << "the test plug-in's library was never loaded";

    ::testing::internal::CaptureStderr();
    const auto printed = test::printEveryThreadsStackOf (app.getPid());
    const juce::String stacks (::testing::internal::GetCapturedStderr());
    EXPECT_TRUE (printed) << stacks;
    EXPECT_TRUE (stacks.contains ("juce::MessageManager::runDispatchLoop")) << "no message thread in:\n" << stacks;

    EXPECT_EQ (app.command ("quit"), "ok");
    EXPECT_EQ (app.waitForExit(), 0);
}
} // namespace appundertestprocesstest
