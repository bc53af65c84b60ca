#include "Audio/AudioNode.h"

namespace
{
constexpr double initialSampleRate = 48000.0;
constexpr int initialNodeBlockSize = 512;
} // namespace

AudioNode::AudioNode (int numInputChannels, int numOutputChannels)
{
    // Both buses in one layout change, as setPlayConfigDetails would leave them: every
    // change has the framework describe each bus's speakers again, and a rebuild of
    // hundreds of tracks makes thousands of nodes.
    auto layout = getBusesLayout();
    if (getTotalNumInputChannels() != numInputChannels)
        layout.getChannelSet (true, 0) = juce::AudioChannelSet::canonicalChannelSet (numInputChannels);
    if (getTotalNumOutputChannels() != numOutputChannels)
        layout.getChannelSet (false, 0) = juce::AudioChannelSet::canonicalChannelSet (numOutputChannels);
    [[maybe_unused]] const auto applied = setBusesLayout (layout);
    jassert (applied && getTotalNumInputChannels() == numInputChannels &&
             getTotalNumOutputChannels() == numOutputChannels);
    setRateAndBufferSizeDetails (initialSampleRate, initialNodeBlockSize);
}

AudioNode::~AudioNode() = default;

void AudioNode::prepareToPlay (double, int) {}
void AudioNode::releaseResources() {}
double AudioNode::getTailLengthSeconds() const
{
    return 0.0;
}
bool AudioNode::acceptsMidi() const
{
    return false;
}
bool AudioNode::producesMidi() const
{
    return false;
}
juce::AudioProcessorEditor* AudioNode::createEditor()
{
    return nullptr;
}
bool AudioNode::hasEditor() const
{
    return false;
}
int AudioNode::getNumPrograms()
{
    return 1;
}
int AudioNode::getCurrentProgram()
{
    return 0;
}
void AudioNode::setCurrentProgram (int) {}
const juce::String AudioNode::getProgramName (int)
{
    return {};
}
void AudioNode::changeProgramName (int, const juce::String&) {}
void AudioNode::getStateInformation (juce::MemoryBlock&) {}
void AudioNode::setStateInformation (const void*, int) {}
void AudioNode::processBlockWithScratch (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                         juce::AudioBuffer<float>&)
{
    processBlock (buffer, midi);
}

bool AudioNode::writesEveryOutputChannel() const
{
    return false;
}

bool AudioNode::isBusesLayoutSupported (const BusesLayout&) const
{
    return true;
}
