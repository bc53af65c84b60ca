/*
 * Times the debug tools on synthetic input: recording and flushing painted areas, capturing a
 * window's picture, exporting an audio graph as text and taking a snapshot of watched values. Each
 * benchmark builds its input before its loop and reports a size as a counter, which shows how much
 * work the time stands for. The two tracker benchmarks also pause the clock inside the loop,
 * because recordPaint fills the state that flush empties, and only one of the two may be timed.
 * The other three read the same input on every pass.
 */
#include "Audio/GraphNode.h"
#include "Audio/ParameterOnlyProcessor.h"
#include "Audio/VolumeNode.h"
#include "Debug/DebugHotspotPaintTracker.h"
#include "Debug/DebugWatchRegistry.h"
#include "Debug/Tools/AudioGraphMermaidExporter.h"
#include "Debug/Tools/DebugHotspotPaintView.h"
#include "Model/EditState.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

// The diagnostics' costs when switched on. Goals: recordPaint of a full 1920 x 1080 paint
// (8,160 cells) at most 2 ms; a flush of 8,160 cells at most 5 ms; the hot-spot window's
// picture of a 1920 x 1080 main window at most 50 ms on the message thread (needs an X
// display: run under Xvfb); the Mermaid dump of a 500-track graph at most 20 ms; a watch
// snapshot of 2,000 watches (500 tracks x 4) at most 2 ms.

namespace
{
const juce::Rectangle<int> fullHd (0, 0, 1920, 1080);

void BM_HotspotRecordFullHdPaint (benchmark::State& state)
{
    DebugHotspotPaintTracker tracker;
    const juce::String component ("TrackContentPanel");
    for (auto _ : state)
    {
        // Into an empty period: every cell is a new entry, the dearest case.
        tracker.recordPaint (fullHd, component, __FILE__, __LINE__, "paint", 0.001);
        // The flush stays off the clock and gives the next pass its empty period; without it,
        // later passes would record into cells that already have entries.
        state.PauseTiming();
        tracker.flush (false);
        state.ResumeTiming();
    }
    // Worked out from the rectangle by the static helper, not read back from the tracker.
    state.counters["cells"] = (double) DebugHotspotPaintTracker::collectCoveredCells (fullHd).size();
}
BENCHMARK (BM_HotspotRecordFullHdPaint)->Unit (benchmark::kMillisecond);

void BM_HotspotFlush8160Cells (benchmark::State& state)
{
    DebugHotspotPaintTracker tracker;
    const juce::String component ("TrackContentPanel");
    size_t cells = 0;
    for (auto _ : state)
    {
        // The timed flush empties the tracker, so each pass has to fill it again first, off the
        // clock.
        state.PauseTiming();
        tracker.recordPaint (fullHd, component, __FILE__, __LINE__, "paint", 0.001);
        // A few busier spots, so that the sort has work to do.
        for (int i = 0; i < 40; ++i)
            tracker.recordPaint ({(i * 97) % 1900, (i * 53) % 1060, 48, 32}, component, __FILE__, __LINE__, "paint",
                                 std::nullopt);
        state.ResumeTiming();
        // The flush's own result supplies the counter, so it shows the cells of the last pass,
        // busier spots included.
        cells = tracker.flush (false).cells.size();
    }
    state.counters["cells"] = (double) cells;
}
BENCHMARK (BM_HotspotFlush8160Cells)->Unit (benchmark::kMillisecond);

//==============================================================================
/** A main window of lanes: rows of clips with names, roughly what the timeline paints. */
struct Lanes : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1a171c));
        for (int y = 0; y < getHeight(); y += 30)
        {
            g.setColour (juce::Colour (0xff2a262e));
            g.fillRect (0, y + 29, getWidth(), 1);
            // Each row starts 40 pixels further right than the one above, and every fifth row
            // starts again at 0. At y = 90, row 3, clips start at x = 120, 380, 640 and so on,
            // each 220 wide with a gap of 40.
            for (int x = (y / 30) % 5 * 40; x < getWidth(); x += 260)
            {
                g.setColour (juce::Colour (0xff453f4a));
                g.fillRoundedRectangle ((float) x, (float) y + 2, 220.0f, 25.0f, 4.0f);
                g.setColour (juce::Colour (0xffe0dde3));
                g.drawText ("Clip " + juce::String (x + y), x + 6, y + 4, 200, 12, juce::Justification::left);
            }
        }
    }
};

void BM_HotspotCaptureFullHdWindow (benchmark::State& state)
{
    // Checked before any window is made, since opening one needs the display.
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("needs an X display (run under Xvfb)");
        return;
    }

    // The window only refers to this component and does not delete it. Declared before the window,
    // it is also destroyed after it.
    Lanes lanes;
    juce::DocumentWindow main ("Main", juce::Colours::black, 0, true);
    main.setUsingNativeTitleBar (true);
    // With false the window does not resize itself to fit the content; setBounds below decides the
    // size, and the lanes follow the window.
    main.setContentNonOwned (&lanes, false);
    main.setBounds (fullHd);
    main.setVisible (true);

    EditState editState;
    DebugHotspotPaintView view (editState);
    // Read only after the window has been sized and shown, because the lanes get their size and
    // their place on the screen from it.
    view.setSourceBounds (lanes.getLocalBounds(), lanes.getScreenBounds());
    int width = 0;
    for (auto _ : state)
    {
        const auto image = view.captureSourceBackground();
        width = image.getWidth();
        benchmark::DoNotOptimize (image);
    }
    state.counters["width"] = width;
    main.clearContentComponent();
}
BENCHMARK (BM_HotspotCaptureFullHdWindow)->Unit (benchmark::kMillisecond);

