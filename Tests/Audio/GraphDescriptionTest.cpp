/*
 * Builds small edits in memory, asks GraphBuilder for their GraphDescription and compares its
 * nodes, pointers and connection list with the routing set on the tracks. Connections name their
 * ends by node uuid while a track knows only its id, so the helpers at the top translate one into
 * the other. The tests go from folder routing through formats, sends and vanished tracks to
 * routing loops, which run as a parameterised fixture. Where log lines are counted, the LogCapture
 * is opened after the routing is set and before the build, so that it spans the build.
 */
#include "Audio/GraphBuilder.h"
#include "LogCapture.h"
#include "Model/AuxTrack.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "Model/Send.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

namespace
{
using edittest::addTrack;
using edittest::groupFolder;

/** The description's connections as (source track id, destination track id) pairs. */
std::multiset<std::pair<juce::String, juce::String>> connectionsByTrackId (const GraphDescription& description)
{
    // Searches the nodes one by one. A uuid that belongs to no node comes back with a "?" in
    // front, so a dangling connection shows up as a mismatch instead of being dropped.
    auto idOfUuid = [&] (const juce::String& uuid)
    {
        for (const auto& node : description.nodes)
            if (node->uuid == uuid)
                return node->id;
        return juce::String ("?" + uuid);
    };

    // A multiset keeps duplicates: a connection listed twice fails the comparison with an
    // expectation that holds it once, while the order of the list does not matter.
    std::multiset<std::pair<juce::String, juce::String>> result;
    for (const auto& connection : description.connections)
        result.emplace (idOfUuid (connection.source), idOfUuid (connection.destination));
    return result;
}

/** Position of the track's node in the list; -1 when absent. */
int indexOf (const GraphDescription& description, const std::shared_ptr<Track>& track)
{
    // The -1 for an absent track is below every real position, so a check that one node comes
    // before another also needs proof that the earlier one exists.
    for (size_t i = 0; i < description.nodes.size(); ++i)
        if (description.nodes[i]->id == track->getId())
            return (int) i;
    return -1;
}

// Counts by track id, not by uuid: two nodes made for one track would each have a uuid of their
// own, and only the shared id gives them away.
int countNodes (const GraphDescription& description, const std::shared_ptr<Track>& track)
{
    return (int) std::count_if (description.nodes.begin(), description.nodes.end(),
                                [&] (const auto& node) { return node->id == track->getId(); });
}

// The node belongs to description.nodes, so the pointer must not be used once the description is
// gone.
GraphNode* nodeOf (const GraphDescription& description, const std::shared_ptr<Track>& track)
{
    return GraphBuilder::getNodeById (track->getId(), description.nodes);
}

/** True when the nodes' output and send pointers form no loop. */
bool isAcyclic (const GraphDescription& description)
{
    // Walks from each node in turn, beginning with its neighbours and not with the node itself, so
    // that meeting the start again means a loop. With A -> B -> A and start A, pending holds B;
    // popping B adds A; popping A matches the start and the answer is false.
    for (const auto& start : description.nodes)
    {
        std::vector<const GraphNode*> pending {start->output};
        pending.insert (pending.end(), start->sends.begin(), start->sends.end());
        std::set<const GraphNode*> visited;
        while (! pending.empty())
        {
            const auto* node = pending.back();
            pending.pop_back();
            // Null outputs are pushed unchecked and dropped here. The visited set ends the walk
            // when it runs into a loop that does not pass through the start; that loop is found
            // when the outer loop starts from one of its members. The start is not marked
            // beforehand, or its return would be skipped here.
            if (node == nullptr || ! visited.insert (node).second)
                continue;
            if (node == start.get())
                return false;
            pending.push_back (node->output);
            pending.insert (pending.end(), node->sends.begin(), node->sends.end());
        }
    }
    return true;
}
} // namespace

