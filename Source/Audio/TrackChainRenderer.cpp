/*
 * Turns one track's clips into finished audio, a block at a time: the track fills the buffer, the
 * insert chain processes it in place and the output scrub runs last. The offline and real-time
 * entries share that second half and differ in how they take the clip lock and in when buffers may
 * grow. prepare must come first, since the sizing and processing steps walk the processor list it
 * stores. A processor that fails to run leaves a note that lasts until the next prepare.
 */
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
    skippedIndex = -1;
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

// Asking for 2 channels still gives the scratch 8, and a maxSamples of 0 still gives it one
// sample. The last argument lets setSize keep an allocation that is large enough, so a smaller
// request later does not reallocate.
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

// Sizes for the widest need in the chain: processors that need 2 and 6 channels give 6. An empty
// chain, or one of null entries, leaves channels at 0 and prepares nothing.
void TrackChainRenderer::prepareInsertChannels (int trackChannels, int maxSamples)
{
    int channels = 0;
    for (const auto* processor : processors)
        if (processor != nullptr)
            channels = std::max (channels, PluginInsertChannels::getBufferChannels (*processor, trackChannels));
    if (channels > insertChannels.getPreparedChannels())
        insertChannels.prepare (channels, std::max (maxSamples, 512));
}

bool TrackChainRenderer::processChain (juce::AudioBuffer<float>& buffer)
{
    // Render path: no allocation; a skip is only noted, described later off this path.
    bool everyProcessorRan = true;
    for (size_t index = 0; index < processors.size(); ++index)
    {
        auto* processor = processors[index];
        if (processor == nullptr)
            continue;

        // Processors expect their callback lock held while they process, as a graph holds it.
        const juce::ScopedLock processLock (processor->getCallbackLock());
        // The chain shares one MIDI buffer, so events that one processor leaves in it would
        // otherwise reach the next.
        midi.clear();
        const auto outcome = insertChannels.process (*processor, buffer, midi);
        if (outcome == PluginInsertChannels::Outcome::processed)
            continue;

        // The loop goes on after a failure, so later processors still work on the buffer. The
        // return value covers this block alone, while skippedIndex keeps the first failure across
        // blocks.
        everyProcessorRan = false;
        if (skippedIndex < 0)
        {
            skippedIndex = (int) index;
            skippedBecause = outcome;
            skippedChannels = buffer.getNumChannels();
        }
    }
    return everyProcessorRan;
}

juce::String TrackChainRenderer::describeSkip() const
{
    if (skippedIndex < 0 || (size_t) skippedIndex >= processors.size() || processors[(size_t) skippedIndex] == nullptr)
        return {};

    const auto& processor = *processors[(size_t) skippedIndex];
    if (skippedBecause == PluginInsertChannels::Outcome::tooWide)
        return PluginInsertChannels::whyNotSupported (processor, skippedChannels);
    // The need is worked out again from the channel count noted at the skip, as the block itself
    // is gone by now.
    return processor.getName() + " did not process the audio: it needs " +
           juce::String (PluginInsertChannels::getBufferChannels (processor, skippedChannels)) +
           " channels and the render had room for " + juce::String (insertChannels.getPreparedChannels());
}

juce::String TrackChainRenderer::whyNotSupported (const std::vector<juce::AudioProcessor*>& chain, int numChannels)
{
    for (const auto* processor : chain)
        if (processor != nullptr)
            if (auto why = PluginInsertChannels::whyNotSupported (*processor, numChannels); why.isNotEmpty())
                return why;
    return {};
}

//==============================================================================
NonRealtimeProcessingScope::NonRealtimeProcessingScope (std::vector<juce::AudioProcessor*> processors)
{
    for (auto* processor : processors)
    {
        if (processor == nullptr)
            continue;
        // The old mode has to be read before the next line overwrites it.
        previous.emplace_back (processor, processor->isNonRealtime());
        processor->setNonRealtime (true);
    }
}

NonRealtimeProcessingScope::~NonRealtimeProcessingScope()
{
    for (auto& [processor, wasNonRealtime] : previous)
        processor->setNonRealtime (wasNonRealtime);
}
