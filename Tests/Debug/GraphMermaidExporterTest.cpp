/*
 * Compares the Mermaid text of two exporters with exact expectations. One reads a
 * juce::AudioProcessorGraph and labels its edges with channel numbers; the other reads a
 * GraphDescription and labels them with a channel count. Small hand-made graphs fix the order of
 * lines, the escaping of quotes and the treatment of missing nodes. The last test exports the
 * graph built for an edit with plugin inserts, and takes its expected counts and names from that
 * graph, as they are not known beforehand.
 */
#include "Debug/Tools/GraphMermaidExporter.h"
#include "Audio/GraphDescription.h"
#include "Audio/ParameterOnlyProcessor.h"
#include "Audio/VolumeNode.h"
#include "Debug/Tools/AudioGraphMermaidExporter.h"

#include <gtest/gtest.h>

namespace
{
using Graph = juce::AudioProcessorGraph;

/** A processor with a name, channels and optional MIDI. */
struct Named : ParameterOnlyProcessor
{
    // A count of 0 still declares a bus of one channel, but a disabled one, so the processor ends
    // up with no channels on that side. Named ("Synth", 0, 2, true) thus has two outputs and no
    // audio input.
    Named (juce::String nameIn, int ins, int outs, bool midi = false)
        : ParameterOnlyProcessor (
              BusesProperties()
                  .withInput ("In", juce::AudioChannelSet::discreteChannels (juce::jmax (ins, 1)), ins > 0)
                  .withOutput ("Out", juce::AudioChannelSet::discreteChannels (juce::jmax (outs, 1)), outs > 0)),
          name (std::move (nameIn)), usesMidi (midi)
    {
    }
    const juce::String getName() const override { return name; }
    // The graph accepts a MIDI connection only from a processor that produces MIDI to one that
    // accepts it, so one flag answers both and such a node can stand at either end.
    bool acceptsMidi() const override { return usesMidi; }
    bool producesMidi() const override { return usesMidi; }

    juce::String name;
    bool usesMidi;
};

// Ids are chosen by the caller because they appear in the text as N1, N3 and so on. An id must not
// be in use already: addNode would return null, and the result is dereferenced here.
Graph::NodeID add (Graph& graph, std::unique_ptr<juce::AudioProcessor> processor, juce::uint32 id)
{
    return graph.addNode (std::move (processor), Graph::NodeID (id))->nodeID;
}

void connect (Graph& graph, juce::uint32 from, int fromChannel, juce::uint32 to, int toChannel)
{
    // A refused connection fails the test, but ASSERT_TRUE only leaves this helper; the calling
    // test runs on.
    ASSERT_TRUE (graph.addConnection ({{Graph::NodeID (from), fromChannel}, {Graph::NodeID (to), toChannel}}));
}
} // namespace

TEST (AudioGraphMermaidExporter, EmptyGraph)
{
    Graph graph;
    EXPECT_EQ (AudioGraphMermaidExporter::exportMermaid (graph),
               "%% Number of nodes : 0, Number of connections : 0\ngraph TD\n");
}

