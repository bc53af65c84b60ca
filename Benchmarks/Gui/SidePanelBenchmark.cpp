#include "Gui/Panels/AuxBus/AuxBusFamilyComponent.h"
#include "Gui/Panels/AuxBus/AuxBusFamilyController.h"
#include "Gui/Panels/AuxBus/AuxBusFamilyList.h"
#include "Gui/Panels/ContextualSection.h"
#include "Gui/Panels/Header.h"

#include "Audio/Transport.h"
#include "Editing/CursorController.h"
#include "Editing/PluginEditorWindowsManager.h"
#include "Editing/SelectionManager.h"
#include "Gui/Components/Common/ui/IModalPanelHost.h"
#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Track/Automation/EditAutomationGestureInputAdapter.h"
#include "Gui/Components/Track/Automation/EditAutomationValueProviderAdapter.h"
#include "Gui/Components/Track/PlaybackUiRefreshController.h"
#include "Model/AddVideoToTrackAction.h"
#include "Model/AuxBuses.h"
#include "Model/CreateTrackRequest.h"
#include "Model/CreateVideoCutAtCursorAction.h"
#include "Model/Edit.h"
#include "Model/EnsureInitialVideoShotAction.h"
#include "Model/GroupFolder.h"
#include "Model/IRuntimeGraphActions.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackLifecycleService.h"

#include <benchmark/benchmark.h>

// The header bar and the side panel of a 1440 x 900 window over a generated edit: the seven
// standard group folders with 500 audio tracks among them (the first one selected, so that
// the inspector shows its sections), a mounted video cut into 500 shots, and aux bus families (16 for the aux panel goals; seven group folders are all an
// edit can hold, so each family has seven tracks).
// Goals: one edit-state property change (a cursor move) with the header, its automation
// panel, the shot panel and the side panel listening at most 0.5 ms, synchronously; the
// coalesced refresh that follows (the shot under the cursor) at most 2 ms; the 30 Hz ticks of
// 16 family controllers at most 1 ms together; rebuilding the 16 entries at most 20 ms; one
// timecode tick while playing at most 0.1 ms; painting the header and the side panel at most
// 8 ms.

namespace
{
struct NoGraph : IRuntimeGraphActions
{
    void rebuildFromEdit() override {}
    juce::AudioProcessorEditor* getOrCreatePluginEditor (const juce::String&) override { return nullptr; }
    bool registerAdHocProcessor (const juce::String&, PluginProcessorHandle) override { return false; }
    void unregisterAdHocProcessor (const juce::String&) override {}
};

struct NoEditorWindow : IPluginEditorWindow
{
    void showSession (const PluginEditorDisplaySession&, bool) override {}
    void closeWindow() override {}
};

struct NoModalHost : IModalPanelHost
{
    void showModalPanel (std::unique_ptr<ModalPanel>) override {}
    bool hasActivePanel() const override { return false; }
    void postMessage (MessageCallOut::Config) override {}
    void addListener (Listener*) override {}
    void removeListener (Listener*) override {}
};

/** The generated edit with the header and the side panel of the window, sized as at 1440 x 900. */
struct Window
{
    explicit Window (int families, int shots = 500)
    {
        auto& lifecycle = edit.getTrackLifecycleService();
        std::vector<std::shared_ptr<TrackGroupFolder>> folders;
        for (const auto& folder : getStandardGroupFolders())
            folders.push_back (lifecycle.ensureGroupFolderExists (folder.key));
        for (int t = 0; t < 500; ++t)
        {
            CreateTrackRequest request;
            request.type = TrackType::Audio;
            request.name = "Track " + juce::String (t);
            request.parentFolderId = folders[(size_t) t % folders.size()]->getId();
            auto track = lifecycle.createTrack (request);
            if (firstTrackId.isEmpty())
                firstTrackId = track->getId();
        }

        AddVideoToTrackAction::Params video;
        video.videoId = "v";
        video.videoFileId = "file-v";
        video.file = juce::File ("/tmp/bench-video.mov");
        video.name = "Reel";
        video.sourceOutFrame = video.timelineOutFrame = video.sourceDurationFrames = shots * 10;
        AddVideoToTrackAction::run (edit, video);
        EnsureInitialVideoShotAction::run (edit, "v", "Shot");
        auto& state = edit.getEditState();
        for (int s = 1; s < shots; ++s)
        {
            state.setCursorSample (samplesAtFrame (s * 10));
            CreateVideoCutAtCursorAction::run (edit);
        }
        state.setCursorSample (0);

        for (int f = 0; f < families; ++f)
            edit.getAuxBuses().createFamily ("Family " + juce::String (f));

        selection.setCursorController (&cursor);
        header = std::make_unique<Header> (edit, commands, nullptr, refresh);
        header->setBounds (0, 0, 1168, 69);
        side = std::make_unique<ContextualSection> (edit, graph, editors, modal, selection, gestures, values);
        side->setBounds (0, 0, 232, 868);
        // One track selected: the inspector shows its sections.
        selection.setSelection ({firstTrackId});
    }

