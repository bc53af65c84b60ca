#include "Audio/AudioNode.h"
#include "Audio/RenderGraph.h"
#include "Audio/RenderSchedule.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace
{
using Graph = juce::AudioProcessorGraph;
using UpdateKind = Graph::UpdateKind;
constexpr int scheduleBlock = 64;

/** Writes its own awkward values (never exactly representable sums) into every output
    channel, plus whatever came in times a gain: sums of several such sources round
    differently in every order, so only the same summing order gives the same bits. With
    silentEvery, every so many blocks (shifted by the seed) it clears its buffer instead, as
    a strip does whose track plays nothing. */
class ScheduleTestNode final : public AudioNode
{
public:
    ScheduleTestNode (int ins, int outs, int seedIn, int silentEveryIn = 0)
        : AudioNode (ins, outs), seed (seedIn), silentEvery (silentEveryIn)
    {
    }

    const juce::String getName() const override { return "ScheduleTestNode"; }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        if (silentEvery > 0 && (block + seed) % silentEvery == 0)
        {
            buffer.clear();
            ++block;
            return;
        }

        const int ins = getTotalNumInputChannels();
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);
            const float gain = 0.3f + 0.0137f * (float) (seed + channel);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float own = 0.1f * std::sin (0.0173f * (float) ((block * buffer.getNumSamples() + i) * (seed + 1) + channel));
                samples[i] = (channel < ins ? samples[i] * gain : 0.0f) + own;
            }
        }
        ++block;
    }

private:
    int seed;
    int silentEvery;
    int block = 0;
};

/** The graph's input or output node, added to any processor graph (batched, as the builders
    below add everything). */
Graph::NodeID addGraphIO (Graph& graph, Graph::AudioGraphIOProcessor::IODeviceType type)
{
    return graph.addNode (std::make_unique<Graph::AudioGraphIOProcessor> (type), {}, UpdateKind::async)->nodeID;
}

void connectChannels (Graph& graph, Graph::NodeID from, int fromChannel, Graph::NodeID to, int toChannel)
{
    ASSERT_TRUE (graph.addConnection ({{from, fromChannel}, {to, toChannel}}, UpdateKind::async));
}

/** Adds the same nodes and connections to any processor graph: sources, a bus summed from
    several of them, a strip with more outputs than inputs (sends), a source read by two
    nodes, an unconnected input, the graph input and the graph output. */
template <typename GraphType>
void buildSampleGraph (GraphType& graph, int silentEvery = 0)
{
    graph.setPlayConfigDetails (2, 2, 48000.0, scheduleBlock);
    auto add = [&] (int ins, int outs, int seed)
    {
        return graph.Graph::addNode (std::make_unique<ScheduleTestNode> (ins, outs, seed, silentEvery), {},
                                     UpdateKind::async)
            ->nodeID;
    };
    auto connect = [&] (Graph::NodeID from, int fromChannel, Graph::NodeID to, int toChannel)
    { connectChannels (graph, from, fromChannel, to, toChannel); };

    const auto input = addGraphIO (graph, Graph::AudioGraphIOProcessor::audioInputNode);
    const auto output = addGraphIO (graph, Graph::AudioGraphIOProcessor::audioOutputNode);

    std::vector<Graph::NodeID> sources;
    for (int i = 0; i < 6; ++i)
        sources.push_back (add (1, 1, i));
    const auto strip = add (1, 6, 10); // main pair and two send pairs
    const auto busA = add (2, 2, 11);
    const auto busB = add (2, 2, 12);
    const auto master = add (2, 2, 13);
    const auto unconnected = add (2, 2, 14);
    const auto fromInput = add (2, 2, 15);

    for (int i = 0; i < 4; ++i)
        connect (sources[(size_t) i], 0, busA, i % 2);
    connect (sources[4], 0, strip, 0);
    connect (sources[5], 0, busA, 0);
    connect (sources[5], 0, busB, 1); // read twice
    connect (strip, 2, busB, 0);
    connect (strip, 3, busB, 1);
    connect (strip, 4, busA, 0);
    connect (strip, 5, busA, 1);
    connect (input, 0, fromInput, 0);
    connect (input, 1, fromInput, 1);
    for (auto node : {strip, busA, busB, unconnected, fromInput})
    {
        connect (node, 0, master, 0);
        connect (node, 1, master, 1);
    }
    connect (master, 0, output, 0);
    connect (master, 1, output, 1);
}

