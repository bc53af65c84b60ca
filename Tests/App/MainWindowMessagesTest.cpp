#include "App/ImportConversionHost.h"
#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "AppTestProjects.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/ParameterId.h"
#include "Editing/ImportClipFromDraftCommand.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/CreateNewTrackCallOut.h"
#include "Gui/Windows/ImportClipsWindowContent.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/ImportClipAction.h"
#include "Model/PeakCacheManager.h"
#include "OnScreenMainComponent.h"
#include "Persistence/Session.h"
#include "TestSupport.h"
#include "ToneTestSupport.h"

#include <gtest/gtest.h>

// The main window's messages: none is lost behind another call-out, the queue moves on
// however a message is answered, and every import that places nothing says why.

namespace
{
using namespace std::chrono_literals;

constexpr int saveSessionId = 0x2400;
constexpr int showCreateNewTrackId = 0x2600;
constexpr int toggleFileManagerId = 0x2602;
constexpr int deleteSelectedTracksId = 0x2308;

/** A saved 48 kHz project "Project" with the audio tracks A and B, open in the main window's
    content on screen at 1440 x 900 without an audio device, the message about that answered. */
class MainWindowMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
        juce::File manifest;
        {
            Session session;
            apptest::startProject (session, folder.getChildFile ("Project"), {"A", "B"});
            manifest = apptest::saveAndGetManifest (session);
        }
        ASSERT_TRUE (manifest.existsAsFile());
        ASSERT_TRUE (sources().createDirectory().wasOk());

        main = std::make_unique<MainComponent> (preferences, deviceSettings, ProjectSettingsDto {}, manifest, nullptr);
        main->setVisible (true);
        main->addToDesktop (0);
        main->setBounds (0, 0, 1440, 900);
        test::runPostedMessages();
        for (int i = 0; i < 4 && shownAlert() != nullptr; ++i)
        {
            shownAlert()->triggerPrimaryAction();
            test::runPostedMessages();
        }
        ASSERT_EQ (callOuts().getActiveCallOut(), nullptr);
        ASSERT_EQ (main->getEdit().getEditState().getProjectSampleRate(), 48000.0);
    }

    void TearDown() override
    {
        main.reset();
        PeakCacheManager::get().setResolvePeakStorageTargetFn ({});
    }

    ModalPanelsManager& callOuts() const { return *guitest::firstChildOfType<ModalPanelsManager> (*main); }
    MessageCallOut* shownAlert() const { return dynamic_cast<MessageCallOut*> (callOuts().getActiveCallOut()); }

    /** The alert painted over black into the screenshot folder, at 1x and 2x. */
    static void writeScreenshots (MessageCallOut& alert, const juce::String& name)
    {
        EXPECT_TRUE (guitest::writeScreenshotsOverBlack (alert, name));
    }

    /** Runs the command as its key does, and what it posted. */
    void invoke (int commandId)
    {
        main->getCommandManager().invokeDirectly (commandId, false);
        test::runPostedMessages();
    }

    std::shared_ptr<AudioTrack> track (const juce::String& name) const
    {
        for (const auto& t : main->getEdit().getTracks())
            if (t->getName() == name)
                return std::dynamic_pointer_cast<AudioTrack> (t);
        return nullptr;
    }

    /** A 1 s stereo tone at 44.1 kHz, which goes in as a copy at the project's 48 kHz. */
    juce::File tone (const juce::String& name) const
    {
        const auto file = sources().getChildFile (name);
        EXPECT_TRUE (tonefit::writeToneFile (file, 44100.0, 2, 1.0));
        return file;
    }

    juce::File sources() const { return folder.getChildFile ("Sources"); }
    juce::File exports() const { return folder.getChildFile ("Project/exports"); }
    juce::File media() const { return exports().getChildFile ("Media/Audio Files"); }

    test::TemporaryFolder folder;
    UserPreferences preferences;
    DeviceSettings deviceSettings;
    std::unique_ptr<MainComponent> main;
};

