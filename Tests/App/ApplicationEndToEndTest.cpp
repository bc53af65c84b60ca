#include "AppTestProjects.h"
#include "AppUnderTestProcess.h"
#include "Gui/GuiTestSupport.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/EditState.h"
#include "Persistence/Session.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The application used as a person uses it: started as its own process on the test run's
// display and audio server, driven with real keys and the real pointer (xdotool). Its test
// hook reports what is on screen, takes the screenshots and stands in for the framework's
// file dialog; everything else goes through the windows. The pointer and the keyboard focus
// are one per display: this suite runs alone.

namespace
{
using Shown = apptest::ShownComponent;

class ApplicationEndToEnd : public apptest::RunningApplicationTest
{
protected:
    void SetUp() override
    {
        RunningApplicationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Twenty seconds: wide enough on the timeline for its edges, body and fade handles.
        ASSERT_TRUE (test::writeWavFile (wav, 2, 20 * 48000, 48000.0,
                                         [] (int channel, juce::int64 i)
                                         { return 0.25f * std::sin ((float) i * (channel + 1) * 0.01f); }));
    }

    static std::vector<Shown> find (apptest::AppUnderTestProcess& app, const juce::String& typeOrKind,
                                    const juce::String& text = {})
    {
        return app.find (typeOrKind, text);
    }

    /** Waits until a component is found and returns the first (fails the test without one). */
    static Shown waitFor (apptest::AppUnderTestProcess& app, const juce::String& typeOrKind,
                          const juce::String& text = {})
    {
        return apptest::waitFor (app, typeOrKind, text);
    }

    static void click (juce::Point<int> at) { apptest::click (at); }

    static void drag (apptest::AppUnderTestProcess& app, juce::Point<int> from, juce::Point<int> to)
    {
        // A lane rebuilds its clip views from the message queue after an edit, and a rebuild
        // ends a gesture it interrupts without committing it: the previous edit settles first.
        app.runPostedMessages();
        test::runXdotool ({"mousemove", "--sync", juce::String (from.x), juce::String (from.y)});
        test::runXdotool ({"mousedown", "1"});
        // Several steps, as a hand moves: each one is a drag event.
        for (int step = 1; step <= 4; ++step)
        {
            const auto at = from + (to - from) * step / 4;
            test::runXdotool ({"mousemove", "--sync", juce::String (at.x), juce::String (at.y)});
        }
        test::runXdotool ({"mouseup", "1"});
    }

    static void keys (const juce::String& keyNames) { apptest::pressKeys (keyNames); }

    /** Presses E, which swaps the object and time tools, and waits until the child has the
        tool: a key still on its way when a drag starts would land after the drag's press. */
    static void swapToolTo (apptest::AppUnderTestProcess& app, const juce::String& toolId)
    {
        keys ("e");
        ASSERT_TRUE (
            app.waitForState ([&toolId] (const juce::var& s) { return s["tool"].toString() == toolId; }).isObject())
            << "the tool did not become " << toolId;
    }

    static juce::String screenshot (apptest::AppUnderTestProcess& app, const juce::String& name)
    {
        return apptest::screenshot (app, name);
    }

    static juce::Array<juce::var> clipsOf (const juce::var& state) { return apptest::clipsOf (state); }

    static int trackCount (const juce::var& state)
    {
        auto* tracks = state["tracks"].getArray();
        return tracks != nullptr ? tracks->size() : 0;
    }

    /** The clips' places as one text, for comparing two states. */
    static juce::String describeClips (const juce::var& state)
    {
        juce::StringArray lines;
        for (auto& clip : clipsOf (state))
            lines.add (clip["start"].toString() + " " + clip["length"].toString() + " " + clip["fileStart"].toString() +
                       " " + clip["fadeIn"].toString() + " " + clip["fadeOut"].toString());
        return lines.joinIntoString ("\n");
    }

