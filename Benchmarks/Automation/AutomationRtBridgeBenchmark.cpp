#include "Automation/AutomationRtBridge.h"
#include "Automation/NativeParameterKeys.h"

#include "AllocationCounting.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>

using benchsupport::allocationCount;
using benchsupport::countAllocations;

namespace
{
using Snapshot = AutomationRtParameterSnapshot;
using SnapshotPtr = std::shared_ptr<const Snapshot>;

constexpr int blockLength = 512;
// Playback loops over this stretch so that the lanes below keep their shape for ever.
constexpr int64_t loopLength = int64_t (1) << 22;

enum class LaneShape
{
    flat, ///< two equal points around the loop: one constant, valid for the whole loop
    ramp, ///< a straight line across the loop: a linear ramp rebuilt every block
    bent  ///< a point every 100 samples alternating low and high: per-sample values every block
};

SnapshotPtr makeLane (LaneShape shape)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->useCurve = true;
    switch (shape)
    {
        case LaneShape::flat:
            snapshot->points = {{0, 0.5f}, {loopLength + blockLength, 0.5f}};
            break;
        case LaneShape::ramp:
            snapshot->points = {{0, 0.0f}, {loopLength + blockLength, 1.0f}};
            break;
        case LaneShape::bent:
            for (int64_t s = 0; s <= loopLength + blockLength; s += 100)
                snapshot->points.push_back ({s, (s / 100) % 2 == 0 ? 0.25f : 0.75f});
            break;
    }
    return snapshot;
}

/** What a track parameter handle does: keeps the latest curve and lets go of the previous. */
class LatestCurveConsumer : public IAutomationRtCurveConsumer
{
public:
    void publishCurve (std::shared_ptr<const ResolvedParameterCurve> curve) override
    {
        current = std::move (curve);
        benchmark::DoNotOptimize (current.get());
    }

private:
    std::shared_ptr<const ResolvedParameterCurve> current;
};

void publishCurvesForBlock (benchmark::State& state, LaneShape shape)
{
    const auto numParameters = (int) state.range (0);

    std::map<juce::String, SnapshotPtr> snapshots;
    AutomationRtBridge bridge {[&snapshots] (const ParameterId& id) { return snapshots[id.toString()]; }};

    const auto lane = makeLane (shape);
    std::vector<std::shared_ptr<LatestCurveConsumer>> consumers;
    for (int i = 0; i < numParameters; ++i)
    {
        const auto id = ParameterId::fromTrackId ("track" + juce::String (i), NativeParameterKeys::pan);
        snapshots[id.toString()] = lane;
        consumers.push_back (std::make_shared<LatestCurveConsumer>());
        bridge.registerRtCurveConsumer (id, {-1.0f, 1.0f}, consumers.back());
    }

    int64_t blockStart = 0;
    const auto nextBlock = [&blockStart]
    {
        const auto start = blockStart;
        blockStart = (blockStart + blockLength) % loopLength;
        return start;
    };

    // Warm up: first curves, pools and request lists.
    for (int i = 0; i < 8; ++i)
        bridge.publishCurvesForBlock (nextBlock(), blockLength);

    allocationCount = 0;
    for (auto _ : state)
    {
        const auto start = nextBlock();
        countAllocations = true;
        bridge.publishCurvesForBlock (start, blockLength);
        countAllocations = false;
    }

    state.counters["allocsPerBlock"] =
        benchmark::Counter ((double) allocationCount.load(), benchmark::Counter::kAvgIterations);
    state.counters["timePerParameter"] = benchmark::Counter (
        (double) numParameters, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel (juce::String (numParameters).toStdString() + " parameters");
}

void flatLanes (benchmark::State& state)
{
    publishCurvesForBlock (state, LaneShape::flat);
}
void rampLanes (benchmark::State& state)
{
    publishCurvesForBlock (state, LaneShape::ramp);
}
void bentLanes (benchmark::State& state)
{
    publishCurvesForBlock (state, LaneShape::bent);
}
} // namespace

BENCHMARK (flatLanes)->Arg (100)->Arg (1000)->Arg (1024);
BENCHMARK (rampLanes)->Arg (100)->Arg (1000)->Arg (1024);
BENCHMARK (bentLanes)->Arg (100)->Arg (1000)->Arg (1024);
