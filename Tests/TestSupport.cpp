#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test
{
bool pumpMessagesUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

bool waitWithoutMessages (const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout,
                          std::chrono::milliseconds interval)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for (interval);
    }
    return true;
}

bool runPostedMessages (int rounds, std::chrono::milliseconds limitPerRound)
{
    for (int round = 0; round < rounds; ++round)
    {
        // Shared: a round that runs out leaves its message queued behind the test.
        auto ran = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([ran] { ran->store (true); });
        if (! pumpMessagesUntil ([ran] { return ran->load(); }, limitPerRound))
        {
            ADD_FAILURE() << "the messages posted before round " << round + 1 << " did not run within "
                          << limitPerRound.count() << " ms";
            return false;
        }
    }
    return true;
}

void pumpMessagesFor (std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

void runXdotool (const juce::StringArray& arguments)
{
    auto command = arguments;
    command.insert (0, "/usr/bin/xdotool");
    BoundedChildProcess process (command);
    ASSERT_TRUE (process.isStarted()) << command.joinIntoString (" ");
    pumpMessagesUntil ([&process] { return ! process.isRunning(); }, std::chrono::seconds (20));
    const auto outcome = process.waitForEnd (std::chrono::seconds (0)); // killed when still running
    ASSERT_TRUE (outcome.exitedWith (0)) << command.joinIntoString (" ") << ": " << outcome.describe();

    // A release the application has not handled yet is lost if the test then closes the
    // window it went to, and the framework takes the button as still held: the next test's
    // first press would arrive as part of that drag and never reach a mouseDown. A release
    // that reached no window of ours leaves nothing held, so the wait ends at once.
    if (arguments.contains ("mouseup") || arguments.contains ("click"))
        pumpMessagesUntil ([] { return ! juce::Desktop::getInstance().getMainMouseSource().isDragging(); },
                           std::chrono::seconds (5));
}

// Test processes run in parallel: a name that merely does not exist yet could be taken by
// two of them at once (and deleted by one under the other), so each folder gets a random one.
namespace
{
    /** Set by BoundedChildProcess for its child: the child's temporary folders go inside one
        of the parent's, which goes with the parent's record of the child, so a child killed
        before it could delete its own leaves nothing behind. */
    constexpr const char* temporaryFoldersVariable = "BRINDLEMOOR_TEST_TEMPORARY_FOLDERS";

    juce::File temporaryFoldersBase()
    {
        const juce::File given (juce::SystemStats::getEnvironmentVariable (temporaryFoldersVariable, {}));
        return given.isDirectory() ? given : juce::File::getSpecialLocation (juce::File::tempDirectory);
    }
} // namespace

TemporaryFolder::TemporaryFolder()
    : folder (temporaryFoldersBase().getChildFile ("brindlemoor-test-" + juce::Uuid().toDashedString()))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

namespace
{
    bool writeWav (const juce::File& file, int numChannels, juce::int64 numSamples, double sampleRate,
                   const std::function<float (int, juce::int64)>& valueAt, int bitsPerSample)
    {
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
        if (static_cast<juce::FileOutputStream*> (stream.get())->failedToOpen())
            return false;

        juce::WavAudioFormat format;
        // JUCE's WAV writer stores 32-bit samples as IEEE floats.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns the stream now

        constexpr int chunk = 8192;
        juce::AudioBuffer<float> buffer (numChannels, chunk);
        for (juce::int64 start = 0; start < numSamples; start += chunk)
        {
            const auto n = (int) std::min<juce::int64> (chunk, numSamples - start);
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, valueAt (c, start + i));
            if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
                return false;
        }
        return writer->flush();
    }
} // namespace

//==============================================================================
namespace
{
    /** Sets or clears the immutable flag of a folder; whether that worked. */
    bool setImmutable (const juce::File& folder, bool on)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close (fd);
        return done;
    }
} // namespace

ScopedReadOnlyFolder::ScopedReadOnlyFolder (const juce::File& f) : folder (f)
{
    const auto writable = [this] { return ::access (folder.getFullPathName().toRawUTF8(), W_OK) == 0; };
    folder.setReadOnly (true, false);
    if (writable())
        immutable = setImmutable (folder, true);
    readOnly = ! writable();
}

ScopedReadOnlyFolder::~ScopedReadOnlyFolder()
{
    if (immutable)
        setImmutable (folder, false);
    folder.setReadOnly (false, false);
}

