/*
 * Turns the current nodes and connections into a schedule on the message thread and publishes it
 * through one atomic pointer, which the render thread loads once per block. Topology changes and
 * prepareToPlay both lead to rebuildSchedule, which prepares new nodes, builds, then installs. A
 * replaced schedule is handed to the sink, or freed here after waiting for blocks in progress.
 * Nothing is built until prepareToPlay has stored the rate and block size.
 */
#include "Audio/RenderGraph.h"

#include "Audio/RenderEpoch.h"
#include "Audio/RenderWaitPolicy.h"

#include <algorithm>
#include <utility>

RenderGraph::RenderGraph (std::shared_ptr<RenderEpoch> epochIn) : epoch (std::move (epochIn)) {}

RenderGraph::~RenderGraph()
{
    // A pending update must not reach handleAsyncUpdate once destruction has begun.
    cancelPendingUpdate();
    delete current.exchange (nullptr);
}

//==============================================================================
void RenderGraph::setRetirementSink (RetirementSink sink)
{
    retirementSink = std::move (sink);
}

void RenderGraph::rebuildSchedule()
{
    // This rebuild covers whatever change was still queued, so the queued one would only repeat
    // it.
    cancelPendingUpdate();
    if (! prepared)
        return;

    prepareNodes();
    // The exchange leaves spareBuffers empty, so one set of memory never backs two schedules.
    install (RenderSchedule::build (getNodes(), getConnections(), preparedBlockSize, std::exchange (spareBuffers, {})));
}

void RenderGraph::reuseBuffersOf (std::unique_ptr<RenderSchedule> freedSchedule)
{
    // releaseBuffers nulls the schedule's channel pointers, so no block may still be rendering it.
    // A null argument keeps the spare buffers already held.
    if (freedSchedule != nullptr)
        spareBuffers = freedSchedule->releaseBuffers();
}

void RenderGraph::install (std::unique_ptr<RenderSchedule> schedule)
{
    // Read once before the exchange, so the epoch and the sink get the same label for this swap.
    const auto generation = epoch != nullptr ? epoch->getLatestGeneration() : 0;
    std::unique_ptr<RenderSchedule> previous (current.exchange (schedule.release()));
    ++scheduleBuilds;
    if (epoch != nullptr)
        epoch->markGenerationInstalled (generation);

    if (previous == nullptr)
        return;

    if (retirementSink != nullptr)
    {
        retirementSink (std::move (previous), generation);
        return;
    }

    // A block that loaded the previous schedule before the exchange may still render it.
    if (epoch != nullptr && ! epoch->waitForBlocksInProgress (RenderWaitPolicy::timeout))
    {
        RenderWaitPolicy::logAbandoned ("RenderGraph", "scheduleRelease");
        // Ownership is given away because leaving the scope would otherwise free memory a late
        // block may still read.
        RenderWaitPolicy::abandon (std::move (previous));
    }
}

bool RenderGraph::isPrepared (juce::uint32 uid) const
{
    return std::binary_search (preparedNodes.begin(), preparedNodes.end(), uid);
}

void RenderGraph::prepareNodes()
{
    // Each node once per rate and block size, as a host prepares a processor it adds.
    std::vector<juce::uint32> stillThere;
    stillThere.reserve ((size_t) getNodes().size());
    for (auto* node : getNodes())
    {
        const auto uid = node->nodeID.uid;
        // Recorded even when already prepared, so the new list matches the current nodes: with 1,
        // 2, 3 prepared, removing 2 and adding 4 gives 1, 3, 4 and prepares only 4.
        stillThere.push_back (uid);
        if (isPrepared (uid))
            continue;

        auto* processor = node->getProcessor();
        processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
        processor->setRateAndBufferSizeDetails (preparedRate, preparedBlockSize);
        processor->prepareToPlay (preparedRate, preparedBlockSize);
    }
    // The graph lists its nodes by id; the lookups rely on the order, so it is checked.
    if (! std::is_sorted (stillThere.begin(), stillThere.end()))
        std::sort (stillThere.begin(), stillThere.end());
    // Replaced only after the loop, since isPrepared searches the old list during it.
    preparedNodes = std::move (stillThere);
}

