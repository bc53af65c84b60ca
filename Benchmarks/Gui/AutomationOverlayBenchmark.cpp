/*
 * Builds a complete automation lane or a set of inspector binders, then repeats one call on it
 * inside a Google Benchmark loop while tallying heap allocations. The paint and hit-test runs
 * share one fixture, which fills an edit with points, sets the view and playhead, and owns the
 * overlay and curve editor; the run then picks the zoom before its loop. The binder run builds its
 * own edit, attaches the binders to real components, gives them their targets and ticks them once
 * before timing. All three runs read a global allocation counter before and after the measured
 * call, with counting switched on just for that call.
 */
#include "Gui/Components/Common/ui/CurveEditor.h"
#include "Gui/Components/Track/Automation/AutomationCurveAdapter.h"
#include "Gui/Components/Track/Automation/AutomationOverlay.h"
#include "Gui/Components/Track/Automation/IAutomationGestureInput.h"
#include "Gui/Panels/Inspector/InspectorMultiTargetParameterBinder.h"
#include "Gui/Panels/Inspector/InspectorMultiTargetSendBinder.h"
#include "Gui/Panels/Inspector/SendsComponent.h"
#include "Gui/Panels/Inspector/VolumeAndPan.h"

#include "Audio/Transport.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Editing/SelectionManager.h"
#include "Editing/ViewRangeMapper.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Send.h"
#include "Model/TrackContentTypeStore.h"

#include "AllocationCounting.h"
#include "Editing/EditingBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The automation overlay of one lane of 100,000 points, 1,000 px wide, with a preview layer
// of 100,000 points: its paint into a software image (the committed curve, then the red
// preview up to the playhead) and a hit test of a pointer move, showing all the points and
// then 1,000 of them. Goals: paint at most 4 ms, hit test at most 0.5 ms.
//
// And the inspector's binders ticking over 64 target tracks (volume, pan, width and 8 send
// slots): goal at most 1 ms per tick, no allocation after the first.
//
// Counters: allocs_per_iteration.

namespace
{
constexpr int laneWidth = 1000;
constexpr int laneHeight = 80;
constexpr int pointCount = 100000;
// The whole curve spans 100,000 * 480 = 48,000,000 samples. The 64-bit type makes each product
// with an int index 64-bit as well.
constexpr int64_t pointSpacing = 480; // samples between points

// The adapter's bounds callback captures this, so a lane has to stay at the address where it was
// constructed.
struct AutomationLane
{
    AutomationLane()
    {
        track = editingbench::addAudioTrack (edit, "Dialogue");
        id = ParameterId::fromTrackId (track->getId(), "cutoff");
        // Registered under the same track id and "cutoff" key that form id above. The generated
        // values stay inside the 0 to 1 range: 0.1 to 0.9 for the committed curve, 0.2 to 0.8 for
        // the preview.
        edit.registerTrackParameter (track->getId(), {"cutoff", "Cutoff", {0.0f, 1.0f}, 0.5f, false});

        std::vector<Automation::Point> points;
        for (int i = 0; i < pointCount; ++i)
            points.push_back ({i * pointSpacing, 0.5f + 0.4f * std::sin ((float) i * 0.013f)});
        edit.getAutomationManager().restoreCommittedPoints (id, points);
        std::vector<Automation::Point> preview;
        // The 7-sample shift keeps preview points off the committed positions, for example 487
        // beside 480, so the two layers never share a point time.
        for (int i = 0; i < pointCount; ++i)
            preview.push_back ({i * pointSpacing + 7, 0.5f + 0.3f * std::cos ((float) i * 0.011f)});
        edit.getAutomationManager().restorePreviewPoints (id, preview);

        auto& state = edit.getEditState();
        // Must equal the width that show() divides by, otherwise the number of points in view
        // would not be the number asked for.
        state.setViewWidthPixels ((float) laneWidth);
        state.setViewStartSampleF (0.0);
        state.setTrackSelectedDisplayMode (track->getId(), TrackContentTypeStore::automationDisplayModeId());
        state.setTrackSelectedAutomationParameterId (track->getId(), id);
        // Sample 24,000,000, the middle of the curve. With all points in view that is pixel 500,
        // so the preview covers half the lane; with 1,000 points the view ends at sample 480,000,
        // so the playhead lies beyond it and the preview can fill the width.
        edit.getTransport()->position.store (pointCount * pointSpacing / 2);

        overlay = std::make_unique<AutomationOverlay> (edit, selection, track->getId());
        overlay->setBounds (0, 0, laneWidth, laneHeight);
        host.setBounds (0, 0, laneWidth, laneHeight);
        adapter = std::make_unique<AutomationCurveAdapter> (edit, selection, track->getId(),
                                                            [this] { return host.getLocalBounds().toFloat(); });
        editor = std::make_unique<CurveEditor> (*adapter, AutomationOverlay::makePolicy(), CurveEditor::Callbacks {});
    }

    /** All points in view, or the first 1,000 of them. */
    void show (int points)
    {
        // For 100,000 points this gives 48,000 samples per pixel, or 100 points in each pixel
        // column; for 1,000 points it gives 480, one point per pixel.
        const auto samples = (double) points * (double) pointSpacing;
        edit.getEditState().setSamplesPerPixel (samples / laneWidth);
    }

