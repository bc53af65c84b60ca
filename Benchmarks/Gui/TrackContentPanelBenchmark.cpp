#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipDragOverlay.h"
#include "Gui/Components/Track/TrackContent.h"
#include "Gui/Components/Track/TrackContentPanel.h"

#include "Audio/Transport.h"
#include "Editing/ClipSelectionManager.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Shot.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackGroupFolder.h"
#include "Model/Video.h"
#include "Model/VideoFile.h"
#include "Model/VideoTrackState.h"

#include "AllocationCounting.h"
#include "BenchmarkFiles.h"
#include "Editing/EditingBenchmarkSupport.h"

#include <benchmark/benchmark.h>

// The timeline panel over a generated project: 500 audio tracks of 20 clips each, 30 px
// high, each clip reading a stretch of its own of a 20-minute source, in a viewport of
// 1440 x 900 (30 lanes visible), every paint into software images; the horizontal scroll
// steps go through the whole timeline.
// Goals: one horizontal scroll step (view start, the panel's layout, a paint of the
// viewport) at most 16 ms with the lanes out of view doing no per-clip work; one vertical
// scroll step at most 16 ms; one tick with 10 selected lanes and nothing but the playhead to
// repaint at most 0.5 ms without allocation; a drag step with 20 moving clips over 10 lanes,
// the area it asks to repaint painted with the ghosts' transparency layer, at most 8 ms; the panel background at 5 px
// per frame with 200 shots at most 2 ms.
//
// Counters: lanes, lanes_awaiting_layout (lanes out of view whose clips were not laid out
// for the current view), allocs_per_tick, moves, painted_share (of the viewport, per drag
// step).

namespace
{
constexpr int trackCount = 500;
constexpr int clipsPerTrack = 20;
constexpr int viewWidth = 1440;
constexpr int viewHeight = 900;
constexpr int trackHeight = 30;
constexpr double samplesPerPixel = 512.0;
constexpr int64_t clipLength = 48000 * 4;
constexpr int64_t clipGap = 48000;

/** Twenty minutes of mono noise: the clips read stretches of it spread over its length, so
    that the lanes show (and their caches hold) material of their own rather than one short
    file's four seconds. */
constexpr int64_t sourceLength = (int64_t) 48000 * 60 * 20;

std::shared_ptr<AudioFile> sourceFile()
{
    static const auto file = []
    {
        const auto wav = benchsupport::makeTemporaryFolder ("panel-bench").getChildFile ("source.wav");
        benchsupport::writeWav24 (wav, 1, 48000.0, sourceLength, benchsupport::noise (5, 0.5f));
        return AudioFile::get (wav);
    }();
    return file;
}

/** Where clip c of track t starts reading: spread by a large odd stride over the source. */
int64_t fileStartOf (int t, int c)
{
    return 4000 + ((int64_t) (t * clipsPerTrack + c) * 104729 * 48) % (sourceLength - clipLength - 8000);
}

/** The timeline's length in pixels: the scroll steps go through all of it. */
constexpr int timelinePixels = (int) ((clipsPerTrack * (clipLength + clipGap)) / (int64_t) samplesPerPixel);

struct BigPanel
{
    BigPanel()
    {
        for (int t = 0; t < trackCount; ++t)
        {
            auto track = editingbench::addAudioTrack (edit, "Track " + juce::String (t));
            track->setHeight ((float) trackHeight);
            std::vector<std::shared_ptr<AudioClip>> clips;
            for (int c = 0; c < clipsPerTrack; ++c)
            {
                const auto start = c * (clipLength + clipGap) + (t % 7) * 4800;
                clips.push_back (AudioClip::create (sourceFile(), fileStartOf (t, c), start, start + clipLength));
            }
            track->replaceClips (clips);
            tracks.push_back (track);
        }

        auto& state = edit.getEditState();
        state.setSamplesPerPixel (samplesPerPixel);
        state.setViewStartSampleF (0.0);
        state.setFrameRate (24.0f);
        state.setProjectSampleRate (48000.0);
        selectionManager.setCursorController (&cursor);

        panel = std::make_unique<TrackContentPanel> (edit, selectionManager, clipSelection, refresh);
        panel->setShowsEmbeddedRulerRow (false);
        viewport.setScrollBarsShown (false, false);
        viewport.setViewedComponent (panel.get(), false);
        viewport.setBounds (0, 0, viewWidth, viewHeight);
        viewport.setVisible (true);
        panel->setBounds (0, 0, viewWidth, trackCount * trackHeight);
        viewport.setViewPosition (0, 100 * trackHeight);
        for (auto& [id, lane] : panel->getLanes())
            lane->setBlinkClock (&fixedBlinkPhase);
    }

