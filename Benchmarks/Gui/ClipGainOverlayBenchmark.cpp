#include "Gui/Components/Common/ui/CurveEditor.h"
#include "Gui/Components/Common/ui/CurveEditorPreviewStore.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/AudioClip/ClipGainCurveAdapter.h"
#include "Gui/Components/Track/AudioClip/ClipGainOverlay.h"

#include "Editing/ViewRangeMapper.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/TrackGroupFolder.h"

#include "AllocationCounting.h"
#include "Editing/EditingBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The clip gain overlay's work for one pointer move over a lane of 20 clips with 100 gain
// points each (2,000 px, one point per pixel): the editor's hover update and its paint into
// a software image, as the overlay's controller runs them, with a fresh view mapping for
// each event. The editor asks the adapter for every series at every event, so both build
// all 20 series (2,000 points) again. Goal: at most 1 ms per move. The hover update and the
// paint are also measured apart, and the adapter's series alone.
//
// Counters: allocs_per_move, the allocations of what one move measures.

namespace
{
constexpr int clipCount = 20;
constexpr int pointsPerClip = 100;
constexpr int laneWidth = 2000;
constexpr int laneHeight = 80;
constexpr double samplesPerPixel = 512.0;
constexpr int64_t clipLength = (int64_t) (laneWidth / clipCount * samplesPerPixel);

/** One audio track of 20 adjacent clips with their views laid out over a 2,000 px lane,
    clip gain shown, and the overlay's editor over them. */
struct GainLane
{
    GainLane()
    {
        track = editingbench::addAudioTrack (edit, "Dialogue");

        auto& state = edit.getEditState();
        state.setViewWidthPixels ((float) laneWidth);
        state.setViewStartSampleF (0.0);
        state.setSamplesPerPixel (samplesPerPixel);
        state.setTrackClipGainVisibility (track->getId(), true);

        std::vector<std::shared_ptr<AudioClip>> clips;
        for (int c = 0; c < clipCount; ++c)
        {
            const auto start = c * clipLength;
            auto clip = AudioClip::create (nullptr, 0, start, start + clipLength);
            ClipGainEnvelope envelope;
            envelope.setClipStartSample (start);
            std::vector<ClipGainPoint> points;
            for (int p = 0; p < pointsPerClip; ++p)
                points.push_back ({start + p * (clipLength - 1) / (pointsPerClip - 1),
                                   0.5f + 0.3f * std::sin ((float) (c * pointsPerClip + p) * 0.37f)});
            envelope.setPoints (points);
            clip->setClipGainEnvelope (envelope);
            clips.push_back (clip);

            auto view = std::make_unique<AudioClipComponent> (clip, juce::Colour (0xff00bfff));
            view->setBounds (c * (laneWidth / clipCount), 0, laneWidth / clipCount, laneHeight);
            view->setViewRange (0, (int64_t) (laneWidth * samplesPerPixel));
            views.push_back (std::move (view));
        }
        track->replaceClips (clips);
        host.setBounds (0, 0, laneWidth, laneHeight);

        adapter = std::make_unique<ClipGainCurveAdapter> (
            edit, store, track->getId(), [this] { return host.getLocalBounds().toFloat(); }, views);
        editor = std::make_unique<CurveEditor> (*adapter, ClipGainOverlay::makePolicy(),
                                                CurveEditor::Callbacks {{}, [this] { ++repaints; }});
    }

