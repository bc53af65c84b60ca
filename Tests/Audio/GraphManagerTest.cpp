/*
 * Builds real render graphs from edits and checks that the manager's description, its log lines
 * and the channel connections in the graph all agree with the routing. A wiring case lays out
 * tracks and returns the connections and refusals it expects; the test then builds once and
 * rebuilds through the runtime updater, which must give the same result. Results are turned from
 * node uuids and uids into track names, so that cases read as plain routing. The remaining tests
 * cover the plugin list in the log, the number of buffers a large folder sum needs, and how long a
 * retired batch keeps its objects alive.
 */
#include "Audio/GraphModule.h"
#include "Audio/GraphNode.h"
#include "Audio/GraphRetirementQueue.h"
#include "Audio/GraphRuntimeUpdater.h"
#include "Audio/RenderEpoch.h"
#include "Audio/RenderGraph.h"
#include "Audio/RenderSchedule.h"
#include "GraphTestSupport.h"
#include "LogCapture.h"
#include "Model/AuxTrack.h"
#include "Model/FolderTrack.h"
#include "Model/Send.h"
#include "Model/TrackGroupFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <tuple>

namespace graphmanagertest
{
using Pair = std::pair<juce::String, juce::String>;

/** What a routing must give: the connections made between tracks (by name) and the
    connections refused as feedback (source, destination, by name). */
struct Wiring
{
    // Duplicates count here, so a connection listed twice fails the comparison.
    std::multiset<Pair> connections;
    // A set, so a refusal logged more than once in a build still matches.
    std::set<Pair> refused;
};

/** A routing built in an edit whose tracks sit in the DIR group folder. */
struct WiringCase
{
    const char* name;
    // Called before the graph is built: it changes the edit and returns what that routing must
    // give.
    std::function<Wiring (Edit&, const std::shared_ptr<Track>& dir)> build;
};

// GoogleTest finds this overload through the namespace of WiringCase and prints the name in
// failure messages instead of the raw bytes of the object.
void PrintTo (const WiringCase& routing, std::ostream* out)
{
    *out << routing.name;
}

std::shared_ptr<Track> addTrack (Edit& edit, TrackType type, const juce::String& name,
                                 const std::shared_ptr<Track>& parent)
{
    return edittest::addTrack (edit, type, name, parent);
}

// Expectations name tracks by the names given here, so a name must be unique within its case. The
// local track pointers end with each lambda; from then on the edit keeps the tracks alive.
const WiringCase wiringCases[] = {
    {"FoldersAndSendsWithoutALoop",
     [] (Edit& edit, const std::shared_ptr<Track>& dir)
     {
         // Sub is fed by A as its parent and by B through a chosen output, and X by two sends, so
         // shared destinations occur without any loop: six connections and no refusal.
         auto sub = addTrack (edit, TrackType::Folder, "Sub", dir);
         auto a = addTrack (edit, TrackType::Audio, "A", sub); // feeds its parent
         auto b = addTrack (edit, TrackType::Audio, "B", dir);
         auto x = addTrack (edit, TrackType::Aux, "X", dir);
         b->setOutput (sub);
         b->addSend (Send::create (x, {}));
         a->addSend (Send::create (x, {}));
         return Wiring {{{"A", "Sub"}, {"A", "X"}, {"Sub", "DIR"}, {"B", "Sub"}, {"B", "X"}, {"X", "DIR"}}, {}};
     }},
    {"OutputBackToTheChildThatFeedsTheFolder",
     [] (Edit& edit, const std::shared_ptr<Track>& dir)
     {
         // A already feeds Sub when the way back is tried, so Sub to A is the link refused. Sub's
         // output was moved away from DIR, which leaves A to Sub as the only connection between
         // tracks.
         auto sub = addTrack (edit, TrackType::Folder, "Sub", dir);
         auto a = addTrack (edit, TrackType::Audio, "A", sub);
         sub->setOutput (a); // A feeds Sub as its parent
         return Wiring {{{"A", "Sub"}}, {{"Sub", "A"}}};
     }},
    {"LoopOfThreeHopsThroughASend",
     [] (Edit& edit, const std::shared_ptr<Track>& dir)
     {
         // The path is A to X, X to Y, Y to A. The third hop closes it and is refused; A keeps its
         // own output to DIR.
         auto a = addTrack (edit, TrackType::Audio, "A", dir);
         auto x = addTrack (edit, TrackType::Aux, "X", dir);
         auto y = addTrack (edit, TrackType::Aux, "Y", dir);
         a->addSend (Send::create (x, {}));
         x->setOutput (y);
         y->setOutput (a);
         return Wiring {{{"A", "DIR"}, {"A", "X"}, {"X", "Y"}}, {{"Y", "A"}}};
     }},
    {"LoopOfFourHopsThroughAFolder",
     [] (Edit& edit, const std::shared_ptr<Track>& dir)
     {
         // Sub to A would close two loops at once: the short one with A to Sub, and the long one
         // through X and Y. Refusing that single link breaks both, so the other four stay.
         auto sub = addTrack (edit, TrackType::Folder, "Sub", dir);
         auto a = addTrack (edit, TrackType::Audio, "A", sub);
         auto x = addTrack (edit, TrackType::Aux, "X", dir);
         auto y = addTrack (edit, TrackType::Aux, "Y", dir);
         a->addSend (Send::create (x, {}));
         x->setOutput (y);
         y->setOutput (sub);
         sub->setOutput (a);
         return Wiring {{{"A", "Sub"}, {"A", "X"}, {"X", "Y"}, {"Y", "Sub"}}, {{"Sub", "A"}}};
     }},
    {"SendToItself",
     [] (Edit& edit, const std::shared_ptr<Track>& dir)
     {
         // The send is refused on its own; the output of the same track to DIR must survive.
         auto a = addTrack (edit, TrackType::Audio, "A", dir);
         a->addSend (Send::create (a, {}));
         return Wiring {{{"A", "DIR"}}, {{"A", "A"}}};
     }},
};

class GraphManagerWiring : public graphtest::GraphFixture, public ::testing::WithParamInterface<WiringCase>
{
protected:
    juce::String nameOf (const juce::String& trackId) const
    {
        // The group folder is answered without a lookup and under the name the cases use. An
        // unknown id comes back with a "?" in front, so it fails the comparison visibly.
        if (trackId == dir->getId())
            return "DIR";
        const auto found = edit->getTrackMap().find (trackId);
        return found != edit->getTrackMap().end() ? found->second->getName() : "?" + trackId;
    }

