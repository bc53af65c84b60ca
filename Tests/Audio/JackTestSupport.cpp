/*
 * Gives tests two kinds of JACK client and a way to open JUCE's JACK output device, on a server
 * named by an environment variable. Each entry point checks that name and useJackServer before it
 * touches JACK, and reports failure as text, where empty means success. The capture client is a
 * remote control: its constructor maps a shared file and spawns a child, and from then on the two
 * processes talk through the header at the start of that memory. Commands pass through counters,
 * progress through the state and the sample count. The period client runs inside this process and
 * calls back on JACK's own thread.
 */
#include "Audio/JackTestSupport.h"

#include "JackCaptureShared.h"

#include <jack/jack.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// posix_spawn takes the child's environment as an argument; handing it this process's own lets the
// child inherit the variables set for the run.
extern char** environ;

namespace test
{
namespace
{
    // An unset variable and one set to nothing both come back as an empty string, so callers have
    // one case to test. The text is copied, so a later change to the environment does not reach
    // it.
    juce::String environmentValue (const char* name)
    {
        const char* value = std::getenv (name);
        return value == nullptr ? juce::String() : juce::String::fromUTF8 (value);
    }

    juce::String testServerName()
    {
        return environmentValue ("BRINDLEMOOR_TEST_JACK_SERVER");
    }
} // namespace

// Looks only at the environment and contacts nothing, so true means a server was named, not that
// it answers.
bool jackServerAvailable()
{
    return testServerName().isNotEmpty();
}

//==============================================================================
namespace
{
    using namespace std::chrono_literals;

    /** The folder for the memory shared with the child: memory itself where there is one. */
    juce::File sharedMemoryFolder()
    {
        // Either place works, since both processes map the file with MAP_SHARED; /dev/shm merely
        // keeps the recording off the disk.
        const juce::File shm ("/dev/shm");
        return shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
    }
} // namespace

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

    error = useJackServer();
    if (error.isNotEmpty())
        return;

    // The process id separates test processes running at once and the counter separates clients
    // within one process: the first capture of process 4242 is bm-capture-4242-1.
    static std::atomic<int> clientCount {0};
    const auto name = "bm-capture-" + juce::String ((int) getpid()) + "-" + juce::String (++clientCount);

