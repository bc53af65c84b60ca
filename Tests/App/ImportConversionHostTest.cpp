#include "App/ImportConversionHost.h"
#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "AppTestProjects.h"
#include "Editing/ImportClipFromDraftCommand.h"
#include "Editing/SelectionManager.h"
#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/ConversionProgressCallOut.h"
#include "Model/EditState.h"
#include "Model/EditTestSupport.h"
#include "Model/ImportClipAction.h"
#include "Model/PeakCacheManager.h"
#include "OnScreenMainComponent.h"
#include "Persistence/PersistenceService.h"
#include "Persistence/Session.h"
#include "TestSupport.h"
#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

// The application runs an import's conversion to the project's rate off the message thread:
// its progress shows in a call-out with "Cancel", a failure's reason shows in an alert, and
// only a complete copy is placed.

namespace
{
using namespace std::chrono_literals;

/** Every file under the folder, at any depth. */
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
        names.add (f.getRelativePathFrom (folder));
    return names;
}

/** A 48 kHz project folder "Project" with the audio track A selected, a 1 s stereo 44.1 kHz
    tone as the import draft, and the import command on the host under test. */
class ImportConversionHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a = std::dynamic_pointer_cast<AudioTrack> (
            edittest::addTrack (edit, TrackType::Audio, "A", edittest::groupFolder (edit)));
        edit.setWorkingDirectory (folder.getChildFile ("Project").getFullPathName());
        edit.getEditState().setProjectSampleRate (48000.0);
        take = folder.getChildFile ("Sources/take.wav");
        ASSERT_TRUE (take.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (tonefit::writeToneFile (take, 44100.0, 2, 1.0));
        ImportClipAction::run (edit, {take, 0, 44100, 44100.0, {}, false});
        selection.setSelection ({a->getId()});
        layer.setBounds (0, 0, 900, 600);
    }

    void TearDown() override { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    /** The host, showing its progress after the delay, and the command on it. */
    void makeHost (int progressDelayMs)
    {
        command.reset();
        host = std::make_unique<ImportConversionHost> (
            layer, [this] (MessageCallOut::Config alert) { alerts.push_back (std::move (alert)); }, progressDelayMs);
        command = std::make_unique<ImportClipFromDraftCommand> (edit, persistence.getProjectAudioService(), selection,
                                                                nullptr, host->makeCommandHost());
    }

    bool importAtStart()
    {
        edit.getEditState().setCursorSample (0);
        return command->importClipFromDraft();
    }

    bool waitUntilDone()
    {
        return test::pumpMessagesUntil ([this] { return ! host->isConverting(); }, 60s);
    }

    juce::File media() const { return folder.getChildFile ("Project/exports/Media/Audio Files"); }

    /** Starts converting the take on the host; the conversion waits, before it writes
        anything, until go is signalled, and sets converted as it goes on with its import. */
    void convertOnceLetGo (juce::WaitableEvent& go, bool& converted)
    {
        filesToMake = 0;
        const auto waitForGo = [&go, this] (const juce::File&)
        {
            if (filesToMake++ == 0)
                EXPECT_TRUE (go.wait (60000));
        };
        const ImportClipFromDraftCommand::RateConversion request {take, media().getChildFile ("take copy.wav"), 48000.0,
                                                                  waitForGo};
        ASSERT_TRUE (host->convert (request, [&converted] { converted = true; }));
    }

    test::TemporaryFolder folder;
    Edit edit;
    std::shared_ptr<AudioTrack> a;
    PersistenceService persistence;
    SelectionManager selection {edit};
    juce::File take;
    LocalModalLayer layer;
    std::vector<MessageCallOut::Config> alerts;
    std::unique_ptr<ImportConversionHost> host;
    std::unique_ptr<ImportClipFromDraftCommand> command;
    int filesToMake = 0; ///< on the conversion's thread while it runs
};