    ~BigPanel() { viewport.setViewedComponent (nullptr, false); }

    static uint32_t fixedBlinkPhase() { return 350; }

    void paintViewport (juce::Image& image)
    {
        juce::Graphics g (image);
        viewport.paintEntireComponent (g, false);
    }

    Edit edit;
    SelectionManager selectionManager {edit};
    CursorController cursor {edit, selectionManager};
    ClipSelectionManager clipSelection {edit};
    PlaybackUiRefreshController refresh {edit.getEditState(), 30};
    std::vector<std::shared_ptr<AudioTrack>> tracks;
    std::unique_ptr<TrackContentPanel> panel;
    juce::Viewport viewport;
};

/** Records what a component and its children ask to repaint while it has no window. */
struct DirtyArea : public juce::CachedComponentImage
{
    explicit DirtyArea (juce::Component& c) : component (c) {}
    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override
    {
        area = component.getLocalBounds();
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& r) override
    {
        area = area.isEmpty() ? r : area.getUnion (r);
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    juce::Rectangle<int> area;
};

juce::Image makeImage()
{
    return juce::Image (juce::Image::ARGB, viewWidth, viewHeight, true, juce::SoftwareImageType());
}

void BM_PanelHorizontalScrollStep500Tracks (benchmark::State& state)
{
    BigPanel big;
    auto image = makeImage();
    big.paintViewport (image);
    int step = 0;
    for (auto _ : state)
    {
        // 40 px a step through the whole timeline, then from its start again.
        big.edit.getEditState().setViewStartSampleF ((double) ((step++ * 40) % (timelinePixels - viewWidth)) *
                                                     samplesPerPixel);
        big.panel->updateLayout(); // what the coalesced update runs
        big.paintViewport (image);
    }
    state.counters["lanes"] = (double) big.panel->getLanes().size();
    state.counters["lanes_awaiting_layout"] = big.panel->getLaneCountAwaitingLayout();
}
BENCHMARK (BM_PanelHorizontalScrollStep500Tracks)->Unit (benchmark::kMillisecond);

void BM_PanelVerticalScrollStep500Tracks (benchmark::State& state)
{
    BigPanel big;
    auto image = makeImage();
    int step = 0;
    for (auto _ : state)
    {
        // Down one lane at a time through the project, then back to the top.
        big.viewport.setViewPosition (0, (step++ % (trackCount - 30)) * trackHeight);
        big.paintViewport (image);
    }
    state.counters["lanes_awaiting_layout"] = big.panel->getLaneCountAwaitingLayout();
}
BENCHMARK (BM_PanelVerticalScrollStep500Tracks)->Unit (benchmark::kMillisecond);

void BM_PanelTick10SelectedLanes (benchmark::State& state)
{
    BigPanel big;
    std::vector<juce::String> selected;
    for (int t = 100; t < 110; ++t)
        selected.push_back (big.tracks[(size_t) t]->getId());
    big.selectionManager.setSelection (selected);
    big.edit.getEditState().setCursorSample (200 * (int64_t) samplesPerPixel);
    big.panel->playbackUiRefreshTick (0.0f); // the blink line shown once
    big.edit.getTransport()->playing.store (true);
    int64_t allocations = 0;
    int64_t position = 0;
    for (auto _ : state)
    {
        big.edit.getTransport()->position.store (position);
        position = (position + 1600) % (600 * (int64_t) samplesPerPixel); // stays in view: no page turn
        const auto before = benchsupport::allocationCount.load();
        benchsupport::countAllocations = true;
        big.panel->playbackUiRefreshTick (1.0f / 30.0f);
        benchsupport::countAllocations = false;
        allocations += benchsupport::allocationCount.load() - before;
    }
    big.edit.getTransport()->playing.store (false);
    state.counters["allocs_per_tick"] = benchmark::Counter ((double) allocations / (double) state.iterations());
}
BENCHMARK (BM_PanelTick10SelectedLanes)->Unit (benchmark::kMicrosecond);

void BM_PanelDragStep20ClipsOver10Lanes (benchmark::State& state)
{
    BigPanel big;
    std::vector<EditState::SelectedClip> selected;
    for (int t = 100; t < 110; ++t)
        for (int c = 0; c < 2; ++c)
            selected.push_back (
                {big.tracks[(size_t) t]->getClips()[(size_t) c]->getId(), big.tracks[(size_t) t]->getId()});
    big.clipSelection.setSelectedClips (selected);

    const auto& pressedClip = *big.tracks[100]->getClips().front();
    const auto& pressedTrack = big.tracks[100]->getId();
    const juce::Point<float> press (50.0f, 100.0f * trackHeight + 10.0f);
    auto event = [&] (juce::Point<float> at)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, big.panel.get(), big.panel.get(), juce::Time(), press, juce::Time(), 1, false);
    };
    if (! big.panel->startClipDrag (pressedClip, pressedTrack, event (press)))
        state.SkipWithError ("the drag did not start");
    big.panel->updateClipDrag (event (press + juce::Point<float> (20.0f, 0.0f)));

