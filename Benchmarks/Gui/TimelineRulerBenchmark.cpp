#include "Audio/Transport.h"
#include "Gui/Components/Track/CursorTimeline.h"
#include "Gui/Components/Track/PlayheadLineComponent.h"
#include "Gui/Components/Track/TimelineRuler.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include "AllocationCounting.h"

#include <benchmark/benchmark.h>

// The timeline ruler's cached layer rendered at zooms from 16 to 262144 samples per pixel
// over 1440 px (goal: at most 1 ms at any zoom, scale 1 and 2), and 60 s of simulated
// playback: 1800 ticks at 30 Hz driven by direct calls, the transport advancing 1600
// samples per tick under a ruler, a cursor timeline and a playhead line.
//
// Counters of the playback run: ruler_renders (goal 0: playback never redraws the ruler),
// line_moves, repaint_rects_per_move and repaint_columns_per_move (goal 2 and 2: the old
// and the new 1 px column), allocs_per_tick.

namespace
{
constexpr int benchWidth = 1440;
constexpr int benchRulerHeight = 24;

/** Counts the renders of the layer it is put in (a cached layer paints its children only
    when it renders). */
struct RenderProbe : juce::Component
{
    void paint (juce::Graphics&) override { ++renders; }
    int renders = 0;
};

/** Stands in as the line's cached image and counts the repaint areas. */
struct RepaintTally : juce::CachedComponentImage
{
    explicit RepaintTally (juce::Component& c) : component (c) {}
    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override
    {
        ++rects;
        columns += component.getWidth();
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++rects;
        columns += area.getWidth();
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    int64_t rects = 0;
    int64_t columns = 0;
};

void BM_TimelineRulerLayerRender (benchmark::State& state)
{
    Edit edit;
    auto& editState = edit.getEditState();
    editState.setFrameRate (24.0f);
    editState.setSamplesPerPixel ((double) state.range (0));
    editState.setViewStartSampleF (48000.0 * 3599.5); // labels with hours
    const auto scale = (float) state.range (1);

    juce::Component parent;
    parent.setBounds (0, 0, benchWidth, benchRulerHeight);
    TimelineRuler ruler (edit, benchRulerHeight);
    ruler.setBounds (parent.getLocalBounds());
    parent.addAndMakeVisible (ruler);

    juce::Image image (juce::Image::ARGB, juce::roundToInt (benchWidth * scale),
                       juce::roundToInt (benchRulerHeight * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    for (auto _ : state)
    {
        ruler.getLayer().invalidateCache();
        parent.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_TimelineRulerLayerRender)
    ->ArgsProduct ({{16, 128, 1024, 8192, 65536, 262144}, {1, 2}})
    ->ArgNames ({"spp", "scale"})
    ->Unit (benchmark::kMicrosecond);

void BM_PlaybackTicksSixtySeconds (benchmark::State& state)
{
    Edit edit;
    auto& editState = edit.getEditState();
    editState.setFrameRate (24.0f);
    editState.setSamplesPerPixel (2048.0); // 61 s over the width
    editState.setViewStartSampleF (0.0);
    auto& transport = *edit.getTransport();

    PlaybackUiRefreshController refresh (editState, 30, false, nullptr);
    juce::Component parent;
    parent.setBounds (0, 0, benchWidth, 600);
    TimelineRuler ruler (edit, benchRulerHeight);
    CursorTimeline cursor (edit, refresh, benchRulerHeight);
    PlayheadLineComponent line;
    parent.addAndMakeVisible (ruler);
    parent.addAndMakeVisible (cursor);
    parent.addAndMakeVisible (line);
    ruler.setBounds (0, 0, benchWidth, benchRulerHeight);
    cursor.setBounds (0, 0, benchWidth, benchRulerHeight);
    line.setBounds (0, benchRulerHeight, benchWidth, 600 - benchRulerHeight);
    cursor.setLineComponent (&line);

    RenderProbe probe;
    probe.setBounds (0, 0, 1, 1);
    ruler.getLayer().addAndMakeVisible (probe);
    juce::Image image (juce::Image::ARGB, benchWidth, 600, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        parent.paintEntireComponent (g, false);
    }
    const auto rendersBefore = probe.renders;

    transport.position.store (0);
    transport.playing.store (true);
    refresh.timerCallback(); // shows the line
    auto& tally = *new RepaintTally (line); // owned by the line
    line.setCachedComponentImage (&tally);
    tally.rects = tally.columns = 0; // installing it repaints

    int64_t moves = 0;
    int64_t ticks = 0;
    int64_t allocations = 0;
    auto lastX = line.getLineX();
    for (auto _ : state)
    {
        // Tick 0 jumps back to the start: a move like any other.
        for (int tick = 0; tick <= 1800; ++tick)
        {
            transport.position.store ((juce::int64) tick * 1600);
            const auto before = benchsupport::allocationCount.load();
            benchsupport::countAllocations = true;
            refresh.timerCallback();
            benchsupport::countAllocations = false;
            allocations += benchsupport::allocationCount.load() - before;
            if (line.getLineX() != lastX)
                ++moves;
            lastX = line.getLineX();
            ++ticks;
        }
        // What a window would paint meanwhile: the lanes with the line over them and the
        // ruler blitted.
        juce::Graphics g (image);
        parent.paintEntireComponent (g, false);
    }

    state.counters["ruler_renders"] = (double) (probe.renders - rendersBefore);
    state.counters["line_moves"] = (double) moves / (double) state.iterations();
    state.counters["repaint_rects_per_move"] = moves > 0 ? (double) tally.rects / (double) moves : 0.0;
    state.counters["repaint_columns_per_move"] = moves > 0 ? (double) tally.columns / (double) moves : 0.0;
    state.counters["allocs_per_tick"] = ticks > 0 ? (double) allocations / (double) ticks : 0.0;
    transport.playing.store (false);
}
BENCHMARK (BM_PlaybackTicksSixtySeconds)->Unit (benchmark::kMillisecond);
} // namespace