void fillInput (juce::AudioBuffer<float>& buffer, int block)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, 0.01f * (float) ((block * 7 + i * 3 + channel) % 23) - 0.11f);
}

/** The same bits on every channel and sample. */
void expectSameBits (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, int block)
{
    for (int channel = 0; channel < expected.getNumChannels(); ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (std::bit_cast<uint32_t> (actual.getSample (channel, i)),
                       std::bit_cast<uint32_t> (expected.getSample (channel, i)))
                << "block " << block << " channel " << channel << " sample " << i;
}

/** Renders the next block through the reference graph and through render, from the same
    input, and expects the same bits; returns the peak over every channel. */
template <typename Render>
float expectTheSameBlockAs (Graph& reference, Render&& render, int block, int samples)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> expected (2, samples), actual (2, samples);
    fillInput (expected, block);
    fillInput (actual, block);
    reference.processBlock (expected, midi);
    render (actual);
    expectSameBits (actual, expected, block);
    return actual.getMagnitude (0, samples);
}

/** The same through the render graph. */
float expectTheSameBlock (Graph& reference, RenderGraph& scheduled, int block, int samples)
{
    return expectTheSameBlockAs (
        reference,
        [&scheduled] (juce::AudioBuffer<float>& buffer)
        {
            juce::MidiBuffer midi;
            scheduled.processBlock (buffer, midi);
        },
        block, samples);
}

//==============================================================================
TEST (RenderScheduleTest, RendersTheSameBitsAsTheFrameworksProcessorGraph)
{
    Graph reference;
    buildSampleGraph (reference);
    reference.prepareToPlay (48000.0, scheduleBlock);

    RenderGraph scheduled (nullptr);
    buildSampleGraph (scheduled);
    scheduled.prepareToPlay (48000.0, scheduleBlock);
    ASSERT_NE (scheduled.getSchedule(), nullptr);

    for (int block = 0; block < 4; ++block)
    {
        // A longer block than prepared is rendered in pieces by both.
        const int samples = block == 3 ? scheduleBlock * 2 + 5 : scheduleBlock;
        const auto peak = expectTheSameBlock (reference, scheduled, block, samples);
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_GT (peak, 0.0f);
    }
}

