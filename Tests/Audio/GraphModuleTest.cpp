/*
 * Checks how one track's part of the audio graph is put together: its input node, its channel
 * strip, the send blocks on the strip's outputs and the parameter handles it holds. Most tests set
 * up tracks in an edit, build the whole graph and then look up the module by track id. Others
 * construct a module directly over the same graph and stores, to reach cases a normal build does
 * not give. In both cases tracks, formats and sends must be in place before the module is made,
 * because its layout is read from them then.
 */
#include "Audio/GraphModule.h"
#include "Audio/AudioTrackNode.h"
#include "Audio/GraphNode.h"
#include "Audio/TrackMeteringStore.h"
#include "Audio/ValueTreeManager.h"
#include "Automation/NativeParameterKeys.h"
#include "GraphTestSupport.h"
#include "Model/AuxTrack.h"
#include "Model/Send.h"
#include "Model/TrackGroupFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace
{
using graphtest::channelIs;
using graphtest::GraphFixture;
using Graph = juce::AudioProcessorGraph;

// Collects the (source channel, destination channel) pairs of the direct links between two nodes.
// A set makes the result independent of the order in which the graph lists its connections, so a
// test can compare it with a literal.
std::set<std::pair<int, int>> channelsBetween (Graph& graph, const Graph::Node& from, const Graph::Node& to)
{
    std::set<std::pair<int, int>> result;
    for (const auto& connection : graph.getConnections())
        if (connection.source.nodeID == from.nodeID && connection.destination.nodeID == to.nodeID)
            result.emplace (connection.source.channelIndex, connection.destination.channelIndex);
    return result;
}

class GraphModuleTest : public GraphFixture
{
protected:
    // Initialised after the GraphFixture base, which is why the edit can already be used here.
    std::shared_ptr<TrackGroupFolder> dir = edittest::groupFolder (*edit, "DIR");

    /** A module made on its own, with the fixture graph's stores. */
    std::unique_ptr<GraphModule> makeModule (GraphNode& node)
    {
        // The value tree manager is the one of the built graph, so a value set through manager()
        // is also what the strip of this module reads.
        return std::make_unique<GraphModule> (
            &node, instance->getGraph(), edit, edit->getTransport(), nullptr, manager().getValueTreeManager(),
            manager().getPluginRuntimeInstanceStore(), manager().getMeteringStore(), Graph::UpdateKind::sync);
    }

    std::shared_ptr<Track> addAux (const juce::String& name)
    {
        return edittest::addTrack (*edit, TrackType::Aux, name, dir);
    }

    // A send and its level parameter are two separate registrations. Tests that want a send
    // without a parameter call addSend directly and leave out the second step.
    void addSendTo (Track& track, const std::shared_ptr<Track>& destination)
    {
        track.addSend (Send::create (destination, {}));
        edit->registerTrackSendVolumeParameter (track.getId(), destination->getId(), destination->getName());
    }
};

TEST_F (GraphModuleTest, MonoTrackInAStereoProjectFeedsATwoChannelStripFromOneChannel)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Mono, 0.0f);
    build();

    auto* module = manager().getGraphModuleByTrackId (track->getId());
    ASSERT_NE (module, nullptr);
    auto* trackNode = dynamic_cast<AudioTrackNode*> (module->getInputNode()->getProcessor());
    ASSERT_NE (trackNode, nullptr);
    EXPECT_EQ (trackNode->getTotalNumOutputChannels(), 1);

    auto* strip = module->getVolumeNode();
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (strip->getTotalNumInputChannels(), 1);
    EXPECT_EQ (strip->getRoutingLayout().mainOutputChannelCount, 2);
    EXPECT_EQ (strip->getPanStrategy(), PanStrategy::MonoToStereo);
    // One link is enough: the strip takes a single channel and does the widening itself, so a
    // second pair here would mean the mono signal was duplicated before the pan.
    EXPECT_EQ (channelsBetween (*instance->getGraph(), *module->getInputNode(), *module->getOutputNode()),
               (std::set<std::pair<int, int>> {{0, 0}}));

    // The two taps sit on either side of the widening, hence one channel before the strip's
    // processing and two after it.
    EXPECT_EQ (manager().getMeteringStore()->getTrackSnapshot (track->getId(), MeteringTapPoint::Pre).channelCount, 1);
    EXPECT_EQ (manager().getMeteringStore()->getTrackSnapshot (track->getId(), MeteringTapPoint::Post).channelCount, 2);
}

