#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "AppTestProjects.h"
#include "Audio/LogCapture.h"
#include "Audio/PluginSearchLocations.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/GuiTestSupport.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/PluginStateRecord.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The main window opened on a project whose inserts' saved settings cannot be given back:
// it opens, and says once which insert plays at its defaults; a project saved before inserts
// kept settings opens without a word.

namespace
{
struct InsertSettingsAlert : ::testing::Test
{
    static void SetUpTestSuite() { PluginSearchLocations::addSearchLocation (test::getTestPluginFolder()); }

    ~InsertSettingsAlert() override { main.reset(); }

    /** Saves a project whose track "Dialogue" holds the in-tree plug-in with the settings
        given (none: no "state" at all, as before inserts kept them), and returns its manifest. */
    juce::File saveProject (const juce::File& project, const std::optional<juce::var>& settings)
    {
        Session session;
        auto& edit = apptest::startProject (session, project, {"Dialogue"});
        const auto path = test::getTestPluginBundle().getFullPathName();
        for (const auto& track : edit.getTracks())
            if (track->isAudioTrack())
                EXPECT_TRUE (track->getPlugins().appendRestored (
                    TrackPluginInstance ("e1", PluginCatalogEntry {"VST3:" + path, "Gain Stage", "Maker", path},
                                         track->getFormat(), track->getFormat())));
        const auto manifest = apptest::saveAndGetManifest (session);
        if (! settings.has_value())
            return manifest;

        // As another program, or a damaged disk, left it.
        const auto sessionCore = manifest.getSiblingFile ("session_core.bmjson");
        auto value = GuardedJsonReader::parse (sessionCore.loadFileAsString()).value_or (juce::var());
        for (const auto& track : *value["tracks"].getArray())
            for (const auto& plugin : *track["plugins"].getArray())
                plugin.getDynamicObject()->setProperty (pluginStateRecord::key, *settings);
        EXPECT_TRUE (sessionCore.replaceWithText (PersistedJsonWriter::toText (value)));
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

    /** Every alert about inserts' settings shown after the open (others, such as the missing
        audio device, are dismissed unread), each dismissed: its title and message, written
        to the screenshots as "<shot>.png" and "<shot>-2x.png". */
    juce::StringArray shownAlerts (const juce::String& shot)
    {
        juce::StringArray shown;
        for (int i = 0; i < 10; ++i)
        {
            test::runPostedMessages();
            auto* host = guitest::firstChildOfType<ModalPanelsManager> (*main);
            auto* alert = host != nullptr ? dynamic_cast<MessageCallOut*> (host->getActiveCallOut()) : nullptr;
            if (alert == nullptr)
                break;
            if (alert->getTitle() == "Plug-in settings not restored")
            {
                shown.add (alert->getTitle() + ": " + alert->getMessage());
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

TEST_F (InsertSettingsAlert, DamagedSettingsAreNamedOnceOnScreenAndTheProjectOpens)
{
    juce::MemoryBlock bytes (64);
    juce::Random (82).fillBitsRandomly (bytes.getData(), bytes.getSize());
    const auto damaged = [&]
    {
        auto* state = new juce::DynamicObject();
        state->setProperty ("component", juce::Base64::toBase64 (bytes.getData(), bytes.getSize()));
        state->setProperty ("checksum", "0000000000000000"); // random bytes in place of the settings
        return juce::var (state);
    }();
    const auto manifest = saveProject (folder.getChildFile ("Reel"), damaged);
    ASSERT_TRUE (manifest.existsAsFile());

    audiotest::LogCapture log;
    open (manifest);
    ASSERT_NE (main, nullptr);
    EXPECT_EQ (main->getEdit().getTracks().size(), 2u) << "the project opened";
    const auto alerts = shownAlerts ("insert-settings-damaged");
    const juce::String said = "Gain Stage on \"Dialogue\" opens at its default settings: its saved settings are "
                              "damaged. Saving the project keeps its defaults.";
    EXPECT_EQ (alerts.joinIntoString (" | "), "Plug-in settings not restored: " + said) << "said once";
    EXPECT_EQ (log.linesContaining (said).size(), 1);
    EXPECT_FALSE (main->hasUnsavedChanges());
}

TEST_F (InsertSettingsAlert, AProjectSavedBeforeInsertsKeptSettingsOpensWithoutAWord)
{
    const auto manifest = saveProject (folder.getChildFile ("Reel"), std::nullopt);
    ASSERT_TRUE (manifest.existsAsFile());
    ASSERT_FALSE (manifest.getSiblingFile ("session_core.bmjson").loadFileAsString().contains ("\"state\""));

    open (manifest);
    EXPECT_EQ (shownAlerts ("insert-settings-none").joinIntoString (" | "), "");
    EXPECT_FALSE (main->hasUnsavedChanges());
}
} // namespace
