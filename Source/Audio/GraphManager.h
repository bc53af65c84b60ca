#pragma once

#include "Audio/GraphBuilder.h"
#include "Audio/GraphDescription.h"
#include "Audio/GraphModule.h"
#include "Audio/GraphRetirementQueue.h"
#include "Audio/ParameterTreeWorker.h"
#include "Audio/PluginStoreAccessGate.h"
#include "Audio/RebuildCoalescer.h"
#include "Audio/RenderEpoch.h"
#include "Audio/RenderGraph.h"
#include "Audio/RenderWaitPolicy.h"
#include "Audio/Transport.h"
#include "Model/TrackIdHash.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Edit;
class GraphNode;
class PluginRuntimeInstanceStore;
class RecordSession;
class Track;
class TrackMeteringStore;
class TrackParameterRtHandle;

/** Builds the processor graph from the edit and rebuilds it: one GraphModule per described
    node plus the master, the connections between them (a track's strip feeds its output
    track, or its parent folder when it has none; its send blocks feed their targets; every
    group folder feeds the master; the master feeds the graph's audio output), the native
    parameter tree, the meters and the plug-in instances.

    Rendering goes on while the graph is rebuilt: the graph keeps rendering the previous
    build's schedule until the build ends and swaps the new one in (RenderGraph). A
    rebuild therefore never frees what those nodes use (the parameter tree, the modules with
    their curve handles, the described nodes): it retires them to a GraphRetirementQueue,
    which frees them once the new build's schedule is installed and no render call is in
    progress (every build also adds a GraphGenerationMarker, which reports the rendered
    generation). Replaced schedules take the same path. The plug-in processors and the meter entries are kept
    across rebuilds; processors that leave the plug-in store are retired the same way.
    Shutdown shuts rendering off, waits (bounded) for the render call in progress, and then
    frees everything.

    The play configuration carries as many outputs as the project output format has
    channels (2 inputs), so that every channel of the master reaches the output.

    Builds batch their topology changes and build the render schedule once at the end
    (GraphUpdates), in time linear in nodes plus connections, but for the framework's own
    scan of the nodes so far for each node added: a build that makes every module anew
    grows with the square of the nodes, so a rebuild keeps the modules of unchanged tracks
    where it can (rebuildFromEdit).

    Message thread only, except the render-side objects it hands out (getRenderEpoch,
    getPluginStoreAccessGate). One worker thread of its own (ParameterTreeWorker, started
    by the first rebuild, stopped in shutdown) makes each rebuild's parameter tree.
*/
class GraphManager
{
public:
    using UpdateKind = juce::AudioProcessorGraph::UpdateKind;

    /** Reads the project sample rate and buffer size (48000 and 512 without an edit),
        clears the graph, configures it and makes an empty parameter tree, a metering store
        and a plug-in store. renderEpoch is shared with the render side; a new one is made
        when none is given. */
    GraphManager (std::weak_ptr<Edit> edit, std::shared_ptr<RenderGraph> graph,
                  RecordSession* recordSession, std::shared_ptr<RenderEpoch> renderEpoch = nullptr);

    /** Shuts down when that has not happened yet. */
    ~GraphManager();

    //==============================================================================
    // Building

    /** Logs the tracks' insert lists, builds the description from the edit, copies its
        nodes and registers the native parameters. Nothing without an edit. */
    void createGraphFromEdit();

    /** Makes one module per described node, then wires each track's outgoing connections
        (its main output and its sends) in hierarchy order. */
    void createFinalGraph (const std::shared_ptr<Transport>& transport);

    /** Makes the master and its module, connects the group folders to it, adds the audio
        output node and connects the master to it on every channel of the project output
        format. Returns the output node. The schedule is not built here: the prepareToPlay
        that follows every build does it. */
    juce::AudioProcessorGraph::Node::Ptr attachAudioOutput();

    /** Connects every group folder's strip to the master's input on every channel of the
        master's format. */
    void connectGroupFoldersToMaster (UpdateKind updateKind);

    /** Connects the module's strip to the track's output track (or its parent folder when
        it has none; never for a group folder) and each send block to the send's target, and
        records each module pair in the description's connections. A connection that would
        feed a track's signal back into itself is refused and logged. */
    void buildOutgoingConnectionsForTrack (Track& track, const GraphModule* module, UpdateKind updateKind);

    /** Adds one track's module to the live graph (the track's own format, no native
        parameters); true when added or already there, false for a null track. Rebuilds the
        render schedule when rebuild is true. */
    bool addTrackToRuntimeGraph (const std::shared_ptr<Track>& track, const std::shared_ptr<Transport>& transport,
                                 bool rebuild);

