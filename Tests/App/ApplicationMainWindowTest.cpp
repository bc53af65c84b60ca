#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "Gui/GuiTestSupport.h"
#include "Model/ClipGainEnvelope.h"
#include "Model/EditState.h"
#include "OwnDisplay.h"
#include "TestSupport.h"
#include "Video/TestMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The main window and the project manager as a user meets them: the application started as
// its own process on an X server of the test's own, at a scale of 1 and of 2, driven with the
// real pointer and real keys (xdotool). Its test hook reports what shows and stands for
// nothing here: the file chooser is the framework's own dialog, clicked.

namespace applicationmainwindowtest
{
using Shown = apptest::ShownComponent;
using namespace std::chrono_literals;

class ApplicationOnOwnDisplay : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        display = std::make_unique<apptest::OwnDisplay> (GetParam());
        if (display->getProblem().isNotEmpty())
            GTEST_SKIP() << display->getProblem();
        ASSERT_TRUE (home.getChildFile ("Documents").createDirectory());
    }

    void TearDown() override
    {
        app.reset();
        display.reset();
    }

    /** The application on this display, in this test's home, with no audio device: its main
        window opens with a message about that (mainWindowShown). */
    void start (const juce::StringArray& arguments = {})
    {
        auto variables = apptest::testAudioEnvironment();
        variables["HOME"] = home.getFolder().getFullPathName();
        variables["XDG_CONFIG_HOME"] = home.getChildFile (".config").getFullPathName();
        for (const auto& [name, value] : display->environment())
            variables[name] = value;
        app = std::make_unique<apptest::AppUnderTestProcess> (arguments, variables);
        ASSERT_TRUE (app->isStarted());
    }

    /** The first such component once one shows (an empty one, the test failed, when none did). */
    Shown waitFor (const juce::String& typeOrKind, const juce::String& text = {})
    {
        return apptest::waitFor (*app, typeOrKind, text);
    }

    /** Whether one shows within the time (polled). */
    bool showsWithin (const juce::String& typeOrKind, const juce::String& text, std::chrono::milliseconds limit)
    {
        return apptest::pollUntil ([&] { return ! app->find (typeOrKind, text).empty(); }, limit);
    }

    bool goneWithin (const juce::String& typeOrKind, const juce::String& text, std::chrono::milliseconds limit)
    {
        return apptest::pollUntil ([&] { return app->find (typeOrKind, text).empty(); }, limit);
    }

    /** Whether the X server's map state of the window of that name satisfies the predicate
        within the time (polled): the server's answer, not the application's. */
    bool mapStateWithin (const juce::String& windowName, const std::function<bool (const juce::String&)>& predicate,
                         std::chrono::milliseconds limit)
    {
        return apptest::pollUntil ([&] { return predicate (display->mapStateOf (windowName)); }, limit);
    }

    juce::String screenshot (const juce::String& name)
    {
        const auto suffix = GetParam() == 2 ? juce::String ("-on-2x-display") : juce::String();
        return app->command ("screenshot " + guitest::screenshotFolder().getChildFile (name + suffix).getFullPathName());
    }

    /** Types a name into the new-project panel and presses "Create"; the main window then. */
    juce::var createProject (const juce::String& name)
    {
        EXPECT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["projectManager"]; }).isObject());
        display->click (waitFor ("editor").centre());
        display->type (name);
        display->click (waitFor ("button", "Create").centre());
        return mainWindowShown();
    }

    /** Waits for the main window and dismisses the "No audio device" message it opens with;
        the state then (void when either never came). */
    juce::var mainWindowShown()
    {
        const auto title = [] (const juce::var& s) { return s["callOut"]["title"].toString(); };
        if (! app->waitForState ([&] (const juce::var& s) { return title (s) == "No audio device"; }).isObject())
            return {};
        display->click (waitFor ("button", "OK").centre());
        return app->waitForState ([&] (const juce::var& s) { return (bool) s["mainWindow"] && title (s).isEmpty(); });
    }

    /** Picks the item at that index of the Project menu (the first of the menu bar), with
        the real pointer. */
    void chooseProjectMenuItem (size_t index)
    {
        display->click (waitFor ("MenuBarComponent::AccessibleItemComponent").centre());
        chooseMenuItem (index);
    }

    /** Picks the item at that index of the menu that is opening, with the real pointer. */
    void chooseMenuItem (size_t index)
    {
        const auto items = apptest::waitForAll (*app, "HelperClasses::ItemComponent", {}, index + 1);
        ASSERT_GT (items.size(), index);
        display->moveTo (items[index].centre());
        // The menu takes no release in its first 250 ms (its own clock): a time, not an event,
        // so this waits a time longer than that since the menu was seen open.
        std::this_thread::sleep_for (300ms);
        // Pressed where the pointer is: a synchronous move to the point it is at waits out
        // xdotool's own limit (15 s) for a motion that never comes.
        display->xdotool ({"click", "1"});
    }

    /** Quits; a question about unsaved changes is answered "Don't Save". */
    void quitAndExpectExit()
    {
        display->keys ("ctrl+q");
        if (app->waitForState ([] (const juce::var& s) { return (bool) s["question"]; }, 5s).isObject())
            display->click (waitFor ("button", "Don't Save").centre());
        EXPECT_EQ (app->waitForExit (30s), 0) << "Ctrl+Q did not end the application";
    }

    test::TemporaryFolder home;
    std::unique_ptr<apptest::OwnDisplay> display;
    std::unique_ptr<apptest::AppUnderTestProcess> app;
};

