#include "Editing/ClipCreationActions.h"
#include "Editing/TimelineClipboardBuilder.h"
#include "Editing/TimelineClipboardPastePlanner.h"
#include "Model/AudioClip.h"

#include "EditingBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

// Copy and paste of the time selection at post-session sizes: 1,000 clips copied from 8
// tracks (125 each) and pasted onto 8 tracks holding 2,000 clips each, at a cursor that
// cuts into the clips there. Per iteration: build the payload, plan the destinations, the
// first perform of the paste action (paste plus the before and after snapshots of the 8
// destination tracks), then undo and redo. Counters: build_ms, perform_ms, undo_ms,
// redo_ms and clips_after (clips on the destinations after the paste).

namespace clipboardbench
{
constexpr int64_t clipLength = 10000;
constexpr int trackCount = 8;
constexpr int copiedPerTrack = 125;
constexpr int destinationClips = 2000;

/** Clips end to end from 0, each with both fades and four gain points. */
void fill (AudioTrack& track, int clipCount)
{
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i < clipCount; ++i)
    {
        const auto start = (int64_t) i * clipLength;
        auto clip = AudioClip::create (editingbench::ActionMedia::get().getFile(), 1000, start, start + clipLength);
        clip->setAudioFileId ("6f1d0c1e-5a4b-4c7d-9e8f-0a1b2c3d4e5f");
        clip->setFadeInLength (300, FadeCurveType::ExponentialIn, 3.0f);
        clip->setFadeOutLength (300, FadeCurveType::ExponentialOut, 3.0f);
        ClipGainEnvelope envelope;
        envelope.setInternalPoints ({{0, 0.7f}, {2000, 0.6f}, {6000, 0.8f}, {clipLength - 1, 0.7f}});
        clip->setClipGainEnvelope (envelope);
        clips.push_back (std::move (clip));
    }
    track.replaceClips (std::move (clips));
}

void CopyPasteThousandClips (benchmark::State& state)
{
    Edit edit;
    std::vector<juce::String> sources, destinations;
    std::vector<std::shared_ptr<AudioTrack>> destinationTracks;
    for (int t = 0; t < trackCount; ++t)
    {
        auto track = editingbench::addAudioTrack (edit, "S" + juce::String (t));
        fill (*track, copiedPerTrack);
        sources.push_back (track->getId());
    }
    for (int t = 0; t < trackCount; ++t)
    {
        auto track = editingbench::addAudioTrack (edit, "D" + juce::String (t));
        fill (*track, destinationClips);
        destinations.push_back (track->getId());
        destinationTracks.push_back (track);
    }

    const TimelineClipboardRange range {0, copiedPerTrack * clipLength, sources};
    const auto pastePosition = 500 * clipLength + 4321;

    double buildMs = 0.0, performMs = 0.0, undoMs = 0.0, redoMs = 0.0;
    size_t clipsAfter = 0;
    for (auto _ : state)
    {
        auto started = std::chrono::steady_clock::now();
        auto payload = TimelineClipboardBuilder().build (edit, range, sources);
        const auto targets =
            payload.has_value()
                ? TimelineClipboardPastePlanner().resolveDestinationTrackIds (edit, *payload, {destinations[0]})
                : std::vector<juce::String>();
        const auto build = editingbench::millisecondsSince (started);
        if (! payload.has_value() || targets != destinations)
        {
            state.SkipWithError ("the payload or its destinations could not be made");
            break;
        }

        PasteTimelineClipboardAction action (edit, targets, std::move (*payload), pastePosition);
        started = std::chrono::steady_clock::now();
        const bool performed = action.perform();
        const auto perform = editingbench::millisecondsSince (started);

        clipsAfter = 0;
        for (const auto& track : destinationTracks)
            clipsAfter += track->getClips().size();

        started = std::chrono::steady_clock::now();
        action.undo();
        const auto undo = editingbench::millisecondsSince (started);
        started = std::chrono::steady_clock::now();
        action.perform();
        const auto redo = editingbench::millisecondsSince (started);
        action.undo(); // back to the start for the next iteration

        if (! performed)
            state.SkipWithError ("the paste changed nothing");
        buildMs += build;
        performMs += perform;
        undoMs += undo;
        redoMs += redo;
        state.SetIterationTime ((build + perform + undo + redo) / 1000.0);
    }

    const auto n = (double) state.iterations();
    state.counters["build_ms"] = buildMs / n;
    state.counters["perform_ms"] = performMs / n;
    state.counters["undo_ms"] = undoMs / n;
    state.counters["redo_ms"] = redoMs / n;
    state.counters["clips_after"] = (double) clipsAfter;
}
BENCHMARK (CopyPasteThousandClips)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace clipboardbench
