#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "Gui/GuiTestSupport.h"
#include "Model/AudioTrack.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The diagnostics in the running application: the program started as its own process on the
// test run's display and audio server with the debug windows and the edit-state log on, over
// a project whose tracks have real plug-in inserts. Real keys toggle the watch window and log
// the graph; the process's log is its standard error. The keyboard focus is one per display:
// this suite runs alone.

namespace
{
bool showsMoreThanOneColour (const juce::Image& image)
{
    if (! image.isValid())
        return false;
    const auto first = image.getPixelAt (0, 0);
    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            if (image.getPixelAt (x, y) != first)
                return true;
    return false;
}

class ApplicationDiagnostics : public apptest::RunningApplicationTest
{
protected:
    void SetUp() override
    {
        RunningApplicationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (! zam.exists())
            GTEST_SKIP() << "zam-plugins is not installed";
    }

    std::map<juce::String, juce::String> environment() const
    {
        auto variables = RunningApplicationTest::environment();
        variables["DEBUG_TIMER"] = "1";
        // The start-up graph dump reaches standard error only when asked for.
        variables["DEBUG_LOG"] = "1";
        variables["DEBUG_HOTSPOT_PAINT"] = "1";
        variables["DEBUG_EDIT_STATE"] = "1";
        return variables;
    }

    /** A saved project with two audio tracks, each with a compressor insert; its ".bmk". */
    juce::File saveProjectWithInserts (const juce::File& folder) const
    {
        Session session;
        auto& edit = apptest::startProject (session, folder, {"Dialog", "Room"});
        const juce::StringArray insertIds {"1a5e", "2b6f"};
        int inserts = 0;
        for (auto& track : edit.getTracks())
            if (auto audio = std::dynamic_pointer_cast<AudioTrack> (track))
            {
                const auto path = zam.getFullPathName();
                inserts += audio->getPlugins().appendRestored (TrackPluginInstance (
                               insertIds[inserts],
                               PluginCatalogEntry {"VST3:" + path, zam.getFileNameWithoutExtension(), "Maker", path},
                               ChannelsFormat::Stereo, ChannelsFormat::Stereo))
                               ? 1
                               : 0;
            }
        if (inserts != 2 || ! session.save())
            return {};
        return apptest::bmkCopyOf (session.getExportDirectory().getChildFile ("brindlemoor.manifest.json"),
                                   folder.getFileName());
    }

    juce::String log() const { return logFile.loadFileAsString(); }

    /** Waits (60 s at most) until the log holds the text `count` times or more; the log then. */
    juce::String waitForLog (const juce::String& text, int count = 1) const
    {
        juce::String current;
        const auto held = apptest::pollUntil (
            [&]
            {
                current = log();
                int found = 0;
                for (int at = current.indexOf (text); at >= 0; at = current.indexOf (at + 1, text))
                    ++found;
                return found >= count;
            },
            std::chrono::seconds (60));
        if (! held)
            ADD_FAILURE() << "the log never held " << count << " x " << text;
        return current;
    }

    static bool showsWindow (apptest::AppUnderTestProcess& app, const juce::String& type)
    {
        for (const auto& line : juce::StringArray::fromLines (app.command ("components")))
            if (line.upToFirstOccurrenceOf ("\t", false, false).endsWith (type))
                return true;
        return false;
    }

    /** Whether the window comes to show (or goes) within 60 s. */
    static bool waitForWindow (apptest::AppUnderTestProcess& app, const juce::String& type, bool shown)
    {
        return apptest::pollUntil ([&] { return showsWindow (app, type) == shown; }, std::chrono::seconds (60));
    }

    /** Bounds of the first showing component whose class name ends with the type. */
    static juce::Rectangle<int> boundsOf (apptest::AppUnderTestProcess& app, const juce::String& type)
    {
        for (const auto& line : juce::StringArray::fromLines (app.command ("components")))
        {
            const auto fields = juce::StringArray::fromTokens (line, "\t", {});
            if (fields.size() >= 3 && fields[0].endsWith (type))
            {
                const auto n = juce::StringArray::fromTokens (fields[2], " ", {});
                return {n[0].getIntValue(), n[1].getIntValue(), n[2].getIntValue(), n[3].getIntValue()};
            }
        }
        return {};
    }

    /** The debug windows open before the main window, and the watch window takes the
        keyboard when it shows; without a window manager only a click hands it to the main
        window, as a person's would. */
    static void clickMainWindow (apptest::AppUnderTestProcess& app)
    {
        const auto header = apptest::headerTitlePoint (boundsOf (app, "Header"));
        test::runXdotool ({"mousemove", "--sync", juce::String (header.x), juce::String (header.y)});
        test::runXdotool ({"click", "1"});
        app.waitForState (
            [] (const juce::var& s)
            {
                const auto focus = s["focus"].toString();
                return focus.isNotEmpty() && ! focus.startsWith ("Debug");
            });
    }

    static void keys (const juce::String& keyNames) { test::runXdotool ({"key", "--clearmodifiers", keyNames}); }

    static juce::String screenshotWindow (apptest::AppUnderTestProcess& app, const juce::String& title,
                                          const juce::String& name)
    {
        return app.command ("screenshot-window " + title + "\t" +
                            guitest::screenshotFolder().getChildFile (name).getFullPathName());
    }

    /** The graph text of the last "[GraphInstance]" dump in the log. */
    static juce::String lastGraphDump (const juce::String& text)
    {
        return text.fromLastOccurrenceOf ("[GraphInstance]", false, false);
    }

