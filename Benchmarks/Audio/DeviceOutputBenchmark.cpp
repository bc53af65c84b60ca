#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputBufferController.h"
#include "Audio/AudioOutputEngine.h"
#include "Audio/AudioOutputManager.h"
#include "Audio/GraphInstance.h"
#include "Audio/GraphManager.h"
#include "Audio/Transport.h"
#include "AllocationCounting.h"
#include "Automation/AutomationManager.h"
#include "GeneratedSession.h"
#include "Model/Edit.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

// The device output under load, with the 128-track generated session (GeneratedSession.h).
//
// BM_DeviceCallbackWhileRendering/<period>: a thread of ours plays the device: it calls
// AudioOutputManager::audioDeviceIOCallbackWithContext every <period> samples at 48 kHz, on
// an absolute schedule and, when the system allows it, at SCHED_FIFO priority like a JACK
// client thread, while the output manager's render worker renders the graph up to two blocks
// ahead. The output first runs stopped for half a second (as a device does before play),
// then plays for 10 s; only the playing callbacks are measured.
//   p50Us, p99Us, maxUs, meanUs  duration of the callback (not of the render), wall clock
//   cpuP99Us, cpuMaxUs           the device thread's CPU time in the callback
//   callbacks                    playing callbacks measured
//   repeatedBlocks, silentBlocks callbacks that repeated the previous block or played
//                                silence because the worker's block was not ready
//   maxWakeLateUs, lateWakeups   the driving thread's worst lateness against its schedule,
//                                and how many callbacks started over half a period late
//                                (scheduling noise of the machine, not of the output)
//   blockedCallbacks             callbacks in which the device thread waited (a voluntary
//                                context switch: a contended lock)
//   preemptedCallbacks           callbacks in which it was switched out (involuntary)
//   realtime                     1 when the driving thread ran at SCHED_FIFO
//
// BM_JackPlayback60s: 60 s of playback through AudioEngine on JUCE's JACK device, on a
// JACK server of our own (jackd -d dummy -r 48000 -p 512, started and stopped here; clients
// never start one). Needs jackd and jack_wait; skipped without them.
//   callbacks                    device callbacks of the output manager while playing
//   repeatedBlocks, silentBlocks as above, from the output manager's counters
//   renderedBlocks               blocks the render worker rendered meanwhile
//   xruns                        late periods the JACK device reported
//   deviceCpu                    the device manager's callback load (fraction of a period)
//   deviceAllocsPerBlock         allocations on the device thread per callback (goal 0)
//   renderAllocsPerBlock         allocations on the render worker per rendered block (goal 0)
//   Every track reads a file of its own, with 64 s of clips: /0 plays from 0 on for the
//   minute, /1 loops over the first 40 s for the whole minute.
//   callbackP50Us, callbackP99Us, callbackMaxUs
//                                duration of the output manager's callback on JACK's
//                                thread, timed by a stand-in callback registered in its place
//   callbacksTo100Us ... callbacksAbove5000Us
//                                the same durations as a histogram
//   slowestCallbackCpuUs         the CPU time of the slowest callback (far below its duration:
//                                the thread did not run for most of it)
//   slowestCallbackAtS           when it came, in seconds of playback
//   maxGapBetweenCallbacksUs     the longest time between two callbacks' starts (a period is
//                                10,667 us): JACK's thread woken late shows here
//   realtime                     1 when JACK's thread ran at SCHED_FIFO or SCHED_RR
//   blockedCallbacks, preemptedCallbacks
//                                callbacks in which JACK's thread waited (voluntary switch) or
//                                was switched out (involuntary)
//   faultingCallbacks, pageFaults
//                                callbacks that took page faults on JACK's thread, and how many
//   lockWaitLines                "[LockWait]" lines logged meanwhile (DEBUG_LOCK_WAITS=1;
//                                the lines go to stderr)

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int trackCount = 128;
constexpr double sampleRate = 48000.0;
constexpr int numOutputChannels = 2;

double microsecondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro> (to - from).count();
}

/** Moves the calling thread to SCHED_FIFO, as JACK runs its clients' process threads. */
bool makeCallingThreadRealtime()
{
    sched_param parameters {};
    parameters.sched_priority = std::min (70, sched_get_priority_max (SCHED_FIFO));
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;
}