//==============================================================================
TEST (GraphNode, CreateSetsKindFormatAndAFreshUuid)
{
    const auto audio = GraphNode::create ("t1", true, ChannelsFormat::Mono, "Dialog");
    const auto bus = GraphNode::create ("t2", false, ChannelsFormat::Stereo, "Bus");
    const auto master = GraphNode::createMaster ("master", ChannelsFormat::FiveOne, "Master");

    EXPECT_EQ (audio->type, GraphNodeType::Audio);
    EXPECT_EQ (bus->type, GraphNodeType::Bus);
    EXPECT_EQ (master->type, GraphNodeType::Master);
    EXPECT_EQ (audio->format, ChannelsFormat::Mono);
    EXPECT_EQ (master->format, ChannelsFormat::FiveOne);
    EXPECT_EQ (audio->id, "t1");
    EXPECT_EQ (audio->name, "Dialog");
    EXPECT_EQ (audio->output, nullptr);
    EXPECT_TRUE (audio->sends.empty());
    // A new node counts as a root until the builder finds something that feeds it; the builder
    // tests check where the flag is cleared.
    EXPECT_TRUE (audio->isRoot);
    // The dashed text form of a UUID: 32 hex digits and four hyphens.
    EXPECT_EQ (audio->uuid.length(), 36);
    EXPECT_NE (audio->uuid, bus->uuid);
}

// With no tracks there are no nodes at all: the description adds none of its own, not even for a
// master.
TEST (GraphBuilder, EmptyHierarchyListGivesEmptyDescription)
{
    Edit edit;
    const auto description = GraphBuilder().buildDescription (edit);
    EXPECT_TRUE (description.nodes.empty());
    EXPECT_TRUE (description.connections.empty());
}

TEST (GraphBuilder, TwoTracksIntoOneFolderShareItsNode)
{
    Edit edit;
    const auto group = groupFolder (edit);
    const auto folder = addTrack (edit, TrackType::Folder, "Folder", group);
    const auto a = addTrack (edit, TrackType::Audio, "A", folder);
    const auto b = addTrack (edit, TrackType::Audio, "B", folder);
    // Neither track was given an output, so both must have taken their parent folder. The
    // expectations that follow rest on this, hence the assertions.
    ASSERT_EQ (a->getOutput().lock(), folder);
    ASSERT_EQ (b->getOutput().lock(), folder);

    const auto description = GraphBuilder().buildDescription (edit);

    EXPECT_EQ (description.nodes.size(), 4u);
    EXPECT_EQ (countNodes (description, folder), 1);
    // A destination is listed before the tracks that feed it: group, then folder, then A and B.
    // The order of A and B between themselves is left open.
    EXPECT_LT (indexOf (description, folder), indexOf (description, a));
    EXPECT_LT (indexOf (description, folder), indexOf (description, b));
    EXPECT_LT (indexOf (description, group), indexOf (description, folder));

    // The folder is met three times, from A, from B and in its own right, yet its connection to
    // the group must be listed once.
    const std::multiset<std::pair<juce::String, juce::String>> expected {
        {a->getId(), folder->getId()}, {b->getId(), folder->getId()}, {folder->getId(), group->getId()}};
    EXPECT_EQ (connectionsByTrackId (description), expected);

    EXPECT_EQ (nodeOf (description, a)->output, nodeOf (description, folder));
    // Being fed is what ends root status: A and B feed the folder, while nothing feeds A.
    EXPECT_FALSE (nodeOf (description, folder)->isRoot);
    EXPECT_TRUE (nodeOf (description, a)->isRoot);
}

// The group DIR is pointed at a track inside MUS. The builder must ignore that output: DIR gets a
// node with no output, it appears as the source of no connection, and the build goes on normally.
TEST (GraphBuilder, GroupFolderOutputIsNeverFollowed)
{
    Edit edit;
    const auto group = groupFolder (edit, "DIR");
    const auto other = groupFolder (edit, "MUS");
    const auto track = addTrack (edit, TrackType::Audio, "A", other);
    group->setOutput (track); // only a loaded edit could carry this

    const auto description = GraphBuilder().buildDescription (edit);

    auto* groupNode = nodeOf (description, group);
    ASSERT_NE (groupNode, nullptr);
    EXPECT_EQ (groupNode->output, nullptr);
    EXPECT_TRUE (groupNode->isRoot);
    for (const auto& [source, destination] : connectionsByTrackId (description))
        EXPECT_NE (source, group->getId());
}

