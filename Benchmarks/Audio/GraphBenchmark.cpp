#include "Audio/GraphInstance.h"
#include "Audio/GraphManager.h"
#include "Audio/GraphRuntimeUpdater.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Audio/RenderGraph.h"
#include "Audio/Transport.h"
#include "Automation/AutomationManager.h"
#include "AllocationCounting.h"
#include "GeneratedSession.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/TrackPluginInstance.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The live graph of generated sessions (see GeneratedSession.h: mono tracks with 20 clips,
// fades, crossfades, a volume ramp and two sends to aux buses each).
//
// BM_GraphBlock/<tracks>: one 512-sample block at 48 kHz as the render worker makes it
// (transport position set to the block, prepareAutomationForBlock, processBlock), on the
// calling thread, the start advancing block by block through the whole loop once. Every track
// reads a file of its own, in which every clip plays a stretch of its own: as much material as
// the run plays. The source files are read once before timing and one pass is played untimed
// first; every block, of that pass and of the timed one, is checked (outside its time): sound
// on every output channel where a clip plays, silence where none does.
//   rtFactor      block duration (512 / 48000 s) / wall time per block: how many times
//                 faster than real time the graph renders on one core
//   usPerBlock    mean wall time per block; p50/p99/maxUsPerBlock its distribution
//   usPerTrack    usPerBlock over the number of tracks: flat when the cost grows linearly
//   percentOfPeriod  usPerBlock as a share of the block's duration (10.67 ms), one core
//   allocsPerBlock  allocations made by the rendering thread per block
//   ourAllocsPerBlock  of those, the ones made outside the plug-in calls (goal 0)
//   pluginAllocsPerBlock  of those, the ones made inside the plug-in calls (BM_GraphBlockPlugins
//                 only): the test plug-in allocates nothing itself; the framework's VST3
//                 wrapper does, once per call
//
// BM_GraphBlockPlugins/<tracks>: the same with one insert of the in-tree test plug-in (a
// gain) on every track; skipped where the tree does not build it.
//
// BM_GraphBlockSilent/<tracks>: the same as BM_GraphBlock, played over a stretch after every
// clip has ended: the graph's own cost per block (every node runs, no clip is read).
//
// BM_FullRebuildSteady, BM_FullRebuildFirst: GraphRuntimeUpdater::rebuildFromEdit followed by
// refreshAutomationRtHandles, which is what the engine's rebuildFromEdit runs for an edit
// without plug-ins; the steady rebuilds and the first apart (see each below).

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int blockSize = 512;
constexpr double blockSeconds = (double) blockSize / (double) bench::GeneratedSession::sampleRate;
constexpr int64_t blocksPerLoop = bench::GeneratedSession::getLoopLength() / blockSize;

double microsecondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro> (to - from).count();
}

/** Plays the graph block after block through the session's loop. */
class BlockPlayer
{
public:
    /** Plays [origin, origin + loop length) over and over. */
    BlockPlayer (GraphInstance& graphInstance, Transport& transportToUse, int64_t originSample = 0)
        : instance (graphInstance), transport (transportToUse),
          buffer (graphInstance.getGraphManager()->getOutputChannelCount(), blockSize), origin (originSample),
          start (originSample)
    {
        transport.playing = true;
    }

    /** One block, as the render worker runs it: the track sources read the transport's
        position, the automation the block's start. */
    void renderNextBlock()
    {
        transport.position.store (start);
        buffer.clear();
        instance.prepareAutomationForBlock (start, blockSize);
        instance.processBlock (buffer, midi);

        start += blockSize;
        if (start + blockSize > origin + bench::GeneratedSession::getLoopLength())
            start = origin;
    }

    /** Where the next block starts. */
    int64_t getNextStart() const noexcept { return start; }

    /** True when every channel of the last block holds a sample other than zero. */
    bool lastBlockSoundsOnEveryChannel() const
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            if (buffer.getMagnitude (channel, 0, blockSize) <= 0.0f)
                return false;
        return buffer.getNumChannels() > 0;
    }

    /** True when every sample of the last block is zero. */
    bool lastBlockIsSilent() const { return buffer.getMagnitude (0, blockSize) <= 0.0f; }