// While the copy is written its progress shows, unless it is written within the moment before
// that; the call-out closes when the copy is complete and the clip is then placed on it.
TEST_F (ImportConversionHostTest, ProgressShowsWhileTheCopyIsWrittenAndTheClipGoesOnTheCopy)
{
    for (const auto delayMs : {0, 600000})
    {
        SCOPED_TRACE ("progress after " + juce::String (delayMs) + " ms");
        a->replaceClips ({});
        media().deleteRecursively();
        makeHost (delayMs);

        ASSERT_TRUE (importAtStart());
        EXPECT_TRUE (host->isConverting());
        EXPECT_TRUE (a->getClips().empty()) << "nothing is placed before the copy is complete";
        auto* progress = host->getProgressCallOut();
        EXPECT_EQ (progress != nullptr, delayMs == 0);
        EXPECT_EQ (layer.getActivePanel(), progress);
        if (progress != nullptr)
        {
            EXPECT_EQ (progress->getMessage(), "Converting \"take.wav\" to 48 kHz for this project");
        }

        ASSERT_TRUE (waitUntilDone());
        EXPECT_EQ (layer.getActivePanel(), nullptr);
        EXPECT_TRUE (alerts.empty());
        ASSERT_EQ (a->getClips().size(), 1u);
        const auto& clip = *a->getClips()[0];
        EXPECT_EQ (clip.getSessionEndSample(), 48000);
        EXPECT_EQ (juce::File (clip.getAudioFilePath()).getParentDirectory(), media());
    }
}

// The progress call-out as it looks half way.
TEST_F (ImportConversionHostTest, WritesItsScreenshot)
{
    auto shown =
        std::make_unique<ConversionProgressCallOut> ("Converting \"take.wav\" to 48 kHz for this project", nullptr);
    auto& callOut = *shown;
    layer.showModalPanel (std::move (shown));
    callOut.setProgress (0.42);
    EXPECT_EQ (callOut.getProgressText(), "42 %");
    for (const auto scale : {1.0f, 2.0f})
        EXPECT_TRUE (guitest::writePng (guitest::paintIntoImageAtScale (callOut, scale),
                                        guitest::screenshotFolder().getChildFile (
                                            "import-conversion-progress-" + juce::String ((int) scale) + "x.png")));
}