TEST (GraphBuilder, AudioTracksKeepTheirFormatOthersTakeTheProjectFormat)
{
    Edit edit;
    // This format differs from each one set on a track below, so the result shows whether a node
    // took its format from the track or from the project.
    edit.getEditState().setProjectOutputFormat (ChannelsFormat::FiveOne);
    const auto group = groupFolder (edit);
    const auto folder = addTrack (edit, TrackType::Folder, "Folder", group);
    const auto mono = addTrack (edit, TrackType::Audio, "Mono", folder);
    const auto record = addTrack (edit, TrackType::Record, "Record", folder);
    const auto aux = addTrack (edit, TrackType::Aux, "Aux", group);
    mono->setFormat (ChannelsFormat::Mono);
    record->setFormat (ChannelsFormat::Quad);
    // The aux is set to Mono but must come out as FiveOne: a bus ignores the format of its track.
    aux->setFormat (ChannelsFormat::Mono);

    const auto description = GraphBuilder().buildDescription (edit);

    EXPECT_EQ (nodeOf (description, mono)->format, ChannelsFormat::Mono);
    EXPECT_EQ (nodeOf (description, mono)->type, GraphNodeType::Audio);
    EXPECT_EQ (nodeOf (description, record)->format, ChannelsFormat::Quad);
    EXPECT_EQ (nodeOf (description, record)->type, GraphNodeType::Audio);
    EXPECT_EQ (nodeOf (description, aux)->format, ChannelsFormat::FiveOne);
    EXPECT_EQ (nodeOf (description, aux)->type, GraphNodeType::Bus);
    EXPECT_EQ (nodeOf (description, folder)->format, ChannelsFormat::FiveOne);
    EXPECT_EQ (nodeOf (description, group)->format, ChannelsFormat::FiveOne);
    EXPECT_EQ (nodeOf (description, group)->name, group->getName());
}

// The walk meets the source first and fills its send target from there, so the aux is placed ahead
// of the source. When the walk later comes to the aux itself, it must find that node again and add
// neither a second node nor a second connection to the group.
TEST (GraphBuilder, SendTargetReachedFirstKeepsItsNodeAndOneOutputConnection)
{
    Edit edit;
    const auto group = groupFolder (edit);
    const auto source = addTrack (edit, TrackType::Audio, "Source", group);
    const auto aux = addTrack (edit, TrackType::Aux, "Aux", group);
    source->addSend (Send::create (aux, {}));

    const auto description = GraphBuilder().buildDescription (edit);

    EXPECT_EQ (description.nodes.size(), 3u);
    EXPECT_EQ (countNodes (description, aux), 1);
    EXPECT_LT (indexOf (description, aux), indexOf (description, source));

    auto* sourceNode = nodeOf (description, source);
    ASSERT_EQ (sourceNode->sends.size(), 1u);
    EXPECT_EQ (sourceNode->sends[0], nodeOf (description, aux));
    // Being fed through a send ends root status just as being fed through an output does.
    EXPECT_FALSE (nodeOf (description, aux)->isRoot);

    const std::multiset<std::pair<juce::String, juce::String>> expected {
        {aux->getId(), group->getId()}, {source->getId(), aux->getId()}, {source->getId(), group->getId()}};
    EXPECT_EQ (connectionsByTrackId (description), expected);
}

TEST (GraphBuilder, SendToVanishedTrackIsLoggedAndSkipped)
{
    Edit edit;
    const auto group = groupFolder (edit);
    const auto source = addTrack (edit, TrackType::Audio, "Source", group);
    // This track is never added to the edit, so the local pointer is its only owner and the reset
    // below destroys it. The send stays on the source with no track behind it.
    auto gone = std::make_shared<AuxTrack> ("Gone");
    source->addSend (Send::create (gone, {}));
    gone.reset();

    audiotest::LogCapture log;
    const auto description = GraphBuilder().buildDescription (edit);

    EXPECT_EQ (log.linesContaining ("Got into an empty Track ???").size(), 1);
    EXPECT_EQ (description.nodes.size(), 2u);
    // The dead send leaves no null entry in the list, and the output of the source is wired as
    // usual.
    EXPECT_TRUE (nodeOf (description, source)->sends.empty());
    EXPECT_EQ (nodeOf (description, source)->output, nodeOf (description, group));
}

