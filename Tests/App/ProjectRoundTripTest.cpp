#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "Audio/LogCapture.h"
#include "Editing/AddAuxBusCommand.h"
#include "Editing/CountingGraphActions.h"
#include "Editing/PluginChainCommands.h"
#include "Editing/TrackLifecycleCommands.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Components/Track/TrackHeader/TrackHeader.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"
#include "Gui/GuiTestSupport.h"
#include "Model/EditTestSupport.h"
#include "Model/IRuntimeGraphActions.h"
#include "Model/ImportClipDraft.h"
#include "Model/PluginCatalogEntry.h"
#include "Persistence/PersistenceTestEdits.h"
#include "Persistence/Session.h"
#include "Persistence/TemplateExporter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

// What a project shows is what it shows again after a save and a reopen: every persisted field
// of every kind of track, and what each track header shows, with the channels the engine
// gives each track (its graph's input, as "Debug Log Audio Graph" prints it).

namespace
{
/** What one track header shows, and what the engine gives the track. */
struct Shown
{
    juce::String name;
    int headerHeight = 0;
    int meterChannels = 0;
    juce::String graphInput; ///< "in : N" of the track's node in the graph log; empty without one

    bool operator== (const Shown&) const = default;
};

std::ostream& operator<< (std::ostream& out, const Shown& shown)
{
    return out << shown.name << " height " << shown.headerHeight << ", meter " << shown.meterChannels << " channels, graph "
               << shown.graphInput;
}

class ProjectRoundTripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
        // Two windows of one project live together here: neither opens a device (two JACK
        // clients in one process can block each other); both build their graphs.
        if (const auto* device = std::getenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE"))
            savedDevice = device;
        setenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", "none", 1);
    }

    void TearDown() override
    {
        windows.clear();
        if (savedDevice.has_value())
            setenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", savedDevice->c_str(), 1);
        else
            unsetenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE");
    }

    /** A window on the project (a new one at the settings when the manifest is empty). */
    MainComponent& open (const juce::File& manifest, const ProjectSettingsDto& settings = {})
    {
        auto& main = *windows.emplace_back (std::make_unique<MainComponent> (
            preferences, deviceSettings, settings,
            manifest == juce::File() ? std::nullopt : std::optional<juce::File> (manifest), nullptr));
        main.setVisible (true);
        main.addToDesktop (0);
        main.setBounds (0, 0, 1440, 900);
        test::runPostedMessages();
        while (auto* alert = dynamic_cast<MessageCallOut*> (guitest::firstChildOfType<ModalPanelsManager> (main)->getActiveCallOut()))
        {
            alert->triggerPrimaryAction();
            test::runPostedMessages();
        }
        return main;
    }

    /** Every track's header and graph input, by track id. */
    static std::map<juce::String, Shown> shown (MainComponent& main)
    {
        test::runPostedMessages(); // the layout and the graph rebuild that follow an edit
        audiotest::LogCapture log;
        main.getCommandManager().invokeDirectly (0x2220, false);

        std::map<juce::String, Shown> all;
        auto* headers = guitest::firstChildOfType<TrackHeaderPanel> (main);
        for (const auto& track : main.getEdit().getTracks())
        {
            auto header = headers->getOrCreateTrackHeader (track);
            EXPECT_NE (header, nullptr);
            Shown entry {track->getName(), header->getHeight(), header->getLevelMeter().getFixedChannelCountChecked(), {}};
            // The node that takes the track's input: the audio node's volume stage.
            for (const auto& line : log.linesContaining (track->getName() + ":VolumeNode"))
                for (const auto& row : juce::StringArray::fromLines (line))
                    if (row.contains ("\"" + track->getName() + ":VolumeNode"))
                        entry.graphInput = row.fromFirstOccurrenceOf ("<br/>", false, false)
                                               .upToFirstOccurrenceOf (" >", false, false);
            all[track->getId()] = entry;
        }
        return all;
    }

    test::TemporaryFolder folder;
    UserPreferences preferences;
    DeviceSettings deviceSettings;
    std::optional<std::string> savedDevice;
    std::vector<std::unique_ptr<MainComponent>> windows;
};

