#include "Debug/Tools/GraphMermaidExporter.h"

juce::String GraphMermaidExporter::exportMermaid (const GraphDescription& description)
{
    juce::ignoreUnused (description);
    return {};
}