TEST_F (GraphModuleTest, SendBlocksKeepThePositionsOfEmptyAndDanglingSends)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    auto first = addAux ("First");
    auto third = addAux ("Third");
    auto gone = std::make_shared<AuxTrack> ("Gone");
    addSendTo (*track, first);
    track->addSend (nullptr);
    addSendTo (*track, third);
    track->addSend (Send::create (gone, {}));
    // Drops the last reference to a track the edit never held, so by the time of the build the
    // fourth send points at nothing.
    gone.reset();
    build();

    auto* module = manager().getGraphModuleByTrackId (track->getId());
    const auto& layout = module->getVolumeNode()->getRoutingLayout();
    // Four sends were added but three are listed. Each send takes two channels after the strip's
    // main pair, so the blocks start at 2, 4, 6 and 8. The null send has no entry, yet its
    // channels 4 and 5 stay reserved, which is why the third send starts at 6. The dangling send
    // keeps an entry with an empty id and no level parameter. The total is 2 + 4 * 2 = 10.
    ASSERT_EQ (layout.sends.size(), 3u);
    EXPECT_EQ (layout.sends[0].destinationTrackId, first->getId());
    EXPECT_EQ (layout.sends[0].outputStartChannel, 2);
    EXPECT_EQ (layout.sends[0].channelCount, 2);
    EXPECT_EQ (layout.sends[1].destinationTrackId, third->getId());
    EXPECT_EQ (layout.sends[1].outputStartChannel, 6);
    EXPECT_EQ (layout.sends[1].channelCount, 2);
    EXPECT_EQ (layout.sends[2].destinationTrackId, "");
    EXPECT_EQ (layout.sends[2].outputStartChannel, 8);
    EXPECT_EQ (layout.sends[2].level.rawValue, nullptr);
    EXPECT_EQ (layout.sends[2].level.handle, nullptr);
    EXPECT_EQ (module->getVolumeNode()->getTotalNumOutputChannels(), 10);

    auto& graph = *instance->getGraph();
    const auto& strip = *module->getOutputNode();
    EXPECT_EQ (channelsBetween (graph, strip, *manager().getGraphModuleByTrackId (first->getId())->getInputNode()),
               (std::set<std::pair<int, int>> {{2, 0}, {3, 1}}));
    EXPECT_EQ (channelsBetween (graph, strip, *manager().getGraphModuleByTrackId (third->getId())->getInputNode()),
               (std::set<std::pair<int, int>> {{6, 0}, {7, 1}}));
    // Channels 8 and 9 belong to the dangling send. They exist on the strip but must lead nowhere.
    for (const auto& connection : graph.getConnections())
        if (connection.source.nodeID == strip.nodeID)
            EXPECT_LT (connection.source.channelIndex, 8) << "the dangling send's block is connected";
}

TEST_F (GraphModuleTest, ThreeSendsWithTheSecondEmptyGiveEightOutputChannels)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    addSendTo (*track, addAux ("First"));
    track->addSend (nullptr);
    addSendTo (*track, addAux ("Third"));
    build();

    const auto* strip = manager().getGraphModuleByTrackId (track->getId())->getVolumeNode();
    // Two main channels plus three blocks of two, the empty one included: 2 + 3 * 2 = 8.
    EXPECT_EQ (strip->getTotalNumOutputChannels(), 8);
    ASSERT_EQ (strip->getRoutingLayout().sends.size(), 2u);
    EXPECT_EQ (strip->getRoutingLayout().sends[0].outputStartChannel, 2);
    EXPECT_EQ (strip->getRoutingLayout().sends[1].outputStartChannel, 6);
}

