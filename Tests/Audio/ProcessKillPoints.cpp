#include "ProcessKillPoints.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

namespace
{
std::atomic<int> armedCall {-1};
std::atomic<int> callsLeft {0};

void killIfArmed (killpoints::Call call)
{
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
bool runChildKilledAt (Call call, int nth, const std::function<void()>& work)
{
    const auto child = ::fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        callsLeft.store (nth);
        armedCall.store ((int) call);
        work();
        ::_exit (0);
    }

    int status = 0;
    while (::waitpid (child, &status, 0) < 0)
    {
    }
    return WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL;
}
} // namespace killpoints
