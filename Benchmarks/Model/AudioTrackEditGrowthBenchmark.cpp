#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"

#include "BenchmarkFiles.h"
#include "CrossfadedClips.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// What one clip edit costs on the message thread as the track grows: a trim of one clip's
// tail (overwrite rule and crossfade repair included) on a track of N clips end to end, N
// from 1,000 to 100,000. The goal is a cost that does not grow with the clips the edit does
// not touch: at most 1 ms at 20,000 clips. Each iteration trims a clip short and then back
// to its full length (two edits); the reported time is per edit.

namespace
{
constexpr int64_t growthClipLength = 4800;

std::shared_ptr<AudioFile> growthSource()
{
    static const auto folder = benchsupport::makeTemporaryFolder ("brindlemoor-edit-growth-bench");
    static const auto file = [&]
    {
        const auto wav = folder.getChildFile ("mono.wav");
        return benchsupport::writeWav24 (wav, 1, 48000.0, growthClipLength, benchsupport::noise (7, 0.5f))
                   ? AudioFile::get (wav)
                   : nullptr;
    }();
    return file;
}

/** Fills the track with clipCount clips of the source laid end to end; false, with the
    benchmark skipped, when the source could not be made. */
bool fillWithAbuttingClips (benchmark::State& state, AudioTrack& track, int clipCount)
{
    const auto source = growthSource();
    if (source == nullptr)
    {
        state.SkipWithError ("no source file");
        return false;
    }

    std::vector<std::shared_ptr<AudioClip>> clips;
    clips.reserve ((size_t) clipCount);
    for (int i = 0; i < clipCount; ++i)
        clips.push_back (AudioClip::create (source, 0, i * growthClipLength, (i + 1) * growthClipLength));
    track.replaceClips (std::move (clips));
    return true;
}

/** Times a trim of a clip's tail by trimBy and back to its length (two edits; the time is
    per edit), over the first clipsToTrim clips in turn. Skipped when a trim does not come
    back or the track's crossfades change in number. */
void timeTrimsAndBack (benchmark::State& state, AudioTrack& track, int64_t trimBy, int clipsToTrim)
{
    // The first edit by id after a whole list is installed indexes the ids, once, O(N):
    // made before the timing, which is of the edits after it.
    track.trimClipTail (track.getClips().front()->getId(), growthClipLength, false);

    const auto crossfadeCount = track.getCrossfades().size();
    int clipIndex = 0;
    for (auto _ : state)
    {
        const auto& clip = track.getClips()[(size_t) clipIndex];
        const auto id = clip->getId();
        const auto start = clip->getSessionStartSample();

        const auto began = std::chrono::steady_clock::now();
        track.trimClipTail (id, start + growthClipLength - trimBy, false);
        track.trimClipTail (id, start + growthClipLength, false);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
        state.SetIterationTime (seconds / 2.0);

        if (track.getClips()[(size_t) clipIndex]->getSessionEndSample() != start + growthClipLength
            || track.getCrossfades().size() != crossfadeCount)
        {
            state.SkipWithError ("the trim did not come back with the track's crossfades");
            break;
        }
        clipIndex = (clipIndex + 7919) % clipsToTrim;
    }
}

void BM_OneClipEditOnTrackOf (benchmark::State& state)
{
    const auto clipCount = (int) state.range (0);
    AudioTrack track ("Growth");
    if (fillWithAbuttingClips (state, track, clipCount))
        timeTrimsAndBack (state, track, growthClipLength / 2, clipCount);
}

/** A source three clips long: clips that read its middle third have handles on both sides
    for crossfades. */
std::shared_ptr<AudioFile> growthSourceWithHandles()
{
    static const auto folder = benchsupport::makeTemporaryFolder ("brindlemoor-edit-growth-handles-bench");
    static const auto file = [&]
    {
        const auto wav = folder.getChildFile ("mono.wav");
        return benchsupport::writeWav24 (wav, 1, 48000.0, 3 * growthClipLength, benchsupport::noise (11, 0.5f))
                   ? AudioFile::get (wav)
                   : nullptr;
    }();
    return file;
}

/** Fills the track with clipCount abutting clips reading the middle of a longer source,
    with a crossfade at every cut; false, with the benchmark skipped, when it could not. */
bool fillWithCrossfadedClips (benchmark::State& state, AudioTrack& track, int clipCount)
{
    if (! benchsupport::fillWithAbuttingCrossfadedClips (track, growthSourceWithHandles(), clipCount, growthClipLength,
                                                         240, [] (int) { return growthClipLength; }))
    {
        state.SkipWithError ("the track with its crossfades could not be made");
        return false;
    }
    return true;
}

// The same trim on a track with a crossfade at every cut. The trim moves the clip's end,
// so its outgoing crossfade follows it and the next clip's head with it; the trim back
// then lies over that clip, whose head the overwrite rule cuts in place. The edit shares
// the track's crossfades and changes only the one it carries.
void BM_OneClipEditOnTrackOfCrossfadedClips (benchmark::State& state)
{
    const auto clipCount = (int) state.range (0);
    AudioTrack track ("Growth");
    if (fillWithCrossfadedClips (state, track, clipCount))
        timeTrimsAndBack (state, track, growthClipLength / 8, clipCount - 1);
}

// A crossfade's cut moved and back on a track with a crossfade at every cut: both clips
// change in place, and the commit checks only their crossfades.
void BM_CrossfadeCutMoveOnTrackOfCrossfadedClips (benchmark::State& state)
{
    const auto clipCount = (int) state.range (0);
    AudioTrack track ("Growth");
    if (! fillWithCrossfadedClips (state, track, clipCount))
        return;

    // The first edit by id indexes the ids, once: made before the timing.
    const auto first = track.getCrossfades().front();
    track.moveCrossfadeCut (first.getId(), first.getCutSample());

    int crossfadeIndex = 0;
    for (auto _ : state)
    {
        const auto crossfade = track.getCrossfades()[(size_t) crossfadeIndex];
        const auto cut = crossfade.getCutSample();

        const auto began = std::chrono::steady_clock::now();
        const bool moved = track.moveCrossfadeCut (crossfade.getId(), cut - growthClipLength / 8);
        const bool back = track.moveCrossfadeCut (crossfade.getId(), cut);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
        state.SetIterationTime (seconds / 2.0);

        if (! moved || ! back || track.getCrossfades()[(size_t) crossfadeIndex].getCutSample() != cut)
        {
            state.SkipWithError ("the cut did not come back");
            break;
        }
        crossfadeIndex = (crossfadeIndex + 7919) % (clipCount - 1);
    }
}

/** The longest hold of a track's clip lock while installed. */
struct LongestHold : AudioTrack::LockHoldProbe
{
    int64_t nanoseconds = 0;
    void clipLockHeld (int64_t held) override { nanoseconds = std::max (nanoseconds, held); }
};

// One batched command as the track grows: a split at one point, which cuts one clip of N,
// timed alone; the heal that joins the two pieces again between iterations is not timed.
// The split inserts its piece by moving the pointers behind it under the clip lock:
// max_split_hold_ms is the longest such hold (the render worker renders silence meanwhile).
void BM_SplitAtOnePointOnTrackOf (benchmark::State& state)
{
    const auto clipCount = (int) state.range (0);
    AudioTrack track ("Growth");
    if (! fillWithAbuttingClips (state, track, clipCount))
        return;

    // The first split after a whole list is installed fills the track's spare list, once,
    // O(N): made before the timing, which is of the splits after it.
    if (! track.splitClipsAtSample (growthClipLength / 2) || ! track.healClipsInRange (growthClipLength / 2, growthClipLength / 2))
    {
        state.SkipWithError ("the first split did not heal back");
        return;
    }

    LongestHold splitHold;
    int clipIndex = 0;
    for (auto _ : state)
    {
        const auto at = (int64_t) clipIndex * growthClipLength + growthClipLength / 2;

        AudioTrack::setLockHoldProbe (&splitHold);
        const auto began = std::chrono::steady_clock::now();
        const bool split = track.splitClipsAtSample (at);
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count());
        AudioTrack::setLockHoldProbe (nullptr);

        if (! split || ! track.healClipsInRange (at, at) || track.getClips().size() != (size_t) clipCount)
        {
            state.SkipWithError ("the split did not heal back");
            break;
        }
        clipIndex = (clipIndex + 7919) % clipCount;
    }
    state.counters["max_split_hold_ms"] = (double) splitHold.nanoseconds * 1.0e-6;
}
} // namespace

BENCHMARK (BM_SplitAtOnePointOnTrackOf)
    ->Arg (1000)
    ->Arg (10000)
    ->Arg (20000)
    ->Arg (100000)
    ->UseManualTime()
    ->Iterations (20)
    ->Unit (benchmark::kMillisecond);

BENCHMARK (BM_OneClipEditOnTrackOfCrossfadedClips)
    ->Arg (1000)
    ->Arg (10000)
    ->Arg (100000)
    ->UseManualTime()
    ->Iterations (20)
    ->Unit (benchmark::kMillisecond);

BENCHMARK (BM_CrossfadeCutMoveOnTrackOfCrossfadedClips)
    ->Arg (1000)
    ->Arg (10000)
    ->Arg (100000)
    ->UseManualTime()
    ->Iterations (20)
    ->Unit (benchmark::kMillisecond);

BENCHMARK (BM_OneClipEditOnTrackOf)
    ->Arg (1000)
    ->Arg (10000)
    ->Arg (20000)
    ->Arg (100000)
    ->UseManualTime()
    ->Iterations (20)
    ->Unit (benchmark::kMillisecond);