TEST (RenderScheduleTest, ReusesBuffersOnceTheirLastReaderHasRun)
{
    // 100 strips of two nodes each (a source and a stereo strip with a send pair) into one
    // bus: each strip runs as soon as its source has, and every link's buffers are free
    // again once the next node has read them, so only the bus's inputs pile up.
    RenderGraph graph (nullptr);
    graph.setPlayConfigDetails (0, 2, 48000.0, scheduleBlock);
    const auto bus = graph.Graph::addNode (std::make_unique<ScheduleTestNode> (2, 2, 1), {}, UpdateKind::async);
    for (int i = 0; i < 100; ++i)
    {
        const auto source = graph.Graph::addNode (std::make_unique<ScheduleTestNode> (0, 1, i), {}, UpdateKind::async);
        const auto strip = graph.Graph::addNode (std::make_unique<ScheduleTestNode> (1, 4, i), {}, UpdateKind::async);
        graph.Graph::addConnection ({{source->nodeID, 0}, {strip->nodeID, 0}}, UpdateKind::async);
        for (int channel = 0; channel < 2; ++channel)
            graph.Graph::addConnection ({{strip->nodeID, channel}, {bus->nodeID, channel}}, UpdateKind::async);
    }
    auto previous = bus;
    for (int i = 0; i < 100; ++i)
    {
        auto link = graph.Graph::addNode (std::make_unique<ScheduleTestNode> (2, 2, i), {}, UpdateKind::async);
        for (int channel = 0; channel < 2; ++channel)
            graph.Graph::addConnection ({{previous->nodeID, channel}, {link->nodeID, channel}}, UpdateKind::async);
        previous = link;
    }
    graph.prepareToPlay (48000.0, scheduleBlock);

    const auto* schedule = graph.getSchedule();
    ASSERT_NE (schedule, nullptr);
    // 200 bus inputs, the silent buffer and the two send channels of the strip that ran last.
    EXPECT_LE (schedule->getBufferCount(), 204);

    // Every node after everything that feeds it.
    const auto order = schedule->getOrder();
    ASSERT_EQ (order.size(), 301u);
    std::map<Graph::NodeID, size_t> position;
    for (size_t i = 0; i < order.size(); ++i)
        position[order[i]->nodeID] = i;
    for (const auto& connection : graph.getConnections())
        EXPECT_LT (position[connection.source.nodeID], position[connection.destination.nodeID]);
}

/** Tracks as a session has them: 40 sources, each through a strip with a send pair, all
    strips into bus A and all sends into bus B, both buses into the output. */
template <typename GraphType>
void buildBusGraph (GraphType& graph, int silentEvery = 0)
{
    graph.setPlayConfigDetails (0, 2, 48000.0, scheduleBlock);
    auto add = [&] (int ins, int outs, int seed)
    {
        return graph.Graph::addNode (std::make_unique<ScheduleTestNode> (ins, outs, seed, silentEvery), {},
                                     UpdateKind::async)
            ->nodeID;
    };
    auto connect = [&] (Graph::NodeID from, int fromChannel, Graph::NodeID to, int toChannel)
    { connectChannels (graph, from, fromChannel, to, toChannel); };

    const auto output = addGraphIO (graph, Graph::AudioGraphIOProcessor::audioOutputNode);
    const auto busA = add (2, 2, 1);
    const auto busB = add (2, 2, 2);
    for (int i = 0; i < 40; ++i)
    {
        const auto source = add (0, 1, 3 + i);
        const auto strip = add (1, 4, 50 + i);
        connect (source, 0, strip, 0);
        for (int channel = 0; channel < 2; ++channel)
        {
            connect (strip, channel, busA, channel);
            connect (strip, 2 + channel, busB, channel);
        }
    }
    for (auto bus : {busA, busB})
        for (int channel = 0; channel < 2; ++channel)
            connect (bus, channel, output, channel);
}

/** Blocks of a graph without inputs rendered through both graphs: the same bits, and sound. */
void expectTheSameSoundingBlocks (Graph& reference, RenderGraph& scheduled, int blocks)
{
    juce::MidiBuffer midi;
    for (int block = 0; block < blocks; ++block)
    {
        juce::AudioBuffer<float> expected (2, scheduleBlock), actual (2, scheduleBlock);
        reference.processBlock (expected, midi);
        scheduled.processBlock (actual, midi);
        expectSameBits (actual, expected, block);
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_GT (actual.getMagnitude (0, scheduleBlock), 0.0f);
    }
}

TEST (RenderScheduleTest, ABusSumsEachSourceAsSoonAsItHasRunInTheFrameworksOrder)
{
    Graph reference;
    buildBusGraph (reference);
    reference.prepareToPlay (48000.0, scheduleBlock);

    RenderGraph scheduled (nullptr);
    buildBusGraph (scheduled);
    scheduled.prepareToPlay (48000.0, scheduleBlock);
    ASSERT_NE (scheduled.getSchedule(), nullptr);

    // The sums hold one buffer per bus channel, not one per source: a strip's buffers are
    // free again once it has been added in.
    EXPECT_LE (scheduled.getSchedule()->getBufferCount(), 12);

    expectTheSameSoundingBlocks (reference, scheduled, 3);
}