/** What one driven device run measured. */
struct DrivenRun
{
    std::vector<double> callbackMicroseconds;
    std::vector<double> callbackCpuMicroseconds; ///< the device thread's CPU time in each callback
    double maxWakeLateMicroseconds = 0.0;
    int lateWakeups = 0;        ///< callbacks that started more than half a period after their time
    int blockedCallbacks = 0;   ///< callbacks during which the thread waited (a lock, a futex)
    int preemptedCallbacks = 0; ///< callbacks during which the thread was switched out
    bool realtime = false;
};

/** The calling thread's CPU time in microseconds. */
double cpuMicrosecondsOfCallingThread()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e6 + (double) now.tv_nsec / 1.0e3;
}

/** The calling thread's voluntary and involuntary context switches so far. */
std::pair<long, long> contextSwitchesOfCallingThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw};
}

/** The calling thread's page faults (minor and major) so far. */
long pageFaultsOfCallingThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

/** Plays the role of the audio device for the output manager: every period, on schedule,
    one callback with numOutputChannels outputs of period samples. */
DrivenRun driveDevice (AudioOutputManager& output, Transport& transport, int period, std::chrono::milliseconds stopped,
                       std::chrono::milliseconds playing)
{
    DrivenRun run;
    const auto periodDuration =
        std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> ((double) period / sampleRate));
    const auto stoppedCallbacks = (int) (stopped / periodDuration);
    const auto playingCallbacks = (int) (playing / periodDuration);
    const auto halfPeriodMicroseconds = 0.5e6 * (double) period / sampleRate;
    run.callbackMicroseconds.reserve ((size_t) playingCallbacks);
    run.callbackCpuMicroseconds.reserve ((size_t) playingCallbacks);

    std::thread device (
        [&]
        {
            run.realtime = makeCallingThreadRealtime();

            juce::AudioBuffer<float> outputs (numOutputChannels, period);
            const juce::AudioIODeviceCallbackContext context;
            auto next = Clock::now();

            const auto callback = [&]
            {
                output.audioDeviceIOCallbackWithContext (nullptr, 0, outputs.getArrayOfWritePointers(),
                                                         numOutputChannels, period, context);
            };

            for (int i = 0; i < stoppedCallbacks; ++i)
            {
                next += periodDuration;
                std::this_thread::sleep_until (next);
                callback();
            }

            transport.position.store (0);
            transport.play();

            for (int i = 0; i < playingCallbacks; ++i)
            {
                next += periodDuration;
                std::this_thread::sleep_until (next);
                const auto switchesBefore = contextSwitchesOfCallingThread();
                const auto cpuBefore = cpuMicrosecondsOfCallingThread();
                const auto started = Clock::now();
                callback();
                const auto finished = Clock::now();
                run.callbackCpuMicroseconds.push_back (cpuMicrosecondsOfCallingThread() - cpuBefore);
                const auto switchesAfter = contextSwitchesOfCallingThread();
                if (switchesAfter.first != switchesBefore.first)
                    ++run.blockedCallbacks;
                if (switchesAfter.second != switchesBefore.second)
                    ++run.preemptedCallbacks;
                run.callbackMicroseconds.push_back (microsecondsBetween (started, finished));
                const auto lateMicroseconds = microsecondsBetween (next, started);
                run.maxWakeLateMicroseconds = std::max (run.maxWakeLateMicroseconds, lateMicroseconds);
                if (lateMicroseconds > halfPeriodMicroseconds)
                    ++run.lateWakeups;
            }

            transport.stop();
            for (int i = 0; i < 4; ++i)
            {
                next += periodDuration;
                std::this_thread::sleep_until (next);
                callback();
            }
        });

    device.join();
    return run;
}

