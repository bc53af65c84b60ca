#include "Audio/TrackChainPreviewPlayer.h"

#include "Model/AudioTrack.h"

#include <algorithm>

namespace
{
constexpr int finishCheckIntervalMs = 20;
constexpr int maxPreviewChannels = 8;
} // namespace

TrackChainPreviewPlayer::TrackChainPreviewPlayer() = default;

TrackChainPreviewPlayer::~TrackChainPreviewPlayer()
{
    stopTimer();
    detachFromDeviceManager();
    haltDeviceUse();
}

//==============================================================================
void TrackChainPreviewPlayer::attachToDeviceManager (juce::AudioDeviceManager* manager)
{
    if (manager == deviceManager)
        return;
    detachFromDeviceManager();
    deviceManager = manager;
    if (deviceManager != nullptr)
        deviceManager->addAudioCallback (this);
}

void TrackChainPreviewPlayer::detachFromDeviceManager()
{
    // Removing the callback takes the manager's callback lock: no block runs afterwards.
    if (auto* previous = std::exchange (deviceManager, nullptr))
        previous->removeAudioCallback (this);
}

bool TrackChainPreviewPlayer::start (std::shared_ptr<const AudioTrack> track, int64_t startSample, int64_t end,
                                     bool applyClipGain, std::vector<juce::AudioProcessor*> processors,
                                     int numChannels, int maxBlockSize)
{
    stop();
    if (track == nullptr || startSample >= end || numChannels < 1 || numChannels > maxPreviewChannels)
        return false;

    // No block is in flight: the device thread reads none of this until playing is set.
    heldTrack = std::move (track);
    channels = numChannels;
    pieceLength = std::max (1, maxBlockSize);
    renderer.prepare (heldTrack.get(), startSample, applyClipGain, std::move (processors));
    renderer.prepareBuffers (channels, pieceLength);
    piece.setSize (channels, pieceLength, false, true, true);
    position.store (startSample);
    endSample.store (end);
    playing.store (true);
    startTimer (finishCheckIntervalMs);
    return true;
}

void TrackChainPreviewPlayer::stop()
{
    stopTimer();
    haltDeviceUse();
    heldTrack.reset();
}

void TrackChainPreviewPlayer::haltDeviceUse()
{
    playing.store (false);
    // The device thread marks its block before it reads playing, and this thread reads the
    // mark after clearing playing: one of the two sees the other (both sequentially
    // consistent), so once the mark is clear no block uses the preview until the next start.
    while (blockInFlight.load())
        juce::Thread::yield();
}

void TrackChainPreviewPlayer::timerCallback()
{
    if (playing.load())
        return;

    stopTimer();
    haltDeviceUse();
    heldTrack.reset();
    if (onFinished)
        onFinished();
}

//==============================================================================
void TrackChainPreviewPlayer::renderDeviceBlock (float* const* outputs, int numOutputs, int numSamples) noexcept
{
    // Device thread: no allocation, no lock wait.
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

    blockInFlight.store (true);
    if (! playing.load())
    {
        blockInFlight.store (false);
        return;
    }

    auto from = position.load();
    const auto n = (int) std::min<int64_t> (endSample.load() - from, numSamples);
    const int shown = std::min (numOutputs, channels);

    // The processors were prepared for pieces of at most pieceLength samples.
    for (int done = 0; done < n;)
    {
        const int length = std::min (pieceLength, n - done);
        juce::AudioBuffer<float> view (piece.getArrayOfWritePointers(), channels, length);
        renderer.renderBlockRealtime (view, from + done);
        for (int c = 0; c < shown; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::copy (outputs[c] + done, view.getReadPointer (c), length);
        done += length;
    }

    from += std::max (0, n);
    position.store (from);
    if (from >= endSample.load())
        playing.store (false);
    blockInFlight.store (false);
}

void TrackChainPreviewPlayer::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                                int numOutputs, int numSamples,
                                                                const juce::AudioIODeviceCallbackContext&)
{
    renderDeviceBlock (outputs, numOutputs, numSamples);
}

void TrackChainPreviewPlayer::audioDeviceAboutToStart (juce::AudioIODevice*) {}

void TrackChainPreviewPlayer::audioDeviceStopped()
{
    // The device's thread has ended its last block: the finish is reported on the next check.
    playing.store (false);
}
