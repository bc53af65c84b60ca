#pragma once

#include "Audio/AudioNode.h"
#include "Audio/Transport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class GraphNode;

/** A stereo pass-through node: two inputs, two outputs, the block left unchanged.

    Threads: built on the message thread; processBlock on the render worker.
*/
class AuxTrackNode : public AudioNode
{
public:
    /** graphNode may be null; it only names the node. */
    AuxTrackNode (std::weak_ptr<Transport> transport, GraphNode* graphNode);
    ~AuxTrackNode() override;

    /** The graph node's name followed by ":AuxTrackNode", or "NoName:AuxTrackNode". */
    const juce::String getName() const override;

    /** Leaves the block unchanged. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    using AudioNode::processBlock;

private:
    //==============================================================================
    std::weak_ptr<Transport> transport;
    GraphNode* graphNode = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxTrackNode)
};
