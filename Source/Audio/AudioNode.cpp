#include "Audio/AudioNode.h"

namespace
{
constexpr double initialSampleRate = 48000.0;
constexpr int initialNodeBlockSize = 512;
} // namespace

AudioNode::AudioNode (int numInputChannels, int numOutputChannels)
{
    setPlayConfigDetails (numInputChannels, numOutputChannels, initialSampleRate, initialNodeBlockSize);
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
bool AudioNode::writesEveryOutputChannel() const
{
    return false;
}

bool AudioNode::isBusesLayoutSupported (const BusesLayout&) const
{
    return true;
}