//==============================================================================
juce::String BoundedChildProcess::Outcome::describe() const
{
    juce::String how;
    switch (ended)
    {
        case Ended::notStarted: how = "the child process could not be started"; break;
        case Ended::exited: how = "the child exited with " + juce::String (number); break;
        case Ended::signalled: how = "the child was ended by signal " + juce::String (number); break;
        case Ended::ranPastTheLimit: how = "the child was still running at the limit and was killed"; break;
    }
    return how + (output.isNotEmpty() ? "; it wrote:\n" + output : juce::String ("; it wrote nothing"));
}

juce::StringArray commandForTest (const juce::String& gtestFilter)
{
    // The kernel's own name for the running program: the framework's may be taken relative to
    // a working directory that a test has changed since.
    char self[4096] = {};
    const auto length = ::readlink ("/proc/self/exe", self, sizeof (self) - 1);
    const auto executable = length > 0 ? juce::String::fromUTF8 (self, (int) length)
                                       : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    return {executable, "--gtest_filter=" + gtestFilter, "--gtest_color=no"};
}

BoundedChildProcess::BoundedChildProcess (const juce::StringArray& arguments,
                                          const std::map<std::string, std::string>& environment,
                                          const std::vector<std::string>& unset)
{
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        const auto name = entry.substr (0, entry.find ('='));
        if (environment.count (name) == 0 && std::find (unset.begin(), unset.end(), name) == unset.end()
            && name != temporaryFoldersVariable)
            variables.push_back (entry);
    }
    for (const auto& [name, value] : environment)
        variables.push_back (name + "=" + value);
    const auto childTemporaryFolders = outputFolder.getChildFile ("temporary");
    childTemporaryFolders.createDirectory();
    variables.push_back (std::string (temporaryFoldersVariable) + "=" + childTemporaryFolders.getFullPathName().toStdString());
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back (variable.data());
    envp.push_back (nullptr);

    std::vector<std::string> argumentText;
    for (const auto& argument : arguments)
        argumentText.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : argumentText)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    if (argumentText.empty())
        return;

    const auto output = outputFolder.getChildFile ("output").getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = -1;
    if (posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        pid = child;
    posix_spawn_file_actions_destroy (&actions);
}

BoundedChildProcess::~BoundedChildProcess()
{
    if (pid > 0 && ! reaped)
        waitForEnd (std::chrono::milliseconds (0));
}

juce::String BoundedChildProcess::getOutput() const
{
    return outputFolder.getChildFile ("output").loadFileAsString();
}

bool BoundedChildProcess::hasEnded()
{
    if (! reaped && pid > 0 && ::waitpid (pid, &status, WNOHANG) == pid)
        reaped = true;
    return reaped || pid <= 0;
}

bool BoundedChildProcess::waitForOutput (const juce::String& text, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        // Read before looking at the end: what it wrote just before ending counts.
        const bool over = hasEnded() || std::chrono::steady_clock::now() >= deadline;
        if (getOutput().contains (text))
            return true;
        if (over)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

void BoundedChildProcess::kill()
{
    if (pid > 0 && ! reaped)
        ::kill (pid, SIGKILL);
}

void BoundedChildProcess::terminate()
{
    if (pid > 0 && ! reaped)
        ::kill (pid, SIGTERM);
}

BoundedChildProcess::Outcome BoundedChildProcess::waitForEnd (std::chrono::milliseconds limit)
{
    if (ended.has_value())
        return *ended;
    Outcome outcome;
    if (pid <= 0)
        return *(ended = outcome);

    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (! hasEnded() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    bool pastTheLimit = false;
    if (! hasEnded())
    {
        // A killed process ends at once; the wait for it is bounded all the same.
        pastTheLimit = true;
        ::kill (pid, SIGKILL);
        for (int attempt = 0; attempt < 1000 && ! hasEnded(); ++attempt)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    if (pastTheLimit)
        outcome.ended = Outcome::Ended::ranPastTheLimit;
    else if (WIFSIGNALED (status))
        outcome = {Outcome::Ended::signalled, WTERMSIG (status), {}};
    else
        outcome = {Outcome::Ended::exited, WEXITSTATUS (status), {}};
    outcome.output = getOutput();
    return *(ended = outcome);
}

bool writeWavFile (const juce::File& file, int numChannels, juce::int64 numSamples, double sampleRate,
                   const std::function<float (int, juce::int64)>& valueAt, int bitsPerSample)
{
    return writeWav (file, numChannels, numSamples, sampleRate, valueAt, bitsPerSample);
}

bool writeFloatWavFile (const juce::File& file, int numChannels, juce::int64 numSamples, double sampleRate,
                        const std::function<float (int, juce::int64)>& valueAt)
{
    return writeWav (file, numChannels, numSamples, sampleRate, valueAt, 32);
}

juce::File getTestPluginBundle()
{
    // The define points inside the bundle build folder; normalise it.
    return juce::File (juce::File (BRINDLEMOOR_TEST_PLUGIN_PATH).getFullPathName());
}

juce::File getTestPluginFolder()
{
    return getTestPluginBundle().getParentDirectory();
}

FifoTrap::FifoTrap (const juce::File& path, std::chrono::seconds timeout)
    : fifo (path), ready (::mkfifo (path.getFullPathName().toRawUTF8(), 0600) == 0)
{
    if (! ready)
        return;
    writer = std::thread ([this, timeout]
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (wake.wait_for (lock, timeout, [this] { return stopping; }))
            return;
        while (! stopping)
        {
            // Opening for writing without blocking succeeds only while a reader has the FIFO
            // open; closing it at once gives that reader the end of the data.
            const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
            {
                blocked = true;
                ::close (fd);
            }
            wake.wait_for (lock, std::chrono::milliseconds (50), [this] { return stopping; });
        }
    });
}

FifoTrap::~FifoTrap()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    wake.notify_all();
    if (writer.joinable())
        writer.join();
}

bool hasThreadNamed (const juce::String& name)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            return true;
    return false;
}

