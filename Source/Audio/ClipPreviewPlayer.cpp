#include "Audio/ClipPreviewPlayer.h"

#include "Model/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace
{
// Enough for every channel layout the session supports (7.1) and then some; a wider file
// would make the device thread grow the buffer once.
constexpr int preparedReadChannels = 16;
} // namespace

ClipPreviewPlayer::ClipPreviewPlayer() : readBuffer (preparedReadChannels, maxReadSamples)
{
    readBuffer.clear();
}

ClipPreviewPlayer::~ClipPreviewPlayer()
{
    detachFromDeviceManager();
}

//==============================================================================
void ClipPreviewPlayer::attachToDeviceManager (juce::AudioDeviceManager& manager)
{
    juce::AudioDeviceManager* previous = nullptr;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        if (deviceManager == &manager)
            return;
        previous = deviceManager;
        deviceManager = &manager;
    }

    // Never under the spin lock: removing a callback calls audioDeviceStopped, which takes it.
    if (previous != nullptr)
        previous->removeAudioCallback (this);
    manager.addAudioCallback (this);
}

void ClipPreviewPlayer::detachFromDeviceManager()
{
    juce::AudioDeviceManager* previous = nullptr;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        previous = deviceManager;
        deviceManager = nullptr;
    }

    if (previous != nullptr)
        previous->removeAudioCallback (this);
}

//==============================================================================
void ClipPreviewPlayer::setClip (const AudioClip* newClip)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    clip = newClip;
    ++rangeGeneration;

    if (newClip == nullptr)
    {
        playing = false;
        position = 0;
        end = 0;
    }
}

bool ClipPreviewPlayer::playRange (int64_t start, int64_t rangeEnd)
{
    if (start >= rangeEnd || start < 0 || rangeEnd < 0)
        return false;

    const juce::SpinLock::ScopedLockType sl (lock);
    if (clip == nullptr)
        return false;

    const auto length = clip->getClipLength();
    if (length <= 0 || start >= length)
        return false;

    position = start;
    end = std::min (rangeEnd, length);
    playing = true;
    ++rangeGeneration;
    return true;
}

void ClipPreviewPlayer::stop()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    playing = false;
}

bool ClipPreviewPlayer::isPlaying() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return playing;
}

int64_t ClipPreviewPlayer::getPlayheadSample() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return position;
}

void ClipPreviewPlayer::setGainDb (float decibels)
{
    const auto linear = decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels * 0.05f);
    const juce::SpinLock::ScopedLockType sl (lock);
    gain = linear;
}

//==============================================================================
void ClipPreviewPlayer::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                          int numOutputs, int numSamples,
                                                          const juce::AudioIODeviceCallbackContext&)
{
    // Device thread: no allocation (the read buffer is prepared), no blocking beyond the
    // spin lock held for a copy, no logging.
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

    const AudioClip* playingClip = nullptr;
    int64_t playhead = 0;
    int64_t rangeEnd = 0;
    float blockGain = 1.0f;
    uint64_t generation = 0;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        if (! playing || clip == nullptr)
            return;
        playingClip = clip;
        playhead = position;
        rangeEnd = end;
        blockGain = gain;
        generation = rangeGeneration;
    }
    if (rangeTakenForTest)
        rangeTakenForTest();

    for (int offset = 0; playhead < rangeEnd && offset < numSamples;)
    {
        const auto n =
            (int) std::min<int64_t> ({(int64_t) (numSamples - offset), (int64_t) maxReadSamples, rangeEnd - playhead});
        playingClip->readInto (readBuffer, playhead, n);

        const auto channels = std::min (numOutputs, readBuffer.getNumChannels());
        const auto available = std::min (n, readBuffer.getNumSamples());
        for (int c = 0; c < channels; ++c)
            if (outputs[c] != nullptr && available > 0)
                juce::FloatVectorOperations::copyWithMultiply (outputs[c] + offset, readBuffer.getReadPointer (c),
                                                               blockGain, available);

        playhead += n;
        offset += n;
    }

    const juce::SpinLock::ScopedLockType sl (lock);
    if (clip != playingClip || rangeGeneration != generation)
        return; // replaced meanwhile: the new clip or range keeps its own playhead

    position = playhead;
    if (position >= end)
        playing = false;
}

void ClipPreviewPlayer::audioDeviceAboutToStart (juce::AudioIODevice*) {}

void ClipPreviewPlayer::audioDeviceStopped()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    playing = false;
}
