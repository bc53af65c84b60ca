#pragma once

#include "Audio/GraphDescription.h"

/** The engine's graph description as the text of a Mermaid flowchart: the described
    nodes and, per connection, the channel count it carries.

    Message thread only. */
class GraphMermaidExporter
{
public:
    static juce::String exportMermaid (const GraphDescription& description);
};