// A message another call-out covered comes back when that one closes, and the ones posted
// after it show in turn, each as the one before is answered, by any of its ways.
TEST_F (MainWindowMessagesTest, ACoveredMessageComesBackAndEveryLaterOneShowsInTurn)
{
    const test::ScopedReadOnlyFolder readOnly (exports());
    if (! readOnly.isReadOnly())
        GTEST_SKIP() << "no way to make a folder read-only here";

    EXPECT_FALSE (main->saveProject());
    const auto diagnostic = main->getLastSaveDiagnostic();
    EXPECT_EQ (diagnostic, "The folder " + exports().getFullPathName()
                               + " cannot be written, so the project was not saved. Nothing of the project was "
                                 "changed. Make the folder writable, then save again.");
    test::runPostedMessages();
    ASSERT_NE (shownAlert(), nullptr) << "the failed save is on screen";
    EXPECT_EQ (shownAlert()->getTitle(), "Could not save project");

    // The create-tracks call-out covers the message; closed, it gives the message back.
    invoke (showCreateNewTrackId);
    auto* covering = callOuts().getActiveCallOut();
    ASSERT_NE (covering, nullptr);
    ASSERT_EQ (shownAlert(), nullptr);
    covering->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    test::runPostedMessages();
    ASSERT_NE (shownAlert(), nullptr) << "the covered message is back";
    EXPECT_EQ (shownAlert()->getTitle(), "Could not save project");
    EXPECT_EQ (shownAlert()->getMessage(), diagnostic);

    // Three more failed saves, by the command (its key) and as the quit question's "Save"
    // saves: they wait behind it.
    invoke (saveSessionId);
    EXPECT_FALSE (main->saveProject());
    EXPECT_FALSE (main->saveProject());
    test::runPostedMessages();

    const struct
    {
        const char* how;
        std::function<void (MessageCallOut&)> answer;
    } answers[] = {
        {"its button",
         [] (MessageCallOut& m)
         {
             auto& button = m.getPrimaryButton();
             const auto centre = button.getLocalBounds().getCentre().toFloat();
             button.mouseDown (guitest::mouseEvent (button, centre, guitest::left));
             button.mouseUp (guitest::mouseEvent (button, centre, guitest::left));
         }},
        {"its title bar's close button", [] (MessageCallOut& m) { m.getCloseButton().triggerClick(); }},
        {"Escape", [] (MessageCallOut& m) { m.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }},
        {"Return", [] (MessageCallOut& m) { m.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }},
    };
    for (const auto& a : answers)
    {
        SCOPED_TRACE (a.how);
        auto* alert = shownAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getTitle(), "Could not save project");
        EXPECT_EQ (alert->getMessage(), diagnostic);
        a.answer (*alert);
        test::runPostedMessages();
    }
    EXPECT_EQ (callOuts().getActiveCallOut(), nullptr) << "four messages, each shown until it was answered";
}

// Each import that places nothing says why in "Import clip", in words that say what to do.
TEST_F (MainWindowMessagesTest, EachImportRefusalSaysWhy)
{
    const auto broken = sources().getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("These are the notes of the take, not its sound."));
    const auto empty = sources().getChildFile ("empty.wav");
    ASSERT_TRUE (empty.create().wasOk());
    const auto take = tone ("take.wav");
    const juce::String chooseAnother = ". Choose another file in the File manager.";

    const struct
    {
        const char* what;
        bool fileManagerOpen;
        std::optional<juce::File> selectedInFileManager; ///< none: a draft of the take, stored
        bool trackSelected;                              ///< else none, as the project opened
        juce::String says;
        const char* screenshot = nullptr;
    } cases[] = {
        {"no audio track selected", false, std::nullopt, false,
         "No audio track is selected. Select the audio track the clip goes on, then import again."},
        {"no File manager open and no clip chosen", false, juce::File(), true,
         "There is no clip to import. Open the File manager, choose an audio file, then import again."},
        {"nothing selected in the File manager", true, juce::File(), true,
         "No audio file is selected in the File manager. Choose one, then import again."},
        {"a text file named broken.wav", true, broken, true,
         "\"broken.wav\" cannot be imported: it is not a WAV file (no RIFF/WAVE header)" + chooseAnother,
         "import-clip-broken-wav"},
        {"an empty .wav", true, empty, true, "\"empty.wav\" cannot be imported: the file is empty" + chooseAnother},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& edit = main->getEdit();
        if (c.trackSelected)
            apptest::clickTrackHeader (*main, track ("A"));
        ImportClipAction::clear (edit);
        if (! c.selectedInFileManager.has_value())
            ImportClipAction::run (edit, {take, 0, 44100, 44100.0, {}, false});

        if (c.fileManagerOpen)
        {
            invoke (toggleFileManagerId);
            auto* fileManager = apptest::waitForToolWindow<ImportClipsWindowContent> ("File manager");
            ASSERT_NE (fileManager, nullptr);
            // As the drive explorer reports a click on the file's row.
            fileManager->updateSelectionSummary ({{*c.selectedInFileManager, false}});
            ASSERT_TRUE (
                test::pumpMessagesUntil ([&] { return ! fileManager->getExtractor().isPreparingPreview(); }, 20s));
            test::runPostedMessages();
        }

        invoke (ImportClipFromDraftCommand::importClipFromDraftId);
        auto* alert = shownAlert();
        ASSERT_NE (alert, nullptr) << "the refusal is on screen";
        EXPECT_EQ (alert->getTitle(), "Import clip");
        EXPECT_TRUE (alert->getMessage().startsWith (c.says)) << alert->getMessage();
        EXPECT_TRUE (track ("A")->getClips().empty());
        if (c.screenshot != nullptr)
            writeScreenshots (*alert, c.screenshot);
        alert->triggerPrimaryAction();
        test::runPostedMessages();
        if (c.fileManagerOpen)
            invoke (toggleFileManagerId);
    }
}