    sharedFile = sharedMemoryFolder().getChildFile (name + "-" + juce::Uuid().toDashedString());
    sharedSize = jackcapture::sharedSize (numChannels, capacitySamples);
    // O_EXCL refuses a file that already exists. O_CLOEXEC keeps this descriptor out of the child,
    // which is given the path instead. ftruncate then sets the full size, because touching mapped
    // pages beyond the end of a file raises SIGBUS.
    const int fd = ::open (sharedFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate (fd, (off_t) sharedSize) != 0)
    {
        if (fd >= 0)
            ::close (fd);
        error = "Cannot create the capture's shared memory " + sharedFile.getFullPathName();
        return;
    }
    // The mapping stays valid after its descriptor is closed, so the descriptor need not be kept.
    shared = mmap (nullptr, sharedSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close (fd);
    if (shared == MAP_FAILED)
    {
        // MAP_FAILED is not null; without this reset the destructor would pass it to munmap.
        shared = nullptr;
        error = "Cannot map the capture's shared memory " + sharedFile.getFullPathName();
        return;
    }
    // The header is constructed in place and filled in before the spawn, so the child finds both
    // dimensions there from its start.
    header = new (shared) jackcapture::SharedHeader();
    header->numChannels = numChannels;
    header->capacity = capacitySamples;

    const std::string child = BRINDLEMOOR_JACK_CAPTURE_CHILD;
    std::vector<std::string> arguments {child, server.toStdString(), name.toStdString(),
                                        sharedFile.getFullPathName().toStdString(), std::to_string (getpid())};
    // These pointers lead into the strings of arguments, which must stay alive and unchanged until
    // posix_spawn returns. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    pid_t pid = -1;
    if (posix_spawn (&pid, child.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    {
        error = "Cannot start the capture process " + juce::String (child);
        return;
    }
    // Set only after a successful spawn; the destructor takes a positive id to mean there is a
    // child to reap.
    childPid = pid;

    if (! test::waitWithoutMessages ([this] { return header->state.load() != jackcapture::starting; }, 30s))
    {
        error = "The capture process opened no JACK client within 30 s";
        return;
    }
    // Both processes have mapped the memory: the name can go, so that a process that aborts
    // leaves nothing behind.
    sharedFile.deleteFile();
    // Leaving the starting state is not yet success: any state but recording counts as a failure,
    // explained by the child's message if it left one.
    if (header->state.load() != jackcapture::recording)
    {
        error = juce::String::fromUTF8 (header->message);
        if (error.isEmpty())
            error = "The capture process ended before it opened its JACK client";
    }
}

JackCaptureClient::~JackCaptureClient()
{
    stop();
    if (childPid > 0)
    {
        // The child ends once stopped; one that does not is ended.
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child runs and its id once it has ended, which
        // also reaps it. After SIGKILL the blocking call does the reaping, so no zombie remains.
        if (! test::waitWithoutMessages ([&] { return waitpid (childPid, &status, WNOHANG) == childPid; }, 10s))
        {
            kill (childPid, SIGKILL);
            waitpid (childPid, &status, 0);
        }
    }
    if (shared != nullptr)
        munmap (shared, sharedSize);
    // Matters when the constructor returned early, before it deleted the file itself; a default
    // File means no name was ever chosen.
    if (sharedFile != juce::File())
        sharedFile.deleteFile();
}

bool JackCaptureClient::isRecording() const noexcept
{
    return header != nullptr && header->state.load() == jackcapture::recording;
}

juce::String JackCaptureClient::getClientName() const
{
    return isRecording() ? juce::String::fromUTF8 (header->clientName) : juce::String();
}

// Sends one command at a time. The command and its argument are written before commandsSent goes
// up, so a child that sees the new count finds them complete. With two commands already sent, this
// one becomes number 3 and the wait lasts until commandsDone reaches 3. An argument too long for
// its field is cut off.
juce::String JackCaptureClient::runCommand (int command, const juce::String& argument)
{
    if (! isRecording())
        return "The capture client is not open: " + error;

    header->command = command;
    std::snprintf (header->argument, sizeof (header->argument), "%s", argument.toRawUTF8());
    const auto sent = header->commandsSent.load() + 1;
    header->commandsSent = sent;
    if (! test::waitWithoutMessages ([this, sent] { return header->commandsDone.load() >= sent; }, 30s))
        return "The capture process did not answer within 30 s";
    return header->commandResult == 0 ? juce::String() : juce::String::fromUTF8 (header->message);
}

// Success needs both the child's answer and four more periods of recording: with 512-sample
// periods and 1024 samples already recorded, it returns once 3072 are there.
juce::String JackCaptureClient::connectToOutputsOf (const juce::String& clientName)
{
    if (const auto failure = runCommand (jackcapture::connect, clientName); failure.isNotEmpty())
        return failure;

    // The server switches to the new connections at the start of a later cycle: once a few
    // more periods have been recorded, every following period arrives through them.
    if (! waitForRecordedSamples (getNumRecordedSamples() + 4 * header->periodSize, 10s))
        return "The capture client stopped receiving periods after connecting to '" + clientName + "'";
    return {};
}

int JackCaptureClient::getNumRecordedSamples() const noexcept
{
    return header == nullptr ? 0 : header->numRecorded.load();
}

bool JackCaptureClient::hasOverflowed() const noexcept
{
    return header != nullptr && header->overflowed.load() != 0;
}

int JackCaptureClient::getXrunCount() const noexcept
{
    return header == nullptr ? 0 : header->xruns.load();
}

bool JackCaptureClient::waitForRecordedSamples (int numSamples, std::chrono::milliseconds timeout)
{
    // The wait also ends when the client stops recording, so a dead capture does not use up the
    // timeout. The count is then read again, and it alone decides the result.
    return test::waitWithoutMessages (
               [this, numSamples] { return getNumRecordedSamples() >= numSamples || ! isRecording(); }, timeout) &&
           getNumRecordedSamples() >= numSamples;
}

// Does nothing once the state has left recording, so a test may call it and the destructor may
// call it again. The command's error text is dropped; the wait for the stopped state follows
// either way.
void JackCaptureClient::stop()
{
    if (! isRecording())
        return;
    // The child deactivates and closes its client, then ends: its process thread has
    // finished with the recording once the state says stopped.
    runCommand (jackcapture::stop, {});
    test::waitWithoutMessages ([this] { return header->state.load() == jackcapture::stopped; }, 10s);
}

juce::AudioBuffer<float> JackCaptureClient::getRecording() const
{
    // Only the samples published through numRecorded are read: a period still being
    // written lies beyond them.
    const auto numSamples = getNumRecordedSamples();
    // A capture that failed before its memory was mapped has no header and yields an empty buffer.
    const auto numChannels = header == nullptr ? 0 : header->numChannels;
    juce::AudioBuffer<float> result (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        result.copyFrom (channel, 0, jackcapture::channelData (shared, channel, header->capacity), numSamples);
    return result;
}

//==============================================================================
juce::String waitForActiveOutputs (juce::AudioIODevice& device, int numChannels)
{
    // The wait ends at numChannels or more, but the check after it wants the exact number: with 2
    // requested and 4 active, it returns at once with an error.
    const auto countActiveOutputs = [&device] { return device.getActiveOutputChannels().countNumberOfSetBits(); };
    pumpMessagesUntil ([&] { return countActiveOutputs() >= numChannels; }, std::chrono::seconds (60));
    const auto activeOutputs = countActiveOutputs();
    if (activeOutputs != numChannels)
        return "The JACK device '" + device.getName() + "' plays " + juce::String (activeOutputs) + " channels, not " +
               juce::String (numChannels) + " (it has " + juce::String (device.getOutputChannelNames().size()) +
               " ports)";
    return {};
}


JackPeriodClient::JackPeriodClient (std::function<void (int)> onPeriodToCall) : onPeriod (std::move (onPeriodToCall))
{
    const auto server = testServerName();
    if (server.isEmpty())
    {
        error = "No JACK test server: run the tests through scripts/test, which starts one";
        return;
    }
    error = useJackServer();
    if (error.isNotEmpty())
        return;

    static std::atomic<int> clientCount {0};
    const auto name = "bm-period-" + juce::String ((int) getpid()) + "-" + juce::String (++clientCount);
    jack_status_t status {};
    // The options make opening fail rather than start a server or alter a name already taken;
    // JackServerName makes JACK read the server name passed as the last argument.
    client =
        jack_client_open (name.toRawUTF8(), (jack_options_t) (JackNoStartServer | JackUseExactName | JackServerName),
                          &status, server.toRawUTF8());
    if (client == nullptr)
    {
        error = "Cannot open a JACK client on the server '" + server + "' (status 0x" +
                juce::String::toHexString ((int) status) + ")";
        return;
    }

    // The callback must be set before activation, from which point periods can arrive on JACK's
    // thread. JACK keeps the pointer to this object, so the object must not move or go away while
    // active.
    jack_set_process_callback (client, processCallback, this);
    if (jack_activate (client) != 0)
    {
        // The client stays open here but active remains false, so the destructor closes it without
        // deactivating it.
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
        // Clearing active makes a second stop harmless, such as the destructor's after a test's
        // own.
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
    if (const auto refusal = useJackServer(); refusal.isNotEmpty())
        return refusal;
    // JUCE's client connects to the server named by JACK_DEFAULT_SERVER.
    if (environmentValue ("JACK_DEFAULT_SERVER") != server)
        return "JACK_DEFAULT_SERVER must name the test server '" + server + "' (the test main sets it)";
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

    // This call returns nothing, so reading the type back is the only way to learn whether the
    // switch took place.
    manager.setCurrentAudioDeviceType ("JACK", true);
    if (manager.getCurrentAudioDeviceType() != "JACK")
        return "Cannot switch the device manager to JACK";

    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = outputName;
    setup.inputDeviceName = {};
    setup.sampleRate = sampleRate;
    setup.bufferSize = blockSize;
    // With the default flags left on, the manager would choose channels itself and ignore the sets
    // given here. For 2 channels, setRange sets bits 0 and 1.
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

    if (const auto error = waitForActiveOutputs (*device, numChannels); error.isNotEmpty())
        return error;
    // The server dictates rate and period, so a device can be running with values other than those
    // requested. Asking for 256 samples from a server with 512-sample periods ends in an error
    // here, not in a test with wrong timing.
    if (device->getCurrentSampleRate() != sampleRate)
        return "The JACK server runs at " + juce::String (device->getCurrentSampleRate()) + " Hz, not " +
               juce::String (sampleRate);
    if (device->getCurrentBufferSizeSamples() != blockSize)
        return "The JACK server's period is " + juce::String (device->getCurrentBufferSizeSamples()) +
               " samples, not " + juce::String (blockSize);
    return {};
}
} // namespace test
