#include "Audio/AudioNode.h"

namespace
{
constexpr double initialSampleRate = 48000.0;
constexpr int initialNodeBlockSize = 512;
} // namespace

AudioNode::AudioNode (int numInputChannels, int numOutputChannels)
    : juce::AudioProcessor (makeDisabledBuses (numInputChannels, numOutputChannels))
{
    // Both buses enabled in one layout change: the framework describes each enabled bus's
    // speakers in text again at every change (and at the creation of each bus), a dozen
    // small allocations each time, and a rebuild of hundreds of tracks makes thousands of
    // nodes. Disabled buses have nothing to describe.
    if (numInputChannels > 0 || numOutputChannels > 0)
    {
        BusesLayout layout;
        layout.inputBuses.add (channelSetOf (numInputChannels));
        layout.outputBuses.add (channelSetOf (numOutputChannels));
        [[maybe_unused]] const auto applied = setBusesLayout (layout);
        jassert (applied);
    }
    jassert (getTotalNumInputChannels() == numInputChannels && getTotalNumOutputChannels() == numOutputChannels);
    setRateAndBufferSizeDetails (initialSampleRate, initialNodeBlockSize);
}

juce::AudioChannelSet AudioNode::channelSetOf (int numChannels)
{
    return numChannels > 0 ? juce::AudioChannelSet::canonicalChannelSet (numChannels)
                           : juce::AudioChannelSet::disabled();
}

juce::AudioProcessor::BusesProperties AudioNode::makeDisabledBuses (int numInputChannels, int numOutputChannels)
{
    // A side without channels keeps the framework's default bus (stereo, disabled).
    static const juce::String inputName ("Input"), outputName ("Output");
    const auto layoutOf = [] (int channels)
    { return channels > 0 ? juce::AudioChannelSet::canonicalChannelSet (channels) : juce::AudioChannelSet::stereo(); };

    BusesProperties buses;
    buses.inputLayouts.add ({inputName, layoutOf (numInputChannels), false});
    buses.outputLayouts.add ({outputName, layoutOf (numOutputChannels), false});
    return buses;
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

void AudioNode::holdBlockObjects (std::vector<std::shared_ptr<const void>>&) {}

void AudioNode::prefetchBlockState() const noexcept {}

bool AudioNode::writesEveryOutputChannel() const
{
    return false;
}

bool AudioNode::isBusesLayoutSupported (const BusesLayout&) const
{
    return true;
}