TEST (AudioGraphMermaidExporter, NodesAndChannelRuns)
{
    Graph graph;
    graph.setPlayConfigDetails (2, 2, 48000.0, 512); // the output node takes its channels from here
    add (graph, std::make_unique<Graph::AudioGraphIOProcessor> (Graph::AudioGraphIOProcessor::audioOutputNode), 1);
    add (graph, std::make_unique<Named> ("Reverb \"Hall\"", 2, 2), 3);
    add (graph, std::make_unique<Named> ("Swap", 2, 2), 5);
    add (graph, std::make_unique<Named> ("Synth", 0, 2, true), 7);
    add (graph, std::make_unique<Named> ("Arp", 0, 2, true), 8);
    add (graph, std::make_unique<Graph::AudioGraphIOProcessor> (Graph::AudioGraphIOProcessor::midiInputNode), 9);
    connect (graph, 3, 0, 5, 0);
    connect (graph, 3, 1, 5, 1);
    // Crossed on purpose: 0 goes to 1 and 1 to 0, so the two connections cannot be written as one
    // run.
    connect (graph, 5, 0, 1, 1);
    connect (graph, 5, 1, 1, 0);
    connect (graph, 7, Graph::midiChannelIndex, 8, Graph::midiChannelIndex);
    connect (graph, 9, Graph::midiChannelIndex, 7, Graph::midiChannelIndex);

    // Six connections give four edges, one for each pair of nodes. From N3 to N5 both channels go
    // straight across and join into {0,1}>{0,1}; from N5 to N1 they cross and stay two runs in one
    // label. 4096 is the value of midiChannelIndex, printed like any other channel. Edges follow
    // the id of their source, not the signal flow, so N9 comes last although it feeds N7.
    EXPECT_EQ (AudioGraphMermaidExporter::exportMermaid (graph), "%% Number of nodes : 6, Number of connections : 6\n"
                                                                 "graph TD\n"
                                                                 "  N1[\"Audio Output\"]\n"
                                                                 "  N3[\"Reverb \\\"Hall\\\"\"]\n"
                                                                 "  N5[\"Swap\"]\n"
                                                                 "  N7[\"Synth\"]\n"
                                                                 "  N8[\"Arp\"]\n"
                                                                 "  N9[\"MIDI Input\"]\n"
                                                                 "  N3 -- \"{0,1}>{0,1}\" --> N5\n"
                                                                 "  N5 -- \"{0}>{1}, {1}>{0}\" --> N1\n"
                                                                 "  N7 -- \"{4096}>{4096}\" --> N8\n"
                                                                 "  N9 -- \"{4096}>{4096}\" --> N7\n");
}

TEST (AudioGraphMermaidExporter, NodeNamesAndMissingNodes)
{
    GraphNode described ("track-1", "Dialog", GraphNodeType::Audio, ChannelsFormat::Stereo);
    VolumeNode volume ({}, &described, {}, ChannelsFormat::Mono, ChannelsFormat::Stereo, {0, 2, {}}, {}, {}, {}, {},
                       nullptr, nullptr);
    using IO = Graph::AudioGraphIOProcessor;
    // Neither processor belongs to a graph here; the expected names follow from the IO type alone.
    IO audioIn (IO::audioInputNode), midiOut (IO::midiOutputNode);
    EXPECT_EQ (audioGraphMermaidDetail::nodeName (nullptr), "Unknown");
    EXPECT_EQ (audioGraphMermaidDetail::nodeName (&audioIn), "Audio Input");
    EXPECT_EQ (audioGraphMermaidDetail::nodeName (&midiOut), "MIDI Output");
    // The channel counts are read from the node itself, so this checks the layout of the label and
    // not how a VolumeNode picks its channels.
    EXPECT_EQ (audioGraphMermaidDetail::nodeName (&volume),
               volume.getName() + "<br/>in : " + juce::String (volume.getTotalNumInputChannels()) +
                   " > out : " + juce::String (volume.getTotalNumOutputChannels()));
    EXPECT_TRUE (audioGraphMermaidDetail::nodeName (&volume).startsWith ("Dialog"));

    // A connection to a node that is not there counts but draws nothing.
    EXPECT_EQ (audioGraphMermaidDetail::format ({{2, "A"}}, {{{Graph::NodeID (2), 0}, {Graph::NodeID (4), 0}}}),
               "%% Number of nodes : 1, Number of connections : 1\ngraph TD\n  N2[\"A\"]\n");
}