private:
    GraphInstance& instance;
    Transport& transport;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int64_t origin = 0;
    int64_t start = 0;
};

std::string describe (const bench::GeneratedSession& session)
{
    return std::to_string (session.getTracks().size()) + " mono tracks, " + std::to_string (session.getClipCount()) +
           " clips, " + std::to_string (session.getCrossfadeCount()) + " crossfades, " +
           std::to_string (session.getSendCount()) + " sends";
}

//==============================================================================
/** What the clips of the session play in the block [start, start + blockSize). */
enum class Coverage
{
    none,    ///< no clip: the block must be silent
    partial, ///< a clip starts or ends near it: its faded edge may be all the block holds
    whole    ///< a clip plays all of it: every channel must sound
};

/** The block is widened by this on both sides: a plug-in's latency, made up for by the graph,
    moves what a block plays by up to that. */
constexpr int64_t coverageMargin = 2 * blockSize;

Coverage coverageOf (const bench::GeneratedSession& session, int64_t start)
{
    const auto from = start - coverageMargin;
    const auto to = start + blockSize + coverageMargin;
    auto coverage = Coverage::none;
    for (const auto& track : session.getTracks())
        for (const auto& clip : track->getClips())
        {
            if (clip->getSessionStartSample() <= from && clip->getSessionEndSample() >= to)
                return Coverage::whole;
            if (clip->getSessionStartSample() < to && clip->getSessionEndSample() > from)
                coverage = Coverage::partial;
        }
    return coverage;
}

enum class Variant
{
    plain,
    plugins,
    silent
};

/** One insert of the test plug-in on every track; an error message when it cannot. */
std::string addTestPluginToEveryTrack (const bench::GeneratedSession& session)
{
    const auto bundle = bench::GeneratedSession::findTestPlugin();
    if (! bundle.exists())
        return "the in-tree test plug-in is not built in this tree";

    int index = 0;
    for (const auto& track : session.getTracks())
        if (! track->getPlugins().appendRestored (
                bench::GeneratedSession::makeInsert ("a" + juce::String (index++), bundle, ChannelsFormat::Mono)))
            return "the test plug-in was refused on " + track->getName().toStdString();
    return {};
}

