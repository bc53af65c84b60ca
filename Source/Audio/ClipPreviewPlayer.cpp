#include "Audio/ClipPreviewPlayer.h"

#include "Model/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace
{
/** File samples the resampler reaches on either side of the one it plays (its latency). */
constexpr int resamplerReach = (int) juce::WindowedSincInterpolator::getBaseLatency();

/** The resampler's gain: the framework's windowed sinc passes every frequency below its
    cutoff at the same gain, a little below one (its kernel's sum, 0.99). What it makes of a
    constant input is that gain. */
float measureResamplerGain()
{
    constexpr int length = 2 * resamplerReach + 1;
    std::array<float, length> ones, out;
    ones.fill (1.0f);
    juce::WindowedSincInterpolator resampler;
    resampler.process (1.0, ones.data(), out.data(), length);
    return out.back();
}
} // namespace

ClipPreviewPlayer::ClipPreviewPlayer()
    : readBuffer (preparedChannels, std::max (maxReadSamples, DecimatingLowPassFilter::maxInputSamples)),
      filtered (preparedChannels, maxReadSamples), unheard (1, maxReadSamples),
      resamplerCorrection (1.0f / measureResamplerGain())
{
    readBuffer.clear();
    filtered.clear();
    unheard.clear();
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
    // Device thread: no allocation (the buffers are prepared), no blocking beyond the spin
    // lock held for a copy, no logging.
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

    Block block;
    if (! takeRange (block))
        return;
    renderRange (block, outputs, numOutputs, numSamples);
    storePlayhead (block);
}

bool ClipPreviewPlayer::takeRange (Block& block) const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    if (! playing || clip == nullptr)
        return false;
    block = {clip, position, end, gain, rangeGeneration, deviceRate};
    return true;
}

void ClipPreviewPlayer::renderRange (Block& block, float* const* outputs, int numOutputs, int numSamples) noexcept
{
    const auto& file = block.clip->getAudioFile();
    const auto fileRate = file != nullptr ? (double) file->getFileSampleRate() : 0.0;
    if (fileRate > 0.0 && block.deviceRate > 0.0 && fileRate != block.deviceRate)
        resampleToDeviceRate (block, fileRate, outputs, numOutputs, numSamples);
    else
        copyAtFileRate (block, outputs, numOutputs, numSamples);
}

void ClipPreviewPlayer::storePlayhead (const Block& block)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    if (clip != block.clip || rangeGeneration != block.generation)
        return; // replaced meanwhile: the new clip or range keeps its own playhead

    position = block.playhead;
    if (position >= end)
        playing = false;
}

void ClipPreviewPlayer::copyAtFileRate (Block& block, float* const* outputs, int numOutputs, int numSamples) noexcept
{
    stream.valid = false;
    for (int offset = 0; block.playhead < block.end && offset < numSamples;)
    {
        const auto n = (int) std::min<int64_t> (
            {(int64_t) (numSamples - offset), (int64_t) maxReadSamples, block.end - block.playhead});
        block.clip->readInto (readBuffer, block.playhead, n);

        const auto channels = std::min (numOutputs, readBuffer.getNumChannels());
        const auto available = std::min (n, readBuffer.getNumSamples());
        for (int c = 0; c < channels; ++c)
            if (outputs[c] != nullptr && available > 0)
                juce::FloatVectorOperations::copyWithMultiply (outputs[c] + offset, readBuffer.getReadPointer (c),
                                                               block.gain, available);

        block.playhead += n;
        offset += n;
    }
}

void ClipPreviewPlayer::resampleToDeviceRate (Block& block, double fileRate, float* const* outputs, int numOutputs,
                                              int numSamples) noexcept
{
    const auto ratio = fileRate / block.deviceRate;
    if (! stream.valid || stream.generation != block.generation || stream.clip != block.clip || stream.ratio != ratio)
        restartStream (block, fileRate);

    // Each piece reads at most maxReadSamples of the resampler's input; the resampler takes
    // up to one more than its ratio times the samples it makes.
    const auto inputRatio = stream.ratio / stream.step;
    const auto piece = std::max (1, std::min (maxReadSamples, (int) ((maxReadSamples - 3) / inputRatio)));
    for (int offset = 0; offset < numSamples && stream.produced < stream.total;)
    {
        const auto count = (int) std::min<int64_t> (
            {(int64_t) (numSamples - offset), (int64_t) piece, stream.total - stream.produced});
        stream.nextInput += stream.decimatedOnly
                                ? addDecimatedPiece (outputs, numOutputs, offset, count, block.gain)
                                : resamplePiece (outputs, numOutputs, offset, count, block.gain * resamplerCorrection);
        stream.produced += count;
        offset += count;
    }

    block.playhead = stream.produced >= stream.total
                         ? block.end
                         : stream.start + (int64_t) std::floor ((double) stream.produced * fileRate / block.deviceRate);
}

