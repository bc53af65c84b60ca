/*
 * Times painting into in-memory software images and counts the heap allocations of calls that run
 * often. Each benchmark builds its component, style and image before the timed loop, so only the
 * repeated call is measured, along with the small steps needed to keep it doing real work. The two
 * cached layer benchmarks share one parent and layer and differ in whether the layer is
 * invalidated before each pass. The allocation counts come from a shared counter that is read
 * before and after a stretch in which counting is switched on. That switch is global state, so
 * each pass must turn it off again before its own bookkeeping.
 */
#include "Gui/Components/Common/tools/LevelMeter.h"
#include "Gui/Components/Common/ui/CachedPaintLayer.h"
#include "Gui/Components/Common/ui/FadeShapePainter.h"
#include "Gui/Components/Common/ui/Fonts.h"

#include "AllocationCounting.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Painting into a software image, as the timeline will: the fade painter over a clip of
// 2,000 px (128 samples along the curve, the veil, curve and outline), a cached layer's full
// render against a blit of its bitmap, the level meter's paint; and the allocations of the
// font helpers after their first call.
//
// Counters: allocs_per_call for the font helpers (the returned font's own shared state is 1).

namespace
{
/** A layer that draws what a ruler draws: 1,000 ticks and a hundred labels. */
struct BenchRulerLayer : CachedPaintLayer
{
    // The layer declares itself opaque, which holds because paint() starts by filling its whole
    // area with a solid colour. Removing that fill would break the promise.
    BenchRulerLayer() : CachedPaintLayer (CacheOpacity::opaque, CacheScaleMode::physical) {}
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff0d0b0e));
        g.setColour (juce::Colour (0xff8e8694));
        g.setFont (Fonts::p (10.0f, Fonts::regular));
        // One tick every 2 px, with every tenth one longer and labelled. At x = 20, i is 10, so
        // the tick runs from y 10 to 24 and the label "10" starts at x = 22; at x = 22 the tick
        // starts at y 18 and has no label.
        for (int x = 0, i = 0; x < getWidth(); x += 2, ++i)
        {
            g.drawVerticalLine (x, i % 10 == 0 ? 10.0f : 18.0f, 24.0f);
            if (i % 10 == 0)
                g.drawSingleLineText (juce::String (i), x + 2, 10);
        }
    }
};

struct BenchLayerParent : juce::Component
{
    BenchLayerParent()
    {
        // The parent's size must be set first, because the layer copies it on the next line and
        // would otherwise stay empty, leaving nothing to paint or cache.
        setBounds (0, 0, 2000, 24);
        layer.setBounds (getLocalBounds());
        addAndMakeVisible (layer);
    }
    BenchRulerLayer layer;
};

void BM_FadeInPaint2000px (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 2000, 120, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const FadeInShapePainter painter;
    const FadeShapePainter::Style style { juce::Colour (0x8c0d0b0e), juce::Colour (0xff8e8694), juce::Colour (0xffe0dde3),
                                          6.0f, 1.0f, 1.5f, 128 };
    // A quarter sine that rises from 0 to 1: t = 0.5 gives about 0.71, so the curve bends instead
    // of being a straight line.
    const auto shape = [] (float t) { return std::sin (t * juce::MathConstants<float>::halfPi); };
    // Passes draw over one another in the same image, so no clearing is included in the time.
    for (auto _ : state)
        painter.paint (g, { 0.0f, 0.0f, 2000.0f, 120.0f }, shape, 0.0f, 1.0f, style);
}
BENCHMARK (BM_FadeInPaint2000px)->Unit (benchmark::kMicrosecond);

void BM_CrossfadePaint2000px (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 2000, 120, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const CrossfadeShapePainter painter;
    const FadeShapePainter::Style style { juce::Colour (0x2ed7a256), juce::Colour (0xffd7a256), juce::Colour (0xffe0dde3),
                                          6.0f, 1.0f, 1.5f, 128 };
    // Only the second shape is given, a straight fall where t = 0.25 gives 0.75; the first is
    // passed empty.
    for (auto _ : state)
        painter.paint (g, { 0.0f, 0.0f, 2000.0f, 120.0f }, {}, [] (float t) { return 1.0f - t; }, style);
}
BENCHMARK (BM_CrossfadePaint2000px)->Unit (benchmark::kMicrosecond);