    /** The description's connections, by track name. */
    std::multiset<Pair> listedConnections()
    {
        // Made anew on each call, since a rebuild may bring nodes with other uuids. A connection
        // whose uuid matches no node gets an empty name below and so fails the comparison.
        std::map<juce::String, juce::String> nameOfUuid;
        for (const auto& node : manager().getDescription().nodes)
            nameOfUuid[node->uuid] = nameOf (node->id);

        std::multiset<Pair> result;
        for (const auto& connection : manager().getDescription().connections)
            result.emplace (nameOfUuid[connection.source], nameOfUuid[connection.destination]);
        return result;
    }

    /** The refusal lines, as (source, destination) names. */
    static std::set<Pair> refusals (audiotest::LogCapture& log)
    {
        // Takes the text between each opening mark and the next closing brace: a line holding
        // source={Y} and destination={A} gives the pair Y, A. A track name containing a closing
        // brace would be cut short.
        std::set<Pair> result;
        for (const auto& line : log.linesContaining ("[GraphManager] feedbackConnectionRefused"))
            result.emplace (line.fromFirstOccurrenceOf ("source={", false, false).upToFirstOccurrenceOf ("}", false, false),
                            line.fromFirstOccurrenceOf ("destination={", false, false)
                                .upToFirstOccurrenceOf ("}", false, false));
        return result;
    }

    /** Every channel connection between two strips (the master's too), by track name. */
    std::set<std::tuple<juce::String, int, juce::String, int>> channelWiring()
    {
        // Keyed by node uid: which strip a node is the output or the input of. A connection in the
        // graph names only node uids, so these maps turn it back into track names.
        std::map<juce::uint32, juce::String> outputs, inputs;
        auto note = [&] (const GraphModule& module)
        {
            // The master is recognised by its type, since it is not a track that nameOf could look
            // up.
            const auto name = module.getGraphNode()->type == GraphNodeType::Master ? juce::String ("master")
                                                                                   : nameOf (module.getGraphNode()->id);
            if (module.getOutputNode() != nullptr)
                outputs[module.getOutputNode()->nodeID.uid] = name;
            if (module.getInputNode() != nullptr)
                inputs[module.getInputNode()->nodeID.uid] = name;
        };
        for (const auto& module : manager().getModules())
            note (*module);
        note (*manager().getMasterModule());

        std::set<std::tuple<juce::String, int, juce::String, int>> result;
        // Keeps a connection only when it leaves the output node of one strip and enters the input
        // node of one; the links inside a strip are passed over. Counting first also keeps the
        // lookups below from adding empty entries.
        for (const auto& c : instance->getGraph()->getConnections())
            if (outputs.count (c.source.nodeID.uid) != 0 && inputs.count (c.destination.nodeID.uid) != 0)
                result.emplace (outputs[c.source.nodeID.uid], c.source.channelIndex,
                                inputs[c.destination.nodeID.uid], c.destination.channelIndex);
        return result;
    }

