#include "Audio/AudioEngine.h"
#include "Audio/GraphInstance.h"
#include "Audio/GraphManager.h"
#include "Audio/InsertStateProblems.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Audio/PluginSearchLocations.h"
#include "Audio/PluginSettingsTestSupport.h"
#include "Model/EditTestSupport.h"
#include "Model/PeakCacheManager.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/Session.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <map>

// The settings of an insert's plug-in, changed in its editor without automation, as the
// application keeps them: the session saves them, quits, and a new session opens them into
// new plug-ins, every parameter as it was.

namespace
{
const juce::File zamCompX2 ("/usr/lib/vst3/ZamCompX2.vst3");

TrackPluginInstance sessionInsert (const juce::String& id, const juce::File& bundle)
{
    const auto path = bundle.getFullPathName();
    const PluginCatalogEntry entry {"VST3:" + path, bundle.getFileNameWithoutExtension(), "Maker", path};
    return TrackPluginInstance (id, entry, ChannelsFormat::Stereo, ChannelsFormat::Stereo);
}

/** A session with its engine, as the main window holds them. */
struct OpenProject
{
    Session session;
    std::unique_ptr<AudioEngine> engine;

    void start()
    {
        engine = std::make_unique<AudioEngine> (session.getEditShared());
        session.markUnchanged();
    }

    ~OpenProject()
    {
        if (engine != nullptr)
            engine->shutdown();
        engine.reset();
    }

    juce::AudioPluginInstance* processorOf (const juce::String& instanceId) const
    {
        auto* manager = engine->getGraphInstance()->getGraphManager();
        auto* instance = manager->getPluginRuntimeInstanceStore()->get (instanceId);
        return instance != nullptr ? instance->processor.get() : nullptr;
    }

    /** Moves the insert's parameter as its editor does while nothing plays: the host is
        told, the plug-in's processing part is not given the change yet. */
    void move (const juce::String& instanceId, const juce::String& parameterName, float value) const
    {
        for (auto* parameter : processorOf (instanceId)->getParameters())
            if (parameter->getName (64) == parameterName)
            {
                parameter->setValueNotifyingHost (value);
                return;
            }
        ADD_FAILURE() << "no parameter " << parameterName;
    }

    /** One block through the graph, as the render worker makes it while the device runs:
        what an editor moved reaches the plug-ins' processing. */
    void renderABlock() const
    {
        auto* graph = engine->getGraphInstance();
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        graph->prepareAutomationForBlock (0, 512);
        graph->processBlock (buffer, midi);
    }
};

class SessionInsertSettingsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { PluginSearchLocations::addSearchLocation (test::getTestPluginFolder()); }

    void SetUp() override
    {
        if (! zamCompX2.exists())
            GTEST_SKIP() << "zam-plugins is not installed";
    }

