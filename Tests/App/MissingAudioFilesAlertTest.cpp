#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "AppTestProjects.h"
#include "Audio/LogCapture.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/GuiTestSupport.h"
#include "Model/Shot.h"
#include "Model/Video.h"
#include "Model/VideoFile.h"
#include "Model/VideoTrackState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The main window opened on a project whose audio or video files were deleted or moved after
// its save: what it says on screen and in the log, once.

namespace
{
struct MissingAudioFilesAlert : ::testing::Test
{
    ~MissingAudioFilesAlert() override { main.reset(); }

    /** Saves a project into the folder whose one track has a clip on "Room tone.wav" and
        then two clips on each of "Take 1.wav" .. "Take <takes>.wav", all in the media
        folder, and deletes the takes. Returns the manifest. */
    juce::File saveThenDeleteTakes (const juce::File& project, const juce::File& media, int takes)
    {
        EXPECT_TRUE (media.createDirectory().wasOk());
        Session session;
        auto& edit = apptest::startProject (session, project, {"Dialogue"});
        std::shared_ptr<AudioTrack> track;
        for (const auto& t : edit.getTracks())
            if (auto audio = std::dynamic_pointer_cast<AudioTrack> (t))
                track = audio;
        EXPECT_NE (track, nullptr);

        juce::StringArray names {"Room tone.wav"};
        for (int take = 1; take <= takes; ++take)
            names.add ("Take " + juce::String (take) + ".wav");
        std::vector<std::shared_ptr<AudioClip>> clips;
        int64_t start = 0;
        for (const auto& name : names)
        {
            const auto file = media.getChildFile (name);
            EXPECT_TRUE (test::writeWavFile (file, 1, 4800, 48000.0, [] (int, juce::int64) { return 0.5f; }));
            const auto id =
                session.getProjectAudioService().promoteForProject (file, PromoteFailurePolicy::Fail).audioFileId;
            for (int copy = 0; copy < (name.startsWith ("Take") ? 2 : 1); ++copy)
            {
                auto clip = AudioClip::create (AudioFile::get (file), 0, start, start + 4800);
                EXPECT_TRUE (clip->setAudioFileId (id));
                clips.push_back (std::move (clip));
                start += 9600;
            }
        }
        track->replaceClips (clips);
        const auto manifest = apptest::saveAndGetManifest (session);
        for (int take = 1; take <= takes; ++take)
            EXPECT_TRUE (media.getChildFile ("Take " + juce::String (take) + ".wav").deleteFile());
        return manifest;
    }

    void open (const juce::File& manifest)
    {
        main.reset();
        main = std::make_unique<MainComponent> (preferences, deviceSettings, ProjectSettingsDto {}, manifest, nullptr);
        main->setVisible (true);
        main->addToDesktop (0);
        main->setBounds (0, 0, 1440, 900);
    }

    MessageCallOut* activeAlert() const
    {
        auto* host = guitest::firstChildOfType<ModalPanelsManager> (*main);
        return host != nullptr ? dynamic_cast<MessageCallOut*> (host->getActiveCallOut()) : nullptr;
    }

    /** Every alert shown after the open, one after the other, each dismissed: its title and
        message. Those about missing files are written to the screenshots as "<shot>.png" and
        "<shot>-2x.png", and must be amber. */
    juce::StringArray shownAlerts (const juce::String& shot)
    {
        juce::StringArray shown;
        for (int i = 0; i < 10; ++i)
        {
            test::runPostedMessages();
            auto* alert = activeAlert();
            if (alert == nullptr)
                break;
            shown.add (alert->getTitle() + ": " + alert->getMessage());
            if (alert->getTitle().startsWith ("Missing "))
            {
                MessageCallOut::Config amber;
                amber.severity = 1;
                EXPECT_EQ (alert->getSeverityColour(), MessageCallOut (amber).getSeverityColour());
                EXPECT_TRUE (guitest::writeScreenshotsOverBlack (*alert, shot));
            }
            alert->triggerPrimaryAction();
        }
        return shown;
    }

