/*
 * Tests the commands that add and delete an aux bus family, using an edit with two group folders
 * and one audio track. Each test runs a command and then looks at the families, their bus tracks,
 * the sends and the number of graph rebuilds. A successful command rebuilds once and a refused one
 * not at all, so the counter also shows whether a refusal stopped in time. The last test adds a
 * plugin editor session, to see that deleted buses leave it.
 */
#include "Editing/AddAuxBusCommand.h"
#include "Editing/DeleteAuxBusCommand.h"
#include "Editing/PluginEditorWindowsManager.h"

#include "Automation/ParameterStore.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/CreateTrackRequest.h"
#include "Model/Edit.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackLifecycleService.h"
#include "Model/TrackPluginList.h"

#include "CountingGraphActions.h"
#include "RecordingEditorWindow.h"

#include <gtest/gtest.h>

namespace
{
/** An edit with the group folders DIR (holding "Dialog") and FX. */
class AuxBusCommandsTest : public ::testing::Test
{
protected:
    // The folders come first, because the Dialog track needs the id of DIR as its parent, and the
    // buses of a family are made per group folder.
    void SetUp() override
    {
        dir = edit.getTrackLifecycleService().ensureGroupFolderExists ("DIR");
        fx = edit.getTrackLifecycleService().ensureGroupFolderExists ("FX");
        ASSERT_NE (dir, nullptr);
        ASSERT_NE (fx, nullptr);

        CreateTrackRequest request;
        request.type = TrackType::Audio;
        request.name = "Dialog";
        request.parentFolderId = dir->getId();
        dialog = edit.getTrackLifecycleService().createTrack (request);
        ASSERT_NE (dialog, nullptr);
    }

    AuxBuses& auxBuses() { return edit.getAuxBuses(); }