    // Declaration order matters: members are destroyed in reverse, so the editor goes before the
    // adapter it refers to, and the adapter before the host its callback reads, with the edit
    // last.
    Edit edit;
    SelectionManager selection {edit};
    std::shared_ptr<AudioTrack> track;
    ParameterId id;
    std::unique_ptr<AutomationOverlay> overlay;
    juce::Component host;
    std::unique_ptr<AutomationCurveAdapter> adapter;
    std::unique_ptr<CurveEditor> editor;
};

void runOverlayPaint (benchmark::State& state)
{
    AutomationLane lane;
    lane.show ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, laneWidth, laneHeight, true, juce::SoftwareImageType());
    int64_t allocations = 0;
    for (auto _ : state)
    {
        // A new context per iteration carries no drawing state over, but the image is not cleared
        // between paints. Its construction is timed, yet not counted as allocations.
        juce::Graphics g (image);
        const auto before = benchsupport::allocationCount.load();
        benchsupport::countAllocations = true;
        lane.overlay->paintEntireComponent (g, false);
        benchsupport::countAllocations = false;
        allocations += benchsupport::allocationCount.load() - before;
    }
    state.counters["allocs_per_iteration"] = benchmark::Counter ((double) allocations / (double) state.iterations());
}
BENCHMARK (runOverlayPaint)->Name ("BM_AutomationOverlayPaint100kPoints")->Arg (pointCount)->Arg (1000)->Unit (benchmark::kMillisecond);

void runHitTest (benchmark::State& state)
{
    AutomationLane lane;
    lane.show ((int) state.range (0));
    int i = 0;
    int64_t allocations = 0;
    for (auto _ : state)
    {
        // 37 shares no factor with 1,000, so x visits every pixel column before repeating. y stays
        // within 10 to 69, inside the 80-pixel lane; i = 30 gives x = 110 and y = 40.
        const auto x = (i * 37) % laneWidth;
        const auto y = 10 + (i * 13) % 60;
        ++i;
        const auto before = benchsupport::allocationCount.load();
        benchsupport::countAllocations = true;
        // Made inside the counted region, so the cost of building the mapper is part of each hit
        // test.
        const auto mapper = ViewRangeMapper::fromComponent (lane.edit, lane.host);
        benchmark::DoNotOptimize (lane.editor->hitTest (x, y, mapper, false));
        benchsupport::countAllocations = false;
        allocations += benchsupport::allocationCount.load() - before;
    }
    state.counters["allocs_per_iteration"] = benchmark::Counter ((double) allocations / (double) state.iterations());
}
BENCHMARK (runHitTest)->Name ("BM_AutomationOverlayHitTest100kPoints")->Arg (pointCount)->Arg (1000)->Unit (benchmark::kMillisecond);

//==============================================================================
struct NullGestureInput : IAutomationGestureInput
{
    // The binders need a gesture input to be constructed; these empty bodies drop whatever gesture
    // reaches it.
    void beginGesture (const ParameterId&, float) override {}
    void updateGesture (const ParameterId&, float) override {}
    void endGesture (const ParameterId&, float) override {}
};

void BM_InspectorBinderTick64Targets (benchmark::State& state)
{
    Edit edit;
    std::vector<juce::String> ids;
    std::vector<std::shared_ptr<AudioTrack>> destinations;
    // The buses come first because every target track sends to all eight of them, giving 64 * 8 =
    // 512 sends, each with its own registered volume parameter.
    for (int d = 0; d < 8; ++d)
        destinations.push_back (editingbench::addAudioTrack (edit, "Bus " + juce::String (d)));
    for (int t = 0; t < 64; ++t)
    {
        auto track = editingbench::addAudioTrack (edit, "Track " + juce::String (t));
        for (const auto& destination : destinations)
        {
            track->addSend (Send::create (destination, {}));
            edit.registerTrackSendVolumeParameter (track->getId(), destination->getId(), destination->getName());
        }
        ids.push_back (track->getId());
    }

    // The input and both components are declared before the binders that use them, so they outlive
    // them.
    NullGestureInput input;
    VolumeAndPan volumeAndPan;
    SendsComponent sends;
    volumeAndPan.setBounds (0, 0, 300, 220);
    sends.setBounds (0, 0, 300, 288);
    InspectorMultiTargetParameterBinder parameters (edit, input);
    InspectorMultiTargetSendBinder sendBinder (edit, input);
    parameters.attach (volumeAndPan);
    sendBinder.attach (sends);
    parameters.setTargetScope ({ids, false});
    sendBinder.setTargetScope ({ids, false});
    // One untimed tick of each binder after attaching and scoping keeps first-tick work out of the
    // loop, where nothing changes the edit between ticks.
    parameters.tick();
    sendBinder.tick();

    int64_t allocations = 0;
    for (auto _ : state)
    {
        const auto before = benchsupport::allocationCount.load();
        benchsupport::countAllocations = true;
        parameters.tick();
        sendBinder.tick();
        benchsupport::countAllocations = false;
        allocations += benchsupport::allocationCount.load() - before;
    }
    state.counters["allocs_per_iteration"] = benchmark::Counter ((double) allocations / (double) state.iterations());
    // Reported so that a run whose binder made no rows shows up in the results.
    state.counters["send_rows"] = (double) sendBinder.getRows().size();
}
BENCHMARK (BM_InspectorBinderTick64Targets)->Unit (benchmark::kMillisecond);
} // namespace
