#include "OwnDisplay.h"

#include "AppUnderTestProcess.h"
#include "ScreenWatch_linux.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace apptest
{
namespace
{
constexpr int logicalWidth = 1440;
constexpr int logicalHeight = 900;

/** Waits for the child to end, up to the timeout; its exit code, or -1 (killed then). */
int waitForChild (pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ::kill (pid, SIGKILL);
    ::waitpid (pid, &status, 0);
    return -1;
}

/** Starts the program on the display (none: this process's), its output going nowhere. */
pid_t spawnOnDisplay (const juce::StringArray& command, const juce::String& display, int extraFd = -1)
{
    std::map<juce::String, juce::String> environment;
    if (display.isNotEmpty())
        environment["DISPLAY"] = display;
    return spawnChild (command, environment, "/dev/null", "/dev/null", extraFd);
}
} // namespace

OwnDisplay::OwnDisplay (int scaleToUse, int monitorCount)
    : scale (scaleToUse),
      monitors (monitorCount),
      dataFolder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("brindlemoor-xdg-" + juce::Uuid().toDashedString()))
{
    if (! juce::File ("/usr/bin/Xvfb").existsAsFile() || ! juce::File ("/usr/bin/xdotool").existsAsFile() ||
        ! juce::File ("/usr/bin/xprop").existsAsFile() || ! juce::File ("/usr/bin/xwininfo").existsAsFile())
    {
        problem = "scripts/setup installs Xvfb, xdotool, xprop and xwininfo";
        return;
    }
    if (monitors > 1 && ! juce::File ("/usr/bin/xrandr").existsAsFile())
    {
        problem = "scripts/setup installs xrandr";
        return;
    }
    dataFolder.createDirectory();

    // Xvfb picks a free display number itself and writes it to the descriptor.
    int pipeEnds[2] = {-1, -1};
    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
    {
        problem = "no pipe for Xvfb";
        return;
    }
    const auto width = logicalWidth * scale * monitors, height = logicalHeight * scale;
    const auto size = juce::String (width) + "x" + juce::String (height) + "x24";
    // Without the server's key repeat: a key xdotool presses and lets go of is one key, however
    // long a busy machine keeps it from letting go (a toggle's key would otherwise toggle twice).
    server = spawnOnDisplay ({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", size, "-dpi", juce::String (96 * scale),
                              "-nolisten", "tcp", "-noreset", "-r"},
                             {}, pipeEnds[1]);
    ::close (pipeEnds[1]);

    std::string number;
    pollfd readable {pipeEnds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (server > 0 && std::chrono::steady_clock::now() < deadline && number.find ('\n') == std::string::npos)
    {
        if (::poll (&readable, 1, 100) > 0)
        {
            char buffer[16];
            const auto n = ::read (pipeEnds[0], buffer, sizeof (buffer));
            if (n <= 0)
                break;
            number.append (buffer, (size_t) n);
        }
    }
    ::close (pipeEnds[0]);
    if (server <= 0 || number.find ('\n') == std::string::npos)
    {
        problem = "Xvfb did not start";
        return;
    }
    name = ":" + juce::String (number).trim();

    // A window manager would make these; the framework uses them unchecked. The work area
    // lets the framework read the screen's size and density, so that it draws at the scale.
    for (const auto* atom : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE"})
        if (waitForChild (spawnOnDisplay ({"/usr/bin/xprop", "-root", "-f", atom, "32c", "-set", atom, "0"}, name),
                          std::chrono::seconds (20))
            != 0)
            problem = "xprop failed";
    const auto area = "0,0," + juce::String (width) + "," + juce::String (height);
    if (waitForChild (spawnOnDisplay ({"/usr/bin/xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set",
                                       "_NET_WORKAREA", area},
                                      name),
                      std::chrono::seconds (20))
        != 0)
        problem = "xprop failed";

    // Monitors side by side: RandR monitors, which the X server lists through Xinerama, and the
    // one output of Xvfb off, so that the framework too takes the displays from Xinerama (it
    // would take that output for the one display). The screen keeps its size.
    if (monitors > 1 && problem.isEmpty())
    {
        const auto run = [this] (const juce::StringArray& arguments)
        {
            auto command = arguments;
            command.insert (0, "/usr/bin/xrandr");
            return waitForChild (spawnOnDisplay (command, name), std::chrono::seconds (20)) == 0;
        };
        for (const auto& monitor : getMonitors())
        {
            // Its size in pixels and, after the slash, in millimetres: at 96 dots per inch a
            // scale.
            const auto millimetres = [this] (int pixels) { return juce::String (pixels * 254 / (96 * scale * 10)); };
            const auto geometry = juce::String (monitor.getWidth()) + "/" + millimetres (monitor.getWidth()) + "x" +
                                  juce::String (monitor.getHeight()) + "/" + millimetres (monitor.getHeight()) + "+" +
                                  juce::String (monitor.getX()) + "+" + juce::String (monitor.getY());
            if (! run ({"--setmonitor", "monitor-" + juce::String (monitor.getX()), geometry, "none"}))
                problem = "xrandr could not set the monitors";
        }
        if (problem.isEmpty() &&
            ! run ({"--fb", juce::String (width) + "x" + juce::String (height), "--output", "screen", "--off"}))
            problem = "xrandr could not turn the output off";
    }
}

std::vector<juce::Rectangle<int>> OwnDisplay::getMonitors() const
{
    std::vector<juce::Rectangle<int>> areas;
    for (int i = 0; i < monitors; ++i)
        areas.emplace_back (i * logicalWidth * scale, 0, logicalWidth * scale, logicalHeight * scale);
    return areas;
}

OwnDisplay::~OwnDisplay()
{
    if (windowManager > 0)
    {
        // A stopped process takes its SIGTERM only once it runs again.
        ::kill (windowManager, SIGCONT);
        ::kill (windowManager, SIGTERM);
        waitForChild (windowManager, std::chrono::seconds (10));
    }
    if (server > 0)
    {
        ::kill (server, SIGTERM);
        waitForChild (server, std::chrono::seconds (10));
    }
    dataFolder.deleteRecursively();
}

juce::String OwnDisplay::startWindowManager()
{
    if (problem.isNotEmpty())
        return problem;
    if (! juce::File ("/usr/bin/openbox").existsAsFile())
        return "scripts/setup installs openbox";
    if (windowManager > 0)
        return {};

    // Its default settings, whatever the user running the tests keeps in theirs.
    windowManager = spawnChild ({"/usr/bin/openbox"},
                                {{"DISPLAY", name},
                                 {"XDG_CONFIG_HOME", dataFolder.getFullPathName()},
                                 {"XDG_CACHE_HOME", dataFolder.getFullPathName()}},
                                "/dev/null", "/dev/null");
    if (windowManager <= 0)
        return "openbox did not start";

    // A window manager names the window that stands for it on the root once it has taken
    // the screen.
    const auto report = dataFolder.getChildFile ("wm-check.txt");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (std::chrono::steady_clock::now() < deadline)
    {
        const auto pid = spawnChild ({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, {{"DISPLAY", name}},
                                     report.getFullPathName(), "/dev/null");
        if (pid > 0 && waitForChild (pid, std::chrono::seconds (20)) == 0 &&
            report.loadFileAsString().contains ("window id"))
            return {};
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return "openbox did not take the screen within 20 s";
}

juce::String OwnDisplay::restartWindowManager()
{
    if (windowManager <= 0)
        return "no window manager runs";
    const auto pid = spawnChild ({"/usr/bin/openbox", "--restart"},
                                 {{"DISPLAY", name},
                                  {"XDG_CONFIG_HOME", dataFolder.getFullPathName()},
                                  {"XDG_CACHE_HOME", dataFolder.getFullPathName()}},
                                 "/dev/null", "/dev/null");
    if (pid <= 0 || waitForChild (pid, std::chrono::seconds (20)) != 0)
        return "openbox --restart failed";
    return {};
}

juce::String OwnDisplay::pauseWindowManager()
{
    if (windowManager <= 0)
        return "no window manager runs";
    if (::kill (windowManager, SIGSTOP) != 0)
        return "the window manager could not be stopped";
    return {};
}

void OwnDisplay::resumeWindowManager()
{
    if (windowManager > 0)
        ::kill (windowManager, SIGCONT);
}

std::map<juce::String, juce::String> OwnDisplay::environment() const
{
    // Without a desktop's settings the framework takes the scale from the screen's density;
    // the desktop settings tool, when installed, would answer "1" for every screen: with no
    // data folders it has no settings to give.
    return {{"DISPLAY", name}, {"XDG_DATA_DIRS", dataFolder.getFullPathName()}};
}

bool OwnDisplay::xdotool (const juce::StringArray& arguments) const
{
    auto command = arguments;
    command.insert (0, "/usr/bin/xdotool");
    const auto pid = spawnOnDisplay (command, name);
    return pid > 0 && waitForChild (pid, std::chrono::seconds (20)) == 0;
}

void OwnDisplay::moveTo (juce::Point<int> logical) const
{
    // A synchronous move to where the pointer is already waits out xdotool's own limit (15 s)
    // for a motion that never comes; only this test moves the pointer on its display.
    const auto at = logical * scale;
    if (pointer == at)
        return;
    xdotool ({"mousemove", "--sync", juce::String (at.x), juce::String (at.y)});
    pointer = at;
}

void OwnDisplay::click (juce::Point<int> logical, int button) const
{
    moveTo (logical);
    xdotool ({"click", juce::String (button)});
}

void OwnDisplay::drag (juce::Point<int> from, juce::Point<int> to) const
{
    moveTo (from);
    xdotool ({"mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
        moveTo (from + (to - from) * step / 4);
    xdotool ({"mouseup", "1"});
}

void OwnDisplay::keys (const juce::String& keyNames) const
{
    // xdotool lets go of whatever it finds held before it types, pointer buttons too: a click
    // the window manager still holds would be let go of under it, and that click's release
    // and the next click's press lost (the next menu would never open).
    if (aPointerButtonIsDown (name))
    {
        waitingForAClick = true;
        pollUntil ([this] { return ! aPointerButtonIsDown (name); }, std::chrono::seconds (30));
        waitingForAClick = false;
    }
    xdotool ({"key", "--clearmodifiers", keyNames});
}

void OwnDisplay::type (const juce::String& text) const
{
    xdotool ({"type", "--delay", "30", text});
}

juce::String OwnDisplay::mapStateOf (const juce::String& windowName) const
{
    // The framework names its windows in UTF-8, which xwininfo's -name does not match: the
    // window is found in the tree instead, the whole tree (a window manager puts each
    // top-level window into a frame of its own).
    const auto run = [this] (const juce::StringArray& arguments)
    {
        const auto report = dataFolder.getNonexistentChildFile ("xwininfo", ".txt");
        auto command = arguments;
        command.insert (0, "/usr/bin/xwininfo");
        const auto pid = spawnChild (command, {{"DISPLAY", name}}, report.getFullPathName(), "/dev/null");
        const auto ended = pid > 0 && waitForChild (pid, std::chrono::seconds (20)) == 0;
        const auto text = report.loadFileAsString();
        report.deleteFile();
        return ended ? juce::StringArray::fromLines (text) : juce::StringArray();
    };

    juce::String id;
    for (const auto& line : run ({"-root", "-tree"}))
        if (line.trim().startsWith ("0x") && line.contains ("\"" + windowName + "\":"))
            id = line.trim().upToFirstOccurrenceOf (" ", false, false);
    if (id.isEmpty())
        return {};
    for (const auto& line : run ({"-id", id}))
        if (line.trim().startsWith ("Map State:"))
            return line.fromFirstOccurrenceOf ("Map State:", false, false).trim();
    return {};
}
} // namespace apptest