//==============================================================================
void RenderGraph::prepareToPlay (double sampleRate, int blockSize)
{
    setRateAndBufferSizeDetails (sampleRate, blockSize);

    // Going from 512 to 256 samples releases every node and empties the list, so prepareNodes
    // prepares them all again; unchanged settings keep them as they are.
    if (prepared && (sampleRate != preparedRate || blockSize != preparedBlockSize))
    {
        for (auto* node : getNodes())
            node->getProcessor()->releaseResources();
        preparedNodes.clear();
    }

    // These three must be set before rebuildSchedule, which returns early when not prepared and
    // builds from the stored values.
    prepared = true;
    preparedRate = sampleRate;
    preparedBlockSize = blockSize;
    rebuildSchedule();
}

void RenderGraph::releaseResources()
{
    cancelPendingUpdate();
    if (! prepared)
        return;

    // Nothing renders from here on; the nodes are released once no block can use them.
    std::unique_ptr<RenderSchedule> previous (current.exchange (nullptr));
    if (previous != nullptr && epoch != nullptr && ! epoch->waitForBlocksInProgress (RenderWaitPolicy::timeout))
    {
        RenderWaitPolicy::logAbandoned ("RenderGraph", "release");
        RenderWaitPolicy::abandon (std::move (previous));
        prepared = false;
        // The processors are not released here, as a block may still be inside them; the empty
        // list makes the next prepareToPlay prepare each one again.
        preparedNodes.clear();
        return;
    }
    previous.reset();

    for (auto* node : getNodes())
        if (isPrepared (node->nodeID.uid))
            node->getProcessor()->releaseResources();
    preparedNodes.clear();
    prepared = false;
}

void RenderGraph::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Render thread: the schedule stays alive for the block (see the retirement sink).
    midi.clear();
    // Loaded once, so a swap during the block does not affect it. Null, before preparation or
    // after release, gives silence.
    if (auto* schedule = current.load())
        schedule->render (buffer, getPlayHead());
    else
        buffer.clear();
}

//==============================================================================
RenderGraph::Node::Ptr RenderGraph::addNode (std::unique_ptr<juce::AudioProcessor> processor, NodeID nodeId,
                                             UpdateKind updateKind)
{
    auto node = juce::AudioProcessorGraph::addNode (std::move (processor), nodeId, updateKind);
    // Runs whatever the base class returned, whereas the connection methods rebuild only after a
    // real change.
    topologyChanged (updateKind);
    return node;
}

RenderGraph::Node::Ptr RenderGraph::removeNode (NodeID nodeId, UpdateKind updateKind)
{
    auto node = juce::AudioProcessorGraph::removeNode (nodeId, updateKind);
    topologyChanged (updateKind);
    return node;
}

RenderGraph::Node::Ptr RenderGraph::removeNode (Node* node, UpdateKind updateKind)
{
    return node != nullptr ? removeNode (node->nodeID, updateKind) : nullptr;
}

bool RenderGraph::addConnection (const Connection& connection, UpdateKind updateKind)
{
    const auto added = juce::AudioProcessorGraph::addConnection (connection, updateKind);
    if (added)
        topologyChanged (updateKind);
    return added;
}

bool RenderGraph::removeConnection (const Connection& connection, UpdateKind updateKind)
{
    const auto removed = juce::AudioProcessorGraph::removeConnection (connection, updateKind);
    if (removed)
        topologyChanged (updateKind);
    return removed;
}

bool RenderGraph::disconnectNode (NodeID nodeId, UpdateKind updateKind)
{
    const auto changed = juce::AudioProcessorGraph::disconnectNode (nodeId, updateKind);
    if (changed)
        topologyChanged (updateKind);
    return changed;
}

bool RenderGraph::removeIllegalConnections (UpdateKind updateKind)
{
    const auto changed = juce::AudioProcessorGraph::removeIllegalConnections (updateKind);
    topologyChanged (updateKind);
    return changed;
}

void RenderGraph::clear (UpdateKind updateKind)
{
    juce::AudioProcessorGraph::clear (updateKind);
    topologyChanged (updateKind);
}

void RenderGraph::topologyChanged (UpdateKind updateKind)
{
    // A sync change made off the message thread is deferred too, because rebuilding there would
    // race with the message thread's state.
    if (updateKind == UpdateKind::sync && juce::MessageManager::getInstance()->isThisTheMessageThread())
        rebuildSchedule();
    else
        triggerAsyncUpdate();
}

void RenderGraph::handleAsyncUpdate()
{
    rebuildSchedule();
}