//==============================================================================
TEST_P (ApplicationOnOwnDisplay, TheProjectManagerDrawsInTheProgramsLookKeepsTypingAfterItsChooserAndQuitsOnCtrlQ)
{
    start();
    const auto first = app->waitForState ([] (const juce::var& s) { return (bool) s["projectManager"]; });
    ASSERT_TRUE (first.isObject());
    EXPECT_EQ ((double) first["scale"], (double) GetParam());

    // The framework's own windows (this one's frame, the chooser, alerts) use the program's
    // look and its typeface from the first window on.
    EXPECT_EQ (first["typeface"].toString(), "Roboto");
    EXPECT_EQ (first["windowBackground"].toString(), "ff0d0b0e");

    const auto nameField = waitFor ("editor");
    display->click (nameField.centre());
    display->type ("Reel");
    ASSERT_TRUE (showsWithin ("editor", "Reel", 10s));

    // The location chooser: the framework's dialog, answered with its own button.
    display->click (waitFor ("button", "Choose...").centre());
    waitFor ("FileChooserDialogBox");
    EXPECT_EQ (screenshot ("location-chooser"), "ok");
    display->click (waitFor ("TextButton", "Open").centre());
    ASSERT_TRUE (goneWithin ("FileChooserDialogBox", {}, 20s)) << "the chooser did not close";

    // Typed at once, with no click: every key reaches the name field.
    display->type (" One");
    EXPECT_TRUE (showsWithin ("editor", "Reel One", 10s)) << "keys typed after the chooser were lost";

    // Ctrl+Q quits from here as from the main window (no project is open).
    display->keys ("ctrl+q");
    EXPECT_EQ (app->waitForExit (30s), 0) << "Ctrl+Q did not end the application";
}