    test::TemporaryFolder media;
    juce::File wav = media.getChildFile ("tone.wav");
};

TEST_F (ApplicationEndToEnd, NewProjectTracksImportPlayEditSaveQuitAndReopen)
{
    // The project manager.
    auto app = std::make_unique<apptest::AppUnderTestProcess> (juce::StringArray {}, environment());
    ASSERT_TRUE (app->isStarted());
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["projectManager"]; }).isObject());
    const auto nameField = waitFor (*app, "editor");
    EXPECT_EQ (screenshot (*app, "project-manager"), "ok");

    // A name that would leave the documents folder is refused, and the manager stays.
    click (nameField.centre());
    test::runXdotool ({"type", "--delay", "30", "../escape"});
    click (waitFor (*app, "button", "Create").centre());
    // Shows that nothing happens: the click, and what it queued, has run without a main window.
    app->runPostedMessages();
    EXPECT_TRUE ((bool) app->state()["projectManager"]);
    EXPECT_FALSE ((bool) app->state()["mainWindow"]);
    EXPECT_EQ (screenshot (*app, "new-project-refused"), "ok");

    // A good name: the folder and the main window.
    click (nameField.centre());
    keys ("ctrl+a");
    keys ("BackSpace");
    test::runXdotool ({"type", "--delay", "30", "Picture Lock"});
    click (waitFor (*app, "button", "Create").centre());
    auto state = app->waitForState ([] (const juce::var& s) { return (bool) s["mainWindow"]; });
    ASSERT_TRUE (state.isObject()) << "no main window after Create";
    EXPECT_FALSE ((bool) state["projectManager"]);
    EXPECT_EQ (state["projectName"].toString(), "Picture Lock");
    const auto projectFolder = home.getChildFile ("Documents/Picture Lock");
    EXPECT_TRUE (projectFolder.isDirectory());
    EXPECT_FALSE (home.getChildFile ("escape").exists());
    app->runPostedMessages(); // the new window's layout
    EXPECT_EQ (screenshot (*app, "new-project-main-window"), "ok");

    // Tracks: the create-tracks call-out.
    const auto tracksBefore = trackCount (state);
    keys ("ctrl+shift+n");
    waitFor (*app, "CreateNewTrackCallOut");
    click (waitFor (*app, "button", "OK").centre());
    state = app->waitForState ([tracksBefore] (const juce::var& s) { return trackCount (s) > tracksBefore; });
    ASSERT_TRUE (state.isObject()) << "no track was added";

    // A WAV through the file manager: the hook browses to its folder and selects it; once
    // the extractor has read it, the whole file is the draft, and K places it.
    keys ("ctrl+i");
    waitFor (*app, "ImportClipsWindowContent");
    ASSERT_EQ (app->command ("import " + wav.getFullPathName()), "ok");
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return s["draft"].isObject(); }).isObject());
    keys ("k");
    state = app->waitForState ([] (const juce::var& s) { return clipsOf (s).size() == 1; });
    ASSERT_TRUE (state.isObject()) << "the clip was not imported";
    EXPECT_EQ ((juce::int64) clipsOf (state)[0]["length"], 20 * 48000);
    // The file manager goes again and hands the keyboard back to the main window.
    keys ("ctrl+i");
    ASSERT_TRUE (
        app->waitForState ([] (const juce::var& s) { return s["focus"].toString() == "MainComponent"; }).isObject());

    // Playback through the JACK device: the position moves on, and stops again.
    keys ("space");
    state = app->waitForState ([] (const juce::var& s)
                               { return (bool) s["playing"] && (juce::int64) s["position"] > 24000; });
    ASSERT_TRUE (state.isObject()) << "the transport did not play";
    keys ("space");
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return ! (bool) s["playing"]; }).isObject());

    // The mouse: with the object tool, move the clip, then trim its head.
    ASSERT_NO_FATAL_FAILURE (swapToolTo (*app, EditState::kObjectSelectionToolId));
    auto clip = waitFor (*app, "AudioClipComponent");
    ASSERT_GT (clip.bounds.getWidth(), 120) << "the clip is too narrow on screen to grab";
    const auto before = clipsOf (app->state())[0];
    drag (*app, clip.centre(), clip.centre() + juce::Point<int> (80, 0));
    state = app->waitForState ([&before] (const juce::var& s)
                               { return (juce::int64) clipsOf (s)[0]["start"] > (juce::int64) before["start"]; });
    ASSERT_TRUE (state.isObject()) << "the clip did not move";
    const auto moved = clipsOf (state)[0];

    clip = waitFor (*app, "AudioClipComponent");
    const juce::Point<int> head (clip.bounds.getX() + 3, clip.bounds.getCentreY());
    drag (*app, head, head + juce::Point<int> (40, 0));
    state =
        app->waitForState ([&moved] (const juce::var& s)
                           { return (juce::int64) clipsOf (s)[0]["fileStart"] > (juce::int64) moved["fileStart"]; });
    ASSERT_TRUE (state.isObject()) << "the clip's head was not trimmed";
    const auto trimmed = clipsOf (state)[0];
    EXPECT_LT ((juce::int64) trimmed["length"], (juce::int64) moved["length"]);

    // A fade: the time tool puts the cursor inside the clip, D fades in to it, and the
    // object tool drags the fade's handle further in.
    ASSERT_NO_FATAL_FAILURE (swapToolTo (*app, EditState::kTimeSelectionToolId));
    clip = waitFor (*app, "AudioClipComponent");
    click ({clip.bounds.getX() + clip.bounds.getWidth() / 4, clip.bounds.getCentreY()});
    keys ("d");
    state = app->waitForState ([] (const juce::var& s) { return (juce::int64) clipsOf (s)[0]["fadeIn"] > 0; });
    ASSERT_TRUE (state.isObject()) << "no fade-in";
    const auto fadeIn = (juce::int64) clipsOf (state)[0]["fadeIn"];
    const auto clipLength = (juce::int64) clipsOf (state)[0]["length"];
    ASSERT_NO_FATAL_FAILURE (swapToolTo (*app, EditState::kObjectSelectionToolId));
    clip = waitFor (*app, "AudioClipComponent");
    const juce::Point<int> handle (clip.bounds.getX() + (int) (clip.bounds.getWidth() * fadeIn / clipLength) - 3,
                                   clip.bounds.getCentreY());
    drag (*app, handle, handle + juce::Point<int> (40, 0));
    state =
        app->waitForState ([fadeIn] (const juce::var& s) { return (juce::int64) clipsOf (s)[0]["fadeIn"] > fadeIn; });
    ASSERT_TRUE (state.isObject()) << "the fade handle did not move";

    // Save: nothing is left unsaved, and the project is on disk.
    keys ("ctrl+s");
    state = app->waitForState ([] (const juce::var& s) { return ! (bool) s["unsaved"]; });
    ASSERT_TRUE (state.isObject()) << "the save did not happen";
    const auto saved = describeClips (state);
    const auto manifest = projectFolder.getChildFile ("exports/brindlemoor.manifest.json");
    ASSERT_TRUE (manifest.existsAsFile());

    // The menu bar's "Project" menu.
    click (waitFor (*app, "MenuBarComponent::AccessibleItemComponent").centre());
    waitFor (*app, "MenuWindow");
    EXPECT_EQ (screenshot (*app, "menu"), "ok");
    keys ("Escape");

    // A change, then Ctrl+Q: the question, answered "Don't Save"; the process ends by itself.
    clip = waitFor (*app, "AudioClipComponent");
    drag (*app, clip.centre(), clip.centre() + juce::Point<int> (60, 0));
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["unsaved"]; }).isObject());
    keys ("ctrl+q");
    ASSERT_TRUE (app->waitForState ([] (const juce::var& s) { return (bool) s["question"]; }).isObject());
    EXPECT_EQ (screenshot (*app, "unsaved-changes"), "ok");
    click (waitFor (*app, "button", "Don't Save").centre());
    EXPECT_EQ (app->waitForExit(), 0);

    // Reopened from the command line: the clips as saved.
    const auto bmk = apptest::bmkCopyOf (manifest, "Picture Lock");
    app = std::make_unique<apptest::AppUnderTestProcess> (juce::StringArray {bmk.getFullPathName()}, environment());
    state = app->waitForState ([] (const juce::var& s) { return (bool) s["mainWindow"]; });
    ASSERT_TRUE (state.isObject());
    EXPECT_FALSE ((bool) state["projectManager"]);
    EXPECT_EQ (describeClips (state), saved);
    EXPECT_EQ (app->command ("quit"), "ok");
    EXPECT_EQ (app->waitForExit(), 0);
}

