/*
 * Hands a fixed generation number to a shared RenderEpoch each time a block is processed, and has
 * no other effect.
 */
#include "Audio/GraphGenerationMarker.h"

#include "Audio/RenderEpoch.h"

GraphGenerationMarker::GraphGenerationMarker (std::shared_ptr<RenderEpoch> epochIn, uint64_t generationIn)
    : AudioNode (0, 0), epoch (std::move (epochIn)), generation (generationIn)
{
}

GraphGenerationMarker::~GraphGenerationMarker() = default;

const juce::String GraphGenerationMarker::getName() const
{
    return "GraphGenerationMarker:" + juce::String ((juce::int64) generation);
}

void GraphGenerationMarker::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    // Both buffers stay as they came; without an epoch the block reports nothing.
    if (epoch != nullptr)
        epoch->markGenerationRendered (generation);
}