TEST_P (ApplicationOnOwnDisplay, AFreshProjectShowsNoVideoWindowUntilAskedAndClosedToolWindowsHandTheKeysBack)
{
    start();
    ASSERT_TRUE (createProject ("Fresh Cut").isObject());
    // Shows that nothing happens: whatever the new window queued has run, and no Video window
    // came of it.
    app->runPostedMessages();
    EXPECT_TRUE (app->find ("WindowPanel", "Video").empty()) << "a Video window shows before any video";
    // The X server's own answer: a window the application thinks hidden can still be mapped.
    const auto viewable = [] (const juce::String& state) { return state == "IsViewable"; };
    const auto notViewable = [] (const juce::String& state) { return state != "IsViewable"; };
    EXPECT_EQ (display->mapStateOf ("Video"), "IsUnMapped") << "the X server shows a Video window before any video";
    EXPECT_EQ (screenshot ("main-window"), "ok");

    // The video window command shows it, in front, and hides it again; the main window
    // keeps the keys meanwhile.
    display->keys ("ctrl+9");
    EXPECT_TRUE (showsWithin ("WindowPanel", "Video", 10s)) << "the video window command showed nothing";
    EXPECT_TRUE (mapStateWithin ("Video", viewable, 10s)) << "the X server never mapped the video window";
    display->keys ("ctrl+9");
    EXPECT_TRUE (goneWithin ("WindowPanel", "Video", 10s));
    EXPECT_TRUE (mapStateWithin ("Video", notViewable, 10s)) << "the X server kept the hidden video window mapped";

    // A tool window takes the keys while it shows; closed (the File manager by its own key,
    // forwarded to the main window; User Preferences by its close button, as a window manager
    // would press it), it hands them back at once: the next key, with no click, is the main
    // window's.
    struct ToolWindow
    {
        const char* key;
        const char* content;
        const char* title; ///< closed by its close button; empty: by its key
    };
    const ToolWindow toolWindows[] {{"ctrl+i", "ImportClipsWindowContent", ""},
                                    {"ctrl+comma", "UserPreferencesWindowContent", "User Preferences"}};
    for (const auto& tool : toolWindows)
    {
        SCOPED_TRACE (tool.key);
        display->keys (tool.key);
        ASSERT_TRUE (showsWithin (tool.content, {}, 20s)) << "the tool window did not show";
        ASSERT_TRUE (app->waitForState ([] (const juce::var& s)
                                        { return ! s["focus"].toString().contains ("MainComponent"); }, 20s)
                         .isObject())
            << "the tool window did not take the keys";
        if (juce::String (tool.title).isEmpty())
            display->keys (tool.key);
        else
            EXPECT_EQ (app->command ("close-window " + juce::String (tool.title)), "ok");
        ASSERT_TRUE (goneWithin (tool.content, {}, 20s)) << "the tool window did not close";
        display->keys ("ctrl+shift+n");
        EXPECT_TRUE (showsWithin ("CreateNewTrackCallOut", {}, 10s)) << "the main window did not take the key";
        display->keys ("Escape");
        EXPECT_TRUE (goneWithin ("CreateNewTrackCallOut", {}, 10s));
    }

    quitAndExpectExit();
}

TEST_P (ApplicationOnOwnDisplay, FolderChoosersOpenReadyToTakeTheFolderTheyShowWhenTheirFolderIsGone)
{
    // Each folder chooser starts at a folder that has gone (the documents folder, deleted
    // after the project manager opened, and missing when the export call-out opens): it must
    // open on a folder that exists, with Open taking that folder as shown.
    const auto documents = home.getChildFile ("Documents");
    const auto homePath = home.getFolder().getFullPathName();
    const auto openAtOnce = [this] (const juce::String& shot)
    {
        waitFor ("FileChooserDialogBox");
        app->runPostedMessages(); // what the chooser queued as it opened has run
        EXPECT_TRUE (app->find ("editor", "Documents").empty()) << "the chooser typed the missing folder's name";
        EXPECT_EQ (screenshot (shot), "ok");
        display->click (waitFor ("TextButton", "Open").centre());
        if (goneWithin ("FileChooserDialogBox", {}, 10s))
            return true;
        ADD_FAILURE() << "Open did not take the folder shown";
        display->click (waitFor ("TextButton", "Cancel").centre());
        EXPECT_TRUE (goneWithin ("FileChooserDialogBox", {}, 10s));
        return false;
    };

    start();
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["projectManager"]; }).isObject());
    ASSERT_TRUE (showsWithin ("Label", documents.getFullPathName(), 20s));
    ASSERT_TRUE (documents.deleteRecursively());
    display->click (waitFor ("button", "Choose...").centre());
    if (openAtOnce ("location-chooser-without-documents"))
        EXPECT_TRUE (showsWithin ("Label", homePath, 20s)) << "the location is not the folder the chooser showed";

    // The Open Project chooser, which chooses files: it shows the same folder, and is cancelled.
    display->click (waitFor ("button", "Open Project").centre());
    display->click (waitFor ("button", "Browse...").centre());
    waitFor ("FileChooserDialogBox");
    app->runPostedMessages();
    EXPECT_TRUE (app->find ("editor", "Documents").empty()) << "the chooser typed the missing folder's name";
    EXPECT_TRUE (showsWithin ("Label", homePath, 10s)) << "the chooser does not show the folder it starts in";
    EXPECT_EQ (screenshot ("open-project-chooser-without-documents"), "ok");
    display->click (waitFor ("TextButton", "Cancel").centre());
    ASSERT_TRUE (goneWithin ("FileChooserDialogBox", {}, 10s));
    display->click (waitFor ("button", "New Project").centre());

    ASSERT_TRUE (documents.createDirectory());
    ASSERT_TRUE (createProject ("Gone Folder").isObject());
    ASSERT_TRUE (documents.deleteRecursively());

    // The export call-out, from the Project menu (its fourth item).
    chooseProjectMenuItem (3);
    waitFor ("ExportTemplateCallOut");
    EXPECT_TRUE (showsWithin ("Label", documents.getFullPathName(), 10s)) << "the call-out starts elsewhere";
    display->click (waitFor ("TextButton", "Choose...").centre());
    if (openAtOnce ("export-chooser-without-documents"))
        EXPECT_TRUE (showsWithin ("Label", homePath, 20s)) << "the export folder is not the folder the chooser showed";

    display->click (waitFor ("RoundedButton", "Cancel").centre());
    EXPECT_TRUE (goneWithin ("ExportTemplateCallOut", {}, 10s));
    quitAndExpectExit();
}

