/*
 * Stores an edit whose track names one plug-in outside the search locations, loads it back and
 * checks both the kept data and the sound, once through a saved project and once through a
 * template. SetUp puts two inserts on a stereo track, "b0" from the outside copy and "a2" from the
 * test bundle. Each test passes its loaded edit to expectOutsideSlotEmptyAndTheRestPlays, which
 * builds the graph from it and renders a block. The project carries its clip through the save,
 * while the template test adds the clip after loading.
 */
#include "Audio/GraphModule.h"
#include "Audio/GraphTestSupport.h"
#include "Audio/PluginSearchLocations.h"
#include "Model/PeakCacheManager.h"
#include "Persistence/PersistenceService.h"
#include "Persistence/ProjectAudioService.h"
#include "Persistence/TemplateExporter.h"
#include "Persistence/TemplateLoader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using graphtest::channelIs;

// A project or template names plug-ins by path. A copy of the in-tree plug-in outside the
// search locations is kept as stored but never instantiated: its slot stays empty and the
// insert after it (the in-tree plug-in, gain 2) plays.
class PluginPathLoadTest : public graphtest::GraphFixture
{
protected:
    void SetUp() override
    {
        outsideCopy = folder.getChildFile ("Elsewhere/" + test::getTestPluginBundle().getFileName());
        ASSERT_TRUE (outsideCopy.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (test::getTestPluginBundle().copyDirectoryTo (outsideCopy));
        // The premise of both tests: were the temporary folder inside a search location, the copy
        // would count as allowed. A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_FALSE (PluginSearchLocations::contains (outsideCopy.getFullPathName()));

        auto track = std::make_shared<AudioTrack> ("A");
        track->setFormat (ChannelsFormat::Stereo);
        ASSERT_TRUE (edit->getTrackLifecycleService().addExistingTrack (track, edittest::groupFolder (*edit)->getId()));
        // The id is kept rather than the track, because the loaded edit has its own track object
        // and is searched by this id.
        trackId = track->getId();
        ASSERT_TRUE (track->getPlugins().appendRestored (graphtest::makeInsert ("b0", outsideCopy)));
        ASSERT_TRUE (track->getPlugins().appendRestored (graphtest::makeInsert ("a2", test::getTestPluginBundle())));
    }

    void TearDown() override
    {
        // The peak cache manager is shared by the whole process, so its callback is emptied here
        // and cannot reach into this fixture from a later test.
        GraphFixture::TearDown();
        PeakCacheManager::get().setResolvePeakStorageTargetFn ({});
    }

    /** A clip [0, 48000) at 0.5 on both channels, with its project audio id. */
    void addClipTo (Edit& target)
    {
        // Promotion goes through the same service that later saves the project, so the clip's
        // audio id is one that this service has on record.
        const auto file = constantFile ("Take", 2, [] (int) { return 0.5f; });
        const auto id = service.getProjectAudioService()
                            .promoteForProject (juce::File (file->getFilePath()), PromoteFailurePolicy::Fail)
                            .audioFileId;
        ASSERT_TRUE (id.isNotEmpty());
        auto clip = AudioClip::create (file, 0, 0, 48000);
        ASSERT_TRUE (clip->setAudioFileId (id));
        static_cast<AudioTrack&> (*TrackLookup::findTrackById (target, trackId)).replaceClips ({clip});
    }

    void expectOutsideSlotEmptyAndTheRestPlays (const std::shared_ptr<Edit>& loaded)
    {
        ASSERT_NE (loaded, nullptr);
        const auto& inserts = TrackLookup::findTrackById (*loaded, trackId)->getPlugins().getInstances();
        ASSERT_EQ (inserts.size(), 2u);
        EXPECT_EQ (inserts[0].getEntry().path, outsideCopy.getFullPathName()) << "kept as stored";

        // The loaded edit replaces the fixture's own before build(), so the graph and the
        // processor lookups below belong to it.
        edit = loaded;
        build();
        const auto* module = manager().getGraphModuleByTrackId (trackId);
        ASSERT_NE (module, nullptr);
        // There is one entry per insert, in slot order: the message for "b0" and an empty string
        // for "a2".
        EXPECT_EQ (module->getInsertErrors(),
                   juce::StringArray (juce::String (PluginSearchLocations::outsideLocationsMessage), juce::String()));
        EXPECT_EQ (processorOf ("b0"), nullptr);
        auto* kept = processorOf ("a2");
        ASSERT_NE (kept, nullptr);
        // On a range of 0 to 4 the setting 0.5 means gain 2, so the clip's 0.5 comes out as 1.0 on
        // both channels. Silence would mean that the empty slot blocks the chain.
        kept->getParameters()[0]->setValue (0.5f); // gain 2 on 0..4
        const auto output = renderPlayedBlock();
        EXPECT_TRUE (channelIs (output, 0, 1.0f));
        EXPECT_TRUE (channelIs (output, 1, 1.0f));
    }

    PersistenceService service;
    juce::File outsideCopy;
    juce::String trackId;
};

TEST_F (PluginPathLoadTest, AProjectNamingAPluginOutsideTheSearchLocationsLoadsWithAnEmptySlot)
{
    addClipTo (*edit);
    const auto root = folder.getChildFile ("Project/exports");
    juce::String error;
    ASSERT_TRUE (service.saveEdit (*edit, root, &error)) << error;

    expectOutsideSlotEmptyAndTheRestPlays (service.loadEdit (root, &error));
    EXPECT_TRUE (error.isEmpty()) << error;
}

TEST_F (PluginPathLoadTest, ATemplateNamingAPluginOutsideTheSearchLocationsLoadsWithAnEmptySlot)
{
    const auto file = folder.getChildFile ("Film.bmtemplate");
    juce::String error;
    ASSERT_TRUE (TemplateExporter::exportTemplate (*edit, file, "Film", true, &error)) << error;

    auto loaded = TemplateLoader::load (file, &error);
    ASSERT_NE (loaded, nullptr) << error;
    // The edit was exported without clips, so the audio to listen to is added to the loaded one.
    addClipTo (*loaded);
    expectOutsideSlotEmptyAndTheRestPlays (loaded);
}
} // namespace