void playBlocks (benchmark::State& state, Variant variant)
{
    const bench::DiscardingLogger logger;
    const auto trackCount = (int) state.range (0);

    bench::GeneratedSession session (trackCount, bench::GeneratedSession::SourceFiles::perTrack);
    if (session.getError().isNotEmpty())
        return state.SkipWithError (session.getError().toRawUTF8());
    if (variant == Variant::plugins)
        if (const auto error = addTestPluginToEveryTrack (session); ! error.empty())
            return state.SkipWithError (error.c_str());

    auto instance = session.buildGraph();
    if (variant == Variant::plugins)
    {
        auto* store = instance->getGraphManager()->getPluginRuntimeInstanceStore();
        for (int index = 0; index < trackCount; ++index)
            if (store == nullptr || store->get ("a" + juce::String (index)) == nullptr)
                return state.SkipWithError ("a track's test plug-in did not load");
    }

    // The silent variant plays a stretch after every clip's end: every node still runs,
    // but no clip is read, which leaves the graph's own cost.
    const int64_t origin = variant == Variant::silent ? 2 * bench::GeneratedSession::getLoopLength() : 0;
    BlockPlayer player (*instance, *session.getEdit()->getTransport(), origin);

    // What each block of the loop must hold, found once: sound on every channel where a clip
    // plays all of it, silence where none plays.
    std::vector<Coverage> coverageByBlock ((size_t) blocksPerLoop);
    for (int64_t i = 0; i < blocksPerLoop; ++i)
        coverageByBlock[(size_t) i] = coverageOf (session, origin + i * blockSize);
    const auto checkLastBlock = [&] (int64_t blockStart) -> std::string
    {
        const auto coverage = coverageByBlock[(size_t) ((blockStart - origin) / blockSize)];
        const auto silentWhereAClipPlays = coverage == Coverage::whole && ! player.lastBlockSoundsOnEveryChannel();
        const auto soundWhereNoClipPlays = coverage == Coverage::none && ! player.lastBlockIsSilent();
        if (! silentWhereAClipPlays && ! soundWhereNoClipPlays)
            return {};
        return "the block at sample " + std::to_string (blockStart) +
               (silentWhereAClipPlays ? " is silent on a channel where a clip plays" : " sounds where no clip plays");
    };

    bench::GeneratedMedia::get().warmCache();
    for (int64_t i = 0; i < blocksPerLoop; ++i)
    {
        const auto blockStart = player.getNextStart();
        player.renderNextBlock();
        if (const auto error = checkLastBlock (blockStart); ! error.empty())
            return state.SkipWithError (error.c_str());
    }

    std::vector<double> blockMicroseconds;
    blockMicroseconds.reserve ((size_t) state.max_iterations);

    // Every timed block is checked too, outside its time: the figures are of the blocks alone.
    const auto allocationsBefore = benchsupport::allocationCount.load();
    const auto pluginAllocationsBefore = benchsupport::pluginCallAllocationCount.load();
    double elapsedSeconds = 0.0;
    for (auto _ : state)
    {
        const auto blockStart = player.getNextStart();
        benchsupport::countAllocations = true;
        const auto began = Clock::now();
        player.renderNextBlock();
        const auto microseconds = microsecondsBetween (began, Clock::now());
        benchsupport::countAllocations = false;
        blockMicroseconds.push_back (microseconds);
        elapsedSeconds += microseconds / 1.0e6;
        state.SetIterationTime (microseconds / 1.0e6);
        if (const auto error = checkLastBlock (blockStart); ! error.empty())
            return state.SkipWithError (("timed pass: " + error).c_str());
    }
    benchsupport::countAllocations = false;
    const auto allocations = benchsupport::allocationCount.load() - allocationsBefore;
    const auto pluginAllocations = benchsupport::pluginCallAllocationCount.load() - pluginAllocationsBefore;

    const auto summary = bench::DurationSummary::of (blockMicroseconds);
    const auto blocks = (double) blockMicroseconds.size();
    state.counters["rtFactor"] = blocks * blockSeconds / elapsedSeconds;
    state.counters["usPerBlock"] = elapsedSeconds * 1.0e6 / blocks;
    state.counters["usPerTrack"] = elapsedSeconds * 1.0e6 / blocks / (double) trackCount;
    state.counters["percentOfPeriod"] = 100.0 * elapsedSeconds / (blocks * blockSeconds);
    state.counters["p50UsPerBlock"] = summary.p50;
    state.counters["p99UsPerBlock"] = summary.p99;
    state.counters["maxUsPerBlock"] = summary.max;
    if (const auto* schedule = instance->getGraph()->getSchedule())
        state.counters["buffers"] = (double) schedule->getBufferCount();
    if (benchsupport::isCountingAvailable())
    {
        state.counters["allocsPerBlock"] = (double) allocations / blocks;
        state.counters["ourAllocsPerBlock"] = (double) (allocations - pluginAllocations) / blocks;
        if (variant == Variant::plugins)
            state.counters["pluginAllocsPerBlock"] = (double) pluginAllocations / blocks;
    }
    state.SetLabel (describe (session) + (variant == Variant::plugins ? ", a test plug-in on every track" : ""));

    instance->shutdown();
}

void BM_GraphBlock (benchmark::State& state)
{
    playBlocks (state, Variant::plain);
}

void BM_GraphBlockPlugins (benchmark::State& state)
{
    playBlocks (state, Variant::plugins);
}

void BM_GraphBlockSilent (benchmark::State& state)
{
    playBlocks (state, Variant::silent);
}

// One pass through the 40 s loop per size.
void blockSessionSizes (benchmark::internal::Benchmark* benchmark)
{
    for (const auto tracks : {8, 16, 64, 128, 384, 512, 1024})
        benchmark->Arg (tracks);
    benchmark->Iterations (blocksPerLoop)->Unit (benchmark::kMicrosecond)->UseManualTime();
}
BENCHMARK (BM_GraphBlock)->Apply (blockSessionSizes);
BENCHMARK (BM_GraphBlockPlugins)->Apply (blockSessionSizes);