// The reported case: a stereo file laid on a new (mono) track showed one meter before the save
// and two after the reopen. Tracks of every kind go along, with what makes each differ.
TEST_F (ProjectRoundTripTest, EveryTrackKindAndItsHeaderAreTheSameAfterSaveAndReopen)
{
    const auto stereo = folder.getChildFile ("stereo.wav");
    ASSERT_TRUE (test::writeWavFile (stereo, 2, 48000, 48000.0,
                                     [] (int channel, juce::int64 i) { return (channel == 0 ? 0.25f : -0.25f) * (float) (i % 7) / 7.0f; }));

    juce::File manifest;
    {
        Session session;
        session.initEmpty();
        session.setProjectDirectory (folder.getChildFile ("Round Trip"));
        auto& edit = session.getEdit();
        std::vector<AddTracksCommand::Request> requests;
        for (const auto& [type, name, category] : {std::tuple {TrackType::Audio, "Dialog", "DIR"},
                                                   {TrackType::Record, "Booth", "DIR"},
                                                   {TrackType::Aux, "Aux", "MUS"},
                                                   {TrackType::Folder, "Stems", "FX"}})
        {
            AddTracksCommand::Request request;
            request.count = 1;
            request.type = type;
            request.name = name;
            request.categoryKey = category;
            requests.push_back (request);
        }
        const auto ids = AddTracksCommand (edit, nullptr).run (requests);
        ASSERT_EQ (ids.size(), 4u);
        editingtest::CountingGraphActions noGraph;
        ASSERT_TRUE (AddAuxBusCommand (edit, noGraph).run ("Verb"));
        const auto plugin = test::getTestPluginBundle().getFullPathName();
        ASSERT_TRUE (AppendPluginToTracksCommand (edit, noGraph)
                         .run ({ids[0]}, {"VST3:" + plugin, "Test Plugin", "Brindlemoor", plugin, PluginFileFormat::VST3}));
        auto booth = TrackLookup::findTrackById (edit, ids[1]);
        booth->setCustomColour (juce::Colour (0xff3c8d5a));
        booth->setHeight (132.0f);
        edit.getEditState().setTrackArmState (ids[1], (int) TrackArmState::Armed);
        TrackLookup::findTrackById (edit, ids[2])->setFormat (ChannelsFormat::FiveOne);
        ASSERT_TRUE (session.save()) << session.getLastSaveDiagnostic();
        manifest = session.getExportDirectory().getChildFile ("brindlemoor.manifest.json");
    }

    // In the window: the stereo file laid on the audio track through the import command.
    auto& before = open (manifest);
    const auto dialog = std::dynamic_pointer_cast<AudioTrack> (before.getEdit().getTracks().front());
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ (dialog->getName(), "Dialog");
    {
        auto* headers = guitest::firstChildOfType<TrackHeaderPanel> (before);
        auto header = headers->getOrCreateTrackHeader (dialog);
        const juce::Point<float> at {(float) header->getWidth() * 0.5f, (float) header->getHeight() * 0.5f};
        header->mouseDown (guitest::mouseEvent (*header, at, guitest::left));
        header->mouseUp (guitest::mouseEvent (*header, at, guitest::left));
    }
    before.getEdit().getEditState().setImportClipDraft ({stereo, 0, 48000, 48000.0, {}, false});
    before.getCommandManager().invokeDirectly (0x2700, false);
    ASSERT_EQ (dialog->getClips().size(), 1u);
    EXPECT_EQ (dialog->getFormat(), ChannelsFormat::Stereo);

    const auto shownBefore = shown (before);
    EXPECT_EQ (shownBefore.at (dialog->getId()).meterChannels, 2) << "the stereo clip's track meters both channels";
    EXPECT_EQ (shownBefore.at (dialog->getId()).graphInput, "in : 2") << "and the engine gives it both";
    ASSERT_TRUE (before.saveProject()) << before.getLastSaveDiagnostic();

    auto& after = open (manifest);
    persistencetest::expectEditsEqual (before.getEdit(), after.getEdit());
    const auto shownAfter = shown (after);
    ASSERT_EQ (shownAfter.size(), shownBefore.size());
    for (const auto& [id, entry] : shownBefore)
    {
        ASSERT_EQ (shownAfter.count (id), 1u) << entry;
        EXPECT_EQ (shownAfter.at (id), entry);
    }
}

/** The keys of every track's parameters (native controls and send levels), by track name. */
std::map<juce::String, std::vector<juce::String>> controlsByName (const Edit& edit)
{
    std::map<juce::String, std::vector<juce::String>> controls;
    for (const auto& track : edit.getTracks())
        controls[track->getName()] = persistencetest::trackControls (edit, track->getId());
    return controls;
}

/** The controls a track of the format has towards the output: volume and mute always; towards
    a stereo output a pan for a mono or stereo track and a width for a stereo one. */
