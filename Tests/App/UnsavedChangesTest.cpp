/*
 * Drives the main component on an X display over copies of one saved project and compares
 * hasUnsavedChanges() with what is expected after commands, model edits, saves, undos and
 * refusals. SetUp saves a template project; open() copies it and puts a component over the copy on
 * screen, and the selecting, invoking and saving helpers then act on that component through the
 * fixture's main pointer. The first test runs a table of rows through prepare, save, act and
 * compare, then undo, redo and save where they apply. The second makes a save fail in five ways
 * and reads the call-out that reports it; the third has an undo refused while a lock scope is
 * held, then lets it through.
 */
#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "Automation/ClipGainPointCommands.h"
#include "Automation/InsertAutomationPointCommand.h"
#include "Automation/ParameterId.h"
#include "Editing/AddAuxBusCommand.h"
#include "Editing/CountingGraphActions.h"
#include "Editing/MoveSelectedClipsAction.h"
#include "Editing/PluginChainCommands.h"
#include "Editing/VideoCommands.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Components/Track/TrackHeader/TrackHeader.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/RenameTracksCallOut.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/ClipLockScope.h"
#include "Model/EditTestSupport.h"
#include "Model/IRuntimeGraphActions.h"
#include "Model/ImportClipDraft.h"
#include "Model/PluginCatalogEntry.h"
#include "Model/VideoTrackState.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/ProjectAudioService.h"
#include "Persistence/Session.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <set>

// Whether quitting asks to save: every command of the command center and every panel
// action that changes what a save writes makes the project unsaved, whichever way it
// reaches the model; a save, or an undo back to the saved state, makes it quiet again.
// Commands that change nothing a save writes (the view, the selection, the transport,
// windows) leave it quiet.

namespace
{
/** A project saved once: a DIR folder holding audio tracks "A" (two clips of a stereo file)
    and "B" (empty) and the folder "F". Each case opens its own copy of it. */
class UnsavedChangesTest : public ::testing::Test
{
protected:
    // Positions are in samples of the 48000 Hz tone file, so second * 5 / 2 is 240000 / 2 =
    // 120000, or 2.5 s.
    static constexpr int64_t second = 48000;

    // A skip or a failed assertion here keeps the test body from running, so the bodies can rely
    // on a display, the tone file and the saved template. TearDown still runs then, with main
    // null, which reset() accepts.
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
        // Six seconds of stereo, longer than the 4 s at which the template's last clip ends. The
        // second channel runs at twice the first one's frequency, so the two channels differ.
        ASSERT_TRUE (test::writeWavFile (tone, 2, 6 * second, 48000.0,
                                         [] (int channel, juce::int64 i)
                                         { return 0.25f * std::sin ((float) i * (float) (channel + 1) * 0.01f); }));
        ASSERT_TRUE (makeTemplateProject());
    }

    void TearDown() override { main.reset(); }