BENCHMARK (BM_GraphBlockSilent)
    ->Arg (384)
    ->Arg (1024)
    ->Iterations (blocksPerLoop)
    ->Unit (benchmark::kMicrosecond)
    ->UseManualTime();

//==============================================================================
/** Full rebuilds of a built graph, each as the engine runs one for an edit without
    plug-ins, timed on the message thread. */
class Rebuilder
{
public:
    explicit Rebuilder (const bench::GeneratedSession& sessionToUse)
        : session (sessionToUse), instance (session.buildGraph()), manager (instance->getGraphManager()),
          player (*instance, *session.getEdit()->getTransport())
    {
        player.renderNextBlock();
        // The moment a user's next edit would give the background thread.
        session.getEdit()->getAutomationManager().getRtBridge().waitForReadyCurves (std::chrono::seconds (30));
    }

    ~Rebuilder() { instance->shutdown(); }

    /** One rebuild; returns its message thread time in ms. Afterwards (not timed) a block is
        rendered and the retired graph freed, as a running device lets happen at once. */
    double rebuild()
    {
        const auto t0 = Clock::now();
        instance->getRuntimeUpdater()->rebuildFromEdit();
        const auto t1 = Clock::now();
        instance->refreshAutomationRtHandles();
        const auto t2 = Clock::now();

        session.applySendLevels (*manager);
        player.renderNextBlock(); // the render thread moves to the new graph
        const auto t3 = Clock::now();
        manager->getRetirementQueue().collect();
        const auto t4 = Clock::now();

        last = {microsecondsBetween (t0, t1) / 1000.0, microsecondsBetween (t1, t2) / 1000.0,
                microsecondsBetween (t3, t4) / 1000.0};
        return last.rebuildMs + last.refreshMs;
    }

    struct Times
    {
        double rebuildMs = 0.0, refreshMs = 0.0, freeRetiredMs = 0.0;
    };
    Times last;

    GraphManager& getManager() const noexcept { return *manager; }

private:
    const bench::GeneratedSession& session;
    std::unique_ptr<GraphInstance> instance;
    GraphManager* manager;
    BlockPlayer player;
};

// BM_FullRebuildSteady/<tracks>/manual_time: the rebuilds after the first. The time column is
// the steady rebuild alone (steadyMessageThreadMs): each iteration follows a rebuild whose
// retired graph was freed. The first rebuild runs once before them, untimed.
//   rebuildMs     the updater's full rebuild
//   refreshMs     republishing every lane's curve afterwards
//   steadyMessageThreadMs what of a steady rebuild keeps the message thread waiting (all of
//                 it: the build and the republishing run there); the time column
//   freeRetiredMs freeing the previous graph's modules and parameters later, on the message
//                 thread, once the render thread has moved to the new graph (not timed)
void BM_FullRebuildSteady (benchmark::State& state)
{
    const bench::DiscardingLogger logger;
    bench::GeneratedSession session ((int) state.range (0));
    if (session.getError().isNotEmpty())
        return state.SkipWithError (session.getError().toRawUTF8());

    Rebuilder rebuilder (session);
    rebuilder.rebuild(); // the first

    Rebuilder::Times total;
    double steadyMs = 0.0;
    for (auto _ : state)
    {
        const auto ms = rebuilder.rebuild();
        steadyMs += ms;
        total.rebuildMs += rebuilder.last.rebuildMs;
        total.refreshMs += rebuilder.last.refreshMs;
        total.freeRetiredMs += rebuilder.last.freeRetiredMs;
        state.SetIterationTime (ms / 1000.0);
    }

    const auto n = (double) state.iterations();
    auto& manager = rebuilder.getManager();
    state.counters["rebuildMs"] = total.rebuildMs / n;
    state.counters["refreshMs"] = total.refreshMs / n;
    state.counters["steadyMessageThreadMs"] = steadyMs / n;
    state.counters["freeRetiredMs"] = total.freeRetiredMs / n;
    state.counters["retiredPending"] = (double) manager.getRetirementQueue().getPendingCount();
    if (const auto* schedule = manager.getGraph()->getSchedule())
        state.counters["scheduleBuffers"] = (double) schedule->getBufferCount();
    state.SetLabel (describe (session));
}

