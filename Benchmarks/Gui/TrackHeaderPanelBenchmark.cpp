#include "Gui/Components/Track/TrackHeader/TrackHeader.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderReorder.h"

#include "Audio/MeteringProvider.h"
#include "Audio/Transport.h"
#include "Debug/DebugHotspotPaintTracker.h"
#include "Debug/HotspotPaint.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Editing/TrackCommandManager.h"
#include "Gui/Components/Track/PlaybackUiRefreshController.h"
#include "Model/AudioTrack.h"
#include "Model/CreateTrackRequest.h"
#include "Model/Edit.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackHierarchyController.h"
#include "Model/TrackLifecycleService.h"

#include "AllocationCounting.h"

#include <benchmark/benchmark.h>

#include <map>
#include <set>

// The track header column over a generated edit: N audio tracks in the group folder "DIR",
// the first half of them inside a folder "Half" (for the collapse), every track 80 px high.
// Goals: a meter tick with 500 headers at most 1 ms without allocation, repainting only the
// meters whose value changed; one edit-state property change (a cursor move) with 500
// headers listening at most 0.2 ms; the relayout after collapsing a folder of 250 tracks
// among 500 at most 16 ms; painting a column of 40 visible headers at most 4 ms; one
// reorder preview update with 500 tracks at most 1 ms.
//
// Counters: allocs_per_tick, meter_repaints_per_tick and repainted_px_per_tick (areas the
// headers asked the column to repaint, summed), headers. Run with DEBUG_HOTSPOT_PAINT=1, the
// meter tick also paints what each of 30 more ticks asked to repaint, through the paint
// probes into the hot-spot tracker: hotspot_cells_per_tick and hotspot_px_per_tick (the
// tracker's 16 px cells painted per tick) and hotspot_cells_outside_changed_meters, which
// must be 0 (the benchmark reports an error otherwise). The paint goal is measured without
// the switch: with it, every probed paint also records into the tracker.

namespace
{
/** Steady levels for every track; the first `moving` tracks alternate between two. */
class BenchMeteringProvider : public MeteringProvider
{
public:
    MeteringLevelSnapshot getTrackSnapshot (const juce::String& trackId, MeteringTapPoint) const override
    {
        const auto it = levels.find (trackId);
        if (it == levels.end())
            return {};
        auto s = it->second.first;
        if (it->second.second && (tick & 1) != 0)
            s.peak[0] *= 0.5f;
        return s;
    }

    std::map<juce::String, std::pair<MeteringLevelSnapshot, bool>> levels;
    int tick = 0;
};

/** Sums what the column is asked to repaint and stops it there (no peer to paint). */
class RepaintTally : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return count (area); }
    bool invalidate (const juce::Rectangle<int>& r) override { return count (r); }
    void releaseResources() override {}

    bool count (juce::Rectangle<int> r)
    {
        ++repaints;
        pixels += (int64_t) r.getWidth() * r.getHeight();
        if (keepAreas)
            areas.push_back (r);
        return false;
    }

    juce::Rectangle<int> area; ///< the owner's bounds, for a repaint of all of it
    int64_t repaints = 0;
    int64_t pixels = 0;
    bool keepAreas = false;
    std::vector<juce::Rectangle<int>> areas;
};

struct Column
{
    explicit Column (int trackCount, int moving = 0)
    {
        auto& lifecycle = edit.getTrackLifecycleService();
        const auto dir = lifecycle.ensureGroupFolderExists ("DIR");
        CreateTrackRequest folderRequest;
        folderRequest.type = TrackType::Folder;
        folderRequest.name = "Half";
        folderRequest.parentFolderId = dir->getId();
        half = lifecycle.createTrack (folderRequest);
        for (int t = 0; t < trackCount; ++t)
        {
            CreateTrackRequest request;
            request.type = TrackType::Audio;
            request.name = "Track " + juce::String (t);
            request.parentFolderId = t < trackCount / 2 ? half->getId() : dir->getId();
            tracks.push_back (lifecycle.createTrack (request));
            MeteringLevelSnapshot s;
            s.channelCount = 2;
            s.peak[0] = s.peak[1] = 0.5f;
            provider.levels[tracks.back()->getId()] = {s, t < moving};
        }
        selection.setCursorController (&cursor);
        panel = std::make_unique<TrackHeaderPanel> (edit, selection, commands, &provider, refresh);
        panel->setShowsEmbeddedRulerTitle (false);
        panel->setBounds (0, 0, 240, (trackCount + 4) * 80);
        panel->setVisible (true);
    }