//==============================================================================
namespace
{
    /** Runs gdb on the process (this one by default) to print every thread's stack to
        standard error; whether it printed them, within two minutes. gdb that cannot attach
        (the process gone, or not to be traced) still ends well, having printed nothing but
        why: its output is shown either way, and only stacks count. */
    bool printStacksWithGdb (pid_t process = getpid())
    {
        // Where Yama lets a process be traced only by its ancestors, allow the child.
        prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);

        // gdb writes to a file of its own, read back once it ended.
        char outputPath[] = "/tmp/brindlemoor-gdb-XXXXXX";
        const auto output = mkstemp (outputPath);
        if (output < 0)
            return false;
        unlink (outputPath);

        const auto pid = std::to_string (process);
        std::vector<std::string> arguments {"gdb",  "-nx", "-batch", "-p", pid, "-ex", "set pagination off",
                                            "-ex",  "thread apply all bt"};
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back (argument.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, output, STDERR_FILENO);
        pid_t child = -1;
        const auto spawned = posix_spawnp (&child, "gdb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);

        bool ended = false;
        int status = 0;
        for (int waited = 0; spawned == 0 && waited < 1200 && ! ended; ++waited)
        {
            ended = waitpid (child, &status, WNOHANG) == child;
            if (! ended)
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        if (spawned == 0 && ! ended)
        {
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            // Killed while attached, gdb leaves the process stopped.
            if (process != getpid())
                kill (process, SIGCONT);
        }

        std::string text;
        char buffer[4096];
        lseek (output, 0, SEEK_SET);
        for (ssize_t n; (n = read (output, buffer, sizeof (buffer))) > 0;)
            text.append (buffer, (size_t) n);
        close (output);
        (void) ! write (STDERR_FILENO, text.data(), text.size());

        const auto printedStacks = text.rfind ("Thread ", 0) == 0 || text.find ("\nThread ") != std::string::npos;
        return ended && WIFEXITED (status) && WEXITSTATUS (status) == 0 && printedStacks;
    }

    std::atomic<pid_t> threadPrinted {0};

    void printOwnStack (int)
    {
        // Only what a signal handler may call, but for backtrace (loaded before the first
        // signal is sent).
        const auto tid = (pid_t) syscall (SYS_gettid);
        char line[64];
        const auto length = std::snprintf (line, sizeof (line), "\nThread %d:\n", (int) tid);
        if (length > 0)
            (void) ! write (STDERR_FILENO, line, (size_t) length);
        void* frames[64];
        backtrace_symbols_fd (frames, backtrace (frames, 64), STDERR_FILENO);
        threadPrinted = tid;
    }

    /** Each thread prints its own stack from a signal handler, one after the other. */
    void printStacksFromSignals()
    {
        void* frame = nullptr;
        backtrace (&frame, 1);
        const auto signal = SIGRTMIN + 7;
        struct sigaction action {};
        action.sa_handler = printOwnStack;
        sigemptyset (&action.sa_mask);
        sigaction (signal, &action, nullptr);

        const auto self = (pid_t) syscall (SYS_gettid);
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto tid = (pid_t) task.getFileName().getIntValue();
            if (tid == self || syscall (SYS_tgkill, getpid(), tid, signal) != 0)
                continue;
            // A thread that blocks the signal prints nothing: wait a second at most for each.
            for (int waited = 0; waited < 100 && threadPrinted.load() != tid; ++waited)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            if (threadPrinted.load() != tid)
                std::fprintf (stderr, "\nThread %d (%s) printed no stack\n", (int) tid,
                              task.getChildFile ("comm").loadFileAsString().trim().toRawUTF8());
        }
    }
} // namespace

