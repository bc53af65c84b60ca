#include "Gui/Components/Common/ui/CurveEditorPreviewStore.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/TrackContent.h"
#include "Gui/Components/Track/TrackContentClipLayer.h"

#include "Editing/ClipSelectionManager.h"
#include "Editing/SelectionManager.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/TrackCrossfade.h"
#include "Model/TrackGroupFolder.h"

#include "Model/AudioFile.h"

#include "AllocationCounting.h"
#include "BenchmarkFiles.h"
#include "Editing/EditingBenchmarkSupport.h"

#include <benchmark/benchmark.h>

// A lane of 2,000 clips, each with a fade-in, a fade-out and four clip gain points, a
// crossfade between every two neighbours, 2,000 x 80 px showing 50 clips (40 px each).
// Goals: a layout step plus the clip layer's render of the visible window at most 4 ms,
// a blit of the cached layer at most 0.2 ms, the rebuild of the 2,000 views at most 10 ms,
// the tick work with nothing to repaint at most 5 us without allocation. Everything is
// drawn into software images.
//
// Counters: visible_views (the views the layout leaves visible: only those are painted),
// crossfades, allocs_per_tick.

namespace
{
constexpr int clipCount = 2000;
constexpr int laneWidth = 2000;
constexpr int laneHeight = 80;
constexpr int visibleClips = 50;
constexpr double samplesPerPixel = 512.0;
constexpr int64_t clipLength = (int64_t) (laneWidth / visibleClips * samplesPerPixel);

uint32_t fixedBlinkPhase()
{
    return 350; // the line shown: repeated ticks change nothing
}

/** One short mono file the clips share, with material before and after each clip's part
    for the crossfades. */
std::shared_ptr<AudioFile> sourceFile()
{
    static const auto file = []
    {
        const auto wav = benchsupport::makeTemporaryFolder ("lane-bench").getChildFile ("source.wav");
        benchsupport::writeWav24 (wav, 1, 48000.0, clipLength + 8000, benchsupport::noise (3, 0.5f));
        return AudioFile::get (wav);
    }();
    return file;
}

struct BigLane
{
    BigLane()
    {
        track = editingbench::addAudioTrack (edit, "Dialogue");

        auto& state = edit.getEditState();
        state.setViewWidthPixels ((float) laneWidth);
        state.setViewStartSampleF ((double) (clipCount / 2) * (double) clipLength); // the middle of the lane
        state.setSamplesPerPixel (samplesPerPixel);
        state.setTrackClipGainVisibility (track->getId(), true);

        std::vector<std::shared_ptr<AudioClip>> clips;
        std::vector<TrackCrossfade> crossfades;
        for (int c = 0; c < clipCount; ++c)
        {
            const auto start = c * clipLength;
            auto clip = AudioClip::create (sourceFile(), 4000, start, start + clipLength);
            clip->setName ("Take " + juce::String (c));
            clip->setFadeInLength (clipLength / 8, FadeCurveType::Linear, 2.0f);
            clip->setFadeOutLength (clipLength / 8, FadeCurveType::Linear, 2.0f);
            ClipGainEnvelope envelope;
            envelope.setClipStartSample (start);
            envelope.setPoints ({{start, 0.5f},
                                 {start + clipLength / 3, 0.7f},
                                 {start + 2 * clipLength / 3, 0.4f},
                                 {start + clipLength - 1, 0.6f}});
            clip->setClipGainEnvelope (envelope);
            if (! clips.empty())
                crossfades.emplace_back (clips.back()->getId(), clip->getId(), start, clipLength / 16,
                                         FadeCurveType::ConstantPower, 2.0f);
            clips.push_back (clip);
        }
        track->replaceClipsAddingCrossfades (clips, crossfades);

        selectionManager.setSelection ({track->getId()});
        lane = std::make_unique<TrackContent> (edit, selectionManager, clipSelection, store, track);
        lane->setBlinkClock (&fixedBlinkPhase);
        lane->setBounds (0, 0, laneWidth, laneHeight);
        state.setCursorSample ((int64_t) state.getViewStartSampleF() + 10 * clipLength);
    }