// Opened from the Project menu, the export call-out has the keyboard at once: Escape closes
// it, and Return exports and closes it.
TEST_P (ApplicationOnOwnDisplay, TheExportCallOutFromTheProjectMenuTakesTheKeys)
{
    start();
    ASSERT_TRUE (createProject ("Menu Keys").isObject());
    const auto closedBy = [this] (const char* key)
    {
        chooseProjectMenuItem (3);
        waitFor ("ExportTemplateCallOut");
        // Its name field takes the keyboard as it opens.
        EXPECT_TRUE (
            app->waitForState ([] (const juce::var& s) { return s["focus"].toString() == "ControlledTextEditor"; }, 20s)
                .isObject())
            << "the call-out's name field never took the keyboard: " << app->state()["focus"].toString();
        display->keys (key);
        if (goneWithin ("ExportTemplateCallOut", {}, 10s))
            return true;
        display->click (waitFor ("RoundedButton", "Cancel").centre());
        EXPECT_TRUE (goneWithin ("ExportTemplateCallOut", {}, 10s));
        return false;
    };
    EXPECT_TRUE (closedBy ("Escape")) << "Escape did not reach the call-out";
    EXPECT_FALSE (home.getChildFile ("Documents/My Template.bmtemplate").exists());
    EXPECT_TRUE (closedBy ("Return")) << "Return did not reach the call-out";
    EXPECT_TRUE (home.getChildFile ("Documents/My Template.bmtemplate").existsAsFile());
    quitAndExpectExit();
}

