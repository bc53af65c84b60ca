#pragma once

#include "TestPluginInstance.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// A plug-in processor built into the tests, where no hosted plug-in is needed: it multiplies
// every sample by a gain, notes the longest block it was handed and how many it processed,
// and can be held inside processBlock (a slow or stuck plug-in). Its state outlives it, so
// tests look at it after its owner (the engine's store, an editor access) has taken it.

namespace test
{
struct InProcessProcessorState
{
    std::atomic<int> longestBlock {0};
    std::atomic<int64_t> blocks {0};
    std::atomic<int> preparedBlockSize {0};
    std::atomic<bool> destroyed {false};

    /** While set, processBlock waits inside (30 s at most, so a forgotten hold still ends). */
    void hold()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        holding = true;
    }
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            holding = false;
        }
        condition.notify_all();
    }
    /** Waits until a block is held inside; false after the timeout. */
    bool waitUntilInside (std::chrono::milliseconds timeout = std::chrono::seconds (20))
    {
        std::unique_lock<std::mutex> lock (mutex);
        return condition.wait_for (lock, timeout, [this] { return inside; });
    }
    bool isInside()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return inside;
    }

    std::mutex mutex;
    std::condition_variable condition;
    bool holding = false;
    bool inside = false;
};

class InProcessTestProcessor final : public TestPluginInstance
{
public:
    InProcessTestProcessor (std::shared_ptr<InProcessProcessorState> stateToUse, float gainToApply,
                            const juce::AudioChannelSet& layout = juce::AudioChannelSet::stereo())
        : TestPluginInstance ("InProcess",
                              BusesProperties().withInput ("In", layout, true).withOutput ("Out", layout, true)),
          state (std::move (stateToUse)), gain (gainToApply)
    {
    }

    ~InProcessTestProcessor() override { state->destroyed = true; }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        state->longestBlock = std::max (state->longestBlock.load(), buffer.getNumSamples());
        ++state->blocks;
        {
            std::unique_lock<std::mutex> lock (state->mutex);
            if (state->holding)
            {
                state->inside = true;
                state->condition.notify_all();
                state->condition.wait_for (lock, std::chrono::seconds (30), [this] { return ! state->holding; });
                state->inside = false;
            }
        }
        buffer.applyGain (gain);
    }

    void prepareToPlay (double, int blockSize) override { state->preparedBlockSize = blockSize; }
    juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor (*this); }
    bool hasEditor() const override { return true; }

private:
    std::shared_ptr<InProcessProcessorState> state;
    float gain = 1.0f;
};
} // namespace test