    test::TemporaryFolder folder;
    UserPreferences preferences;
    DeviceSettings deviceSettings;
    std::unique_ptr<MainComponent> main;
};

TEST_F (MissingAudioFilesAlert, AProjectMissingFilesNamesThemOnceOnScreenAndInTheLog)
{
    const juce::String theyStay =
        "Their clips stay in place and are silent until the files are back where the project expects them.";
    struct Case
    {
        int takes;
        juce::String title, said; ///< the folder goes where "<folder>" stands
    };
    const Case cases[] {
        {0, "", ""},
        {1, "Missing audio file",
         "Take 1.wav was not found in <folder>. Its clips stay in place and are silent until the file is back where "
         "the project expects it."},
        {3, "Missing audio files",
         "3 audio files were not found in <folder>: Take 1.wav, Take 2.wav and Take 3.wav. " + theyStay},
        {5, "Missing audio files",
         "5 audio files were not found in <folder>: Take 1.wav, Take 2.wav, Take 3.wav and 2 more. " + theyStay},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.takes);
        const auto media = folder.getChildFile ("Media" + juce::String (c.takes));
        // Longer folders are shortened in the message: the expected texts hold them whole.
        ASSERT_LE (media.getFullPathName().length(), 80) << "a shorter temporary folder is needed";
        const auto manifest =
            saveThenDeleteTakes (folder.getChildFile ("Reel" + juce::String (c.takes)), media, c.takes);
        ASSERT_TRUE (manifest.existsAsFile());

        audiotest::LogCapture log;
        open (manifest);
        EXPECT_EQ (activeAlert(), nullptr) << "posted, not shown inside the constructor";
        const auto alerts = shownAlerts ("missing-audio-files-" + juce::String (c.takes));
        main.reset();

        juce::StringArray aboutMissingAudio;
        for (const auto& alert : alerts)
            if (alert.startsWith ("Missing audio"))
                aboutMissingAudio.add (alert);
        const auto said = c.said.replace ("<folder>", media.getFullPathName());
        if (said.isEmpty())
        {
            EXPECT_EQ (aboutMissingAudio.joinIntoString (" | "), "") << "nothing is missing";
            EXPECT_EQ (log.linesContaining (" not found in ").size(), 0);
            continue;
        }
        EXPECT_EQ (aboutMissingAudio.joinIntoString (" | "), c.title + ": " + said) << "said once";
        EXPECT_EQ (log.linesContaining (said).size(), 1) << "the same line, once";
    }
}
TEST_F (MissingAudioFilesAlert, ClipsWhoseAudioIdHasNoRecordAreCountedOnScreenAndTheirIdsLogged)
{
    // The room tone's clip names an id that the project's audio bucket has no record of.
    const auto manifest = saveThenDeleteTakes (folder.getChildFile ("Reel"), folder.getChildFile ("Media"), 0);
    ASSERT_TRUE (manifest.existsAsFile());
    const auto audio = juce::JSON::parse (manifest.getSiblingFile ("audio.bmjson").loadFileAsString());
    ASSERT_EQ (audio["records"].size(), 1);
    const auto roomToneId = audio["records"][0]["audioFileId"].toString();
    ASSERT_TRUE (roomToneId.isNotEmpty());
    const juce::String unknownId ("0b5e9f1c-7d2a-4c3e-9f10-2a6b8c4d5e6f");
    const auto sessionCore = manifest.getSiblingFile ("session_core.bmjson");
    ASSERT_TRUE (sessionCore.replaceWithText (sessionCore.loadFileAsString().replace (roomToneId, unknownId)));

    audiotest::LogCapture log;
    open (manifest);
    const auto alerts = shownAlerts ("missing-audio-no-record");
    main.reset();

    const juce::String said = "1 clip uses audio whose file the project has no record of: it stays in place and is "
                              "silent; import its audio again to replace it.";
    EXPECT_TRUE (alerts.contains ("Missing audio file: " + said)) << alerts.joinIntoString (" | ");
    EXPECT_EQ (log.linesContaining (said).size(), 1);
    EXPECT_EQ (log.linesContaining ("Unresolved AudioFileId: " + unknownId + " reason=Unknown AudioFileId").size(), 1);
}

TEST_F (MissingAudioFilesAlert, AProjectWhoseVideoFileWasMovedNamesItOnceOnScreenAndInTheLog)
{
    const auto media = folder.getChildFile ("Picture");
    ASSERT_TRUE (media.createDirectory().wasOk());
    ASSERT_LE (media.getFullPathName().length(), 80) << "a shorter temporary folder is needed";
    const auto picture = media.getChildFile ("Reel 1.mp4");
    ASSERT_TRUE (picture.replaceWithText ("no picture needed: it goes before the open"));
    juce::File manifest;
    {
        Session session;
        auto& edit = apptest::startProject (session, folder.getChildFile ("Reel"), {"Dialogue"});
        Video video ("v1", std::make_shared<VideoFile> ("f1", picture, "Reel 1"), 0, 240, 0, 240, 240);
        ASSERT_TRUE (video.addInitialShotIfEmpty ("Shot 1"));
        ASSERT_TRUE (edit.getVideoTrackState().setVideos ({std::move (video)}));
        manifest = apptest::saveAndGetManifest (session);
    }
    ASSERT_TRUE (manifest.existsAsFile());
    ASSERT_TRUE (picture.moveFileTo (folder.getChildFile ("Reel 1.mp4")));

    audiotest::LogCapture log;
    open (manifest);
    const auto alerts = shownAlerts ("missing-video-file");
    const auto videos = main->getEdit().getVideoTrackState().getVideos().size();
    main.reset();

    const auto said = "The video file Reel 1.mp4 was not found in " + media.getFullPathName() +
                      ". Its shots stay on the timeline, without picture, until the file is back where the project "
                      "expects it.";
    juce::StringArray aboutMissingFiles;
    for (const auto& alert : alerts)
        if (alert.startsWith ("Missing "))
            aboutMissingFiles.add (alert);
    EXPECT_EQ (aboutMissingFiles.joinIntoString (" | "), "Missing video file: " + said) << "said once";
    EXPECT_EQ (log.linesContaining (said).size(), 1) << "the same line, once";
    EXPECT_EQ (videos, 1u) << "the video stays mounted";
}
} // namespace