    ~Column() { panel.reset(); }

    Edit edit;
    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
    TrackCommandManager commands {edit};
    PlaybackUiRefreshController refresh {edit.getEditState(), 30, false, nullptr};
    BenchMeteringProvider provider;
    std::shared_ptr<Track> half;
    std::vector<std::shared_ptr<Track>> tracks;
    std::unique_ptr<TrackHeaderPanel> panel;
};

/** Paints what `ticks` more meter ticks ask to repaint, as the window would, so that the
    paint probes record it in the hot-spot tracker; counts the tracker's cells per tick and
    those outside the meters of the first `moving` tracks (the only levels that change). */
void countHotspotPaints (benchmark::State& state, Column& column, RepaintTally& tally, int moving, int ticks)
{
    std::set<DebugHotspotPaintTracker::CellKey> changedMeterCells;
    for (int t = 0; t < moving; ++t)
    {
        auto& meter = column.panel->getHeaders().at (column.tracks[(size_t) t]->getId())->getLevelMeter();
        for (const auto& cell :
             DebugHotspotPaintTracker::collectCoveredCells (column.panel->getLocalArea (&meter, meter.getLocalBounds())))
            changedMeterCells.insert (cell);
    }

    auto& tracker = DebugHotspotPaintTracker::get();
    tracker.flush (false); // what earlier benchmarks painted
    tally.keepAreas = true;
    int64_t cells = 0;
    int64_t outside = 0;
    for (int i = 0; i < ticks; ++i)
    {
        tally.areas.clear();
        ++column.provider.tick;
        column.panel->getMeterController().playbackUiRefreshTick (1.0f / 30.0f);
        for (const auto& area : tally.areas)
        {
            juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
            juce::Graphics g (image);
            g.setOrigin (-area.getPosition());
            column.panel->paintEntireComponent (g, false);
        }
        for (const auto& cell : tracker.flush (false).cells)
        {
            ++cells;
            const auto key = DebugHotspotPaintTracker::CellKey {cell.bounds.getX() / DebugHotspotPaintTracker::cellSize,
                                                                cell.bounds.getY() / DebugHotspotPaintTracker::cellSize};
            outside += changedMeterCells.count (key) == 0 ? 1 : 0;
        }
    }
    tally.keepAreas = false;
    const auto cellArea = DebugHotspotPaintTracker::cellSize * DebugHotspotPaintTracker::cellSize;
    state.counters["hotspot_cells_per_tick"] = (double) cells / ticks;
    state.counters["hotspot_px_per_tick"] = (double) (cells * cellArea) / ticks;
    state.counters["hotspot_cells_outside_changed_meters"] = (double) outside;
    if (cells == 0)
        state.SkipWithError ("the hot-spot tracker recorded no paint");
    else if (outside > 0)
        state.SkipWithError ("a header whose level did not change was repainted");
}