    /** Replaces every module, node and native parameter of the graph with new ones built
        from the edit (the old ones are retired, see the class description), keeping the
        processor graph, the meter entries and the plug-in processors; then prepares the
        graph with the transport's rate and block size (the edit's without one). The new
        curve handles take their lanes' snapshots as they register; the bridge's other
        registrations are not refreshed here. The new parameter tree is made on the
        manager's worker thread while the modules are built, and waited for before they are
        bound to it and the graph is prepared; when the edit's tracks and parameter
        definitions are those of the previous build, its tree is kept instead, at the
        defaults, and so is the module of every track that is built as it was (see
        GraphModule::canServeAgain), with its nodes, together with the master: only the
        other modules are made anew and the routing connected again, in time linear in the
        tracks. Asked for again while it runs (by something
        the build calls), it builds once more when the running build ends, whatever the
        number of requests. */
    void rebuildFromEdit (const std::shared_ptr<Transport>& transport);

    /** Whether a rebuild is running (this is then called from inside it). */
    bool isRebuilding() const noexcept { return rebuilds.isRunning(); }

    /** Rebuilds the render schedule from the graph's current nodes and connections. */
    void rebuildRuntimeGraph();

    /** Configures the graph (2 inputs, the output format's channels, the rate and block
        size), prepares it, which installs a new render schedule, and has the edit's automation bridge publish its
        curves again. Track inserts whose rate or block size differ are prepared again.
        Only while no block is rendered (the device output pauses its worker). */
    void prepareToPlay (double sampleRate, int blockSize) const;

    /** Configures the graph as prepareToPlay does, without preparing it. */
    void setProcessingFormat (double sampleRate, int blockSize) const;

    /** Stops the parameter tree worker thread, shuts rendering off (render calls are
        refused from now on), waits up to shutdownTimeout for the render call in progress,
        then frees the modules, nodes, plug-in processors and meters and releases the graph.
        What the render thread still uses after the timeout is leaked rather than freed
        under it. */
    void shutdown();

    //==============================================================================
    // Plug-in store

    /** The editor of a runtime plug-in; null without a store, an instance or an editor. */
    juce::AudioProcessorEditor* getOrCreatePluginEditor (const juce::String& pluginInstanceId);

    /** Hands a processor made elsewhere to the plug-in store under the id; false, and the
        processor destroyed, when there is no store. A processor it replaces is retired. */
    bool registerAdHocProcessor (const juce::String& id, PluginProcessorHandle processor);

    /** Removes the ad-hoc processors registered under the id; they are retired. */
    void unregisterAdHocProcessor (const juce::String& id);

    //==============================================================================
    // Lookups

    /** The first module whose node is the track's; null when there is none. */
    GraphModule* getGraphModuleByTrackId (const juce::String& trackId) const;

    /** The first module whose node has that uuid; null when there is none. */
    GraphModule* getGraphModuleById (const juce::String& nodeUuid) const;

    /** The first node with that track id; null when there is none. */
    GraphNode* getNodeById (const juce::String& trackId) const;

    /** Every module's curve handles (the master's last). */
    std::vector<std::shared_ptr<TrackParameterRtHandle>> getAutomationRtHandles() const;

    /** Connects the source module's strip to the destination module's input, channel i to
        channel i for the source node's format. */
    void buildConnection (const GraphModule& source, const GraphModule& destination, UpdateKind updateKind);

    /** The same towards any node. */
    void buildConnectionToNode (const GraphModule& source, juce::AudioProcessorGraph::Node& destination,
                                UpdateKind updateKind);

    /** Connects count channels of the source from sourceStart to the destination from
        destinationStart. */
    void buildChannelBlockConnection (juce::AudioProcessorGraph::Node& source, int sourceStart,
                                      juce::AudioProcessorGraph::Node& destination, int destinationStart, int count,
                                      UpdateKind updateKind);

    //==============================================================================
    ValueTreeManager* getValueTreeManager() const noexcept { return valueTreeManager.get(); }