    void TearDown() override { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    juce::File manifest() const { return folder.getChildFile ("Reel/exports/brindlemoor.manifest.json"); }
    juce::File sessionCore() const { return manifest().getSiblingFile ("session_core.bmjson"); }

    /** A new project, saved once: audio track "A" with the in-tree plug-in ("a1") and
        ZamCompX2 ("b2"), both at their defaults; its engine runs. */
    void createProject (OpenProject& project)
    {
        project.session.initEmpty();
        project.session.setProjectDirectory (folder.getChildFile ("Reel"));
        auto& edit = project.session.getEdit();
        auto track = edittest::addTrack (edit, TrackType::Audio, "A", edittest::groupFolder (edit));
        track->setFormat (ChannelsFormat::Stereo);
        ASSERT_TRUE (track->getPlugins().appendRestored (sessionInsert ("a1", test::getTestPluginBundle())));
        ASSERT_TRUE (track->getPlugins().appendRestored (sessionInsert ("b2", zamCompX2)));
        project.start();
        ASSERT_NE (project.processorOf ("a1"), nullptr);
        ASSERT_NE (project.processorOf ("b2"), nullptr);
        ASSERT_TRUE (project.session.save()) << project.session.getLastSaveDiagnostic();
    }

    void open (OpenProject& project)
    {
        ASSERT_TRUE (project.session.initFromFile (manifest())) << project.session.getLastLoadDiagnostic();
        project.start();
    }

    test::TemporaryFolder folder;
};

//==============================================================================
TEST_F (SessionInsertSettingsTest, SettingsChangedInTheEditorSurviveSaveQuitAndReopen)
{
    std::map<juce::String, std::vector<float>> saved, defaults;
    {
        OpenProject project;
        createProject (project);
        ASSERT_FALSE (project.session.hasUnsavedChanges());
        for (const auto* id : {"a1", "b2"})
            defaults[id] = test::settingsOf (*project.processorOf (id));

        // Gain of the in-tree plug-in; attack and ratio of the compressor (10 -> 97.8 ms and
        // 4 -> 7.3 in the report), none of them automated.
        project.move ("a1", "Gain", 0.625f);
        project.move ("b2", "Attack", 0.9f);
        project.move ("b2", "Ratio", 0.33f);

        // Nothing else changed: quitting now must ask, and the save must keep the settings.
        EXPECT_TRUE (project.session.hasUnsavedChanges());
        ASSERT_TRUE (project.session.save()) << project.session.getLastSaveDiagnostic();
        EXPECT_FALSE (project.session.hasUnsavedChanges());
        for (const auto* id : {"a1", "b2"})
        {
            saved[id] = test::settingsOf (*project.processorOf (id));
            EXPECT_NE (saved[id], defaults[id]) << id;
        }
    }

    OpenProject reopened;
    open (reopened);
    for (const auto* id : {"a1", "b2"})
        EXPECT_TRUE (test::sameSettings (test::settingsOf (*reopened.processorOf (id)), saved[id])) << id;
    // Opened and nothing done: quitting does not ask.
    EXPECT_FALSE (reopened.session.hasUnsavedChanges());
}

TEST_F (SessionInsertSettingsTest, ASettingNoPlugInReportedIsNoChangeYetASaveKeepsIt)
{
    {
        OpenProject project;
        createProject (project);

        // As plug-in automation writes a parameter: the host is not told.
        project.processorOf ("a1")->getParameters()[1]->setValue (0.75f);
        project.renderABlock();
        EXPECT_FALSE (project.session.hasUnsavedChanges());
        ASSERT_TRUE (project.session.save());
    }

    OpenProject reopened;
    open (reopened);
    EXPECT_EQ (reopened.processorOf ("a1")->getParameters()[1]->getValue(), 0.75f);
}

TEST_F (SessionInsertSettingsTest, DamagedSettingsOpenTheProjectWithTheInsertAtItsDefaultsNamedOnce)
{
    std::vector<float> ownSaved, zamDefaults;
    {
        OpenProject project;
        createProject (project);
        zamDefaults = test::settingsOf (*project.processorOf ("b2"));
        project.move ("a1", "Gain", 0.625f);
        project.move ("b2", "Attack", 0.9f);
        ASSERT_TRUE (project.session.save());
        ownSaved = test::settingsOf (*project.processorOf ("a1"));
    }

    // The compressor's settings cut short in the file; the rest of the file as it was.
    auto value = GuardedJsonReader::parse (sessionCore().loadFileAsString()).value_or (juce::var());
    juce::var* zamState = nullptr;
    for (auto& track : *value["tracks"].getArray())
        for (auto& plugin : *track["plugins"].getArray())
            if (plugin["instanceId"] == "b2")
                zamState = plugin.getDynamicObject()->getProperties().getVarPointer ("state");
    ASSERT_NE (zamState, nullptr);
    const auto component = (*zamState)["component"].toString();
    zamState->getDynamicObject()->setProperty ("component", component.substring (0, component.length() / 2 / 4 * 4));
    ASSERT_TRUE (sessionCore().replaceWithText (PersistedJsonWriter::toText (value)));

    {
        OpenProject reopened;
        open (reopened);
        EXPECT_TRUE (test::sameSettings (test::settingsOf (*reopened.processorOf ("b2")), zamDefaults));
        EXPECT_TRUE (test::sameSettings (test::settingsOf (*reopened.processorOf ("a1")), ownSaved));

        const auto problems = reopened.engine->takeInsertStateProblems();
        ASSERT_EQ (problems.size(), 1u);
        EXPECT_EQ (problems[0].pluginInstanceId, "b2");
        EXPECT_EQ (problems[0].problem, PluginStateProblem::damaged);
        EXPECT_EQ (insertStateProblems::getTitle (problems), "Plug-in settings not restored");
        EXPECT_EQ (insertStateProblems::describe (problems, reopened.session.getEdit()),
                   "ZamCompX2 on \"A\" opens at its default settings: its saved settings are damaged. Saving the "
                   "project keeps its defaults.");

        // Told once, however often the graph is made again.
        reopened.engine->rebuildFromEdit();
        EXPECT_TRUE (reopened.engine->takeInsertStateProblems().empty());
        // The next save writes what the plug-in holds now: its defaults.
        ASSERT_TRUE (reopened.session.save());
    }
    OpenProject again;
    open (again);
    EXPECT_TRUE (again.engine->takeInsertStateProblems().empty());
    EXPECT_TRUE (test::sameSettings (test::settingsOf (*again.processorOf ("b2")), zamDefaults));
}
} // namespace
