#include "Debug/Tools/AudioGraphMermaidExporter.h"

juce::String AudioGraphMermaidExporter::exportMermaid (const juce::AudioProcessorGraph& graph)
{
    juce::ignoreUnused (graph);
    return {};
}
