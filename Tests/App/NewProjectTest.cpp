#include "OnScreenMainComponent.h"

#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "Audio/Transport.h"
#include "Editing/SelectionManager.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Components/Track/TrackHeader/TrackHeader.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/FileManager/FileExplorerComponent.h"
#include "Gui/Windows/ImportClipsWindowContent.h"
#include "Gui/Windows/NewProjectFolderCheck.h"
#include "Gui/Windows/OfflineProcessorWindowContent.h"
#include "Gui/Windows/ProjectSettingsWindowContent.h"
#include "../Gui/Windows/SettingsTestSupport.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// A project made through the main window's content is whole from its first minute: the edit
// knows its folder and runs at the rates it was created with before any save, what derives a
// place from the folder works, and after a save and a reopen the rates and every project
// setting are what they were.

namespace
{
using namespace std::chrono_literals;

struct NewProject : ::testing::Test
{
    void SetUp() override
    {
        // The project manager makes the folder before the window opens.
        ASSERT_TRUE (project.createDirectory().wasOk());
    }

    void TearDown() override { main.reset(); }

    void open (std::optional<juce::File> file)
    {
        main.reset();
        ProjectSettingsDto dto;
        dto.projectName = "Reel";
        dto.sessionFormat = ChannelsFormat::Quad;
        dto.sampleRate = 44100.0;
        dto.bitDepth = 32;
        dto.sessionStartTimecode = "01:00:00:00";
        dto.frameRate = 25.0f;
        dto.projectDirectory = project;
        main = std::make_unique<MainComponent> (preferences, deviceSettings, dto, file, nullptr);
        main->setVisible (true);
        main->addToDesktop (0);
        main->setBounds (0, 0, 1440, 900);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return main->isShowing(); }, 20s)) << "never on screen";
        test::runPostedMessages();
        // The alert about the missing audio device.
        auto& host = *guitest::firstChildOfType<ModalPanelsManager> (*main);
        while (auto* alert = dynamic_cast<MessageCallOut*> (host.getActiveCallOut()))
        {
            alert->triggerPrimaryAction();
            test::runPostedMessages();
        }
    }

    template <typename Content>
    Content* toolWindow (int commandId, const juce::String& title)
    {
        main->getCommandManager().invokeDirectly (commandId, false);
        return apptest::waitForToolWindow<Content> (title);
    }

    /** The rates and settings the project was created with, as the edit runs them. */
    void expectCreatedRates (const char* when)
    {
        SCOPED_TRACE (when);
        const auto& edit = main->getEdit();
        const auto& state = edit.getEditState();
        EXPECT_EQ (state.getFrameRate(), 25.0f);
        EXPECT_EQ (state.getProjectSampleRate(), 44100.0);
        EXPECT_EQ (state.getProjectOutputFormat(), ChannelsFormat::Quad);
        EXPECT_EQ (state.getSessionStartTimecode(), "01:00:00:00");
        EXPECT_EQ (edit.getTransport()->frameRate.load(), 25.0);
        EXPECT_EQ (edit.getTransport()->sampleRate.load(), 44100);
        EXPECT_EQ (edit.getWorkingDirectory(), project.getFullPathName());
    }

    test::TemporaryFolder folder;
    juce::File project = folder.getChildFile ("Reel");
    UserPreferences preferences;
    DeviceSettings deviceSettings;
    std::unique_ptr<MainComponent> main;
};

