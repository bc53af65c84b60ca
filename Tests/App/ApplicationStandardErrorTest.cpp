#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "OwnDisplay.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// A plain run as a user's: the application started as its own process on an X server of the
// test's own and the test run's audio device, a project created, two clips laid and played,
// with no DEBUG_* switch. Its standard error holds only what a user should read, and nothing
// is expected here.

namespace applicationstandarderrortest
{
using Shown = apptest::ShownComponent;
using namespace std::chrono_literals;

using apptest::clipsOf;

TEST (ApplicationStandardError, APlainRunWritesNothingAUserNeedNotRead)
{
    if (juce::SystemStats::getEnvironmentVariable ("BRINDLEMOOR_TEST_JACK_SERVER", {}).isEmpty())
        GTEST_SKIP() << "needs the test run's JACK server (scripts/test starts it)";
    apptest::OwnDisplay display (1);
    if (display.getProblem().isNotEmpty())
        GTEST_SKIP() << display.getProblem();
    test::TemporaryFolder home, media;
    ASSERT_TRUE (home.getChildFile ("Documents").createDirectory());
    const auto wav = media.getChildFile ("tone.wav");
    ASSERT_TRUE (test::writeWavFile (wav, 2, 3 * 48000, 48000.0,
                                     [] (int channel, juce::int64 i) { return 0.2f * std::sin ((float) i * (channel + 1) * 0.02f); }));

    auto variables = apptest::testAudioEnvironment();
    variables["HOME"] = home.getFolder().getFullPathName();
    variables["XDG_CONFIG_HOME"] = home.getChildFile (".config").getFullPathName();
    for (const auto& [name, value] : display.environment())
        variables[name] = value;
    // Diagnostics switched off as a user's environment has them.
    for (const auto* name : {"DEBUG_LOG", "DEBUG_TIMER", "DEBUG_EDIT_STATE", "DEBUG_PAINT", "DEBUG_REPAINT"})
        variables[name] = {};
    const auto errors = media.getChildFile ("stderr.txt");
    apptest::AppUnderTestProcess app ({}, variables, BRINDLEMOOR_APP_UNDER_TEST, errors);
    ASSERT_TRUE (app.isStarted());

    const auto waitFor = [&app] (const juce::String& type, const juce::String& text = {})
    {
        for (int attempt = 0; attempt < 300; ++attempt)
            if (const auto found = app.find (type, text); ! found.empty())
                return found.front();
            else
                std::this_thread::sleep_for (100ms);
        ADD_FAILURE() << "never showed " << type << " " << text;
        return Shown {};
    };

    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["projectManager"]; }).isObject());
    display.click (waitFor ("editor").centre());
    display.type ("Quiet Run");
    display.click (waitFor ("button", "Create").centre());
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["mainWindow"]; }).isObject());

    display.keys ("ctrl+shift+n");
    waitFor ("CreateNewTrackCallOut");
    display.click (waitFor ("button", "OK").centre());
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return s["tracks"].size() > 0; }).isObject());

    // Two clips, one after the other: the file manager's draft placed at the cursor (K),
    // the cursor moved to the clip's end (Tab), placed again.
    display.keys ("ctrl+i");
    waitFor ("ImportClipsWindowContent");
    ASSERT_EQ (app.command ("import " + wav.getFullPathName()), "ok");
    display.keys ("k");
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return clipsOf (s).size() == 1; }).isObject());
    display.keys ("Tab");
    display.keys ("k");
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return clipsOf (s).size() == 2; }).isObject());
    display.keys ("ctrl+i");

    display.click (waitFor ("Header").centre());
    display.keys ("Return");
    display.keys ("space");
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["playing"] && (juce::int64) s["position"] > 48000; })
                     .isObject());
    display.keys ("space");
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return ! (bool) s["playing"]; }).isObject());

    display.keys ("ctrl+q");
    if (app.waitForState ([] (const juce::var& s) { return (bool) s["question"]; }, 10s).isObject())
        display.click (waitFor ("button", "Don't Save").centre());
    EXPECT_EQ (app.waitForExit (30s), 0);

    // The framework's debug build (this test tree's) names its version at start; a release
    // build does not.
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (errors.loadFileAsString()))
        if (line.trim().isNotEmpty() && ! line.startsWith ("JUCE v"))
            lines.add (line);
    EXPECT_TRUE (lines.isEmpty()) << "standard error of a plain run:\n" << lines.joinIntoString ("\n");
}
} // namespace applicationstandarderrortest
