#pragma once

#include "TestPluginInstance.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>

// A plug-in built into the tests with a layout of its own, whatever the track it runs on:
// a mono one (1 in, 1 out), a mono-to-stereo one (1 in, 2 out), a stereo one (2 in, 2 out)
// or a wider one. It changes the signal and tells its outputs apart: output c is input
// min(c, inputs - 1) times gainOf (c). What a track of other channels hears of it is then
// known by value on every channel.

namespace test
{
class LayoutTestProcessor final : public TestPluginInstance
{
public:
    LayoutTestProcessor (const juce::String& name, int numInputs, int numOutputs)
        : TestPluginInstance (name,
                              BusesProperties()
                                  .withInput ("In", juce::AudioChannelSet::canonicalChannelSet (numInputs), true)
                                  .withOutput ("Out", juce::AudioChannelSet::canonicalChannelSet (numOutputs), true)),
          inputs (numInputs), outputs (numOutputs)
    {
    }

    /** The gain of output c. */
    static float gainOf (int output) { return 0.5f + 0.25f * (float) output; }

    /** What a mono track hears: the mean of the outputs' gains. */
    static float monoGainOf (int numOutputs)
    {
        float sum = 0.0f;
        for (int c = 0; c < numOutputs; ++c)
            sum += gainOf (c);
        return sum / (float) numOutputs;
    }

    /** It keeps its own layout, as a plug-in of one layout does. */
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return layout.getMainInputChannels() == inputs && layout.getMainOutputChannels() == outputs;
    }

    void prepareToPlay (double, int blockSize) override { held.setSize (inputs, std::max (1, blockSize)); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const int n = buffer.getNumSamples();
        held.setSize (inputs, n, false, false, true);
        for (int c = 0; c < inputs; ++c)
            held.copyFrom (c, 0, buffer, c, 0, n);
        for (int c = 0; c < outputs; ++c)
        {
            buffer.copyFrom (c, 0, held, std::min (c, inputs - 1), 0, n);
            buffer.applyGain (c, 0, n, gainOf (c));
        }
        ++blocks;
    }

    std::atomic<int> blocks {0};

private:
    const int inputs, outputs;
    juce::AudioBuffer<float> held;
};
} // namespace test
