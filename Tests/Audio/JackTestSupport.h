#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>

#include "TestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// Tools for tests that play through a real audio device: scripts/test starts a JACK
// server on the dummy driver (48000 Hz, 512-sample periods) and names it in the
// environment; JUCE's JACK device plays into it and a capture client of the test records
// what the device outputs. Message thread (the test thread) unless a method says otherwise.

namespace jackcapture
{
struct SharedHeader;
}

struct _jack_client;

namespace test
{
/** True when scripts/test started a JACK server for this run (BRINDLEMOOR_TEST_JACK_SERVER
    is set). Tests that need one skip without it. */
bool jackServerAvailable();

/** The name of JUCE's JACK device client, which this build gives the program's name
    (JUCE_JACK_CLIENT_NAME, cmake/BrindlemoorJuce.cmake). While a test holds the run's "jack"
    lock (useJackServer), the clients of that name on the server are its own. */
inline constexpr const char* juceJackClientName = "Brindlemoor";

/** A JACK client with input ports "in_1" ... "in_N" that records every period it receives,
    from its connection (connectToOutputsOf) until stop. The client lives in a child process (JackCaptureChild)
    and records into memory shared with this one: two JACK clients in one process share
    libjack's locks, and one closing while the other handles the server's notification of
    it can deadlock both, and the server with them. Only a test that may use the run's
    JACK server (useJackServer) opens one. */
class JackCaptureClient
{
public:
    /** Starts the child, which opens the client on the test server; capacitySamples per
        channel are allocated up front, and counted from the connection. Check getError. */
    JackCaptureClient (int numChannels, int capacitySamples);
    /** Stops the client and ends the child. */
    ~JackCaptureClient();

    /** Empty when the client is open and recording; otherwise what went wrong. */
    const juce::String& getError() const noexcept { return error; }

    /** The client's name on the server. */
    juce::String getClientName() const;

    /** Connects the first N output ports of the named client, in their order, to in_1 ...
        in_N, starts recording and returns once the connections carry audio (a few periods
        later). Returns an error text, empty on success. */
    juce::String connectToOutputsOf (const juce::String& clientName);

    /** Samples per channel recorded so far. Any thread. */
    int getNumRecordedSamples() const noexcept;

    /** Bounded poll until at least numSamples are recorded; returns whether they were. */
    bool waitForRecordedSamples (int numSamples, std::chrono::milliseconds timeout);

    /** True when the recording ran out of capacity and periods were lost. */
    bool hasOverflowed() const noexcept;

    /** Periods the server reported as late (xruns) while the client was active. */
    int getXrunCount() const noexcept;

    /** Stops recording and closes the client; the recording no longer changes afterwards. */
    void stop();

    /** What was recorded, numChannels × getNumRecordedSamples samples. Call after stop. */
    juce::AudioBuffer<float> getRecording() const;

private:
    bool isRecording() const noexcept;
    /** Hands a command to the child and waits for it; empty on success. */
    juce::String runCommand (int command, const juce::String& argument);

    juce::File sharedFile;
    void* shared = nullptr;
    size_t sharedSize = 0;
    jackcapture::SharedHeader* header = nullptr;
    int childPid = -1;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (JackCaptureClient)
};

/** Waits, handling messages, until JUCE counts numChannels active outputs on the open
    JACK device, ten seconds at most; returns an error text, empty on success. JUCE counts
    the ports it finds connected: the server publishes a new connection at the start of its
    next cycle, and JUCE's connection callback reaches the message thread later still, so on
    a busy machine its first count can miss some. */
juce::String waitForActiveOutputs (juce::AudioIODevice& device, int numChannels);

/** A JACK client with no ports that calls a function on the server's process thread for
    every period, from construction until stop: what a device callback does, paced by the
    dummy driver in real time. The function must neither allocate nor lock. It is the only
    JACK client of this process while it lives: never beside a JUCE JACK device (two clients
    in one process can deadlock each other). Only a test that may use the run's JACK server
    (useJackServer) opens one. */
class JackPeriodClient
{
public:
    /** Opens the client on the test server and starts calling onPeriod (the period's frame
        count). Check getError. */
    explicit JackPeriodClient (std::function<void (int numFrames)> onPeriod);
    /** Stops and closes the client. */
    ~JackPeriodClient();

    /** Empty when the client is open and running; otherwise what went wrong. */
    const juce::String& getError() const noexcept { return error; }

    /** Stops the calls; none is running when this returns. */
    void stop();

private:
    static int processCallback (unsigned int numFrames, void* self);

    std::function<void (int)> onPeriod;
    _jack_client* client = nullptr;
    bool active = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (JackPeriodClient)
};

/** Opens JUCE's "JACK" device type on the given manager for output only: numChannels
    outputs of the named JACK client (the dummy driver's "system" by default), at the given
    rate and block size. Returns an error text, empty when that device is open and running
    with exactly those settings; a test that may not use the run's JACK server
    (useJackServer) gets why. */
juce::String openJackOutputDevice (juce::AudioDeviceManager& manager, int numChannels, double sampleRate = 48000.0,
                                   int blockSize = 512, const juce::String& outputName = "system");
} // namespace test