/** A folder summing 40 strips and the aux bus their sends feed. With busesFirst the bus and
    the folder are added before the strips (lower ids), and every node is ranked in the
    order strips, bus, folder; otherwise the nodes are added in that order and not ranked.
    With silentEvery, every node but the folder falls silent now and then (see ScheduleTestNode). */
template <typename GraphType>
void buildFolderGraph (GraphType& graph, bool busesFirst, int silentEvery = 0)
{
    graph.setPlayConfigDetails (0, 2, 48000.0, scheduleBlock);
    constexpr int strips = 40;
    auto add = [&] (int ins, int outs, int seed, uint32_t rank, bool mayFallSilent = true)
    {
        auto node = std::make_unique<ScheduleTestNode> (ins, outs, seed, mayFallSilent ? silentEvery : 0);
        if (busesFirst)
            node->setSumRank (rank);
        return graph.Graph::addNode (std::move (node), {}, UpdateKind::async)->nodeID;
    };
    auto connect = [&] (Graph::NodeID from, int fromChannel, Graph::NodeID to, int toChannel)
    { connectChannels (graph, from, fromChannel, to, toChannel); };

    const auto output = addGraphIO (graph, Graph::AudioGraphIOProcessor::audioOutputNode);
    Graph::NodeID bus, folder;
    const auto addBuses = [&]
    {
        folder = add (2, 2, 1, strips + 2, false); // what is heard sounds in every block
        bus = add (2, 2, 2, strips + 1);
    };
    if (busesFirst)
        addBuses();
    std::vector<Graph::NodeID> stripIds;
    for (int i = 0; i < strips; ++i)
    {
        const auto source = add (0, 1, 3 + i, (uint32_t) i + 1);
        stripIds.push_back (add (1, 4, 50 + i, (uint32_t) i + 1));
        connect (source, 0, stripIds.back(), 0);
    }
    if (! busesFirst)
        addBuses();
    for (const auto strip : stripIds)
        for (int channel = 0; channel < 2; ++channel)
        {
            connect (strip, channel, folder, channel);
            connect (strip, 2 + channel, bus, channel);
        }
    for (int channel = 0; channel < 2; ++channel)
    {
        connect (bus, channel, folder, channel);
        connect (folder, channel, output, channel);
    }
}