    // Builds the project through a Session of its own, which is gone on return, so the components
    // opened later share only the files on disk with it. Returns false when track A is not an
    // audio track, when the tone gets no audio file id, or when the save fails.
    bool makeTemplateProject()
    {
        Session session;
        session.initEmpty();
        session.setProjectDirectory (templateFolder());
        auto& edit = session.getEdit();
        edit.getEditState().getProjectSettings().setProjectName ("Reel");
        auto dir = edittest::groupFolder (edit);
        auto a = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "A", dir));
        edittest::addTrack (edit, TrackType::Audio, "B", dir);
        edittest::addTrack (edit, TrackType::Folder, "F", dir);
        // With the Fail policy, an empty id is taken as the failure and stops the setup below. The
        // id also goes onto both clips, tying them to the file as the project registered it.
        const auto id = session.getProjectAudioService().promoteForProject (tone, PromoteFailurePolicy::Fail).audioFileId;
        if (a == nullptr || id.isEmpty())
            return false;
        const auto file = AudioFile::get (tone);
        std::vector<std::shared_ptr<AudioClip>> clips;
        // The clips cover samples 0 to 96000 and 144000 to 192000. The one-second gap gives the
        // "previous cut" and "next cut" rows a cursor position, 120000, with a clip on either
        // side.
        for (const auto& [start, end] : {std::pair<int64_t, int64_t> {0, 2 * second}, {3 * second, 4 * second}})
        {
            auto clip = AudioClip::create (file, 0, start, end);
            clip->setAudioFileId (id);
            clips.push_back (clip);
        }
        a->replaceClips (clips);
        return session.save();
    }

    juce::File templateFolder() const { return folder.getChildFile ("Template"); }

    /** An empty folder for the process's working directory. */
    juce::File workingDirectory() const
    {
        // Repeated calls return the same folder without emptying it, so the count taken after the
        // failed save sees whatever that save would have left there.
        const auto cwd = folder.getChildFile ("Elsewhere");
        cwd.createDirectory();
        return cwd;
    }

    /** A copy of the saved project, open in the main window's content, on screen. */
    MainComponent& open (const juce::String& name)
    {
        // The former component goes first, before a folder it may have open is deleted or
        // replaced.
        main.reset();
        // Only lower-case letters and digits survive: "Split Clips" becomes "plitlips", while
        // "refused", "large" and "full" stay as they are, which the failure rows need to find
        // their folders by a fixed path. Two names that shrink to the same text do not clash, as
        // the older copy is deleted first.
        const auto copy = folder.getChildFile (name.retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789"));
        copy.deleteRecursively();
        EXPECT_TRUE (templateFolder().copyDirectoryTo (copy));
        return show (std::make_unique<MainComponent> (preferences, deviceSettings, ProjectSettingsDto {},
                                                      copy.getChildFile ("exports/brindlemoor.manifest.json"), nullptr));
    }

    /** The component on screen, once the alerts it opened with are dismissed. */
    MainComponent& show (std::unique_ptr<MainComponent> component)
    {
        // Takes ownership and destroys any component still held. The bounds are set before the
        // messages are pumped, so the content has a size when select() later clicks the middle of
        // a header. Pumping comes before the dismissal so that alerts posted during construction
        // are open by then.
        main = std::move (component);
        main->setVisible (true);
        main->addToDesktop (0);
        main->setBounds (0, 0, 1440, 900);
        test::runPostedMessages();
        dismissAlerts();
        return *main;
    }

    // Needs a component on screen: both main and the manager found in it are dereferenced
    // unchecked.
    ModalPanelsManager& callOuts() { return *guitest::firstChildOfType<ModalPanelsManager> (*main); }

    // Goes through message call-outs one at a time, pumping after each so that a following one can
    // take its place. It stops at the first active call-out of another type, or at none, so a
    // rename or create-tracks call-out stays open.
    void dismissAlerts()
    {
        while (auto* alert = dynamic_cast<MessageCallOut*> (callOuts().getActiveCallOut()))
        {
            alert->triggerPrimaryAction();
            test::runPostedMessages();
        }
    }

    Edit& edit() { return main->getEdit(); }

    // Returns the first track with that name. A missing name is recorded as a failure and gives
    // null, and the caller carries on with it.
    std::shared_ptr<Track> track (const juce::String& name)
    {
        for (const auto& t : edit().getTracks())
            if (t->getName() == name)
                return t;
        ADD_FAILURE() << "no track " << name;
        return nullptr;
    }

    // Gives null for a track that is not an audio track, such as the folder "F", as well as for a
    // missing one.
    std::shared_ptr<AudioTrack> audioTrack (const juce::String& name)
    {
        return std::dynamic_pointer_cast<AudioTrack> (track (name));
    }

    /** Selects the track as a click on its header does. */
    void select (const juce::String& name)
    {
        // Goes through the header's own mouse handlers rather than setting the selection in the
        // model. The press and the release are both sent, at the same point, so the gesture is a
        // click and not a drag.
        auto* headers = guitest::firstChildOfType<TrackHeaderPanel> (*main);
        auto header = headers->getOrCreateTrackHeader (track (name));
        ASSERT_NE (header, nullptr);
        const juce::Point<float> at {(float) header->getWidth() * 0.5f, (float) header->getHeight() * 0.5f};
        header->mouseDown (guitest::mouseEvent (*header, at, guitest::left));
        header->mouseUp (guitest::mouseEvent (*header, at, guitest::left));
    }

    // Replaces the clip selection with this one clip, named by its own id and its track's id. The
    // index is not checked: in the template, A has clips 0 and 1 and B has none until a clip is
    // moved there.
    void selectClip (const juce::String& trackName, int index)
    {
        const auto t = audioTrack (trackName);
        edit().getEditState().setSelectedClips ({{t->getClips()[(size_t) index]->getId(), t->getId()}});
    }

    /** Runs the command as its key would (some report that they had nothing to do). */
    void invoke (int commandId)
    {
        // The false asks for a synchronous call, so the command has run when this returns; pumping
        // then delivers what it posted. The result is ignored here, and tests that need it call
        // invokeDirectly themselves.
        main->getCommandManager().invokeDirectly (commandId, false);
        test::runPostedMessages();
    }

    // Saves directly, not through the Save Session command, and clears the alerts afterwards. The
    // failure test invokes 0x2400 instead because it has to read the call-out this helper would
    // dismiss.
    bool save()
    {
        const auto saved = main->saveProject();
        dismissAlerts();
        return saved;
    }

    /** Types the timecode into the open timecode call-out and commits it. */
    void typeIntoTimecodeCallOut (const juce::String& text)
    {
        // The call-out box may itself be a desktop component or sit inside one, so both are tried.
        // The search runs from the last desktop component to the first and stops at the first box
        // holding a text editor; finding none is a test failure.
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
        {
            auto* window = desktop.getComponent (i);
            auto* callOut = dynamic_cast<juce::CallOutBox*> (window);
            if (callOut == nullptr)
                callOut = guitest::firstChildOfType<juce::CallOutBox> (*window);
            if (auto* editor = callOut != nullptr ? guitest::firstChildOfType<juce::TextEditor> (*callOut) : nullptr)
            {
                editor->setText (text);
                // The Return key commits the text; setting it alone would leave the call-out
                // waiting.
                editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
                test::runPostedMessages();
                return;
            }
        }
        ADD_FAILURE() << "no timecode call-out";
    }

    // Declaration order matters: tone is initialised from folder, and main, declared after the
    // folder, the preferences and the device settings, would be destroyed before them even without
    // TearDown.
    test::TemporaryFolder folder;
    juce::File tone = folder.getChildFile ("tone.wav");
    UserPreferences preferences;
    DeviceSettings deviceSettings;
    std::unique_ptr<MainComponent> main;
    // Handed to the commands that rows construct themselves, for the aux bus and the appended
    // insert. Rows that go through invoke() do not use it.
    editingtest::CountingGraphActions noGraph;
};