    // The viewport has no window here: what a step asks to repaint is recorded, and the
    // step paints exactly that, as the window would.
    auto image = makeImage();
    auto* dirty = new DirtyArea (big.viewport);
    big.viewport.setCachedComponentImage (dirty);
    big.paintViewport (image);
    dirty->area = {};
    int step = 0;
    double paintedShare = 0.0;
    for (auto _ : state)
    {
        const auto offset = (float) (step++ % 40);
        big.panel->updateClipDrag (event (press + juce::Point<float> (30.0f + offset * 3.0f, offset)));
        juce::Graphics g (image);
        g.reduceClipRegion (dirty->area);
        big.viewport.paintEntireComponent (g, false);
        paintedShare += (double) dirty->area.getWidth() * dirty->area.getHeight() / (viewWidth * viewHeight);
        dirty->area = {};
    }
    state.counters["painted_share"] = paintedShare / (double) state.iterations();
    big.viewport.setCachedComponentImage (nullptr);
    state.counters["moves"] = (double) big.panel->getDragController().getPreviewMoves().size();
    big.panel->cancelClipGesturePreviews();
}
BENCHMARK (BM_PanelDragStep20ClipsOver10Lanes)->Unit (benchmark::kMillisecond);

void BM_PanelBackground200Shots5PxPerFrame (benchmark::State& state)
{
    BigPanel big;
    big.edit.getEditState().setSamplesPerPixel (2000.0 / 5.0); // 48 kHz at 24 fps: 5 px per frame
    Video video ("v", std::make_shared<VideoFile> ("f", juce::File ("/tmp/reel.mov"), "Reel"), 0, 400, 0, 400, 400);
    std::vector<std::shared_ptr<Shot>> shots;
    for (int s = 0; s < 200; ++s)
        shots.push_back (std::make_shared<Shot> ("v", s, s == 199 ? 400 : s + 1, "S" + juce::String (s)));
    if (! video.setShotsForRestore (shots) || ! big.edit.getVideoTrackState().setVideos ({video}))
        state.SkipWithError ("the shots were refused");

    juce::Image image (juce::Image::ARGB, viewWidth, viewHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.setOrigin (0, -big.viewport.getViewPositionY());
        g.reduceClipRegion (big.viewport.getViewArea());
        big.panel->paint (g);
    }
}
BENCHMARK (BM_PanelBackground200Shots5PxPerFrame)->Unit (benchmark::kMillisecond);
} // namespace
