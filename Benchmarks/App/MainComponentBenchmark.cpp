#include "../Persistence/GeneratedProjectFolder.h"

#include "App/MainComponent.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

// The main window's content on a generated post session (500 tracks in folders, 50,000 clips
// with fades and crossfades): the layout pass, the shutdown, and the time from the start of
// construction to the first complete paint of a 1440 x 900 window. It needs an X display
// (run it with DISPLAY set, under Xvfb on a machine without one). Goals: resized at most
// 5 ms, shutdown at most 1 s (which includes its 50 ms of message loop); the first paint is
// recorded.

namespace
{
GeneratedProjectFolder& generated()
{
    static GeneratedProjectFolder instance (generatedproject::Shape {}, "MainComponent");
    return instance;
}

bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

/** The component inside a plain window, as the main window holds it: its own size
    changes reach no window system. */
struct OpenProject
{
    UserPreferences preferences;
    DeviceSettings deviceSettings;
    juce::Component window;
    std::unique_ptr<MainComponent> main;

    OpenProject()
    {
        window.setBounds (0, 0, 1441, 900);
        window.setVisible (true);
        window.addToDesktop (0);
    }

    ~OpenProject() { main.reset(); }

    void open()
    {
        main = std::make_unique<MainComponent> (preferences, deviceSettings, ProjectSettingsDto {},
                                                generated().root.getChildFile ("brindlemoor.manifest.json"), nullptr);
        window.addAndMakeVisible (*main);
        main->setBounds (0, 0, 1440, 900);
    }
};

bool skipWithoutProject (benchmark::State& state)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("no X display: set DISPLAY");
        return true;
    }
    if (generated().error.isNotEmpty())
    {
        state.SkipWithError (generated().error.toRawUTF8());
        return true;
    }
    return false;
}

void BM_MainComponentResized (benchmark::State& state)
{
    if (skipWithoutProject (state))
        return;
    OpenProject project;
    project.open();
    int step = 0;
    for (auto _ : state)
    {
        // Every pass moves the width, so that each child really takes new bounds.
        project.main->setSize (1440 + (step++ % 2), 900);
    }
    project.main.reset();
}
BENCHMARK (BM_MainComponentResized)->Unit (benchmark::kMillisecond)->MinTime (2.0)->UseRealTime();

/** A layout pass at an unchanged size, as the callbacks run it after tracks change. */
void BM_MainComponentLayoutPass (benchmark::State& state)
{
    if (skipWithoutProject (state))
        return;
    OpenProject project;
    project.open();
    for (auto _ : state)
        project.main->resized();
}
BENCHMARK (BM_MainComponentLayoutPass)->Unit (benchmark::kMillisecond)->MinTime (2.0)->UseRealTime();

void BM_MainComponentShutdown (benchmark::State& state)
{
    if (skipWithoutProject (state))
        return;
    for (auto _ : state)
    {
        state.PauseTiming();
        OpenProject project;
        project.open();
        state.ResumeTiming();
        project.main->shutdown();
        state.PauseTiming();
        project.main.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_MainComponentShutdown)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

void BM_MainComponentOpenToFirstPaint (benchmark::State& state)
{
    if (skipWithoutProject (state))
        return;
    double constructMs = 0.0;
    for (auto _ : state)
    {
        OpenProject project;
        const auto start = std::chrono::steady_clock::now();
        project.open();
        const auto built = std::chrono::steady_clock::now();
        auto image = project.main->createComponentSnapshot (project.main->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image);
        constructMs += std::chrono::duration<double, std::milli> (built - start).count();
        state.PauseTiming();
        project.main.reset();
        state.ResumeTiming();
    }
    state.counters["construct_ms"] = constructMs / (double) std::max<benchmark::IterationCount> (1, state.iterations());
}
BENCHMARK (BM_MainComponentOpenToFirstPaint)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
} // namespace
