#include "Editing/ClipRangeActions.h"
#include "Editing/FadeCrossfadeActions.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"

#include "CrossfadedClips.h"
#include "EditingBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// One clip edit as a user makes it, on a track of N clips laid end to end with a crossfade at
// every cut, N from 1,000 to 100,000: the action built as its command or gesture builds it,
// performed in a named transaction of the edit's undo manager (snapshot, commit, undo step),
// then undone and redone through the undo manager. These stand beside the bare track
// operations of ModelBenchmarks (BM_OneClipEditOnTrackOf..., BM_SplitAtOnePointOnTrackOf,
// BM_CrossfadeCutMoveOnTrackOf...): the goal is at most 1 ms for each of perform, undo and
// redo at 20,000 and 100,000 clips.
//
// The iteration time is the perform's; perform_ms, undo_ms and redo_ms are the means of the
// three, max_ms the slowest of any of them, first_perform_ms the untimed first edit's. Each iteration edits another
// clip of the track, and the undo leaves the track as it was for the next.

namespace
{
using editingbench::ActionMedia;
using editingbench::addAudioTrack;
using editingbench::millisecondsSince;

constexpr int64_t userPathClipLength = 4800;
constexpr int64_t userPathHalf = 240;

/** N abutting clips of the shared source, each reading its own stretch with handles on both
    sides, a crossfade at every cut; false when the crossfades were not all taken. */
bool fillCrossfadedTrack (AudioTrack& track, int clipCount)
{
    return benchsupport::fillWithAbuttingCrossfadedClips (
        track, ActionMedia::get().getFile(), clipCount, userPathClipLength, userPathHalf,
        [] (int i) { return 1000 + (int64_t) (i % 16) * userPathClipLength; });
}

/** Performs the action in a transaction, undoes and redoes it through the undo manager, and
    undoes it again (untimed) so that the next iteration starts from the same track. */
void timeUserPath (benchmark::State& state, Edit& edit, const juce::String& transactionName,
                   const std::function<juce::UndoableAction*(int iteration)>& makeAction,
                   const std::function<bool()>& isBackToStart)
{
    auto& undoManager = edit.getUndoManager();

    // The first edit after a list is installed whole (a project opened) indexes the track's
    // ids and crossfades, once, O(N): timed apart, as first_perform_ms, as the bare
    // benchmarks make that edit before their timing.
    undoManager.beginNewTransaction (transactionName);
    const auto firstStarted = std::chrono::steady_clock::now();
    const bool firstPerformed = undoManager.perform (makeAction (-1));
    state.counters["first_perform_ms"] = millisecondsSince (firstStarted);
    if (! firstPerformed || ! undoManager.undo() || ! isBackToStart())
    {
        state.SkipWithError ("the first edit did not perform and undo back to the start");
        return;
    }

    double performMs = 0.0, undoMs = 0.0, redoMs = 0.0, maxMs = 0.0;
    int iteration = 0;
    for (auto _ : state)
    {
        undoManager.beginNewTransaction (transactionName);
        auto started = std::chrono::steady_clock::now();
        const bool performed = undoManager.perform (makeAction (iteration));
        const auto perform = millisecondsSince (started);

        started = std::chrono::steady_clock::now();
        const bool undone = undoManager.undo();
        const auto undo = millisecondsSince (started);

        started = std::chrono::steady_clock::now();
        const bool redone = undoManager.redo();
        const auto redo = millisecondsSince (started);

        const bool back = undoManager.undo() && isBackToStart();
        if (! performed || ! undone || ! redone || ! back)
        {
            state.SkipWithError ("the edit did not perform, undo and redo back to the start");
            break;
        }
        state.SetIterationTime (perform / 1000.0);
        performMs += perform;
        undoMs += undo;
        redoMs += redo;
        maxMs = std::max ({maxMs, perform, undo, redo});
        ++iteration;
    }

    const auto n = (double) std::max<int64_t> (1, state.iterations());
    state.counters["perform_ms"] = performMs / n;
    state.counters["undo_ms"] = undoMs / n;
    state.counters["redo_ms"] = redoMs / n;
    state.counters["max_ms"] = maxMs;
}

/** The clip edited at an iteration (-1 for the untimed first edit): spread over the track,
    never the first or the last. */
size_t clipAt (int iteration, int clipCount)
{
    return 1 + (size_t) (((int64_t) (iteration + 1) * 7919) % (clipCount - 2));
}

/** Whether the track holds its N clips end to end and its N - 1 crossfades at the cuts. */
bool isWhole (const AudioTrack& track, int clipCount)
{
    if (track.getClips().size() != (size_t) clipCount || track.getCrossfades().size() != (size_t) clipCount - 1)
        return false;
    // Two samples of the track: the edits move one clip and its neighbours at most.
    for (const auto i : {size_t {1}, (size_t) clipCount / 2, (size_t) clipCount - 1})
        if (track.getClips()[i]->getSessionStartSample() != (int64_t) i * userPathClipLength)
            return false;
    return true;
}

/** Times the user's path of an edit on a fresh track of N crossfaded clips (state.range (0)):
    makeAction builds the edit of an iteration on the track. */
void timeOnCrossfadedTrack (benchmark::State& state, const juce::String& transactionName,
                            const std::function<juce::UndoableAction*(Edit&, AudioTrack&, size_t clip)>& makeAction)
{
    const auto clipCount = (int) state.range (0);
    Edit edit;
    auto track = addAudioTrack (edit, "A");
    if (track == nullptr || ! fillCrossfadedTrack (*track, clipCount))
    {
        state.SkipWithError ("the track could not be made");
        return;
    }

    timeUserPath (
        state, edit, transactionName,
        [&] (int iteration) { return makeAction (edit, *track, clipAt (iteration, clipCount)); },
        [&] { return isWhole (*track, clipCount); });
}

// A clip's tail dragged by its handle ("Trim Clip"): the crossfade at that edge follows it.
void BM_UserPathTrimClipOnCrossfadedTrack (benchmark::State& state)
{
    timeOnCrossfadedTrack (state, "Trim Clip",
                           [] (Edit& edit, AudioTrack& track, size_t index) -> juce::UndoableAction*
                           {
                               const auto& clip = track.getClips()[index];
                               return new TrimClipByHandleAction (
                                   edit, {track.getId()},
                                   {{clip->getId(), 0, clip->getSessionEndSample() - userPathClipLength / 8, true}});
                           });
}

// "Split Clips" at one point inside a clip: the clip's outgoing crossfade, whose clips no
// longer meet, goes.
void BM_UserPathSplitClipOnCrossfadedTrack (benchmark::State& state)
{
    timeOnCrossfadedTrack (state, "Split Clips",
                           [] (Edit& edit, AudioTrack& track, size_t index) -> juce::UndoableAction*
                           {
                               const auto at = (int64_t) index * userPathClipLength + userPathClipLength / 2;
                               return new SplitClipsAction (edit, {track.getId()}, {at});
                           });
}

// A crossfade's cut dragged ("Move Crossfade Cut"): both its clips change.
void BM_UserPathMoveCrossfadeCutOnCrossfadedTrack (benchmark::State& state)
{
    timeOnCrossfadedTrack (state, "Move Crossfade Cut",
                           [] (Edit& edit, AudioTrack& track, size_t index) -> juce::UndoableAction*
                           {
                               const auto& crossfade = track.getCrossfades()[index - 1];
                               return new MoveCrossfadeCutAction (edit, track.getId(), crossfade.getId(),
                                                                  crossfade.getCutSample() - userPathClipLength / 8);
                           });
}
/** The growth table: 1,000 to 100,000 clips, 20 edits each, timed by hand. */
void userPathSizes (benchmark::internal::Benchmark* benchmark)
{
    for (const auto clips : {1000, 10000, 20000, 100000})
        benchmark->Arg (clips);
    benchmark->UseManualTime()->Iterations (20)->Unit (benchmark::kMillisecond);
}

} // namespace

BENCHMARK (BM_UserPathTrimClipOnCrossfadedTrack)->Apply (userPathSizes);
BENCHMARK (BM_UserPathSplitClipOnCrossfadedTrack)->Apply (userPathSizes);
BENCHMARK (BM_UserPathMoveCrossfadeCutOnCrossfadedTrack)->Apply (userPathSizes);