// A second import pressed while a file converts is refused, says so once the first is done,
// and leaves the first to finish.
TEST_F (MainWindowMessagesTest, ASecondImportWhileAFileConvertsSaysWhy)
{
    const auto take = tone ("take.wav");
    const auto other = tone ("other.wav");
    apptest::clickTrackHeader (*main, track ("A"));
    auto& commands = main->getCommandManager();
    auto& edit = main->getEdit();

    ImportClipAction::run (edit, {take, 0, 44100, 44100.0, {}, false});
    commands.invokeDirectly (ImportClipFromDraftCommand::importClipFromDraftId, false);
    // The first conversion's end arrives through the message loop, which has not run since.
    ImportClipAction::run (edit, {other, 0, 44100, 44100.0, {}, false});
    commands.invokeDirectly (ImportClipFromDraftCommand::importClipFromDraftId, false);

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return shownAlert() != nullptr; }, 60s));
    EXPECT_EQ (shownAlert()->getTitle(), "Import clip");
    EXPECT_EQ (shownAlert()->getMessage(),
               "\"other.wav\" was not imported: \"take.wav\" was being converted for this project, and files are "
               "converted one at a time. Import it again once that conversion is done.");
    // The first file is placed once nothing shows over the main window any more.
    shownAlert()->triggerPrimaryAction();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! track ("A")->getClips().empty(); }, 60s));
    ASSERT_EQ (track ("A")->getClips().size(), 1u);
    EXPECT_TRUE (track ("A")->getClips()[0]->getName().startsWith ("take")) << track ("A")->getClips()[0]->getName();
}

// The target deleted while its file converts gets nothing, which is said; the complete copy
// stays and the next import places it at once.
TEST_F (MainWindowMessagesTest, ATargetDeletedWhileItsFileConvertsSaysWhyAndTheCopyWaits)
{
    const auto take = tone ("take.wav");
    apptest::clickTrackHeader (*main, track ("A"));
    auto& commands = main->getCommandManager();
    ImportClipAction::run (main->getEdit(), {take, 0, 44100, 44100.0, {}, false});
    commands.invokeDirectly (ImportClipFromDraftCommand::importClipFromDraftId, false);
    // Deleted before the copy's end can arrive (through the message loop).
    commands.invokeDirectly (deleteSelectedTracksId, false);
    ASSERT_EQ (track ("A"), nullptr);

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return shownAlert() != nullptr; }, 60s));
    EXPECT_EQ (shownAlert()->getTitle(), "Import clip");
    EXPECT_EQ (shownAlert()->getMessage(),
               "The audio track chosen for \"take.wav\" was deleted while the file was converted. Its copy at the "
               "project's rate is kept: select an audio track and import again to place it at once.");
    EXPECT_EQ (media().getNumberOfChildFiles (juce::File::findFiles), 1);
    shownAlert()->triggerPrimaryAction();
    test::runPostedMessages();

    apptest::clickTrackHeader (*main, track ("B"));
    commands.invokeDirectly (ImportClipFromDraftCommand::importClipFromDraftId, false);
    ASSERT_EQ (track ("B")->getClips().size(), 1u) << "placed at once, from the copy";
    EXPECT_EQ (juce::File (track ("B")->getClips()[0]->getAudioFilePath()).getParentDirectory(), media());
}

