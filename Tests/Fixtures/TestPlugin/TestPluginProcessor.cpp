/*
 * Implements a small JUCE plug-in with exactly predictable output, so that a test can tell what
 * its host did with it. Parameter sets, prepare calls and processed blocks are tallied in one
 * static counter block shared by the instances in the loaded binary, and an exported C function
 * hands out its address. Control also runs the other way: a test can set a flag in that block to
 * hold processBlock.
 */
#include "TestPluginCounters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
BrindlemoorTestPluginCounters& counters()
{
    static BrindlemoorTestPluginCounters instance;
    return instance;
}

/** A float parameter that counts every value the host sets. */
class CountingParameter final : public juce::AudioProcessorParameterWithID
{
public:
    // Members are initialised in declaration order, so range must stay declared before
    // defaultNormalised, and that before normalised. For gain, a plain default of 1 in 0 to 4 is
    // stored as 0.25.
    CountingParameter (int indexIn, const juce::String& id, const juce::String& name,
                       juce::NormalisableRange<float> rangeIn, float defaultPlain)
        : AudioProcessorParameterWithID (juce::ParameterID {id, 1}, name), index (indexIn), range (rangeIn),
          defaultNormalised (range.convertTo0to1 (defaultPlain)), normalised (defaultNormalised)
    {
    }

    float getPlain() const noexcept { return range.convertFrom0to1 (normalised.load()); }

    float getValue() const override { return normalised.load(); }
    // A set counts even when the value is unchanged or had to be clamped. Restoring a state also
    // comes through here and raises the count of each of the three parameters by one.
    void setValue (float newValue) override
    {
        normalised = juce::jlimit (0.0f, 1.0f, newValue);
        ++counters().parameterSetCount[index];
    }
    float getDefaultValue() const override { return defaultNormalised; }
    juce::String getText (float value, int) const override { return juce::String (range.convertFrom0to1 (value), 4); }
    float getValueForText (const juce::String& text) const override
    {
        return range.convertTo0to1 (text.getFloatValue());
    }
    bool isAutomatable() const override { return true; }

private:
    const int index;
    const juce::NormalisableRange<float> range;
    const float defaultNormalised;
    // Atomic because the host may set it on one thread while processBlock reads it on another.
    std::atomic<float> normalised;
};

class TestPluginProcessor final : public juce::AudioProcessor
{
public:
    static constexpr int reportedLatencySamples = 32;

    TestPluginProcessor()
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        // addParameter takes ownership, so the raw pointers stay valid while the processor lives.
        // The call order sets the host's parameter indices and must match the index given to each
        // CountingParameter, or counts land in the wrong slot.
        addParameter (gain = new CountingParameter (0, "gain", "Gain", {0.0f, 4.0f}, 1.0f));
        addParameter (offset = new CountingParameter (1, "offset", "Offset", {-1.0f, 1.0f}, 0.0f));
        addParameter (pan = new CountingParameter (2, "pan", "Pan", {-1.0f, 1.0f}, 0.0f));
        setLatencySamples (reportedLatencySamples);
        ++counters().liveInstances;
    }

    ~TestPluginProcessor() override { --counters().liveInstances; }

    const juce::String getName() const override { return "BrindlemoorTestPlugin"; }
    void prepareToPlay (double, int) override { ++counters().prepareCount; }
    void releaseResources() override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto in = layouts.getMainInputChannelSet();
        const auto out = layouts.getMainOutputChannelSet();
        return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
    }

    // Every output sample is input * gain + offset, exactly; "pan" only exists
    // to be automated and counted.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Counting comes before the wait, so a test can see a block that is still held inside.
        ++counters().processBlockCount;
        counters().lastNumInputChannels = getTotalNumInputChannels();
        counters().lastNumOutputChannels = getTotalNumOutputChannels();
        holdWhileAsked();

        // Read after the wait, so a change made while the block was held still applies to it.
        const auto g = gain->getPlain();
        const auto o = offset->getPlain();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                samples[i] = samples[i] * g + o;
        }
    }

    juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor (*this); }
    bool hasEditor() const override { return true; }

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        // false replaces the old contents instead of appending. The state is 12 bytes: three
        // normalised floats, which setStateInformation must read back in the same order.
        juce::MemoryOutputStream out (destData, false);
        out.writeFloat (gain->getValue());
        out.writeFloat (offset->getValue());
        out.writeFloat (pan->getValue());
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        juce::MemoryInputStream in (data, (size_t) sizeInBytes, false);
        // Shorter data leaves the current values alone; bytes after the first 12 are ignored.
        if (sizeInBytes >= 12)
        {
            gain->setValue (in.readFloat());
            offset->setValue (in.readFloat());
            pan->setValue (in.readFloat());
        }
    }

private:
    static void holdWhileAsked()
    {
        if (counters().holdProcessBlock.load() == 0)
            return;

        ++counters().heldBlockCount;
        const auto giveUp = juce::Time::getMillisecondCounter() + 30000u;
        while (counters().holdProcessBlock.load() != 0 && juce::Time::getMillisecondCounter() < giveUp)
            juce::Thread::sleep (1);
    }

    CountingParameter* gain = nullptr;
    CountingParameter* offset = nullptr;
    CountingParameter* pan = nullptr;
};
} // namespace

// C linkage keeps the name unmangled, so that it matches brindlemoorTestPluginCountersSymbol in a
// dlsym lookup.
extern "C" __attribute__ ((visibility ("default"))) BrindlemoorTestPluginCounters* brindlemoorTestPluginCounters()
{
    return &counters();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestPluginProcessor();
}
