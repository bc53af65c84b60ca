#include "Automation/AutomationManager.h"
#include "Automation/ParameterId.h"
#include "Automation/PluginParameterRegistry.h"
#include "Editing/DeleteTracksCommand.h"
#include "Editing/PluginChainCommands.h"
#include "Editing/PluginEditorWindowsManager.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "Model/Track.h"
#include "Model/TrackPluginList.h"

#include "CountingGraphActions.h"
#include "RecordingEditorWindow.h"

#include <gtest/gtest.h>

namespace
{
using editingtest::RecordingEditorWindow;

// The id and path come from the name alone: "Eq" gives /plugins/Eq.vst3 whatever the maker. The
// sync test relies on this to get two entries that differ only in maker.
PluginCatalogEntry entryNamed (const juce::String& name, const juce::String& maker = "Maker")
{
    const auto path = "/plugins/" + name + ".vst3";
    return {"VST3:" + path, name, maker, path};
}

/** Audio tracks A (mono) and B (stereo) and the folder F in DIR. */
class PluginChainCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = edittest::groupFolder (edit);
        a = edittest::addTrack (edit, TrackType::Audio, "A", dir);
        b = edittest::addTrack (edit, TrackType::Audio, "B", dir);
        f = edittest::addTrack (edit, TrackType::Folder, "F", dir);
    }

    // Names come back in chain order, so comparing the result checks the order of the inserts as
    // well as their presence.
    static std::vector<juce::String> chainNames (const Track& track)
    {
        std::vector<juce::String> names;
        for (const auto& instance : track.getPlugins().getInstances())
            names.push_back (instance.getEntry().name);
        return names;
    }

    // The index is not checked and must lie inside the chain. Read the id before a move or removal
    // shifts the positions; the id itself goes on naming the same insert.
    static juce::String insertId (const Track& track, int index)
    {
        return track.getPlugins().getInstances()[(size_t) index].getInstanceId();
    }

    // A failed ASSERT_TRUE returns from this helper only, so the calling test would carry on with
    // a shorter chain. The track may belong to another edit, as in the sync test.
    void giveChain (Track& track, const std::vector<const char*>& names)
    {
        for (auto name : names)
            ASSERT_TRUE (track.getPlugins().append (entryNamed (name), track.getFormat()));
    }

    Edit edit;
    // Counts add up over a whole test, and each test gets a new fixture, so an expected value
    // covers every run made so far in that test.
    editingtest::CountingGraphActions graph;
    std::shared_ptr<Track> dir, a, b, f;
};

TEST_F (PluginChainCommandsTest, AppendGivesEveryTrackItsOwnFormatOrNothingAtAll)
{
    AppendPluginToTracksCommand append (edit, graph);

    // Two of the three ids are good, yet A and B must stay empty: the unknown one has to be
    // noticed before anything is appended.
    EXPECT_FALSE (append.run ({a->getId(), b->getId(), "no such track"}, entryNamed ("Eq")));
    EXPECT_FALSE (append.run ({}, entryNamed ("Eq")));
    EXPECT_TRUE (a->getPlugins().isEmpty());
    EXPECT_TRUE (b->getPlugins().isEmpty());
    EXPECT_EQ (graph.rebuilds, 0);

    EXPECT_TRUE (append.run ({a->getId(), b->getId(), f->getId()}, entryNamed ("Eq")));
    // One rebuild for the whole run, not one for each of the three tracks.
    EXPECT_EQ (graph.rebuilds, 1);
    for (const auto& track : {a, b, f})
    {
        ASSERT_EQ (track->getPlugins().size(), 1);
        const auto& instance = track->getPlugins().getInstances().front();
        // A folder takes inserts too, and each instance gets the format of the track it sits on
        // rather than one shared by the run.
        EXPECT_EQ (instance.getInputFormat(), track->getFormat());
        EXPECT_EQ (instance.getOutputFormat(), track->getFormat());
    }
}

