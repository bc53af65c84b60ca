/*
 * Turns a processor graph into Mermaid flowchart text. The export call copies each node's id and
 * display name into a plain list and passes it on with the graph's connections. The formatter then
 * works on that data alone: it writes a header with the counts, a line per node, and lastly the
 * edges, with the connections between the same two nodes gathered into one line.
 */
#include "Debug/Tools/AudioGraphMermaidExporter.h"

#include "Audio/VolumeNode.h"
#include "Debug/Tools/MermaidText.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace audioGraphMermaidDetail
{
juce::String nodeName (const juce::AudioProcessor* processor)
{
    if (processor == nullptr)
        return "Unknown";

    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    if (const auto* io = dynamic_cast<const IO*> (processor))
    {
        switch (io->getType())
        {
            case IO::audioInputNode:
                return "Audio Input";
            case IO::audioOutputNode:
                return "Audio Output";
            case IO::midiInputNode:
                return "MIDI Input";
            case IO::midiOutputNode:
                return "MIDI Output";
            default:
                return "Audio IO";
        }
    }

    // Comes after the graph's own input and output processors and before the plain name, because a
    // volume node also shows its channel counts, on a second label line made by the break tag.
    if (const auto* volume = dynamic_cast<const VolumeNode*> (processor))
        return volume->getName() + "<br/>" + "in : " + juce::String (volume->getTotalNumInputChannels()) +
               " > out : " + juce::String (volume->getTotalNumOutputChannels());

    return processor->getName();
}
} // namespace audioGraphMermaidDetail

namespace
{
/** Channel pairs in runs of consecutive pairs: "{0,1}>{0,1}, {3}>{5}". */
juce::String edgeText (std::vector<std::pair<int, int>> pairs)
{
    // Runs are found by comparing neighbours, so the pairs must be in order of source, then
    // destination.
    std::sort (pairs.begin(), pairs.end());

    juce::StringArray runs;
    juce::StringArray sources, destinations;
    auto closeRun = [&]
    {
        if (! sources.isEmpty())
            runs.add ("{" + sources.joinIntoString (",") + "}>{" + destinations.joinIntoString (",") + "}");
        sources.clear();
        destinations.clear();
    };

    for (size_t i = 0; i < pairs.size(); ++i)
    {
        // Both channels must step up by one. One source feeding two destinations, (0,0) and (0,1),
        // therefore gives "{0}>{0}, {0}>{1}".
        const bool continues =
            i > 0 && pairs[i].first == pairs[i - 1].first + 1 && pairs[i].second == pairs[i - 1].second + 1;
        if (! continues)
            closeRun();
        sources.add (juce::String (pairs[i].first));
        destinations.add (juce::String (pairs[i].second));
    }
    // The loop closes a run only when the next one starts, so the last is still open here. With no
    // pairs this adds nothing and the text is empty.
    closeRun();
    return runs.joinIntoString (", ");
}
} // namespace

juce::String AudioGraphMermaidExporter::exportMermaid (const juce::AudioProcessorGraph& graph)
{
    std::vector<audioGraphMermaidDetail::Node> nodes;
    for (const auto* node : graph.getNodes())
        if (node != nullptr)
            nodes.push_back ({node->nodeID.uid, audioGraphMermaidDetail::nodeName (node->getProcessor())});
    return audioGraphMermaidDetail::format (nodes, graph.getConnections());
}

juce::String audioGraphMermaidDetail::format (const std::vector<Node>& nodes,
                                              const std::vector<juce::AudioProcessorGraph::Connection>& connections)
{
    juce::String text;
    text << "%% Number of nodes : " << (int) nodes.size() << ", Number of connections : " << (int) connections.size()
         << "\n"
         << "graph TD\n";

    std::map<juce::uint32, juce::String> labels;
    for (const auto& node : nodes)
    {
        const auto label = "N" + juce::String (node.id);
        labels[node.id] = label;
        text << mermaidText::nodeLine (label, node.name);
    }

    // The ordered map also sorts the edge lines by source id, then destination id, whatever order
    // the connections came in.
    std::map<std::pair<juce::uint32, juce::uint32>, std::vector<std::pair<int, int>>> groups;
    for (const auto& c : connections)
        groups[{c.source.nodeID.uid, c.destination.nodeID.uid}].emplace_back (c.source.channelIndex,
                                                                              c.destination.channelIndex);

    for (const auto& [ids, pairs] : groups)
    {
        const auto source = labels.find (ids.first);
        const auto destination = labels.find (ids.second);
        // An edge needs both labels, so a connection with an unlisted end is skipped.
        if (source == labels.end() || destination == labels.end())
            continue;
        text << mermaidText::edgeLine (source->second, edgeText (pairs), destination->second);
    }
    return text;
}
