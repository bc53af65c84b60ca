#pragma once

#include "Audio/DecimatingLowPassFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <cstdint>

class AudioClip;

/** Auditions a range of one AudioClip directly on an audio device, outside the engine's
    graph and transport. It is one more callback of the device manager it is attached to,
    so its signal is summed with the engine's.

    Positions are clip-relative samples of the clip's file: 0 is the clip's first sample,
    read from the clip's file at the clip's file start plus the position. The file plays at
    its own rate: when the device runs at another one, the callback resamples as it reads
    (a windowed sinc, 100 samples of its input on either side of each device sample), and the
    playhead still counts the file's samples. A file above the device's rate is band-limited
    first, below the device's half rate (a DecimatingLowPassFilter, designed on the device
    thread for the two rates without allocating), so that nothing above that folds back.

    Threads: every public operation on the message thread; the device callback on the
    audio device thread. Shared state is guarded by a spin lock held only to copy it; the
    clip is read outside the lock, so the owner keeps the clip alive while a callback may
    read it: before destroying a clip, set none and make sure no callback that started
    earlier still runs (for example by taking the device manager's callback lock). The
    device manager must outlive its attachment.
*/
class ClipPreviewPlayer final : private juce::AudioIODeviceCallback
{
public:
    /** Not attached, no clip, not playing, unity gain. */
    ClipPreviewPlayer();
    /** Detaches from the device manager. */
    ~ClipPreviewPlayer() override;

    //==============================================================================
    /** Plays through the manager from now on: nothing when already attached to it;
        otherwise detaches from the previous one and adds itself as a callback. */
    void attachToDeviceManager (juce::AudioDeviceManager& manager);

    /** Removes its callback from the manager and forgets it (which also stops playing);
        nothing when not attached. */
    void detachFromDeviceManager();

    //==============================================================================
    /** The clip to play (not owned). None also stops and sets the playhead and range end to
        0; a new clip keeps the playhead, range end and playing state. */
    void setClip (const AudioClip* clip);

    /** Plays [start, end) of the clip, the end clamped to the clip's length. False, changing
        nothing, when start >= end, either is negative, there is no clip, the clip's length
        is 0 or less, or start is not inside the clip. */
    bool playRange (int64_t start, int64_t end);

    /** Stops playing; the playhead stays where it is. */
    void stop();

    /** Whether a range is playing. */
    bool isPlaying() const;

    /** The next clip-relative sample to play (after a finished range: its end). */
    int64_t getPlayheadSample() const;

    /** Linear gain 10^(dB / 20); silence at or below -100 dB. */
    void setGainDb (float decibels);

    /** Longest piece the device callback reads from the clip at once. */
    static constexpr int maxReadSamples = 2048;

    /** Channels the device callback is prepared for: a wider file has its further channels
        grow the read buffer once on the device thread, and, at another rate than the
        device's, they stay silent. */
    static constexpr int preparedChannels = 16;

private:
    //==============================================================================
    friend class ClipPreviewPlayerTestAccess;

    /** What one device callback plays: the shared state, copied under the lock. */
    struct Block
    {
        const AudioClip* clip = nullptr;
        int64_t playhead = 0; ///< in: where the range goes on; out: where the callback left it
        int64_t end = 0;
        float gain = 1.0f;
        uint64_t generation = 0;
        double deviceRate = 0.0;
    };

    /** The resampler's place in the range it plays (device thread only). The resampler's
        input is the file, or above the device's rate the file band-limited and decimated:
        its sample i lies at file position start + i * step. */
    struct Stream
    {
        bool valid = false;
        uint64_t generation = 0;
        const AudioClip* clip = nullptr;
        double ratio = 1.0;         ///< file samples per device sample
        int64_t start = 0;          ///< position of the stream's first device sample
        int64_t total = 0;          ///< device samples from start to the range end
        int64_t produced = 0;       ///< device samples played since start
        bool filtered = false;      ///< whether the file is band-limited before the resampler
        int step = 1;               ///< file samples per sample of the resampler's input
        bool decimatedOnly = false; ///< the filter alone makes the device's rate: no resampler
        int64_t nextInput = 0;      ///< the next sample of its input the resampler takes
    };

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    // The device callback, in its three steps (device thread):
    /** Copies the shared state under the lock; false when nothing plays. */
    bool takeRange (Block& block) const;
    /** Plays from block.playhead into the cleared outputs, without the lock, and moves
        block.playhead on. */
    void renderRange (Block& block, float* const* outputs, int numOutputs, int numSamples) noexcept;
    /** Under the lock: stores the playhead, and stops at the range end, unless a playRange
        or setClip came after takeRange. */
    void storePlayhead (const Block& block);

    void copyAtFileRate (Block& block, float* const* outputs, int numOutputs, int numSamples) noexcept;
    void resampleToDeviceRate (Block& block, double fileRate, float* const* outputs, int numOutputs,
                               int numSamples) noexcept;
    void restartStream (const Block& block, double fileRate) noexcept;
    /** Feeds the resampler of each channel that plays (and of channel 0 in any case) with
        its input from stream.nextInput, producing count device samples at the offset of the
        outputs; returns the input samples it took. */
    int resamplePiece (float* const* outputs, int numOutputs, int offset, int count, float blockGain) noexcept;
    /** Adds count samples of the band-limited file (which is at the device's rate) to the
        outputs at the offset; returns count. */
    int addDecimatedPiece (float* const* outputs, int numOutputs, int offset, int count, float blockGain) noexcept;
    /** count samples (at most maxReadSamples) of the resampler's input from its sample
        first, for the first numChannels channels of the file at least: the file itself, or
        it band-limited and decimated. */
    const juce::AudioBuffer<float>& readResamplerInput (int64_t first, int count, int numChannels) noexcept;

    mutable juce::SpinLock lock;
    juce::AudioDeviceManager* deviceManager = nullptr;
    const AudioClip* clip = nullptr;
    int64_t position = 0;
    int64_t end = 0;
    float gain = 1.0f;
    bool playing = false;
    /** Bumped by every playRange and setClip: a callback that read under an older value
        does not write its playhead back over the new range, and the resampler starts anew. */
    uint64_t rangeGeneration = 0;
    /** The running device's rate, from its start; 0 while unknown (the file then plays
        sample for sample). */
    double deviceRate = 0.0;

    // Device thread only (and the device's start, when no callback runs); sized up front
    // so that playing allocates nothing.
    juce::AudioBuffer<float> readBuffer; ///< the file as read
    juce::AudioBuffer<float> filtered;   ///< the file band-limited and decimated
    juce::AudioBuffer<float> unheard;    ///< where the resampler writes a channel nobody hears
    std::array<juce::WindowedSincInterpolator, preparedChannels> resamplers;
    DecimatingLowPassFilter lowPass;
    Stream stream;
    const float resamplerCorrection; ///< 1 / the resampler's own gain

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipPreviewPlayer)
};
