#include "Audio/TrackChainRenderer.h"

#include "Audio/SampleScrub.h"
#include "Model/AudioTrack.h"

#include <algorithm>

TrackChainRenderer::TrackChainRenderer() = default;
TrackChainRenderer::~TrackChainRenderer() = default;

void TrackChainRenderer::prepare (const AudioTrack* trackToRender, int64_t, bool clipGain,
                                  std::vector<juce::AudioProcessor*> chain)
{
    track = trackToRender;
    applyClipGain = clipGain;
    processors = std::move (chain);
}

void TrackChainRenderer::renderBlock (juce::AudioBuffer<float>& buffer, int64_t sessionSample)
{
    if (track != nullptr)
        track->renderIntoWaitingForLock (buffer, scratch, sessionSample, applyClipGain);
    else
        buffer.clear();

    processChain (buffer);
    // What is written to a file is what a device would be given.
    samplescrub::scrubForOutput (buffer);
}

void TrackChainRenderer::processChain (juce::AudioBuffer<float>& buffer)
{
    // Offline threads may allocate: the scratch grows to the widest plug-in once.
    int channels = 0;
    for (const auto* processor : processors)
        if (processor != nullptr)
            channels = std::max (channels, PluginInsertChannels::getBufferChannels (*processor, buffer.getNumChannels()));
    if (channels > insertChannels.getPreparedChannels())
        insertChannels.prepare (channels, std::max (buffer.getNumSamples(), 512));

    for (auto* processor : processors)
    {
        if (processor == nullptr)
            continue;

        // Processors expect their callback lock held while they process, as a graph holds it.
        const juce::ScopedLock processLock (processor->getCallbackLock());
        midi.clear();
        insertChannels.process (*processor, buffer, midi);
    }
}

//==============================================================================
NonRealtimeProcessingScope::NonRealtimeProcessingScope (std::vector<juce::AudioProcessor*> processors)
{
    for (auto* processor : processors)
    {
        if (processor == nullptr)
            continue;
        previous.emplace_back (processor, processor->isNonRealtime());
        processor->setNonRealtime (true);
    }
}

NonRealtimeProcessingScope::~NonRealtimeProcessingScope()
{
    for (auto& [processor, wasNonRealtime] : previous)
        processor->setNonRealtime (wasNonRealtime);
}
