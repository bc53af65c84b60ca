#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "App/WindowPanelsManager.h"
#include "Audio/PluginCatalog.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"
#include "Gui/Windows/CreateNewTrackCallOut.h"
#include "Model/Edit.h"
#include "Model/UserPreferences.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

// What the user waits for around the call-outs and settings windows. It needs an X display
// (run it with DISPLAY set, under Xvfb on a machine without one).
// - The first opening of "User Preferences": the window and its four panels built, shown and
//   brought to the front (the plug-in catalogue it lists is the process's shared one, scanned
//   before the timing). Goal: at most 100 ms.
// - 256 tracks created from one call-out row in a new project's main window: OK runs the
//   command, relays the window out and selects the tracks. Goal: at most 100 ms. Counter
//   until_headers_ms: from OK until the track header column shows all 256 headers (its
//   rebuild is posted to the message loop).

namespace
{
bool hasDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

template <typename Type>
Type* firstChildOfType (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = firstChildOfType<Type> (*child))
            return found;
    }
    return nullptr;
}

void BM_UserPreferencesFirstOpening (benchmark::State& state)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("no X display: set DISPLAY");
        return;
    }
    // The catalogue is scanned once per process, by whichever picker asks first: here before
    // the timing.
    const auto plugins = PluginCatalog::getShared().getEntries().size();
    UserPreferences preferences;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto windows = std::make_unique<WindowPanelsManager>();
        state.ResumeTiming();
        windows->toggleUserPreferencesWindow (preferences, nullptr);
        state.PauseTiming();
        if (windows->getUserPreferencesWindow() == nullptr || ! windows->getUserPreferencesWindow()->isVisible())
            state.SkipWithError ("the window did not open");
        windows.reset();
        state.ResumeTiming();
    }
    state.counters["catalogue_entries"] = (double) plugins;
}
BENCHMARK (BM_UserPreferencesFirstOpening)->Unit (benchmark::kMillisecond)->Iterations (20)->UseRealTime();

void BM_CreateTwoHundredFiftySixTracksFromTheCallOut (benchmark::State& state)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("no X display: set DISPLAY");
        return;
    }
    double untilHeaders = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        UserPreferences preferences;
        DeviceSettings deviceSettings;
        juce::Component window;
        window.setBounds (0, 0, 1440, 900);
        window.setVisible (true);
        window.addToDesktop (0);
        auto main = std::make_unique<MainComponent> (preferences, deviceSettings, ProjectSettingsDto {}, std::nullopt, nullptr);
        window.addAndMakeVisible (*main);
        main->setBounds (0, 0, 1440, 900);
        auto& host = *firstChildOfType<ModalPanelsManager> (*main);
        while (auto* open = host.getActiveCallOut()) // start-up alerts (no audio device)
            open->triggerPrimaryAction();
        main->getCommandManager().invokeDirectly (0x2600, false);
        auto* callOut = dynamic_cast<CreateNewTrackCallOut*> (host.getActiveCallOut());
        if (callOut == nullptr)
        {
            state.SkipWithError ("no create-tracks call-out");
            break;
        }
        callOut->getRow (0)->getCountField().setText ("256", false);
        auto& edit = main->getEdit();
        const auto before = edit.getTrackMap().size();
        const auto started = std::chrono::steady_clock::now();
        state.ResumeTiming();

        callOut->triggerPrimaryAction();

        state.PauseTiming();
        if (edit.getTrackMap().size() != before + 257) // the tracks and their group folder
            state.SkipWithError ("the tracks were not created");
        auto* headers = firstChildOfType<TrackHeaderPanel> (*main);
        const auto deadline = started + std::chrono::seconds (10);
        while (headers->getHeaders().size() < 257 && std::chrono::steady_clock::now() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        untilHeaders += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
        main.reset();
        state.ResumeTiming();
    }
    state.counters["until_headers_ms"] = benchmark::Counter (untilHeaders, benchmark::Counter::kAvgIterations);
}
BENCHMARK (BM_CreateTwoHundredFiftySixTracksFromTheCallOut)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
} // namespace
