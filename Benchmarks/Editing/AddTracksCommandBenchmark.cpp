#include "Audio/AudioEngine.h"
#include "Editing/TrackLifecycleCommands.h"
#include "Model/Edit.h"
#include "Model/TrackDisplayController.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

// Track creation as the user asks for it, beside the model-only BM_HierarchyCreateTracksInFolders
// (ModelBenchmarks): the "Create Tracks" call-out's command (AddTracksCommand::run) on an edit
// played by an AudioEngine, which adds the new tracks to the live graph as it creates them.
// The same shape as the model benchmark: folders of ten audio tracks inside the DIR group
// folder, N tracks in all (folders included), asked for folder by folder, one by one, or all
// at once. A new edit and engine per iteration, untimed; the command and the graph work it
// triggers are timed.

namespace
{
constexpr int tracksPerFolder = 10;

/** How the benchmark asks for its tracks. */
enum class Batches
{
    perFolder, ///< the folders in one run, then each folder's ten tracks in a run of their own
    oneByOne,  ///< every folder and every track in a run of its own, as a user adds them one at a time
    allAtOnce  ///< the folders in one run, then every folder's tracks in one run (a row each), as one
               ///< create-tracks call-out with many rows
};

AddTracksCommand::Request folderRequest (int count)
{
    AddTracksCommand::Request folderLine;
    folderLine.count = count;
    folderLine.type = TrackType::Folder;
    folderLine.name = "Folder";
    folderLine.parentKind = AddTracksCommand::ParentKind::InCategory;
    folderLine.categoryKey = "DIR";
    return folderLine;
}

AddTracksCommand::Request audioRequest (int count, const juce::String& folderId)
{
    AddTracksCommand::Request audioLine;
    audioLine.count = count;
    audioLine.type = TrackType::Audio;
    audioLine.name = "Audio";
    audioLine.parentKind = AddTracksCommand::ParentKind::InFolder;
    audioLine.parentFolderTrackId = folderId;
    return audioLine;
}

/** Creates trackCount tracks (folders included) through the command, asked for as `batches`
    says; returns how many it created. */
int createTracks (AddTracksCommand& command, int trackCount, Batches batches)
{
    const auto folders = (trackCount + tracksPerFolder) / (tracksPerFolder + 1);
    std::vector<juce::String> folderIds;
    if (batches == Batches::oneByOne)
        for (int i = 0; i < folders; ++i)
            for (const auto& id : command.run ({folderRequest (1)}))
                folderIds.push_back (id);
    else
        folderIds = command.run ({folderRequest (folders)});

    int created = (int) folderIds.size();
    std::vector<AddTracksCommand::Request> allLines;
    for (const auto& folderId : folderIds)
    {
        const auto count = std::min (tracksPerFolder, trackCount - created);
        if (count <= 0)
            break;
        if (batches == Batches::allAtOnce)
        {
            allLines.push_back (audioRequest (count, folderId));
            created += count;
        }
        else if (batches == Batches::oneByOne)
        {
            for (int i = 0; i < count; ++i)
                created += (int) command.run ({audioRequest (1, folderId)}).size();
        }
        else
        {
            created += (int) command.run ({audioRequest (count, folderId)}).size();
        }
    }
    if (! allLines.empty())
        created = (int) folderIds.size() + (int) command.run (allLines).size();
    return created;
}

void timeTrackCreation (benchmark::State& state, Batches batches)
{
    const auto trackCount = (int) state.range (0);
    double graphTracks = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto edit = std::make_shared<Edit>();
        auto engine = std::make_unique<AudioEngine> (edit);
        AddTracksCommand command (*edit, engine.get());
        state.ResumeTiming();

        const auto created = createTracks (command, trackCount, batches);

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

// The folders first, one batch; then each folder's audio tracks, a batch per folder, as a user
// fills folders one after the other.
void BM_CreateTracksInFoldersThroughTheCommand (benchmark::State& state)
{
    timeTrackCreation (state, Batches::perFolder);
}

// Every track asked for on its own.
void BM_CreateTracksOneByOneThroughTheCommand (benchmark::State& state)
{
    timeTrackCreation (state, Batches::oneByOne);
}

// Every folder's tracks in one run, a row each.
void BM_CreateTracksAllAtOnceThroughTheCommand (benchmark::State& state)
{
    timeTrackCreation (state, Batches::allAtOnce);
}

void trackCounts (benchmark::internal::Benchmark* benchmark)
{
    for (const auto tracks : {100, 500, 1000, 2000})
        benchmark->Arg (tracks);
    benchmark->Unit (benchmark::kMillisecond);
}
} // namespace

BENCHMARK (BM_CreateTracksInFoldersThroughTheCommand)->Apply (trackCounts);
BENCHMARK (BM_CreateTracksOneByOneThroughTheCommand)->Apply (trackCounts)->Iterations (1);
BENCHMARK (BM_CreateTracksAllAtOnceThroughTheCommand)->Apply (trackCounts);