// Ranks, not ids, set the order of the sums: a graph whose buses got the lowest ids sums as
// one whose ids follow the ranks, and its folder adds each strip in as soon as it has run.
TEST (RenderScheduleTest, RankedNodesAreSummedInTheOrderOfTheirRanksWhateverTheirIds)
{
    // Also with strips and the bus falling silent in some blocks: a silent first strip leaves
    // the sum to the next one that sounds.
    for (const int silentEvery : {0, 3})
    {
        SCOPED_TRACE ("silent every " + std::to_string (silentEvery) + " blocks");
        Graph reference;
        buildFolderGraph (reference, false, silentEvery);
        reference.prepareToPlay (48000.0, scheduleBlock);

        RenderGraph scheduled (nullptr);
        buildFolderGraph (scheduled, true, silentEvery);
        scheduled.prepareToPlay (48000.0, scheduleBlock);
        ASSERT_NE (scheduled.getSchedule(), nullptr);
        EXPECT_LE (scheduled.getSchedule()->getBufferCount(), 12);

        expectTheSameSoundingBlocks (reference, scheduled, silentEvery == 0 ? 3 : 7);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Nodes that fall silent in some blocks and sound in others: a silent one is summed no
// further, and a buffer it left silent must not be taken for silent in a later block or by
// a later node that writes into it.
TEST (RenderScheduleTest, NodesThatFallSilentAndSoundAgainRenderAsTheFrameworksGraph)
{
    using Build = void (*) (Graph&, int);
    using BuildScheduled = void (*) (RenderGraph&, int);
    const std::vector<std::pair<Build, BuildScheduled>> graphs {
        {&buildSampleGraph<Graph>, &buildSampleGraph<RenderGraph>},
        {&buildBusGraph<Graph>, &buildBusGraph<RenderGraph>},
    };

    for (size_t g = 0; g < graphs.size(); ++g)
        for (const int silentEvery : {2, 3})
        {
            SCOPED_TRACE ("graph " + std::to_string (g) + ", silent every " + std::to_string (silentEvery));
            Graph reference;
            graphs[g].first (reference, silentEvery);
            reference.prepareToPlay (48000.0, scheduleBlock);
            RenderGraph scheduled (nullptr);
            graphs[g].second (scheduled, silentEvery);
            scheduled.prepareToPlay (48000.0, scheduleBlock);
            ASSERT_NE (scheduled.getSchedule(), nullptr);

            for (int block = 0; block < 7; ++block)
            {
                // One longer block, rendered in pieces.
                const int samples = block == 5 ? scheduleBlock * 2 + 5 : scheduleBlock;
                expectTheSameBlock (reference, scheduled, block, samples);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
}

TEST (RenderScheduleTest, ChangesThroughTheGraphReachTheScheduleSyncAtOnceAsyncCoalesced)
{
    RenderGraph graph (nullptr);
    graph.setPlayConfigDetails (0, 1, 48000.0, scheduleBlock);
    graph.prepareToPlay (48000.0, scheduleBlock);
    const auto builds = graph.getScheduleBuildCount();

    graph.addNode (std::make_unique<ScheduleTestNode> (0, 1, 1), {}, UpdateKind::sync);
    EXPECT_EQ (graph.getScheduleBuildCount(), builds + 1);
    EXPECT_EQ (graph.getSchedule()->getOrder().size(), 1u);

    for (int i = 0; i < 20; ++i)
        graph.addNode (std::make_unique<ScheduleTestNode> (0, 1, i), {}, UpdateKind::async);
    EXPECT_EQ (graph.getScheduleBuildCount(), builds + 1);

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return graph.getScheduleBuildCount() > builds + 1; }));
    test::runPostedMessages();
    EXPECT_EQ (graph.getScheduleBuildCount(), builds + 2);
    EXPECT_EQ (graph.getSchedule()->getOrder().size(), 21u);
}
} // namespace

