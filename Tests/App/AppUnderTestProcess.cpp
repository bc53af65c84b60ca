/*
 * Runs the application as a child process and drives it in two ways: commands passed as files in a
 * hook folder, and real pointer and key events from xdotool. State queries, component searches and
 * the waits built on them all go through command(), which pairs a numbered command file with the
 * reply of the same number. The members pid, exited and exitStatus are shared by the methods that
 * wait: whichever one collects the child with waitpid records its status and sets exited, because
 * a collected process id may no longer be waited for or signalled.
 */
#include "AppUnderTestProcess.h"

#include "Gui/GuiTestSupport.h"

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace apptest
{
pid_t spawnChild (const juce::StringArray& command, const std::map<juce::String, juce::String>& environment,
                  const juce::String& standardOutput, const juce::String& standardError, int descriptor3)
{
    // The strings are owned here because envp later points into them. An inherited entry is
    // dropped when the caller names the same variable, so the child never gets two values for it.
    std::vector<std::string> envText;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const juce::String text (*entry);
        if (environment.count (text.upToFirstOccurrenceOf ("=", false, false)) == 0)
            envText.push_back (*entry);
    }
    // An empty value is skipped here after its inherited entry was dropped above, which is how a
    // variable gets removed: HOME=/a inherited and HOME mapped to "" leaves the child without
    // HOME.
    for (const auto& [name, value] : environment)
        if (value.isNotEmpty())
            envText.push_back ((name + "=" + value).toStdString());

    std::vector<std::string> argText;
    for (const auto& argument : command)
        argText.push_back (argument.toStdString());

    // Pointers are taken only once both string vectors are complete, since adding a string could
    // move the others. Each array has to end in a null pointer, which is how the child finds its
    // end.
    std::vector<char*> argv, envp;
    for (auto& a : argText)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& e : envText)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto outputPath = standardOutput.toStdString(), errorPath = standardError.toStdString();
    if (! outputPath.empty())
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (! errorPath.empty())
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A descriptor made by dup2 does not inherit close-on-exec, so it stays open in the started
    // program.
    if (descriptor3 >= 0)
        posix_spawn_file_actions_adddup2 (&actions, descriptor3, 3);
    pid_t pid = -1;
    // An empty command has only the terminating null and is refused here. posix_spawn does not
    // search PATH, so the first argument must be a path. It returns an error number on failure and
    // may leave pid undefined, hence the reset to -1.
    if (argv[0] == nullptr || posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

AppUnderTestProcess::AppUnderTestProcess (const juce::StringArray& arguments,
                                          const std::map<juce::String, juce::String>& environment,
                                          const juce::String& executable, const juce::File& standardError)
{
    auto variables = environment;
    // The caller's device type wins over the inherited one, even when empty, which matches what
    // spawnChild will hand to the child.
    const auto deviceType = variables.count ("BRINDLEMOOR_AUDIO_DEVICE_TYPE") != 0
                                ? variables["BRINDLEMOOR_AUDIO_DEVICE_TYPE"]
                                : juce::SystemStats::getEnvironmentVariable ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", {});
    // The child's device work is bounded by the waits here and the kill at the end.
    if (deviceType.equalsIgnoreCase ("JACK"))
        if (const auto refusal = test::jackServerRefusal(); refusal.isNotEmpty())
            ADD_FAILURE() << refusal;
    // Set last, so it replaces any value from the caller: command() and the child must use the
    // same folder.
    variables["BRINDLEMOOR_TEST_HOOK_DIR"] = hookFolder.getFolder().getFullPathName();

    auto command = arguments;
    command.insert (0, executable);
    // A default File has an empty path, which leaves the child's standard error on the test's.
    pid = spawnChild (command, variables, {}, standardError.getFullPathName());
}

AppUnderTestProcess::~AppUnderTestProcess()
{
    if (pid <= 0 || exited)
        return;
    // A child still running (a test that stopped early) is asked to end by itself first: one
    // killed with its audio client open would hold up the test run's audio server for every
    // later test. It answers from its message loop, which a busy machine may keep at other
    // work a long while (building a main window, say): the limits are those of any command
    // and of any end, there for a child that hangs.
    const auto agreed = command ("exit") == "ok";
    // Waiting makes sense only after an "ok". The command may also have found the child already
    // ended, so exited is checked again below in either case.
    if (agreed)
        waitForExit();
    if (exited)
        return;
    // One that does not end when asked is stuck (in its audio device, say): where, is what
    // the failure needs.
    std::fprintf (stderr, "The application under test (process %d) %s; its threads:\n", pid,
                  agreed ? "agreed to end but did not" : "did not answer when asked to end");
    // The stacks must be read before the signal, as a killed process has none left to show.
    test::printEveryThreadsStackOf (pid);
    ::kill (pid, SIGKILL);
    // A killed process ends at once; the wait for it is bounded all the same.
    for (int attempt = 0; attempt < 1000 && ::waitpid (pid, nullptr, WNOHANG) != pid; ++attempt)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
}

juce::String AppUnderTestProcess::command (const juce::String& text, std::chrono::seconds timeout)
{
    if (pid <= 0 || exited)
        return {};
    // A fresh number for each command keeps a late reply to one that timed out from being taken
    // for the answer to the next.
    const auto number = juce::String (nextCommand++);
    const auto reply = hookFolder.getChildFile ("reply-" + number);
    const auto temporary = hookFolder.getChildFile ("command.tmp");
    // The text is written under another name and then renamed, so the hook never finds a numbered
    // command half written.
    temporary.replaceWithText (text);
    temporary.moveFileTo (hookFolder.getChildFile ("command-" + number));

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline)
    {
        // The reply is looked for before the child's end: one that answers and then exits still
        // gets its answer returned, and a later wait collects it.
        if (reply.existsAsFile())
            return reply.loadFileAsString();
        // The status can be collected only once, so it is kept for waitForExit().
        if (::waitpid (pid, &exitStatus, WNOHANG) == pid)
        {
            exited = true;
            return {};
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return {};
}

std::vector<ShownComponent> AppUnderTestProcess::components()
{
    std::vector<ShownComponent> shown;
    for (const auto& line : juce::StringArray::fromLines (command ("components")))
    {
        // The fields are type, text, bounds and kind, with the bounds as "x y width height". Lines
        // with fewer than four fields are passed over, and a command without a reply gives an
        // empty list.
        const auto fields = juce::StringArray::fromTokens (line, "\t", {});
        if (fields.size() < 4)
            continue;
        const auto n = juce::StringArray::fromTokens (fields[2], " ", {});
        shown.push_back ({fields[0], fields[1],
                          {n[0].getIntValue(), n[1].getIntValue(), n[2].getIntValue(), n[3].getIntValue()}, fields[3]});
    }
    return shown;
}

std::vector<ShownComponent> AppUnderTestProcess::find (const juce::String& typeOrKind, const juce::String& text)
{
    std::vector<ShownComponent> found;
    for (auto& shown : components())
        if ((shown.kind == typeOrKind || shown.type.endsWith (typeOrKind)) && (text.isEmpty() || shown.text == text))
            found.push_back (shown);
    // A stable sort keeps components with the same top edge in the order the hook listed them.
    std::stable_sort (found.begin(), found.end(),
                      [] (const ShownComponent& a, const ShownComponent& b) { return a.bounds.getY() < b.bounds.getY(); });
    return found;
}

juce::var AppUnderTestProcess::state()
{
    return juce::JSON::parse (command ("state"));
}

juce::var AppUnderTestProcess::waitForState (const std::function<bool (const juce::var&)>& predicate,
                                             std::chrono::seconds timeout)
{
    juce::var current;
    // The child's end also stops the polling, so a crash does not use up the whole timeout; the
    // result is then void. One state() call may itself wait for command()'s own limit, so the
    // total can exceed the timeout.
    const auto held = pollUntil (
        [&]
        {
            current = state();
            return exited || (current.isObject() && predicate (current));
        },
        timeout);
    return held && ! exited ? current : juce::var();
}

bool AppUnderTestProcess::kill (std::chrono::seconds timeout)
{
    if (pid <= 0 || exited)
        return false;
    ::kill (pid, SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! exited && std::chrono::steady_clock::now() < deadline)
    {
        if (::waitpid (pid, &exitStatus, WNOHANG) == pid)
            exited = true;
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    // A child that ended by itself just before the signal arrived gives false, as its status shows
    // another cause.
    return exited && WIFSIGNALED (exitStatus) && WTERMSIG (exitStatus) == SIGKILL;
}

int AppUnderTestProcess::waitForExit (std::chrono::seconds timeout)
{
    // For a child collected earlier, by command() for instance, the loop is skipped and the stored
    // status answers at once.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! exited && pid > 0 && std::chrono::steady_clock::now() < deadline)
    {
        if (::waitpid (pid, &exitStatus, WNOHANG) == pid)
            exited = true;
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    // An exit code exists only after a normal end: exit (3) gives 3, while a child ended by
    // SIGSEGV gives -1.
    if (! exited || ! WIFEXITED (exitStatus))
        return -1;
    return WEXITSTATUS (exitStatus);
}

void AppUnderTestProcess::runPostedMessages (int rounds)
{
    // The content of the state is not used; only the round trip counts. An ended child replies
    // with nothing, so the test fails in that round.
    for (int round = 0; round < rounds; ++round)
        if (command ("state").isEmpty())
        {
            ADD_FAILURE() << "the application under test stopped answering (round " << round + 1 << ")";
            return;
        }
}

//==============================================================================
ShownComponent waitFor (AppUnderTestProcess& app, const juce::String& typeOrKind, const juce::String& text)
{
    const auto found = waitForAll (app, typeOrKind, text, 1);
    return found.empty() ? ShownComponent() : found.front();
}

std::vector<ShownComponent> waitForAll (AppUnderTestProcess& app, const juce::String& typeOrKind,
                                        const juce::String& text, size_t count)
{
    std::vector<ShownComponent> found;
    // The list is assigned inside the condition so that the last one seen remains for the failure
    // message and the caller.
    if (! pollUntil ([&] { return (found = app.find (typeOrKind, text)).size() >= count; }, std::chrono::seconds (60)))
        ADD_FAILURE() << "never showed " << count << " x " << typeOrKind << " " << text << " (" << found.size()
                      << " showed)";
    return found;
}

void focusMainWindow (AppUnderTestProcess& app)
{
    click (headerTitlePoint (waitFor (app, "Header").bounds));
    // The X server's answer: the name of the window that has its input focus.
    const auto focusedWindow = []
    {
        test::BoundedChildProcess xdotool ({"/usr/bin/xdotool", "getwindowfocus", "-f", "getwindowname"});
        return xdotool.waitForEnd (std::chrono::seconds (20)).output.trim();
    };
    // Declared outside the condition so the failure message can name the window that had the focus
    // last.
    juce::String focused;
    EXPECT_TRUE (pollUntil ([&] { return (focused = focusedWindow()) == "Brindlemoor"; }, std::chrono::seconds (30)))
        << "the main window never took the focus; it is on \"" << focused << "\"";
    // The window system tells the child of the focus with an event of its own.
    app.runPostedMessages();
}

bool pollUntil (const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    return test::waitWithoutMessages (condition, limit, std::chrono::milliseconds (100));
}

void click (juce::Point<int> at)
{
    // With --sync xdotool returns only after the pointer has moved, so the click that follows
    // lands at the new place.
    test::runXdotool ({"mousemove", "--sync", juce::String (at.x), juce::String (at.y)});
    test::runXdotool ({"click", "1"});
}

void pressKeys (const juce::String& keyNames)
{
    test::runXdotool ({"key", "--clearmodifiers", keyNames});
}

juce::String screenshot (AppUnderTestProcess& app, const juce::String& name)
{
    return app.command ("screenshot " + guitest::screenshotFolder().getChildFile (name).getFullPathName());
}

std::map<juce::String, juce::String> testAudioEnvironment()
{
    return {{"BRINDLEMOOR_AUDIO_DEVICE_TYPE", "none"}};
}

std::map<juce::String, juce::String> jackAudioEnvironment()
{
    // Without a test server the last value is empty, and spawnChild then removes
    // JACK_DEFAULT_SERVER from the child's environment.
    return {{"BRINDLEMOOR_AUDIO_DEVICE_TYPE", "JACK"},
            {"BRINDLEMOOR_AUDIO_DEVICE_NAME", "system"},
            {"JACK_DEFAULT_SERVER", juce::SystemStats::getEnvironmentVariable ("BRINDLEMOOR_TEST_JACK_SERVER", {})}};
}

juce::String missingDisplayOrTools()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return "needs an X display (scripts/test starts Xvfb)";
    if (! juce::File ("/usr/bin/xdotool").existsAsFile())
        return "scripts/setup installs xdotool";
    return {};
}
} // namespace apptest
