#pragma once

#include "Audio/AudioNode.h"

#include <cstdint>
#include <memory>

class RenderEpoch;

/** A node without channels that every full graph build adds, so that the render thread
    can report which build it is rendering: each block that renders this node reports the
    build's generation to the RenderEpoch. A block that reports a generation renders none of
    the nodes of older builds (they were removed before this node was added), so once a
    generation is reported, the objects only older builds used may be freed.

    Threads: built on the message thread; processBlock on the render thread (one atomic
    update, no allocation).
*/
class GraphGenerationMarker final : public AudioNode
{
public:
    GraphGenerationMarker (std::shared_ptr<RenderEpoch> epoch, uint64_t generation);
    ~GraphGenerationMarker() override;

    /** "GraphGenerationMarker:" followed by the generation. */
    const juce::String getName() const override;

    /** Reports the generation. Render thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    using AudioNode::processBlock;

    uint64_t getGeneration() const noexcept { return generation; }

private:
    std::shared_ptr<RenderEpoch> epoch;
    const uint64_t generation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphGenerationMarker)
};
