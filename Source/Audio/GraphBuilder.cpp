/*
 * Walks the tracks in the order given and, for each, follows its sends and then its output depth
 * first, so that a node joins the list only after the nodes it feeds. Two checks keep loops out:
 * the stack of tracks in progress stops a recursion that comes back to itself, and a walk over the
 * links already made refuses one that would close a ring. Lookups outlive a description and are
 * told apart by rising stamps, while a FillContext lasts for one description or one outside call
 * of fillGraphNode.
 */
#include "Audio/GraphBuilder.h"

#include "Debug/DiagnosticLog.h"
#include "Model/Edit.h"
#include "Model/Track.h"

#include <algorithm>

namespace
{
void logEmptyTrack()
{
    debug::writeDiagnostic ("Got into an empty Track ???");
}
} // namespace

GraphDescription GraphBuilder::buildDescription (const Edit& edit) const
{
    return buildDescription (edit, edit.getTracksInHierarchyOrder(), true);
}

GraphDescription GraphBuilder::buildDescription (const Edit& edit,
                                                 const std::vector<std::shared_ptr<Track>>& tracksInHierarchyOrder,
                                                 bool listConnections, const NodeReuse& reuse) const
{
    const auto outputFormat = edit.getEditState().getProjectOutputFormat();

    GraphDescription description;
    description.nodes.reserve (tracksInHierarchyOrder.size());
    SeenConnections seen;
    // The new stamp puts every index entry of earlier descriptions out of date at once, without
    // clearing the map.
    ++lookups.descriptions;
    // The number the next walk will take, since reaches increments before use: with 40 walks made
    // this is 41, and dropUnmet later removes marks of 40 and below.
    const auto firstWalk = lookups.walks + 1;
    FillContext context (lookups);
    context.listConnections = listConnections;
    // An empty function becomes a null pointer here, so the fill has only the pointer to test
    // before calling it.
    context.reuse = reuse ? &reuse : nullptr;
    lookups.nodesById.reserve (tracksInHierarchyOrder.size());

    for (const auto& track : tracksInHierarchyOrder)
        fillGraphNode (outputFormat, track.get(), description.nodes, seen, description.connections, context);

    // Has to wait until every track is filled, because only then is it known which ids and nodes
    // this description met.
    lookups.dropUnmet (firstWalk);
    return description;
}

void GraphBuilder::Lookups::dropUnmet (uint64_t firstWalk)
{
    // erase returns the entry after the removed one, so the loop header has no step of its own.
    for (auto entry = nodesById.begin(); entry != nodesById.end();)
        entry = entry->second.description != descriptions ? nodesById.erase (entry) : std::next (entry);
    for (auto mark = walkMarks.begin(); mark != walkMarks.end();)
        mark = mark->second < firstWalk ? walkMarks.erase (mark) : std::next (mark);
}

GraphNode* GraphBuilder::fillGraphNode (ChannelsFormat outputFormat, Track* track,
                                        std::vector<std::shared_ptr<GraphNode>>& nodes, SeenConnections& seen,
                                        std::vector<GraphConnectionDescription>& connections) const
{
    // Separate lookups leave those of buildDescription untouched. The new context has indexed
    // nothing, so the first findNode takes in whatever the caller's list already holds.
    Lookups ownLookups;
    ++ownLookups.descriptions;
    FillContext context (ownLookups);
    return fillGraphNode (outputFormat, track, nodes, seen, connections, context);
}

GraphNode* GraphBuilder::fillGraphNode (ChannelsFormat outputFormat, Track* track,
                                        std::vector<std::shared_ptr<GraphNode>>& nodes, SeenConnections& seen,
                                        std::vector<GraphConnectionDescription>& connections,
                                        FillContext& context) const
{
    if (track == nullptr)
    {
        logEmptyTrack();
        return nullptr;
    }

    const auto& trackId = track->getId();

    // Coming back to a track whose fill has not returned means its outputs or sends loop
    // back to it: without this stop the recursion would never end.
    const auto& inProgress = context.tracksInProgress;
    if (std::any_of (inProgress.rbegin(), inProgress.rend(), [&] (const auto* id) { return *id == trackId; }))
    {
        logCycle (*track, context);
        return nullptr;
    }

    // Each return below pops this entry again; one left behind would make later visits to the
    // track look like a loop.
    context.tracksInProgress.push_back (&trackId);

    if (auto* existing = findNode (trackId, nodes, context))
    {
        // Sends are not followed again. The output is, which sets the same link once more, and
        // seen keeps the connection from being listed twice.
        followOutput (outputFormat, *track, *existing, nodes, seen, connections, context);
        context.tracksInProgress.pop_back();
        return existing;
    }

    const auto format = nodeFormatOf (*track, outputFormat);
    const auto type = nodeTypeOf (*track);
    auto node = context.reuse != nullptr ? (*context.reuse) (*track, type, format) : nullptr;
    if (node != nullptr)
    {
        // A reused node still carries the links of its earlier description. They are cleared
        // before anything is followed, or reaches would walk them and the new description would
        // keep them. It counts as a root until some node is linked to it.
        node->output = nullptr;
        node->sends.clear();
        node->isRoot = true;
    }
    else
    {
        node = GraphNode::create (trackId, track->isAudioTrack(), format, track->getName());
    }

    // No node of this track can be appended while its sends are followed: a route back to
    // it stops at the check above, so nothing is looked up per send.
    node->sends.reserve (track->getSends().size());

    for (const auto& send : track->getSends())
    {
        if (send == nullptr)
            continue;

        // A destination that no longer exists locks to null; the call then logs the empty track,
        // returns null and the send is skipped.
        const auto destination = send->getDestination().lock();
        auto* target = fillGraphNode (outputFormat, destination.get(), nodes, seen, connections, context);

        if (target == nullptr)
            continue;

        if (reaches (target, node.get(), context))
        {
            logCycle (*track, context);
            continue;
        }

        // Changed only once the send is accepted, so a send that is cut does not cost its target
        // the root flag.
        target->isRoot = false;
        node->sends.push_back (target);
        if (context.listConnections)
            addUniqueConnection (node.get(), target, seen, connections);
    }

    followOutput (outputFormat, *track, *node, nodes, seen, connections, context);

    context.tracksInProgress.pop_back();
    // Appended last, after all that it feeds: for a track A whose output is bus B, B is at index 0
    // and A at 1. The list's shared pointer keeps the returned raw pointer valid.
    nodes.push_back (node);
    return node.get();
}

