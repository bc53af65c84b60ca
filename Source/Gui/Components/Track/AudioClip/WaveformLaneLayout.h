#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/** Splits a waveform area into one lane per channel. Stateless; any thread. */
class WaveformLaneLayout
{
public:
    /** count lanes of equal height stacked from the top, each as wide as the area, the last
        ending exactly at the area's bottom; empty when count is 0 or the area is empty. */
    static std::vector<juce::Rectangle<float>> buildLanes (juce::Rectangle<float> area, uint32_t count);
};