namespace
{
/** Writes nothing at all: whatever its channels hold when it runs is its output. */
class SilentLeavingNode final : public AudioNode
{
public:
    SilentLeavingNode() : AudioNode (1, 2) {}
    const juce::String getName() const override { return "SilentLeavingNode"; }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

// A channel a node only outputs, and never writes, is silence: not what another node left
// in the buffer it reuses.
TEST (RenderScheduleTest, AnOutputChannelTheNodeNeverWritesIsSilent)
{
    RenderGraph graph (nullptr);
    graph.setPlayConfigDetails (0, 2, 48000.0, scheduleBlock);
    const auto output = graph.Graph::addNode (std::make_unique<Graph::AudioGraphIOProcessor> (
                                                  Graph::AudioGraphIOProcessor::audioOutputNode),
                                              {}, UpdateKind::async);
    const auto loud = graph.Graph::addNode (std::make_unique<ScheduleTestNode> (0, 4, 3), {}, UpdateKind::async);
    const auto quiet = graph.Graph::addNode (std::make_unique<SilentLeavingNode>(), {}, UpdateKind::async);
    // The loud node's unread channels are free again before the quiet node runs.
    graph.Graph::addConnection ({{loud->nodeID, 0}, {quiet->nodeID, 0}}, UpdateKind::async);
    graph.Graph::addConnection ({{quiet->nodeID, 0}, {output->nodeID, 0}}, UpdateKind::async);
    graph.Graph::addConnection ({{quiet->nodeID, 1}, {output->nodeID, 1}}, UpdateKind::async);
    graph.prepareToPlay (48000.0, scheduleBlock);

    juce::AudioBuffer<float> buffer (2, scheduleBlock);
    juce::MidiBuffer midi;
    for (int block = 0; block < 2; ++block)
    {
        graph.processBlock (buffer, midi);
        EXPECT_GT (buffer.getMagnitude (0, 0, scheduleBlock), 0.0f) << "the input passes through";
        for (int i = 0; i < scheduleBlock; ++i)
            ASSERT_EQ (buffer.getSample (1, i), 0.0f) << "block " << block << " sample " << i;
    }
}

// A host holds each processor's callback lock while it processes it; our own nodes are
// never suspended nor called back, so a block takes none of their locks: a thread holding
// one does not hold up the render.
TEST (RenderScheduleTest, OurNodesRenderWhileAnotherThreadHoldsTheirCallbackLock)
{
    RenderGraph graph (nullptr);
    graph.setPlayConfigDetails (0, 2, 48000.0, scheduleBlock);
    const auto output = graph.Graph::addNode (std::make_unique<Graph::AudioGraphIOProcessor> (
                                                  Graph::AudioGraphIOProcessor::audioOutputNode),
                                              {}, UpdateKind::async);
    const auto source = graph.Graph::addNode (std::make_unique<ScheduleTestNode> (0, 2, 3), {}, UpdateKind::async);
    graph.Graph::addConnection ({{source->nodeID, 0}, {output->nodeID, 0}}, UpdateKind::async);
    graph.Graph::addConnection ({{source->nodeID, 1}, {output->nodeID, 1}}, UpdateKind::async);
    graph.prepareToPlay (48000.0, scheduleBlock);

    juce::AudioBuffer<float> buffer (2, scheduleBlock);
    std::optional<juce::ScopedLock> held;
    held.emplace (source->getProcessor()->getCallbackLock());
    auto rendered = std::async (std::launch::async,
                                [&]
                                {
                                    juce::MidiBuffer midi;
                                    graph.processBlock (buffer, midi);
                                });
    // A generous deadline: the render takes microseconds, or waits until the lock goes.
    const bool finished = rendered.wait_for (std::chrono::seconds (30)) == std::future_status::ready;
    EXPECT_TRUE (finished) << "the render waited for the node's callback lock";
    held.reset();
    rendered.get();
    EXPECT_GT (buffer.getMagnitude (0, 0, scheduleBlock), 0.0f);
}
} // namespace

namespace
{
// A schedule built on the buffers of one that rendered before (a rebuild reusing a freed
// schedule's memory) starts from silence: every block equals the framework's bit for bit,
// the inputs fed by nothing included.
/** The sample graph in the framework's graph and in a render graph whose every build takes
    the buffers of the schedule it replaces, both prepared. */
struct SampleGraphsReusingBuffers
{
    SampleGraphsReusingBuffers()
    {
        buildSampleGraph (reference);
        reference.prepareToPlay (48000.0, scheduleBlock);

        buildSampleGraph (scheduled);
        scheduled.setRetirementSink ([this] (std::unique_ptr<RenderSchedule> replaced, uint64_t)
                                     { scheduled.reuseBuffersOf (std::move (replaced)); });
        scheduled.prepareToPlay (48000.0, scheduleBlock);
    }