    const juce::File zam {"/usr/lib/vst3/ZamCompX2.vst3"};
    test::TemporaryFolder output;
    juce::File logFile = output.getChildFile ("application.log");
};

TEST_F (ApplicationDiagnostics, WindowsKeysGraphLogEditStateLogAndProjectReplaced)
{
    const auto first = saveProjectWithInserts (home.getChildFile ("Documents/Mix Stage"));
    ASSERT_TRUE (first.existsAsFile());
    const auto second = apptest::bmkCopyOf (
        apptest::saveProjectWithTrack (home.getChildFile ("Documents/Second Reel"), "Foley"), "Second Reel");
    ASSERT_TRUE (second.existsAsFile());

    auto app = std::make_unique<apptest::AppUnderTestProcess> (juce::StringArray {first.getFullPathName()},
                                                               environment(), BRINDLEMOOR_APP_UNDER_TEST, logFile);
    ASSERT_TRUE (app->isStarted());
    auto state = app->waitForState ([] (const juce::var& s) { return (bool) s["mainWindow"]; });
    ASSERT_TRUE (state.isObject()) << log();
    ASSERT_EQ (state["projectName"].toString(), "Mix Stage");
    juce::StringArray trackNames;
    if (auto* tracks = state["tracks"].getArray())
        for (auto& track : *tracks)
            trackNames.add (track["name"].toString());
    ASSERT_TRUE (trackNames.contains ("Dialog") && trackNames.contains ("Room")) << trackNames.joinIntoString (", ");

    // The start-up dump, and the edit-state log of the edit's own tree.
    auto text = waitForLog ("[GraphInstance]");
    EXPECT_TRUE (text.contains ("=== Audio graph at startup ===\n[GraphInstance]\n")) << text;
    EXPECT_TRUE (waitForLog ("[EditState] event=").contains ("[EditState] event="));

    // The timers and hot-spot windows open with the switches; the watch window waits for its key.
    EXPECT_TRUE (waitForWindow (*app, "DebugTimersWindow", true));
    EXPECT_TRUE (waitForWindow (*app, "DebugHotspotPaintWindow", true));
    EXPECT_FALSE (showsWindow (*app, "DebugWatchWindow"));

    // Ctrl+Alt+M: the graph again, with every track's strip and its insert.
    clickMainWindow (*app);
    keys ("ctrl+alt+m");
    text = waitForLog ("[GraphInstance]", 2);
    const auto dump = lastGraphDump (text);
    for (const auto& name : trackNames)
        EXPECT_TRUE (dump.contains ("[\"" + name.replace ("\"", "\\\"") + ":VolumeNode<br/>in : ")) << name << "\n"
                                                                                                    << dump;

    // Ctrl+Shift+D shows the watch window, and hides it again.
    keys ("ctrl+shift+d");
    ASSERT_TRUE (waitForWindow (*app, "DebugWatchWindow", true));
    app->runPostedMessages(); // the window's layout
    EXPECT_EQ (screenshotWindow (*app, "Debug Watch", "debug-watch"), "ok");
    clickMainWindow (*app);
    keys ("ctrl+shift+d");
    EXPECT_TRUE (waitForWindow (*app, "DebugWatchWindow", false));

    EXPECT_EQ (screenshotWindow (*app, "Debug Timers", "debug-timers"), "ok");
    // Every two seconds the hot-spot window takes a picture of the main window (not of
    // another window over the same area) and draws its counts over it.
    // Playback repaints the playhead, the ruler and the meters: cells to count.
    keys ("space");
    const auto playing = app->waitForState ([] (const juce::var& s) { return (bool) s["playing"]; });
    ASSERT_TRUE (playing.isObject());
    const auto hotspotPicture = guitest::screenshotFolder().getChildFile ("hotspot-paint.png");
    // A picture taken while playing: once the transport (at the run server's 48 kHz) has
    // played three seconds, the window has taken at least one.
    const auto playedFrom = (juce::int64) playing["position"];
    juce::String shot;
    const auto mirrored = apptest::pollUntil (
        [&]
        {
            if ((juce::int64) app->state()["position"] < playedFrom + 3 * 48000)
                return false;
            shot = screenshotWindow (*app, "Hotspot Paint", "hotspot-paint");
            return shot != "ok" || showsMoreThanOneColour (juce::ImageFileFormat::loadFrom (hotspotPicture));
        },
        std::chrono::seconds (60));
    ASSERT_EQ (shot, "ok") << "no picture of the hot-spot window (the transport played three seconds?)";
    EXPECT_TRUE (mirrored) << "the hot-spot window shows no picture of the main window";
    keys ("space");
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return ! (bool) s["playing"]; }).isObject());

    // Another project replaces this one while the watch window shows: its per-track watches
    // must not outlive the edit they point into (the sanitizer build ends the process if they do).
    keys ("ctrl+shift+d");
    ASSERT_TRUE (waitForWindow (*app, "DebugWatchWindow", true));
    ASSERT_EQ (app->command ("open \"" + second.getFullPathName() + "\""), "ok");
    state = app->waitForState ([] (const juce::var& s) { return s["projectName"].toString() == "Second Reel"; });
    ASSERT_TRUE (state.isObject()) << log();
    clickMainWindow (*app);
    keys ("ctrl+shift+d");
    ASSERT_TRUE (waitForWindow (*app, "DebugWatchWindow", true));
    // Shows that nothing happens: the watch window reads its watches ten times a second; a
    // second of that with the new project must not end the process.
    test::pumpMessagesFor (std::chrono::milliseconds (1000));
    EXPECT_EQ (app->command ("quit"), "ok");
    EXPECT_EQ (app->waitForExit(), 0) << log().getLastCharacters (4000);
}
} // namespace