    /** The plug-in store. Change it only through this manager, or inside a
        PluginStoreAccessGate::ScopedWrite of getPluginStoreAccessGate(). */
    PluginRuntimeInstanceStore* getPluginRuntimeInstanceStore() const noexcept { return pluginStore.get(); }
    TrackMeteringStore* getMeteringStore() const noexcept { return meteringStore.get(); }
    GraphModule* getMasterModule() const noexcept { return masterModule.get(); }
    const std::shared_ptr<GraphNode>& getMasterNode() const noexcept { return masterNode; }
    const std::vector<std::unique_ptr<GraphModule>>& getModules() const noexcept { return modules; }
    const std::vector<std::shared_ptr<GraphNode>>& getNodes() const noexcept { return nodes; }
    const GraphDescription& getDescription() const noexcept { return description; }
    const juce::AudioProcessorGraph::Node::Ptr& getAudioOutputNode() const noexcept { return audioOutputNode; }
    const std::shared_ptr<RenderGraph>& getGraph() const noexcept { return graph; }

    /** Render-side bookkeeping shared with the graph instance. */
    const std::shared_ptr<RenderEpoch>& getRenderEpoch() const noexcept { return renderEpoch; }
    /** Guards the render thread's reads of the plug-in store. */
    PluginStoreAccessGate& getPluginStoreAccessGate() noexcept { return pluginStoreGate; }
    /** What earlier builds left for freeing. */
    GraphRetirementQueue& getRetirementQueue() noexcept { return *retirementQueue; }

    /** The graph's output channel count for the project output format (2 for an invalid
        format). */
    int getOutputChannelCount() const;

    /** How long shutdown waits for a render call in progress. */
    static constexpr std::chrono::milliseconds shutdownTimeout = RenderWaitPolicy::timeout;

private:
    //==============================================================================
    /** The edit's tracks in hierarchy order, walked once per build and handed down. */
    using TrackOrder = std::vector<std::shared_ptr<Track>>;

    void rebuildOnce (const std::shared_ptr<Transport>& transport);
    /** Whether the modules of the graph may serve the next build where their tracks are
        unchanged: they were made with this transport and the master with the edit's, for
        the project output format as it is now, and the plug-in store is the one they use. */
    bool mayKeepModules (const Edit& lockedEdit, const std::shared_ptr<Transport>& transport) const;
    /** A rebuild that keeps each module whose track is unchanged (GraphModule::canServeAgain),
        with its nodes in the graph, and makes the others anew; every routing connection is
        made again. The caller holds the plug-in store for a change. Returns false, having changed nothing, when so many modules would go that
        removing their nodes one by one would cost more than building the graph afresh. */
    bool rebuildKeepingModules (const Edit& lockedEdit, const TrackOrder& order,
                                const std::shared_ptr<Transport>& transport, GraphRetirementQueue::Batch& batch);
    std::unique_ptr<GraphModule> makeModule (GraphNode* node, const std::shared_ptr<Transport>& transport,
                                             UpdateKind updateKind);
    /** Lists the module, at its position in the modules, as its track's unless the track has
        one listed by the current indexing already. */
    void indexModule (GraphModule& module, size_t slot);
    /** Ranks every module's nodes for the sums (AudioNode::setSumRank): the description
        lists a node after every node it feeds, so the reverse of its order runs each track
        before the buses it feeds, and a folder adds each track in as soon as it has run.
        The ranks follow the description, not the node ids, so that a rebuild that keeps
        some strips sums in the order of a fresh build. */
    void rankModules() const;
    /** Modules were added since the last ranking: the next schedule build ranks first. */
    mutable bool ranksStale = false;
    /** One module per described node. */
    void makeModules (const std::shared_ptr<Transport>& transport);
    /** The same while the caller holds the plug-in store for a change. */
    void makeModulesUnderStoreWrite (const std::shared_ptr<Transport>& transport);
    /** Each track's outgoing connections, in the order given; lists them in the description. */
    void connectTracks (const TrackOrder& order);
    /** attachAudioOutput with the edit (or null) and its hierarchy order. */
    juce::AudioProcessorGraph::Node::Ptr attachAudioOutput (const std::shared_ptr<Edit>& lockedEdit,
                                                            const TrackOrder& order);
    /** connectGroupFoldersToMaster over the tracks given. */
    void connectGroupFoldersToMaster (UpdateKind updateKind, const TrackOrder& order);
    /** Logs the inserts, builds the description of the tracks in the order given (its
        connections only with listConnections) and copies its nodes. */
    void describeEdit (const Edit& lockedEdit, const TrackOrder& order, bool listConnections);
    /** Gathers the native parameters into the (empty) manager's list and has the worker
        make their tree. */
    void beginParameterTree (const Edit& lockedEdit);
    /** Waits for the tree begun last, hands it to the manager and binds every module's
        strip parameters to it. */
    void finishParameterTree();
    /** prepareToPlay; republishCurves: whether the edit's automation bridge publishes every
        curve again afterwards. */
    void prepareGraph (double sampleRate, int blockSize, bool republishCurves) const;
    /** Has the edit's automation bridge make the curves of a build like this one ahead. */
    void keepCurvesReadyForNextBuild() const;
    void addGenerationMarker();
    void retireGraphContents (GraphRetirementQueue::Batch& batch);
    bool connectUnlessFeedback (const GraphModule& source, const juce::AudioProcessorGraph::Node& sourceNode,
                                const GraphModule& target, int sourceStart, int count, UpdateKind updateKind);
    /** Connects a strip as the track routing asks and lists it in routingConnections; true
        when the graph holds the connection afterwards, made now or before. */
    bool connectRouting (const juce::AudioProcessorGraph::Connection& connection, UpdateKind updateKind);
    /** Removes the routing connections of the list that this build's routing did not make
        again: O(c) when both are the same list, else O(c log c) (the list is sorted). */
    void removeRoutingNotMadeAgain (std::vector<juce::AudioProcessorGraph::Connection>& previous);
    /** Whether the track routing made so far leads from one module to the other (or they are
        the same). Linear in the modules and connections it reaches; allocates nothing once
        its list has grown. */
    bool moduleFeeds (const GraphModule& from, const GraphModule& to);
    /** One "[TrackPlugins] ..." line per track, in the order given, after the heading line. */
    static void logTrackPlugins (const TrackOrder& order);
    /** With a store write not held (a render read stuck past the timeout): logs, abandons
        the store to the read and continues with an empty one. */
    void leaveStoreToStuckRead (const char* change);

