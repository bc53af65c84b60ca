/*
 * Puts its own rename and write in front of the C library's and forwards to the next definition in
 * the lookup order. runChildKilledAt passes the kill point to the child in an environment
 * variable; armInChild parses it there into two atomics that killIfArmed checks before a call is
 * forwarded. Until then armedCall is -1, which matches no Call value.
 */
#include "ProcessKillPoints.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace
{
std::atomic<int> armedCall {-1};
std::atomic<int> callsLeft {0};

/** "<call>:<n>", set for the child by runChildKilledAt. */
constexpr const char* killPointVariable = "BRINDLEMOOR_KILL_POINT";

void killIfArmed (killpoints::Call call)
{
    // fetch_sub returns the count before the subtraction: with callsLeft at 3, matching calls see
    // 3, 2 and 1, and the third kills the process. The && keeps calls of the other kind from using
    // up the count.
    if (armedCall.load() == (int) call && callsLeft.fetch_sub (1) == 1)
        ::kill (::getpid(), SIGKILL);
}

template <typename Function>
Function nextDefinition (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

// Declared noexcept by the C library headers.
extern "C" int rename (const char* from, const char* to) noexcept
{
    using Rename = int (*) (const char*, const char*);
    static const auto next = nextDefinition<Rename> ("rename");
    killIfArmed (killpoints::Call::rename);
    return next (from, to);
}

extern "C" ssize_t write (int fd, const void* data, size_t size)
{
    using Write = ssize_t (*) (int, const void*, size_t);
    static const auto next = nextDefinition<Write> ("write");
    killIfArmed (killpoints::Call::write);
    return next (fd, data, size);
}

namespace killpoints
{
test::BoundedChildProcess::Outcome runChildKilledAt (Call call, int nth, const juce::String& childTest,
                                                 const std::map<std::string, std::string>& environment,
                                                 std::chrono::seconds limit)
{
    auto variables = environment;
    variables[killPointVariable] = std::to_string ((int) call) + ":" + std::to_string (nth);
    test::BoundedChildProcess child (test::commandForTest (childTest), variables);
    return child.waitForEnd (limit);
}

bool isChild()
{
    return std::getenv (killPointVariable) != nullptr;
}

void armInChild()
{
    const auto* setting = std::getenv (killPointVariable);
    if (setting == nullptr)
        return;
    const juce::String text (setting);
    // The count goes in before the kind. The other way round, a thread calling in between would
    // match while callsLeft is still 0, and its call would go uncounted.
    callsLeft.store (text.fromFirstOccurrenceOf (":", false, false).getIntValue());
    armedCall.store (text.upToFirstOccurrenceOf (":", false, false).getIntValue());
}
} // namespace killpoints
