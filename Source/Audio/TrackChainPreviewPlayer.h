#pragma once

#include "Audio/TrackChainRenderer.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AudioTrack;

/** Plays a range of one audio track through a chain of plug-in processors live on an
    audio device: one more callback of the device manager, summed with the engine's
    output. Track channel c sounds on output c (a mono track on output 0 only); outputs
    beyond the track's channels stay silent.

    The processors were prepared for blocks of up to a given size: a longer device block is
    rendered in pieces no longer than that. The track is held (shared) from start until the
    preview has stopped and no device block uses it any more, so deleting it from the edit
    meanwhile is safe. Samples are played at the device's rate: a device running at another
    rate than the one the track's clips were made for changes their pitch.

    Threads: every public operation on the message thread; the device callback on the
    device thread, where it neither allocates nor waits for a lock the message thread
    takes (the handover is a pair of atomics: the message thread marks the preview stopped
    and then waits for the device thread's block in flight to end). The processors stay
    alive and used by nobody else while a preview plays (see isPlaying).
*/
class TrackChainPreviewPlayer final : private juce::AudioIODeviceCallback, private juce::Timer
{
public:
    TrackChainPreviewPlayer();
    /** Stops and detaches. */
    ~TrackChainPreviewPlayer() override;

    //==============================================================================
    /** Plays through the manager (null: none) from now on, detaching from the previous one. */
    void attachToDeviceManager (juce::AudioDeviceManager* manager);
    void detachFromDeviceManager();

    /** Stops any preview, then plays [start, end) of the track through the processors
        (null entries skipped) on numChannels channels, with or without clip gain, rendered
        in pieces of at most maxBlockSize samples. False, playing nothing, without a track,
        for an empty range or a channel count outside 1..8. */
    bool start (std::shared_ptr<const AudioTrack> track, int64_t startSample, int64_t endSample, bool applyClipGain,
                std::vector<juce::AudioProcessor*> processors, int numChannels, int maxBlockSize);

    /** Stops the preview and returns once no device block uses the track or the processors;
        the track is let go. onFinished is not called. */
    void stop();

    /** Whether a preview runs: from start until its end, stop, or the device stopping. */
    bool isPlaying() const noexcept { return playing.load(); }

    /** The next session sample the preview plays. */
    int64_t getPosition() const noexcept { return position.load(); }

    /** Called on the message thread, soon after a preview ended by itself (its end reached
        or the device stopped); never after stop. */
    std::function<void()> onFinished;

    //==============================================================================
    /** What the device callback does with its outputs: for tests and benchmarks that drive
        the player as a device would. Device thread. */
    void renderDeviceBlock (float* const* outputs, int numOutputs, int numSamples) noexcept;

private:
    //==============================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void timerCallback() override;

    /** Marks the preview stopped and waits for the device thread's block in flight. */
    void haltDeviceUse();

    juce::AudioDeviceManager* deviceManager = nullptr;

    // Set by the message thread while no block is in flight; read by the device thread.
    std::shared_ptr<const AudioTrack> heldTrack; // message thread only
    TrackChainRenderer renderer;
    juce::AudioBuffer<float> piece;
    int channels = 2;
    int pieceLength = 512;
    std::atomic<int64_t> endSample {0};

    std::atomic<int64_t> position {0};
    std::atomic<bool> playing {false};
    std::atomic<bool> blockInFlight {false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackChainPreviewPlayer)
};
