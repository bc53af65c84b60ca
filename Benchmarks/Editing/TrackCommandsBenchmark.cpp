#include "Editing/ClipGainWheelRangeOffsetDelegate.h"
#include "Editing/SelectionManager.h"
#include "Editing/TimeSelectionValueOffsetWheelController.h"
#include "Editing/TrackCommandManager.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/CreateTrackRequest.h"
#include "Model/Edit.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackLifecycleService.h"

#include "BenchmarkFiles.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// WheelPreviewStep: one wheel step of a running clip-gain session over 2,000 targets (20
// audio tracks of 100 clips, all under the time selection): each clip's envelope is moved
// from its baseline off the lock and stored under its track's clip lock, then each track
// is told once.
//
// SoloFolder: solo toggled on a folder holding 500 tracks (10 sub-folders of 50) among
// 1,000: propagation down the folder, the walk up its ancestors, the effective mute of
// every track and the undo records of the step. Counter undo_records: the actions the
// step recorded.

namespace
{
constexpr int64_t wheelClipLength = 4800;

std::shared_ptr<AudioFile> wheelSource()
{
    static const auto folder = benchsupport::makeTemporaryFolder ("brindlemoor-wheel-bench");
    static const auto file = [&]
    {
        const auto wav = folder.getChildFile ("mono.wav");
        return benchsupport::writeWav24 (wav, 1, 48000.0, wheelClipLength, benchsupport::noise (3, 0.5f))
                   ? AudioFile::get (wav)
                   : nullptr;
    }();
    return file;
}

std::shared_ptr<Track> makeTrack (Edit& edit, TrackType type, const juce::String& name, const juce::String& parentId)
{
    return edit.getTrackLifecycleService().createTrack ({type, name, parentId, {}});
}

void wheelPreviewStep (benchmark::State& state)
{
    const auto source = wheelSource();
    if (source == nullptr)
    {
        state.SkipWithError ("no source file");
        return;
    }

    Edit edit;
    const auto dir = edit.getTrackLifecycleService().ensureGroupFolderExists ("DIR");
    std::vector<juce::String> trackIds;
    for (int t = 0; t < 20; ++t)
    {
        auto track = std::dynamic_pointer_cast<AudioTrack> (makeTrack (edit, TrackType::Audio, "T", dir->getId()));
        std::vector<std::shared_ptr<AudioClip>> clips;
        for (int c = 0; c < 100; ++c)
        {
            auto clip = AudioClip::create (source, 0, c * wheelClipLength, (c + 1) * wheelClipLength);
            auto envelope = clip->getClipGainEnvelope();
            envelope.setPoints ({{c * wheelClipLength + 100, 0.5f}, {c * wheelClipLength + 2400, 0.9f},
                                 {c * wheelClipLength + 4000, 0.3f}});
            clip->setClipGainEnvelope (envelope);
            clips.push_back (std::move (clip));
        }
        track->replaceClips (std::move (clips));
        trackIds.push_back (track->getId());
    }

    SelectionManager selection (edit);
    selection.setSelection (trackIds);
    edit.getEditState().setSelectionRange (1000, 100 * wheelClipLength - 1000);

    ClipGainWheelRangeOffsetDelegate delegate (edit);
    TimeSelectionValueOffsetWheelController controller (edit, selection);
    controller.addDelegate (delegate);
    if (! controller.handleWheelDelta (0.1f)) // starts the session outside the timing
    {
        state.SkipWithError ("no session");
        return;
    }

    float delta = 0.1f;
    for (auto _ : state)
    {
        delta = -delta; // stays near the baseline, so no value clamps
        benchmark::DoNotOptimize (controller.handleWheelDelta (delta));
    }
    state.counters["targets"] = 2000;
    controller.commitActiveSession();
}

void soloFolder (benchmark::State& state)
{
    Edit edit;
    const auto dir = edit.getTrackLifecycleService().ensureGroupFolderExists ("DIR");
    const auto folder = makeTrack (edit, TrackType::Folder, "Stem", dir->getId());
    for (int f = 0; f < 10; ++f)
    {
        const auto sub = makeTrack (edit, TrackType::Folder, "Sub", folder->getId());
        for (int t = 0; t < 49; ++t)
            makeTrack (edit, TrackType::Audio, "T", sub->getId());
    }
    for (int t = 0; t < 490; ++t)
        makeTrack (edit, TrackType::Audio, "Other", dir->getId());

    TrackCommandManager manager (edit);
    int records = 0;
    for (auto _ : state)
    {
        manager.toggleSoloState (folder->getId());
        records = edit.getUndoManager().getNumActionsInCurrentTransaction();
    }
    state.counters["tracks"] = (double) edit.getTracks().size();
    state.counters["undo_records"] = records;
}
} // namespace

BENCHMARK (wheelPreviewStep)->Unit (benchmark::kMicrosecond);
BENCHMARK (soloFolder)->Unit (benchmark::kMicrosecond);
