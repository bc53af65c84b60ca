#include "Gui/Components/Common/ui/CurveEditorPreviewStore.h"
#include "Gui/Components/Track/ClipSelectionFromRangeResolver.h"
#include "Gui/Components/Track/TrackContent.h"
#include "Gui/Components/Track/TrackContentSelectionDispatchController.h"
#include "Gui/Components/Track/TrackSelectionOverlay.h"

#include "Editing/ClipSelectionManager.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackGroupFolder.h"

#include "AllocationCounting.h"
#include "Editing/EditingBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

// One step of a time-range drag across 20 selected tracks: the pointer moves the range end
// by one clip, the selection manager notifies, the time selection overlay resolves the clip
// selection change (ClipSelectionFromRangeResolver), applies it (applySelectionDelta), the
// dispatch controller writes its line (to a logger that drops it) and hands each lane its
// share, which the lane applies to its clip views. Every track has its lane with one view
// per clip, all listening as in the panel. The range covers about half of each track's
// clips, so each step adds or removes one clip on each of the 20 tracks while about
// 20 x 250 stay selected.
// Goal: at most 4 ms for 500 clips per track, growing with the clips of the selected
// tracks only: tracks outside the selection, however full, add next to nothing.
//
// Arguments: clips per track, unselected tracks of 500 clips below the selected ones, lanes
// (0: no lanes, to tell the selection's share from the lanes').
// Counters: selected (clip entries selected during the drag), tracks (selected tracks),
// allocs_per_step.

namespace
{
constexpr int selectedTrackCount = 20;
constexpr int laneWidth = 1000;
constexpr int laneHeight = 80;
constexpr int64_t clipPitch = 1000; // 800 samples of clip, 200 of gap
constexpr int64_t clipLength = 800;

/** Drops every line: the benchmark measures the line's making, not a terminal. */
struct DroppingLogger : juce::Logger
{
    void logMessage (const juce::String&) override { ++lines; }
    int64_t lines = 0;
};

/** An edit of selected-to-be tracks and other tracks in one folder, the selection managers
    wired as the main window wires them, the overlay and the dispatch controller listening. */
struct DragSession
{
    DragSession (int clipsPerTrack, int otherTracks, bool withLanes = true)
    {
        for (int t = 0; t < selectedTrackCount + otherTracks; ++t)
        {
            auto track = editingbench::addAudioTrack (edit, "T" + juce::String (t));
            if (t == 0)
                firstTrack = track;
            if (t == selectedTrackCount - 1)
                lastSelectedTrack = track;
            const auto count = t < selectedTrackCount ? clipsPerTrack : 500;
            std::vector<std::shared_ptr<AudioClip>> clips;
            for (int c = 0; c < count; ++c)
                clips.push_back (AudioClip::create (nullptr, 0, c * clipPitch, c * clipPitch + clipLength));
            track->replaceClips (std::move (clips));
        }
        for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
            track->setHeight ((float) laneHeight);

        // The whole timeline of a selected track over the lane's width, stored as is (the
        // edit state's setter would snap the zoom to a power of two).
        samplesPerPixel = (double) (clipsPerTrack * clipPitch) / laneWidth;
        auto& state = edit.getEditState();
        state.setViewWidthPixels ((float) laneWidth);
        state.getRoot().getChildWithName ("VIEW").setProperty ("samplesPerPixel", samplesPerPixel, nullptr);

        selection.setCursorController (&cursor);

        // The lanes stacked as the panel stacks them, the overlay in front.
        const auto& visible = edit.getTrackDisplayController().getVisibleTracksInOrder();
        panel.setBounds (0, 0, laneWidth, laneHeight * (int) visible.size());
        int y = 0;
        if (withLanes)
        {
            for (const auto& track : visible)
            {
                auto lane = std::make_unique<TrackContent> (edit, selection, clipSelection, store, track);
                lane->setBounds (0, y, laneWidth, laneHeight);
                panel.addAndMakeVisible (*lane);
                lane->updateLayout();
                lanes[track->getId()] = std::move (lane);
                y += laneHeight;
            }
        }
        overlay = std::make_unique<TrackSelectionOverlay> (edit, selection, clipSelection);
        overlay->setBounds (panel.getLocalBounds());
        panel.addAndMakeVisible (*overlay);
        dispatch = std::make_unique<TrackContentSelectionDispatchController> (
            clipSelection,
            [this] (const juce::String& trackId, const TrackClipSelectionDelta& piece)
            {
                dispatched += (int64_t) (piece.addedClips.size() + piece.removedClips.size());
                if (const auto lane = lanes.find (trackId); lane != lanes.end())
                    lane->second->applyClipSelectionDelta (piece);
            });

        // Press on the first track at sample 0, drag to the 20th, half way.
        const auto ids = edit.getTrackDisplayController().getVisibleTrackIdsInOrder();
        const auto rowOf = [&ids] (const std::shared_ptr<Track>& track)
        { return (int) (std::find (ids.begin(), ids.end(), track->getId()) - ids.begin()); };
        firstRow = rowOf (firstTrack);
        lastRow = rowOf (lastSelectedTrack);
        selection.pointerDown (at (0.0f, firstRow));
        selection.pointerDrag (at (xOfSample (halfWay (clipsPerTrack)), lastRow));
    }