/** Each paint renders the layer again (it was invalidated). */
void BM_CachedLayerFullRender (benchmark::State& state)
{
    BenchLayerParent parent;
    juce::Image image (juce::Image::ARGB, 2000, 24, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    for (auto _ : state)
    {
        // Without this call, passes after the first could reuse the stored bitmap and would
        // measure the same thing as BM_CachedLayerBlit.
        parent.layer.repaint();
        parent.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_CachedLayerFullRender)->Unit (benchmark::kMicrosecond);

/** Each paint blits the stored bitmap (something above the layer was repainted). */
void BM_CachedLayerBlit (benchmark::State& state)
{
    BenchLayerParent parent;
    juce::Image image (juce::Image::ARGB, 2000, 24, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // This untimed paint fills the cache, so that even the first timed pass finds a bitmap to
    // copy.
    parent.paintEntireComponent (g, false);
    for (auto _ : state)
        parent.paintEntireComponent (g, false);
}
BENCHMARK (BM_CachedLayerBlit)->Unit (benchmark::kMicrosecond);

void BM_LevelMeterPaint (benchmark::State& state)
{
    const int channels = (int) state.range (0);
    LevelMeter meter (channels);
    meter.setBounds (0, 0, LevelMeter::getPreferredWidthForChannels (channels), 200);
    MeteringLevelSnapshot snapshot;
    snapshot.channelCount = channels;
    // Gives each channel its own level, in steps of 0.1: eight channels run from 0.1 to 0.8.
    for (int i = 0; i < channels; ++i)
        snapshot.peak[(size_t) i] = 0.1f + 0.1f * (float) i;
    meter.setMeterLevelSnapshot (snapshot);
    // The meter is advanced once, by a thirtieth of a second, before painting. The loop never
    // ticks it, so each pass paints the same state.
    meter.tickBallistics (1.0f / 30.0f);
    juce::Image image (juce::Image::RGB, meter.getWidth(), 200, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    for (auto _ : state)
        meter.paint (g);
}
BENCHMARK (BM_LevelMeterPaint)->Arg (2)->Arg (8)->Unit (benchmark::kMicrosecond);

void BM_LevelMeterTick (benchmark::State& state)
{
    LevelMeter meter (8);
    MeteringLevelSnapshot snapshot;
    snapshot.channelCount = 8;
    int64_t allocations = 0;
    int i = 0;
    for (auto _ : state)
    {
        // The first channel alternates between 0.9 on even passes and 0.1 on odd ones, so the tick
        // keeps getting a new level to move towards instead of settling.
        snapshot.peak[0] = (i++ % 2) == 0 ? 0.9f : 0.1f;
        meter.setMeterLevelSnapshot (snapshot);
        // The snapshot is handed over before counting starts, so its allocations are left out,
        // although its time is still part of the pass.
        const auto before = benchsupport::allocationCount.load();
        benchsupport::countAllocations = true;
        meter.tickBallistics (1.0f / 30.0f);
        benchsupport::countAllocations = false;
        allocations += benchsupport::allocationCount.load() - before;
    }
    // A plain counter holding the mean per pass: 50 allocations over 100 passes show as 0.5.
    state.counters["allocs_per_call"] = benchmark::Counter ((double) allocations / (double) state.iterations());
}
BENCHMARK (BM_LevelMeterTick);

// Shared loop of the font benchmarks. The callable is a template parameter, so it is called
// directly and no wrapper object adds allocations of its own.
template <typename MakeFont>
void runFontHelper (benchmark::State& state, MakeFont&& makeFont)
{
    benchmark::DoNotOptimize (makeFont()); // the first call loads the faces
    int64_t allocations = 0;
    for (auto _ : state)
    {
        const auto before = benchsupport::allocationCount.load();
        benchsupport::countAllocations = true;
        {
            // The inner braces end the font's life while counting is still on, so releasing it
            // belongs to the measured stretch as well as making it.
            auto font = makeFont();
            benchmark::DoNotOptimize (font);
        }
        benchsupport::countAllocations = false;
        allocations += benchsupport::allocationCount.load() - before;
    }
    state.counters["allocs_per_call"] = benchmark::Counter ((double) allocations / (double) state.iterations());
}

void BM_FontsP (benchmark::State& state) { runFontHelper (state, [] { return Fonts::p (13.0f, Fonts::regular); }); }
BENCHMARK (BM_FontsP);
void BM_FontsH3 (benchmark::State& state) { runFontHelper (state, [] { return Fonts::h3 (Fonts::bold); }); }
BENCHMARK (BM_FontsH3);
void BM_FontsTc (benchmark::State& state) { runFontHelper (state, [] { return Fonts::tc (24.0f); }); }
BENCHMARK (BM_FontsTc);
void BM_FontsTrackHeaderToggle (benchmark::State& state)
{
    runFontHelper (state, [] { return Fonts::trackHeaderToggle (11.0f, Fonts::bold); });
}
BENCHMARK (BM_FontsTrackHeaderToggle);
} // namespace