TEST_F (NewProject, IsWholeBeforeItsFirstSaveAndTheSameAfterAReopen)
{
    open (std::nullopt);
    expectCreatedRates ("new");
    auto& edit = main->getEdit();
    EXPECT_EQ (edit.getEditState().getCursorSample(), 3600 * 44100) << "the cursor on the start timecode";
    EXPECT_FALSE (main->hasUnsavedChanges());

    // The file manager's project pane shows the project's folder, not the home folder.
    auto* fileManager = toolWindow<ImportClipsWindowContent> (0x2602, "File manager");
    ASSERT_NE (fileManager, nullptr);
    EXPECT_EQ (fileManager->getProjectMediaExplorer().getRootDirectory(), project);
    main->getCommandManager().invokeDirectly (0x2602, false);

    // The offline processor renders below the project and replaces the audio.
    const auto source = folder.getChildFile ("tone.wav");
    ASSERT_TRUE (test::writeWavFile (source, 2, 44100 * 2, 44100.0, [] (int channel, juce::int64)
                                     { return channel == 0 ? 0.25f : -0.5f; }));
    auto track = std::dynamic_pointer_cast<AudioTrack> (
        edittest::addTrack (edit, TrackType::Audio, "Dialogue", edittest::groupFolder (edit)));
    ASSERT_NE (track, nullptr);
    track->setFormat (ChannelsFormat::Stereo); // as wide as its clip: nothing to ask before the render
    const int64_t start = 3600 * 44100;
    track->replaceClips ({AudioClip::create (AudioFile::get (source), 0, start, start + 44100 * 2)});
    apptest::clickTrackHeader (*main, track);
    auto* offline = toolWindow<OfflineProcessorWindowContent> (0x2605, "Offline Processor");
    ASSERT_NE (offline, nullptr);
    offline->getGroupCheckbox().setToggleState (true, juce::sendNotificationSync);
    // The whole clip: the render replaces it (the source was never imported into the project).
    edit.getEditState().setSelectionRange (start, start + 44100 * 2);
    offline->apply();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! offline->isBusy(); }, 60s)) << "the render never ended";
    EXPECT_EQ (offline->getStatusLabel().getText(), "Rendered successfully");
    const auto renders = project.getChildFile ("exports/Media/Audio Files").findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (renders.size(), 1);
    ASSERT_EQ (track->getClips().size(), 1u);
    const auto& rendered = track->getClips().front();
    EXPECT_EQ (juce::File (rendered->getAudioFilePath()), renders[0]);
    EXPECT_EQ (rendered->getSessionStartSample(), start);
    EXPECT_EQ (rendered->getSessionEndSample(), start + 44100 * 2);
    main->getCommandManager().invokeDirectly (0x2605, false);

    ASSERT_TRUE (main->saveProject()) << main->getLastSaveDiagnostic();
    open (project.getChildFile ("exports/brindlemoor.manifest.json"));
    expectCreatedRates ("reopened");
    EXPECT_FALSE (main->hasUnsavedChanges());

    // The settings window shows the values the project was created with.
    auto* settings = toolWindow<ProjectSettingsWindowContent> (0x2607, "Project Settings");
    ASSERT_NE (settings, nullptr);
    const auto& rows = settings->getTabRows (0);
    const auto shown = [&] (const char* label)
    {
        auto* row = settingstest::findRow (rows, label);
        return row->getKind() == BasicSettingComponent::Kind::TextInput ? row->getValue()
                                                                   : row->getDropdown()->comboBox.getText();
    };
    EXPECT_EQ (shown ("Session Format"), "Quad");
    EXPECT_EQ (shown ("Sample Rate"), "44.1 kHz");
    EXPECT_EQ (shown ("Bit Depth"), "32 bits");
    EXPECT_EQ (shown ("Session Start Timecode"), "01:00:00:00");
    EXPECT_EQ (shown ("Frame Rate"), "25 fps");

    // A change there is the project's: unsaved until saved, then kept, while the edit runs on
    // at the rate it was created with.
    settingstest::enter (*settingstest::findRow (rows, "Frame Rate"), "2997");
    EXPECT_TRUE (main->hasUnsavedChanges());
    ASSERT_TRUE (main->saveProject()) << main->getLastSaveDiagnostic();
    open (project.getChildFile ("exports/brindlemoor.manifest.json"));
    expectCreatedRates ("reopened after the settings changed");
    EXPECT_EQ (main->getEdit().getEditState().getProjectSettings().getFrameRate(), ProjectSettings::FrameRate::Fps2997);
}

// Closed with "Don't Save", a new project leaves only what its session made before a save
// (its caches): its name is free again in the same place, and the project made there saves.
TEST_F (NewProject, AnAbandonedProjectLeavesItsNameFree)
{
    open (std::nullopt);
    main.reset();
    ASSERT_TRUE (project.isDirectory());
    EXPECT_EQ (NewProjectFolderCheck::check (folder.getFolder(), "Reel"), "");

    open (std::nullopt);
    ASSERT_TRUE (main->saveProject()) << main->getLastSaveDiagnostic();
    EXPECT_TRUE (project.getChildFile ("exports/brindlemoor.manifest.json").existsAsFile());
}
} // namespace