    /** The range end lands in the gap after clip n: n + 1 clips covered. */
    static int64_t halfWay (int clipsPerTrack) { return (clipsPerTrack / 2) * clipPitch + clipLength + 100; }

    float xOfSample (int64_t sample) const { return (float) ((double) sample / samplesPerPixel); }

    /** A pointer event on the row of the display order. */
    static SelectionPointerEvent at (float x, int row)
    {
        SelectionPointerEvent event;
        event.x = x;
        event.y = (float) (row * laneHeight + laneHeight / 2);
        event.componentWidth = laneWidth;
        return event;
    }

    /** What the overlay's drag handler does, but for the pointer cursor. */
    void dragTo (int64_t sample)
    {
        selection.pointerDrag (at (xOfSample (sample), lastRow));
        overlay->updateClipSelectionFromCurrentRange();
    }

    Edit edit;
    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
    ClipSelectionManager clipSelection {edit};
    CurveEditorPreviewStore store;
    juce::Component panel;
    std::map<juce::String, std::unique_ptr<TrackContent>> lanes;
    std::unique_ptr<TrackSelectionOverlay> overlay;
    std::unique_ptr<TrackContentSelectionDispatchController> dispatch;
    std::shared_ptr<Track> firstTrack, lastSelectedTrack;
    int firstRow = 0, lastRow = 0;
    double samplesPerPixel = 1.0;
    int64_t dispatched = 0;
};

void BM_TimeSelectionDragStep (benchmark::State& state)
{
    const auto clipsPerTrack = (int) state.range (0);
    DroppingLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    {
        DragSession session (clipsPerTrack, (int) state.range (1), state.range (2) != 0);
        const auto base = DragSession::halfWay (clipsPerTrack);
        int64_t allocations = 0;
        int step = 0;
        for (auto _ : state)
        {
            // Back and forth over one clip: every step adds or removes it on each track.
            const auto before = benchsupport::allocationCount.load();
            benchsupport::countAllocations = true;
            session.dragTo (base + ((++step & 1) != 0 ? clipPitch : 0));
            benchsupport::countAllocations = false;
            allocations += benchsupport::allocationCount.load() - before;
        }
        state.counters["selected"] = (double) session.clipSelection.getSelectedClipEntries().size();
        state.counters["tracks"] = (double) session.selection.getSelectedTrackIds().size();
        state.counters["allocs_per_step"] =
            benchmark::Counter ((double) allocations / (double) std::max<int64_t> (1, state.iterations()));
        if (session.dispatched == 0 || logger.lines == 0)
            state.SkipWithError ("the drag changed no clip selection");
    }
    juce::Logger::setCurrentLogger (nullptr);
}
BENCHMARK (BM_TimeSelectionDragStep)
    ->ArgNames ({"clips", "otherTracks", "lanes"})
    ->Args ({125, 0, 1})
    ->Args ({250, 0, 1})
    ->Args ({500, 0, 1})
    ->Args ({1000, 0, 1})
    ->Args ({500, 100, 1})
    ->Args ({500, 0, 0})
    ->Unit (benchmark::kMillisecond);

/** The resolver's share of a step: the same change resolved without applying it. */
void BM_TimeSelectionDragResolveOnly (benchmark::State& state)
{
    const auto clipsPerTrack = (int) state.range (0);
    DroppingLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    {
        DragSession session (clipsPerTrack, 0);
        const auto base = DragSession::halfWay (clipsPerTrack);
        ClipSelectionFromRangeResolver::ResolveSelectionDeltaRequest request;
        request.previousRange = session.edit.getEditState().getSelectionRange();
        request.currentRange = SelectionRange {request.previousRange->start, base + clipPitch};
        request.previousTrackIds = session.selection.getSelectedTrackIds();
        request.currentTrackIds = request.previousTrackIds;
        request.selectedClipEntries = session.clipSelection.getSelectedClipEntries();
        for (auto _ : state)
            benchmark::DoNotOptimize (ClipSelectionFromRangeResolver::resolveSelectionDelta (session.edit, request));
    }
    juce::Logger::setCurrentLogger (nullptr);
}
BENCHMARK (BM_TimeSelectionDragResolveOnly)->Arg (500)->Unit (benchmark::kMillisecond);
} // namespace
