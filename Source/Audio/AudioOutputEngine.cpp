/*
 * Opens an audio output for the graph and keeps a readable reason whenever none is running.
 * Initialising reopens the render gate, sizes the output manager's buffers, opens the device and
 * only then registers the manager as its callback; shutdown undoes this, callback first. Every
 * attempt to open a device ends in noteDeviceState, which turns the returned error and the
 * device's actual state into the text the engine reports.
 */
#include "Audio/AudioOutputEngine.h"

#include "Audio/GraphInstance.h"
#include "Audio/Transport.h"
#include "Debug/DiagnosticLog.h"
#include "Platform/AudioServerMessages.h"

#include <cstdlib>

namespace
{
// An unset variable and one holding only spaces both give an empty string, which DeviceChoice
// takes as "use the default"; " JACK " becomes "JACK".
juce::String environmentValue (const char* name)
{
    const char* value = std::getenv (name);
    return value == nullptr ? juce::String() : juce::String::fromUTF8 (value).trim();
}

/** The audio server library's own words about a connection: what went wrong reaches the user
    as this engine's own device error; the library's details are diagnostics. */
void logAudioServerMessage (const char* message)
{
    debug::writeDiagnostic ("[AudioServer] " + juce::String::fromUTF8 (message));
}
} // namespace

//==============================================================================
AudioOutputEngine::DeviceChoice AudioOutputEngine::DeviceChoice::fromEnvironment()
{
    return {environmentValue ("BRINDLEMOOR_AUDIO_DEVICE_TYPE"), environmentValue ("BRINDLEMOOR_AUDIO_DEVICE_NAME")};
}

//==============================================================================
AudioOutputEngine::AudioOutputEngine (std::unique_ptr<GraphInstance>& graphInstance, std::weak_ptr<Transport> transport)
    : outputManager (graphInstance, std::move (transport))
{
}

AudioOutputEngine::~AudioOutputEngine()
{
    // The output manager is destroyed before the device manager, being declared after it, so its
    // callback must be unregistered before any member goes.
    shutdown();
}

//==============================================================================
void AudioOutputEngine::initialise (ChannelsFormat format, double sampleRate, int blockSize, const DeviceChoice& choice)
{
    if (initialised)
        return;

    // An earlier shutdown left the render gate closed, and blocks refused there stay silent.
    outputManager.resumeRendering();
    outputManager.configure (format, sampleRate, blockSize);
    configureDevice (format, sampleRate, blockSize, choice);
    // With a device already open, registering calls audioDeviceAboutToStart at once, so the output
    // manager takes over the real rate and block size after its own configure, not before.
    deviceManager.addAudioCallback (&outputManager);
    initialised = true;
}

// Changes only the device side: the output manager's format is set by its own configure. It does
// not check initialised, so it can also run while the callback is registered.
void AudioOutputEngine::configureDevice (ChannelsFormat format, double sampleRate, int blockSize,
                                         const DeviceChoice& choice)
{
    const auto numChannels = getChannelCount (format);

    platform::routeAudioServerMessages (&logAudioServerMessage);
    const auto initError = openDevice (numChannels, choice);
    if (initError.isNotEmpty())
    {
        juce::Logger::writeToLog ("Audio device init error: " + initError);
        noteDeviceState (initError);
        return;
    }

    // The manager reports no error when it finds nothing to open: there is nothing to set up.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        noteDeviceState ({});
        return;
    }

    // Starting from the current setup keeps the device names openDevice settled on.
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.sampleRate = sampleRate;
    setup.bufferSize = blockSize;
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    // With the default flag left on, the manager would choose the channels itself and ignore the
    // mask below; two channels set bits 0 and 1.
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    if (numChannels > 0)
        setup.outputChannels.setRange (0, numChannels, true);

    const auto setupError = deviceManager.setAudioDeviceSetup (setup, true);
    if (setupError.isNotEmpty())
        juce::Logger::writeToLog ("Audio device setup error: " + setupError);
    // Called even without an error, since a device can be set up and still not be playing.
    noteDeviceState (setupError);
}

// Returns an empty string on success, otherwise the reason. An unknown type or device name returns
// before the manager is asked to open anything.
juce::String AudioOutputEngine::openDevice (int numOutputChannels, const DeviceChoice& choice)
{
    if (choice.typeName.isEmpty())
        return deviceManager.initialise (0, numOutputChannels, nullptr, true, {}, nullptr);

    juce::AudioIODeviceType* type = nullptr;
    for (auto* candidate : deviceManager.getAvailableDeviceTypes())
        if (candidate->getTypeName().equalsIgnoreCase (choice.typeName))
            type = candidate;

    if (type == nullptr)
        return "the audio device type \"" + choice.typeName + "\" is not available";

    // The list may have been made before the device appeared (a sound server started since).
    type->scanForDevices();
    const auto outputs = type->getDeviceNames (false);
    auto name = choice.deviceName;
    // A default index of -1 is raised to 0, the first output; the check for an empty list keeps
    // that index valid.
    if (name.isEmpty() && ! outputs.isEmpty())
        name = outputs[juce::jmax (0, type->getDefaultDeviceIndex (false))];

    // Unlike the type name, the device name must match in case too.
    if (name.isEmpty() || ! outputs.contains (name))
        return "the " + type->getTypeName() + " device type has no output device named \"" + name +
               "\" (it has: " + outputs.joinIntoString (", ") + ")";

    // A chosen device must not silently fall back to another one.
    juce::XmlElement state ("DEVICESETUP");
    // The type's own spelling is stored, so a choice of "jack" is passed on as "JACK".
    state.setAttribute ("deviceType", type->getTypeName());
    state.setAttribute ("audioOutputDeviceName", name);
    state.setAttribute ("audioInputDeviceName", juce::String());
    return deviceManager.initialise (0, numOutputChannels, &state, false, {}, nullptr);
}

// A playing device outweighs the failure: if a setup is refused but the device plays on, the error
// is cleared and only the log keeps it.
void AudioOutputEngine::noteDeviceState (const juce::String& failure)
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device != nullptr && device->isPlaying())
    {
        deviceError = {};
        return;
    }

    if (failure.isNotEmpty())
        deviceError = "No audio device: " + failure;
    else if (device == nullptr)
        deviceError = "No audio device: none could be opened; playback is silent";
    else
        deviceError = "No audio device: \"" + device->getName() + "\" did not start (" + device->getLastError() + ")";

    // A non-empty failure has already been logged by configureDevice.
    if (failure.isEmpty())
        juce::Logger::writeToLog ("[AudioOutputEngine] noAudioDevice reason={" + deviceError + "}");
}

//==============================================================================
void AudioOutputEngine::shutdown()
{
    if (initialised)
    {
        // Unregistering first means the device no longer calls into the output manager while it is
        // being closed.
        deviceManager.removeAudioCallback (&outputManager);
        deviceManager.closeAudioDevice();
        initialised = false;
        deviceError = "No audio device: the output has been shut down";
    }

    // Closing the device stops new requests, not a block the worker may still be
    // rendering through the graph.
    outputManager.stopRendering();
}

// Asks the device now, whereas the stored error changes only on configuring or shutdown; the two
// can differ if a device stops by itself.
bool AudioOutputEngine::hasRunningDevice()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying();
}
