/*
 * Passes a stereo block through: processBlock writes nothing, so the input samples stay in the
 * buffer as the output, and the graph node only supplies the name.
 */
#include "Audio/AuxTrackNode.h"

#include "Audio/GraphNode.h"
#include "Audio/Transport.h"

AuxTrackNode::AuxTrackNode (std::weak_ptr<Transport> transportIn, GraphNode* graphNodeIn)
    : AudioNode (2, 2), transport (std::move (transportIn)), graphNode (graphNodeIn)
{
}

AuxTrackNode::~AuxTrackNode() = default;

const juce::String AuxTrackNode::getName() const
{
    return (graphNode != nullptr ? graphNode->name : juce::String ("NoName")) + ":AuxTrackNode";
}

void AuxTrackNode::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
