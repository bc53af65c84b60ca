/*
 * Measures the time and heap allocations of one pointer move in a curve editor, apart from any
 * edit, audio clip or component. A fixed adapter generates its curves once and serves them to the
 * editor, which is driven directly with a hover update followed by a paint. Nothing in the loop
 * alters the curves, so passes differ only in pointer position and in what the editor itself
 * keeps. Adapter, editor, view mapping, style and image are all built before counting starts,
 * which leaves their setup out of the figures.
 */
#include "Gui/Components/Common/ui/CurveEditor.h"

#include "AllocationCounting.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The curve editor over one lane of 20 clips with 100 gain points each, 2,000 x 80 px at 64
// samples per px: one pointer move is the hover update plus the overlay's paint into a
// software image. The adapter builds its series afresh at every call, one per clip with its
// points copied, as a clip gain adapter does: the editor never caches them.
//
// Counter: allocs_per_move.

namespace
{
constexpr int clipCount = 20;
constexpr int pointsPerClip = 100;
constexpr float laneWidth = 2000.0f;
constexpr float laneHeight = 80.0f;
constexpr double samplesPerPixel = 64.0;

class LaneAdapter : public CurveEditorAdapter
{
public:
    // Each clip is 2000 / 20 = 100 px wide, which is 100 * 64 = 6,400 samples. Its points lie 6400
    // / 100 = 64 samples apart, one per pixel, and the last one sits at 6,336, so it never shares
    // a position with the next clip's first point. The sine keeps values between 0.2 and 0.8.
    LaneAdapter()
    {
        const float clipWidth = laneWidth / (float) clipCount;
        const auto clipLength = (int64_t) (clipWidth * samplesPerPixel);
        for (int clip = 0; clip < clipCount; ++clip)
        {
            std::vector<CurveEditorHitTest::Point> points;
            for (int i = 0; i < pointsPerClip; ++i)
                points.push_back ({clip * clipLength + i * clipLength / pointsPerClip,
                                   0.5f + 0.3f * std::sin ((float) (clip * pointsPerClip + i) * 0.1f)});
            envelopes.push_back (std::move (points));
            clipBounds.push_back ({(float) clip * clipWidth, 0.0f, clipWidth, laneHeight});
        }
    }

    bool isEditingEnabled() const override { return true; }
    // Returning by value is part of the measured cost: each call allocates the list and copies
    // every clip's points twice, once for each of the two point arguments. The index in the id
    // keeps the series distinct.
    std::vector<Series> getVisibleSeries() const override
    {
        std::vector<Series> series;
        series.reserve (envelopes.size());
        for (size_t clip = 0; clip < envelopes.size(); ++clip)
            series.push_back ({"track::clip" + juce::String ((int) clip), clipBounds[clip], envelopes[clip],
                               envelopes[clip], std::nullopt});
        return series;
    }
    // The permission queries agree to every edit, so no hover candidate is turned down here, while
    // the edits themselves report failure and leave the curves as they were.
    bool canDeletePoint (const juce::String&, int64_t) const override { return true; }
    bool deletePoint (const juce::String&, int64_t) override { return false; }
    bool canInsertPoint (const juce::String&, int64_t, float) const override { return true; }
    bool insertPoint (const juce::String&, int64_t, float) override { return false; }
    bool canMovePoint (const juce::String&, int64_t, int64_t, float) const override { return true; }
    bool movePoint (const juce::String&, int64_t, int64_t, float) override { return false; }
    bool canMoveSegment (const juce::String&, int64_t, std::optional<int64_t>, float) const override { return true; }
    bool moveSegment (const juce::String&, int64_t, std::optional<int64_t>, float) override { return false; }
    std::optional<juce::Rectangle<float>> getPreviewHandle() const override { return std::nullopt; }
    std::optional<PreviewOperation> getPreviewOperation() const override { return std::nullopt; }
    float getPreviewNormalizedUnitsPerPixel (const PreviewOperation&) const override { return 0.0f; }
    bool canStartPreview (const PreviewOperation&) const override { return false; }
    bool beginPreview (const PreviewOperation&) override { return false; }
    void updatePreview (const PreviewState&) override {}
    bool commitPreview() override { return false; }
    void cancelPreview() override {}
    std::optional<std::vector<CurveEditorHitTest::Point>> getPreviewRenderPoints (const juce::String&) const override
    {
        return std::nullopt;
    }

private:
    // Parallel to clipBounds: the same index means the same clip in both. Only the constructor
    // fills them.
    std::vector<std::vector<CurveEditorHitTest::Point>> envelopes;
    std::vector<juce::Rectangle<float>> clipBounds;
};

/** Hover update plus paint per pointer move; with Command held the insertion candidate is
    searched as well; without markers only the curves are drawn. */
void BM_CurveEditorPointerMove20Clips100Points (benchmark::State& state)
{
    const bool commandHeld = state.range (0) != 0;
    const float pointRadius = state.range (1) != 0 ? 2.5f : 0.0f;
    LaneAdapter adapter;
    CurveEditor editor (adapter, CurveEditorPolicy {}, {});
    // 2,000 px at 64 samples each span 128,000 samples, exactly the 20 clips of 6,400, so the
    // whole lane is in view.
    const auto mapper = ViewRangeMapper::fromValues (0.0, samplesPerPixel, laneWidth);
    const CurveEditorRenderer::Style style {juce::Colour (0xffd7a256).withAlpha (0.85f),
                                            juce::Colour (0xffffffff),
                                            juce::Colour (0xffd7a256),
                                            1.5f,
                                            pointRadius,
                                            juce::Colour (0xffd7a256),
                                            juce::Colour (0xff8e8694),
                                            juce::Colour (0xffd7a256)};
    juce::Image image (juce::Image::ARGB, (int) laneWidth, (int) laneHeight, true, juce::SoftwareImageType());

    float x = 3.0f;
    int64_t moves = 0;
    // The counter is shared and keeps running, so the result is taken as a difference from this
    // starting value.
    const auto allocationsBefore = benchsupport::allocationCount.load();
    benchsupport::countAllocations = true;
    for (auto _ : state)
    {
        // Starting from 3, the pointer goes to 40, 77 and so on, and wraps from 1964 to 1. As 37
        // and 2000 have no common factor, it visits all 2,000 whole pixels before repeating.
        x = std::fmod (x + 37.0f, laneWidth);
        editor.mouseMove ({x, laneHeight * 0.5f}, commandHeld, mapper);
        juce::Graphics g (image);
        editor.paint (g, mapper, style, std::nullopt);
        ++moves;
    }
    benchsupport::countAllocations = false;
    state.counters["allocs_per_move"] =
        (double) (benchsupport::allocationCount.load() - allocationsBefore) / (double) moves;
}
// Three runs: plain hover, Command held, and plain hover without markers. Each of the last two
// changes one argument from the first, so the difference shows that argument's cost.
BENCHMARK (BM_CurveEditorPointerMove20Clips100Points)
    ->Args ({0, 1})
    ->Args ({1, 1})
    ->Args ({0, 0})
    ->ArgNames ({"command", "markers"})
    ->Unit (benchmark::kMicrosecond);
} // namespace
