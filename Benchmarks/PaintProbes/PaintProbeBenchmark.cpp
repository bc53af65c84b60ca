#include "Gui/Components/Track/TrackContentPanel.h"

#include "Audio/Transport.h"
#include "Editing/ClipSelectionManager.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Gui/Components/Track/PlaybackUiRefreshController.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include "BenchmarkFiles.h"
#include "Editing/EditingBenchmarkSupport.h"

#include <benchmark/benchmark.h>

// What the paint probes cost with every DEBUG_* switch off: one full paint of a timeline
// panel of 100 lanes (30 px each, 1440 px wide, 10 clips per lane) into a software image.
// The same source builds two executables: PaintProbeBenchmarks over the interface as it
// ships, PaintProbeOffBenchmarks over a copy of it built with the probes compiled to nothing
// (BRINDLEMOOR_PAINT_PROBES_OFF). Goal: the first's median at most 1.02 times the second's.

namespace
{
constexpr int laneCount = 100;
constexpr int clipsPerLane = 10;
constexpr int width = 1440;
constexpr int laneHeight = 30;
constexpr double samplesPerPixel = 512.0;
constexpr int64_t clipLength = 48000 * 4;

std::shared_ptr<AudioFile> sourceFile()
{
    static const auto file = []
    {
        const auto wav = benchsupport::makeTemporaryFolder ("probe-bench").getChildFile ("source.wav");
        benchsupport::writeWav24 (wav, 1, 48000.0, clipLength + 8000, benchsupport::noise (7, 0.5f));
        return AudioFile::get (wav);
    }();
    return file;
}

struct Panel100
{
    Panel100()
    {
        for (int t = 0; t < laneCount; ++t)
        {
            auto track = editingbench::addAudioTrack (edit, "Track " + juce::String (t));
            track->setHeight ((float) laneHeight);
            std::vector<std::shared_ptr<AudioClip>> clips;
            for (int c = 0; c < clipsPerLane; ++c)
            {
                const auto start = c * (clipLength + 48000) + (t % 7) * 4800;
                clips.push_back (AudioClip::create (sourceFile(), 4000, start, start + clipLength));
            }
            track->replaceClips (clips);
        }
        auto& state = edit.getEditState();
        state.setSamplesPerPixel (samplesPerPixel);
        state.setViewStartSampleF (0.0);
        selectionManager.setCursorController (&cursor);

        panel = std::make_unique<TrackContentPanel> (edit, selectionManager, clipSelection, refresh);
        panel->setShowsEmbeddedRulerRow (false);
        panel->setBounds (0, 0, width, laneCount * laneHeight);
        panel->updateLayout();
    }

    Edit edit;
    SelectionManager selectionManager {edit};
    CursorController cursor {edit, selectionManager};
    ClipSelectionManager clipSelection {edit};
    PlaybackUiRefreshController refresh {edit.getEditState(), 30};
    std::unique_ptr<TrackContentPanel> panel;
};

void BM_PaintPanel100LanesSwitchesOff (benchmark::State& state)
{
    Panel100 big;
    juce::Image image (juce::Image::ARGB, width, laneCount * laneHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        big.panel->paintEntireComponent (g, false);
    }
    state.counters["lanes"] = (double) big.panel->getLanes().size();
}
BENCHMARK (BM_PaintPanel100LanesSwitchesOff)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
} // namespace
