#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The live audio processor graph as the text of a Mermaid flowchart: one line per node,
    one edge line per pair of connected nodes with its channel pairs, for a developer to
    paste into a Mermaid viewer.

    Message thread only (where the graph is built and changed). */
class AudioGraphMermaidExporter
{
public:
    static juce::String exportMermaid (const juce::AudioProcessorGraph& graph);
};
