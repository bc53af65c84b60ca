#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "Gui/GuiTestSupport.h"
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

/** The child's standard error, without the version line the framework's debug build (this
    test tree's) writes at start. */
juce::StringArray linesOf (const juce::File& errors)
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (errors.loadFileAsString()))
        if (line.trim().isNotEmpty() && ! line.startsWith ("JUCE v"))
            lines.add (line);
    return lines;
}

/** The test run's JACK device and the display, with the home folder given and diagnostics
    switched off, as a user's environment has them. */
std::map<juce::String, juce::String> userEnvironment (const test::TemporaryFolder& home, const apptest::OwnDisplay& display)
{
    auto variables = apptest::jackAudioEnvironment();
    variables["HOME"] = home.getFolder().getFullPathName();
    variables["XDG_CONFIG_HOME"] = home.getChildFile (".config").getFullPathName();
    for (const auto& [name, value] : display.environment())
        variables[name] = value;
    for (const auto* name : {"DEBUG_LOG", "DEBUG_TIMER", "DEBUG_EDIT_STATE", "DEBUG_PAINT", "DEBUG_REPAINT"})
        variables[name] = {};
    return variables;
}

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

    const auto variables = userEnvironment (home, display);
    const auto errors = media.getChildFile ("stderr.txt");
    apptest::AppUnderTestProcess app ({}, variables, BRINDLEMOOR_APP_UNDER_TEST, errors);
    ASSERT_TRUE (app.isStarted());

    const auto waitFor = [&app] (const juce::String& type, const juce::String& text = {})
    { return apptest::waitFor (app, type, text); };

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
    // The draft is made once the file manager has read the file: K before it places nothing.
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return s["draft"].isObject(); }).isObject());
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

    const auto lines = linesOf (errors);
    EXPECT_TRUE (lines.isEmpty()) << "standard error of a plain run:\n" << lines.joinIntoString ("\n");
}

