#include "../Persistence/GeneratedProjectFolder.h"
#include "App/BrindlemoorApplication.h"

#include <benchmark/benchmark.h>

#include <chrono>

// The application on a project at the scale of a post session (500 tracks in folders,
// 50,000 clips; the persistence benchmarks' generated project): from initialise with the
// project on the command line to the main window's first complete paint, and shutdown
// (goal: at most one second). Needs an X display (xvfb-run) and plays nothing
// (BRINDLEMOOR_AUDIO_DEVICE_TYPE=none is set here). Run it on one core:
//   taskset -c 2 xvfb-run -a build/release/Benchmarks/AppBenchmarks --benchmark_filter=Application

namespace
{
GeneratedProjectFolder& startProject()
{
    static GeneratedProjectFolder instance (generatedproject::Shape {}, "ApplicationStart");
    return instance;
}

class BenchApplication final : public BrindlemoorApplication
{
protected:
    void quitProcess() override {}
};

void runUntil (const std::function<bool()>& condition)
{
    while (! condition())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void BM_ApplicationStartToFirstPaintAndShutdown (benchmark::State& state)
{
    auto& project = startProject();
    if (project.error.isNotEmpty())
    {
        state.SkipWithError (project.error.toRawUTF8());
        return;
    }
    setenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE", "none", 1);
    const auto bmk = project.root.getChildFile ("Generated.bmk");
    project.root.getChildFile ("brindlemoor.manifest.json").copyFileTo (bmk);

    double startSum = 0.0, shutdownSum = 0.0;
    for (auto _ : state)
    {
        BenchApplication app;
        const auto started = std::chrono::steady_clock::now();
        app.initialise (bmk.getFullPathName().quoted());
        runUntil ([&app] { return app.getMainWindow() != nullptr && app.getMainWindow()->isShowing(); });
        // Whatever is still pending is painted now: the window is then complete on screen.
        if (auto* peer = app.getMainWindow()->getPeer())
            peer->performAnyPendingRepaintsNow();
        const auto painted = std::chrono::steady_clock::now();

        app.shutdown();
        const auto ended = std::chrono::steady_clock::now();
        startSum += std::chrono::duration<double, std::milli> (painted - started).count();
        shutdownSum += std::chrono::duration<double, std::milli> (ended - painted).count();
        state.SetIterationTime (std::chrono::duration<double> (ended - started).count());
    }
    state.counters["startToFirstPaintMs"] = startSum / (double) state.iterations();
    state.counters["shutdownMs"] = shutdownSum / (double) state.iterations();
}
BENCHMARK (BM_ApplicationStartToFirstPaintAndShutdown)->Unit (benchmark::kMillisecond)->Iterations (3)->UseManualTime();
} // namespace