void BM_TrackHeaderMeterTick (benchmark::State& state)
{
    const auto headers = (int) state.range (0);
    constexpr int movingMeters = 10;
    Column column (headers, movingMeters);
    column.edit.getTransport()->playing.store (true);
    auto* tally = new RepaintTally(); // owned by the panel
    tally->area = column.panel->getLocalBounds();
    tally->areas.reserve (1024);
    column.panel->setCachedComponentImage (tally);
    for (int i = 0; i < 90; ++i) // three seconds: holds and releases settle on the steady levels
    {
        ++column.provider.tick;
        column.panel->getMeterController().playbackUiRefreshTick (1.0f / 30.0f);
    }
    tally->repaints = tally->pixels = 0;
    int64_t allocations = 0;
    for (auto _ : state)
    {
        ++column.provider.tick;
        const auto before = benchsupport::allocationCount.load();
        benchsupport::countAllocations = true;
        column.panel->getMeterController().playbackUiRefreshTick (1.0f / 30.0f);
        benchsupport::countAllocations = false;
        allocations += benchsupport::allocationCount.load() - before;
    }
    const auto iterations = (double) state.iterations();
    state.counters["headers"] = (double) column.panel->getHeaders().size();
    state.counters["allocs_per_tick"] = (double) allocations / iterations;
    state.counters["meter_repaints_per_tick"] = (double) tally->repaints / iterations;
    state.counters["repainted_px_per_tick"] = (double) tally->pixels / iterations;
    if (debug::hotspotPaint::isAreaEnabled())
        countHotspotPaints (state, column, *tally, movingMeters, 30);
    else
        state.SetLabel ("DEBUG_HOTSPOT_PAINT=1 adds the hot-spot counters");
    column.panel->setCachedComponentImage (nullptr);
}
BENCHMARK (BM_TrackHeaderMeterTick)->Arg (50)->Arg (200)->Arg (500)->Unit (benchmark::kMicrosecond);

void BM_TrackHeaderCursorMove500Headers (benchmark::State& state)
{
    Column column (500);
    int64_t sample = 0;
    for (auto _ : state)
    {
        sample = (sample + 4800) % 4800000;
        column.edit.getEditState().setCursorSample (sample);
    }
    state.counters["headers"] = (double) column.panel->getHeaders().size();
}
BENCHMARK (BM_TrackHeaderCursorMove500Headers)->Unit (benchmark::kMicrosecond);

void BM_TrackHeaderCollapse250Of500 (benchmark::State& state)
{
    Column column (500);
    auto& hierarchy = column.edit.getTrackHierarchyController();
    for (auto _ : state)
    {
        hierarchy.toggleFolderCollapsed (column.half->getId()); // collapse: 250 headers go
        state.PauseTiming();
        hierarchy.toggleFolderCollapsed (column.half->getId());
        state.ResumeTiming();
    }
    state.counters["headers"] = (double) column.panel->getHeaders().size();
}
BENCHMARK (BM_TrackHeaderCollapse250Of500)->Unit (benchmark::kMillisecond);

void BM_TrackHeaderExpand250Of500 (benchmark::State& state)
{
    Column column (500);
    auto& hierarchy = column.edit.getTrackHierarchyController();
    for (auto _ : state)
    {
        state.PauseTiming();
        hierarchy.toggleFolderCollapsed (column.half->getId());
        state.ResumeTiming();
        hierarchy.toggleFolderCollapsed (column.half->getId()); // expand: 250 headers made
    }
}
BENCHMARK (BM_TrackHeaderExpand250Of500)->Unit (benchmark::kMillisecond);

void BM_TrackHeaderPaint40Visible (benchmark::State& state)
{
    Column column (40, 10);
    column.edit.getTransport()->playing.store (true);
    for (int i = 0; i < 10; ++i)
        column.panel->getMeterController().playbackUiRefreshTick (1.0f / 30.0f);
    column.selection.setSelection ({column.tracks[3]->getId(), column.tracks[4]->getId()});
    const auto bounds = juce::Rectangle<int> (0, 0, 240, 40 * 80);
    juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        column.panel->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_TrackHeaderPaint40Visible)->Unit (benchmark::kMillisecond);

void BM_TrackHeaderReorderPreview500 (benchmark::State& state)
{
    Column column (500);
    auto& controller = column.panel->getReorderController();
    const auto& grabbed = column.tracks[300];
    controller.startDrag (grabbed->getId(), column.panel->getHeaderBoundsByTrackId (grabbed->getId())->getCentreY());
    int y = 0;
    int64_t shown = 0;
    for (auto _ : state)
    {
        y = (y + 37) % (500 * 80);
        controller.updateDrag (y);
        shown += controller.isPreviewShown() ? 1 : 0;
    }
    controller.cancelDrag();
    state.counters["preview_share"] = (double) shown / (double) state.iterations();
}
BENCHMARK (BM_TrackHeaderReorderPreview500)->Unit (benchmark::kMicrosecond);
} // namespace