// The index is a position in each ref's own chain. Index 2 exists in B's chain of three but not in
// A's chain of two, so that pair is refused for both tracks.
TEST_F (PluginChainCommandsTest, MoveRefusesOutOfRangeAndNoOpMoves)
{
    giveChain (*a, {"Eq", "Comp"});
    giveChain (*b, {"Eq", "Comp", "Gate"});
    MovePluginsInTracksCommand move (edit, graph);
    const TrackPluginRef eqA {a->getId(), insertId (*a, 0)};
    const TrackPluginRef gateB {b->getId(), insertId (*b, 2)};

    struct Case
    {
        const char* what;
        std::vector<TrackPluginRef> refs;
        int index;
    };
    const std::vector<Case> refused {
        {"index past a two-insert chain", {eqA, gateB}, 2},
        {"the index it already has", {eqA}, 0},
        {"negative", {eqA}, -1},
        {"unknown insert", {{a->getId(), "nope"}}, 0},
        {"empty plug-in id", {{a->getId(), ""}}, 0},
        {"nothing", {}, 0},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (move.run (c.refs, c.index));
    }
    EXPECT_EQ (graph.rebuilds, 0);
    EXPECT_EQ (chainNames (*b), (std::vector<juce::String> {"Eq", "Comp", "Gate"}));

    // A's Eq goes from 0 to 1 and B's Gate from 2 to 1. Both chains change in one run, with one
    // rebuild.
    EXPECT_TRUE (move.run ({eqA, gateB}, 1));
    EXPECT_EQ (chainNames (*a), (std::vector<juce::String> {"Comp", "Eq"}));
    EXPECT_EQ (chainNames (*b), (std::vector<juce::String> {"Eq", "Gate", "Comp"}));
    EXPECT_EQ (graph.rebuilds, 1);
}

TEST_F (PluginChainCommandsTest, RemovingAPluginWhoseLaneATrackShowsMovesTheTrackToVolume)
{
    giveChain (*a, {"Eq", "Comp"});
    // Kept in a variable because the checks after the removal still need the id, when the insert
    // can no longer be looked up in the chain.
    const auto eq = insertId (*a, 0);
    ParameterDefinition gain;
    gain.key = "gain";
    gain.displayName = "Gain";
    gain.defaultValue = 0.5f;
    edit.registerPluginParameter (eq, gain);
    const auto gainId = ParameterId::fromPluginId (eq, "gain");
    edit.getEditState().setTrackSelectedAutomationParameterId (a->getId(), gainId);
    // The lane has to exist at this point, or its absence after the removal would prove nothing.
    ASSERT_TRUE (edit.getAutomationManager().hasAutomationLane (gainId));

    RemovePluginsFromTracksCommand remove (edit, graph);
    // The ref to A is valid by itself; pairing it with a wrong one must keep A's chain at two
    // inserts.
    EXPECT_FALSE (remove.run ({{a->getId(), eq}, {b->getId(), eq}})) << "B has no such insert";
    EXPECT_EQ (a->getPlugins().size(), 2);

    EXPECT_TRUE (remove.run ({{a->getId(), eq}, {a->getId(), eq}})) << "a repeated ref removes once";
    EXPECT_EQ (chainNames (*a), (std::vector<juce::String> {"Comp"}));
    // The track would otherwise go on pointing at a parameter that no longer exists, so its choice
    // falls back to its own volume.
    EXPECT_EQ (edit.getEditState().getTrackSelectedAutomationParameterId (a->getId()),
               std::optional<ParameterId> (ParameterId::fromTrackId (a->getId(), "native.volume")));
    // The lane, the registry entry and the stored value are held in separate places, and each has
    // to forget the removed plug-in.
    EXPECT_FALSE (edit.getAutomationManager().hasAutomationLane (gainId));
    EXPECT_TRUE (edit.getPluginParameterRegistry().getRegisteredParameterIds (eq).empty());
    EXPECT_FALSE (edit.getParameterStore().findParameter (gainId).has_value());
    EXPECT_EQ (graph.rebuilds, 1);
}

TEST_F (PluginChainCommandsTest, RemovingAShownInsertTakesItOutOfTheEditorWindowFirst)
{
    giveChain (*a, {"Eq", "Comp"});
    giveChain (*b, {"Eq"});
    const auto eqA = insertId (*a, 0);
    const auto eqB = insertId (*b, 0);
    RecordingEditorWindow window;
    PluginEditorWindowsManager windows (window);
    // The session is keyed by A's insert, the first ref, so removing that one forces a new key and
    // not just a shorter member list.
    windows.togglePluginDisplay (PluginEditorDisplaySessionBuilder::build ({{a->getId(), eqA}, {b->getId(), eqB}}));

    RemovePluginsFromTracksCommand remove (edit, graph, windows);
    ASSERT_TRUE (remove.run ({{a->getId(), eqA}}));
    ASSERT_TRUE (window.shown.has_value());
    EXPECT_EQ (window.shown->key, eqB); // re-keyed to the remaining insert

    // This takes the last member, and a session without members closes the window instead of being
    // shown empty.
    ASSERT_TRUE (remove.run ({{b->getId(), eqB}}));
    EXPECT_FALSE (window.shown.has_value());
    EXPECT_EQ (window.closes, 1);
}