void BM_DeviceCallbackWhileRendering (benchmark::State& state)
{
    const bench::DiscardingLogger logger;
    const auto period = (int) state.range (0);

    bench::GeneratedSession session (trackCount);
    if (session.getError().isNotEmpty())
        return state.SkipWithError (session.getError().toRawUTF8());

    std::unique_ptr<GraphInstance> instance = session.buildGraph();
    const auto transport = session.getEdit()->getTransport();
    bench::GeneratedMedia::get().warmCache();

    for (auto _ : state)
    {
        AudioOutputManager output (instance, transport);
        output.configure (ChannelsFormat::Stereo, sampleRate, period);
        output.audioDeviceAboutToStart (nullptr); // prepares the graph for the period

        const auto run = driveDevice (output, *transport, period, std::chrono::milliseconds (500),
                                      std::chrono::milliseconds (10000));

        output.audioDeviceStopped();
        output.stopRendering();

        const auto summary = bench::DurationSummary::of (run.callbackMicroseconds);
        state.SetIterationTime ((double) run.callbackMicroseconds.size() * period / sampleRate);
        state.counters["p50Us"] = summary.p50;
        state.counters["p99Us"] = summary.p99;
        state.counters["maxUs"] = summary.max;
        state.counters["meanUs"] = summary.mean;
        const auto cpu = bench::DurationSummary::of (run.callbackCpuMicroseconds);
        state.counters["cpuP99Us"] = cpu.p99;
        state.counters["cpuMaxUs"] = cpu.max;
        state.counters["callbacks"] = (double) run.callbackMicroseconds.size();
        state.counters["repeatedBlocks"] = (double) output.getRepeatedBlockCount();
        state.counters["silentBlocks"] = (double) output.getSilentBlockCount();
        state.counters["maxWakeLateUs"] = run.maxWakeLateMicroseconds;
        state.counters["lateWakeups"] = (double) run.lateWakeups;
        state.counters["blockedCallbacks"] = (double) run.blockedCallbacks;
        state.counters["preemptedCallbacks"] = (double) run.preemptedCallbacks;
        state.counters["realtime"] = run.realtime ? 1.0 : 0.0;
    }

    state.SetLabel (std::to_string (trackCount) + " tracks, " + std::to_string (period) + "-sample periods");
    instance->shutdown();
}

BENCHMARK (BM_DeviceCallbackWhileRendering)
    ->Arg (128)
    ->Arg (512)
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kSecond);

