#include "Editing/FadeCrossfadeActions.h"
#include "Model/AudioClip.h"
#include "Model/TrackCrossfade.h"

#include "EditingBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

// Delete of selected crossfades: N + 1 clips end to end on one track with a crossfade at
// every seam, all N selected and deleted in one step (the action that Delete Selection
// performs, with its before and after snapshots). The goal is at most 50 ms for 5,000.
// Each iteration deletes them all and undoes (the undo is not timed).

namespace
{
constexpr int64_t crossfadeClipLength = 4800;
constexpr int64_t crossfadeHandle = 1000;

void BM_DeleteSelectedCrossfades (benchmark::State& state)
{
    const auto& source = editingbench::ActionMedia::get().getFile();
    const auto crossfadeCount = (int) state.range (0);
    if (source == nullptr)
    {
        state.SkipWithError ("no source file");
        return;
    }

    Edit edit;
    auto track = editingbench::addAudioTrack (edit, "Crossfades");
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i <= crossfadeCount; ++i)
        clips.push_back (AudioClip::create (source, crossfadeHandle + (i % 10) * crossfadeClipLength,
                                            i * crossfadeClipLength, (i + 1) * crossfadeClipLength));
    std::vector<TrackCrossfade> crossfades;
    std::vector<juce::String> crossfadeIds;
    for (int i = 1; i <= crossfadeCount; ++i)
    {
        crossfades.emplace_back (clips[(size_t) i - 1]->getId(), clips[(size_t) i]->getId(), i * crossfadeClipLength,
                                 240, FadeCurveType::ConstantPower, 2.0f);
        crossfadeIds.push_back (crossfades.back().getId());
    }
    track->replaceContent (std::move (clips), std::move (crossfades));
    if (track->getCrossfades().size() != (size_t) crossfadeCount)
    {
        state.SkipWithError ("the crossfades were refused");
        return;
    }

    for (auto _ : state)
    {
        std::unordered_map<juce::String, std::vector<juce::String>> byTrack {{track->getId(), crossfadeIds}};
        DeleteSelectedCrossfadesAction action (edit, {track->getId()}, std::move (byTrack));

        const auto began = std::chrono::steady_clock::now();
        const bool performed = action.perform();
        state.SetIterationTime (editingbench::millisecondsSince (began) / 1000.0);

        if (! performed || ! track->getCrossfades().empty())
        {
            state.SkipWithError ("the crossfades were not all deleted");
            break;
        }
        action.undo();
    }
}
} // namespace

BENCHMARK (BM_DeleteSelectedCrossfades)
    ->Arg (1000)
    ->Arg (5000)
    ->UseManualTime()
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond);