// A call-out that closes leaves the keyboard with its window: the first key after OK in Add
// video, with no click, is the main window's. The call-out is opened from the shot strip's
// menu, which leaves the keyboard to nobody as it closes; with and without a window manager
// (which focuses the video window the add shows).
TEST_P (ApplicationOnOwnDisplay, KeysWorkAtOnceAfterOkInTheAddVideoCallOut)
{
    const auto video = home.getChildFile ("Reel 1.mp4");
    ASSERT_TRUE (testmedia::writeVideo (video, testmedia::h264 (320, 240, 24, 24, 48)));
    const auto viewable = [] (const juce::String& state) { return state == "IsViewable"; };
    const auto notViewable = [] (const juce::String& state) { return state != "IsViewable"; };

    for (const bool windowManager : {false, true})
    {
        SCOPED_TRACE (windowManager ? "with a window manager" : "without a window manager");
        if (windowManager)
            ASSERT_EQ (display->startWindowManager(), "");
        start();
        ASSERT_TRUE (createProject (windowManager ? "Managed Cut" : "Bare Cut").isObject());

        const auto strip = waitFor ("ShotPanel").bounds;
        display->click ({strip.getRight() - 40, strip.getCentreY()}, 3);
        chooseMenuItem (3);
        waitFor ("AddVideoCallOut");
        ASSERT_EQ (app->command ("choose-video " + video.getFullPathName()), "ok");
        display->click (waitFor ("TextButton", "Select video file").centre());
        waitFor ("Label", "Reel 1");
        display->click (waitFor ("RoundedButton", "OK").centre());
        ASSERT_TRUE (goneWithin ("AddVideoCallOut", {}, 20s)) << "the video was not added";
        // The add shows the video's picture in its window, named after the video.
        ASSERT_TRUE (showsWithin ("WindowPanel", "Reel 1", 20s)) << "the video window did not show the video";
        ASSERT_TRUE (mapStateWithin ("Reel 1", viewable, 20s)) << "the X server never mapped the video window";

        display->keys ("ctrl+9");
        EXPECT_TRUE (mapStateWithin ("Reel 1", notViewable, 10s)) << "the first Ctrl+9 after the call-out did nothing";
        display->keys ("ctrl+9");
        EXPECT_TRUE (mapStateWithin ("Reel 1", viewable, 10s)) << "the second Ctrl+9 did not show the video window";
        quitAndExpectExit();
        app.reset();
    }
}

//==============================================================================
using apptest::clipsOf;

