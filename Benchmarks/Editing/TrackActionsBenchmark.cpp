#include "Editing/ClipRangeActions.h"
#include "Editing/MoveSelectedClipsAction.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/CreateTrackRequest.h"
#include "Model/Edit.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackLifecycleService.h"

#include "EditingBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

// The cost of the snapshot undo behind every clip action, at post-session sizes.
//
// TrackSplit: one audio track of 2,000 clips, each with a fade-in, a fade-out and four
// clip-gain points, neighbours joined by crossfades. Per iteration a split inside one
// clip: the first perform (runs the split and takes the before and after snapshots), then
// undo and redo (whole-track restores). Counters: perform_ms, undo_ms, redo_ms and
// bytes_kept (the snapshots one action holds for its life).
//
// MovePlanning: planning the move of one clip in an edit of 50,000 clips (50 tracks of
// 1,000), which copies every clip of the edit.

namespace
{
using editingbench::ActionMedia;
using editingbench::addAudioTrack;
using editingbench::millisecondsSince;

constexpr int64_t clipLength = 10000;
constexpr int64_t fileStart = 48000; // leaves source on both sides of every clip

/** Clips end to end from 0, each with four gain points; with crossfades, neighbours overlap
    by the crossfade region (as a realised crossfade leaves them) and keep their own fades only
    at the two outer ends; without, every clip has both fades. */
void fillTrack (AudioTrack& track, int clipCount, bool crossfades)
{
    constexpr int64_t half = 500;
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i < clipCount; ++i)
    {
        const bool crossfadeBefore = crossfades && i > 0;
        const bool crossfadeAfter = crossfades && i < clipCount - 1;
        const auto start = (int64_t) i * clipLength - (crossfadeBefore ? half : 0);
        const auto end = (int64_t) (i + 1) * clipLength + (crossfadeAfter ? half : 0);
        auto clip =
            AudioClip::create (ActionMedia::get().getFile(), fileStart - (crossfadeBefore ? half : 0), start, end);
        if (! crossfadeBefore)
            clip->setFadeInLength (300, FadeCurveType::ExponentialIn, 3.0f);
        if (! crossfadeAfter)
            clip->setFadeOutLength (300, FadeCurveType::ExponentialOut, 3.0f);
        ClipGainEnvelope envelope;
        envelope.setClipStartSample (start);
        envelope.setInternalPoints ({{0, 0.7f}, {2000, 0.6f}, {6000, 0.8f}, {clipLength - 1, 0.7f}});
        clip->setClipGainEnvelope (envelope);
        clips.push_back (std::move (clip));
    }
    track.replaceClips (clips);

    // One replacement: adding the crossfades one by one re-validates every crossfade each time.
    std::vector<TrackCrossfade> list;
    if (crossfades)
        for (int i = 1; i < clipCount; ++i)
            list.emplace_back (clips[(size_t) i - 1]->getId(), clips[(size_t) i]->getId(), (int64_t) i * clipLength,
                               half, FadeCurveType::ConstantPower, 2.0f);
    track.replaceCrossfades (std::move (list));
}

void TrackSplit (benchmark::State& state)
{
    Edit edit;
    auto track = addAudioTrack (edit, "A");
    fillTrack (*track, 2000, true);
    if (track->getCrossfades().size() != 1999)
        state.SkipWithError ("the crossfades could not be made");

    double performMs = 0.0, undoMs = 0.0, redoMs = 0.0;
    size_t bytesKept = 0;
    int64_t splitAt = 1000 * clipLength + 4321;
    for (auto _ : state)
    {
        SplitClipsAction action (edit, {track->getId()}, {splitAt});
        auto started = std::chrono::steady_clock::now();
        const bool performed = action.perform();
        const auto perform = millisecondsSince (started);
        started = std::chrono::steady_clock::now();
        action.undo();
        const auto undo = millisecondsSince (started);
        started = std::chrono::steady_clock::now();
        action.perform();
        const auto redo = millisecondsSince (started);
        action.undo(); // back to the start for the next iteration

        if (! performed)
            state.SkipWithError ("the split changed nothing");
        performMs += perform;
        undoMs += undo;
        redoMs += redo;
        bytesKept = action.getSnapshotBytes();
        state.SetIterationTime ((perform + undo + redo) / 1000.0);
    }

    const auto n = (double) state.iterations();
    state.counters["perform_ms"] = performMs / n;
    state.counters["undo_ms"] = undoMs / n;
    state.counters["redo_ms"] = redoMs / n;
    state.counters["bytes_kept"] = (double) bytesKept;
}
BENCHMARK (TrackSplit)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);

void MovePlanning (benchmark::State& state)
{
    Edit edit;
    std::vector<std::shared_ptr<AudioTrack>> tracks;
    for (int t = 0; t < 50; ++t)
    {
        tracks.push_back (addAudioTrack (edit, "T" + juce::String (t)));
        fillTrack (*tracks.back(), 1000, false);
    }
    const auto& clip = tracks[10]->getClips()[500];
    const std::vector<MoveSelectedClipsAction::ClipMove> moves {
        {clip->getId(), tracks[10]->getId(), tracks[11]->getId(), clip->getSessionStartSample() + 2000}};

    for (auto _ : state)
        benchmark::DoNotOptimize (MoveSelectedClipsAction::planMoves (edit, moves));
}
BENCHMARK (MovePlanning)->Unit (benchmark::kMillisecond);
} // namespace
