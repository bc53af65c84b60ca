#pragma once

#include "Audio/AudioOutputManager.h"
#include "Audio/Transport.h"
#include "Model/ChannelsFormat.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>

#include <memory>

class GraphInstance;

/** The audio device output: the framework's device manager, opened for output only with
    as many channels as the project's output format, and the AudioOutputManager that
    answers its callback and runs the render-ahead worker.

    A device that cannot be opened leaves a log line and a reason in getDeviceError; the
    engine then keeps running without callbacks (the graph can still be rendered
    directly).

    Which device: the framework's default, unless a DeviceChoice names a device type (and
    optionally an output device). The environment variables BRINDLEMOOR_AUDIO_DEVICE_TYPE
    and BRINDLEMOOR_AUDIO_DEVICE_NAME give the default choice, so that tests and benchmarks
    can play through a chosen device (for example "JACK" and "system"); a type that is not
    available, such as "none", opens no device at all.

    Message thread only.
*/
class AudioOutputEngine
{
public:
    /** The device to open instead of the framework's default. */
    struct DeviceChoice
    {
        juce::String typeName;   ///< a device type name ("ALSA", "JACK"); empty: the default device
        juce::String deviceName; ///< an output device of that type; empty: the type's default

        /** BRINDLEMOOR_AUDIO_DEVICE_TYPE and BRINDLEMOOR_AUDIO_DEVICE_NAME, read now. */
        static DeviceChoice fromEnvironment();
    };

    /** Makes the device manager and the output manager; opens nothing yet. graphInstance is
        the engine's member, so that renders always see the current graph (or none). */
    AudioOutputEngine (std::unique_ptr<GraphInstance>& graphInstance, std::weak_ptr<Transport> transport);

    /** Shuts down, then stops and joins the render worker. */
    ~AudioOutputEngine();

    //==============================================================================
    /** Nothing when already initialised. Otherwise configures the output manager, opens
        and sets up the device (configureDevice), registers the callback and counts as
        initialised even when no device could be opened (see getDeviceError). */
    void initialise (ChannelsFormat format, double sampleRate, int blockSize,
                     const DeviceChoice& choice = DeviceChoice::fromEnvironment());

    /** Opens the device with 0 inputs and the format's channel count as outputs, then asks
        it for the rate, block size and output channels 0 to count - 1. Errors are logged
        ("Audio device init error: ...", "Audio device setup error: ...") and kept for
        getDeviceError; the device may end up with another rate or block size, which the
        output manager adopts when it starts. */
    void configureDevice (ChannelsFormat format, double sampleRate, int blockSize,
                          const DeviceChoice& choice = DeviceChoice::fromEnvironment());

    /** When initialised: removes the callback and closes the device. Then keeps the render
        worker away from the graph and waits for a render in progress, so that the caller
        may free the graph and what it uses. Safe to call more than once. */
    void shutdown();

    //==============================================================================
    /** Empty while a device is open and running; otherwise why there is none (also before
        initialise). */
    const juce::String& getDeviceError() const noexcept { return deviceError; }

    /** True while a device is open and running. */
    bool hasRunningDevice();

    bool isInitialised() const noexcept { return initialised; }

    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    AudioOutputManager& getOutputManager() noexcept { return outputManager; }

private:
    //==============================================================================
    juce::String openDevice (int numOutputChannels, const DeviceChoice& choice);
    void noteDeviceState (const juce::String& failure);

    juce::AudioDeviceManager deviceManager;
    AudioOutputManager outputManager;
    bool initialised = false;
    juce::String deviceError {"No audio device: the output has not been initialised"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioOutputEngine)
};