    /** No strip reaches its own input through the graph. */
    ::testing::AssertionResult noStripFeedsItself()
    {
        auto& graph = *instance->getGraph();
        // Asks whether the output of a strip leads back to its input. The path inside a strip runs
        // from input to output, so it does not count as a loop by itself. Strips lacking either
        // node are skipped, and the first offender ends the check.
        for (const auto& module : manager().getModules())
            if (module->getInputNode() != nullptr && module->getOutputNode() != nullptr &&
                graph.isAnInputTo (*module->getOutputNode(), *module->getInputNode()))
                return ::testing::AssertionFailure() << module->getGraphNode()->name << " feeds itself";
        return ::testing::AssertionSuccess();
    }

    // Made while the fixture is constructed, so the base class must have created the edit in its
    // own construction and not first in SetUp.
    std::shared_ptr<TrackGroupFolder> dir = edittest::groupFolder (*edit, "DIR");
};

/** The same fixture for tests of their own. */
class GraphManagerWiringChanges : public GraphManagerWiring
{
protected:
    /** The track pairs a channel wiring connects, the master left out. */
    static std::multiset<Pair> strips (const std::set<std::tuple<juce::String, int, juce::String, int>>& wiring)
    {
        // A stereo link is two tuples, one per channel; the set folds them into one pair. The
        // result is a multiset only so that it compares directly with Wiring::connections.
        std::set<Pair> pairs;
        for (const auto& [source, sourceChannel, destination, destinationChannel] : wiring)
            if (destination != "master")
                pairs.emplace (source, destination);
        return {pairs.begin(), pairs.end()};
    }
};

// A build and two rebuilds must agree in refusals, listed connections and channel wiring. Each has
// a LogCapture of its own, so the refusals of one cannot stand in for those missing from another.
TEST_P (GraphManagerWiring, BuildAndRebuildWireTheSameAndRefuseEveryLoop)
{
    const auto expected = GetParam().build (*edit, dir);

    std::set<std::tuple<juce::String, int, juce::String, int>> firstWiring;
    {
        audiotest::LogCapture log;
        build();
        EXPECT_EQ (refusals (log), expected.refused);
        EXPECT_EQ (listedConnections(), expected.connections);
        EXPECT_TRUE (noStripFeedsItself());
        firstWiring = channelWiring();
    }

    // Every group folder feeds the master on each of its channels.
    EXPECT_EQ (firstWiring.count ({"DIR", 0, "master", 0}), 1u);
    EXPECT_EQ (firstWiring.count ({"DIR", 1, "master", 1}), 1u);

    // The second rebuild starts from what a rebuild left behind, the first from a fresh build.
    for (int rebuild = 0; rebuild < 2; ++rebuild)
    {
        audiotest::LogCapture log;
        instance->getRuntimeUpdater()->rebuildFromEdit();
        EXPECT_EQ (refusals (log), expected.refused) << "rebuild " << rebuild;
        EXPECT_EQ (listedConnections(), expected.connections) << "rebuild " << rebuild;
        EXPECT_TRUE (noStripFeedsItself()) << "rebuild " << rebuild;
        // Compares channel by channel, which catches a lost or added channel that the connections
        // listed by name would not show.
        EXPECT_EQ (channelWiring(), firstWiring) << "rebuild " << rebuild;
    }
}

// A rebuild keeps the strips of tracks whose output alone changed, and with them the
// connections that stay: each one the routing no longer makes leaves the graph, and a loop
// the change would close is refused as in a fresh build.
TEST_F (GraphManagerWiringChanges, ARebuildKeepingTheStripsLeavesOnlyTheRoutingItMakes)
{
    auto a = addTrack (*edit, TrackType::Audio, "A", dir);
    auto x = addTrack (*edit, TrackType::Aux, "X", dir);
    auto y = addTrack (*edit, TrackType::Aux, "Y", dir);
    build();

    // The steps build on each other: a change is applied on top of the earlier ones, and the
    // expectation describes the whole routing after it.
    struct Step
    {
        const char* name;
        std::function<void()> change;
        Wiring expected;
    };
    // In the third step Y to A closes the loop A, X, Y and is refused. In the last, clearing the
    // output of A sends it back to DIR and opens the loop, so the same Y to A must now be made
    // although nothing on Y changed: a refusal may not outlast its cause.
    const std::vector<Step> steps {
        {"A to X", [&] { a->setOutput (x); }, {{{"A", "X"}, {"X", "DIR"}, {"Y", "DIR"}}, {}}},
        {"X to Y", [&] { x->setOutput (y); }, {{{"A", "X"}, {"X", "Y"}, {"Y", "DIR"}}, {}}},
        {"Y to A, a loop", [&] { y->setOutput (a); }, {{{"A", "X"}, {"X", "Y"}}, {{"Y", "A"}}}},
        {"A back to its folder", [&] { a->setOutput ({}); }, {{{"A", "DIR"}, {"X", "Y"}, {"Y", "A"}}, {}}},
    };
    for (const auto& step : steps)
    {
        // Read before the change. Finding the same volume node after the rebuild shows that the
        // strip was kept and not made again, which is the situation this test is about.
        const auto* stripOfA = manager().getGraphModuleByTrackId (a->getId())->getVolumeNode();
        step.change();
        audiotest::LogCapture log;
        instance->getRuntimeUpdater()->rebuildFromEdit();
        EXPECT_EQ (manager().getGraphModuleByTrackId (a->getId())->getVolumeNode(), stripOfA) << step.name;
        EXPECT_EQ (refusals (log), step.expected.refused) << step.name;
        EXPECT_EQ (listedConnections(), step.expected.connections) << step.name;
        // The description alone could be right while an old connection lingers in a kept strip, so
        // the graph itself is checked as well.
        EXPECT_EQ (strips (channelWiring()), step.expected.connections) << step.name;
        EXPECT_TRUE (noStripFeedsItself()) << step.name;
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P (Routings, GraphManagerWiring, ::testing::ValuesIn (wiringCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
class GraphManagerLog : public graphtest::GraphFixture
{
protected:
    std::shared_ptr<TrackGroupFolder> dir = edittest::groupFolder (*edit, "DIR");
};

TEST_F (GraphManagerLog, EveryBuildListsEachTracksInsertsInHierarchyOrder)
{
    // juce::String takes a plain char pointer as ASCII, so names with accents have to be marked as
    // UTF-8. A hex escape also swallows any hex digits after it, so the letter following one in
    // these literals must not be one.
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    auto dialogue = addAudioTrack (utf8 ("Dialogue \xc3\xa9t\xc3\xa9"), dir, ChannelsFormat::Stereo, 0.0f);
    auto music = addAudioTrack (utf8 ("M\xc3\xbcsik"), dir, ChannelsFormat::Stereo, 0.0f);
    const auto reverb = folder.getChildFile (utf8 ("R\xc3\xa9verb.vst3"));
    const auto delay = folder.getChildFile ("Delay.vst3");
    ASSERT_TRUE (music->getPlugins().appendRestored (graphtest::makeInsert ("a1", reverb)));
    ASSERT_TRUE (music->getPlugins().appendRestored (graphtest::makeInsert ("d2", delay)));

    // Keyed by track, so that the order of the expected lines comes from the edit below and not
    // from here. Inserts appear in the order they were appended, under their file name without the
    // extension: Delay.vst3 is listed as Delay.
    const std::map<const Track*, juce::String> lineOf {
        {dir.get(), "[TrackPlugins] " + dir->getName() + " | id=" + dir->getId() + " | plugins=[]"},
        {dialogue.get(), utf8 ("[TrackPlugins] Dialogue \xc3\xa9t\xc3\xa9 | id=") + dialogue->getId() + " | plugins=[]"},
        {music.get(), utf8 ("[TrackPlugins] M\xc3\xbcsik | id=") + music->getId() +
                          utf8 (" | plugins=[R\xc3\xa9verb {instanceId=a1, catalogEntryId=VST3:") +
                          reverb.getFullPathName() + "}, Delay {instanceId=d2, catalogEntryId=VST3:" +
                          delay.getFullPathName() + "}]"}};

    juce::StringArray expected;
    // A track without an entry makes at() throw, so an unforeseen track in the edit fails the test
    // instead of going unnoticed.
    for (const auto& track : edit->getTracksInHierarchyOrder())
        expected.add (lineOf.at (track.get()));
    ASSERT_EQ (expected.size(), 3);

    {
        audiotest::LogCapture log;
        build();
        EXPECT_EQ (log.linesContaining ("=== Track plugin lists during graph build ===").size(), 1);
        EXPECT_EQ (log.linesContaining ("[TrackPlugins]"), expected);
    }
    {
        // Nothing has changed since the build, yet the rebuild must write the heading and the full
        // list again.
        audiotest::LogCapture log;
        instance->getRuntimeUpdater()->rebuildFromEdit();
        EXPECT_EQ (log.linesContaining ("=== Track plugin lists during graph build ===").size(), 1);
        EXPECT_EQ (log.linesContaining ("[TrackPlugins]"), expected);
    }
}

//==============================================================================
// A folder sums its tracks and its aux buses, which the tracks feed through their sends: the
// tracks must come first in its sum, in the order they run, so that each one is added in as
// soon as it has run. Otherwise every track's output waits for the buses in a buffer of its
// own (two per stereo track), megabytes a block in a large session.
/** A group folder DIR, as for the log. */
using GraphManagerSums = GraphManagerLog;

TEST_F (GraphManagerSums, AFolderSumsEachTrackAsSoonAsItHasRun)
{
    constexpr int trackCount = 40;
    // The buses are added before the tracks that feed them, so the order in which the folder's
    // children were added is not the order in which they can run.
    auto x = edittest::addTrack (*edit, TrackType::Aux, "X", dir);
    auto y = edittest::addTrack (*edit, TrackType::Aux, "Y", dir);
    for (int i = 0; i < trackCount; ++i)
    {
        auto track = addAudioTrack ("T" + juce::String (i), dir, ChannelsFormat::Mono, 0.01f);
        track->addSend (Send::create (x, {}));
        track->addSend (Send::create (y, {}));
    }

    const auto expectFewBuffers = [&] (const char* when)
    {
        // A failed assertion leaves only this lambda, so the check after the rebuild still runs.
        const auto* schedule = instance->getGraph()->getSchedule();
        ASSERT_NE (schedule, nullptr) << when;
        // Holding even one buffer for each of the 40 tracks until the buses have run would go far
        // past this limit.
        EXPECT_LE (schedule->getBufferCount(), 16) << when;
        // A schedule that left the tracks out would need few buffers too, so the block must also
        // carry sound on both channels.
        const auto block = renderPlayedBlock();
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_GT (block.getMagnitude (channel, 0, block.getNumSamples()), 0.0f) << when << ", channel " << channel;
    };
    build();
    expectFewBuffers ("a build");
    instance->getRuntimeUpdater()->rebuildFromEdit();
    expectFewBuffers ("a rebuild keeping the strips");
}

//==============================================================================
TEST (GraphRetirementQueueKeep, WhatABatchKeepsLivesUntilTheBatchIsFreed)
{
    auto epoch = std::make_shared<RenderEpoch>();
    GraphRetirementQueue queue (epoch);
    auto watched = std::make_shared<int> (1);

    GraphRetirementQueue::Batch batch;
    batch.generation = epoch->beginNewGeneration();
    // The temporary vector is gone after this line. What remains is watched itself and the two
    // copies held by the batch, hence the use count of 3 checked below.
    batch.keep (std::vector<std::shared_ptr<int>> {watched, watched});
    queue.retire (std::move (batch));

    // The build that replaces it is not installed yet: a block may still use it.
    EXPECT_EQ (queue.collect(), 0);
    EXPECT_EQ (watched.use_count(), 3);

    // Marks the generation begun above as installed. The batch that waited for it can now be
    // freed, which releases both copies and leaves the local pointer as the only owner.
    epoch->markGenerationInstalled (epoch->getLatestGeneration());
    EXPECT_EQ (queue.collect(), 1);
    EXPECT_EQ (watched.use_count(), 1);
}
} // namespace graphmanagertest