TEST_P (ApplicationOnOwnDisplay, EmptyLaneAreaTakesPressesAndEscapeCancelsAClipGainDragFirst)
{
    test::TemporaryFolder media;
    const auto project = apptest::bmkCopyOf (
        apptest::saveProjectWithTwoClips (home.getChildFile ("Documents/Two Clips"), media.getChildFile ("tone.wav")),
        "Two Clips");
    ASSERT_TRUE (project.existsAsFile());
    start ({project.getFullPathName()});
    ASSERT_TRUE (mainWindowShown().isObject());
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return clipsOf (s).size() == 2; }).isObject());

    // The lanes of the two tracks (their group folder has one too).
    const auto clips = apptest::waitForAll (*app, "AudioClipComponent", {}, 2);
    ASSERT_EQ (clips.size(), 2u);
    const auto laneOf = [this] (const Shown& clip)
    {
        for (const auto& lane : app->find ("TrackContent"))
            if (lane.bounds.contains (clip.centre()))
                return lane.bounds;
        return juce::Rectangle<int>();
    };
    const auto dialogue = laneOf (clips[0]), effects = laneOf (clips[1]);
    ASSERT_FALSE (dialogue.isEmpty() || effects.isEmpty());
    const auto& dialogueClip = clips[0].bounds;
    ASSERT_GT (dialogue.getRight() - dialogueClip.getRight(), 120) << "no empty lane area right of the clip";
    const juce::Point<int> emptyA (dialogueClip.getRight() + 40, dialogue.getCentreY());
    const juce::Point<int> emptyB (dialogueClip.getRight() + 100, effects.getCentreY());

    // The object tool picks the clip; a click on empty lane area then clears the clip
    // selection and moves the edit cursor there.
    display->keys ("e");
    // The key may still be on its way when the click goes: the child has the tool first.
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s)
                                    { return s["tool"].toString() == EditState::kObjectSelectionToolId; },
                                    20s)
                     .isObject());
    display->click (dialogueClip.getCentre());
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (int) s["selectedClips"] == 1; }, 20s).isObject());
    const auto before = app->state();
    display->click (emptyA);
    const auto clicked = app->waitForState (
        [&before] (const juce::var& s) { return (int) s["selectedClips"] == 0 && s["cursor"] != before["cursor"]; }, 20s);
    EXPECT_TRUE (clicked.isObject()) << "a click on empty lane area did nothing";

    // A drag from one lane's empty area into the other's draws a time range.
    display->drag (emptyA, emptyB);
    const auto ranged = app->waitForState ([] (const juce::var& s) { return s["selection"].isArray(); }, 20s);
    ASSERT_TRUE (ranged.isObject()) << "a drag on empty lane area drew no time range";
    EXPECT_LT ((juce::int64) ranged["selection"][0], (juce::int64) ranged["selection"][1]);

    // Clip gain on every lane; a drag of the gain point at 3 s, with Escape in the middle:
    // the gesture ends, nothing is written, and the time range stays (Escape did not also
    // run its command).
    display->keys ("ctrl+shift+g");
    apptest::waitForAll (*app, "ClipGainOverlay", {}, 2);
    juce::Rectangle<int> curveArea;
    for (const auto& line : juce::StringArray::fromLines (app->command ("curve-areas")))
    {
        const auto view = juce::StringArray::fromTokens (line.upToFirstOccurrenceOf ("\t", false, false), " ", {});
        const auto area = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("\t", false, false), " ", {});
        if (view.size() == 4 && area.size() == 4
            && juce::Rectangle<int> (view[0].getIntValue(), view[1].getIntValue(), view[2].getIntValue(), view[3].getIntValue())
                   == dialogueClip)
            curveArea = {area[0].getIntValue(), area[1].getIntValue(), area[2].getIntValue(), area[3].getIntValue()};
    }
    ASSERT_FALSE (curveArea.isEmpty()) << "no curve area for the dialogue clip";
    const auto valueY = (float) curveArea.getY() + 2.0f + (float) (curveArea.getHeight() - 4) * (1.0f - ClipGainEnvelope::neutralValue);
    const juce::Point<int> gainPoint (dialogueClip.getX() + dialogueClip.getWidth() / 4, juce::roundToInt (valueY));
    const auto dragPoint = [this, gainPoint] (bool escapeMidway)
    {
        display->moveTo (gainPoint);
        display->xdotool ({"mousedown", "1"});
        display->moveTo (gainPoint - juce::Point<int> (0, 10));
        display->moveTo (gainPoint - juce::Point<int> (0, 20));
        if (escapeMidway)
        {
            // Without clearing modifiers: that would let go of the held button first.
            display->xdotool ({"key", "Escape"});
            app->runPostedMessages();
        }
        display->moveTo (gainPoint - juce::Point<int> (0, 25));
        display->xdotool ({"mouseup", "1"});
        // The release, and what it queued, has run: a gesture Escape did not end would have
        // written by now.
        app->runPostedMessages();
    };
    const auto beforeDrag = app->state();
    dragPoint (true);
    const auto afterDrag = app->state();
    EXPECT_EQ (juce::JSON::toString (clipsOf (afterDrag)[0]["gain"]), juce::JSON::toString (clipsOf (beforeDrag)[0]["gain"]))
        << "the cancelled drag wrote the clip gain";
    EXPECT_EQ ((int) afterDrag["undoSteps"], (int) beforeDrag["undoSteps"]);
    EXPECT_TRUE (afterDrag["selection"].isArray()) << "Escape reached the main window during the drag";

    // The same drag without Escape moves the point (the press did reach it).
    dragPoint (false);
    EXPECT_TRUE (app->waitForState ([&beforeDrag] (const juce::var& s)
                                    { return juce::JSON::toString (clipsOf (s)[0]["gain"]) != juce::JSON::toString (clipsOf (beforeDrag)[0]["gain"]); },
                                    20s)
                     .isObject())
        << "the drag did not reach the gain point";

    // With no gesture, Escape keeps its meaning: the selection goes.
    display->keys ("Escape");
    EXPECT_TRUE (app->waitForState ([] (const juce::var& s) { return ! s["selection"].isArray(); }, 20s).isObject());

    quitAndExpectExit();
}

INSTANTIATE_TEST_SUITE_P (Scale, ApplicationOnOwnDisplay, ::testing::Values (1, 2),
                          [] (const ::testing::TestParamInfo<int>& info) { return juce::String (info.param).toStdString() + "x"; });

} // namespace applicationmainwindowtest