//==============================================================================
/** A jackd of our own, on the dummy driver, for the lifetime of the object. */
class JackServer
{
public:
    explicit JackServer (const juce::String& serverName)
        : name (serverName),
          log (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".log"))
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        std::vector<std::string> arguments {"jackd", "-n", name.toStdString(), "-d", "dummy", "-r", "48000",
                                            "-p",    "512"};
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back (argument.data());
        argv.push_back (nullptr);

        pid_t spawned = 0;
        const auto result = posix_spawnp (&spawned, "jackd", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        if (result != 0)
        {
            error = "cannot start jackd (is it installed?)";
            return;
        }
        pid = spawned;

        // The server takes a moment to start; its clients must not race it.
        juce::ChildProcess wait;
        if (! wait.start (juce::StringArray {"jack_wait", "-s", name, "-w", "-t", "20"}) ||
            ! wait.waitForProcessToFinish (30000) || wait.getExitCode() != 0)
            error = "the JACK server did not start (see " + log.getFullPathName() + ")";
    }

    ~JackServer()
    {
        if (! pid.has_value())
            return;

        ::kill (*pid, SIGTERM);
        for (int i = 0; i < 100; ++i)
        {
            if (waitpid (*pid, nullptr, WNOHANG) == *pid)
            {
                log.deleteFile();
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        ::kill (*pid, SIGKILL);
        waitpid (*pid, nullptr, 0);
    }

    const juce::String& getError() const noexcept { return error; }

private:
    juce::String name;
    juce::File log;
    std::optional<pid_t> pid;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (JackServer)
};

/** Sets an environment variable for its lifetime, then restores the previous value. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, const juce::String& value) : variable (variableName)
    {
        if (const char* old = std::getenv (variable))
            previous = std::string (old);
        setenv (variable, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous.has_value())
            setenv (variable, previous->c_str(), 1);
        else
            unsetenv (variable);
    }

private:
    const char* variable;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};

/** Stands between the device manager and the output manager and times each device
    callback of the output manager while recording is on. */
class TimedCallback final : public juce::AudioIODeviceCallback
{
public:
    TimedCallback (juce::AudioIODeviceCallback& callbackToTime, size_t capacity)
        : inner (callbackToTime), microseconds (capacity, 0.0)
    {
    }

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        // Device thread: no allocation; the durations were allocated up front. The
        // thread's own allocations are counted while recording, inside the output manager's
        // callback only (what the driver does around it is not ours).
        const auto isRecording = recording.load (std::memory_order_relaxed);
        const auto allocationsBefore = benchsupport::threadAllocationCount;
        benchsupport::countAllocations = isRecording;
        // Whether a slow callback waited (a voluntary switch: a lock, a futex) or was switched
        // out (involuntary), and the CPU time it had: the harness's own system calls, outside
        // the timed span.
        const auto switchesBefore = isRecording ? contextSwitchesOfCallingThread() : std::pair<long, long> {};
        const auto cpuBefore = isRecording ? cpuMicrosecondsOfCallingThread() : 0.0;
        const auto faultsBefore = isRecording ? pageFaultsOfCallingThread() : 0;
        const auto started = Clock::now();
        inner.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
        const auto finished = Clock::now();
        benchsupport::countAllocations = false;
        const auto previousStart = std::exchange (lastStart, started);
        if (! isRecording)
            return;
        // A callback that starts late (JACK's thread woken late) shows in the time since the
        // previous one started, not in its own duration.
        if (previousStart != Clock::time_point())
            maxGap.store (std::max (maxGap.load (std::memory_order_relaxed), microsecondsBetween (previousStart, started)),
                          std::memory_order_relaxed);
        if (callbacks.load (std::memory_order_relaxed) == 0)
            realtimeThread.store (sched_getscheduler (0) == SCHED_FIFO || sched_getscheduler (0) == SCHED_RR);
        const auto cpu = cpuMicrosecondsOfCallingThread() - cpuBefore;
        const auto switchesAfter = contextSwitchesOfCallingThread();
        const auto faults = pageFaultsOfCallingThread() - faultsBefore;
        if (faults > 0)
        {
            faultingCallbacks.fetch_add (1, std::memory_order_relaxed);
            pageFaults.fetch_add (faults, std::memory_order_relaxed);
        }

        // Counted apart from the durations, which stop at the vector's capacity.
        callbacks.fetch_add (1, std::memory_order_relaxed);
        allocations.fetch_add (benchsupport::threadAllocationCount - allocationsBefore, std::memory_order_relaxed);
        const auto wall = microsecondsBetween (started, finished);
        if (switchesAfter.first != switchesBefore.first)
            blocked.fetch_add (1, std::memory_order_relaxed);
        if (switchesAfter.second != switchesBefore.second)
            preempted.fetch_add (1, std::memory_order_relaxed);
        histogram[bucketOf (wall)].fetch_add (1, std::memory_order_relaxed);
        if (wall > slowestWall.load (std::memory_order_relaxed))
        {
            slowestWall.store (wall, std::memory_order_relaxed);
            slowestCpu.store (cpu, std::memory_order_relaxed);
            slowestIndex.store (callbacks.load (std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        }
        const auto index = count.load (std::memory_order_relaxed);
        if (index < microseconds.size())
        {
            microseconds[index] = wall;
            count.store (index + 1, std::memory_order_release);
        }
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { inner.audioDeviceAboutToStart (device); }
    void audioDeviceStopped() override { inner.audioDeviceStopped(); }
    void audioDeviceError (const juce::String& message) override { inner.audioDeviceError (message); }

    void setRecording (bool shouldRecord) noexcept { recording.store (shouldRecord); }

    /** Callbacks made while recording. */
    int64_t getCallbackCount() const noexcept { return callbacks.load(); }

    /** Allocations the device thread made inside those callbacks. */
    int64_t getAllocationCount() const noexcept { return allocations.load(); }

    /** Recorded callbacks in which the device thread waited (voluntary context switch) or was
        switched out (involuntary). */
    int64_t getBlockedCount() const noexcept { return blocked.load(); }
    int64_t getPreemptedCount() const noexcept { return preempted.load(); }

    /** The CPU time of the slowest recorded callback, in microseconds: far below its duration
        when the thread did not run for most of it. */
    double getSlowestCallbackCpuMicroseconds() const noexcept { return slowestCpu.load(); }

    /** Recorded callbacks that took page faults, and the faults they took. */
    int64_t getFaultingCallbackCount() const noexcept { return faultingCallbacks.load(); }
    int64_t getPageFaultCount() const noexcept { return pageFaults.load(); }

    /** The longest time between the starts of two recorded callbacks, in microseconds. */
    double getMaxGapMicroseconds() const noexcept { return maxGap.load(); }

    /** Whether JACK's thread ran at a real-time policy in the first recorded callback. */
    bool isRealtimeThread() const noexcept { return realtimeThread.load(); }

    /** The slowest recorded callback's place among the recorded ones, from 0. */
    int64_t getSlowestCallbackIndex() const noexcept { return slowestIndex.load(); }

    /** The upper bounds of the histogram's buckets in microseconds; the last is open. */
    static constexpr std::array<double, 6> bucketLimits {100.0, 500.0, 1000.0, 2000.0, 5000.0, 1.0e300};

    /** Recorded callbacks per bucket of duration (bucketLimits). */
    int64_t getHistogramCount (size_t bucket) const noexcept { return histogram[bucket].load(); }

    /** The durations recorded so far, in microseconds. */
    std::vector<double> getDurations() const
    {
        const auto recorded = count.load (std::memory_order_acquire);
        return {microseconds.begin(), microseconds.begin() + (std::ptrdiff_t) recorded};
    }

private:
    juce::AudioIODeviceCallback& inner;
    std::vector<double> microseconds;
    std::atomic<size_t> count {0};
    std::atomic<int64_t> callbacks {0};
    std::atomic<int64_t> allocations {0};
    std::atomic<bool> recording {false};
    std::atomic<int64_t> blocked {0}, preempted {0}, slowestIndex {0}, faultingCallbacks {0}, pageFaults {0};
    std::atomic<double> slowestWall {0.0}, slowestCpu {0.0}, maxGap {0.0};
    std::atomic<bool> realtimeThread {false};
    Clock::time_point lastStart; ///< device thread only
    std::array<std::atomic<int64_t>, bucketLimits.size()> histogram {};

    static size_t bucketOf (double microsecondsTaken) noexcept
    {
        size_t bucket = 0;
        while (microsecondsTaken > bucketLimits[bucket])
            ++bucket;
        return bucket;
    }

    JUCE_DECLARE_NON_COPYABLE (TimedCallback)
};

void pumpMessagesFor (std::chrono::milliseconds duration)
{
    const auto deadline = Clock::now() + duration;
    while (Clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

void BM_JackPlayback60s (benchmark::State& state)
{
    const bench::DiscardingLogger logger;
    constexpr int periodSamples = 512;
    const auto playDuration = std::chrono::seconds (60);
    const bool loopOverMaterial = state.range (0) != 0;

    // Every track reads a file of its own, and there is material for the whole minute: the
    // first variant plays 64 s of clips from 0, the second loops over the first 40 s.
    bench::GeneratedSession session (trackCount, bench::GeneratedSession::SourceFiles::perTrack, 16);
    if (session.getError().isNotEmpty())
        return state.SkipWithError (session.getError().toRawUTF8());
    bench::GeneratedMedia::get().warmCache();

    const auto serverName = "brindlemoor-bench-" + juce::String ((int) getpid());
    const ScopedEnvironmentVariable noAutostart ("JACK_NO_START_SERVER", "1");
    const ScopedEnvironmentVariable server ("JACK_DEFAULT_SERVER", serverName);
    const ScopedEnvironmentVariable deviceType ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", "JACK");
    const ScopedEnvironmentVariable deviceName ("BRINDLEMOOR_AUDIO_DEVICE_NAME", "system");

    const JackServer jack (serverName);
    if (jack.getError().isNotEmpty())
        return state.SkipWithError (jack.getError().toRawUTF8());

    for (auto _ : state)
    {
        AudioEngine engine (session.getEdit());
        auto* outputEngine = engine.getOutputEngine();
        auto* device = outputEngine->getDeviceManager().getCurrentAudioDevice();
        if (outputEngine->getDeviceError().isNotEmpty() || device == nullptr || device->getTypeName() != "JACK")
            return state.SkipWithError (("no JACK device: " + outputEngine->getDeviceError()).toRawUTF8());
        if (device->getCurrentBufferSizeSamples() != periodSamples || device->getCurrentSampleRate() != sampleRate)
            return state.SkipWithError ("the JACK device does not run at 48000 Hz with 512-sample periods");

        session.applySendLevels (*engine.getGraphInstance()->getGraphManager());

        // The output manager's callbacks are timed through a stand-in registered in its
        // place (re-registering prepares the output again, as a device restart would).
        auto& deviceManager = outputEngine->getDeviceManager();
        auto& output = outputEngine->getOutputManager();
        TimedCallback timed (output, (size_t) (2 * playDuration.count() * (int) sampleRate / periodSamples));
        deviceManager.removeAudioCallback (&output);
        deviceManager.addAudioCallback (&timed);

        // Let the stopped device prepare the first block, as it does before a user plays.
        pumpMessagesFor (std::chrono::milliseconds (500));

        const auto transport = session.getEdit()->getTransport();
        const auto repeatedBefore = output.getRepeatedBlockCount();
        const auto silentBefore = output.getSilentBlockCount();
        const auto rendersBefore = output.getRenderCount();
        const auto xrunsBefore = device->getXRunCount();

        // The render worker's allocations: every counted one that is not the device thread's.
        const auto renderThread = output.getBufferController()->getWorkerThreadId();
        const bool countingRender = benchsupport::isCountingAvailable() && renderThread != std::thread::id() &&
                                    benchsupport::watchThread (renderThread);
        const auto allocationsBefore = benchsupport::allocationCount.load();
        const auto started = Clock::now();
        if (loopOverMaterial)
        {
            // Plays the session's material over and over instead of running past its end.
            transport->position.store (0);
            session.getEdit()->getAutomationManager().getRtBridge().refreshAllFromLane();
            transport->playRange (bench::GeneratedSession::getLoopLength(), true);
        }
        else
        {
            engine.start();
        }
        timed.setRecording (true);
        pumpMessagesFor (playDuration);
        timed.setRecording (false);
        benchsupport::unwatchAllThreads();
        const auto repeated = output.getRepeatedBlockCount() - repeatedBefore;
        const auto silent = output.getSilentBlockCount() - silentBefore;
        const auto renders = output.getRenderCount() - rendersBefore;
        const auto xruns = device->getXRunCount() - xrunsBefore;
        const auto deviceCpu = deviceManager.getCpuUsage();
        // A callback that began while recording adds its count when it ends.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        const auto callbackCount = timed.getCallbackCount();
        const auto deviceAllocations = timed.getAllocationCount();
        const auto renderAllocations = benchsupport::allocationCount.load() - allocationsBefore - deviceAllocations;
        transport->stop();
        state.SetIterationTime (microsecondsBetween (started, Clock::now()) / 1.0e6);

        deviceManager.removeAudioCallback (&timed);
        deviceManager.addAudioCallback (&output);
        engine.shutdown();

        const auto callbacks = bench::DurationSummary::of (timed.getDurations());
        state.counters["callbackP50Us"] = callbacks.p50;
        state.counters["callbackP99Us"] = callbacks.p99;
        state.counters["callbackMaxUs"] = callbacks.max;
        state.counters["slowestCallbackCpuUs"] = timed.getSlowestCallbackCpuMicroseconds();
        state.counters["faultingCallbacks"] = (double) timed.getFaultingCallbackCount();
        state.counters["pageFaults"] = (double) timed.getPageFaultCount();
        state.counters["maxGapBetweenCallbacksUs"] = timed.getMaxGapMicroseconds();
        state.counters["realtime"] = timed.isRealtimeThread() ? 1.0 : 0.0;
        state.counters["slowestCallbackAtS"] = (double) timed.getSlowestCallbackIndex() * periodSamples / sampleRate;
        state.counters["blockedCallbacks"] = (double) timed.getBlockedCount();
        state.counters["preemptedCallbacks"] = (double) timed.getPreemptedCount();
        static constexpr std::array<const char*, TimedCallback::bucketLimits.size()> bucketNames {
            "callbacksTo100Us", "callbacksTo500Us", "callbacksTo1000Us",
            "callbacksTo2000Us", "callbacksTo5000Us", "callbacksAbove5000Us"};
        for (size_t bucket = 0; bucket < bucketNames.size(); ++bucket)
            state.counters[bucketNames[bucket]] = (double) timed.getHistogramCount (bucket);
        state.counters["lockWaitLines"] = (double) logger.getLockWaitCount();

        state.counters["callbacks"] = (double) callbackCount;
        state.counters["repeatedBlocks"] = (double) repeated;
        state.counters["silentBlocks"] = (double) silent;
        state.counters["renderedBlocks"] = (double) renders;
        state.counters["xruns"] = (double) xruns;
        state.counters["deviceCpu"] = deviceCpu;
        if (benchsupport::isCountingAvailable() && callbackCount > 0)
            state.counters["deviceAllocsPerBlock"] = (double) deviceAllocations / (double) callbackCount;
        if (countingRender && renders > 0)
            state.counters["renderAllocsPerBlock"] = (double) renderAllocations / (double) renders;
    }

    state.SetLabel (std::to_string (trackCount) + " tracks, JACK dummy 48000 Hz / 512" +
                    (loopOverMaterial ? ", looping over the first 40 s" : ", from 0 through 64 s of material"));
}

BENCHMARK (BM_JackPlayback60s)->Arg (0)->Arg (1)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
} // namespace
