#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The File manager in the running application, as a person uses it: opened by its command,
// its explorer, waveform and keys driven with the real pointer and keyboard (xdotool), its
// audition played on the run's JACK device, and its draft placed on a track by "Import Clip
// From Draft". The pointer and the keyboard focus are one per display: this suite runs alone.

namespace
{
class ApplicationFileManager : public apptest::RunningApplicationTest
{
protected:
    static juce::Rectangle<int> boundsOf (const juce::var& value)
    {
        return {(int) value[0], (int) value[1], (int) value[2], (int) value[3]};
    }

    /** The on-screen row of the File manager's drive explorer with that name. */
    static std::optional<juce::Rectangle<int>> rowOnScreen (const juce::var& state, const juce::String& name)
    {
        if (auto* rows = state["fileManager"]["rowsOnScreen"].getArray())
            for (const auto& row : *rows)
                if (row["name"].toString() == name)
                    return boundsOf (row["bounds"]);
        return std::nullopt;
    }

    static void click (juce::Point<int> at, const juce::String& modifier = {})
    {
        test::runXdotool ({"mousemove", "--sync", juce::String (at.x), juce::String (at.y)});
        if (modifier.isNotEmpty())
            test::runXdotool ({"keydown", modifier});
        test::runXdotool ({"click", "1"});
        if (modifier.isNotEmpty())
            test::runXdotool ({"keyup", modifier});
    }

    static void keys (const juce::String& names) { test::runXdotool ({"key", "--clearmodifiers", names}); }

    static juce::var fileManager (apptest::AppUnderTestProcess& app,
                                  const std::function<bool (const juce::var&)>& holds)
    {
        return app.waitForState ([&] (const juce::var& s) { return s["fileManager"].isObject() && holds (s["fileManager"]); },
                                 std::chrono::seconds (30));
    }

