/*
 * Writes the graph in two passes: the nodes first, which also fills a table from uuid to label and
 * format, then the connections, which are resolved through that table.
 */
#include "Debug/Tools/GraphMermaidExporter.h"

#include "Debug/Tools/MermaidText.h"

#include <map>

juce::String GraphMermaidExporter::exportMermaid (const GraphDescription& description)
{
    juce::String text ("graph TD\n");

    struct Described
    {
        juce::String label;
        int format = 0;
    };
    std::map<juce::String, Described> byUuid;

    int position = 0;
    for (const auto& node : description.nodes)
    {
        // The number advances for null entries too, so a label is the node's index in the
        // description: node, null, node gives N0 and N2.
        const auto label = "N" + juce::String (position++);
        if (node == nullptr)
            continue;
        byUuid[node->uuid] = {label, (int) node->format};
        text << mermaidText::nodeLine (label, node->name.isNotEmpty() ? node->name : node->id);
    }

    // The channels a connection carries: the fed node's, else the feeding node's.
    auto channelsOf = [&] (const GraphConnectionDescription& c)
    {
        auto known = byUuid.find (c.destination);
        if (known == byUuid.end())
            known = byUuid.find (c.source);
        if (known == byUuid.end())
            return 1;
        // Format 0 means one channel and 7 means eight; from 8 on the edge shows 0.
        return known->second.format >= 8 ? 0 : known->second.format + 1;
    };

    for (const auto& c : description.connections)
    {
        const auto source = byUuid.find (c.source);
        const auto destination = byUuid.find (c.destination);
        // A connection with an undescribed end is left out.
        if (source == byUuid.end() || destination == byUuid.end())
            continue;
        text << mermaidText::edgeLine (source->second.label, juce::String (channelsOf (c)), destination->second.label);
    }
    return text;
}
