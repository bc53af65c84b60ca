#pragma once

#include "Audio/GraphNode.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The routing the audio graph is built from: the described nodes and the connections
// between them. Plain values; message thread only.

/** One connection between two described nodes, named by their uuids. */
struct GraphConnectionDescription
{
    juce::String source;      ///< uuid of the feeding node
    juce::String destination; ///< uuid of the fed node
};

/** Every node the routing reaches, each appended after the nodes it feeds, and the
    connections between them, each listed once. */
struct GraphDescription
{
    std::vector<std::shared_ptr<GraphNode>> nodes;
    std::vector<GraphConnectionDescription> connections;
};