    Edit edit;
    std::shared_ptr<AudioTrack> track;
    std::vector<std::unique_ptr<AudioClipComponent>> views;
    juce::Component host;
    CurveEditorPreviewStore store;
    std::unique_ptr<ClipGainCurveAdapter> adapter;
    int repaints = 0;
    std::unique_ptr<CurveEditor> editor;
};

/** Pointer positions along the curves, spread over the lane, so that moves land on points,
    on segments and between them. */
juce::Point<float> pointerAt (int i)
{
    const auto x = (float) ((i * 37) % laneWidth) + 0.25f;
    const auto y = 20.0f + (float) ((i * 13) % 50);
    return {x, y};
}

enum class Work
{
    hoverAndPaint,
    hoverOnly,
    paintOnly,
    paintWithoutMarkers,
    paintEveryCurveChanged
};

void runPointerMoves (benchmark::State& state, bool commandHeld, Work work)
{
    GainLane lane;
    auto style = ClipGainOverlay::makeStyle();
    if (work == Work::paintWithoutMarkers)
        style.pointRadius = 0.0f;
    juce::Image image (juce::Image::ARGB, laneWidth, laneHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    int64_t allocations = 0;
    int i = 0;
    for (auto _ : state)
    {
        const auto position = pointerAt (i++);
        const auto before = benchsupport::allocationCount.load();
        benchsupport::countAllocations = true;
        // What the overlay's controller does for a mouse move and the repaint it asks for.
        if (work != Work::paintOnly)
        {
            const auto mapper = ViewRangeMapper::fromComponent (lane.edit, lane.host);
            lane.editor->mouseMove (position, commandHeld, mapper);
        }
        if (work == Work::paintEveryCurveChanged)
        {
            // The view moves by a sample at every paint: no curve looks as at any recent paint.
            const auto mapper = ViewRangeMapper::fromValues ((double) (i % 1000), samplesPerPixel, (float) laneWidth);
            lane.editor->paint (g, mapper, style, position);
        }
        else if (work != Work::hoverOnly)
        {
            const auto mapper = ViewRangeMapper::fromComponent (lane.edit, lane.host);
            lane.editor->paint (g, mapper, style, position);
        }
        benchsupport::countAllocations = false;
        allocations += benchsupport::allocationCount.load() - before;
    }
    state.counters["allocs_per_move"] = benchmark::Counter ((double) allocations / (double) state.iterations());
    benchmark::DoNotOptimize (lane.repaints);
}

void BM_ClipGainHoverAndPaint20Clips100Points (benchmark::State& state)
{
    runPointerMoves (state, false, Work::hoverAndPaint);
}
BENCHMARK (BM_ClipGainHoverAndPaint20Clips100Points)->Unit (benchmark::kMicrosecond);

/** The two halves of a move apart: where the time goes. */
void BM_ClipGainHoverOnly20Clips100Points (benchmark::State& state)
{
    runPointerMoves (state, false, Work::hoverOnly);
}
BENCHMARK (BM_ClipGainHoverOnly20Clips100Points)->Unit (benchmark::kMicrosecond);

void BM_ClipGainPaintOnly20Clips100Points (benchmark::State& state)
{
    runPointerMoves (state, false, Work::paintOnly);
}
BENCHMARK (BM_ClipGainPaintOnly20Clips100Points)->Unit (benchmark::kMicrosecond);

/** The paint with the 2,000 point markers left out: the curves' share. */
void BM_ClipGainPaintWithoutMarkers20Clips100Points (benchmark::State& state)
{
    runPointerMoves (state, false, Work::paintWithoutMarkers);
}
BENCHMARK (BM_ClipGainPaintWithoutMarkers20Clips100Points)->Unit (benchmark::kMicrosecond);

/** The paint when every curve differs from the last paint (a scroll, an edit of each): the
    curves are drawn afresh rather than drawn again from what was kept. */
void BM_ClipGainPaintEveryCurveChanged20Clips100Points (benchmark::State& state)
{
    runPointerMoves (state, false, Work::paintEveryCurveChanged);
}
BENCHMARK (BM_ClipGainPaintEveryCurveChanged20Clips100Points)->Unit (benchmark::kMicrosecond);

/** Command held: the insertion candidate is searched too, with the wider tolerance. */
void BM_ClipGainHoverAndPaint20Clips100PointsCommandHeld (benchmark::State& state)
{
    runPointerMoves (state, true, Work::hoverAndPaint);
}
BENCHMARK (BM_ClipGainHoverAndPaint20Clips100PointsCommandHeld)->Unit (benchmark::kMicrosecond);

/** The adapter's part alone: building the 20 series once. */
void BM_ClipGainVisibleSeries20Clips100Points (benchmark::State& state)
{
    GainLane lane;
    for (auto _ : state)
        benchmark::DoNotOptimize (lane.adapter->getVisibleSeries());
}
BENCHMARK (BM_ClipGainVisibleSeries20Clips100Points)->Unit (benchmark::kMicrosecond);
} // namespace