/** One row: the state it starts from (then saved), the action, whether a save would now
    write something else, and whether one undo brings the saved state back. */
struct UnsavedCase
{
    // Serves both as the trace label and, after open() has filtered it, as the name of the row's
    // project folder.
    const char* what;
    // May be empty, in which case the freshly opened project is itself the saved state and no
    // extra save is made.
    std::function<void()> setUp;
    std::function<void()> act;
    bool changes;
    // Read only when changes is true. False means that one undo does not lead back to the saved
    // state, so the undo and redo steps are left out.
    bool undoMakesQuiet;
    std::vector<int> commandIds {}; ///< the command center's commands this row covers
};

// Each row gets a fresh copy of the project, so no row sees another's edits or undo history. The
// rows run in one test because the coverage check needs the whole table.
TEST_F (UnsavedChangesTest, EveryCommandAndPanelActionThatChangesTheProjectMakesTheQuitAsk)
{
    // These helpers look up the edit when they are called, not when the table is built: no
    // component exists yet at this point, and every row opens a new one.
    const auto cursor = [this] (int64_t sample) { edit().getEditState().setCursorSample (sample); };
    const auto range = [this] (int64_t a, int64_t b) { edit().getEditState().setSelectionRange (a, b); };
    const auto volume = [this] (const juce::String& name)
    { return ParameterId::fromTrackId (track (name)->getId(), "native.volume"); };

    const std::vector<UnsavedCase> cases {
        // The command center: edits of clips.
        {"Split Clips", [&] { select ("A"); cursor (second); }, [&] { invoke (0x2204); }, true, true, {0x2204}},
        {"Heal Clip", [&] { select ("A"); cursor (second); invoke (0x2204); }, [&] { invoke (0x2205); }, true, true,
         {0x2205}},
        {"Delete Selection", [&] { select ("A"); range (second / 2, second); }, [&] { invoke (0x2206); }, true, true,
         {0x2206}},
        {"Trim To Selection", [&] { select ("A"); range (second / 2, second); }, [&] { invoke (0x2209); }, true, true,
         {0x2209}},
        {"Trim Head To Cursor", [&] { select ("A"); cursor (second); }, [&] { invoke (0x220e); }, true, true, {0x220e}},
        {"Trim Tail To Cursor", [&] { select ("A"); cursor (second); }, [&] { invoke (0x220f); }, true, true, {0x220f}},
        {"Move Previous Cut To Cursor", [&] { select ("A"); cursor (second * 5 / 2); }, [&] { invoke (0x2212); }, true,
         true, {0x2212}},
        {"Move Next Cut To Cursor", [&] { select ("A"); cursor (second * 5 / 2); }, [&] { invoke (0x2213); }, true, true,
         {0x2213}},
        {"Add Fade In To Cursor", [&] { select ("A"); cursor (second); }, [&] { invoke (0x2216); }, true, true, {0x2216}},
        {"Add Fade Out To Cursor", [&] { select ("A"); cursor (second); }, [&] { invoke (0x2217); }, true, true,
         {0x2217}},
        {"Move Selected Clips Right", [&] { selectClip ("A", 1); },
         [&]
         {
             // The command opens a call-out and the move waits for a committed timecode, so the
             // row has to do both steps before the project counts as changed.
             invoke (0x2218);
             typeIntoTimecodeCallOut ("00:00:00:12");
         },
         true, true, {0x2218}},
        // A move left stops where the cursor would pass sample 0.
        {"Move Selected Clips Left", [&] { selectClip ("A", 1); cursor (5 * second); },
         [&]
         {
             invoke (0x2219);
             typeIntoTimecodeCallOut ("00:00:00:12");
         },
         true, true, {0x2219}},
        {"Move Selection Right By 1 Frame", [&] { selectClip ("A", 1); }, [&] { invoke (0x221a); }, true, true,
         {0x221a}},
        {"Move Selection Left By 1 Frame", [&] { selectClip ("A", 1); cursor (5 * second); }, [&] { invoke (0x221b); },
         true, true, {0x221b}},
        {"Move Selected Clips Down By 1 Track", [&] { selectClip ("A", 1); }, [&] { invoke (0x2222); }, true, true,
         {0x2222}},
        {"Move Selected Clips Up By 1 Track",
         [&]
         {
             // Clip 1 of A is moved down first, which makes it clip 0 of the formerly empty B. It
             // is selected again under its new track, and the save that follows the setup records
             // it there, so moving it up is a change.
             selectClip ("A", 1);
             invoke (0x2222);
             selectClip ("B", 0);
         },
         [&] { invoke (0x2221); }, true, true, {0x2221}},
        {"Apply Fade From Selection", [&] { select ("A"); range (0, second / 2); }, [&] { invoke (0x2223); }, true, true,
         {0x2223}},
        {"Cut Time Selection", [&] { select ("A"); range (second / 2, second); }, [&] { invoke (0x2225); }, true, true,
         {0x2225}},
        {"Paste Time Selection",
         [&]
         {
             // The range is copied before the cursor moves to 240000, beyond the last clip's end
             // at 192000. The copy changes nothing a save writes, as the row with 0x2224 among the
             // quiet commands checks.
             select ("A");
             range (second / 2, second);
             invoke (0x2224);
             cursor (5 * second);
         },
         [&] { invoke (0x2226); }, true, true, {0x2226}},
        {"Undo", [&] { select ("A"); cursor (second); invoke (0x2204); }, [&] { invoke (0x2207); }, true, false,
         {0x2207}},
        {"Redo",
         [&]
         {
             // Split and then undone, the project is saved unsplit. The redo brings the split
             // back, so one undo returns to the saved state. The row relies on the save leaving
             // the redo history in place.
             select ("A");
             cursor (second);
             invoke (0x2204);
             invoke (0x2207);
         },
         [&] { invoke (0x2208); }, true, true, {0x2208}},
        {"Import Clip From Draft",
         [&]
         {
             select ("B");
             cursor (second);
             edit().getEditState().setImportClipDraft ({tone, 0, second, 48000.0, {}, false});
         },
         // The import registers the file with the project, which its undo keeps.
         [&] { invoke (0x2700); }, true, false, {0x2700}},

        // The command center: tracks.
        {"Increase Selected Track Heights", [&] { select ("A"); }, [&] { invoke (0x2303); }, true, false, {0x2303}},
        {"Decrease Selected Track Heights", [&] { select ("A"); }, [&] { invoke (0x2304); }, true, false, {0x2304}},
        {"Fit All Tracks To Viewport", {}, [&] { invoke (0x2305); }, true, false, {0x2305}},
        {"Increase All Track Heights", {}, [&] { invoke (0x2306); }, true, false, {0x2306}},
        {"Decrease All Track Heights", {}, [&] { invoke (0x2307); }, true, false, {0x2307}},
        {"Delete Selected Tracks", [&] { select ("B"); }, [&] { invoke (0x2308); }, true, false, {0x2308}},
        {"Move Selected Tracks Up", [&] { select ("B"); }, [&] { invoke (0x230a); }, true, false, {0x230a}},
        {"Move Selected Tracks Down", [&] { select ("A"); }, [&] { invoke (0x230b); }, true, false, {0x230b}},

        // The command center: what a save does not write.
        {"View, cursor, selection, transport and window commands",
         [&]
         {
             // A selected track, a range and a cursor give the commands something to work on, so
             // that they do not stay quiet merely for want of a target.
             select ("A");
             range (second / 2, second);
             cursor (second);
         },
         [&]
         {
             // The unsaved flag is compared only after the last command, so a failure names this
             // row and not the command that caused it. 0x2215 runs twice in a row here and is
             // listed once as covered.
             for (const auto id : {0x2001, 0x2100, 0x2101, 0x2200, 0x2201, 0x2202, 0x2215, 0x2215, 0x220a, 0x220b,
                                   0x220c, 0x220d, 0x2210, 0x2211, 0x221c, 0x221d, 0x221e, 0x221f, 0x2224, 0x2214,
                                   0x2220, 0x2609})
                 invoke (id);
         },
         false, false,
         {0x2001, 0x2100, 0x2101, 0x2200, 0x2201, 0x2202, 0x2215, 0x220a, 0x220b, 0x220c, 0x220d, 0x2210, 0x2211,
          0x221c, 0x221d, 0x221e, 0x221f, 0x2224, 0x2214, 0x2220, 0x2609}},
        // Solo, mute, folder visibility and clip-gain visibility are not saved with the project.
        {"Solo, mute and visibility toggles", [&] { select ("A"); },
         [&]
         {
             for (const auto id : {0x2300, 0x2301, 0x2302, 0x2302, 0x2309, 0x2905, 0x2906})
                 invoke (id);
         },
         false, false, {0x2300, 0x2301, 0x2302, 0x2309, 0x2905, 0x2906}},
        // The automation preview commands change nothing without a gathered preview.
        {"Automation preview commands without a preview", [&] { select ("A"); range (0, second); },
         [&]
         {
             for (const auto id : {0x2500, 0x2501, 0x2502, 0x2503, 0x2504, 0x2505})
                 invoke (id);
         },
         false, false, {0x2500, 0x2501, 0x2502, 0x2503, 0x2504, 0x2505}},
        {"Windows and call-outs opened and closed", {},
         [&]
         {
             for (const auto id : {0x2203, 0x2203, 0x2604, 0x2604, 0x2401, 0x2600, 0x2601, 0x2603})
             {
                 // Whatever call-out the command leaves active is closed by its secondary action,
                 // so none is confirmed and the next command does not start underneath it.
                 invoke (id);
                 if (auto* panel = callOuts().getActiveCallOut())
                     panel->triggerSecondaryAction();
             }
             for (const auto id : {0x2602, 0x2605, 0x2606, 0x2607, 0x2608})
             {
                 // These are run in pairs: the second run closes what the first one opened.
                 invoke (id);
                 invoke (id);
             }
         },
         false, false, {0x2203, 0x2604, 0x2401, 0x2600, 0x2601, 0x2603, 0x2602, 0x2605, 0x2606, 0x2607, 0x2608}},
        {"Play and stop", {},
         [&]
         {
             invoke (0x2000);
             invoke (0x2000);
             invoke (0x2002);
             invoke (0x2002);
         },
         false, false, {0x2000, 0x2002}},

        // Panel actions.
        {"Tracks added in the create-tracks call-out", {},
         [&]
         {
             invoke (0x2600);
             // A failed assertion inside a row's lambda returns from that lambda only. The failure
             // is recorded, and the loop goes on to compare the unsaved flag.
             ASSERT_NE (callOuts().getActiveCallOut(), nullptr);
             callOuts().getActiveCallOut()->triggerPrimaryAction();
         },
         true, false},
        {"A track renamed in the rename call-out", [&] { select ("B"); },
         [&]
         {
             invoke (0x2601);
             auto* callOut = dynamic_cast<RenameTracksCallOut*> (callOuts().getActiveCallOut());
             ASSERT_NE (callOut, nullptr);
             auto* editor = guitest::firstChildOfType<juce::TextEditor> (*callOut);
             ASSERT_NE (editor, nullptr);
             // The notification lets the editor's listeners learn of the new name, as typing
             // would, before the primary action applies it.
             editor->setText ("Booth", juce::sendNotification);
             callOut->triggerPrimaryAction();
         },
         true, false},
        {"A track moved into a folder (header drag)", {},
         [&] { edit().getTrackLifecycleService().moveTracksToContainer ({track ("B")->getId()}, track ("F")->getId(), 0); },
         true, false},
        {"An aux bus family added (with its sends)", {}, [&] { ASSERT_TRUE (AddAuxBusCommand (edit(), noGraph).run ("Verb")); },
         true, false},
        {"An insert appended", {},
         [&]
         {
             const PluginCatalogEntry entry {"VST3:/plugins/Comp.vst3", "Comp", "Maker", "/plugins/Comp.vst3",
                                             PluginFileFormat::VST3};
             ASSERT_TRUE (AppendPluginToTracksCommand (edit(), noGraph).run ({track ("A")->getId()}, entry));
         },
         true, false},
        {"An automation point written", {},
         [&]
         {
             // A transaction of its own means that a single undo removes exactly this point, as
             // the row's last flag expects.
             ASSERT_TRUE (InsertAutomationPointCommand (edit()).insertAutomationPoint (
                 volume ("A"), second, 0.25f, Edit::TransactionMode::NewTransaction));
         },
         true, true},
        {"A clip dragged in its lane", {},
         [&]
         {
             const auto a = audioTrack ("A");
             auto& undo = edit().getUndoManager();
             // Opening a transaction first keeps the move separate from earlier edits, so one undo
             // takes back the drag alone. Both track ids below are A's, so the clip that starts at
             // 144000 moves to 240000 without leaving its lane.
             undo.beginNewTransaction ("Move Clips");
             ASSERT_TRUE (undo.perform (new MoveSelectedClipsAction (
                 edit(), {a->getId()}, {{a->getClips()[1]->getId(), a->getId(), a->getId(), 5 * second}})));
         },
         true, true},
        {"A video mounted", {},
         [&]
         {
             const auto video = folder.getChildFile ("picture.mov");
             ASSERT_TRUE (video.replaceWithText ("not decoded here"));
             ASSERT_TRUE (AddVideoToProjectCommand (edit()).run ({video, "Picture", 240, 0}));
         },
         true, false},
        {"The project renamed in its settings", {},
         [&] { edit().getEditState().getProjectSettings().setProjectName ("Reel 2"); }, true, false},
        {"The frame rate changed in the project settings", {},
         [&] { edit().getEditState().getProjectSettings().setFrameRate (ProjectSettings::FrameRate::Fps25); }, true,
         false},
    };

    // Every registered command has its row: a new command must say whether it changes the
    // project. (0x2400, Save Session, is the save itself.)
    std::set<int> covered {0x2400};
    // Panel rows carry no ids and add nothing. As covered is a set, a command named by several
    // rows still counts once, which is what the comparison with 1 below needs.
    for (const auto& c : cases)
        covered.insert (c.commandIds.begin(), c.commandIds.end());
    {
        // This component is opened only to list its commands; the first row replaces it.
        auto& component = open ("registered");
        juce::Array<juce::CommandID> registered;
        component.getAllCommands (registered);
        for (const auto id : registered)
            EXPECT_EQ (covered.count (id), 1u) << "no row for command 0x" << juce::String::toHexString (id);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        open (c.what);
        // Calling an empty std::function would throw, so rows without a setup are skipped here.
        // For the others the save moves the saved state to the end of the setup, so that only the
        // action can make the project unsaved.
        if (c.setUp)
        {
            c.setUp();
            test::runPostedMessages();
            ASSERT_TRUE (save()) << main->getLastSaveDiagnostic();
        }
        // Fatal on purpose: had the row started out unsaved, the comparison after the action would
        // prove nothing.
        ASSERT_FALSE (main->hasUnsavedChanges()) << "opened or just saved";

        c.act();
        test::runPostedMessages();
        dismissAlerts();
        EXPECT_EQ (main->hasUnsavedChanges(), c.changes);
        if (! c.changes)
            continue;

        if (c.undoMakesQuiet)
        {
            // For the split row this goes from three clips on A back to two, and then to three
            // again. Ending on the redo matters, because the save below then has a change to
            // write.
            invoke (0x2207);
            EXPECT_FALSE (main->hasUnsavedChanges()) << "undone back to the saved state";
            invoke (0x2208);
            EXPECT_TRUE (main->hasUnsavedChanges()) << "redone";
        }
        ASSERT_TRUE (save()) << main->getLastSaveDiagnostic();
        EXPECT_FALSE (main->hasUnsavedChanges()) << "saved";
    }
}

