#pragma once

#include "Audio/GraphDescription.h"
#include "Model/ChannelsFormat.h"
#include "Model/TrackIdHash.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class Edit;
class Track;

/** Turns an edit into a GraphDescription: one node per track that the routing reaches,
    each appended after the nodes it feeds (its send targets and its output, depth first),
    and the unique connections between them. The master is not described here.

    Routing that loops back to a track (possible only in an edit loaded from elsewhere:
    the lifecycle refuses it) is cut where the loop closes: the output or send that would
    lead back is left out, so the description never holds a cycle, and one line is logged
    per description.

    Keeps only its lookups between descriptions (their memory, so that describing the same
    edit again allocates no entry). Message thread only.
*/
class GraphBuilder
{
public:
    /** The (source, destination) node pairs already recorded. Each node has a uuid of its
        own, so a pair of nodes stands for the pair of uuids the connection records. */
    using SeenConnections = std::set<std::pair<const GraphNode*, const GraphNode*>>;

    /** Asked once per track the description meets, with the type and format its node would
        have: a node of an earlier description that may stand for the track again (its
        output, sends and root flag are set afresh), or null for a new node. */
    using NodeReuse = std::function<std::shared_ptr<GraphNode> (const Track&, GraphNodeType, ChannelsFormat)>;

    /** The description of the edit's tracks in hierarchy order with the project output
        format; empty when the hierarchy and the track list disagree. */
    GraphDescription buildDescription (const Edit& edit) const;

    /** The same over the edit's hierarchy order that the caller has already walked
        (Edit::getTracksInHierarchyOrder). Without listConnections the description's
        connections stay empty, for a caller that lists them itself as it wires the graph.
        With reuse, the nodes it gives take the place of new ones. */
    GraphDescription buildDescription (const Edit& edit, const std::vector<std::shared_ptr<Track>>& tracksInHierarchyOrder,
                                       bool listConnections, const NodeReuse& reuse = {}) const;

    /** The node of the track, made together with every node it feeds when it is not in the
        list yet. An audio track keeps its own format; other kinds take the output format.
        Null (after the log line "Got into an empty Track ???") for a null track, and null
        for a track whose routing has come back to it. */
    GraphNode* fillGraphNode (ChannelsFormat outputFormat, Track* track, std::vector<std::shared_ptr<GraphNode>>& nodes,
                              SeenConnections& seen, std::vector<GraphConnectionDescription>& connections) const;

    /** Records the connection from source to destination once; nothing when either is null. */
    static void addUniqueConnection (GraphNode* source, GraphNode* destination, SeenConnections& seen,
                                     std::vector<GraphConnectionDescription>& connections);

    /** The type of the track's node: Audio for an audio track, else Bus. */
    static GraphNodeType nodeTypeOf (const Track& track);

    /** The format of the track's node: an audio track's own, else the output format. */
    static ChannelsFormat nodeFormatOf (const Track& track, ChannelsFormat outputFormat);

    /** The first node with that track id, or null. */
    static GraphNode* getNodeById (const juce::String& id, const std::vector<std::shared_ptr<GraphNode>>& nodes);

private:
    //==============================================================================
    /** The lookups a description fills, kept from one description to the next: an entry is
        stamped with the description or walk that made it, so nothing is cleared between
        them; the entries of nodes a description did not meet are dropped at its end. */
    struct Lookups
    {
        struct IndexedNode
        {
            GraphNode* node = nullptr;
            uint64_t description = 0; ///< the description that listed the node
        };
        std::unordered_map<juce::String, IndexedNode, TrackIdHash> nodesById; ///< the first node per id
        uint64_t descriptions = 0;                                            ///< descriptions begun

        // The walk of reaches, kept between calls: one per output and send.
        std::vector<const GraphNode*> pendingWalk;
        /** Per node met, the last walk that visited it: a walk marks with its own number,
            so nothing is cleared or allocated per walk once its nodes have been met. */
        std::unordered_map<const GraphNode*, uint64_t> walkMarks;
        uint64_t walks = 0; ///< walks made so far

        /** Drops the nodes the current description did not list, and the marks of nodes no
            walk from firstWalk on visited. */
        void dropUnmet (uint64_t firstWalk);
    };

    /** What one description keeps while it follows the routing. */
    struct FillContext
    {
        explicit FillContext (Lookups& lookupsIn) : lookups (lookupsIn) {}

        Lookups& lookups;
        /** The ids of the tracks whose fill has not returned, outermost first: the recursion's
            own stack, searched from the top (it is as deep as the routing is long). */
        std::vector<const juce::String*> tracksInProgress;
        bool cycleLogged = false;                                            ///< the loop line is written once
        bool listConnections = true;                                         ///< whether connections are recorded
        const NodeReuse* reuse = nullptr;                                    ///< earlier nodes offered, or null
        size_t indexedNodes = 0;                                             ///< of the node list, indexed so far
    };

    /** getNodeById through the context's index, which takes in the nodes appended since the
        last call (the list only grows while a description is filled): one search per track
        would make a description of N tracks cost N squared. */
    static GraphNode* findNode (const juce::String& id, const std::vector<std::shared_ptr<GraphNode>>& nodes,
                                FillContext& context);

    GraphNode* fillGraphNode (ChannelsFormat outputFormat, Track* track, std::vector<std::shared_ptr<GraphNode>>& nodes,
                              SeenConnections& seen, std::vector<GraphConnectionDescription>& connections,
                              FillContext& context) const;

    /** Logs the loop line once per description. */
    static void logCycle (const Track& track, FillContext& context);

    /** True when following outputs and sends from `from` arrives at `to`. */
    static bool reaches (const GraphNode* from, const GraphNode* to, FillContext& context);

    /** Follows the track's output (never a group folder's) and links node to it. */
    void followOutput (ChannelsFormat outputFormat, Track& track, GraphNode& node,
                       std::vector<std::shared_ptr<GraphNode>>& nodes, SeenConnections& seen,
                       std::vector<GraphConnectionDescription>& connections, FillContext& context) const;

    mutable Lookups lookups; ///< of buildDescription
};
