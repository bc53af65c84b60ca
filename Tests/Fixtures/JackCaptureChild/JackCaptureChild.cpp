// A JACK client in a process of its own that records the periods it receives into memory
// shared with the test process that started it (JackCaptureShared.h). Two JACK clients in
// one process share libjack's locks: one closing while the other handles the server's
// notification of it can deadlock both and the server with them. Here the test process
// holds only the device's client.
//
// Usage: JackCaptureChild <server> <client name> <shared file> <parent pid>

#include "JackCaptureShared.h"

#include <jack/jack.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
struct Capture
{
    jackcapture::SharedHeader* header = nullptr;
    void* shared = nullptr;
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> ports;
    std::vector<float*> channels;
    std::atomic<bool> enabled {false};
};

void setMessage (jackcapture::SharedHeader& header, const std::string& text)
{
    std::snprintf (header.message, sizeof (header.message), "%s", text.c_str());
}

int process (jack_nframes_t numFrames, void* self)
{
    // JACK's process thread: no allocation, no locks.
    auto& capture = *static_cast<Capture*> (self);
    if (! capture.enabled.load())
        return 0;

    auto& header = *capture.header;
    const auto start = header.numRecorded.load();
    const auto count = std::min ((int) numFrames, header.capacity - start);
    if (count < (int) numFrames)
        header.overflowed = 1;

    for (size_t channel = 0; channel < capture.ports.size(); ++channel)
    {
        const auto* input = static_cast<const float*> (jack_port_get_buffer (capture.ports[channel], numFrames));
        if (count > 0)
            std::memcpy (capture.channels[channel] + start, input, sizeof (float) * (size_t) count);
    }
    header.numRecorded.store (start + count);
    return 0;
}

int xrun (void* self)
{
    ++static_cast<Capture*> (self)->header->xruns;
    return 0;
}

/** A client name as a literal in jack_get_ports' extended regular expressions. */
std::string escapedForRegex (const std::string& text)
{
    std::string result;
    for (const auto character : text)
    {
        if (std::strchr (".[]{}()\\*+?^$|", character) != nullptr)
            result += '\\';
        result += character;
    }
    return result;
}

/** Empty on success, otherwise what went wrong. The server gives a client that opens while
    another of the same name is still there (one closing, or one that never registered its
    ports) a numbered name ("<name>-01"): the client meant is the one of that name, numbered
    or not, that has the ports; two such clients are an error. */
std::string connectToOutputsOf (Capture& capture, const std::string& clientName)
{
    std::map<std::string, std::vector<std::string>> outputsByClient;
    const auto pattern = "^" + escapedForRegex (clientName) + "(-[0-9]+)?:";
    if (const char** found = jack_get_ports (capture.client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput))
    {
        for (auto** name = found; *name != nullptr; ++name)
        {
            const std::string port (*name);
            outputsByClient[port.substr (0, port.find (':'))].push_back (port);
        }
        jack_free (found);
    }
    std::vector<std::string> outputs;
    std::string chosen;
    for (const auto& [client, ports] : outputsByClient)
    {
        if (ports.size() < capture.ports.size())
            continue;
        if (! chosen.empty())
            return "Two JACK clients named like '" + clientName + "' have output ports: '" + chosen + "' and '" + client + "'";
        chosen = client;
        outputs = ports;
    }
    if (outputs.empty())
        return "No JACK client named like '" + clientName + "' has " + std::to_string (capture.ports.size()) +
               " output ports (" + std::to_string (outputsByClient.size()) + " such clients)";

    for (size_t channel = 0; channel < capture.ports.size(); ++channel)
    {
        const auto result = jack_connect (capture.client, outputs[channel].c_str(), jack_port_name (capture.ports[channel]));
        if (result != 0 && result != EEXIST)
            return "Cannot connect " + outputs[channel] + " to " + jack_port_name (capture.ports[channel]) + " (error " +
                   std::to_string (result) + ")";
    }
    return {};
}

