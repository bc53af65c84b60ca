#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test
{
/** Runs the message loop until the condition holds or the timeout passes.
    Returns whether the condition held. Message thread only (the test thread). */
bool pumpMessagesUntil (const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds (5));

/** Polls the condition until it holds or the timeout passes, without running the message
    loop (what is posted to it stays queued), sleeping `interval` between the questions: a
    longer one where each question costs the machine work. Returns whether the condition
    held. Any thread. */
bool waitWithoutMessages (const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout = std::chrono::seconds (30),
                          std::chrono::milliseconds interval = std::chrono::milliseconds (1));

/** Runs the message loop until every message posted before the call has run, and what
    those post in turn, `rounds` deep: each round posts a message of its own and waits until
    it has run, so everything queued before it has run too. The test fails when a round
    takes longer than the limit. This is the wait for work that was posted (an async
    update, a call-async, a deferred repaint); work driven by a timer, a thread or the X
    server needs pumpMessagesUntil with its condition. False (the test has failed) from the
    first round that ran out. Message thread only (the test thread). */
bool runPostedMessages (int rounds = 4, std::chrono::milliseconds limitPerRound = std::chrono::seconds (20));

/** Runs the message loop for the given time. Only for showing that nothing happens within a
    time; the caller says so in a comment. Anything else waits with runPostedMessages or
    pumpMessagesUntil: a fixed time runs out on a busy machine. */
void pumpMessagesFor (std::chrono::milliseconds duration);

/** Runs xdotool with the arguments, the message loop running meanwhile as an application's
    does; the test fails when it does not end within 20 s or ends with an error. After a
    release ("mouseup", "click") it also waits, up to 5 s, until the framework no longer
    takes a button as held. Message thread only (the test thread). */
void runXdotool (const juce::StringArray& arguments);

/** A fresh folder under the system temp folder, deleted with the object. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& getFolder() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
    JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
};

/** Makes the folder the process's working directory while it lives (for showing that
    nothing is written there). */
class ScopedWorkingDirectory
{
public:
    explicit ScopedWorkingDirectory (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
    ~ScopedWorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }

private:
    juce::File previous = juce::File::getCurrentWorkingDirectory();
    JUCE_DECLARE_NON_COPYABLE (ScopedWorkingDirectory)
};

/** Makes a folder one this process cannot write into while it lives, as a read-only medium
    is: by its mode, or, for a process that ignores modes (root), by the immutable flag.
    isReadOnly() is false where neither works (then skip). */
class ScopedReadOnlyFolder
{
public:
    explicit ScopedReadOnlyFolder (const juce::File& folder);
    ~ScopedReadOnlyFolder();

    bool isReadOnly() const noexcept { return readOnly; }

private:
    juce::File folder;
    bool immutable = false;
    bool readOnly = false;
    JUCE_DECLARE_NON_COPYABLE (ScopedReadOnlyFolder)
};

/** Writes a WAV file whose sample i of channel c is valueAt (c, i). Returns whether the
    whole file was written. bitsPerSample 16 or 24 (integer PCM) or 32 (IEEE float). */
bool writeWavFile (const juce::File& file, int numChannels, juce::int64 numSamples, double sampleRate,
                   const std::function<float (int channel, juce::int64 sample)>& valueAt, int bitsPerSample = 24);

/** Writes a 32-bit float WAV file, so that every written value reads back exactly. */
bool writeFloatWavFile (const juce::File& file, int numChannels, juce::int64 numSamples, double sampleRate,
                        const std::function<float (int channel, juce::int64 sample)>& valueAt);

/** The in-tree VST3 test plug-in bundle and the folder that holds it. */
juce::File getTestPluginBundle();
juce::File getTestPluginFolder();

/** A FIFO made at a path, for tests of code that must never wait on one. Should a reader
    block on it all the same, after the timeout a writer opens the FIFO and closes it again
    (repeatedly, until the object goes), so the reader goes on with an empty read and the
    test fails on blockedAReader() instead of hanging. Test thread; the writer runs on a
    thread of its own. */
class FifoTrap
{
public:
    explicit FifoTrap (const juce::File& path, std::chrono::seconds timeout = std::chrono::seconds (60));
    ~FifoTrap();

    /** False when the FIFO could not be made. */
    bool isReady() const noexcept { return ready; }

    /** True when a reader still had the FIFO open when the timeout passed. */
    bool blockedAReader() const noexcept { return blocked.load(); }

private:
    juce::File fifo;
    bool ready = false;
    std::atomic<bool> blocked {false};
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread writer;

    JUCE_DECLARE_NON_COPYABLE (FifoTrap)
};

/** A child process whose every wait has a limit, after which the child is killed: a child
    can never hang its test. Its standard output and error go to a file, readable while it
    runs and handed back with the outcome. Kill-point and crash tests run this test
    executable again for one of its tests (commandForTest): a fresh program, never a fork, so
    the child may allocate, start threads and use the framework as any test does. Test
    thread. */
class BoundedChildProcess
{
public:
    struct Outcome
    {
        enum class Ended
        {
            notStarted,     ///< the program could not be started
            exited,         ///< it ended by itself; number is its exit code
            signalled,      ///< a signal ended it; number is the signal
            ranPastTheLimit ///< still running at the limit: killed by the wait
        };
        Ended ended = Ended::notStarted;
        int number = 0;
        juce::String output; ///< what it wrote to standard output and error

        bool exitedWith (int code) const noexcept { return ended == Ended::exited && number == code; }
        bool killedBy (int signal) const noexcept { return ended == Ended::signalled && number == signal; }
        /** How it ended, then its output: for a failing test's message. */
        juce::String describe() const;
    };

    /** Starts the program arguments[0] with the other arguments, and this process's
        environment without the variables named in `unset`, with those of `environment`. */
    explicit BoundedChildProcess (const juce::StringArray& arguments,
                                  const std::map<std::string, std::string>& environment = {},
                                  const std::vector<std::string>& unset = {});
    /** Kills a child still running, and reaps it. */
    ~BoundedChildProcess();

    bool isStarted() const noexcept { return pid > 0; }
    /** Whether it is still running (not waiting: a poll). */
    bool isRunning() { return ! hasEnded(); }
    /** What it has written so far. */
    juce::String getOutput() const;
    /** Waits up to the limit until its output holds the text; false when it did not (the
        child ended or the limit passed). */
    bool waitForOutput (const juce::String& text, std::chrono::milliseconds limit);
    /** Ends the child at once (SIGKILL); waitForEnd then reports the signal. */
    void kill();
    /** Asks the child to end (SIGTERM), as a server is stopped; waitForEnd waits for it. */
    void terminate();
    /** Waits up to the limit for the child to end; one still running then is killed. */
    Outcome waitForEnd (std::chrono::milliseconds limit);

private:
    bool hasEnded();

    TemporaryFolder outputFolder;
    int pid = -1;
    int status = 0;
    bool reaped = false;
    std::optional<Outcome> ended;

    JUCE_DECLARE_NON_COPYABLE (BoundedChildProcess)
};

/** The command that runs one test (a GoogleTest filter) of this test executable. */
juce::StringArray commandForTest (const juce::String& gtestFilter);

/** Whether a thread of this process carries the name (Linux: /proc/self/task). */
bool hasThreadNamed (const juce::String& name);

/** Prints the stack of every thread of this process to stderr: through gdb when it can
    attach, otherwise each thread prints its own from a signal handler. Any thread; for a
    process about to end. */
void printEveryThreadsStack();

/** Prints the stack of every thread of a child process of this one to stderr, through gdb
    (two minutes at most); whether it did (it says so, and gdb why, when not). Any thread. */
bool printEveryThreadsStackOf (int childPid);

/** While it lives, a process still running `timeout` after its construction is ended:
    the running test, what the watchdog guards and every thread's stack are printed, then
    the process aborts. A test that would hang (a deadlock in a device library, a server
    that stopped answering) then fails on its own instead of holding up the run. Created
    and destroyed on one thread; its own thread waits for the time. */
class ScopedWatchdog
{
public:
    ScopedWatchdog (std::chrono::seconds timeout, const juce::String& what);
    ~ScopedWatchdog();

private:
    void watch (std::chrono::seconds timeout, juce::String what, juce::String testName);

    std::mutex mutex;
    std::condition_variable disarmed;
    bool finished = false; // mutex
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (ScopedWatchdog)
};

/** The rest of the running test, up to the end of its fixture's destructor, runs under a
    watchdog of that time (ScopedWatchdog); nothing when it already runs under one. Test
    thread. */
void guardRestOfTest (std::chrono::seconds timeout, const juce::String& what);

/** Sets up a test process before its first test (the test main): engines and main components
    open no audio device unless a test chooses one (the device type "none"), and libjack,
    and JUCE's device scan through it, reach the test run's JACK server only in a process of
    a ctest test that holds the run's "jack" lock (brindlemoor_jack_tests in
    Tests/CMakeLists.txt, which names the test in BRINDLEMOOR_TEST_JACK_LOCK); elsewhere they
    look for a server that does not exist. */
void setUpTestProcess();

/** Empty when this process holds the test run's "jack" lock; otherwise why the running test
    may not use the run's JACK server, naming it and the list it belongs in. */
juce::String jackServerRefusal();

/** Call before a test opens anything on the test run's JACK server in this process:
    jackServerRefusal, and when that is empty the rest of the test runs under a two-minute
    watchdog. Test thread. */
juce::String useJackServer();
} // namespace test
