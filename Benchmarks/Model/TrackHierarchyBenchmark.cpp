#include "Model/CreateTrackRequest.h"
#include "Model/Edit.h"
#include "Model/Track.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackHierarchyController.h"
#include "Model/TrackLifecycleService.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

// Track creation and hierarchy commits on edits of typical film-mix sizes: tracks in folders
// of ten inside the DIR group folder. A commit (refreshHierarchyProjection) normalises and
// checks the hierarchy, projects it onto the tracks, rebuilds the hierarchy controller's
// infos and, through the revision it bumps, the display controller's list.

namespace
{
constexpr int tracksPerFolder = 10;

/** Creates tracks through the lifecycle service until the edit holds `trackCount` tracks
    below DIR (folders included). Returns false when a creation was refused. */
bool fillEdit (Edit& edit, int trackCount)
{
    auto& service = edit.getTrackLifecycleService();
    const auto dir = service.ensureGroupFolderExists ("DIR");

    if (dir == nullptr)
        return false;

    int created = 0;
    std::shared_ptr<Track> folder;

    while (created < trackCount)
    {
        if (folder == nullptr || created % (tracksPerFolder + 1) == 0)
        {
            folder = service.createTrack ({TrackType::Folder, "Folder", dir->getId(), {}});
            if (folder == nullptr)
                return false;
        }
        else if (service.createTrack ({TrackType::Audio, "Audio", folder->getId(), {}}) == nullptr)
        {
            return false;
        }

        ++created;
    }

    return true;
}

/** Creates the tracks into a new edit per iteration, one by one or inside one rebuild batch
    (as the add-tracks command and the loaders make them: the hierarchy infos, and with them
    the display list, are rebuilt once at the end). */
void createTracksInFolders (benchmark::State& state, bool asOneBatch)
{
    const auto trackCount = (int) state.range (0);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto edit = std::make_unique<Edit>();
        state.ResumeTiming();

        {
            std::optional<TrackHierarchyController::RebuildBatch> batch;
            if (asOneBatch)
                batch.emplace (edit->getTrackHierarchyController());

            if (! fillEdit (*edit, trackCount))
                return state.SkipWithError ("a track creation was refused");
        }

        if (edit->getTrackDisplayController().getVisibleTracksInOrder().size() != edit->getTracks().size())
            return state.SkipWithError ("the display list does not show every track");

        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();
    }

    state.counters["tracks"] = (double) trackCount;
    state.SetItemsProcessed (state.iterations() * trackCount);
}

void BM_HierarchyCreateTracksInFolders (benchmark::State& state)
{
    createTracksInFolders (state, false);
}

void BM_HierarchyCreateTracksInFoldersAsOneBatch (benchmark::State& state)
{
    createTracksInFolders (state, true);
}

void BM_HierarchyCommit (benchmark::State& state)
{
    const auto trackCount = (int) state.range (0);
    Edit edit;

    if (! fillEdit (edit, trackCount))
    {
        state.SkipWithError ("a track creation was refused");
        return;
    }

    auto& service = edit.getTrackLifecycleService();

    for (auto _ : state)
        service.refreshHierarchyProjection();

    if (edit.getTrackDisplayController().getVisibleTracksInOrder().size() != edit.getTracks().size())
        state.SkipWithError ("the display list does not show every track");

    state.counters["tracks"] = (double) edit.getTracks().size();
}
} // namespace

BENCHMARK (BM_HierarchyCreateTracksInFolders)->Arg (100)->Arg (500)->Arg (1000)->Arg (2000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_HierarchyCreateTracksInFoldersAsOneBatch)->Arg (100)->Arg (500)->Arg (1000)->Arg (2000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_HierarchyCommit)->Arg (50)->Arg (200)->Arg (500)->Unit (benchmark::kMicrosecond);