    Edit edit;
    // Shared by the commands of a test, so its count adds up over them.
    editingtest::CountingGraphActions graph;
    std::shared_ptr<TrackGroupFolder> dir, fx;
    std::shared_ptr<Track> dialog;
};

TEST_F (AuxBusCommandsTest, AddAuxBusCreatesTheFamilyAndRebuildsOnce)
{
    AddAuxBusCommand command (edit, graph);

    // A name of blanks alone is refused before anything is created.
    EXPECT_FALSE (command.run ("   "));
    EXPECT_EQ (graph.rebuilds, 0);
    EXPECT_TRUE (auxBuses().getFamilies().empty());

    EXPECT_TRUE (command.run (" Reverb "));
    EXPECT_EQ (graph.rebuilds, 1);
    ASSERT_EQ (auxBuses().getFamilies().size(), 1u);
    // The name is stored trimmed: " Reverb " becomes "Reverb".
    EXPECT_EQ (auxBuses().getFamilies().front().name, "Reverb");
    // One bus for each group folder, DIR and FX.
    EXPECT_EQ (auxBuses().getConcreteTracksForFamily (auxBuses().getFamilies().front().id).size(), 2u);
}

TEST_F (AuxBusCommandsTest, DeleteAuxBusRemovesTheFamilyItsTracksAndTheSendsToThem)
{
    // The families are made directly on the model, without the add command, so the rebuild counted
    // below comes from the deletion alone.
    ASSERT_TRUE (auxBuses().createFamily ("Reverb"));
    ASSERT_TRUE (auxBuses().createFamily ("Delay"));
    const auto reverbId = auxBuses().getFamilies()[0].id;
    const auto delayId = auxBuses().getFamilies()[1].id;
    const auto reverbBuses = auxBuses().getConcreteTracksForFamily (reverbId);
    ASSERT_EQ (reverbBuses.size(), 2u);
    // The first bus is the one for DIR, the folder of the Dialog track, so that track has a send
    // to it. The send's volume parameter is stored under a key holding the bus id.
    const auto dirBusId = reverbBuses.front()->getId();
    const auto sendKey = "native.send." + dirBusId + ".volume";
    // Proves that the parameter exists beforehand; otherwise its absence at the end would say
    // nothing about the deletion.
    ASSERT_TRUE (edit.getParameterStore().findTrackParameter (dialog->getId(), sendKey).has_value());
    const auto tracksBefore = edit.getTracks().size();

    DeleteAuxBusCommand command (edit, graph);
    EXPECT_TRUE (command.run (reverbId));

    EXPECT_EQ (graph.rebuilds, 1);
    EXPECT_EQ (auxBuses().findFamily (reverbId), nullptr);
    EXPECT_NE (auxBuses().findFamily (delayId), nullptr);
    EXPECT_TRUE (auxBuses().getConcreteTracksForFamily (reverbId).empty());
    EXPECT_EQ (auxBuses().getConcreteTracksForFamily (delayId).size(), 2u);
    // The two Reverb buses must go from the track list, the map and the hierarchy alike. Comparing
    // the hierarchy's size with the list's finds a bus left in just one of them.
    EXPECT_EQ (edit.getTracks().size(), tracksBefore - 2);
    EXPECT_EQ (edit.getTrackMap().count (dirBusId), 0u);
    EXPECT_EQ (edit.getTracksInHierarchyOrder().size(), edit.getTracks().size());
    // The send that remains belongs to Delay, whose buses are untouched.
    EXPECT_EQ (dialog->getSends().size(), 1u);
    EXPECT_FALSE (edit.getParameterStore().findTrackParameter (dialog->getId(), sendKey).has_value());
}

TEST_F (AuxBusCommandsTest, DeleteAuxBusRefusesWhatItCannotFind)
{
    DeleteAuxBusCommand command (edit, graph);

    EXPECT_FALSE (command.run ({}));
    EXPECT_FALSE (command.run ("unknown"));
    EXPECT_EQ (graph.rebuilds, 0);
}

TEST_F (AuxBusCommandsTest, DeleteAuxBusHandlesAFamilyWithoutTracksAndTracksWithoutAFamily)
{
    // A family with no tracks: an edit without group folders.
    Edit bare;
    ASSERT_TRUE (bare.getAuxBuses().createFamily ("Reverb"));
    DeleteAuxBusCommand bareCommand (bare, graph);
    // Having no tracks to delete is not a failure: the family still goes and the graph is rebuilt.
    EXPECT_TRUE (bareCommand.run (bare.getAuxBuses().getFamilies().front().id));
    EXPECT_TRUE (bare.getAuxBuses().getFamilies().empty());
    EXPECT_EQ (graph.rebuilds, 1);

    // Tracks left behind by deleteFamily alone are still removed by their family id.
    ASSERT_TRUE (auxBuses().createFamily ("Reverb"));
    // Copies the id, since the family it is read from is removed on the next line.
    const auto familyId = auxBuses().getFamilies().front().id;
    ASSERT_TRUE (auxBuses().deleteFamily (familyId));
    // deleteFamily drops only the family entry; both buses stay and still carry its id, which is
    // how the command finds them.
    ASSERT_EQ (auxBuses().getConcreteTracksForFamily (familyId).size(), 2u);

    DeleteAuxBusCommand command (edit, graph);
    EXPECT_TRUE (command.run (familyId));
    EXPECT_TRUE (auxBuses().getConcreteTracksForFamily (familyId).empty());
    // One rebuild from the bare edit plus one from this command, both on the same counter.
    EXPECT_EQ (graph.rebuilds, 2);
}

TEST_F (AuxBusCommandsTest, DeleteAuxBusKeepsTheFamilyWhenItsTracksCannotBeDeleted)
{
    // Restores the family under a chosen id, so that the bus made below can name it as its own.
    ASSERT_TRUE (auxBuses().appendRestoredFamily ({"restored", "Plate"}));

    // A bus track registered with the edit but missing from the hierarchy (a half-loaded
    // project): the lifecycle refuses to delete it.
    auto orphan = std::make_shared<AuxBusTrack> ("Plate DIR", "restored", "DIR");
    ASSERT_TRUE (edit.getTrackLifecycleService().addImportedTrack (orphan));

    DeleteAuxBusCommand command (edit, graph);
    // The tracks have to go before the family does. As the bus cannot be deleted, the command
    // fails with the family and the track still in place and no rebuild.
    EXPECT_FALSE (command.run ("restored"));
    EXPECT_NE (auxBuses().findFamily ("restored"), nullptr);
    EXPECT_EQ (edit.getTrackMap().count (orphan->getId()), 1u);
    EXPECT_EQ (graph.rebuilds, 0);
}

TEST_F (AuxBusCommandsTest, DeleteAuxBusTakesItsTracksOutOfTheShownEditorSession)
{
    const PluginCatalogEntry plate {"VST3:/plugins/Plate.vst3", "Plate", "Maker", "/plugins/Plate.vst3"};
    // Reads the first insert, so a track must have been given a plugin before it is passed in.
    const auto insertOf = [] (const Track& track) { return track.getPlugins().getInstances().front().getInstanceId(); };
    /** A new family whose buses each hold one insert. */
    const auto familyWithInserts = [&] (const juce::String& name)
    {
        // Uses EXPECT because the ASSERT macros return without a value and cannot be used in a
        // lambda that returns one. The callers assert the number of buses again before they index
        // them.
        EXPECT_TRUE (auxBuses().createFamily (name));
        // A new family is added at the end, so the last one is the family just created, also on
        // the second call when others could be present.
        const auto family = auxBuses().getFamilies().back().id;
        const auto buses = auxBuses().getConcreteTracksForFamily (family);
        EXPECT_EQ (buses.size(), 2u);
        for (const auto& bus : buses)
            EXPECT_TRUE (bus->getPlugins().append (plate, bus->getFormat()));
        return std::make_pair (family, buses);
    };
    ASSERT_TRUE (dialog->getPlugins().append (plate, dialog->getFormat()));
    const TrackPluginRef dialogInsert {dialog->getId(), insertOf (*dialog)};

    editingtest::RecordingEditorWindow window;
    PluginEditorWindowsManager windows (window);
    // Only this test hands the command the windows manager, through which the deletion reaches the
    // shown session.
    DeleteAuxBusCommand command (edit, graph, windows);

    // The dialogue track's insert stays, re-keyed, when the buses around it go.
    const auto [reverb, reverbBuses] = familyWithInserts ("Reverb");
    ASSERT_EQ (reverbBuses.size(), 2u);
    // The Dialog insert stands between the two bus inserts, so members must be removed on both
    // sides of it.
    windows.togglePluginDisplay (
        PluginEditorDisplaySessionBuilder::build ({{reverbBuses[0]->getId(), insertOf (*reverbBuses[0])},
                                                   dialogInsert,
                                                   {reverbBuses[1]->getId(), insertOf (*reverbBuses[1])}}));
    ASSERT_TRUE (command.run (reverb));
    ASSERT_TRUE (window.shown.has_value());
    EXPECT_EQ (window.shown->members,
               std::vector<PluginEditorDisplayMember> ({{dialogInsert.trackId, dialogInsert.pluginId}}));
    // The key now follows the one member left, so the session is still identified by a plugin that
    // exists.
    EXPECT_EQ (window.shown->key, dialogInsert.pluginId);

    // A session of bus inserts alone closes with its family.
    const auto [delay, delayBuses] = familyWithInserts ("Delay");
    ASSERT_EQ (delayBuses.size(), 2u);
    // With no insert from another track in the session, deleting the family leaves no member to
    // show.
    windows.togglePluginDisplay (PluginEditorDisplaySessionBuilder::build (
        {{delayBuses[1]->getId(), insertOf (*delayBuses[1])}, {delayBuses[0]->getId(), insertOf (*delayBuses[0])}}));
    ASSERT_TRUE (command.run (delay));
    EXPECT_FALSE (window.shown.has_value());
    // One rebuild for each deleted family; creating families and adding inserts directly on the
    // model adds none.
    EXPECT_EQ (graph.rebuilds, 2);
}
} // namespace
