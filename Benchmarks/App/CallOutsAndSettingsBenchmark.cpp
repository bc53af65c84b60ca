#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "App/WindowPanelsManager.h"
#include "Audio/PluginCatalog.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"
#include "Gui/Windows/CreateNewTrackCallOut.h"
#include "Model/Edit.h"
#include "Model/UserPreferences.h"

// The tests' child finder (a template: nothing of the test support is linked).
#include "../../Tests/Gui/GuiTestSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

// What the user waits for around the call-outs and settings windows. It needs an X display
// (run it with DISPLAY set, under Xvfb on a machine without one).
// - The first opening of "User Preferences": the window and its four panels built, shown and
//   brought to the front (the plug-in catalogue it lists is the process's shared one, scanned
//   before the timing). Goal: at most 100 ms.
// - 256 tracks created from one call-out row in a new project's main window: from OK (the
//   command, the window's relayout, the selection) until the track header column shows the
//   256 headers and their group folder's. Goal: at most 100 ms. Counter until_ok_returns_ms:
//   the part that runs before OK returns. on_screen:1 is the user's case; on_screen:0 keeps
//   the window off the desktop (no headers are built, the time ends when OK returns), which
//   leaves out what the X server adds: on a showing window
//   JUCE 7's Component::setBounds asks it whether the window is minimised (isShowing, an
//   XGetWindowProperty round trip) for every component that moves, and the relayout moves
//   every track header's children.

namespace
{
bool hasDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

using guitest::firstChildOfType;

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
    using Clock = std::chrono::steady_clock;
    double synchronous = 0.0;
    for (auto _ : state)
    {
        UserPreferences preferences;
        DeviceSettings deviceSettings;
        juce::Component window;
        window.setBounds (0, 0, 1440, 900);
        window.setVisible (true);
        const bool onScreen = state.range (0) != 0;
        if (onScreen)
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
        auto* headers = firstChildOfType<TrackHeaderPanel> (*main);
        const auto before = edit.getTrackMap().size();

        const auto started = Clock::now();
        callOut->triggerPrimaryAction();
        const auto returned = Clock::now();
        // The headers of the tracks and their group folder, however they are built (a column
        // that is not on screen builds none).
        while (onScreen && headers->getHeaders().size() < 257 && Clock::now() < started + std::chrono::seconds (10))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        const auto shown = Clock::now();

        if (edit.getTrackMap().size() != before + 257 || (onScreen && headers->getHeaders().size() < 257))
            state.SkipWithError ("the tracks were not created and shown");
        state.SetIterationTime (std::chrono::duration<double> (shown - started).count());
        synchronous += std::chrono::duration<double, std::milli> (returned - started).count();
        main.reset();
    }
    state.counters["until_ok_returns_ms"] = benchmark::Counter (synchronous, benchmark::Counter::kAvgIterations);
}
BENCHMARK (BM_CreateTwoHundredFiftySixTracksFromTheCallOut)
    ->ArgName ("on_screen")
    ->Arg (1)
    ->Arg (0)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5)
    ->UseManualTime();
} // namespace
