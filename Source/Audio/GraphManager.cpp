#include "Audio/GraphManager.h"

#include "Audio/GraphGenerationMarker.h"
#include "Audio/GraphNode.h"
#include "Audio/GraphUpdates.h"
#include "Audio/PluginProcessorDisposal.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Audio/RecordSession.h"
#include "Audio/TrackMeteringStore.h"
#include "Audio/TrackParameterRtHandle.h"
#include "Audio/Transport.h"
#include "Audio/ValueTreeManager.h"
#include "Automation/AutomationManager.h"
#include "Debug/DiagnosticLog.h"
#include "Model/Edit.h"
#include "Model/FolderTrack.h"
#include "Model/Track.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace
{
constexpr double fallbackSampleRate = 48000.0;
constexpr int fallbackBlockSize = 512;
constexpr int graphInputChannels = 2;

void logGraphBuild (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

ChannelsFormat outputFormatOf (const std::shared_ptr<Edit>& edit)
{
    return edit != nullptr ? edit->getEditState().getProjectOutputFormat() : ChannelsFormat::Stereo;
}

/** Whether both name the same object (or both none); a weak pointer keeps its object's
    identity after it is gone, so a new object at the same address is another one. */
template <typename T>
bool isSameOwner (const std::weak_ptr<T>& held, const std::shared_ptr<T>& given)
{
    return ! held.owner_before (given) && ! given.owner_before (held);
}

/** How many modules a rebuild drops one by one before it makes the graph afresh instead:
    the framework walks every connection of the graph for each node it removes (tens of
    nanoseconds per track), while a fresh build makes every module again (tens of
    microseconds each) and scans the nodes so far for each node it adds. */
size_t mostModulesToDrop (size_t modules)
{
    return 256 + modules / 16;
}
} // namespace

//==============================================================================
GraphManager::GraphManager (std::weak_ptr<Edit> editIn, std::shared_ptr<RenderGraph> graphIn,
                            RecordSession* recordSessionIn, std::shared_ptr<RenderEpoch> renderEpochIn)
    : edit (std::move (editIn)), graph (std::move (graphIn)), recordSession (recordSessionIn),
      renderEpoch (renderEpochIn != nullptr ? std::move (renderEpochIn) : std::make_shared<RenderEpoch>())
{
    retirementQueue = std::make_unique<GraphRetirementQueue> (renderEpoch);
    buildGeneration = renderEpoch->beginNewGeneration();

    const auto lockedEdit = edit.lock();
    const auto sampleRate =
        lockedEdit != nullptr ? lockedEdit->getEditState().getProjectSampleRate() : fallbackSampleRate;
    const auto blockSize = lockedEdit != nullptr ? lockedEdit->getEditState().getBufferSize() : fallbackBlockSize;

    if (graph != nullptr)
    {
        graph->clear (UpdateKind::sync);
        setProcessingFormat (sampleRate, blockSize);

        // A replaced schedule takes the one retirement path.
        graph->setRetirementSink (
            [this] (std::unique_ptr<RenderSchedule> schedule, uint64_t generation)
            {
                GraphRetirementQueue::Batch batch;
                batch.generation = generation;
                batch.schedule = std::move (schedule);
                retirementQueue->retire (std::move (batch));
            });
    }

    // Once a build's modules are freed, the next build's curves are made ahead; the buffers
    // of a freed schedule serve the next one.
    retirementQueue->setModulesFreedCallback ([this] { keepCurvesReadyForNextBuild(); });
    retirementQueue->setScheduleFreedCallback (
        [this] (std::unique_ptr<RenderSchedule> schedule)
        {
            if (graph != nullptr)
                graph->reuseBuffersOf (std::move (schedule));
        });

    valueTreeManager = std::make_unique<ValueTreeManager>();
    meteringStore = std::make_unique<TrackMeteringStore>();
    pluginStore = std::make_unique<PluginRuntimeInstanceStore>();
}

GraphManager::~GraphManager()
{
    shutdown();
}

//==============================================================================
void GraphManager::createGraphFromEdit()
{
    const auto lockedEdit = edit.lock();
    if (lockedEdit == nullptr)
        return;

    describeEdit (*lockedEdit, lockedEdit->getTracksInHierarchyOrder(), true);

    // A tree that nodes may still read is never re-registered in place: it is retired and
    // freed once a later build has rendered (rebuildFromEdit hands over an empty one).
    if (valueTreeManager->getState() != nullptr)
    {
        jassertfalse; // build once, then rebuild with rebuildFromEdit
        GraphRetirementQueue::Batch batch;
        batch.generation = renderEpoch->getLatestGeneration() + 1;
        batch.valueTreeManager = std::exchange (valueTreeManager, std::make_unique<ValueTreeManager>());
        retirementQueue->retire (std::move (batch));
    }

    valueTreeManager->registerNativeParametersForAudioGraph (*lockedEdit);
}

void GraphManager::describeEdit (const Edit& lockedEdit, const TrackOrder& order, bool listConnections)
{
    logTrackPlugins (order);

    description = builder.buildDescription (lockedEdit, order, listConnections);
    nodes = description.nodes;
}

void GraphManager::beginParameterTree (const Edit& lockedEdit)
{
    // The modules find their parameters' positions in the list while the worker makes the
    // tree; rebuildFromEdit handed over an empty manager, so nothing reads a tree here.
    jassert (valueTreeManager->getState() == nullptr);
    auto list = ValueTreeManager::gatherParameters (lockedEdit);
    valueTreeManager->setParameterList (list);
    treeWorker.beginMaking (std::move (list));
}

void GraphManager::finishParameterTree()
{
    valueTreeManager->adoptTree (treeWorker.takeTree());

    for (const auto& module : modules)
        module->bindNativeParameters (*valueTreeManager);
    if (masterModule != nullptr)
        masterModule->bindNativeParameters (*valueTreeManager);
}

void GraphManager::logTrackPlugins (const TrackOrder& order)
{
    debug::writeDiagnostic ("=== Track plugin lists during graph build ===");

    // One buffer serves every line: a line costs one string, not one per piece.
    juce::MemoryOutputStream line;
    for (const auto& track : order)
    {
        if (track == nullptr)
            continue;

        line.reset();
        line << "[TrackPlugins] " << track->getName() << " | id=" << track->getId() << " | plugins=[";
        const char* separator = "";
        for (const auto& insert : track->getPlugins().getInstances())
        {
            line << separator << insert.getEntry().name << " {instanceId=" << insert.getInstanceId()
                 << ", catalogEntryId=" << insert.getEntry().id << "}";
            separator = ", ";
        }
        line << "]";

        debug::writeDiagnostic (juce::String::fromUTF8 (static_cast<const char*> (line.getData()), (int) line.getDataSize()));
    }
}

void GraphManager::createFinalGraph (const std::shared_ptr<Transport>& transport)
{
    if (graph == nullptr)
        return;

    if (modules.empty())
    {
        moduleTransport = transport;
        modulesMayServeAgain = true;
    }
    {
        // Every module registers its curve handles: the render thread gets them in one table.
        const auto lockedEdit = edit.lock();
        std::optional<AutomationRtBridge::RegistrationBatch> registrations;
        if (lockedEdit != nullptr)
            registrations.emplace (lockedEdit->getAutomationManager().getRtBridge());
        makeModules (transport);
    }
    rankModules();

    if (const auto lockedEdit = edit.lock())
        connectTracks (lockedEdit->getTracksInHierarchyOrder());
}

void GraphManager::makeModules (const std::shared_ptr<Transport>& transport)
{
    // Modules create plug-in instances: the render thread must not look into the store
    // meanwhile.
    const PluginStoreAccessGate::ScopedWrite storeWrite (pluginStoreGate);
    if (! storeWrite.isHeld())
        leaveStoreToStuckRead ("build");
    makeModulesUnderStoreWrite (transport);
}

void GraphManager::makeModulesUnderStoreWrite (const std::shared_ptr<Transport>& transport)
{
    modulesByTrackId.reserve (modulesByTrackId.size() + nodes.size());
    modules.reserve (modules.size() + nodes.size());
    for (const auto& node : nodes)
    {
        modules.push_back (makeModule (node.get(), transport, GraphUpdates::kBatched));
        indexModule (*modules.back(), modules.size() - 1);
    }
}

void GraphManager::connectTracks (const TrackOrder& order)
{
    description.connections.clear();
    description.connections.reserve (order.size());
    moduleOutputs.reserve (order.size());
    for (const auto& track : order)
        if (track != nullptr)
            buildOutgoingConnectionsForTrack (*track, getGraphModuleByTrackId (track->getId()), GraphUpdates::kBatched);
}

std::unique_ptr<GraphModule> GraphManager::makeModule (GraphNode* node, const std::shared_ptr<Transport>& transport,
                                                       UpdateKind updateKind)
{
    if (! isSameOwner (moduleTransport, transport))
        modulesMayServeAgain = false;
    return std::make_unique<GraphModule> (node, graph, edit, transport, recordSession, valueTreeManager.get(),
                                          pluginStore.get(), meteringStore.get(), updateKind);
}

void GraphManager::rankModules() const
{
    ranksStale = false;
    for (size_t slot = 0; slot < modules.size(); ++slot)
        if (modules[slot] != nullptr)
            modules[slot]->setSumRank ((uint32_t) (modules.size() - slot));
}

void GraphManager::indexModule (GraphModule& module, size_t slot)
{
    auto* node = module.getGraphNode();
    if (node == nullptr)
        return;
    const auto [entry, added] = modulesByTrackId.try_emplace (node->id, IndexedModule {&module, slot, indexings});
    if (! added && entry->second.indexing != indexings) // listed by an earlier indexing
        entry->second = {&module, slot, indexings};
}

juce::AudioProcessorGraph::Node::Ptr GraphManager::attachAudioOutput()
{
    if (graph == nullptr)
        return {};

    const auto lockedEdit = edit.lock();
    return attachAudioOutput (lockedEdit, lockedEdit != nullptr ? lockedEdit->getTracksInHierarchyOrder() : TrackOrder());
}

juce::AudioProcessorGraph::Node::Ptr GraphManager::attachAudioOutput (const std::shared_ptr<Edit>& lockedEdit,
                                                                      const TrackOrder& order)
{
    if (graph == nullptr)
        return {};

    const auto format = outputFormatOf (lockedEdit);
    const auto transport = lockedEdit != nullptr ? lockedEdit->getTransport() : std::shared_ptr<Transport>();

    // The output node takes its channel count from the graph when it is added: the graph
    // must already carry the current output format.
    setProcessingFormat (graph->getSampleRate() > 0.0 ? graph->getSampleRate() : fallbackSampleRate,
                         graph->getBlockSize() > 0 ? graph->getBlockSize() : fallbackBlockSize);

    masterNode = GraphNode::createMaster ("master", format, "Master");
    masterModule = std::make_unique<GraphModule> (masterNode.get(), graph, edit, transport, recordSession,
                                                  valueTreeManager.get(), pluginStore.get(), meteringStore.get(),
                                                  GraphUpdates::kBatched);
    masterTransport = transport;

    connectGroupFoldersToMaster (GraphUpdates::kBatched, order);
    addGenerationMarker();

    auto outputNode = graph->addNode (std::make_unique<juce::AudioProcessorGraph::AudioGraphIOProcessor> (
                                          juce::AudioProcessorGraph::AudioGraphIOProcessor::audioOutputNode),
                                      {}, GraphUpdates::kBatched);

    if (outputNode != nullptr && masterModule->getOutputNode() != nullptr)
    {
        for (int channel = 0; channel < getChannelCount (format); ++channel)
            graph->addConnection ({{masterModule->getOutputNode()->nodeID, channel}, {outputNode->nodeID, channel}},
                                  GraphUpdates::kBatched);
        audioOutputNode = outputNode;
    }

    return outputNode;
}

void GraphManager::addGenerationMarker()
{
    generationMarker = graph->addNode (std::make_unique<GraphGenerationMarker> (renderEpoch, buildGeneration), {},
                                       GraphUpdates::kBatched);
}

void GraphManager::connectGroupFoldersToMaster (UpdateKind updateKind)
{
    if (const auto lockedEdit = edit.lock())
        connectGroupFoldersToMaster (updateKind, lockedEdit->getTracksInHierarchyOrder());
}

void GraphManager::connectGroupFoldersToMaster (UpdateKind updateKind, const TrackOrder& order)
{
    if (graph == nullptr || masterModule == nullptr || masterModule->getInputNode() == nullptr)
        return;

    const auto masterChannels = getChannelCount (masterNode->format);
    const auto masterInput = masterModule->getInputNode()->nodeID;

    for (const auto& track : order)
    {
        if (track == nullptr || track->getType() != TrackType::GroupFolder)
            continue;

        const auto* module = getGraphModuleByTrackId (track->getId());
        if (module == nullptr || module->getOutputNode() == nullptr)
            continue;

        for (int channel = 0; channel < masterChannels; ++channel)
            connectRouting ({{module->getOutputNode()->nodeID, channel}, {masterInput, channel}}, updateKind);
    }
}

bool GraphManager::connectRouting (const juce::AudioProcessorGraph::Connection& connection, UpdateKind updateKind)
{
    // A rebuild that keeps modules leaves their routing in place: a connection there already
    // is made as much as a new one (and looking it up costs less than the framework's checks
    // before adding). Such a rebuild makes the routing in the order of the one before, and a
    // connection the previous build made at the same position is there still without a
    // lookup in the framework's tree: its nodes live now, node ids are never reused, and only
    // the end of a rebuild removes routing.
    const auto position = routingConnections.size();
    const bool madeBefore = position < previousBuildRouting.size() && previousBuildRouting[position] == connection;
    if (! madeBefore && ! graph->isConnected (connection) && ! graph->addConnection (connection, updateKind))
        return false;
    routingConnections.push_back (connection);
    return true;
}

void GraphManager::removeRoutingNotMadeAgain (std::vector<juce::AudioProcessorGraph::Connection>& previous)
{
    // A rebuild makes the routing in the order of the one before: nothing changed, nothing to
    // remove. Otherwise, both sorted, the stale ones are found in one pass over each.
    if (previous == routingConnections)
        return;
    std::sort (previous.begin(), previous.end());
    auto made = routingConnections;
    std::sort (made.begin(), made.end());
    auto next = made.begin();
    for (const auto& connection : previous)
    {
        while (next != made.end() && *next < connection)
            ++next;
        if (next == made.end() || ! (*next == connection))
            graph->removeConnection (connection, GraphUpdates::kBatched);
    }
}

void GraphManager::buildOutgoingConnectionsForTrack (Track& track, const GraphModule* module, UpdateKind updateKind)
{
    if (graph == nullptr || module == nullptr || module->getOutputNode() == nullptr)
        return;

    const auto* volumeNode = module->getVolumeNode();
    if (volumeNode == nullptr)
        return;

    const auto& layout = volumeNode->getRoutingLayout();
    const auto& sourceNode = *module->getOutputNode();

    // Main output: the output track, else the parent folder. Group folders feed the master.
    if (track.getType() != TrackType::GroupFolder)
    {
        auto target = track.getOutput().lock();
        if (target == nullptr && track.getParent() != nullptr)
            if (const auto lockedEdit = edit.lock())
                target = TrackLookup::findTrackById (*lockedEdit, track.getParent()->getId());

        if (target != nullptr)
        {
            if (const auto* targetModule = getGraphModuleByTrackId (target->getId()))
            {
                if (connectUnlessFeedback (*module, sourceNode, *targetModule, layout.mainOutputStartChannel,
                                           layout.mainOutputChannelCount, updateKind))
                    description.connections.push_back (
                        {module->getGraphNode()->uuid, targetModule->getGraphNode()->uuid});
            }
        }
    }

    // Sends: each block to its target's input.
    for (const auto& send : layout.sends)
    {
        if (send.destinationTrackId.isEmpty())
            continue;

        const auto* targetModule = getGraphModuleByTrackId (send.destinationTrackId);
        if (targetModule == nullptr)
            continue;

        if (connectUnlessFeedback (*module, sourceNode, *targetModule, send.outputStartChannel, send.channelCount,
                                   updateKind))
            description.connections.push_back ({module->getGraphNode()->uuid, targetModule->getGraphNode()->uuid});
    }
}

bool GraphManager::connectUnlessFeedback (const GraphModule& source, const juce::AudioProcessorGraph::Node& sourceNode,
                                          const GraphModule& target, int sourceStart, int count, UpdateKind updateKind)
{
    const auto& targetInput = target.getInputNode();

    // Routing loaded from elsewhere may lead back to the track it starts from; the processor
    // graph would accept such a loop and feed the signal back into itself every block.
    if (targetInput != nullptr && (targetInput->nodeID == sourceNode.nodeID || moduleFeeds (target, source)))
    {
        logGraphBuild ("[GraphManager] feedbackConnectionRefused source={" + source.getGraphNode()->name +
                       "} destination={" + target.getGraphNode()->name + "}");
        return false;
    }

    bool connected = false;
    if (count > 0 && targetInput != nullptr)
        for (int channel = 0; channel < count; ++channel)
            connected = connectRouting ({{sourceNode.nodeID, sourceStart + channel}, {targetInput->nodeID, channel}},
                                        updateKind) ||
                        connected;

    if (connected)
        moduleOutputs[&source].outputs.push_back (&target);

    return true;
}

bool GraphManager::moduleFeeds (const GraphModule& from, const GraphModule& to)
{
    // Over the track routing made so far, module by module: a module's input always reaches
    // its own output, and the master feeds nothing but the audio output. The framework's own
    // query walks every connection of the graph per step, which made builds quadratic.
    // Called once per connection: the walk marks what it visited with its own number and
    // keeps its list between calls, so that it allocates nothing once grown.
    if (&from == &to)
        return true;

    const auto walk = ++routingWalks;
    auto& pending = routingWalkPending;
    pending.assign (1, &from);
    while (! pending.empty())
    {
        const auto found = moduleOutputs.find (pending.back());
        pending.pop_back();
        if (found == moduleOutputs.end() || found->second.lastWalk == walk)
            continue;

        found->second.lastWalk = walk;
        for (const auto* next : found->second.outputs)
        {
            if (next == &to)
                return true;
            pending.push_back (next);
        }
    }
    return false;
}

bool GraphManager::addTrackToRuntimeGraph (const std::shared_ptr<Track>& track,
                                           const std::shared_ptr<Transport>& transport, bool rebuild)
{
    if (track == nullptr)
        return false;

    if (getGraphModuleByTrackId (track->getId()) != nullptr)
        return true;

    if (graph == nullptr)
        return false;

    auto node = GraphNode::create (track->getId(), track->isAudioTrack(), track->getFormat(), track->getName());
    nodes.push_back (node);
    description.nodes.push_back (node);

    {
        const PluginStoreAccessGate::ScopedWrite storeWrite (pluginStoreGate);
        if (! storeWrite.isHeld())
            leaveStoreToStuckRead ("addTrack");
        modules.push_back (makeModule (node.get(), transport, GraphUpdates::kBatched));
    }

    auto& module = *modules.back();
    indexModule (module, modules.size() - 1);
    // Every rank follows from the modules' count: ranked once, before the schedule that
    // reads them is built, not once per track a batch adds.
    ranksStale = true;
    buildOutgoingConnectionsForTrack (*track, &module, GraphUpdates::kBatched);

    if (track->getType() == TrackType::GroupFolder && masterModule != nullptr &&
        masterModule->getInputNode() != nullptr && module.getOutputNode() != nullptr)
    {
        for (int channel = 0; channel < getChannelCount (masterNode->format); ++channel)
            connectRouting ({{module.getOutputNode()->nodeID, channel}, {masterModule->getInputNode()->nodeID, channel}},
                            GraphUpdates::kBatched);
    }

    if (rebuild)
    {
        rankModules();
        graph->rebuildSchedule();
    }

    return true;
}

void GraphManager::rebuildFromEdit (const std::shared_ptr<Transport>& transport)
{
    rebuilds.run ([&] { rebuildOnce (transport); });
}

void GraphManager::rebuildOnce (const std::shared_ptr<Transport>& transport)
{
    if (graph == nullptr)
        return;

    retirementQueue->collect();

    // A block prepared from the previous build must not be played after the rebuild.
    if (transport != nullptr)
        transport->noteContentChanged();

    // The previous build keeps rendering until the processor graph installs the new one:
    // everything its nodes point at is retired, not destroyed, and freed once a block of
    // the new generation has rendered.
    buildGeneration = renderEpoch->beginNewGeneration();

    GraphRetirementQueue::Batch batch;
    batch.generation = buildGeneration;
    batch.valueTreeManager = std::exchange (valueTreeManager, std::make_unique<ValueTreeManager>());

    // Tracks and parameter definitions unchanged since the previous build, or tracks only
    // added: its tree (a quarter of a large build to make) is taken over at the defaults, with
    // a tree of the new tracks' parameters beside it, before the previous manager is retired.
    // The previous nodes go on using the same raw values until they stop, and a kept strip
    // keeps them.
    const auto lockedEdit = edit.lock();
    const bool treeKept =
        lockedEdit != nullptr && valueTreeManager->takeOverTreeWithAddedTracks (*batch.valueTreeManager, *lockedEdit);

    // The hierarchy order is walked once and serves the whole build.
    const auto order = lockedEdit != nullptr ? lockedEdit->getTracksInHierarchyOrder() : TrackOrder();

    // Modules create plug-in instances: the render thread must not look into the store
    // meanwhile. A store left to a read stuck in it leaves no module to keep.
    std::optional<PluginStoreAccessGate::ScopedWrite> storeWrite;
    storeWrite.emplace (pluginStoreGate);
    if (! storeWrite->isHeld())
        leaveStoreToStuckRead ("build");

    // Ready for the first rebuild that needs a tree made, kept or not this time.
    treeWorker.start();

    // The modules made anew register their curve handles: the render thread gets them in one
    // table, published before the new schedule is installed.
    std::optional<AutomationRtBridge::RegistrationBatch> registrations;
    if (lockedEdit != nullptr)
        registrations.emplace (lockedEdit->getAutomationManager().getRtBridge());

    // A kept strip goes on reading the raw values it was bound to: only with the tree kept.
    const bool modulesKept = treeKept && mayKeepModules (*lockedEdit, transport) &&
                             rebuildKeepingModules (*lockedEdit, order, transport, batch);
    if (! modulesKept)
    {
        if (recordSession != nullptr)
            recordSession->clearTrackNodes();

        retireGraphContents (batch);
        graph->clear (GraphUpdates::kBatched);
        routingConnections.clear();
        retirementQueue->retire (std::move (batch));

        // Otherwise the tree is made on the worker thread while the modules are built here;
        // they are bound to it before the graph is prepared, so the render thread never sees a
        // strip without its raw values. A kept tree is there already when the modules are made.
        if (lockedEdit != nullptr)
        {
            // The connections are listed as the graph is wired, below.
            describeEdit (*lockedEdit, order, false);
            if (! treeKept)
                beginParameterTree (*lockedEdit);
        }
        moduleTransport = transport;
        modulesMayServeAgain = true;
        makeModulesUnderStoreWrite (transport);
        storeWrite.reset();
        if (lockedEdit != nullptr)
            connectTracks (order);
        attachAudioOutput (lockedEdit, order);
        if (! treeKept)
            finishParameterTree();
    }
    storeWrite.reset();
    registrations.reset();
    rankModules();

    // Every curve handle of this build took its lane's snapshot when it registered, moments
    // ago, and the previous build's handles are on their way out: asking every lane again
    // here (a tenth of a large rebuild) would change nothing.
    constexpr bool republishCurves = false;
    if (transport != nullptr)
    {
        prepareGraph (transport->sampleRate.load(), transport->blockSize.load(), republishCurves);
    }
    else
    {
        prepareGraph (lockedEdit != nullptr ? lockedEdit->getEditState().getProjectSampleRate() : fallbackSampleRate,
                      lockedEdit != nullptr ? lockedEdit->getEditState().getBufferSize() : fallbackBlockSize,
                      republishCurves);
    }
}

bool GraphManager::mayKeepModules (const Edit& lockedEdit, const std::shared_ptr<Transport>& transport) const
{
    return modulesMayServeAgain && masterModule != nullptr && masterNode != nullptr && audioOutputNode != nullptr &&
           generationMarker != nullptr && masterNode->format == lockedEdit.getEditState().getProjectOutputFormat() &&
           isSameOwner (moduleTransport, transport) && isSameOwner (masterTransport, lockedEdit.getTransport());
}

bool GraphManager::rebuildKeepingModules (const Edit& lockedEdit, const TrackOrder& order,
                                          const std::shared_ptr<Transport>& transport,
                                          GraphRetirementQueue::Batch& batch)
{
    // Per module of the previous build (the modules go in step with the nodes), whether it
    // serves the new build; the track lookup of the previous build finds a track's first one
    // until the modules are indexed again below.
    jassert (modules.size() == nodes.size());
    struct PreviousModule
    {
        bool kept = false;
        std::unique_ptr<GraphModule> keptModule; ///< taken out of the modules until placed again
    };
    std::vector<PreviousModule> previous (modules.size());
    const auto previousSlotOf = [this] (const juce::String& trackId) -> const IndexedModule*
    {
        const auto found = modulesByTrackId.find (trackId);
        return found != modulesByTrackId.end() ? &found->second : nullptr;
    };

    // Decided before anything changes, so that a rebuild with too much to drop is made
    // afresh with nothing undone.
    const auto outputFormat = lockedEdit.getEditState().getProjectOutputFormat();
    size_t keptCount = 0;
    for (const auto& track : order)
    {
        if (track == nullptr)
            continue;
        const auto* found = previousSlotOf (track->getId());
        if (found != nullptr && ! previous[found->slot].kept &&
            found->module->canServeAgain (*track, GraphBuilder::nodeTypeOf (*track),
                                          GraphBuilder::nodeFormatOf (*track, outputFormat)))
        {
            previous[found->slot].kept = true;
            ++keptCount;
        }
    }
    if (modules.size() - keptCount > mostModulesToDrop (modules.size()))
        return false;

    // The previous build's list goes with it; the routing the modules feed is listed again
    // (the lists keep their memory), and the track lookup is updated in place below.
    for (auto& [module, routing] : moduleOutputs)
        routing.outputs.clear();
    batch.keep (std::exchange (description.connections, {}));
    batch.nodes = std::exchange (nodes, {});

    // Every routing connection leaves a track's strip: all of them are made again below, so
    // that a change of outputs, sends or feedback refusals anywhere is wired as afresh. Those
    // already there stay; the ones not made again are removed at the end.
    previousBuildRouting = std::exchange (routingConnections, {});
    routingConnections.reserve (previousBuildRouting.size());

    // The modules not kept leave the graph, the record session (which detaches a recorder
    // from them) and the build; the previous build's marker too, so that a block that
    // renders the new one renders none of their nodes.
    const auto drop = [&] (std::unique_ptr<GraphModule> module, bool trackHasModule)
    {
        const auto& trackId = module->getGraphNode()->id;
        if (recordSession != nullptr && module->getGraphNode()->type == GraphNodeType::Audio && ! trackHasModule)
            recordSession->unregisterTrackNode (trackId);
        if (module->getInputNode() != nullptr && module->getInputNode() != module->getOutputNode())
            graph->removeNode (module->getInputNode()->nodeID, GraphUpdates::kBatched);
        if (module->getOutputNode() != nullptr)
            graph->removeNode (module->getOutputNode()->nodeID, GraphUpdates::kBatched);
        moduleOutputs.erase (module.get());
        batch.modules.push_back (std::move (module));
    };

    batch.modules.reserve (batch.modules.size() + modules.size() - keptCount + 1);
    for (size_t slot = modules.size(); slot-- > 0;)
    {
        const auto* found = previousSlotOf (modules[slot]->getGraphNode()->id);
        if (found != nullptr && found->slot == slot && previous[slot].kept)
            previous[slot].keptModule = std::move (modules[slot]);
        else // a track whose first module is kept keeps its recorder
            drop (std::move (modules[slot]), found != nullptr && found->slot != slot && previous[found->slot].kept);
    }
    modules.clear();
    graph->removeNode (generationMarker->nodeID, GraphUpdates::kBatched);
    batch.graphNodes.push_back (std::exchange (generationMarker, nullptr));

    // The kept modules' nodes stand for their tracks in the new description.
    logTrackPlugins (order);
    description = builder.buildDescription (
        lockedEdit, order, false,
        [&] (const Track& track, GraphNodeType, ChannelsFormat) -> std::shared_ptr<GraphNode>
        {
            const auto* found = previousSlotOf (track.getId());
            return found != nullptr && previous[found->slot].keptModule != nullptr ? batch.nodes[found->slot] : nullptr;
        });
    nodes = description.nodes;

    modules.reserve (nodes.size());
    for (const auto& node : nodes)
    {
        const auto* found = previousSlotOf (node->id);
        auto* kept = found != nullptr ? &previous[found->slot].keptModule : nullptr;
        if (kept != nullptr && *kept != nullptr && (*kept)->getGraphNode() == node.get())
            modules.push_back (std::move (*kept));
        else
            modules.push_back (makeModule (node.get(), transport, GraphUpdates::kBatched));
    }

    // The lookup now lists this build's modules; the tracks gone leave it.
    ++indexings;
    modulesByTrackId.reserve (nodes.size());
    for (size_t slot = 0; slot < modules.size(); ++slot)
        indexModule (*modules[slot], slot);
    for (auto entry = modulesByTrackId.begin(); entry != modulesByTrackId.end();)
        entry = entry->second.indexing != indexings ? modulesByTrackId.erase (entry) : std::next (entry);

    // A kept module the description did not take again (none should be) goes as well.
    for (auto& entry : previous)
        if (entry.keptModule != nullptr)
        {
            const bool trackHasModule = getGraphModuleByTrackId (entry.keptModule->getGraphNode()->id) != nullptr;
            drop (std::move (entry.keptModule), trackHasModule);
        }

    addGenerationMarker();
    connectTracks (order);
    connectGroupFoldersToMaster (GraphUpdates::kBatched, order);
    auto previousRouting = std::exchange (previousBuildRouting, {});
    removeRoutingNotMadeAgain (previousRouting);
    retirementQueue->retire (std::move (batch));
    return true;
}

void GraphManager::retireGraphContents (GraphRetirementQueue::Batch& batch)
{
    // Modules last first, as they were made; the master's with them.
    batch.modules.reserve (batch.modules.size() + modules.size() + 1);
    for (auto it = modules.rbegin(); it != modules.rend(); ++it)
        batch.modules.push_back (std::move (*it));
    modules.clear();
    if (masterModule != nullptr)
        batch.modules.push_back (std::move (masterModule));

    // The build's lookups and its list of connections go with it too: freeing thousands of
    // entries here would keep the next build waiting.
    batch.keep (std::exchange (modulesByTrackId, {}));
    batch.keep (std::exchange (moduleOutputs, {}));
    batch.keep (std::exchange (description.connections, {}));

    batch.nodes = std::move (nodes);
    nodes.clear();
    batch.nodes.reserve (batch.nodes.size() + description.nodes.size() + 1);
    for (auto& node : description.nodes)
        batch.nodes.push_back (std::move (node));
    description.nodes.clear();
    if (masterNode != nullptr)
        batch.nodes.push_back (std::move (masterNode));

    if (audioOutputNode != nullptr)
        batch.graphNodes.push_back (std::move (audioOutputNode));
    if (generationMarker != nullptr)
        batch.graphNodes.push_back (std::move (generationMarker));
    audioOutputNode = nullptr;
    generationMarker = nullptr;
}

void GraphManager::rebuildRuntimeGraph()
{
    if (graph == nullptr)
        return;
    if (ranksStale)
        rankModules();
    graph->rebuildSchedule();
}

void GraphManager::setProcessingFormat (double sampleRate, int blockSize) const
{
    if (graph == nullptr)
        return;

    const auto outputs = getOutputChannelCount();

    // Only when something changes: the render thread may be processing the graph.
    if (graph->getTotalNumInputChannels() != graphInputChannels || graph->getTotalNumOutputChannels() != outputs ||
        graph->getSampleRate() != sampleRate || graph->getBlockSize() != blockSize)
        graph->setPlayConfigDetails (graphInputChannels, outputs, sampleRate, blockSize);
}

void GraphManager::prepareToPlay (double sampleRate, int blockSize) const
{
    prepareGraph (sampleRate, blockSize, true);
}

void GraphManager::prepareGraph (double sampleRate, int blockSize, bool republishCurves) const
{
    if (graph == nullptr)
        return;

    // The inserts are not nodes of the graph: a plug-in left at another rate or block
    // size would process at the wrong rate or be handed longer blocks than it expects.
    // Before the graph is baked, so that only inserts no node renders yet are touched
    // during a rebuild (the kept ones are at the device's settings already).
    if (pluginStore != nullptr)
        pluginStore->prepareTrackInstances (sampleRate, blockSize);

    setProcessingFormat (sampleRate, blockSize);
    if (ranksStale)
        rankModules();
    graph->prepareToPlay (sampleRate, blockSize);

    // With nothing of an earlier build left to free (the first build), the curves of the
    // build that will replace this one are made now; otherwise once that is freed.
    if (retirementQueue->getPendingCount() == 0)
        keepCurvesReadyForNextBuild();

    if (! republishCurves)
        return;
    if (const auto lockedEdit = edit.lock())
        lockedEdit->getAutomationManager().getRtBridge().refreshAllFromLane();
}

void GraphManager::keepCurvesReadyForNextBuild() const
{
    const auto lockedEdit = edit.lock();
    if (lockedEdit == nullptr || isShutDown)
        return;

    size_t handles = masterModule != nullptr ? masterModule->getRtHandles().size() : 0;
    for (const auto& module : modules)
        handles += module->getRtHandles().size();
    lockedEdit->getAutomationManager().getRtBridge().keepCurvesReadyFor (handles);
}

int GraphManager::getOutputChannelCount() const
{
    const auto count = getChannelCount (outputFormatOf (edit.lock()));
    return count > 0 ? count : 2;
}

void GraphManager::shutdown()
{
    if (isShutDown)
        return;
    isShutDown = true;
    treeWorker.stop();
    retirementQueue->setModulesFreedCallback (nullptr);
    retirementQueue->setScheduleFreedCallback (nullptr);

    renderEpoch->close();
    const bool renderStopped = renderEpoch->waitForBlocksInProgress (shutdownTimeout);
    if (! renderStopped)
        logGraphBuild ("[GraphManager] shutdown renderCallStillRunning=true objectsLeaked=true");

    if (recordSession != nullptr)
        recordSession->clearTrackNodes();

    GraphRetirementQueue::Batch batch;
    retireGraphContents (batch);

    if (pluginStore != nullptr)
    {
        // A read stuck in a plug-in leaves the store to it.
        const PluginStoreAccessGate::ScopedWrite storeWrite (pluginStoreGate, shutdownTimeout);
        if (storeWrite.isHeld())
        {
            batch.processors = pluginStore->clear();
        }
        else
        {
            logGraphBuild ("[GraphManager] shutdown pluginStoreStillRead=true objectsLeaked=true");
            RenderWaitPolicy::abandon (std::move (pluginStore));
        }
    }

    if (graph != nullptr)
    {
        graph->setRetirementSink (nullptr);
        if (renderStopped)
            graph->releaseResources();
        graph.reset();
    }

    retirementQueue->retire (std::move (batch));
    retirementQueue->releaseAfterRenderingStopped (renderStopped ? std::chrono::milliseconds (0) : shutdownTimeout);

    if (renderStopped)
        meteringStore.reset();
    else
        RenderWaitPolicy::abandon (std::move (meteringStore));
}

//==============================================================================
juce::AudioProcessorEditor* GraphManager::getOrCreatePluginEditor (const juce::String& pluginInstanceId)
{
    return pluginStore != nullptr ? pluginStore->getOrCreatePluginEditor (pluginInstanceId) : nullptr;
}

bool GraphManager::registerAdHocProcessor (const juce::String& id, PluginProcessorHandle processor)
{
    if (pluginStore == nullptr)
    {
        PluginProcessorDisposal::dispose (std::move (processor));
        return false;
    }

    GraphRetirementQueue::Batch batch;
    {
        const PluginStoreAccessGate::ScopedWrite storeWrite (pluginStoreGate);
        if (! storeWrite.isHeld())
            leaveStoreToStuckRead ("registerAdHoc");
        batch.processors = pluginStore->registerAdHoc (id, std::move (processor));
    }

    if (! batch.processors.empty())
        retirementQueue->retire (std::move (batch));
    return true;
}

void GraphManager::unregisterAdHocProcessor (const juce::String& id)
{
    if (pluginStore == nullptr)
        return;

    GraphRetirementQueue::Batch batch;
    {
        const PluginStoreAccessGate::ScopedWrite storeWrite (pluginStoreGate);
        if (! storeWrite.isHeld())
            leaveStoreToStuckRead ("unregisterAdHoc");
        batch.processors = pluginStore->unregisterAdHoc (id);
    }

    if (! batch.processors.empty())
        retirementQueue->retire (std::move (batch));
}

void GraphManager::leaveStoreToStuckRead (const char* change)
{
    // The read keeps the store and its processors for good; new reads stay out while the
    // gate is closed and find the new store afterwards. The nodes already built keep
    // their processors (they live on in the abandoned store).
    logGraphBuild ("[GraphManager] " + juce::String (change) + " pluginStoreStillRead=true objectsLeaked=true");
    modulesMayServeAgain = false;
    RenderWaitPolicy::abandon (std::move (pluginStore));
    pluginStore = std::make_unique<PluginRuntimeInstanceStore>();
}

//==============================================================================
GraphModule* GraphManager::getGraphModuleByTrackId (const juce::String& trackId) const
{
    const auto found = modulesByTrackId.find (trackId);
    return found != modulesByTrackId.end() ? found->second.module : nullptr;
}

GraphModule* GraphManager::getGraphModuleById (const juce::String& nodeUuid) const
{
    for (const auto& module : modules)
        if (module->getGraphNode() != nullptr && module->getGraphNode()->uuid == nodeUuid)
            return module.get();

    return nullptr;
}

GraphNode* GraphManager::getNodeById (const juce::String& trackId) const
{
    return GraphBuilder::getNodeById (trackId, nodes);
}

std::vector<std::shared_ptr<TrackParameterRtHandle>> GraphManager::getAutomationRtHandles() const
{
    std::vector<std::shared_ptr<TrackParameterRtHandle>> handles;
    for (const auto& module : modules)
        handles.insert (handles.end(), module->getRtHandles().begin(), module->getRtHandles().end());
    if (masterModule != nullptr)
        handles.insert (handles.end(), masterModule->getRtHandles().begin(), masterModule->getRtHandles().end());
    return handles;
}

void GraphManager::buildConnection (const GraphModule& source, const GraphModule& destination, UpdateKind updateKind)
{
    if (destination.getInputNode() != nullptr)
        buildConnectionToNode (source, *destination.getInputNode(), updateKind);
}

void GraphManager::buildConnectionToNode (const GraphModule& source, juce::AudioProcessorGraph::Node& destination,
                                          UpdateKind updateKind)
{
    if (graph == nullptr || source.getOutputNode() == nullptr || source.getGraphNode() == nullptr)
        return;

    buildChannelBlockConnection (*source.getOutputNode(), 0, destination, 0,
                                 getChannelCount (source.getGraphNode()->format), updateKind);
}

void GraphManager::buildChannelBlockConnection (juce::AudioProcessorGraph::Node& source, int sourceStart,
                                                juce::AudioProcessorGraph::Node& destination, int destinationStart,
                                                int count, UpdateKind updateKind)
{
    if (graph == nullptr)
        return;

    for (int channel = 0; channel < count; ++channel)
        graph->addConnection (
            {{source.nodeID, sourceStart + channel}, {destination.nodeID, destinationStart + channel}}, updateKind);
}
