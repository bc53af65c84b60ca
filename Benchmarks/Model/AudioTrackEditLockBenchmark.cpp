#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/TrackCrossfade.h"

#include "BenchmarkFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// How long an edit keeps the render worker away from a track: the time a split, a trim and
// a range deletion hold the track's clip lock, on a track of 2,000 one-second clips of one
// file with a crossfade between every two neighbours. While the lock is held the render
// worker renders silence for the track, so the goal is well under a block (0.1 ms).
//
// The reported time is the lock hold per edit (manual time, summed over every hold of the
// edit), not the edit's whole cost on the message thread. Counters: max_hold_ms (longest
// single edit), holds_per_edit. Each iteration edits another clip, spread over the track.

namespace
{
constexpr int sampleRate = 48000;
constexpr int clipCount = 2000;
constexpr int64_t clipLength = sampleRate;
constexpr int64_t handle = 4800;     // source before the first and after the last clip
constexpr int64_t halfCrossfade = 480;

class EditLockMedia
{
public:
    static EditLockMedia& get()
    {
        static EditLockMedia instance;
        return instance;
    }

    const std::shared_ptr<AudioFile>& getFile() const { return audioFile; }

    ~EditLockMedia()
    {
        audioFile.reset();
        folder.deleteRecursively();
    }

private:
    EditLockMedia()
    {
        folder = benchsupport::makeTemporaryFolder ("brindlemoor-edit-lock-bench");
        const auto wav = folder.getChildFile ("mono-48k-24bit.wav");
        if (benchsupport::writeWav24 (wav, 1, sampleRate, clipCount * clipLength + 2 * handle,
                                      benchsupport::noise (5, 0.5f)))
            audioFile = AudioFile::get (wav);
    }

    juce::File folder;
    std::shared_ptr<AudioFile> audioFile;
};

/** Sums the holds of one edit. */
struct HoldTotals : AudioTrack::LockHoldProbe
{
    int64_t nanoseconds = 0;
    int holds = 0;

    void clipLockHeld (int64_t held) override
    {
        nanoseconds += held;
        ++holds;
    }
};

std::unique_ptr<AudioTrack> makeCrossfadedTrack (const std::shared_ptr<AudioFile>& file)
{
    auto track = std::make_unique<AudioTrack> ("Edit lock");

    std::vector<std::shared_ptr<AudioClip>> clips;
    clips.reserve (clipCount);
    for (int i = 0; i < clipCount; ++i)
        clips.push_back (AudioClip::create (file, handle + i * clipLength, i * clipLength, (i + 1) * clipLength));

    std::vector<TrackCrossfade> crossfades;
    crossfades.reserve (clipCount - 1);
    for (int i = 1; i < clipCount; ++i)
        crossfades.emplace_back (clips[(size_t) i - 1]->getId(), clips[(size_t) i]->getId(), i * clipLength,
                                 halfCrossfade, FadeCurveType::ConstantPower, 2.0f);

    track->replaceClips (std::move (clips));
    track->replaceCrossfades (std::move (crossfades));
    return track;
}

/** Runs edit(track, clip start) on clips spread over the track, reporting only lock holds. */
void measureEdit (benchmark::State& state, const std::function<void (AudioTrack&, int64_t)>& edit)
{
    const auto& file = EditLockMedia::get().getFile();
    if (file == nullptr)
    {
        state.SkipWithError ("the source file could not be written");
        return;
    }

    auto track = makeCrossfadedTrack (file);
    if (track->getCrossfades().size() != (size_t) clipCount - 1)
    {
        state.SkipWithError ("the crossfades were refused");
        return;
    }

    HoldTotals totals;
    AudioTrack::setLockHoldProbe (&totals);

    int64_t longest = 0;
    int64_t holds = 0;
    int clipIndex = 1;

    for (auto _ : state)
    {
        totals = {};
        edit (*track, clipIndex * clipLength);
        state.SetIterationTime ((double) totals.nanoseconds * 1.0e-9);
        longest = std::max (longest, totals.nanoseconds);
        holds += totals.holds;

        // Another clip each time, away from the ones edited before.
        clipIndex = (clipIndex + 97) % (clipCount - 2) + 1;
    }

    AudioTrack::setLockHoldProbe (nullptr);

    state.counters["max_hold_ms"] = (double) longest * 1.0e-6;
    state.counters["holds_per_edit"] = (double) holds / (double) std::max<int64_t> (1, state.iterations());
}

void BM_LockHoldOfSplit (benchmark::State& state)
{
    measureEdit (state, [] (AudioTrack& track, int64_t clipStart)
                 { track.splitClipsAtSample (clipStart + clipLength / 2); });
}

void BM_LockHoldOfTrim (benchmark::State& state)
{
    measureEdit (state,
                 [] (AudioTrack& track, int64_t clipStart)
                 {
                     for (const auto& clip : track.getClips())
                         if (clip->getSessionStartSample() == clipStart)
                         {
                             const auto id = clip->getId();
                             track.trimClipTail (id, clipStart + clipLength / 2, true);
                             return;
                         }
                 });
}

void BM_LockHoldOfRangeDeletion (benchmark::State& state)
{
    measureEdit (state, [] (AudioTrack& track, int64_t clipStart)
                 { track.deleteClipsInRange (clipStart + clipLength / 4, clipStart + clipLength / 2); });
}
} // namespace

BENCHMARK (BM_LockHoldOfSplit)->UseManualTime()->Iterations (20)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LockHoldOfTrim)->UseManualTime()->Iterations (20)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LockHoldOfRangeDeletion)->UseManualTime()->Iterations (20)->Unit (benchmark::kMillisecond);
