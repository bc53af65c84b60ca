#include "Audio/AudioEngine.h"
#include "Editing/TrackLifecycleCommands.h"
#include "Model/Edit.h"
#include "Model/TrackDisplayController.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

// Track creation as the user asks for it, beside the model-only BM_HierarchyCreateTracksInFolders
// (ModelBenchmarks): the "Create Tracks" call-out's command (AddTracksCommand::run) on an edit
// played by an AudioEngine, which adds the new tracks to the live graph as it creates them.
// The same shape as the model benchmark: folders of ten audio tracks inside the DIR group
// folder, N tracks in all (folders included). A new edit and
// engine per iteration, untimed; the command and the graph work it triggers are timed.

namespace
{
constexpr int tracksPerFolder = 10;

void BM_CreateTracksInFoldersThroughTheCommand (benchmark::State& state)
{
    const auto trackCount = (int) state.range (0);
    double graphTracks = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto edit = std::make_shared<Edit>();
        auto engine = std::make_unique<AudioEngine> (edit);
        AddTracksCommand command (*edit, engine.get());
        // The folders first, one batch; then each folder's audio tracks, a batch per folder,
        // as a user fills folders one after the other.
        const auto folders = (trackCount + tracksPerFolder) / (tracksPerFolder + 1);
        state.ResumeTiming();

        AddTracksCommand::Request folderLine;
        folderLine.count = folders;
        folderLine.type = TrackType::Folder;
        folderLine.name = "Folder";
        folderLine.parentKind = AddTracksCommand::ParentKind::InCategory;
        folderLine.categoryKey = "DIR";
        const auto folderIds = command.run ({folderLine});

        int created = (int) folderIds.size();
        for (const auto& folderId : folderIds)
        {
            AddTracksCommand::Request audioLine;
            audioLine.count = std::min (tracksPerFolder, trackCount - created);
            audioLine.type = TrackType::Audio;
            audioLine.name = "Audio";
            audioLine.parentKind = AddTracksCommand::ParentKind::InFolder;
            audioLine.parentFolderTrackId = folderId;
            if (audioLine.count > 0)
                created += (int) command.run ({audioLine}).size();
        }

        state.PauseTiming();
        if (created < trackCount ||
            edit->getTrackDisplayController().getVisibleTracksInOrder().size() != edit->getTracks().size())
        {
            state.SkipWithError ("the command did not create every track");
            break;
        }
        graphTracks = (double) created;
        engine.reset();
        edit.reset();
        state.ResumeTiming();
    }
    state.counters["tracks"] = graphTracks;
    state.SetItemsProcessed (state.iterations() * trackCount);
}
} // namespace

BENCHMARK (BM_CreateTracksInFoldersThroughTheCommand)
    ->Arg (100)
    ->Arg (500)
    ->Arg (1000)
    ->Arg (2000)
    ->Unit (benchmark::kMillisecond);
