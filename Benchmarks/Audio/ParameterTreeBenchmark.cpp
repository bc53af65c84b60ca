#include "Audio/ValueTreeManager.h"
#include "GeneratedSession.h"
#include "Model/Edit.h"

#include <benchmark/benchmark.h>

#include <chrono>

// The two steps of a graph build's native parameter tree for the generated sessions (see
// GeneratedSession.h), on the calling thread.
//
// BM_ParameterTree/<tracks>:
//   gatherMs    reading the edit into the parameter list; stays on the message thread
//   makeTreeMs  making the tree from the list; a rebuild runs it on the graph manager's
//               worker thread while the strips are built, so with a core of its own this
//               much leaves the message thread's wait (on one core it only moves)
//   parameters  the tree's parameter count

namespace
{
using TreeClock = std::chrono::steady_clock;

double millisecondsBetween (TreeClock::time_point from, TreeClock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

void BM_ParameterTree (benchmark::State& state)
{
    const bench::DiscardingLogger logger;
    bench::GeneratedSession session ((int) state.range (0));
    if (session.getError().isNotEmpty())
        return state.SkipWithError (session.getError().toRawUTF8());

    double gatherMs = 0.0, makeMs = 0.0;
    size_t parameters = 0;
    for (auto _ : state)
    {
        const auto t0 = TreeClock::now();
        const auto list = ValueTreeManager::gatherParameters (*session.getEdit());
        const auto t1 = TreeClock::now();
        auto tree = ValueTreeManager::makeTree (*list);
        const auto t2 = TreeClock::now();

        state.PauseTiming();
        parameters = list->getEntries().size();
        tree.reset();
        state.ResumeTiming();

        gatherMs += millisecondsBetween (t0, t1);
        makeMs += millisecondsBetween (t1, t2);
    }

    const auto n = (double) state.iterations();
    state.counters["gatherMs"] = gatherMs / n;
    state.counters["makeTreeMs"] = makeMs / n;
    state.counters["parameters"] = (double) parameters;
}

BENCHMARK (BM_ParameterTree)->Arg (50)->Arg (200)->Arg (500)->Arg (1000)->Iterations (5)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
