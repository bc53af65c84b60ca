#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The part every plug-in double of the tests shares: a named plug-in instance that processes
// nothing, has no editor, no MIDI, one unnamed program and no state. A double overrides only
// what it is there to show.

namespace test
{
class TestPluginInstance : public juce::AudioPluginInstance
{
public:
    TestPluginInstance (const juce::String& nameToUse, const BusesProperties& buses)
        : AudioPluginInstance (buses), name (nameToUse)
    {
    }

    void fillInPluginDescription (juce::PluginDescription& description) const override { description.name = name; }
    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::String name;
};
} // namespace test