/** A take on a track that an import of a narrower file narrowed: the take's file and the
    track's format before, the imported file, and what is said and written. */
struct NarrowingCase
{
    const char* name;
    ChannelsFormat trackFormat;
    const char* takeName;
    int takeChannels;
    const char* importName;
    int importChannels;
    const char* narrowedFormat;
    const char* importSays;
    const char* applyAsks;
    const char* declinedSays;
    const char* plugin; ///< in the chain: one that takes the narrowed track's channels
};

class ApplicationEndToEndNarrowing : public ApplicationEndToEnd, public ::testing::WithParamInterface<NarrowingCase>
{
};

// The wide take on a track that a narrower import narrowed, then Apply in the Offline
// Processor with a plug-in: the import says which clip now plays fewer channels, Apply asks
// before it writes a file with fewer channels than the clip it replaces, and declined, no
// file is made and the clip keeps all its audio.
TEST_P (ApplicationEndToEndNarrowing, ApplyAsksBeforeANarrowerRenderReplacesAClipOfATrackAnImportNarrowed)
{
    const auto& c = GetParam();
    const auto plugin = juce::File ("/usr/lib/vst3").getChildFile (juce::String (c.plugin) + ".vst3");
    if (! plugin.exists())
        GTEST_SKIP() << "zam-plugins is not installed";

    // Only the last channel sounds, a 440 Hz sine: all that is heard of it on the narrowed
    // track is silence.
    const auto take = media.getChildFile (c.takeName);
    ASSERT_TRUE (test::writeWavFile (take, c.takeChannels, 10 * 48000, 48000.0,
                                     [&c] (int channel, juce::int64 i) {
                                         return channel < c.takeChannels - 1 ? 0.0f
                                                                             : 0.25f * std::sin ((float) i * 0.0576f);
                                     }));
    const auto narrower = media.getChildFile (c.importName);
    ASSERT_TRUE (test::writeWavFile (narrower, c.importChannels, 5 * 48000, 48000.0,
                                     [] (int, juce::int64 i) { return 0.25f * std::sin ((float) i * 0.03f); }));
    const auto projectFolder = home.getChildFile ("Documents/Narrowed");
    juce::File bmk;
    {
        Session session;
        auto& edit = apptest::startProject (session, projectFolder, {"Dialogue"});
        const auto id =
            session.getProjectAudioService().promoteForProject (take, PromoteFailurePolicy::Fail).audioFileId;
        ASSERT_TRUE (id.isNotEmpty());
        for (const auto& track : edit.getTracks())
            if (auto audio = std::dynamic_pointer_cast<AudioTrack> (track))
            {
                audio->setFormat (c.trackFormat);
                auto clip = AudioClip::create (AudioFile::get (take), 0, 10 * 48000, 20 * 48000);
                ASSERT_TRUE (clip->setAudioFileId (id));
                clip->setName (take.getFileName());
                audio->replaceClips ({clip});
            }
        bmk = apptest::bmkCopyOf (apptest::saveAndGetManifest (session), "Narrowed");
    }
    ASSERT_TRUE (bmk.existsAsFile());
    const auto renders = projectFolder.getChildFile ("exports/Media/Audio Files");
    const auto wavsIn = [] (const juce::File& folder)
    { return folder.findChildFiles (juce::File::findFiles, false, "*.wav"); };
    const auto trackOf = [] (const juce::var& state) { return state["tracks"][0]; };
    const auto shot = [&c] (const char* name) { return juce::String (name) + "-" + c.name; };

    apptest::AppUnderTestProcess app ({bmk.getFullPathName()}, environment());
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return (bool) s["mainWindow"]; }).isObject());
    ASSERT_EQ (app.command ("resize-main-window 1440 900"), "ok");
    app.runPostedMessages();

    // The narrower file imported at the cursor (0 s) on the track: the track takes its
    // format, and the import says what that does to the wide take.
    click (waitFor (app, "Label", "Dialogue").centre());
    keys ("ctrl+i");
    waitFor (app, "ImportClipsWindowContent");
    ASSERT_EQ (app.command ("import " + narrower.getFullPathName()), "ok");
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return s["draft"].isObject(); }).isObject());
    keys ("k");
    auto state =
        app.waitForState ([] (const juce::var& s) { return s["callOut"]["title"].toString() == "Import clip"; });
    ASSERT_TRUE (state.isObject()) << "the import said nothing";
    EXPECT_EQ (state["callOut"]["message"].toString(), c.importSays);
    EXPECT_EQ (trackOf (state)["format"].toString(), c.narrowedFormat);
    ASSERT_EQ (clipsOf (state).size(), 2);
    EXPECT_EQ (screenshot (app, shot ("import-narrows-track-app")), "ok");
    // The File manager goes first: without a window manager it stays over the main window,
    // whose toolkit takes the main window for the front one.
    EXPECT_EQ (app.command ("close-window File manager"), "ok");
    app.runPostedMessages();
    click (waitFor (app, "RoundedButton", "OK").centre());
    ASSERT_TRUE (app.waitForState ([] (const juce::var& s) { return ! s["callOut"].isObject(); }).isObject())
        << juce::JSON::toString (app.state()["callOut"]);

    // A time selection inside the wide take, dragged with the time tool.
    auto clips = apptest::waitForAll (app, "AudioClipComponent", {}, 2);
    ASSERT_EQ (clips.size(), 2u);
    const auto takeShown = clips[0].bounds.getX() > clips[1].bounds.getX() ? clips[0] : clips[1];
    const auto y = takeShown.bounds.getCentreY();
    drag (app, {takeShown.bounds.getX() + takeShown.bounds.getWidth() / 4, y},
          {takeShown.bounds.getX() + takeShown.bounds.getWidth() / 2, y});
    state = app.waitForState (
        [] (const juce::var& s)
        { return s["selection"].isArray() && (juce::int64) s["selection"][1] > (juce::int64) s["selection"][0]; });
    ASSERT_TRUE (state.isObject()) << "no time selection";
    /** The wide take as it lies on the track: the clip that starts at 10 s. */
    const auto takeIn = [] (const juce::var& s)
    {
        for (const auto& clip : clipsOf (s))
            if ((juce::int64) clip["start"] == 10 * 48000)
                return clip;
        return juce::var();
    };
    EXPECT_EQ (takeIn (state)["file"].toString(), take.getFullPathName());

    // The Offline Processor with the plug-in in its chain (ZamAutoSat, mono only, on the
    // track made Mono; ZamCompX2, stereo only, on the one made Stereo).
    apptest::focusMainWindow (app);
    keys ("ctrl+p");
    const auto window = waitFor (app, "OfflineProcessorWindowContent");
    const auto inWindow = [&] (const juce::String& type, const juce::String& text)
    {
        for (const auto& shown : find (app, type, text))
            if (window.bounds.contains (shown.bounds))
                return shown;
        ADD_FAILURE() << "no " << type << " \"" << text << "\" in the Offline Processor";
        return Shown();
    };
    click (inWindow ("RoundedButton", "+").centre());
    waitFor (app, "PluginPickerModal");
    ASSERT_EQ (app.command ("choose-plugin " + juce::String (c.plugin)), "ok");
    click (inWindow ("RoundedButton", "OK").centre());
    waitFor (app, "PluginChainList::RowComponent");

    // Apply asks, in the window, before anything is made.
    const auto asked = [&app]
    {
        return app.waitForState (
            [] (const juce::var& s)
            { return s["offlineProcessor"]["callOut"]["title"].toString() == "Channels would be lost"; });
    };
    click (inWindow ("RoundedButton", "Apply").centre());
    state = asked();
    ASSERT_TRUE (state.isObject()) << "Apply did not ask";
    EXPECT_EQ (state["offlineProcessor"]["callOut"]["message"].toString(), c.applyAsks);
    EXPECT_FALSE ((bool) state["offlineProcessor"]["rendering"]);
    EXPECT_EQ (
        app.command (
            "screenshot-window Offline Processor\t" +
            guitest::screenshotFolder().getChildFile (shot ("offline-apply-asks-before-narrowing")).getFullPathName()),
        "ok");
    EXPECT_EQ (screenshot (app, shot ("offline-apply-asks-before-narrowing-all")), "ok");

    // Declined: no file, the take keeps all its audio, and the status line says why.
    const auto inQuestion = [&] (const juce::String& text)
    {
        const auto question = waitFor (app, "MessageCallOut");
        for (const auto& shown : find (app, "RoundedButton", text))
            if (question.bounds.contains (shown.bounds))
                return shown;
        ADD_FAILURE() << "no button \"" << text << "\" in the question";
        return Shown();
    };
    click (inQuestion ("Cancel").centre());
    state = app.waitForState ([] (const juce::var& s) { return ! s["offlineProcessor"]["callOut"].isObject(); });
    ASSERT_TRUE (state.isObject());
    EXPECT_EQ (state["offlineProcessor"]["status"].toString(), c.declinedSays);
    EXPECT_TRUE (wavsIn (renders).isEmpty());
    EXPECT_EQ (clipsOf (state).size(), 2);
    EXPECT_EQ (takeIn (state)["file"].toString(), take.getFullPathName());
    EXPECT_EQ ((int) takeIn (state)["channels"], c.takeChannels);
    EXPECT_EQ ((juce::int64) takeIn (state)["length"], 10 * 48000);

    // Agreed: the render goes ahead and writes the track's channels.
    click (inWindow ("RoundedButton", "Apply").centre());
    ASSERT_TRUE (asked().isObject()) << "asked again";
    click (inQuestion ("Apply").centre());
    state = app.waitForState ([] (const juce::var& s)
                              { return s["offlineProcessor"]["status"].toString() == "Rendered successfully"; });
    ASSERT_TRUE (state.isObject()) << "the agreed render did not finish: " << app.command ("state");
    ASSERT_EQ (wavsIn (renders).size(), 1);
    bool pointsAtTheRender = false;
    for (const auto& clip : clipsOf (state))
        if (clip["file"].toString() == wavsIn (renders)[0].getFullPathName())
        {
            pointsAtTheRender = true;
            EXPECT_EQ ((int) clip["channels"], c.importChannels);
        }
    EXPECT_TRUE (pointsAtTheRender);
}

