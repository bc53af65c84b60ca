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

    // Offline threads may allocate: the scratch grows to the widest plug-in once.
    prepareInsertChannels (buffer.getNumChannels(), buffer.getNumSamples());
    finishBlock (buffer);
}

void TrackChainRenderer::prepareBuffers (int numChannels, int maxSamples)
{
    // Clip sources are read into the scratch at their own width.
    scratch.setSize (std::max (8, numChannels), std::max (1, maxSamples), false, false, true);
    prepareInsertChannels (numChannels, maxSamples);
}

void TrackChainRenderer::renderBlockRealtime (juce::AudioBuffer<float>& buffer, int64_t sessionSample)
{
    // Device thread: no allocation, no wait for the clip lock.
    if (track != nullptr)
        track->renderInto (buffer, scratch, sessionSample, applyClipGain);
    else
        buffer.clear();

    finishBlock (buffer);
}

void TrackChainRenderer::finishBlock (juce::AudioBuffer<float>& buffer)
{
    processChain (buffer);
    // What is written to a file is what a device would be given.
    samplescrub::scrubForOutput (buffer);
}

void TrackChainRenderer::prepareInsertChannels (int trackChannels, int maxSamples)
{
    int channels = 0;
    for (const auto* processor : processors)
        if (processor != nullptr)
            channels = std::max (channels, PluginInsertChannels::getBufferChannels (*processor, trackChannels));
    if (channels > insertChannels.getPreparedChannels())
        insertChannels.prepare (channels, std::max (maxSamples, 512));
}

void TrackChainRenderer::processChain (juce::AudioBuffer<float>& buffer)
{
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