TEST (GraphMermaidExporter, DescribedNodesAndChannelCounts)
{
    GraphDescription description;
    auto master = GraphNode::createMaster ("master", ChannelsFormat::FiveOne, "Master");
    auto dialog = GraphNode::create ("track-1", true, ChannelsFormat::Mono, "Dia \"A\"");
    auto unnamed = GraphNode::create ("track-2", false, ChannelsFormat::Stereo, "");
    description.nodes = {master, dialog, unnamed};
    // Two connections are complete; the other two name "gone", once as destination and once as
    // source, and must leave no edge.
    description.connections = {
        {dialog->uuid, master->uuid}, {unnamed->uuid, dialog->uuid}, {dialog->uuid, "gone"}, {"gone", master->uuid}};

    // Nodes are numbered by their place in the list, and one without a name shows its uuid, here
    // "track-2". The label is the channel count of the destination: mono into the 5.1 master gives
    // 6, stereo into the mono track gives 1.
    EXPECT_EQ (GraphMermaidExporter::exportMermaid (description), "graph TD\n"
                                                                  "  N0[\"Master\"]\n"
                                                                  "  N1[\"Dia \\\"A\\\"\"]\n"
                                                                  "  N2[\"track-2\"]\n"
                                                                  "  N1 -- \"6\" --> N0\n"
                                                                  "  N2 -- \"1\" --> N1\n");
    EXPECT_EQ (GraphMermaidExporter::exportMermaid ({}), "graph TD\n");
}

//==============================================================================
#include "Audio/GraphTestSupport.h"
#include "Audio/RenderGraph.h"

namespace
{
// Adds nothing to the fixture; it gives the test below a suite name of its own.
class RealGraphDump : public graphtest::GraphFixture
{
};
} // namespace

// The engine's graph of a real edit with zam-plugins inserts: every track's strip has its
// node line, and the text has as many node lines as the graph has nodes.
TEST_F (RealGraphDump, EveryTrackHasItsVolumeNodeLine)
{
    const auto zam = juce::File ("/usr/lib/vst3/ZamCompX2.vst3");
    if (! zam.exists())
        GTEST_SKIP() << "zam-plugins is not installed";

    edit->getTransport()->sampleRate = 48000.0;
    edit->getTransport()->blockSize = 512;
    auto dir = edittest::groupFolder (*edit, "DIR");
    // The quotes in the name bring the escaping into the engine's graph as well.
    auto dialog = addAudioTrack ("Dialog \"A\"", dir, ChannelsFormat::Stereo, 0.5f);
    auto room = addAudioTrack ("Room", dir, ChannelsFormat::Stereo, 0.25f);
    ASSERT_TRUE (dialog->getPlugins().appendRestored (graphtest::makeInsert ("1a5e", zam)));
    ASSERT_TRUE (room->getPlugins().appendRestored (graphtest::makeInsert ("2b6f", zam)));

    graphtest::CerrCapture cerr;
    build();
    const auto& graph = *instance->getGraph();
    const auto text = AudioGraphMermaidExporter::exportMermaid (graph);

    EXPECT_TRUE (text.startsWith ("%% Number of nodes : " + juce::String (graph.getNumNodes()) +
                                  ", Number of connections : " + juce::String ((int) graph.getConnections().size()) +
                                  "\ngraph TD\n"))
        << text;
    // Only node lines contain a bracket directly followed by a quote. An edge has its quote after
    // "-- " and the header has none, so neither is counted.
    int nodeLines = 0;
    for (const auto& line : juce::StringArray::fromLines (text))
        nodeLines += line.contains ("[\"") ? 1 : 0;
    EXPECT_EQ (nodeLines, graph.getNumNodes());

    // Each name is escaped here as the exporter does it, a quote becoming a backslash and a quote,
    // and is looked for behind the node's own id.
    for (const auto* node : graph.getNodes())
        if (const auto* volume = dynamic_cast<const VolumeNode*> (node->getProcessor()))
            EXPECT_TRUE (text.contains ("  N" + juce::String (node->nodeID.uid) + "[\"" +
                                        volume->getName().replace ("\"", "\\\"") + "<br/>in : "))
                << text;
    // The loop above would also pass if the graph held no VolumeNode; these two names prove that
    // both tracks have one.
    for (const auto& name : {"Dialog \\\"A\\\":VolumeNode<br/>in : ", "Room:VolumeNode<br/>in : "})
        EXPECT_TRUE (text.contains (name)) << text;
    EXPECT_TRUE (text.contains ("Audio Output")) << text;
    EXPECT_TRUE (text.contains (" -- \"{0,1}>{0,1}\" --> ")) << text;
    // "graph" refers into the instance, so the release comes after its last use. It also happens
    // while the local "cerr" capture still exists.
    instance.reset();
}
