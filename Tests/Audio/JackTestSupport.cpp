#include "Audio/JackTestSupport.h"

#include <jack/jack.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace test
{
namespace
{
    juce::String environmentValue (const char* name)
    {
        const char* value = std::getenv (name);
        return value == nullptr ? juce::String() : juce::String::fromUTF8 (value);
    }

    juce::String testServerName()
    {
        return environmentValue ("BRINDLEMOOR_TEST_JACK_SERVER");
    }

    /** A client name as a literal in jack_get_ports' extended regular expressions. */
    juce::String escapedForRegex (const juce::String& text)
    {
        juce::String result;
        for (const auto character : text)
        {
            if (juce::String (".[]{}()\\*+?^$|").containsChar (character))
                result << '\\';
            result << juce::String::charToString (character);
        }
        return result;
    }
} // namespace

bool jackServerAvailable()
{
    return testServerName().isNotEmpty();
}

//==============================================================================
JackCaptureClient::JackCaptureClient (int numChannels, int capacitySamples)
{
    const auto server = testServerName();
    if (server.isEmpty())
    {
        error = "No JACK test server: run the tests through scripts/test, which starts one";
        return;
    }
    if (numChannels < 1 || capacitySamples < 1)
    {
        error = "A capture client needs at least one channel and one sample of capacity";
        return;
    }

    // One capture client per run at a time: see the class comment.
    holdsRunLock = runLock.enter (120000);
    if (! holdsRunLock)
    {
        error = "Another test process held the JACK test lock for two minutes";
        return;
    }

    static std::atomic<int> clientCount {0};
    const auto name = "bm-capture-" + juce::String ((int) getpid()) + "-" + juce::String (++clientCount);
    jack_status_t status {};
    client =
        jack_client_open (name.toRawUTF8(), (jack_options_t) (JackNoStartServer | JackUseExactName | JackServerName),
                          &status, server.toRawUTF8());
    if (client == nullptr)
    {
        error = "Cannot open a JACK client on the server '" + server + "' (status 0x" +
                juce::String::toHexString ((int) status) + ")";
        return;
    }

    recording.setSize (numChannels, capacitySamples);
    recording.clear();
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto portName = "in_" + juce::String (channel + 1);
        auto* port = jack_port_register (client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (port == nullptr)
        {
            error = "Cannot register the JACK port " + portName;
            return;
        }
        ports.push_back (port);
        channelData.push_back (recording.getWritePointer (channel));
    }

    jack_set_process_callback (client, processCallback, this);
    jack_set_xrun_callback (client, xrunCallback, this);
    recordingEnabled = true;
    if (jack_activate (client) != 0)
    {
        recordingEnabled = false;
        error = "Cannot activate the JACK client " + name;
        return;
    }
    active = true;
}

JackCaptureClient::~JackCaptureClient()
{
    stop();
    // Closing waits for the client's process thread, so no callback outlives this object.
    if (client != nullptr)
        jack_client_close (client);
    if (holdsRunLock)
        runLock.exit();
}

juce::String JackCaptureClient::getClientName() const
{
    return client == nullptr ? juce::String() : juce::String::fromUTF8 (jack_get_client_name (client));
}

juce::String JackCaptureClient::connectToOutputsOf (const juce::String& clientName)
{
    if (client == nullptr)
        return "The capture client is not open: " + error;

    std::vector<juce::String> outputs;
    const auto pattern = "^" + escapedForRegex (clientName) + ":";
    if (const char** found = jack_get_ports (client, pattern.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput))
    {
        for (auto** name = found; *name != nullptr; ++name)
            outputs.push_back (juce::String::fromUTF8 (*name));
        jack_free (found);
    }

    if (outputs.size() < ports.size())
        return "The JACK client '" + clientName + "' has " + juce::String ((int) outputs.size()) + " output ports; " +
               juce::String ((int) ports.size()) + " are needed";

    for (size_t channel = 0; channel < ports.size(); ++channel)
    {
        const auto result = jack_connect (client, outputs[channel].toRawUTF8(), jack_port_name (ports[channel]));
        if (result != 0 && result != EEXIST)
            return "Cannot connect " + outputs[channel] + " to " +
                   juce::String::fromUTF8 (jack_port_name (ports[channel])) + " (error " + juce::String (result) + ")";
    }

    // The server switches to the new connections at the start of a later cycle: once a few
    // more periods have been recorded, every following period arrives through them.
    const auto period = (int) jack_get_buffer_size (client);
    if (! waitForRecordedSamples (getNumRecordedSamples() + 4 * period, std::chrono::seconds (10)))
        return "The capture client stopped receiving periods after connecting to '" + clientName + "'";
    return {};
}

bool JackCaptureClient::waitForRecordedSamples (int numSamples, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (getNumRecordedSamples() < numSamples)
    {
        if (std::chrono::steady_clock::now() > deadline || ! active)
            return getNumRecordedSamples() >= numSamples;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

void JackCaptureClient::stop()
{
    recordingEnabled = false;
    if (active)
    {
        jack_deactivate (client);
        active = false;
    }
}

juce::AudioBuffer<float> JackCaptureClient::getRecording() const
{
    // Only the samples published through numRecorded are read: a period still being
    // written lies beyond them.
    const auto numSamples = getNumRecordedSamples();
    juce::AudioBuffer<float> result (recording.getNumChannels(), numSamples);
    for (int channel = 0; channel < recording.getNumChannels(); ++channel)
        result.copyFrom (channel, 0, channelData[(size_t) channel], numSamples);
    return result;
}

int JackCaptureClient::processCallback (unsigned int numFrames, void* self)
{
    // JACK's process thread: no allocation, no locks.
    auto& capture = *static_cast<JackCaptureClient*> (self);
    if (! capture.recordingEnabled.load())
        return 0;

    const auto start = capture.numRecorded.load();
    const auto count = std::min ((int) numFrames, capture.recording.getNumSamples() - start);
    if (count < (int) numFrames)
        capture.overflowed = true;

    for (size_t channel = 0; channel < capture.ports.size(); ++channel)
    {
        const auto* input = static_cast<const float*> (jack_port_get_buffer (capture.ports[channel], numFrames));
        if (count > 0)
            std::memcpy (capture.channelData[channel] + start, input, sizeof (float) * (size_t) count);
    }
    capture.numRecorded.store (start + count);
    return 0;
}

int JackCaptureClient::xrunCallback (void* self)
{
    ++static_cast<JackCaptureClient*> (self)->xruns;
    return 0;
}

//==============================================================================
JackPeriodClient::JackPeriodClient (std::function<void (int)> onPeriodToCall) : onPeriod (std::move (onPeriodToCall))
{
    const auto server = testServerName();
    if (server.isEmpty())
    {
        error = "No JACK test server: run the tests through scripts/test, which starts one";
        return;
    }

    static std::atomic<int> clientCount {0};
    const auto name = "bm-period-" + juce::String ((int) getpid()) + "-" + juce::String (++clientCount);
    jack_status_t status {};
    client =
        jack_client_open (name.toRawUTF8(), (jack_options_t) (JackNoStartServer | JackUseExactName | JackServerName),
                          &status, server.toRawUTF8());
    if (client == nullptr)
    {
        error = "Cannot open a JACK client on the server '" + server + "' (status 0x" +
                juce::String::toHexString ((int) status) + ")";
        return;
    }

    jack_set_process_callback (client, processCallback, this);
    if (jack_activate (client) != 0)
    {
        error = "Cannot activate the JACK client " + name;
        return;
    }
    active = true;
}

JackPeriodClient::~JackPeriodClient()
{
    stop();
    if (client != nullptr)
        jack_client_close (client);
}

void JackPeriodClient::stop()
{
    // Deactivating waits for the process thread to leave the callback.
    if (active)
    {
        jack_deactivate (client);
        active = false;
    }
}

int JackPeriodClient::processCallback (unsigned int numFrames, void* self)
{
    static_cast<JackPeriodClient*> (self)->onPeriod ((int) numFrames);
    return 0;
}

//==============================================================================
juce::String openJackOutputDevice (juce::AudioDeviceManager& manager, int numChannels, double sampleRate, int blockSize,
                                   const juce::String& outputName)
{
    const auto server = testServerName();
    if (server.isEmpty())
        return "No JACK test server: run the tests through scripts/test, which starts one";
    // JUCE's client connects to the server named by JACK_DEFAULT_SERVER.
    if (environmentValue ("JACK_DEFAULT_SERVER") != server)
        return "JACK_DEFAULT_SERVER must name the test server '" + server + "' (scripts/test sets both)";
    if (numChannels < 1)
        return "An output device needs at least one channel";

    juce::AudioIODeviceType* jackType = nullptr;
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
            jackType = type;
    if (jackType == nullptr)
        return "This build of JUCE has no JACK device type";

    // The manager may have scanned before the server's clients were all there.
    jackType->scanForDevices();
    const auto outputs = jackType->getDeviceNames (false);
    if (! outputs.contains (outputName))
        return "The JACK server has no output named '" + outputName + "' (it has: " + outputs.joinIntoString (", ") +
               ")";

    manager.setCurrentAudioDeviceType ("JACK", true);
    if (manager.getCurrentAudioDeviceType() != "JACK")
        return "Cannot switch the device manager to JACK";

    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = outputName;
    setup.inputDeviceName = {};
    setup.sampleRate = sampleRate;
    setup.bufferSize = blockSize;
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    setup.outputChannels.setRange (0, numChannels, true);
    const auto setupError = manager.setAudioDeviceSetup (setup, true);
    if (setupError.isNotEmpty())
        return "JACK device setup failed: " + setupError;

    // The manager reports no error when it ends up opening nothing.
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr)
        return "No JACK device was opened";
    if (device->getTypeName() != "JACK")
        return "The open device is a " + device->getTypeName() + " device, not JACK";
    if (! device->isOpen() || ! device->isPlaying())
        return "The JACK device is not running: " + device->getLastError();

    const auto activeOutputs = device->getActiveOutputChannels().countNumberOfSetBits();
    if (activeOutputs != numChannels)
        return "The JACK output '" + outputName + "' plays " + juce::String (activeOutputs) + " channels, not " +
               juce::String (numChannels) + " (it has " + juce::String (device->getOutputChannelNames().size()) +
               " ports)";
    if (device->getCurrentSampleRate() != sampleRate)
        return "The JACK server runs at " + juce::String (device->getCurrentSampleRate()) + " Hz, not " +
               juce::String (sampleRate);
    if (device->getCurrentBufferSizeSamples() != blockSize)
        return "The JACK server's period is " + juce::String (device->getCurrentBufferSizeSamples()) +
               " samples, not " + juce::String (blockSize);
    return {};
}
} // namespace test