// "Cancel", Escape or the close button stop the conversion: no copy, nothing half written,
// no clip, then or later.
TEST_F (ImportConversionHostTest, CancelLeavesNoCopyAndNoClip)
{
    const struct
    {
        const char* what;
        std::function<void (ConversionProgressCallOut&)> cancel;
    } cases[] = {
        {"Cancel", [] (ConversionProgressCallOut& c) { c.getCancelButton().onClick(); }},
        {"Escape", [] (ConversionProgressCallOut& c) { c.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }},
        {"close button", [] (ConversionProgressCallOut& c) { c.getCloseButton().onClick(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        makeHost (0);
        ASSERT_TRUE (importAtStart());
        auto* progress = host->getProgressCallOut();
        ASSERT_NE (progress, nullptr);
        c.cancel (*progress);

        EXPECT_FALSE (host->isConverting());
        EXPECT_EQ (layer.getActivePanel(), nullptr);
        test::runPostedMessages(); // what the stopped conversion had posted runs, and places nothing
        EXPECT_TRUE (a->getClips().empty());
        EXPECT_TRUE (filesIn (media()).isEmpty()) << filesIn (media()).joinIntoString (", ");
        EXPECT_TRUE (alerts.empty());
    }
}

// A conversion that cannot be done says why in an alert "Import clip" and places nothing.
TEST_F (ImportConversionHostTest, AFailureShowsItsReasonAndPlacesNothing)
{
    const auto project = folder.getChildFile ("Project");
    const struct
    {
        const char* what;
        std::function<void()> arrange;
        juce::String says;
    } cases[] = {
        {"a media folder that cannot be made",
         [&]
         {
             ASSERT_TRUE (project.getChildFile ("exports").createDirectory().wasOk());
             ASSERT_TRUE (project.getChildFile ("exports/Media").replaceWithText ("in the way"));
         },
         "Could not make the folder " + media().getFullPathName()},
        {"a file that is no longer audio", [&] { ASSERT_TRUE (take.replaceWithText ("not audio any more")); },
         "Could not read \"take.wav\": it is not a WAV file"},
        {"no project folder", [&] { edit.setWorkingDirectory ({}); },
         "\"take.wav\" is at 44.1 kHz and the project at 48 kHz: it goes in as a copy at the project's rate, which "
         "needs the project's folder. Open or create a project to import it."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        project.deleteRecursively();
        ASSERT_TRUE (tonefit::writeToneFile (take, 44100.0, 2, 1.0));
        edit.setWorkingDirectory (project.getFullPathName());
        alerts.clear();
        c.arrange();
        makeHost (0);

        importAtStart();
        ASSERT_TRUE (waitUntilDone());
        EXPECT_EQ (layer.getActivePanel(), nullptr);
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts[0].title, "Import clip");
        EXPECT_EQ (alerts[0].severity, 2);
        EXPECT_TRUE (alerts[0].message.startsWith (c.says)) << alerts[0].message;
        EXPECT_TRUE (a->getClips().empty());
        if (media().isDirectory())
        {
            EXPECT_TRUE (filesIn (media()).isEmpty()) << filesIn (media()).joinIntoString (", ");
        }
    }
}

// The main window runs the conversions of its import command: a file at another rate goes in
// as its copy once the conversion is done, and a failure shows in the main window's call-out
// host.
TEST (ImportConversionInTheMainWindow, TheImportCommandConvertsAndTellsWhatFailed)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
    // No device: the conversion needs none.
    std::optional<std::string> savedDevice;
    if (const auto* device = std::getenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE"))
        savedDevice = device;
    setenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", "none", 1);

    test::TemporaryFolder folder;
    const auto take = folder.getChildFile ("take.wav");
    ASSERT_TRUE (tonefit::writeToneFile (take, 44100.0, 2, 1.0));
    juce::File manifest;
    {
        Session session;
        apptest::startProject (session, folder.getChildFile ("Project"), {"A"});
        manifest = apptest::saveAndGetManifest (session);
        ASSERT_TRUE (manifest.existsAsFile());
    }

    UserPreferences preferences;
    DeviceSettings deviceSettings;
    {
        MainComponent main (preferences, deviceSettings, ProjectSettingsDto {}, manifest, nullptr);
        main.setVisible (true);
        main.addToDesktop (0);
        main.setBounds (0, 0, 1440, 900);
        auto& callOuts = *guitest::firstChildOfType<ModalPanelsManager> (main);
        const auto activeAlert = [&] { return dynamic_cast<MessageCallOut*> (callOuts.getActiveCallOut()); };
        test::runPostedMessages();
        while (auto* alert = activeAlert())
        {
            alert->triggerPrimaryAction();
            test::runPostedMessages();
        }

        auto& edit = main.getEdit();
        ASSERT_EQ (edit.getEditState().getProjectSampleRate(), 48000.0);
        std::shared_ptr<AudioTrack> track;
        for (const auto& t : edit.getTracks())
            if (t->getName() == "A")
                track = std::dynamic_pointer_cast<AudioTrack> (t);
        ASSERT_NE (track, nullptr);
        apptest::clickTrackHeader (main, track);

        ImportClipAction::run (edit, {take, 0, 44100, 44100.0, {}, false});
        main.getCommandManager().invokeDirectly (ImportClipFromDraftCommand::importClipFromDraftId, false);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! track->getClips().empty(); }, 60s));
        const auto& clip = *track->getClips()[0];
        EXPECT_EQ (clip.getSessionEndSample() - clip.getSessionStartSample(), 48000);
        EXPECT_EQ (juce::File (clip.getAudioFilePath()).getParentDirectory(),
                   folder.getChildFile ("Project/exports/Media/Audio Files"));

        const auto notes = folder.getChildFile ("notes.wav");
        ASSERT_TRUE (notes.replaceWithText ("not audio"));
        ImportClipAction::run (edit, {notes, 0, 44100, 44100.0, {}, false});
        main.getCommandManager().invokeDirectly (ImportClipFromDraftCommand::importClipFromDraftId, false);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return activeAlert() != nullptr; }, 60s));
        EXPECT_TRUE (activeAlert()->getMessage().startsWith ("Could not read \"notes.wav\""))
            << activeAlert()->getMessage();
        EXPECT_EQ (track->getClips().size(), 1u);
    }

    if (savedDevice.has_value())
        setenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", savedDevice->c_str(), 1);
    else
        unsetenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE");
}