/** Opens, registers and activates the client; empty on success. */
std::string open (Capture& capture, const char* server, const char* name)
{
    auto& header = *capture.header;
    jack_status_t status {};
    capture.client = jack_client_open (name, (jack_options_t) (JackNoStartServer | JackUseExactName | JackServerName),
                                       &status, server);
    if (capture.client == nullptr)
        return "Cannot open a JACK client on the server '" + std::string (server) + "' (status " +
               std::to_string ((int) status) + ")";

    for (int channel = 0; channel < header.numChannels; ++channel)
    {
        const auto portName = "in_" + std::to_string (channel + 1);
        auto* port = jack_port_register (capture.client, portName.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (port == nullptr)
            return "Cannot register the JACK port " + portName;
        capture.ports.push_back (port);
        capture.channels.push_back (jackcapture::channelData (capture.shared, channel, header.capacity));
    }

    jack_set_process_callback (capture.client, process, &capture);
    jack_set_xrun_callback (capture.client, xrun, &capture);
    if (jack_activate (capture.client) != 0)
        return "Cannot activate the JACK client " + std::string (name);
    header.periodSize = (int32_t) jack_get_buffer_size (capture.client);
    std::snprintf (header.clientName, sizeof (header.clientName), "%s", jack_get_client_name (capture.client));
    return {};
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: JackCaptureChild <server> <client name> <shared file> <parent pid>\n");
        return 2;
    }

    // The child ends with the test process, whatever ends it.
    prctl (PR_SET_PDEATHSIG, SIGKILL);
    const auto parent = (pid_t) std::atoi (argv[4]);
    if (getppid() != parent)
        return 3;

    const int fd = ::open (argv[3], O_RDWR);
    if (fd < 0)
        return 4;
    jackcapture::SharedHeader probe;
    if (pread (fd, &probe, sizeof (int32_t) * 2, 0) != (ssize_t) (sizeof (int32_t) * 2) || probe.numChannels < 1 ||
        probe.capacity < 1)
        return 5;
    const auto size = jackcapture::sharedSize (probe.numChannels, probe.capacity);
    void* shared = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close (fd);
    if (shared == MAP_FAILED)
        return 6;

    Capture capture;
    capture.shared = shared;
    capture.header = static_cast<jackcapture::SharedHeader*> (shared);
    auto& header = *capture.header;

    if (const auto error = open (capture, argv[1], argv[2]); ! error.empty())
    {
        setMessage (header, error);
        header.state = jackcapture::failed;
        if (capture.client != nullptr)
            jack_client_close (capture.client);
        return 1;
    }
    header.state = jackcapture::recording;

    int32_t done = 0;
    for (;;)
    {
        if (getppid() != parent)
            break;
        if (header.commandsSent.load() == done)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            continue;
        }

        const auto command = header.command;
        if (command == jackcapture::connect)
        {
            const std::string target (header.argument, strnlen (header.argument, sizeof (header.argument)));
            const auto error = connectToOutputsOf (capture, target);
            // The recording starts with the connection: the periods before it hold nothing,
            // and however long the device takes to open must not spend the capacity.
            if (error.empty())
                capture.enabled = true;
            setMessage (header, error);
            header.commandResult = error.empty() ? 0 : 1;
            header.commandsDone = ++done;
        }
        else if (command == jackcapture::stop)
        {
            break;
        }
        else
        {
            setMessage (header, "Unknown command " + std::to_string (command));
            header.commandResult = 1;
            header.commandsDone = ++done;
        }
    }

    // Deactivating waits for the process thread: the recording no longer changes after it.
    capture.enabled = false;
    jack_deactivate (capture.client);
    jack_client_close (capture.client);
    header.state = jackcapture::stopped;
    header.commandsDone = ++done;
    munmap (shared, size);
    return 0;
}