    int visibleViews() const
    {
        int count = 0;
        for (const auto& view : lane->getClipViews())
            count += view->isVisible() ? 1 : 0;
        return count;
    }

    Edit edit;
    SelectionManager selectionManager {edit};
    ClipSelectionManager clipSelection {edit};
    CurveEditorPreviewStore store;
    std::shared_ptr<AudioTrack> track;
    std::unique_ptr<TrackContent> lane;
};

juce::Image makeImage()
{
    return juce::Image (juce::Image::ARGB, laneWidth, laneHeight, true, juce::SoftwareImageType());
}

/** A layout step (which invalidates the clip layer's cache) and the clip layer's paint:
    the visible views rendered into the cache, the cache blitted. */
void BM_LaneLayoutAndRender2000Clips50Visible (benchmark::State& state)
{
    BigLane big;
    auto image = makeImage();
    auto* cache = big.lane->getClipLayer().getCachedComponentImage();
    for (auto _ : state)
    {
        juce::Graphics g (image);
        big.lane->updateLayout();
        cache->paint (g);
    }
    state.counters["visible_views"] = big.visibleViews();
    state.counters["crossfades"] = (double) big.track->getCrossfades().size();
}
BENCHMARK (BM_LaneLayoutAndRender2000Clips50Visible)->Unit (benchmark::kMillisecond);

/** The same with the whole lane painted: the clip-gain overlay over the clips (its curves
    and points) and the crossfades over everything. */
void BM_LaneLayoutAndWholePaint2000Clips50Visible (benchmark::State& state)
{
    BigLane big;
    auto image = makeImage();
    for (auto _ : state)
    {
        juce::Graphics g (image);
        big.lane->updateLayout();
        big.lane->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_LaneLayoutAndWholePaint2000Clips50Visible)->Unit (benchmark::kMillisecond);

/** The layout step alone: where the time of the one above goes. */
void BM_LaneLayoutOnly2000Clips50Visible (benchmark::State& state)
{
    BigLane big;
    for (auto _ : state)
        big.lane->updateLayout();
}
BENCHMARK (BM_LaneLayoutOnly2000Clips50Visible)->Unit (benchmark::kMillisecond);

/** The clip layer painted again with its cache valid: one blit. */
void BM_LaneClipLayerBlit2000Clips50Visible (benchmark::State& state)
{
    BigLane big;
    auto image = makeImage();
    auto* cache = big.lane->getClipLayer().getCachedComponentImage();
    {
        juce::Graphics g (image);
        cache->paint (g); // renders the views into the cache
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        cache->paint (g);
    }
}
BENCHMARK (BM_LaneClipLayerBlit2000Clips50Visible)->Unit (benchmark::kMicrosecond);

/** What the lane's asynchronous update does after a clip change: rebuild the 2,000 views,
    bring their selection look in step, lay them out. */
void BM_LaneRebuild2000ClipViews (benchmark::State& state)
{
    BigLane big;
    for (auto _ : state)
    {
        big.lane->rebuildClipComponents();
        big.lane->applySelectedClipState();
        big.lane->updateLayout();
    }
    state.counters["visible_views"] = big.visibleViews();
}
BENCHMARK (BM_LaneRebuild2000ClipViews)->Unit (benchmark::kMillisecond);

/** The refresh tick's lane work when nothing changed: the blink (line already shown) and
    the automation preview check. */
void BM_LaneTickNothingToRepaint (benchmark::State& state)
{
    BigLane big;
    big.lane->blinkCursor();
    int64_t allocations = 0;
    for (auto _ : state)
    {
        const auto before = benchsupport::allocationCount.load();
        benchsupport::countAllocations = true;
        big.lane->blinkCursor();
        big.lane->refreshAutomationPreviewOverlay();
        benchsupport::countAllocations = false;
        allocations += benchsupport::allocationCount.load() - before;
    }
    state.counters["allocs_per_tick"] = benchmark::Counter ((double) allocations / (double) state.iterations());
}
BENCHMARK (BM_LaneTickNothingToRepaint)->Unit (benchmark::kMicrosecond);
} // namespace
