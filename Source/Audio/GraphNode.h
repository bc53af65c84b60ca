#pragma once

#include "Model/ChannelsFormat.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

// One node of the processor-free routing description the audio graph is built from.
// Built and read on the message thread; the render thread never sees it.

/** What a described node stands for. */
enum class GraphNodeType : int32_t
{
    Audio = 0, ///< an audio track (record tracks included): a track node feeding a channel strip
    Bus = 1,   ///< every other track kind (aux, aux bus, folder, group folder): a channel strip only
    Master = 2 ///< the master strip that feeds the device
};

/** A described node: its kind, the format it processes, the node its main output feeds
    and the nodes it sends to. Held by shared pointer; the raw pointers point into nodes
    owned by the same node list and never own.

    Message thread only.
*/
class GraphNode
{
public:
    /** Sets the kind, format, name and id, no output and no sends, root until something
        routes to it, and a fresh uuid that connections name the node by. */
    GraphNode (const juce::String& id, const juce::String& name, GraphNodeType type, ChannelsFormat format);

    /** A node of type Audio when the track is an audio track, else Bus. */
    static std::shared_ptr<GraphNode> create (const juce::String& id, bool isAudioTrack, ChannelsFormat format,
                                              const juce::String& name);

    /** A node of type Master. */
    static std::shared_ptr<GraphNode> createMaster (const juce::String& id, ChannelsFormat format,
                                                    const juce::String& name);

    //==============================================================================
    GraphNodeType type;            ///< kind of node
    GraphNode* output = nullptr;   ///< the node the main output feeds, or null
    std::vector<GraphNode*> sends; ///< the nodes this node sends to, in the track's send order
    bool isRoot = true;            ///< false once another node outputs or sends to this one
    ChannelsFormat format;         ///< channel format the node processes
    juce::String name;             ///< the track's name ("Master" for the master)
    juce::String uuid;             ///< fresh text id; connections name the node by it
    juce::String id;               ///< the track id ("master" for the master)

private:
    JUCE_LEAK_DETECTOR (GraphNode)
};