// A conversion never takes a call-out from the user: the create-tracks call-out opened while
// a file converts, before its progress shows, is still open when the conversion ends, and
// the file is placed only once it is closed; an import that cuts into a clip asks its
// question only then, too.
TEST_F (MainWindowMessagesTest, ACallOutOpenWhileAFileConvertsStaysOpenAndTheFileIsPlacedOnceItCloses)
{
    for (const bool cutsIntoAClip : {false, true})
    {
        SCOPED_TRACE (cutsIntoAClip ? "into a clip" : "onto a free range");
        const auto take = tone (cutsIntoAClip ? "second take.wav" : "take.wav");
        apptest::clickTrackHeader (*main, track ("A"));
        auto& edit = main->getEdit();
        edit.getEditState().setCursorSample (0);
        const auto clipsBefore = track ("A")->getClips().size();
        ASSERT_EQ (clipsBefore, cutsIntoAClip ? 1u : 0u);

        ImportClipAction::run (edit, {take, 0, 44100, 44100.0, {}, false});
        main->getCommandManager().invokeDirectly (ImportClipFromDraftCommand::importClipFromDraftId, false);
        ASSERT_TRUE (main->getImportConversions()->isConverting());
        // The user's call-out, before the message loop has run: before the progress shows.
        main->getCommandManager().invokeDirectly (showCreateNewTrackId, false);
        auto* callOut = dynamic_cast<CreateNewTrackCallOut*> (callOuts().getActiveCallOut());
        ASSERT_NE (callOut, nullptr);

        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! main->getImportConversions()->isConverting(); }, 60s));
        test::runPostedMessages();
        EXPECT_EQ (callOuts().getActiveCallOut(), callOut) << "the conversion closed the user's call-out";
        EXPECT_EQ (track ("A")->getClips().size(), clipsBefore) << "placed under the user's call-out";

        callOut->triggerSecondaryAction();
        test::runPostedMessages();
        if (cutsIntoAClip)
        {
            ASSERT_NE (shownAlert(), nullptr) << "no question once the call-out closed";
            EXPECT_EQ (shownAlert()->getTitle(), "Import clip");
            EXPECT_EQ (track ("A")->getClips().size(), clipsBefore);
            shownAlert()->triggerPrimaryAction();
            test::runPostedMessages();
        }
        EXPECT_EQ (callOuts().getActiveCallOut(), nullptr);
        ASSERT_EQ (track ("A")->getClips().size(), 1u);
        const auto& clip = *track ("A")->getClips()[0];
        EXPECT_TRUE (clip.getName().startsWith (take.getFileNameWithoutExtension())) << clip.getName();
        EXPECT_EQ (clip.getSessionEndSample() - clip.getSessionStartSample(), 48000);
    }
}
// An import onto a track gives the track the file's format. When that leaves the track fewer
// channels than clips it holds, the user hears a channel vanish: the import says which clips
// now play only their first channels, by either way in (at the project's rate, or through a
// copy at it). An import that leaves every clip its channels says nothing.
TEST_F (MainWindowMessagesTest, AnImportThatNarrowsATrackSaysWhichClipsPlayFewerChannels)
{
    // Left silent, right a tone: the right channel is the one that vanishes on a Mono track.
    const auto rightOnly = sources().getChildFile ("rightonly.wav");
    ASSERT_TRUE (test::writeWavFile (rightOnly, 2, 48000, 48000.0,
                                     [] (int c, juce::int64 i)
                                     { return c == 0 ? 0.0f : 0.25f * std::sin ((float) i * 0.0576f); }));
    const auto monoAt48 = sources().getChildFile ("mono.wav");
    ASSERT_TRUE (tonefit::writeToneFile (monoAt48, 48000.0, 1, 1.0));
    const auto monoAt44 = sources().getChildFile ("mono44.wav");
    ASSERT_TRUE (tonefit::writeToneFile (monoAt44, 44100.0, 1, 1.0));
    const auto stereoAt48 = sources().getChildFile ("stereo.wav");
    ASSERT_TRUE (tonefit::writeToneFile (stereoAt48, 48000.0, 2, 1.0));
    const auto quad = sources().getChildFile ("quad.wav");
    ASSERT_TRUE (tonefit::writeToneFile (quad, 48000.0, 4, 1.0));

    const struct
    {
        const char* what;
        juce::File imported;
        double fileRate;
        int clipChannels;  ///< of the clip on the track before the import
        int channelsAfter; ///< the track's: the imported file's
        juce::String says; ///< empty: nothing is said
        const char* screenshot = nullptr;
        bool widthSet = false; ///< the track's Width automated before the import
    } cases[] = {
        {"a mono file at the project's rate onto a stereo clip's track", monoAt48, 48000.0, 2, 1,
         "\"A\" is now Mono, as \"mono.wav\" is: \"rightonly.wav\" (2 channels) now plays its first channel only. "
         "Undo the import to hear all of its channels again.",
         "import-narrows-track"},
        {"a mono file through a copy at the project's rate", monoAt44, 44100.0, 2, 1,
         "\"A\" is now Mono, as \"mono44.wav\" is: \"rightonly.wav\" (2 channels) now plays its first channel only. "
         "Undo the import to hear all of its channels again."},
        {"a stereo file onto a Quad clip's track", stereoAt48, 48000.0, 4, 2,
         "\"A\" is now Stereo, as \"stereo.wav\" is: \"quad.wav\" (4 channels) now plays its first 2 channels only. "
         "Undo the import to hear all of its channels again."},
        {"a stereo file onto a stereo clip's track", stereoAt48, 48000.0, 2, 2, {}},
        {"a mono file onto a Stereo track of mono clips", monoAt48, 48000.0, 1, 1, {}},
        // A Stereo track made Mono loses its Width and the lane's points with it.
        {"a mono file onto a stereo clip's track with Width automated", monoAt48, 48000.0, 2, 1,
         "\"A\" is now Mono, as \"mono.wav\" is: \"rightonly.wav\" (2 channels) now plays its first channel only. "
         "Undo the import to hear all of its channels again. Width and its points are removed; Undo the import to "
         "bring them back.",
         "import-narrows-track-width", true},
        {"a mono file onto a Stereo track of mono clips with Width automated", monoAt48, 48000.0, 1, 1,
         "\"A\" is now Mono, as \"mono.wav\" is. Width and its points are removed; Undo the import to bring them "
         "back.",
         nullptr, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& edit = main->getEdit();
        const auto a = track ("A");
        const auto onTrack = c.clipChannels == 4 ? quad : c.clipChannels == 2 ? rightOnly : monoAt48;
        auto clip = AudioClip::create (AudioFile::get (onTrack), 0, 0, 48000);
        clip->setName (onTrack.getFileName());
        a->replaceClips ({clip});
        a->setFormat (c.clipChannels == 4 ? ChannelsFormat::Quad : ChannelsFormat::Stereo);
        const auto width = ParameterId::fromTrackId (a->getId(), NativeParameterKeys::width);
        const std::vector<Automation::Point> widthPoints {{0, 0.5f}, {24000, 0.2f}};
        if (c.widthSet)
        {
            edit.getAutomationManager().restoreCommittedPoints (width, widthPoints); // false when already so
            ASSERT_TRUE (
                Automation::pointListsEqual (edit.getAutomationManager().getCommittedPoints (width), widthPoints));
        }
        edit.getUndoManager().clearUndoHistory();

        apptest::clickTrackHeader (*main, a);
        edit.getEditState().clearSelectionRange();
        edit.getEditState().setCursorSample (30 * 48000);
        ImportClipAction::run (edit, {c.imported, 0, (int64_t) c.fileRate, c.fileRate, {}, false});
        invoke (ImportClipFromDraftCommand::importClipFromDraftId);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return a->getClips().size() == 2; }, 60s)) << "not imported";
        test::runPostedMessages();

        EXPECT_EQ (getChannelCount (a->getFormat()), c.channelsAfter) << "the track takes the file's format";
        auto* alert = shownAlert();
        if (c.says.isEmpty())
        {
            EXPECT_EQ (alert, nullptr) << alert->getMessage();
            continue;
        }
        ASSERT_NE (alert, nullptr) << "nothing said";
        EXPECT_EQ (alert->getTitle(), "Import clip");
        EXPECT_EQ (alert->getMessage(), c.says);
        EXPECT_FALSE (alert->getSecondaryButton().isVisible()) << "a notice, not a question";
        if (c.screenshot != nullptr)
            writeScreenshots (*alert, c.screenshot);
        alert->triggerPrimaryAction();
        test::runPostedMessages();
        EXPECT_EQ (callOuts().getActiveCallOut(), nullptr);

        if (c.widthSet)
        {
            // As the notice says: Undo brings Width back with its points.
            EXPECT_FALSE (
                edit.getParameterStore().findTrackParameter (a->getId(), NativeParameterKeys::width).has_value());
            ASSERT_TRUE (edit.getUndoManager().undo());
            ASSERT_TRUE (
                edit.getParameterStore().findTrackParameter (a->getId(), NativeParameterKeys::width).has_value());
            EXPECT_TRUE (
                Automation::pointListsEqual (edit.getAutomationManager().getCommittedPoints (width), widthPoints));
        }
    }
}
} // namespace