INSTANTIATE_TEST_SUITE_P (
    Narrowed, ApplicationEndToEndNarrowing,
    ::testing::Values (
        NarrowingCase {"stereo-made-mono", ChannelsFormat::Stereo, "rightonly.wav", 2, "mono.wav", 1, "Mono",
                       "\"Dialogue\" is now Mono, as \"mono.wav\" is: \"rightonly.wav\" (2 channels) now plays its "
                       "first channel only. Undo the import to hear all of its channels again.",
                       "\"Dialogue\" is Mono, so the render writes 1 channel. \"rightonly.wav\" (2 channels) would "
                       "keep its first channel only: only Undo could bring its other channels back. Apply anyway?",
                       "Nothing rendered: \"rightonly.wav\" (2 channels) has more channels than \"Dialogue\" (Mono)",
                       "ZamAutoSat"},
        NarrowingCase {"quad-made-stereo", ChannelsFormat::Quad, "fourthonly.wav", 4, "stereo.wav", 2, "Stereo",
                       "\"Dialogue\" is now Stereo, as \"stereo.wav\" is: \"fourthonly.wav\" (4 channels) now plays "
                       "its first 2 channels only. Undo the import to hear all of its channels again.",
                       "\"Dialogue\" is Stereo, so the render writes 2 channels. \"fourthonly.wav\" (4 channels) "
                       "would keep its first 2 channels only: only Undo could bring its other channels back. Apply "
                       "anyway?",
                       "Nothing rendered: \"fourthonly.wav\" (4 channels) has more channels than \"Dialogue\" "
                       "(Stereo)",
                       "ZamCompX2"}),
    [] (const ::testing::TestParamInfo<NarrowingCase>& info)
    {
        auto name = juce::String (info.param.name).replace ("-", "_");
        return name.toStdString();
    });
} // namespace