std::vector<juce::String> controlsFor (ChannelsFormat output, ChannelsFormat track)
{
    std::vector<juce::String> keys {"native.mute", "native.volume"};
    if (output == ChannelsFormat::Stereo && (track == ChannelsFormat::Mono || track == ChannelsFormat::Stereo))
        keys.push_back ("native.pan");
    if (output == ChannelsFormat::Stereo && track == ChannelsFormat::Stereo)
        keys.push_back ("native.width");
    std::sort (keys.begin(), keys.end());
    return keys;
}

// A track has the same controls new, made from a template and reopened, at every output
// format: a new Quad project's stereo track has volume and mute, and so it has after a save and
// a reopen. A track that takes a file of other channels (stereo, then mono, then stereo again)
// has at once the controls that a reopen gives it.
TEST_F (ProjectRoundTripTest, EveryTrackHasTheSameControlsNewFromATemplateAndReopenedAtEveryOutputFormat)
{
    // Mono audio, stereo record, aux and group folder tracks, as "Create Tracks" makes them.
    std::vector<AddTracksCommand::Request> requests;
    for (const auto& [type, name] : {std::pair {TrackType::Audio, "Dialog"}, {TrackType::Record, "Booth"}, {TrackType::Aux, "Aux"}})
    {
        AddTracksCommand::Request request;
        request.count = 1;
        request.type = type;
        request.name = name;
        request.categoryKey = "DIR";
        requests.push_back (request);
    }
    const auto templateFile = folder.getChildFile ("Tracks.bmtemplate");
    {
        Edit stereo;
        ASSERT_EQ (AddTracksCommand (stereo, nullptr).run (requests).size(), 3u);
        juce::String error;
        ASSERT_TRUE (TemplateExporter::exportTemplate (stereo, templateFile, "Tracks", false, &error)) << error;
    }

    for (const auto output : {ChannelsFormat::Mono, ChannelsFormat::Stereo, ChannelsFormat::Quad, ChannelsFormat::FiveOne})
        for (const bool fromTemplate : {false, true})
        {
            const auto name = ChannelsFormatToToken (output) + (fromTemplate ? " from a template" : " new");
            SCOPED_TRACE (name);
            ProjectSettingsDto settings;
            settings.projectName = name;
            settings.sessionFormat = output;
            settings.projectDirectory = folder.getChildFile (name);
            ASSERT_TRUE (settings.projectDirectory.createDirectory().wasOk());
            if (fromTemplate)
                settings.templateFile = templateFile;

            auto& main = open ({}, settings);
            auto& made = main.getEdit();
            ASSERT_EQ (made.getEditState().getProjectOutputFormat(), output);
            if (! fromTemplate)
                ASSERT_EQ (AddTracksCommand (made, nullptr).run (requests).size(), 3u);
            const auto controls = controlsByName (made);
            ASSERT_EQ (controls.size(), 4u) << "DIR and its three tracks";
            for (const auto& track : made.getTracks())
                EXPECT_EQ (controls.at (track->getName()), controlsFor (output, track->getFormat())) << track->getName();
            ASSERT_TRUE (main.saveProject()) << main.getLastSaveDiagnostic();
            windows.clear();

            const auto manifest = settings.projectDirectory.getChildFile ("exports/brindlemoor.manifest.json");
            Session reopened;
            ASSERT_TRUE (reopened.initFromFile (manifest)) << reopened.getLastLoadDiagnostic();
            auto& edit = reopened.getEdit();
            EXPECT_EQ (controlsByName (edit), controls) << "after a reopen";

            // Stereo -> mono -> stereo: each step shows what its reopen shows.
            const auto booth = *std::find_if (edit.getTracks().begin(), edit.getTracks().end(),
                                              [] (const auto& t) { return t->getName() == "Booth"; });
            ASSERT_EQ (booth->getFormat(), ChannelsFormat::Stereo);
            for (const auto format : {ChannelsFormat::Mono, ChannelsFormat::Stereo})
            {
                SCOPED_TRACE ("Booth made " + ChannelsFormatToToken (format));
                booth->setFormat (format); // as when a file of that format is laid on it
                const auto changed = controlsByName (reopened.getEdit());
                EXPECT_EQ (changed.at ("Booth"), controlsFor (output, format));
                ASSERT_TRUE (reopened.save()) << reopened.getLastSaveDiagnostic();
                Session again;
                ASSERT_TRUE (again.initFromFile (manifest)) << again.getLastLoadDiagnostic();
                EXPECT_EQ (controlsByName (again.getEdit()), changed) << "after a reopen";
            }
            EXPECT_EQ (controlsByName (reopened.getEdit()), controls) << "stereo again";
        }
}
} // namespace