//==============================================================================
/** A track node: one input, two outputs. */
struct TrackSource : ParameterOnlyProcessor
{
    explicit TrackSource (juce::String n)
        : ParameterOnlyProcessor (BusesProperties()
                                      .withInput ("In", juce::AudioChannelSet::mono(), true)
                                      .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
          name (std::move (n))
    {
    }
    const juce::String getName() const override { return name; }

    juce::String name;
};

// Builds 500 chains of source, volume node and master. With the master and the output node that
// makes 1002 nodes, and two channels per link ask for 2002 connections: 4 per track and 2 from
// master to output. Only the export is timed.
void BM_AudioGraphDump500Tracks (benchmark::State& state)
{
    using Graph = juce::AudioProcessorGraph;
    Graph graph;
    // Has to come before the output node is added: that node takes its channel count from the
    // graph, and with no channels the connections from the master would be refused.
    graph.setPlayConfigDetails (0, 2, 48000.0, 512);
    // Owns the GraphNode that each VolumeNode is given as a raw pointer. Holding them by
    // unique_ptr keeps those addresses fixed while the vector grows to 501 entries.
    std::vector<std::unique_ptr<GraphNode>> described;

    auto volumeNode = [&] (const juce::String& name)
    {
        described.push_back (std::make_unique<GraphNode> (name, name, GraphNodeType::Bus, ChannelsFormat::Stereo));
        // The transport and track pointers are empty because this graph is only described as text
        // here, never prepared or played.
        return std::make_unique<VolumeNode> (
            std::weak_ptr<Transport>(), described.back().get(), std::weak_ptr<Track>(), ChannelsFormat::Stereo,
            ChannelsFormat::Stereo, VolumeNode::RoutingLayout {0, 2, {}}, VolumeNode::BoundParameter {},
            VolumeNode::BoundParameter {}, VolumeNode::BoundParameter {}, VolumeNodePluginChain {}, nullptr, nullptr);
    };

    const auto output =
        graph.addNode (std::make_unique<Graph::AudioGraphIOProcessor> (Graph::AudioGraphIOProcessor::audioOutputNode))
            ->nodeID;
    const auto master = graph.addNode (volumeNode ("Master"))->nodeID;
    for (int ch = 0; ch < 2; ++ch)
        graph.addConnection ({{master, ch}, {output, ch}});
    for (int t = 0; t < 500; ++t)
    {
        const auto source = graph.addNode (std::make_unique<TrackSource> ("Track " + juce::String (t)))->nodeID;
        const auto volume = graph.addNode (volumeNode ("Track " + juce::String (t)))->nodeID;
        for (int ch = 0; ch < 2; ++ch)
        {
            // The source has a single input but two outputs, so both channels can be wired through
            // to the master.
            graph.addConnection ({{source, ch}, {volume, ch}});
            graph.addConnection ({{volume, ch}, {master, ch}});
        }
    }

    int length = 0;
    for (auto _ : state)
    {
        const auto text = AudioGraphMermaidExporter::exportMermaid (graph);
        length = text.length();
        benchmark::DoNotOptimize (text);
    }
    state.counters["nodes"] = graph.getNumNodes();
    state.counters["chars"] = length;
}
BENCHMARK (BM_AudioGraphDump500Tracks)->Unit (benchmark::kMillisecond);

//==============================================================================
void BM_WatchSnapshot2000Watches (benchmark::State& state)
{
    DebugWatchRegistry registry;
    // Sized once, up front: the registry is given the addresses of the elements, and a later
    // resize could move them.
    std::vector<int> values (2000);
    const char* suffixes[] = {" Arm", " Input", " Solo", " Mute"};
    for (int t = 0; t < 500; ++t)
        for (int s = 0; s < 4; ++s)
        {
            // Four neighbouring values belong to each track. Track 2's " Solo" is element 10 and
            // holds 2 + 2 = 4, which reads as "on"; its " Mute" holds 5 and reads as "off".
            auto& value = values[(size_t) (t * 4 + s)];
            value = t + s;
            registry.setWatch ("Track " + juce::String (t) + suffixes[s], &value,
                               [] (const void* o) {
                                   // The address arrives without its type, so this cast has to
                                   // match the int registered above.
                                   return *static_cast<const int*> (o) % 2 == 0 ? juce::String ("on")
                                                                                : juce::String ("off");
                               });
        }

    size_t lines = 0;
    for (auto _ : state)
    {
        const auto snapshot = registry.snapshot();
        lines = snapshot.size();
        benchmark::DoNotOptimize (snapshot);
    }
    // 500 tracks with four suffixes give 2000 different names, so a lower figure here would mean
    // that watches were lost.
    state.counters["watches"] = (double) lines;
}
BENCHMARK (BM_WatchSnapshot2000Watches)->Unit (benchmark::kMillisecond);
} // namespace