    Graph reference;
    RenderGraph scheduled {nullptr};
};

TEST (RenderScheduleTest, ABuildOnAFreedSchedulesBuffersRendersLikeAFreshOne)
{
    SampleGraphsReusingBuffers graphs;
    auto& [reference, scheduled] = graphs;

    for (int block = 0; block < 4; ++block)
    {
        if (block > 0)
            scheduled.rebuildSchedule(); // on the buffers the previous block left full

        expectTheSameBlock (reference, scheduled, block, scheduleBlock);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

/** Notes what its buffer holds when it runs. */
class InputWatchingNode final : public AudioNode
{
public:
    InputWatchingNode() : AudioNode (1, 1) {}
    const juce::String getName() const override { return "InputWatchingNode"; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        markedClear = buffer.hasBeenCleared();
        magnitude = buffer.getMagnitude (0, 0, buffer.getNumSamples());
        buffer.clear(); // nothing of its own, as a track past its clips
    }

    bool markedClear = false;
    float magnitude = -1.0f;
};

// A node of ours that nothing feeds (a track source) starts from silence in a buffer that
// says so, whatever another node left in the buffer it reuses: it need not clear it again.
TEST (RenderScheduleTest, ANodeFedByNothingStartsFromASilentBufferMarkedClear)
{
    RenderGraph graph (nullptr);
    graph.setPlayConfigDetails (0, 1, 48000.0, scheduleBlock);
    const auto output = graph.Graph::addNode (std::make_unique<Graph::AudioGraphIOProcessor> (
                                                  Graph::AudioGraphIOProcessor::audioOutputNode),
                                              {}, UpdateKind::async);
    const auto loud = graph.Graph::addNode (std::make_unique<ScheduleTestNode> (0, 3, 5), {}, UpdateKind::async);
    auto watching = std::make_unique<InputWatchingNode>();
    auto* watcher = watching.get();
    const auto source = graph.Graph::addNode (std::move (watching), {}, UpdateKind::async);
    // The loud node's unread channels are free again before the source runs.
    graph.Graph::addConnection ({{loud->nodeID, 0}, {output->nodeID, 0}}, UpdateKind::async);
    graph.Graph::addConnection ({{source->nodeID, 0}, {output->nodeID, 0}}, UpdateKind::async);
    graph.prepareToPlay (48000.0, scheduleBlock);

    juce::AudioBuffer<float> buffer (1, scheduleBlock);
    juce::MidiBuffer midi;
    for (int block = 0; block < 3; ++block)
    {
        graph.processBlock (buffer, midi);
        EXPECT_EQ (watcher->magnitude, 0.0f) << "block " << block;
        EXPECT_TRUE (watcher->markedClear) << "block " << block;
        EXPECT_GT (buffer.getMagnitude (0, 0, scheduleBlock), 0.0f);
    }
}
} // namespace

namespace
{
// A build takes the memory of a freed schedule as it is, without clearing it: nothing that
// memory held may reach the output. Built on memory full of NaNs, every graph renders what
// the framework's graph renders, the silent buffer (an output channel nothing feeds) included.
TEST (RenderScheduleTest, NothingAFreedSchedulesMemoryHeldIsHeard)
{
    struct Case
    {
        const char* name;
        void (*build) (Graph&);
    };
    const Case cases[] {
        {"sample graph", [] (Graph& graph) { buildSampleGraph (graph); }},
        {"buses", [] (Graph& graph) { buildBusGraph (graph); }},
        {"one output channel fed", [] (Graph& graph)
         {
             graph.setPlayConfigDetails (0, 2, 48000.0, scheduleBlock);
             const auto output = graph.Graph::addNode (std::make_unique<Graph::AudioGraphIOProcessor> (
                                                           Graph::AudioGraphIOProcessor::audioOutputNode),
                                                       {}, UpdateKind::async);
             const auto source = graph.Graph::addNode (std::make_unique<ScheduleTestNode> (0, 1, 4), {}, UpdateKind::async);
             graph.Graph::addConnection ({{source->nodeID, 0}, {output->nodeID, 0}}, UpdateKind::async);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Graph reference;
        c.build (reference);
        reference.prepareToPlay (48000.0, scheduleBlock);

        RenderGraph nodes (nullptr); // prepares the nodes the schedule renders
        c.build (nodes);
        nodes.prepareToPlay (48000.0, scheduleBlock);

        const auto nan = std::numeric_limits<float>::quiet_NaN();
        RenderSchedule::Buffers poisoned;
        poisoned.pool.assign ((size_t) scheduleBlock * 256, nan);
        poisoned.scratch.setSize (AudioNode::scratchChannels, scheduleBlock);
        for (int channel = 0; channel < AudioNode::scratchChannels; ++channel)
            juce::FloatVectorOperations::fill (poisoned.scratch.getWritePointer (channel), nan, scheduleBlock);

        auto schedule = RenderSchedule::build (nodes.getNodes(), nodes.getConnections(), scheduleBlock,
                                               std::move (poisoned));
        ASSERT_LE ((size_t) schedule->getBufferCount() * scheduleBlock, (size_t) scheduleBlock * 256)
            << "the poisoned memory is too small to be reused";
        for (int block = 0; block < 3 && ! ::testing::Test::HasFatalFailure(); ++block)
            expectTheSameBlockAs (
                reference, [&schedule] (juce::AudioBuffer<float>& buffer) { schedule->render (buffer, nullptr); }, block,
                scheduleBlock);
    }
}

// Each rebuild compiles the connections as they are now, on the memory of the schedule it
// replaces: after every change the graph renders what the framework's graph renders.
TEST (RenderScheduleTest, ConnectionsAddedAndRemovedBetweenBuildsRenderAsTheFrameworksGraph)
{
    // Node ids in the order buildSampleGraph adds them.
    const Graph::NodeID source0 {3}, strip {9}, busA {10}, busB {11}, master {12}, unconnected {13};
    const auto connect = [] (Graph& graph, Graph::NodeID from, int fromChannel, Graph::NodeID to, int toChannel)
    { return graph.Graph::addConnection ({{from, fromChannel}, {to, toChannel}}, UpdateKind::sync); };

    struct Change
    {
        const char* name;
        std::function<bool (Graph&)> apply;
    };
    const std::vector<Change> changes {
        {"a send pair removed",
         [&] (Graph& graph)
         {
             return graph.Graph::removeConnection ({{strip, 2}, {busB, 0}}, UpdateKind::sync) &&
                    graph.Graph::removeConnection ({{strip, 3}, {busB, 1}}, UpdateKind::sync);
         }},
        {"a source read by a second bus", [&] (Graph& graph) { return connect (graph, source0, 0, busB, 0); }},
        {"a node fed by nothing now fed", [&] (Graph& graph) { return connect (graph, strip, 4, unconnected, 0); }},
        {"a bus removed with its connections",
         [&] (Graph& graph) { return graph.Graph::removeNode (busA, UpdateKind::sync) != nullptr; }},
        {"a node added between a bus and the master",
         [&] (Graph& graph)
         {
             const auto added =
                 graph.Graph::addNode (std::make_unique<ScheduleTestNode> (2, 2, 20), {}, UpdateKind::sync)->nodeID;
             return connect (graph, busB, 0, added, 0) && connect (graph, busB, 1, added, 1) &&
                    connect (graph, added, 0, master, 0) && connect (graph, added, 1, master, 1);
         }},
        {"a bus disconnected", [&] (Graph& graph) { return graph.Graph::disconnectNode (busB, UpdateKind::sync); }},
    };

    SampleGraphsReusingBuffers graphs;
    auto& [reference, scheduled] = graphs;
    ASSERT_NE (reference.getNodeForId (master), nullptr);

    int block = 0;
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        ASSERT_TRUE (change.apply (reference));
        ASSERT_TRUE (change.apply (scheduled));
        scheduled.rebuildSchedule();
        ASSERT_EQ (scheduled.getSchedule()->getOrder().size(), (size_t) reference.getNodes().size());

        for (int i = 0; i < 2; ++i, ++block)
        {
            expectTheSameBlock (reference, scheduled, block, scheduleBlock);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}
} // namespace