TEST_F (GraphModuleTest, ParameterWithoutDefinitionGetsItsRawValueButNoHandle)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.0f);
    addClip (*track, constantFile ("lr", 2, [] (int channel) { return channel == 0 ? 0.5f : 0.1f; }));
    build();
    ASSERT_EQ (manager().getGraphModuleByTrackId (track->getId())->getRtHandles().size(), 3u); // volume, pan, width

    // The definition goes, the tree (made at the build) keeps the parameter.
    edit->getParameterStore().removeParameter ({AutomationOwnerType::track, track->getId()},
                                               NativeParameterKeys::width);
    // The module from the build took its handles while the definition still existed, so a second
    // one is made to see the effect of the removal.
    auto node = GraphNode::create (track->getId(), true, ChannelsFormat::Stereo, "A again");
    const auto module = makeModule (*node);
    EXPECT_EQ (module->getRtHandles().size(), 2u);

    // The strip follows the raw value: width 0 makes both sides the mid signal.
    manager().getValueTreeManager()->setParameterValue (
        ParameterId::fromTrackId (track->getId(), NativeParameterKeys::width), 0.0f);
    auto* strip = module->getVolumeNode();
    // The strip is run by hand here instead of through the graph, so it is given its sample rate
    // and block size first.
    strip->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 4);
    for (int i = 0; i < 4; ++i)
    {
        buffer.setSample (0, i, 0.5f);
        buffer.setSample (1, i, 0.1f);
    }
    juce::MidiBuffer midi;
    strip->processBlock (buffer, midi);
    // The mid signal is (0.5 + 0.1) / 2 = 0.3 on both sides.
    EXPECT_TRUE (channelIs (buffer, 0, 0.3f, 1.0e-6f));
    EXPECT_TRUE (channelIs (buffer, 1, 0.3f, 1.0e-6f));
}

TEST_F (GraphModuleTest, MasterHasNoTrackInsertsSendsOrHandles)
{
    addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.0f);
    build();

    const auto* master = manager().getMasterModule();
    ASSERT_NE (master, nullptr);
    // The master has a single node in both roles: what enters it and what leaves it is the same
    // strip.
    EXPECT_EQ (master->getInputNode(), master->getOutputNode());
    EXPECT_TRUE (master->getRtHandles().empty());
    EXPECT_TRUE (master->getVolumeNode()->getRoutingLayout().sends.empty());
    EXPECT_EQ (master->getVolumeNode()->getName(), "Master:VolumeNode");
}

TEST_F (GraphModuleTest, NodeOfAMissingTrackGetsEmptyProcessors)
{
    build();

    // No track in the edit has this id. The module is still built, and its track node falls back
    // to mono although the graph node asks for stereo.
    auto node = GraphNode::create ("f00d", true, ChannelsFormat::Stereo, "Ghost");
    const auto module = makeModule (*node);
    auto* trackNode = dynamic_cast<AudioTrackNode*> (module->getInputNode()->getProcessor());
    ASSERT_NE (trackNode, nullptr);
    EXPECT_EQ (trackNode->getTrack(), nullptr);
    EXPECT_EQ (trackNode->getFormat(), ChannelsFormat::Mono);
    EXPECT_TRUE (module->getVolumeNode()->getRoutingLayout().sends.empty());
}

TEST_F (GraphModuleTest, ModuleNeedsALiveGraph)
{
    auto node = GraphNode::create ("f00d", false, ChannelsFormat::Stereo, "Bus");
    // Outlives the graph, which is destroyed at the end of the block below. Locking it afterwards
    // gives null, and the constructor must answer that by throwing.
    std::weak_ptr<Graph> gone;
    {
        auto graph = std::make_shared<Graph>();
        gone = graph;
    }

    try
    {
        GraphModule module (node.get(), gone, edit, edit->getTransport(), nullptr, nullptr, nullptr, nullptr,
                            Graph::UpdateKind::sync);
        FAIL() << "a module was built without a graph";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ (error.what(), "GraphNode is nullptr");
    }
}

} // namespace