//==============================================================================
/** Makes every file write past a few hundred bytes fail as a full disk does (EFBIG here,
    ENOSPC there: the same path through the save) while it lives. */
class ScopedFullDisk
{
public:
    ScopedFullDisk()
    {
        // By default SIGXFSZ ends the process. It is ignored before the limit drops, so that a
        // write past the limit returns an error instead; the destructor raises the limit again
        // before it restores the handler.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, which lets an
        // unprivileged process go back to the old value. The limit holds for the whole process, so
        // the object should live no longer than the save.
        small.rlim_cur = 256;
        ::setrlimit (RLIMIT_FSIZE, &small);
    }

    ~ScopedFullDisk()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

// Every failed save is said on screen with its reason, the command still reports that it
// ran, and the project stays unsaved.
TEST_F (UnsavedChangesTest, EveryFailedSaveShowsWhyAndKeepsTheChangesUnsaved)
{
    struct SaveFailure
    {
        const char* what;
        std::function<MainComponent&()> openChanged; ///< a project with a change to save
        // The pointer hides the type of the condition but keeps its deleter, so dropping it undoes
        // the condition whatever it is. Null means that the obstacle is already in place and there
        // is nothing to undo.
        std::function<std::shared_ptr<void>()> failNextSave; ///< held while the save runs
        // Compared as a prefix, since some messages go on with details that vary from run to run.
        const char* reasonStart;
        std::function<void()> afterwards {};
        bool asksToReplace = false; ///< a refusal the user may overrule: asked, answered "Cancel"
    };
    const auto openWithChange = [this] (const juce::String& name) -> MainComponent&
    {
        auto& component = open (name);
        // The name grows from 4 to 13 characters. That is the change waiting to be saved, and also
        // what takes the "too large" row past a limit set to the size of the file already saved.
        component.getEdit().getEditState().getProjectSettings().setProjectName ("Reel, changed");
        return component;
    };
    const SaveFailure failures[] {
        {"refused: another program saved the project",
         [&]() -> MainComponent& { return openWithChange ("refused"); },
         [&]
         {
             // A second session opens the same folder and saves it, so the files are no longer
             // those the component opened. Its effect stays on disk, so there is nothing to hold
             // during the component's save.
             Session other;
             EXPECT_TRUE (other.initFromFile (folder.getChildFile ("refused/exports")));
             EXPECT_TRUE (other.save()) << other.getLastSaveDiagnostic();
             return std::shared_ptr<void>();
         },
         "The project was changed by another program since it was opened", {}, true},
        {"a folder that cannot be made",
         [&]() -> MainComponent&
         {
             main.reset();
             ProjectSettingsDto dto;
             dto.projectName = "Unwritable";
             // A file where a folder of its path should be: it cannot be made, for any user,
             // while the folder above it can be written.
             const auto inTheWay = folder.getChildFile ("In the way");
             EXPECT_TRUE (inTheWay.replaceWithText ("a file"));
             dto.projectDirectory = inTheWay.getChildFile ("Unwritable");
             show (std::make_unique<MainComponent> (preferences, deviceSettings, dto, std::nullopt, nullptr));
             // A project that was never saved needs an edit to have something to lose; the added
             // track makes it unsaved.
             edittest::addTrack (edit(), TrackType::Audio, "Kept", edittest::groupFolder (edit()));
             return *main;
         },
         [] { return std::shared_ptr<void>(); },
         "Failed to create folder: "},
        {"too large", [&]() -> MainComponent& { return openWithChange ("large"); },
         [&]
         {
             // A limit the saved session core bucket just fits: the changed one is larger.
             const auto saved = folder.getChildFile ("large/exports/session_core.bmjson").getSize();
             return std::shared_ptr<void> (
                 std::make_shared<GuardedJsonReader::ScopedTextByteLimitForTesting> ((size_t) saved));
         },
         "The project is too large to save: "},
        {"a full disk", [&]() -> MainComponent& { return openWithChange ("full"); },
         [] { return std::shared_ptr<void> (std::make_shared<ScopedFullDisk>()); },
         "Failed to stage draft file: "},
        // An open that failed leaves an empty project with no folder: nothing is written,
        // above all not into the working directory.
        {"no project open",
         [&]() -> MainComponent&
         {
             main.reset();
             // Only the exports folder is copied, and its session core is then overwritten, so the
             // template itself stays whole for the other rows.
             const auto broken = folder.getChildFile ("Broken/exports");
             EXPECT_TRUE (templateFolder().getChildFile ("exports").copyDirectoryTo (broken));
             EXPECT_TRUE (broken.getChildFile ("session_core.bmjson").replaceWithText ("{\"schemaVersion\": 2}"));
             show (std::make_unique<MainComponent> (preferences, deviceSettings, ProjectSettingsDto {},
                                                    broken.getChildFile ("brindlemoor.manifest.json"), nullptr));
             edittest::addTrack (edit(), TrackType::Audio, "Lost", edittest::groupFolder (edit()));
             return *main;
         },
         [&] { return std::shared_ptr<void> (std::make_shared<test::ScopedWorkingDirectory> (workingDirectory())); },
         "No project is open, so there is nowhere to save. Create or open a project in the Project Manager first.",
         [&] { EXPECT_EQ (workingDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0); }},
    };

    for (const auto& failure : failures)
    {
        SCOPED_TRACE (failure.what);
        auto& component = failure.openChanged();
        ASSERT_TRUE (component.hasUnsavedChanges());

        bool ran = false;
        juce::String diagnostic;
        {
            // Held only until the end of this block, so the checks, the pumping and the call-out
            // below run under normal conditions. The diagnostic is copied out before the condition
            // ends.
            const auto condition = failure.failNextSave();
            // The framework asserts when an active command reports that it did not run.
            ran = component.getCommandManager().invokeDirectly (0x2400, false);
            diagnostic = component.getLastSaveDiagnostic();
        }
        EXPECT_TRUE (ran) << "the command ran, and failed";
        EXPECT_TRUE (diagnostic.startsWith (failure.reasonStart)) << diagnostic;
        EXPECT_TRUE (component.hasUnsavedChanges());

        test::runPostedMessages();
        auto* shown = dynamic_cast<MessageCallOut*> (callOuts().getActiveCallOut());
        ASSERT_NE (shown, nullptr) << "the failed save is on screen";
        // The expected colour comes from a fresh call-out of severity 2, so the test holds no
        // colour value of its own and follows a change of the palette.
        MessageCallOut::Config red;
        red.severity = 2;
        EXPECT_EQ (shown->getSeverityColour(), MessageCallOut (red).getSeverityColour());
        if (failure.asksToReplace)
        {
            EXPECT_EQ (shown->getTitle(), "Project saved elsewhere");
            EXPECT_TRUE (shown->getMessage().startsWith ("Another copy of Brindlemoor, or another program, saved this "
                                                         "project"))
                << shown->getMessage();
            // The secondary action is the refusal's "Cancel". The primary one would be the other
            // answer, so dismissAlerts() must not be used on this call-out.
            shown->triggerSecondaryAction();
            test::runPostedMessages();
            EXPECT_TRUE (component.hasUnsavedChanges()) << "\"Cancel\" saved nothing";
            continue;
        }
        EXPECT_EQ (shown->getTitle(), "Could not save project");
        EXPECT_EQ (shown->getMessage(), diagnostic);
        shown->triggerPrimaryAction();
        if (failure.afterwards)
            failure.afterwards();
    }
}

// A refused undo keeps the history and the edit, and says why on screen.
TEST_F (UnsavedChangesTest, ARefusedUndoKeepsTheHistoryAndSaysWhy)
{
    auto& component = open ("refused undo");
    select ("A");
    edit().getEditState().setCursorSample (second);
    invoke (0x2204);
    const auto a = audioTrack ("A");
    // The cursor at 48000 cuts the clip from 0 to 96000 in two; with the untouched second clip
    // that makes three.
    ASSERT_EQ (a->getClips().size(), 3u);
    dismissAlerts();

    bool ran = false;
    {
        // The scope marks A as being written while the undo is tried, and the undo of the split
        // needs A's clips. It ends with the block, before the call-out is read and the undo is
        // repeated.
        const ClipLockScope writing (*a, ClipLockScope::Mode::markWriting);
        ran = component.getCommandManager().invokeDirectly (0x2207, false);
    }
    // True although the undo was refused: the command reports that it ran, and the refusal is told
    // by the call-out instead.
    EXPECT_TRUE (ran);
    EXPECT_EQ (a->getClips().size(), 3u);
    EXPECT_TRUE (edit().getUndoManager().canUndo());
    EXPECT_TRUE (component.hasUnsavedChanges());

    test::runPostedMessages();
    auto* shown = dynamic_cast<MessageCallOut*> (callOuts().getActiveCallOut());
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getTitle(), "Could not undo");
    // The text on screen must be the undo manager's own reason, which names both the transaction
    // and the track that held it up.
    EXPECT_EQ (shown->getMessage(), edit().getUndoManager().getLastRefusal());
    EXPECT_TRUE (shown->getMessage().startsWith ("\"Split Clips\" could not be undone: track \"A\"")) << shown->getMessage();
    shown->triggerPrimaryAction();

    // With the scope gone the same undo succeeds, which shows that the refusal did not use up the
    // history entry. Two clips are the state on disk, so the project is quiet again without a
    // save.
    invoke (0x2207);
    EXPECT_EQ (a->getClips().size(), 2u);
    EXPECT_FALSE (component.hasUnsavedChanges());
}
} // namespace