void printEveryThreadsStack()
{
    std::fflush (stdout);
    if (! printStacksWithGdb())
    {
        std::fprintf (stderr, "gdb could not print the stacks: each thread prints its own\n");
        printStacksFromSignals();
    }
    std::fflush (stderr);
}

bool printEveryThreadsStackOf (int childPid)
{
    std::fflush (stdout);
    const auto printed = printStacksWithGdb ((pid_t) childPid);
    if (! printed)
        std::fprintf (stderr, "gdb could not print the stacks of process %d\n", childPid);
    std::fflush (stderr);
    return printed;
}

ScopedWatchdog::ScopedWatchdog (std::chrono::seconds timeout, const juce::String& what)
{
    juce::String testName;
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        testName = juce::String (info->test_suite_name()) + "." + info->name();
    thread = std::thread ([this, timeout, what, testName] { watch (timeout, what, testName); });
}

ScopedWatchdog::~ScopedWatchdog()
{
    {
        const std::lock_guard lock (mutex);
        finished = true;
    }
    disarmed.notify_all();
    thread.join();
}

void ScopedWatchdog::watch (std::chrono::seconds timeout, juce::String what, juce::String testName)
{
    {
        std::unique_lock lock (mutex);
        if (disarmed.wait_for (lock, timeout, [this] { return finished; }))
            return;
    }
    std::fprintf (stderr, "\n%s: %s has not finished within %d s; the stacks of every thread follow, then the "
                          "process aborts\n",
                  testName.isEmpty() ? "watchdog" : testName.toRawUTF8(), what.toRawUTF8(), (int) timeout.count());
    printEveryThreadsStack();
    std::abort();
}

//==============================================================================
namespace
{
    std::unique_ptr<ScopedWatchdog>& restOfTestWatchdog()
    {
        static std::unique_ptr<ScopedWatchdog> watchdog;
        return watchdog;
    }

    /** Ends a test's guard with the test: after its fixture's destructor, which may be
        what closes a device. */
    class EndGuardWithTest : public ::testing::EmptyTestEventListener
    {
        void OnTestEnd (const ::testing::TestInfo&) override { restOfTestWatchdog().reset(); }
    };

    /** No JACK server runs under this name: a client looking for it fails at once. */
    constexpr const char* absentJackServer = "brindlemoor-tests-without-jack";

    bool holdsJackLock()
    {
        const char* lock = std::getenv ("BRINDLEMOOR_TEST_JACK_LOCK");
        return lock != nullptr && *lock != 0;
    }
} // namespace

void guardRestOfTest (std::chrono::seconds timeout, const juce::String& what)
{
    if (restOfTestWatchdog() == nullptr)
        restOfTestWatchdog() = std::make_unique<ScopedWatchdog> (timeout, what);
}

void setUpTestProcess()
{
    ::testing::UnitTest::GetInstance()->listeners().Append (new EndGuardWithTest());

    setenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", "none", 1);
    unsetenv ("BRINDLEMOOR_AUDIO_DEVICE_NAME");
    const char* server = std::getenv ("BRINDLEMOOR_TEST_JACK_SERVER");
    setenv ("JACK_DEFAULT_SERVER", holdsJackLock() && server != nullptr && *server != 0 ? server : absentJackServer, 1);
}

juce::String jackServerRefusal()
{
    if (holdsJackLock())
        return {};
    juce::String name = "This test";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name = juce::String (info->test_suite_name()) + "." + info->name();
    return name + " opens a client on the test run's JACK server, but its ctest test does not hold the run's "
                  "\"jack\" lock: add the ctest test (<Executable>.<Suite>) to brindlemoor_jack_tests in "
                  "Tests/CMakeLists.txt";
}

juce::String useJackServer()
{
    auto refusal = jackServerRefusal();
    if (refusal.isEmpty())
        guardRestOfTest (std::chrono::minutes (2), "the test's work with the JACK server");
    return refusal;
}
} // namespace test
