#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "AppTestProjects.h"
#include "Editing/ImportClipFromDraftCommand.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/ImportClipsWindowContent.h"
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
    ASSERT_TRUE (diagnostic.isNotEmpty());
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

} // namespace