void ClipPreviewPlayer::restartStream (const Block& block, double fileRate) noexcept
{
    stream.valid = true;
    stream.generation = block.generation;
    stream.clip = block.clip;
    stream.ratio = fileRate / block.deviceRate;
    stream.start = block.playhead;
    stream.total = std::max<int64_t> (
        0, (int64_t) std::ceil ((double) (block.end - block.playhead) * block.deviceRate / fileRate));
    stream.produced = 0;

    // Going down, what lies above the device's half rate is filtered out before the
    // resampler, whose own cutoff is its input's half rate: it would fold back. The filter
    // keeps every step-th sample of the file, leaving the resampler a ratio below 2.
    stream.filtered = stream.ratio > 1.0;
    if (stream.filtered)
        lowPass.design (fileRate, block.deviceRate);
    stream.step = stream.filtered ? lowPass.getFactor() : 1;
    // At a whole ratio (96 kHz on 48 kHz, 88.2 on 44.1) the filter's output is the device's
    // stream: the resampler, the costliest step by far, would only copy it.
    stream.decimatedOnly = stream.filtered && stream.ratio == (double) stream.step;
    stream.nextInput = 0;
    if (stream.decimatedOnly)
        return;

    // The resampler plays an input sample once it holds the samples on either side of it:
    // it takes those before the start, and those after it up to its reach, without
    // playing them. Before the file's first sample it holds silence: the filter's, or the
    // resampler's own after its reset.
    const auto firstFileSample = -block.clip->getFileStartSample();
    const auto from = stream.filtered ? (int64_t) -resamplerReach
                                      : std::max<int64_t> (-resamplerReach, firstFileSample - stream.start);
    const auto count = (int) (resamplerReach - from);
    const auto& input = readResamplerInput (from, count, preparedChannels);
    const auto channels = std::min (input.getNumChannels(), preparedChannels);
    for (int c = 0; c < channels; ++c)
    {
        resamplers[(size_t) c].reset();
        resamplers[(size_t) c].process (1.0, input.getReadPointer (c), unheard.getWritePointer (0), count);
    }
    for (int c = channels; c < preparedChannels; ++c)
        resamplers[(size_t) c].reset();
    stream.nextInput = resamplerReach;
}

int ClipPreviewPlayer::addDecimatedPiece (float* const* outputs, int numOutputs, int offset, int count,
                                          float blockGain) noexcept
{
    const auto& input = readResamplerInput (stream.nextInput, count, numOutputs);
    const auto channels = std::min (numOutputs, input.getNumChannels());
    for (int c = 0; c < channels; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::addWithMultiply (outputs[c] + offset, input.getReadPointer (c), blockGain,
                                                          count);
    return count;
}

int ClipPreviewPlayer::resamplePiece (float* const* outputs, int numOutputs, int offset, int count,
                                      float blockGain) noexcept
{
    const auto inputRatio = stream.ratio / stream.step;
    const auto needed = (int) std::ceil (count * inputRatio) + 2;
    const auto& input = readResamplerInput (stream.nextInput, needed, numOutputs);
    const auto available = std::min (needed, input.getNumSamples());
    const auto channels = std::min ({numOutputs, input.getNumChannels(), preparedChannels});

    // Every resampler takes the same samples; channel 0's count is kept even when nothing
    // hears it, so that the place in the input moves on.
    int taken = 0;
    for (int c = 0; c < std::max (channels, 1); ++c)
    {
        auto& resampler = resamplers[(size_t) c];
        const auto* samples = input.getReadPointer (std::min (c, input.getNumChannels() - 1));
        const auto used =
            c < channels && outputs[c] != nullptr
                ? resampler.processAdding (inputRatio, samples, outputs[c] + offset, count, available, 0, blockGain)
                : resampler.process (inputRatio, samples, unheard.getWritePointer (0), count, available, 0);
        if (c == 0)
            taken = used;
    }
    return taken;
}

const juce::AudioBuffer<float>& ClipPreviewPlayer::readResamplerInput (int64_t first, int count,
                                                                       int numChannels) noexcept
{
    if (! stream.filtered)
    {
        stream.clip->readInto (readBuffer, stream.start + first, count);
        return readBuffer;
    }

    const auto& file = stream.clip->getAudioFile();
    const auto fileChannels = file != nullptr ? (int) file->getChannelCount() : 1;
    const auto channels = std::clamp (std::min (numChannels, fileChannels), 1, preparedChannels);
    filtered.setSize (channels, count, false, false, true);

    // Each part reads the stretch of the file that its outputs' filter spans, which is
    // silent before the file's first sample.
    const auto firstFileSample = -stream.clip->getFileStartSample();
    for (int done = 0; done < count;)
    {
        const auto n = std::min (count - done, lowPass.getMaxOutputsPerCall());
        const auto windowStart = stream.start + (first + done) * stream.step - lowPass.getHalfLength();
        const auto window = lowPass.getWindowLength (n);
        const auto silent = (int) std::clamp<int64_t> (firstFileSample - windowStart, 0, window);
        stream.clip->readInto (readBuffer, windowStart + silent, window - silent);
        for (int c = 0; c < channels; ++c)
            lowPass.process (readBuffer.getReadPointer (std::min (c, readBuffer.getNumChannels() - 1)), silent,
                             readBuffer.getNumSamples(), filtered.getWritePointer (c, done), n);
        done += n;
    }
    return filtered;
}

void ClipPreviewPlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // No callback runs while the device starts: the stream can be dropped here.
    stream.valid = false;
    const auto rate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    const juce::SpinLock::ScopedLockType sl (lock);
    deviceRate = rate;
}

void ClipPreviewPlayer::audioDeviceStopped()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    playing = false;
}
