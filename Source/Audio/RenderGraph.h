#pragma once

#include "Audio/RenderSchedule.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class RenderEpoch;

/** The audio graph of an edit: the framework's processor graph as the store of nodes and
    connections (which every caller and query keeps using), rendered from a RenderSchedule
    of our own instead of the framework's render sequence, whose build grows with the
    square of the nodes times the buffers.

    The graph never hands play settings to the framework's side, so the framework never
    builds its sequence. prepareToPlay prepares the nodes (each once per rate and block
    size) and installs a schedule; so does every change made through this class with the
    `sync` update kind (changes through the base class, as the graph builder batches them,
    take effect at the next rebuildSchedule or prepareToPlay), and `async` changes
    coalesce into one rebuild on the message loop.

    A new schedule is swapped in with one atomic exchange, so a block renders wholly from
    one schedule; the previous one goes to the retirement sink with the generation of the
    new one (see GraphRetirementQueue) and is freed once no block can be rendering it.

    Threads: everything on the message thread, but processBlock (render thread,
    allocation-free: it loads the current schedule and renders it).
*/
class RenderGraph : public juce::AudioProcessorGraph, private juce::AsyncUpdater
{
public:
    using UpdateKind = juce::AudioProcessorGraph::UpdateKind;

    /** Where a replaced schedule goes: given the schedule and the render generation of the
        one that replaced it. */
    using RetirementSink = std::function<void (std::unique_ptr<RenderSchedule>, uint64_t)>;

    /** A graph whose render calls are counted by the epoch (the one the graph instance's
        render calls run in); the epoch's latest generation labels each schedule. */
    explicit RenderGraph (std::shared_ptr<RenderEpoch> epoch);

    /** Frees the current schedule (no render may be running by now). */
    ~RenderGraph() override;

    //==============================================================================
    /** Sets where replaced schedules go. Without a sink, a replaced schedule is freed at
        once when no block is rendering, else after a bounded wait, else leaked. */
    void setRetirementSink (RetirementSink sink);

    /** Compiles the nodes and connections as they are now into a schedule and swaps it in.
        Nodes not yet prepared are prepared first. Nothing renders before prepareToPlay. */
    void rebuildSchedule();

    /** Takes the buffers of a replaced schedule that nothing renders any more for the next
        build, and frees the schedule. */
    void reuseBuffersOf (std::unique_ptr<RenderSchedule> freedSchedule);

    /** Schedules added since the graph was made (for checks of the rebuild policy). */
    int getScheduleBuildCount() const noexcept { return scheduleBuilds; }

    /** The installed schedule. Message thread (the render thread only reads it inside
        processBlock). */
    const RenderSchedule* getSchedule() const noexcept { return current.load(); }

    //==============================================================================
    // Topology changes that keep the schedule up to date (see the class description).
    Node::Ptr addNode (std::unique_ptr<juce::AudioProcessor> processor, NodeID nodeId = {},
                       UpdateKind updateKind = UpdateKind::sync);
    Node::Ptr removeNode (NodeID nodeId, UpdateKind updateKind = UpdateKind::sync);
    Node::Ptr removeNode (Node* node, UpdateKind updateKind = UpdateKind::sync);
    bool addConnection (const Connection& connection, UpdateKind updateKind = UpdateKind::sync);
    bool removeConnection (const Connection& connection, UpdateKind updateKind = UpdateKind::sync);
    bool disconnectNode (NodeID nodeId, UpdateKind updateKind = UpdateKind::sync);
    bool removeIllegalConnections (UpdateKind updateKind = UpdateKind::sync);
    void clear (UpdateKind updateKind = UpdateKind::sync);

    //==============================================================================
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessorGraph::processBlock;

private:
    //==============================================================================
    void handleAsyncUpdate() override;
    void topologyChanged (UpdateKind updateKind);
    void prepareNodes();
    bool isPrepared (juce::uint32 uid) const;
    void install (std::unique_ptr<RenderSchedule> schedule);

    std::shared_ptr<RenderEpoch> epoch;
    RetirementSink retirementSink;
    std::atomic<RenderSchedule*> current {nullptr};
    bool prepared = false;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;
    std::vector<juce::uint32> preparedNodes; ///< node uids prepared at the current settings, ascending
    RenderSchedule::Buffers spareBuffers; ///< of a freed schedule, for the next build
    int scheduleBuilds = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderGraph)
};