// Chains are compared position by position up to the shortest one. For (X, B) and (Y, B) position
// 0 differs and is skipped, while position 1 matches and gives B.
TEST_F (PluginChainCommandsTest, SyncAppendsThePositionsAllSourcesShare)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<const char*>> sources;
        std::vector<juce::String> appended;
    };
    const std::vector<Case> cases {
        {"(A, B, C) and (A, X)", {{"A", "B", "C"}, {"A", "X"}}, {"A"}},
        {"(A, B) and (A, B, C)", {{"A", "B"}, {"A", "B", "C"}}, {"A", "B"}},
        {"(X, B) and (Y, B): later common positions still count", {{"X", "B"}, {"Y", "B"}}, {"B"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new edit for each case keeps the chains and the target of one case out of the next.
        Edit local;
        const auto folder = edittest::groupFolder (local);
        std::vector<juce::String> sourceIds;
        for (const auto& chain : c.sources)
        {
            auto source = edittest::addTrack (local, TrackType::Audio, "S", folder);
            giveChain (*source, chain);
            sourceIds.push_back (source->getId());
        }
        const auto target = edittest::addTrack (local, TrackType::Audio, "T", folder);
        // An insert already on the target shows that a sync adds behind what is there and does not
        // replace it.
        ASSERT_TRUE (target->getPlugins().append (entryNamed ("Existing"), target->getFormat()));

        editingtest::CountingGraphActions localGraph;
        SyncProjectedPluginChainToTracksCommand sync (local, localGraph);
        EXPECT_TRUE (sync.run (sourceIds, {target->getId()}, false));
        auto expected = c.appended;
        expected.insert (expected.begin(), "Existing");
        EXPECT_EQ (chainNames (*target), expected);
        EXPECT_EQ (localGraph.rebuilds, 0);
        // The last argument decides whether the run rebuilds the graph. The same sync counted 0
        // with false and must count 1 with true.
        EXPECT_TRUE (sync.run (sourceIds, {target->getId()}, true));
        EXPECT_EQ (localGraph.rebuilds, 1);
    }

    // Another maker is still the same plug-in; another path is not.
    giveChain (*a, {"Eq"});
    ASSERT_TRUE (b->getPlugins().append (entryNamed ("Eq", "Other maker"), b->getFormat()));
    SyncProjectedPluginChainToTracksCommand sync (edit, graph);
    EXPECT_TRUE (sync.run ({a->getId(), b->getId()}, {f->getId()}, false));
    EXPECT_EQ (chainNames (*f), std::vector<juce::String> {"Eq"});

    // These runs ask for a rebuild, so the count of 0 at the end shows that a refused sync never
    // gets that far.
    EXPECT_FALSE (sync.run ({a->getId(), "nope"}, {f->getId()}, true));
    EXPECT_FALSE (sync.run ({}, {f->getId()}, true));
    EXPECT_FALSE (sync.run ({dir->getId()}, {f->getId()}, true)) << "a source without inserts";
    EXPECT_EQ (chainNames (*f), std::vector<juce::String> {"Eq"});
    EXPECT_EQ (graph.rebuilds, 0);
}

//==============================================================================
TEST (PluginEditorSessionTest, BuilderKeysByTheFirstRefAndSkipsHalfRefs)
{
    // A ref counts only with both its track id and its plug-in id, so the second and third are
    // dropped and two members remain.
    const auto session = PluginEditorDisplaySessionBuilder::build ({{"t1", "p1"}, {"", "p2"}, {"t3", ""}, {"t4", "p4"}});
    EXPECT_EQ (session.key, "p1");
    const std::vector<PluginEditorDisplayMember> expected {{"t1", "p1"}, {"t4", "p4"}};
    EXPECT_EQ (session.members, expected);
    EXPECT_EQ (session.gestureMembers, expected);

    // An empty key is how a session without a single usable ref is recognised.
    EXPECT_TRUE (PluginEditorDisplaySessionBuilder::build ({{"", "p"}, {"t", ""}}).key.isEmpty());
    EXPECT_TRUE (PluginEditorDisplaySessionBuilder::build ({}).key.isEmpty());
}

TEST (PluginEditorSessionTest, TogglingOpensThenClosesAndAnEmptyIdDoesNothing)
{
    RecordingEditorWindow window;
    PluginEditorWindowsManager windows (window);
    TogglePluginDisplayForTrackCommand toggle (windows);

    // Without a plug-in id there is nothing to show, and the window must not even be asked.
    toggle.run (TrackPluginRef {"t1", ""});
    EXPECT_EQ (window.shows, 0);

    toggle.run (TrackPluginRef {"t1", "p1"});
    ASSERT_TRUE (window.shown.has_value());
    EXPECT_EQ (window.shown->key, "p1");
    EXPECT_TRUE (window.broughtToFront);

    // Another session replaces the shown one rather than closing it.
    toggle.run ({{"t1", "p1"}, {"t2", "p2"}});
    // Both sessions have the key p1, so telling them apart takes the members as well. By key alone
    // this toggle would have closed the window.
    EXPECT_EQ (window.shows, 2);
    EXPECT_EQ (window.closes, 0);

    toggle.run ({{"t1", "p1"}, {"t2", "p2"}});
    EXPECT_EQ (window.closes, 1);
    EXPECT_FALSE (windows.getShownSession().has_value());
}

TEST (PluginEditorSessionTest, DeletedTracksLeaveTheShownSession)
{
    RecordingEditorWindow window;
    PluginEditorWindowsManager windows (window);
    windows.handleTracksDeleted ({"t1"});
    EXPECT_EQ (window.closes, 0) << "nothing shown";

    windows.togglePluginDisplay (PluginEditorDisplaySessionBuilder::build ({{"t1", "p1"}, {"t2", "p2"}, {"t3", "p3"}}));
    // Neither an empty list nor an unknown track touches the session, so the window is not shown
    // again.
    windows.handleTracksDeleted ({});
    windows.handleTracksDeleted ({"t9"});
    EXPECT_EQ (window.shows, 1) << "nothing changed";

    windows.handleTracksDeleted ({"t2"});
    ASSERT_TRUE (window.shown.has_value());
    EXPECT_EQ (window.shown->members, (std::vector<PluginEditorDisplayMember> {{"t1", "p1"}, {"t3", "p3"}}));
    EXPECT_EQ (window.shown->key, "p1");
    // Dropping a member refreshes the window in place; only a toggle by the user brings it to the
    // front.
    EXPECT_FALSE (window.broughtToFront);

    // The key's own track going re-keys the session to what is left.
    windows.handleTracksDeleted ({"t1"});
    ASSERT_TRUE (window.shown.has_value());
    EXPECT_EQ (window.shown->key, "p3");
    EXPECT_EQ (window.shown->gestureMembers, (std::vector<PluginEditorDisplayMember> {{"t3", "p3"}}));

    windows.handleTracksDeleted ({"t3"});
    EXPECT_FALSE (window.shown.has_value());
    EXPECT_EQ (window.closes, 1);
}

// Deletes tracks of a real edit, so the session has to be updated by the command itself and not by
// a direct call to the manager.
TEST_F (PluginChainCommandsTest, DeletingTracksClosesTheirEditors)
{
    RecordingEditorWindow window;
    PluginEditorWindowsManager windows (window);
    giveChain (*a, {"Eq"});
    giveChain (*b, {"Eq"});
    windows.togglePluginDisplay (
        PluginEditorDisplaySessionBuilder::build ({{a->getId(), insertId (*a, 0)}, {b->getId(), insertId (*b, 0)}}));

    DeleteTracksCommand deleteTracks (edit, graph, windows);
    ASSERT_TRUE (deleteTracks.run ({a->getId()}, DeleteTracksRequest::FolderChildrenPolicy::KeepChildren,
                                   DeleteTracksCommand::GraphRebuildPolicy::RebuildNow));
    ASSERT_TRUE (window.shown.has_value());
    EXPECT_EQ (window.shown->members, (std::vector<PluginEditorDisplayMember> {{b->getId(), insertId (*b, 0)}}));

    // The refusal also leaves the rebuild count alone, which the final check of 1 depends on.
    EXPECT_FALSE (deleteTracks.run ({"nope"}, DeleteTracksRequest::FolderChildrenPolicy::KeepChildren,
                                    DeleteTracksCommand::GraphRebuildPolicy::RebuildNow));
    EXPECT_TRUE (window.shown.has_value()) << "a refused deletion leaves the window alone";

    // B was the last member left, so the window closes at once even though the graph rebuild is
    // put off.
    ASSERT_TRUE (deleteTracks.run ({b->getId()}, DeleteTracksRequest::FolderChildrenPolicy::KeepChildren,
                                   DeleteTracksCommand::GraphRebuildPolicy::Deferred));
    EXPECT_FALSE (window.shown.has_value());
    EXPECT_EQ (graph.rebuilds, 1) << "Deferred does not rebuild";
}

} // namespace