    ~Window()
    {
        side.reset();
        header.reset();
    }

    int64_t samplesAtFrame (int frame) const
    {
        return (int64_t) std::llround ((double) frame * 48000.0 / (double) edit.getEditState().getFrameRate());
    }

    Edit edit;
    juce::String firstTrackId;
    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
    juce::ApplicationCommandManager commands;
    PlaybackUiRefreshController refresh {edit.getEditState(), 30, false, nullptr};
    NoGraph graph;
    NoEditorWindow editorWindow;
    PluginEditorWindowsManager editors {editorWindow};
    NoModalHost modal;
    EditAutomationGestureInputAdapter gestures {edit};
    EditAutomationValueProviderAdapter values {edit};
    std::unique_ptr<Header> header;
    std::unique_ptr<ContextualSection> side;
};

void BM_SidePanelEditStatePropertyChange (benchmark::State& state)
{
    Window window (2);
    int frame = 0;
    for (auto _ : state)
    {
        frame = (frame + 7) % 5000;
        window.edit.getEditState().setCursorSample (window.samplesAtFrame (frame));
    }
}
BENCHMARK (BM_SidePanelEditStatePropertyChange)->Unit (benchmark::kMicrosecond);

void BM_SidePanelCoalescedShotRefresh (benchmark::State& state)
{
    Window window (2);
    auto& shotPanel = window.side->getShotContextPanel();
    int frame = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        frame = (frame + 10) % 5000; // the next shot: the shown name changes every time
        window.edit.getEditState().setCursorSample (window.samplesAtFrame (frame));
        state.ResumeTiming();
        shotPanel.refreshCurrentShotName(); // what the coalesced update runs
    }
}
BENCHMARK (BM_SidePanelCoalescedShotRefresh)->Unit (benchmark::kMicrosecond);

void BM_AuxFamilyControllerTicks16 (benchmark::State& state)
{
    Window window (16, 1);
    auto& list = window.side->getAuxBusFamilyList();
    for (auto _ : state)
        for (const auto& entry : list.getEntries())
            entry.controller->pushCurrentValuesToUi(); // each controller's 30 Hz timer
    state.counters["families"] = (double) list.getEntries().size();
}
BENCHMARK (BM_AuxFamilyControllerTicks16)->Unit (benchmark::kMicrosecond);

void BM_AuxFamilyListRebuild16 (benchmark::State& state)
{
    Window window (16, 1);
    auto& list = window.side->getAuxBusFamilyList();
    for (auto _ : state)
        list.refreshFamilies();
    state.counters["families"] = (double) list.getEntries().size();
}
BENCHMARK (BM_AuxFamilyListRebuild16)->Unit (benchmark::kMillisecond);

void BM_TimecodeTickWhilePlaying (benchmark::State& state)
{
    Window window (0, 1);
    auto& transport = *window.edit.getTransport();
    transport.playing.store (true);
    auto& timecodes = window.header->getTimecodesDisplay();
    juce::int64 position = 0;
    for (auto _ : state)
    {
        position += 1600; // one 30 Hz tick of playback
        transport.position.store (position);
        timecodes.updateTimecodes (false);
    }
    transport.playing.store (false);
}
BENCHMARK (BM_TimecodeTickWhilePlaying)->Unit (benchmark::kMicrosecond);

void BM_PaintHeaderAndSidePanel (benchmark::State& state)
{
    Window window (2);
    juce::Image headerImage (juce::Image::ARGB, 1168, 69, true);
    juce::Image sideImage (juce::Image::ARGB, 232, 868, true);
    for (auto _ : state)
    {
        {
            juce::Graphics g (headerImage);
            window.header->paintEntireComponent (g, false);
        }
        juce::Graphics g (sideImage);
        window.side->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_PaintHeaderAndSidePanel)->Unit (benchmark::kMillisecond);
} // namespace
