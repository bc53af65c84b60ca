#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <functional>

class AudioClip;

/** Auditions a range of one AudioClip directly on an audio device, outside the engine's
    graph and transport. It is one more callback of the device manager it is attached to,
    so its signal is summed with the engine's.

    Positions are clip-relative samples: 0 is the clip's first sample, read from the clip's
    file at the clip's file start plus the position.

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

private:
    //==============================================================================
    friend class ClipPreviewPlayerTestAccess;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    mutable juce::SpinLock lock;
    juce::AudioDeviceManager* deviceManager = nullptr;
    const AudioClip* clip = nullptr;
    int64_t position = 0;
    int64_t end = 0;
    float gain = 1.0f;
    bool playing = false;
    /** Bumped by every playRange and setClip: a callback that read under an older value
        does not write its playhead back over the new range. */
    uint64_t rangeGeneration = 0;

    /** Device thread only; sized up front so that reading allocates nothing. */
    juce::AudioBuffer<float> readBuffer;

    /** Called by the device callback once it has taken the range and before it reads it:
        the tests hold a callback there (through ClipPreviewPlayerTestAccess) to set a new
        range while it is in progress. Empty in the program; changed only while no callback
        runs. */
    std::function<void()> rangeTakenForTest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipPreviewPlayer)
};