// A session as a user's with zam-plugins on a stereo track: the mono-only ZamComp, which the
// graph cannot run there, shows as unavailable with the reason; two ZamCompX2 are added, one
// removed, the track deleted with what is left on it, and the program quits. Plug-ins built with DPF
// complain on standard error when the host destroys them carelessly: nothing may reach it.
TEST (ApplicationStandardError, ZamInsertsAddedRemovedDeletedWithTheirTrackAndQuitWriteNothing)
{
    if (juce::SystemStats::getEnvironmentVariable ("BRINDLEMOOR_TEST_JACK_SERVER", {}).isEmpty())
        GTEST_SKIP() << "needs the test run's JACK server (scripts/test starts it)";
    for (const auto* bundle : {"/usr/lib/vst3/ZamComp.vst3", "/usr/lib/vst3/ZamCompX2.vst3"})
        if (! juce::File (bundle).exists())
            GTEST_SKIP() << "zam-plugins is not installed";
    apptest::OwnDisplay display (1);
    if (display.getProblem().isNotEmpty())
        GTEST_SKIP() << display.getProblem();
    test::TemporaryFolder home, scratch;
    ASSERT_TRUE (home.getChildFile ("Documents").createDirectory());
    juce::File project;
    {
        Session session;
        auto& edit = apptest::startProject (session, home.getChildFile ("Documents/Zam Session"), {"Dialogue"});
        for (const auto& track : edit.getTracks())
            if (track->getName() == "Dialogue")
                track->setFormat (ChannelsFormat::Stereo);
        project = apptest::bmkCopyOf (apptest::saveAndGetManifest (session), "Zam Session");
    }
    ASSERT_TRUE (project.existsAsFile());

    const auto variables = userEnvironment (home, display);
    const auto errors = scratch.getChildFile ("stderr.txt");
    apptest::AppUnderTestProcess app ({project.getFullPathName()}, variables, BRINDLEMOOR_APP_UNDER_TEST, errors);
    ASSERT_TRUE (app.isStarted());

    const auto waitFor = [&app] (const juce::String& type, const juce::String& text = {})
    { return apptest::waitFor (app, type, text); };
    /** The inspector's insert rows once it shows that many (60 s at most; void when it never
        did). */
    const auto inserts = [&app] (size_t count)
    {
        juce::var rows;
        if (apptest::pollUntil (
                [&]
                {
                    rows = juce::JSON::parse (app.command ("panels"))["inserts"];
                    return rows.isArray() && (size_t) rows.size() == count;
                },
                60s))
            return rows;
        ADD_FAILURE() << "the inspector never showed " << count << " inserts: " << app.command ("panels");
        return juce::var();
    };
    const auto addInsert = [&] (const juce::String& plugin, size_t rowsAfter)
    {
        display.click (waitFor ("RoundedButton", "+").centre());
        waitFor ("PluginPickerModal");
        ASSERT_EQ (app.command ("choose-plugin " + plugin), "ok");
        display.click (waitFor ("RoundedButton", "OK").centre());
        inserts (rowsAfter);
    };
    /** Right-clicks the component and chooses the menu's item at the index. */
    const auto chooseFromMenu = [&] (const Shown& on, size_t index)
    {
        display.click (apptest::headerTitlePoint (waitFor ("Header").bounds)); // the keyboard, for the menu
        display.click (on.centre(), 3);
        const auto items = apptest::waitForAll (app, "HelperClasses::ItemComponent", {}, index + 1);
        ASSERT_GT (items.size(), index) << "the menu did not open";
        display.moveTo (items[index].centre());
        // The menu takes no release in its first 250 ms (its own clock): a time, not an event,
        // so this waits a time longer than that since the menu was seen open.
        std::this_thread::sleep_for (300ms);
        // Pressed where the pointer is: a synchronous move to the point it is at waits out
        // xdotool's own limit (15 s) for a motion that never comes.
        display.xdotool ({"click", "1"});
    };

    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["mainWindow"]; }).isObject());
    ASSERT_EQ (app.command ("resize-main-window 1440 900"), "ok");
    display.click (waitFor ("Label", "Dialogue").centre());
    waitFor ("InsertsComponent");

    addInsert ("ZamComp", 1);
    auto rows = inserts (1);
    ASSERT_EQ (rows.size(), 1);
    EXPECT_EQ (rows[0]["name"].toString(), "ZamComp");
    EXPECT_EQ (rows[0]["unavailable"].toString(),
               "Plug-in does not support this track's channel format: ZamComp (Stereo)");
    addInsert ("ZamCompX2", 2);
    addInsert ("ZamCompX2", 3);
    rows = inserts (3);
    ASSERT_EQ (rows.size(), 3);
    EXPECT_EQ (rows[1]["unavailable"].toString(), "");
    EXPECT_EQ (app.command ("screenshot-component InsertsComponent\t" +
                            guitest::screenshotFolder().getChildFile ("inserts-unavailable").getFullPathName()),
               "ok");

    // The first ZamCompX2 removed: "Remove insert" is its menu's fourth item, below "Move up",
    // "Move down" and a separator.
    const auto shownRows = apptest::waitForAll (app, "PluginChainList::RowComponent", {}, 3);
    ASSERT_EQ (shownRows.size(), 3u);
    chooseFromMenu (shownRows[1], 3);
    inserts (2);

    // The track's "Delete" (its menu's second item): no clip, so no question.
    chooseFromMenu (waitFor ("Label", "Dialogue"), 1);
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s)
                                   {
                                       for (int i = 0; i < s["tracks"].size(); ++i)
                                           if (s["tracks"][i]["name"] == "Dialogue")
                                               return false;
                                       return true;
                                   })
                     .isObject())
        << "the track was not deleted";

    display.click (apptest::headerTitlePoint (waitFor ("Header").bounds));
    display.keys ("ctrl+q");
    if (app.waitForState ([] (const juce::var& s) { return (bool) s["question"]; }, 10s).isObject())
        display.click (waitFor ("button", "Don't Save").centre());
    EXPECT_EQ (app.waitForExit (30s), 0);

    const auto lines = linesOf (errors);
    EXPECT_TRUE (lines.isEmpty()) << "standard error of the session:\n" << lines.joinIntoString ("\n");
}
} // namespace applicationstandarderrortest
