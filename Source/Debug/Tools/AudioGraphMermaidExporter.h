#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The live audio processor graph as the text of a Mermaid flowchart: one line per node,
    one edge line per pair of connected nodes with its channel pairs, for a developer to
    paste into a Mermaid viewer.

    Message thread only (where the graph is built and changed). */
class AudioGraphMermaidExporter
{
public:
    static juce::String exportMermaid (const juce::AudioProcessorGraph& graph);
};

//==============================================================================
// Implementation details, shared with the tests.
namespace audioGraphMermaidDetail
{
struct Node
{
    juce::uint32 id = 0;
    juce::String name;
};

/** The name a node line shows for the processor (null: "Unknown"). */
juce::String nodeName (const juce::AudioProcessor* processor);

/** The text for these nodes (in order) and connections; a connection to a node not listed
    is counted in the header and drawn as no edge. */
juce::String format (const std::vector<Node>& nodes,
                     const std::vector<juce::AudioProcessorGraph::Connection>& connections);
} // namespace audioGraphMermaidDetail
