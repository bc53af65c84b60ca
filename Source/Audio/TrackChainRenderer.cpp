#include "Audio/TrackChainRenderer.h"

#include "Model/AudioTrack.h"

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

    for (auto* processor : processors)
    {
        if (processor == nullptr)
            continue;

        // Processors expect their callback lock held while they process, as a graph holds it.
        const juce::ScopedLock processLock (processor->getCallbackLock());
        midi.clear();
        processor->processBlock (buffer, midi);
    }
}
