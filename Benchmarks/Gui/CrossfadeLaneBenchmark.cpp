#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/CrossfadeDragController.h"
#include "Gui/Components/Track/TrackCrossfadePainter.h"

#include "Editing/ViewRangeMapper.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/TrackGroupFolder.h"

#include "AllocationCounting.h"
#include "BenchmarkFiles.h"
#include "Editing/EditingBenchmarkSupport.h"

#include <benchmark/benchmark.h>

// A lane's crossfade work on a track of 2,000 adjacent clips with a crossfade at every
// cut (1,999), its 2,000 px view showing 50 of them: the crossfade painter's paint into a
// software image, and the drag controller's hover lookup for one pointer move in either
// mode. Both walk every crossfade of the track once but look for clip views only for the
// crossfades in view (paint) or under the pointer (hover), so crossfades outside the view
// cost one range test each.
//
// Counters: allocs_per_op, the allocations of one paint or one hover lookup.

namespace
{
constexpr int clipCount = 2000;
constexpr int visibleClips = 50;
constexpr int laneWidth = 2000;
constexpr int laneHeight = 80;
constexpr double samplesPerPixel = 256.0;
constexpr int64_t clipLength = (int64_t) (laneWidth / visibleClips * samplesPerPixel); // 40 px
constexpr int64_t halfLength = 2048;                                                   // 8 px
constexpr int64_t sourceMargin = 4096; // file audio before and after every clip, for its crossfades

/** The track, its clip views laid out at the view that shows clips 1,000 to 1,049, and the
    file every clip plays (the same stretch of it). */
struct CrossfadeLane
{
    CrossfadeLane()
    {
        bool ownedFolder = false;
        const auto media = benchsupport::mediaFolder ("CrossfadeLane", ownedFolder);
        const auto file = media.getChildFile ("crossfade-lane-source.wav");
        if (! file.existsAsFile())
            benchsupport::writeWav24 (file, 1, 48000.0, clipLength + 2 * sourceMargin, benchsupport::noise (7, 0.5f));
        source = AudioFile::get (file);
        if (ownedFolder)
            folderToDelete = media;

        track = editingbench::addAudioTrack (edit, "Dialogue");

        const auto viewStart = (double) (clipCount / 2) * (double) clipLength;
        auto& state = edit.getEditState();
        state.setViewWidthPixels ((float) laneWidth);
        state.setViewStartSampleF (viewStart);
        state.setSamplesPerPixel (samplesPerPixel);

        std::vector<std::shared_ptr<AudioClip>> clips;
        std::vector<TrackCrossfade> crossfades;
        for (int c = 0; c < clipCount; ++c)
        {
            const auto start = c * clipLength;
            clips.push_back (AudioClip::create (source, sourceMargin, start, start + clipLength));
            if (c > 0)
                crossfades.emplace_back (clips[(size_t) c - 1]->getId(), clips.back()->getId(), start, halfLength,
                                         FadeCurveType::ConstantPower, 2.0f);

            // Where the lane's layout puts the view: x from the view mapping, full height.
            auto view = std::make_unique<AudioClipComponent> (clips.back(), juce::Colour (0xff00bfff));
            const auto x = (int) std::lround (((double) start - viewStart) / samplesPerPixel);
            view->setBounds (x, 0, (int) (clipLength / samplesPerPixel), laneHeight);
            views.push_back (std::move (view));
        }
        track->replaceClipsAddingCrossfades (clips, crossfades);
        host.setBounds (0, 0, laneWidth, laneHeight);
    }

    ~CrossfadeLane()
    {
        views.clear();
        track.reset();
        source.reset();
        if (folderToDelete != juce::File())
            folderToDelete.deleteRecursively();
    }

    juce::File folderToDelete;
    std::shared_ptr<AudioFile> source;
    Edit edit;
    std::shared_ptr<AudioTrack> track;
    std::vector<std::unique_ptr<AudioClipComponent>> views;
    juce::Component host;
};

void BM_CrossfadePaint2000ClipsView50 (benchmark::State& state)
{
    CrossfadeLane lane;
    if (lane.track->getCrossfades().size() != (size_t) clipCount - 1)
    {
        state.SkipWithError ("the crossfades were not all accepted");
        return;
    }
    TrackCrossfadePainter painter;
    juce::Image image (juce::Image::ARGB, laneWidth, laneHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // One selected crossfade in view and one hovered edge, as during a trim.
    const std::vector<juce::String> selected {lane.track->getCrossfades()[(size_t) clipCount / 2 + 10].getId()};
    const TrackCrossfadePainter::Hover hover {lane.track->getCrossfades()[(size_t) clipCount / 2 + 20].getId(), 1};

    int64_t allocations = 0;
    for (auto _ : state)
    {
        const auto before = benchsupport::allocationCount.load();
        benchsupport::countAllocations = true;
        const auto mapper = ViewRangeMapper::fromComponent (lane.edit, lane.host);
        painter.paint (g, *lane.track, lane.views, mapper, std::nullopt, hover, selected);
        benchsupport::countAllocations = false;
        allocations += benchsupport::allocationCount.load() - before;
    }
    state.counters["allocs_per_op"] = benchmark::Counter ((double) allocations / (double) state.iterations());
}
BENCHMARK (BM_CrossfadePaint2000ClipsView50)->Unit (benchmark::kMicrosecond);

void runHover (benchmark::State& state, CrossfadeDragController::DragMode mode)
{
    CrossfadeLane lane;
    CrossfadeDragController controller;
    int64_t allocations = 0;
    int i = 0;
    for (auto _ : state)
    {
        // Pointer x spread over the lane, so that moves land on boxes, near their edges
        // and on plain clips.
        const juce::Point<float> position ((float) ((i++ * 37) % laneWidth) + 0.25f, 50.0f);
        const auto before = benchsupport::allocationCount.load();
        benchsupport::countAllocations = true;
        const auto mapper = ViewRangeMapper::fromComponent (lane.edit, lane.host);
        benchmark::DoNotOptimize (controller.updateHover (*lane.track, lane.views, mapper, mode, position));
        benchsupport::countAllocations = false;
        allocations += benchsupport::allocationCount.load() - before;
    }
    state.counters["allocs_per_op"] = benchmark::Counter ((double) allocations / (double) state.iterations());
}

void BM_CrossfadeHoverMoveMode2000Clips (benchmark::State& state)
{
    runHover (state, CrossfadeDragController::DragMode::MoveCut);
}
BENCHMARK (BM_CrossfadeHoverMoveMode2000Clips)->Unit (benchmark::kMicrosecond);

void BM_CrossfadeHoverTrimMode2000Clips (benchmark::State& state)
{
    runHover (state, CrossfadeDragController::DragMode::Trim);
}
BENCHMARK (BM_CrossfadeHoverTrimMode2000Clips)->Unit (benchmark::kMicrosecond);
} // namespace
