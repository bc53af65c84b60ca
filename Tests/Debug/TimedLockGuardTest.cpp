#include "Debug/TimedLockGuard.h"
#include "Debug/DebugSwitches.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace
{
class CapturingLogger final : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        lines.add (message);
    }

    juce::StringArray getLines()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return lines;
    }

private:
    std::mutex mutex;
    juce::StringArray lines;
};

struct ScopedLogger
{
    explicit ScopedLogger (juce::Logger* logger) { juce::Logger::setCurrentLogger (logger); }
    ~ScopedLogger() { juce::Logger::setCurrentLogger (nullptr); }
};

/** True once the thread is asleep (blocked), read from the kernel's view of it. */
bool isThreadAsleep (pid_t tid)
{
    const auto stat = juce::File ("/proc/self/task/" + juce::String (tid) + "/stat").loadFileAsString();
    const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trimStart();
    return afterName.startsWithChar ('S');
}

/** Holds the mutex on another thread until the guard is really blocked on it, so that the
    guard waits however late this thread is scheduled on a busy machine. */
template <typename Mutex>
void contend (Mutex& mutex, const char* name, bool handedOver = false)
{
    std::atomic<bool> held {false};
    std::atomic<pid_t> waiter {0};
    std::thread holder (
        [&]
        {
            mutex.lock();
            held = true;
            while (waiter.load() == 0)
                std::this_thread::yield();
            while (! isThreadAsleep (waiter.load()))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            mutex.unlock();
        });
    while (! held)
        std::this_thread::yield();

    waiter = (pid_t) ::gettid();
    if (handedOver)
    {
        auto lock = Debug::lockTimed (mutex, name);
        EXPECT_TRUE (lock.owns_lock());
    }
    else
    {
        Debug::TimedLockGuard<Mutex> guard (mutex, name);
    }
    holder.join();
}
} // namespace

TEST (DebugSwitches, AcceptsTheFourTrueWordsInAnyCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"1", true},  {"true", true},   {"TRUE", true}, {"Yes", true},      {"oN", true},
        {"0", false}, {"false", false}, {"", false},    {"enabled", false}, {" 1", false},
    };
    for (const auto& [value, expected] : cases)
    {
        setenv ("BRINDLEMOOR_TEST_SWITCH", value, 1);
        EXPECT_EQ (Debug::readEnvironmentSwitch ("BRINDLEMOOR_TEST_SWITCH"), expected) << value;
    }
    unsetenv ("BRINDLEMOOR_TEST_SWITCH");
    EXPECT_FALSE (Debug::readEnvironmentSwitch ("BRINDLEMOOR_TEST_SWITCH"));
}

TEST (TimedLockGuard, LocksAndUnlocksBothMutexKinds)
{
    std::mutex plain;
    std::recursive_mutex recursive;
    {
        Debug::TimedLockGuard<std::mutex> guard (plain, "plain");
        EXPECT_FALSE (plain.try_lock());
        Debug::TimedLockGuard<std::recursive_mutex> outer (recursive, "recursive");
        Debug::TimedLockGuard<std::recursive_mutex> inner (recursive, "recursive");
    }
    EXPECT_TRUE (plain.try_lock());
    plain.unlock();
}

// The switch is read once per process: ctest runs this suite a second time
// with DEBUG_LOCK_WAITS=1 (see Tests/CMakeLists.txt).
TEST (TimedLockGuardLogging, ContendedWaitWritesOneLineOnlyWhenSwitchedOn)
{
    CapturingLogger logger;
    ScopedLogger scoped (&logger);

    std::mutex plain;
    contend (plain, "Test.plainMutex");
    std::recursive_mutex recursive;
    contend (recursive, "Test.recursiveMutex");
    // A holder that releases early (the automation manager's data lock) waits the same way.
    std::recursive_mutex handedOver;
    contend (handedOver, "Test.handedOverMutex", true);

    const auto lines = logger.getLines();
    if (! Debug::isLockWaitLoggingEnabled())
    {
        EXPECT_TRUE (lines.isEmpty());
        return;
    }

    ASSERT_EQ (lines.size(), 3);
    const char* names[] = {"Test.plainMutex", "Test.recursiveMutex", "Test.handedOverMutex"};
    for (int i = 0; i < 3; ++i)
    {
        const auto prefix = "[LockWait] name={" + juce::String (names[i]) + "} waitMs={";
        const auto suffix = juce::String ("} thresholdMs={0.0500}");
        const auto& line = lines[i];
        ASSERT_TRUE (line.startsWith (prefix)) << line;
        ASSERT_TRUE (line.endsWith (suffix)) << line;

        // The wait itself: above the threshold (the holder keeps the lock for 20 ms, but
        // this thread may start waiting late under load), with four decimals.
        const auto wait = line.substring (prefix.length(), line.length() - suffix.length());
        EXPECT_TRUE (wait.containsOnly ("0123456789.")) << line;
        EXPECT_EQ (wait.length() - wait.indexOfChar ('.') - 1, 4) << line;
        EXPECT_GT (wait.getDoubleValue(), 0.05) << line;
    }
}

namespace
{
/** A clock that tells the times it is given, one per call. */
struct ScriptedClock
{
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ScriptedClock>;
    static constexpr bool is_steady = true;

    static inline std::vector<rep> times;
    static inline size_t next = 0;
    static time_point now() { return time_point (duration (times.at (next++))); }
};
} // namespace

TEST (TimedLockGuardLogging, LogsOnlyAWaitAboveTheThreshold)
{
    CapturingLogger logger;
    ScopedLogger scoped (&logger);

    std::mutex plain;
    // 0.05 ms exactly is not logged; 0.0501 ms is.
    ScriptedClock::times = { 1000, 51000, 1000, 51100 };
    ScriptedClock::next = 0;
    {
        Debug::TimedLockGuard<std::mutex, ScriptedClock> exact (plain, "Test.exact");
    }
    {
        Debug::TimedLockGuard<std::mutex, ScriptedClock> above (plain, "Test.above");
    }

    if (! Debug::isLockWaitLoggingEnabled())
    {
        EXPECT_EQ (ScriptedClock::next, 0u); // no clock read with the switch off
        EXPECT_TRUE (logger.getLines().isEmpty());
        return;
    }
    EXPECT_EQ (logger.getLines(),
               juce::StringArray ({ "[LockWait] name={Test.above} waitMs={0.0501} thresholdMs={0.0500}" }));
}