// Takes a node whether new or found again. If A outputs to B and B back to A, filling A first
// links A to B and cuts B's way back. When B's own turn comes, A is no longer in progress at the
// outset, so it is the reaches check that finds A feeding B and refuses the link again.
void GraphBuilder::followOutput (ChannelsFormat outputFormat, Track& track, GraphNode& node,
                                 std::vector<std::shared_ptr<GraphNode>>& nodes, SeenConnections& seen,
                                 std::vector<GraphConnectionDescription>& connections, FillContext& context) const
{
    // Group folders feed the master, which the runtime wires itself.
    if (track.getType() == TrackType::GroupFolder)
        return;

    const auto outputTrack = track.getOutput().lock();
    // A track without an output is normal and passes silently, unlike a send without a
    // destination, which is logged.
    if (outputTrack == nullptr)
        return;

    auto* target = fillGraphNode (outputFormat, outputTrack.get(), nodes, seen, connections, context);
    if (target == nullptr)
        return;

    // A track met again after its fill returned has its node already; linking it to a node
    // that already feeds it would close a loop.
    if (reaches (target, &node, context))
    {
        logCycle (track, context);
        return;
    }

    target->isRoot = false;
    node.output = target;
    if (context.listConnections)
        addUniqueConnection (&node, target, seen, connections);
}

// Names the track where the first cut happened: the one the routing came back to, or the one whose
// link was refused.
void GraphBuilder::logCycle (const Track& track, FillContext& context)
{
    if (context.cycleLogged)
        return;

    context.cycleLogged = true;
    juce::Logger::writeToLog ("[GraphBuilder] routingCycle track={" + track.getName() + "} id=" + track.getId() +
                              " routeBackLeftOut=true");
}

// Depth first with a stack of its own instead of recursion. A node equal to the target counts as
// reached even with no link followed, so linking a node to itself is refused too.
bool GraphBuilder::reaches (const GraphNode* from, const GraphNode* to, FillContext& context)
{
    auto& pending = context.lookups.pendingWalk;
    const auto walk = ++context.lookups.walks;
    // Also discards what an earlier walk left on the stack when it returned true early.
    pending.assign (1, from);

    while (! pending.empty())
    {
        const auto* node = pending.back();
        pending.pop_back();

        if (node == nullptr)
            continue;
        // A node not met before gets a mark of 0, which no walk has as its number because counting
        // starts at 1. Where two routes join, the shared node is expanded once.
        auto& mark = context.lookups.walkMarks[node];
        if (mark == walk)
            continue;
        mark = walk;
        if (node == to)
            return true;

        // May be null for a node without an output; the check after the pop skips it.
        pending.push_back (node->output);
        pending.insert (pending.end(), node->sends.begin(), node->sends.end());
    }

    return false;
}

void GraphBuilder::addUniqueConnection (GraphNode* source, GraphNode* destination, SeenConnections& seen,
                                        std::vector<GraphConnectionDescription>& connections)
{
    if (source == nullptr || destination == nullptr)
        return;

    // A track that both outputs and sends to the same bus yields the pair twice, but only the
    // first insertion succeeds and adds a connection.
    if (seen.emplace (source, destination).second)
        connections.push_back ({source->uuid, destination->uuid});
}

GraphNode* GraphBuilder::findNode (const juce::String& id, const std::vector<std::shared_ptr<GraphNode>>& nodes,
                                   FillContext& context)
{
    auto& index = context.lookups.nodesById;
    const auto description = context.lookups.descriptions;
    // Resumes where the last call stopped: with 3 nodes indexed and 2 appended since, only
    // positions 3 and 4 are read. This relies on nodes being appended at the end and never removed
    // or reordered during a fill.
    for (; context.indexedNodes < nodes.size(); ++context.indexedNodes)
    {
        const auto& node = nodes[context.indexedNodes];
        if (node == nullptr)
            continue;
        const auto [entry, added] = index.try_emplace (node->id, Lookups::IndexedNode {node.get(), description});
        if (! added && entry->second.description != description) // keeps this description's first
            entry->second = {node.get(), description};
    }

    // An entry with an older stamp counts as absent, since its pointer belongs to a node of an
    // earlier description that may be gone.
    const auto found = index.find (id);
    return found != index.end() && found->second.description == description ? found->second.node : nullptr;
}

GraphNodeType GraphBuilder::nodeTypeOf (const Track& track)
{
    return track.isAudioTrack() ? GraphNodeType::Audio : GraphNodeType::Bus;
}

ChannelsFormat GraphBuilder::nodeFormatOf (const Track& track, ChannelsFormat outputFormat)
{
    return track.isAudioTrack() ? track.getFormat() : outputFormat;
}

GraphNode* GraphBuilder::getNodeById (const juce::String& id, const std::vector<std::shared_ptr<GraphNode>>& nodes)
{
    for (const auto& node : nodes)
        if (node != nullptr && node->id == id)
            return node.get();

    return nullptr;
}