// BM_FullRebuildFirst/<tracks>/manual_time: the first rebuild after the graph was built, which
// has nothing of an earlier rebuild to reuse. Each iteration builds a new graph (untimed) and
// rebuilds it once. The time column is the first rebuild alone (firstMessageThreadMs).
//   rebuildMs, refreshMs  as for BM_FullRebuildSteady
//   firstMessageThreadMs  the time column
void BM_FullRebuildFirst (benchmark::State& state)
{
    const bench::DiscardingLogger logger;
    bench::GeneratedSession session ((int) state.range (0));
    if (session.getError().isNotEmpty())
        return state.SkipWithError (session.getError().toRawUTF8());

    Rebuilder::Times total;
    double firstMs = 0.0;
    for (auto _ : state)
    {
        std::optional<Rebuilder> rebuilder;
        rebuilder.emplace (session);
        const auto ms = rebuilder->rebuild();
        firstMs += ms;
        total.rebuildMs += rebuilder->last.rebuildMs;
        total.refreshMs += rebuilder->last.refreshMs;
        state.SetIterationTime (ms / 1000.0);
    }

    const auto n = (double) state.iterations();
    state.counters["rebuildMs"] = total.rebuildMs / n;
    state.counters["refreshMs"] = total.refreshMs / n;
    state.counters["firstMessageThreadMs"] = firstMs / n;
    state.SetLabel (describe (session));
}

// The time columns are set by hand (UseManualTime).
BENCHMARK (BM_FullRebuildSteady)->Arg (50)->Iterations (20)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (BM_FullRebuildSteady)->Arg (200)->Iterations (5)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (BM_FullRebuildSteady)->Arg (500)->Iterations (6)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (BM_FullRebuildSteady)->Arg (1000)->Iterations (3)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (BM_FullRebuildSteady)->Arg (2000)->Iterations (3)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (BM_FullRebuildFirst)->Arg (50)->Iterations (10)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (BM_FullRebuildFirst)->Arg (200)->Iterations (5)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (BM_FullRebuildFirst)->Arg (500)->Iterations (5)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (BM_FullRebuildFirst)->Arg (1000)->Iterations (3)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (BM_FullRebuildFirst)->Arg (2000)->Iterations (3)->Unit (benchmark::kMillisecond)->UseManualTime();

//==============================================================================
// BM_ScheduleBuild/<tracks>: compiling the render schedule alone from a built graph's nodes
// and connections and swapping it in (what the graph does at the end of every build), on
// the message thread.
//   scheduleMs   per schedule
//   buffers      channel buffers the schedule renders with
void BM_ScheduleBuild (benchmark::State& state)
{
    const bench::DiscardingLogger logger;
    bench::GeneratedSession session ((int) state.range (0));
    if (session.getError().isNotEmpty())
        return state.SkipWithError (session.getError().toRawUTF8());

    auto instance = session.buildGraph();
    auto* manager = instance->getGraphManager();
    BlockPlayer player (*instance, *session.getEdit()->getTransport());
    player.renderNextBlock();

    double scheduleMs = 0.0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        manager->getGraph()->rebuildSchedule();
        scheduleMs += microsecondsBetween (t0, Clock::now()) / 1000.0;

        state.PauseTiming();
        player.renderNextBlock(); // the replaced schedule can be freed
        manager->getRetirementQueue().collect();
        state.ResumeTiming();
    }

    state.counters["scheduleMs"] = scheduleMs / (double) state.iterations();
    if (const auto* schedule = manager->getGraph()->getSchedule())
        state.counters["buffers"] = (double) schedule->getBufferCount();
    state.SetLabel (describe (session));

    instance->shutdown();
}

BENCHMARK (BM_ScheduleBuild)
    ->Arg (50)
    ->Arg (200)
    ->Arg (500)
    ->Arg (1000)
    ->Iterations (10)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