    /** A point on the waveform at the fraction of its width. */
    static juce::Point<int> onWaveform (const juce::var& state, double fraction)
    {
        const auto area = boundsOf (state["fileManager"]["waveform"]);
        return {area.getX() + (int) (fraction * area.getWidth()), area.getCentreY()};
    }
};

TEST_F (ApplicationFileManager, BrowsePreviewMarkAuditionAndImportARange)
{
    const auto projectFolder = home.getChildFile ("Documents/Dailies");
    const auto manifest = apptest::saveProjectWithTrack (projectFolder, "Alpha");
    ASSERT_TRUE (manifest.existsAsFile());
    const auto media = projectFolder.getChildFile ("Media");
    ASSERT_TRUE (media.createDirectory());
    const auto tone = media.getChildFile ("tone.wav");
    ASSERT_TRUE (test::writeWavFile (tone, 2, 20 * 48000, 48000.0,
                                     [] (int channel, juce::int64 i) { return 0.25f * std::sin ((float) i * (channel + 1) * 0.01f); }));

    auto environment = this->environment();
    environment["PROJECT_PATH"] = manifest.getFullPathName();
    apptest::AppUnderTestProcess app ({}, environment);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["mainWindow"]; }).isObject());

    // A new track, selected as it is made: the import's destination.
    test::runXdotool ({"search", "--sync", "--onlyvisible", "--name", "^Brindlemoor$"});
    const auto tracksBefore = app.state()["tracks"].size();
    keys ("ctrl+shift+n");
    std::vector<apptest::ShownComponent> ok;
    test::pumpMessagesUntil ([&] { return ! app.find ("CreateNewTrackCallOut").empty() && ! (ok = app.find ("button", "OK")).empty(); },
                             std::chrono::seconds (30));
    ASSERT_FALSE (ok.empty()) << "no create-tracks call-out";
    click (ok.front().centre());
    ASSERT_TRUE (app.waitForState ([&] (const juce::var& s) { return s["tracks"].size() > tracksBefore; }).isObject());

    // The File manager by its command, rooted at the project folder.
    keys ("ctrl+i");
    auto state = fileManager (app, [&] (const juce::var& fm)
                              { return fm["root"].toString() == projectFolder.getFullPathName(); });
    ASSERT_TRUE (state.isObject()) << "the File manager did not open on the project folder";

    // Ctrl-click on a folder makes it the root.
    auto row = rowOnScreen (state, "Media");
    ASSERT_TRUE (row.has_value());
    click (row->getCentre(), "ctrl");
    state = fileManager (app, [&] (const juce::var& fm) { return fm["root"].toString() == media.getFullPathName(); });
    ASSERT_TRUE (state.isObject()) << "Ctrl-click did not re-root";

    // A click on the WAV previews it.
    row = rowOnScreen (state, "tone.wav");
    ASSERT_TRUE (row.has_value());
    click (row->getCentre());
    state = fileManager (app, [] (const juce::var& fm) { return (bool) fm["previewing"]; });
    ASSERT_TRUE (state.isObject()) << "the file was not previewed";
    EXPECT_EQ (state["fileManager"]["summary"].toString(), "1 item selected");

    // Cursor, I, another place, O; Alt+X clears both; then the range again.
    const auto markRange = [&]
    {
        click (onWaveform (state, 0.25));
        keys ("i");
        click (onWaveform (state, 0.75));
        keys ("o");
        return fileManager (app, [] (const juce::var& fm) { return ! fm["in"].isVoid() && ! fm["out"].isVoid(); });
    };
    state = markRange();
    ASSERT_TRUE (state.isObject()) << "I and O set no range";
    keys ("alt+x");
    ASSERT_TRUE (fileManager (app, [] (const juce::var& fm) { return fm["in"].isVoid() && fm["out"].isVoid(); })
                     .isObject())
        << "Alt+X did not clear the range";
    state = markRange();
    ASSERT_TRUE (state.isObject());
    const auto in = (juce::int64) state["fileManager"]["in"];
    const auto out = (juce::int64) state["fileManager"]["out"];
    EXPECT_NEAR ((double) in, 5.0 * 48000, 48000.0 * 0.1);
    EXPECT_NEAR ((double) out, 15.0 * 48000, 48000.0 * 0.1);
    ASSERT_TRUE (state["draft"].isObject());
    EXPECT_EQ ((juce::int64) state["draft"]["in"], in);
    EXPECT_EQ ((juce::int64) state["draft"]["out"], out);

    // M drops a marker at the cursor.
    keys ("m");
    ASSERT_TRUE (fileManager (app, [] (const juce::var& fm) { return (int) fm["markers"] == 1; }).isObject());

    // Space auditions through the JACK device: the player's position moves on.
    keys ("space");
    state = fileManager (app, [] (const juce::var& fm) { return (bool) fm["playing"]; });
    ASSERT_TRUE (state.isObject()) << "the audition did not start";
    const auto playhead = (juce::int64) state["fileManager"]["playhead"];
    ASSERT_TRUE (fileManager (app, [playhead] (const juce::var& fm)
                              { return (juce::int64) fm["playhead"] > playhead + 4800; })
                     .isObject())
        << "the audition did not advance";
    EXPECT_EQ (app.command ("screenshot-window File manager\t"
                            + guitest::screenshotFolder().getChildFile ("file-manager-window").getFullPathName()),
               "ok");
    keys ("space");
    ASSERT_TRUE (fileManager (app, [] (const juce::var& fm) { return ! (bool) fm["playing"]; }).isObject());

    // "Import Clip From Draft" (K) places the range on the selected track.
    keys ("k");
    state = app.waitForState (
        [] (const juce::var& s)
        {
            for (const auto& track : *s["tracks"].getArray())
                if (track["clips"].size() == 1)
                    return true;
            return false;
        });
    ASSERT_TRUE (state.isObject()) << "nothing was imported";
    for (const auto& track : *state["tracks"].getArray())
        if (track["clips"].size() == 1)
        {
            EXPECT_EQ ((juce::int64) track["clips"][0]["fileStart"], in);
            EXPECT_EQ ((juce::int64) track["clips"][0]["length"], out - in);
        }

    // Quit as a person would: the import is a change, so the question comes first.
    EXPECT_EQ (app.command ("quit"), "ok");
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["question"]; }).isObject());
    std::vector<apptest::ShownComponent> dontSave;
    test::pumpMessagesUntil ([&] { return ! (dontSave = app.find ("button", "Don't Save")).empty(); },
                             std::chrono::seconds (30));
    ASSERT_FALSE (dontSave.empty());
    click (dontSave.front().centre());
    EXPECT_EQ (app.waitForExit(), 0);
}
} // namespace