// While a file converts its progress and "Cancel" stay within reach: a message posted
// meanwhile waits for the conversion to end, and a call-out shown over the progress gives it
// back when it closes. The alerts are posted to the host, as the main window posts them.
TEST_F (ImportConversionHostTest, TheProgressStaysWithinReachAndMessagesWaitForIt)
{
    for (const bool cancelled : {true, false})
    {
        SCOPED_TRACE (cancelled ? "cancelled" : "completed");
        media().deleteRecursively();
        host = std::make_unique<ImportConversionHost> (layer, nullptr, 0);

        juce::WaitableEvent go;
        bool converted = false;
        ASSERT_NO_FATAL_FAILURE (convertOnceLetGo (go, converted));
        auto* progress = host->getProgressCallOut();
        ASSERT_NE (progress, nullptr);

        MessageCallOut::Config message;
        message.title = "Could not save project";
        message.message = "The project's folder cannot be written";
        layer.postMessage (message);
        test::runPostedMessages();
        EXPECT_EQ (layer.getActivePanel(), progress) << "the message waits";

        // A confirmation replaces the progress; answered, it gives the progress back.
        layer.showModalPanel (std::make_unique<MessageCallOut> (MessageConfigs::makeDestructiveImport ([] {})));
        EXPECT_EQ (host->getProgressCallOut(), nullptr);
        layer.getActivePanel()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        test::runPostedMessages();
        progress = host->getProgressCallOut();
        ASSERT_NE (progress, nullptr) << "the progress is back";
        EXPECT_EQ (layer.getActivePanel(), progress);
        EXPECT_EQ (progress->getMessage(), "Converting \"take.wav\" to 48 kHz for this project");

        go.signal();
        if (cancelled)
        {
            progress->getCancelButton().onClick();
            EXPECT_FALSE (host->isConverting());
        }
        ASSERT_TRUE (waitUntilDone());
        test::runPostedMessages();
        EXPECT_EQ (converted, ! cancelled);
        EXPECT_EQ (media().getChildFile ("take copy.wav").existsAsFile(), ! cancelled);
        auto* shown = dynamic_cast<MessageCallOut*> (layer.getActivePanel());
        ASSERT_NE (shown, nullptr) << "the message shows once the conversion is over";
        EXPECT_EQ (shown->getTitle(), "Could not save project");
        shown->triggerPrimaryAction();
        test::runPostedMessages();
        EXPECT_FALSE (layer.hasActivePanel()) << "nothing else was waiting";
        host.reset();
    }
}

// A call-out of the user's open when a conversion starts keeps it: the progress waits until
// the call-out closes (then shows, with "Cancel", while the conversion still runs), and a
// conversion that completed meanwhile goes on with its import only then.
TEST_F (ImportConversionHostTest, AUsersCallOutKeepsTheProgressAndTheImportWaitingUntilItCloses)
{
    for (const bool closedWhileConverting : {true, false})
    {
        SCOPED_TRACE (closedWhileConverting ? "closed while the file converts" : "closed after the conversion");
        media().deleteRecursively();
        host = std::make_unique<ImportConversionHost> (layer, nullptr, 0);

        auto userCallOut = std::make_unique<MessageCallOut> (MessageConfigs::makeDestructiveImport ([] {}));
        auto* users = userCallOut.get();
        layer.showModalPanel (std::move (userCallOut));

        juce::WaitableEvent go;
        bool converted = false;
        ASSERT_NO_FATAL_FAILURE (convertOnceLetGo (go, converted));
        test::runPostedMessages();
        EXPECT_EQ (layer.getActivePanel(), users) << "the progress took the user's call-out";
        EXPECT_EQ (host->getProgressCallOut(), nullptr);

        if (closedWhileConverting)
        {
            users->triggerSecondaryAction();
            auto* progress = host->getProgressCallOut();
            ASSERT_NE (progress, nullptr) << "no progress once the call-out closed";
            EXPECT_EQ (layer.getActivePanel(), progress);
            EXPECT_TRUE (progress->getCancelButton().isVisible());
            go.signal();
            ASSERT_TRUE (waitUntilDone());
            EXPECT_TRUE (converted);
        }
        else
        {
            go.signal();
            ASSERT_TRUE (waitUntilDone());
            test::runPostedMessages();
            EXPECT_EQ (layer.getActivePanel(), users);
            EXPECT_FALSE (converted) << "the import went on under the user's call-out";
            EXPECT_TRUE (host->isPlacementWaiting());
            users->triggerSecondaryAction();
            EXPECT_TRUE (converted);
            EXPECT_FALSE (host->isPlacementWaiting());
        }
        EXPECT_FALSE (layer.hasActivePanel());
        host.reset();
    }
}
} // namespace