    std::weak_ptr<Edit> edit;
    std::vector<std::shared_ptr<GraphNode>> nodes;
    std::vector<std::unique_ptr<GraphModule>> modules;
    std::shared_ptr<RenderGraph> graph;
    juce::AudioProcessorGraph::Node::Ptr audioOutputNode;
    std::shared_ptr<GraphNode> masterNode;
    std::unique_ptr<GraphModule> masterModule;
    GraphBuilder builder;
    GraphDescription description;
    RecordSession* recordSession = nullptr;
    std::unique_ptr<ValueTreeManager> valueTreeManager;
    ParameterTreeWorker treeWorker;
    std::unique_ptr<TrackMeteringStore> meteringStore;
    std::unique_ptr<PluginRuntimeInstanceStore> pluginStore;

    std::shared_ptr<RenderEpoch> renderEpoch;
    std::unique_ptr<GraphRetirementQueue> retirementQueue;
    PluginStoreAccessGate pluginStoreGate;
    /** A track's first module and its position in the modules (they go in step with the
        nodes). A rebuild that keeps modules updates the entries in place, stamped with its
        indexing: a steady rebuild neither allocates nor frees an entry. */
    struct IndexedModule
    {
        GraphModule* module = nullptr;
        size_t slot = 0;
        uint64_t indexing = 0;
    };
    std::unordered_map<juce::String, IndexedModule, TrackIdHash> modulesByTrackId; ///< first module per track id
    uint64_t indexings = 0; ///< rebuilds that indexed the modules again in place
    /** Where one module's strip or sends were connected by the track routing. */
    struct ModuleRouting
    {
        std::vector<const GraphModule*> outputs; ///< the modules fed, in connection order
        uint64_t lastWalk = 0;                   ///< the moduleFeeds walk that last visited it
    };
    std::unordered_map<const GraphModule*, ModuleRouting> moduleOutputs; ///< only modules that feed something
    std::vector<const GraphModule*> routingWalkPending; ///< moduleFeeds' list, kept between walks
    /** Every connection the track routing made from a strip since the graph was cleared (the
        only connections that leave a strip). */
    std::vector<juce::AudioProcessorGraph::Connection> routingConnections;
    /** While a rebuild keeps modules: the routing the previous build made, in its order (see
        connectRouting). Empty otherwise. */
    std::vector<juce::AudioProcessorGraph::Connection> previousBuildRouting;
    uint64_t routingWalks = 0;                          ///< walks made by moduleFeeds
    juce::AudioProcessorGraph::Node::Ptr generationMarker;
    std::weak_ptr<Transport> moduleTransport; ///< the transport the modules were made with
    std::weak_ptr<Transport> masterTransport; ///< the edit's transport when the master was made
    bool modulesMayServeAgain = false;        ///< false once a module was made otherwise or the store replaced
    uint64_t buildGeneration = 0; ///< the generation the nodes being built belong to
    bool isShutDown = false;
    RebuildCoalescer rebuilds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphManager)
};