// Calls fillGraphNode directly, with no track: it returns null, logs the same line as a vanished
// send target and leaves the node list as it was.
TEST (GraphBuilder, NullTrackIsLoggedAndGivesNoNode)
{
    std::vector<std::shared_ptr<GraphNode>> nodes;
    GraphBuilder::SeenConnections seen;
    std::vector<GraphConnectionDescription> connections;

    audiotest::LogCapture log;
    EXPECT_EQ (GraphBuilder().fillGraphNode (ChannelsFormat::Stereo, nullptr, nodes, seen, connections), nullptr);
    EXPECT_EQ (log.linesContaining ("Got into an empty Track ???").size(), 1);
    EXPECT_TRUE (nodes.empty());
}

// A pair has a direction, so a to b and b to a are two connections. Of the five calls, the repeat
// and the two with a null end add nothing, which leaves two entries in the order of the calls.
TEST (GraphBuilder, AddUniqueConnectionRecordsEachPairOnce)
{
    const auto a = GraphNode::create ("a", true, ChannelsFormat::Stereo, "A");
    const auto b = GraphNode::create ("b", false, ChannelsFormat::Stereo, "B");
    GraphBuilder::SeenConnections seen;
    std::vector<GraphConnectionDescription> connections;

    GraphBuilder::addUniqueConnection (a.get(), b.get(), seen, connections);
    GraphBuilder::addUniqueConnection (a.get(), b.get(), seen, connections);
    GraphBuilder::addUniqueConnection (b.get(), a.get(), seen, connections);
    GraphBuilder::addUniqueConnection (a.get(), nullptr, seen, connections);
    GraphBuilder::addUniqueConnection (nullptr, b.get(), seen, connections);

    ASSERT_EQ (connections.size(), 2u);
    EXPECT_EQ (connections[0].source, a->uuid);
    EXPECT_EQ (connections[0].destination, b->uuid);
    EXPECT_EQ (connections[1].source, b->uuid);
}

//==============================================================================
// Loops can only come from an edit loaded from elsewhere (the lifecycle refuses them),
// so the routing is set directly on the tracks.

enum class LoopShape
{
    TwoOutputs,     ///< A -> B -> A
    ThreeOutputs,   ///< A -> B -> C -> A
    SendThenOutput, ///< A sends to B, B outputs to A
    SelfOutput      ///< A -> A
};

// Runs each loop test once per LoopShape. The tracks start out feeding the group, and closeLoop
// then changes the routing of those the shape needs; C is left on the group except in
// ThreeOutputs.
class GraphBuilderLoop : public ::testing::TestWithParam<LoopShape>
{
protected:
    static void closeLoop (LoopShape shape, const std::shared_ptr<Track>& a, const std::shared_ptr<Track>& b,
                           const std::shared_ptr<Track>& c)
    {
        switch (shape)
        {
            case LoopShape::TwoOutputs:
                a->setOutput (b);
                b->setOutput (a);
                break;
            case LoopShape::ThreeOutputs:
                a->setOutput (b);
                b->setOutput (c);
                c->setOutput (a);
                break;
            // A keeps its output to the group, so this loop runs through a send while A still has
            // a regular way out.
            case LoopShape::SendThenOutput:
                a->addSend (Send::create (b, {}));
                b->setOutput (a);
                break;
            case LoopShape::SelfOutput:
                a->setOutput (a);
                break;
        }
    }
};

TEST_P (GraphBuilderLoop, StopsLogsOnceAndLeavesNoCycle)
{
    Edit edit;
    const auto group = groupFolder (edit);
    const auto a = addTrack (edit, TrackType::Audio, "A", group);
    const auto b = addTrack (edit, TrackType::Aux, "B", group);
    const auto c = addTrack (edit, TrackType::Aux, "C", group);

    closeLoop (GetParam(), a, b, c);

    audiotest::LogCapture log;
    const auto description = GraphBuilder().buildDescription (edit);

    // One line per build, although the walk also meets the looped tracks in their own right.
    EXPECT_EQ (log.linesContaining ("[GraphBuilder] routingCycle").size(), 1);
    EXPECT_EQ (description.nodes.size(), 4u);
    for (const auto& track : {a, b, c, std::static_pointer_cast<Track> (group)})
        EXPECT_EQ (countNodes (description, track), 1) << track->getName();
    EXPECT_TRUE (isAcyclic (description));

    // Every connection is one the nodes' pointers show, each once.
    std::set<std::pair<juce::String, juce::String>> pointerEdges;
    for (const auto& node : description.nodes)
    {
        if (node->output != nullptr)
            pointerEdges.emplace (node->id, node->output->id);
        for (auto* target : node->sends)
            pointerEdges.emplace (node->id, target->id);
    }
    using EdgeSet = std::set<std::pair<juce::String, juce::String>>;
    const auto connections = connectionsByTrackId (description);
    // The sets show that both sides hold the same links, and the sizes that none is listed twice,
    // which the conversion to a set would hide. For TwoOutputs the links are A to B and C to the
    // group, so both sizes are 2.
    EXPECT_EQ (EdgeSet (connections.begin(), connections.end()), pointerEdges);
    EXPECT_EQ (connections.size(), pointerEdges.size());
}

