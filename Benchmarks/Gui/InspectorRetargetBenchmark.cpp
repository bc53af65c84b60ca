#include "Audio/PluginCatalog.h"
#include "Editing/PluginEditorWindowsManager.h"
#include "Editing/SelectionManager.h"
#include "Gui/Components/Common/ui/IModalPanelHost.h"
#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Track/Automation/IAutomationGestureInput.h"
#include "Gui/Panels/Inspector/InspectorSection.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/IRuntimeGraphActions.h"
#include "Model/Send.h"
#include "Model/TrackPluginList.h"

#include "Editing/EditingBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

// Retargeting the inspector: the selection switches between all 64 stereo tracks of a
// session, each with the same 8 inserts and two sends, and the first 32, and the inspector
// follows: its target scope, the common insert rows (8 positions compared over every
// track), the send binder and the volume, pan and width binder (goal: at most 16 ms each).
//
//   taskset -c 3 build/release/Benchmarks/GuiBenchmarks --benchmark_filter=InspectorRetarget
//
// Counter: retarget_ms, the mean time of one selection change until the inspector has
// followed it (rows and presentations rebuilt, laid out).

namespace
{
// Answers editor requests with null and registrations with false, so no plugin is created and no
// graph rebuild adds to the measured time.
struct NoGraph final : IRuntimeGraphActions
{
    void rebuildFromEdit() override {}
    juce::AudioProcessorEditor* getOrCreatePluginEditor (const juce::String&) override { return nullptr; }
    bool registerAdHocProcessor (const juce::String&, PluginProcessorHandle) override { return false; }
    void unregisterAdHocProcessor (const juce::String&) override {}
};

struct NoEditorWindow final : IPluginEditorWindow
{
    void showSession (const PluginEditorDisplaySession&, bool) override {}
    void closeWindow() override {}
};

// Reports that no panel is active and destroys a panel passed to it, since ownership arrives in
// the unique_ptr and is not kept.
struct NoModalHost final : IModalPanelHost
{
    void showModalPanel (std::unique_ptr<ModalPanel>) override {}
    bool hasActivePanel() const override { return false; }
    void postMessage (MessageCallOut::Config) override {}
    void addListener (Listener*) override {}
    void removeListener (Listener*) override {}
};

struct NoGestures final : IAutomationGestureInput
{
    void beginGesture (const ParameterId&, float) override {}
    void updateGesture (const ParameterId&, float) override {}
    void endGesture (const ParameterId&, float) override {}
};

void BM_InspectorRetarget64TracksOf8Inserts (benchmark::State& state)
{
    Edit edit;
    std::vector<juce::String> all, half;
    std::vector<std::shared_ptr<AudioTrack>> tracks;
    for (int i = 0; i < 64; ++i)
        tracks.push_back (editingbench::addAudioTrack (edit, "Track " + juce::String (i + 1)));
    const auto reverb = editingbench::addAudioTrack (edit, "Reverb");
    const auto delay = editingbench::addAudioTrack (edit, "Delay");
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        auto& track = *tracks[i];
        track.setFormat (ChannelsFormat::Stereo);
        for (int p = 0; p < 8; ++p)
        {
            // The path depends on the position only, so position 3 holds /plugins/Insert3.vst3 on
            // every track. Comparing a row over the tracks therefore finds no difference and has
            // to go through them all.
            const auto path = "/plugins/Insert" + juce::String (p) + ".vst3";
            track.getPlugins().append ({"VST3:" + path, "Insert " + juce::String (p), "Maker", path}, ChannelsFormat::Stereo);
        }
        for (const auto& destination : {reverb, delay})
        {
            // Each track sends to both destinations, and each send gets a volume parameter
            // registered under the pair of track and destination ids: 128 of each for 64 tracks.
            track.addSend (Send::create (destination, {}));
            edit.registerTrackSendVolumeParameter (track.getId(), destination->getId(), destination->getName());
        }
        all.push_back (track.getId());
        // The smaller selection is a subset of the larger one, so each switch after the first adds
        // or removes 32 tracks while the other 32 stay selected.
        if (i < 32)
            half.push_back (track.getId());
    }

    // These objects are declared before the inspector that is given them. Locals are destroyed in
    // reverse order, so they outlive it; keep that order when adding more.
    SelectionManager selection (edit);
    NoGraph graph;
    NoEditorWindow window;
    PluginEditorWindowsManager editors (window);
    NoModalHost host;
    NoGestures gestures;
    const PluginCatalog catalog (PluginFileFormat::VST3);
    InspectorSection inspector (edit, graph, editors, host, selection, gestures, &catalog);
    // Lets the inspector grow with its content but never below 700 px: a preferred height of 500
    // gives 700, and 1,100 gives 1,100. It is set before the first selection, so a resize asked
    // for while retargeting counts in the time.
    inspector.onLayoutChanged = [&inspector] { inspector.setSize (300, std::max (700, inspector.getPreferredHeight())); };
    inspector.setSize (300, 700);

    // Passes alternate between 64 and 32 tracks, starting with 64, so the reported mean mixes both
    // directions.
    bool toAll = true;
    double totalMs = 0.0;
    for (auto _ : state)
    {
        // Only work finished before setSelection returns is included; anything the inspector
        // posted for later would not appear in retarget_ms.
        const auto start = std::chrono::steady_clock::now();
        selection.setSelection (toAll ? all : half);
        totalMs += editingbench::millisecondsSince (start);
        toAll = ! toAll;
    }
    state.counters["retarget_ms"] = state.iterations() > 0 ? totalMs / (double) state.iterations() : 0.0;
    // Both row counts are read after the last pass and describe the selection it left, which shows
    // whether the inspector really had rows to build.
    state.counters["insert_rows"] = (double) inspector.getInserts().getList().getRows().size();
    state.counters["send_rows"] = (double) inspector.getSends().getNumKnobs();
}
BENCHMARK (BM_InspectorRetarget64TracksOf8Inserts)->Unit (benchmark::kMillisecond);
} // namespace
