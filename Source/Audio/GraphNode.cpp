/*
 * Builds nodes of the routing description; the factories choose the kind and leave output, sends
 * and isRoot at their defaults for later wiring.
 */
#include "Audio/GraphNode.h"

#include "Model/Uuid.h"

// The uuid is generated on each construction, so two nodes made for the same track id still differ
// by uuid.
GraphNode::GraphNode (const juce::String& idIn, const juce::String& nameIn, GraphNodeType typeIn,
                      ChannelsFormat formatIn)
    : type (typeIn), format (formatIn), name (nameIn), uuid (uuid::generate_uuid_v4()), id (idIn)
{
}

std::shared_ptr<GraphNode> GraphNode::create (const juce::String& id, bool isAudioTrack, ChannelsFormat format,
                                              const juce::String& name)
{
    return std::make_shared<GraphNode> (id, name, isAudioTrack ? GraphNodeType::Audio : GraphNodeType::Bus, format);
}

std::shared_ptr<GraphNode> GraphNode::createMaster (const juce::String& id, ChannelsFormat format,
                                                    const juce::String& name)
{
    return std::make_shared<GraphNode> (id, name, GraphNodeType::Master, format);
}