// The graph manager's rebuild walks the hierarchy once and lists the connections as it wires
// them: the description it asks for must hold the same nodes and links.
TEST_P (GraphBuilderLoop, WithoutConnectionsTheNodesAndLinksAreTheSame)
{
    Edit edit;
    const auto group = groupFolder (edit);
    const auto a = addTrack (edit, TrackType::Audio, "A", group);
    const auto b = addTrack (edit, TrackType::Aux, "B", group);
    const auto c = addTrack (edit, TrackType::Aux, "C", group);
    // D is no part of the loop. It feeds B through a send and C through its output, so the
    // comparison also covers tracks reached from outside the loop.
    const auto d = addTrack (edit, TrackType::Audio, "D", group);
    d->addSend (Send::create (b, {}));
    d->setOutput (c);

    closeLoop (GetParam(), a, b, c);

    // Each node as its id, its output's id, its sends' ids and whether it is a root.
    using NodeView = std::tuple<juce::String, juce::String, juce::StringArray, bool>;
    // Compares by id because each build makes its nodes afresh, with other addresses and uuids.
    // The vector keeps the order of the nodes, so that must agree too.
    const auto view = [] (const GraphDescription& description)
    {
        std::vector<NodeView> result;
        for (const auto& node : description.nodes)
        {
            juce::StringArray sends;
            for (const auto* target : node->sends)
                sends.add (target->id);
            result.emplace_back (node->id, node->output != nullptr ? node->output->id : juce::String(), sends,
                                 node->isRoot);
        }
        return result;
    };

    audiotest::LogCapture log;
    const auto listed = GraphBuilder().buildDescription (edit);
    const auto unlisted = GraphBuilder().buildDescription (edit, edit.getTracksInHierarchyOrder(), false);

    // One capture spans both builds, so two lines mean that each build cut and logged the loop,
    // with or without the connection list.
    EXPECT_EQ (log.linesContaining ("[GraphBuilder] routingCycle").size(), 2);
    EXPECT_EQ (view (unlisted), view (listed));
    EXPECT_EQ (unlisted.nodes.size(), 5u);
    EXPECT_FALSE (listed.connections.empty());
    EXPECT_TRUE (unlisted.connections.empty());
}

INSTANTIATE_TEST_SUITE_P (Shapes, GraphBuilderLoop,
                          ::testing::Values (LoopShape::TwoOutputs, LoopShape::ThreeOutputs, LoopShape::SendThenOutput,
                                             LoopShape::SelfOutput));

TEST (GraphBuilder, LoopIsCutWhereItCloses)
{
    Edit edit;
    const auto group = groupFolder (edit);
    const auto a = addTrack (edit, TrackType::Audio, "A", group);
    const auto b = addTrack (edit, TrackType::Aux, "B", group);
    a->setOutput (b);
    b->setOutput (a);

    const auto description = GraphBuilder().buildDescription (edit);

    // A is filled first and reaches B; B's way back to A is the part left out.
    EXPECT_EQ (nodeOf (description, a)->output, nodeOf (description, b));
    EXPECT_EQ (nodeOf (description, b)->output, nullptr);
    // The group receives nothing: the outputs of A and B both left it when the loop was set.
    const std::multiset<std::pair<juce::String, juce::String>> expected {{a->getId(), b->getId()}};
    EXPECT_EQ (connectionsByTrackId (description), expected);
}
