#include "../Benchmarks/AllocationCounting.h"
#include "Automation/AutomationRtBridge.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/VolumeDbCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>

/** Reaches the bridge's registrations lock and the table the render thread walks. */
class AutomationRtBridgeTestAccess
{
public:
    static std::mutex& registrationsMutex (AutomationRtBridge& bridge)
    {
        return bridge.rtCurveConsumerRegistrationsMutex;
    }

    /** The published table as a render call sees it. */
    struct Table
    {
        const void* address = nullptr;
        std::vector<const void*> entries; ///< each entry's address, in walking order
        size_t entrySize = 0;
        std::vector<const AutomationRtParameterSnapshot*> snapshots;
        std::vector<const IAutomationRtCurveConsumer*> consumers;
    };

    static Table published (const AutomationRtBridge& bridge)
    {
        const RtRetiringSlot<AutomationRtBridge::RegistrationTable>::ReadScope pinned (bridge.publishedRegistrations);
        Table table;
        if (pinned.get() == nullptr)
            return table;
        table.address = pinned.get();
        table.entrySize = sizeof (AutomationRtBridge::PublishedRegistration);
        for (size_t i = 0; i < pinned->count.load(); ++i)
        {
            const auto& entry = pinned->entries[i];
            table.entries.push_back (&entry);
            table.snapshots.push_back (entry.snapshot.get());
            table.consumers.push_back (entry.renderState->consumer.lock().get());
        }
        return table;
    }

    /** Runs the function while a render call would pin the published table. */
    template <typename Function>
    static void whilePinned (const AutomationRtBridge& bridge, Function&& function)
    {
        const RtRetiringSlot<AutomationRtBridge::RegistrationTable>::ReadScope pinned (bridge.publishedRegistrations);
        function();
    }

    static size_t retiredTables (const AutomationRtBridge& bridge)
    {
        return bridge.publishedRegistrations.getNumRetired();
    }

    /** Tables published so far. */
    static uint64_t publications (const AutomationRtBridge& bridge)
    {
        return bridge.publishedRegistrations.getVersion();
    }
};

namespace
{
using Point = Automation::Point;
using Points = std::vector<Point>;
using Snapshot = AutomationRtParameterSnapshot;
using SnapshotPtr = std::shared_ptr<const Snapshot>;
using CurvePtr = std::shared_ptr<const ResolvedParameterCurve>;
using MappingKind = AutomationRtBridge::ParameterMappingKind;

constexpr auto maxBridgeSample = std::numeric_limits<int64_t>::max();

const juce::NormalisableRange<float> unitRange {0.0f, 1.0f}; // plain value == normalised value
const juce::NormalisableRange<float> panRange {-1.0f, 1.0f};
const juce::NormalisableRange<float> volumeRange {-144.0f, 12.0f};

SnapshotPtr curveSnapshot (Points points, bool stepped = false)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->useCurve = true;
    snapshot->points = std::move (points);
    snapshot->stepped = stepped;
    return snapshot;
}

SnapshotPtr constantSnapshot (float value)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->constantNormalized = value;
    return snapshot;
}

/** The value of the straight line from (0, 0) to (length, 1) at a sample, as the lane
    evaluation computes it. */
float onUnitRamp (int64_t sample, int64_t length)
{
    return (float) ((double) sample / (double) length);
}

/** The snapshot provider of a test: answers from a table and counts the questions. */
struct SnapshotTable
{
    std::map<juce::String, SnapshotPtr> snapshots;
    std::map<juce::String, int> requests;

    void set (const ParameterId& id, SnapshotPtr snapshot) { snapshots[id.toString()] = std::move (snapshot); }
    int requestsFor (const ParameterId& id) const
    {
        const auto found = requests.find (id.toString());
        return found == requests.end() ? 0 : found->second;
    }

    AutomationRtBridge::SnapshotProvider provider()
    {
        return [this] (const ParameterId& id) -> SnapshotPtr
        {
            const auto key = id.toString();
            ++requests[key];
            const auto found = snapshots.find (key);
            return found == snapshots.end() ? nullptr : found->second;
        };
    }
};

/** Keeps every curve it receives. */
class BridgeRecordingConsumer : public IAutomationRtCurveConsumer
{
public:
    void publishCurve (CurvePtr curve) override
    {
        curves.push_back (curve);
        if (onPublish)
            onPublish (*curve);
    }

    const ResolvedParameterCurve& last() const { return *curves.back(); }

    std::vector<CurvePtr> curves;
    std::function<void (const ResolvedParameterCurve&)> onPublish;
};

/** Counts calls into a counter that outlives it. */
class CountingConsumer : public IAutomationRtCurveConsumer
{
public:
    explicit CountingConsumer (std::shared_ptr<int> counter) : calls (std::move (counter)) {}
    void publishCurve (CurvePtr) override { ++*calls; }

private:
    std::shared_ptr<int> calls;
};

/** A build's worth of pan parameters, one per track. */
constexpr int reuseParameterCount = 20;
std::vector<ParameterId> panIdsOfTracks (const juce::String& prefix)
{
    std::vector<ParameterId> ids;
    for (int track = 0; track < reuseParameterCount; ++track)
        ids.push_back (ParameterId::fromTrackId (prefix + juce::String (track), NativeParameterKeys::pan));
    return ids;
}

// A peak or a dip in the middle of the block: one value per sample.
const SnapshotPtr midBlockPeak = curveSnapshot ({{0, 0.0f}, {50, 1.0f}, {1000, 0.0f}});
const SnapshotPtr midBlockDip = curveSnapshot ({{0, 1.0f}, {50, 0.25f}, {1000, 1.0f}});

/** Every consumer got one per-sample curve of 100 samples, exactly the snapshot's values. */
void expectEachFollows (const std::vector<std::shared_ptr<BridgeRecordingConsumer>>& consumers,
                        const SnapshotPtr& snapshot)
{
    for (const auto& consumer : consumers)
    {
        ASSERT_EQ (consumer->curves.size(), 1u);
        const auto& curve = consumer->last();
        ASSERT_EQ (curve.kind, 2);
        ASSERT_EQ (curve.values.size(), 100u);
        for (int sample = 0; sample < 100; ++sample)
            ASSERT_FLOAT_EQ (curve.values[(size_t) sample], snapshot->evaluateAtSample (sample)) << sample;
    }
}

class AutomationRtBridgeTest : public ::testing::Test
{
protected:
    std::shared_ptr<BridgeRecordingConsumer> registerRecorder (const ParameterId& id,
                                                         juce::NormalisableRange<float> range = unitRange)
    {
        auto consumer = std::make_shared<BridgeRecordingConsumer>();
        bridge.registerRtCurveConsumer (id, range, consumer);
        return consumer;
    }

    AutomationRtBridge::CurveBuildResult build (const SnapshotPtr& snapshot, int64_t start, int length,
                                                const juce::NormalisableRange<float>& range = unitRange,
                                                MappingKind kind = MappingKind::Range) const
    {
        return bridge.buildResolvedParameterCurve (snapshot, range, kind, start, length);
    }

    using RecordingConsumers = std::vector<std::shared_ptr<BridgeRecordingConsumer>>;

    /** Registers a consumer per id; returns what the calling thread allocated for them. */
    int64_t registerCountingAllocations (const std::vector<ParameterId>& ids, RecordingConsumers& consumers)
    {
        const auto before = benchsupport::allocationCount.load();
        for (const auto& id : ids)
            consumers.push_back (registerRecorder (id));
        return benchsupport::allocationCount.load() - before;
    }

    SnapshotTable table;
    AutomationRtBridge bridge {table.provider()};

    const ParameterId pan = ParameterId::fromTrackId ("t1", NativeParameterKeys::pan);
    const ParameterId width = ParameterId::fromTrackId ("t1", NativeParameterKeys::width);
    const ParameterId volume = ParameterId::fromTrackId ("t1", NativeParameterKeys::volume);
};

//==============================================================================
TEST (AutomationRtParameterSnapshot, EvaluatesConstantsCurvesAndEmptyCurves)
{
    EXPECT_EQ (constantSnapshot (0.3f)->evaluateAtSample (123), 0.3f);
    EXPECT_EQ (constantSnapshot (1.7f)->evaluateAtSample (0), 1.0f);
    EXPECT_EQ (constantSnapshot (-0.2f)->evaluateAtSample (0), 0.0f);
    EXPECT_EQ (curveSnapshot ({})->evaluateAtSample (50), 0.0f);

    const auto ramp = curveSnapshot ({{0, 0.0f}, {100, 1.0f}});
    EXPECT_EQ (ramp->evaluateAtSample (25), 0.25f);
    EXPECT_EQ (ramp->evaluateAtSample (-10), 0.0f);
    EXPECT_EQ (ramp->evaluateAtSample (1000), 1.0f);
    EXPECT_EQ (curveSnapshot ({{0, 0.0f}, {100, 1.0f}}, true)->evaluateAtSample (25), 0.0f);
}

//==============================================================================
// What each shape of lane turns into, and how long the result may be reused.
TEST_F (AutomationRtBridgeTest, ConstantBlocksAndTheirValidity)
{
    struct Case
    {
        const char* name;
        SnapshotPtr snapshot;
        int64_t start;
        int length;
        float constant;
        int64_t validUntil;
    };

    const Points equalStretch {{0, 0.2f}, {1000, 0.5f}, {3000, 0.5f}, {5000, 0.9f}};
    const Points laterLane {{1000, 0.3f}, {2000, 0.6f}};

    const Case cases[] = {
        {"one point", curveSnapshot ({{0, 0.25f}}), 1000, 512, 0.25f, maxBridgeSample},
        {"curve without points", curveSnapshot ({}), 1000, 512, 0.0f, maxBridgeSample},
        {"constant snapshot", constantSnapshot (0.4f), 0, 64, 0.4f, maxBridgeSample},
        {"between two equal points", curveSnapshot (equalStretch), 1500, 256, 0.5f, 3000},
        {"before the first point", curveSnapshot (laterLane), 0, 256, 0.3f, 1000},
        {"after the last point", curveSnapshot (laterLane), 2500, 256, 0.6f, maxBridgeSample},
        {"starting on the last point", curveSnapshot (laterLane), 2000, 16, 0.6f, maxBridgeSample},
        {"stepped hold", curveSnapshot ({{0, 0.2f}, {1000, 0.8f}}, true), 100, 50, 0.2f, 1000},
        {"one sample on a ramp", curveSnapshot ({{0, 0.0f}, {1000, 1.0f}}), 250, 1, 0.25f, 250},
        {"ramp too shallow to show", curveSnapshot ({{0, 0.0f}, {100000000, 1.0f}}), 1000, 256,
         onUnitRamp (1000, 100000000), 1000},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = build (c.snapshot, c.start, c.length);
        ASSERT_NE (result.curve, nullptr);
        EXPECT_EQ (result.curve->kind, 0);
        EXPECT_EQ (result.curve->startSample, c.start);
        EXPECT_EQ (result.curve->numSamples, c.length);
        EXPECT_EQ (result.curve->constantValue, c.constant);
        EXPECT_TRUE (result.curve->values.empty());
        EXPECT_EQ (result.validUntilSample, c.validUntil);
    }
}

TEST_F (AutomationRtBridgeTest, StraightRampIsALinearRampInPlainUnits)
{
    const auto ramp = curveSnapshot ({{0, 0.0f}, {1000, 1.0f}});

    const auto unit = build (ramp, 100, 100);
    ASSERT_NE (unit.curve, nullptr);
    EXPECT_EQ (unit.curve->kind, 1);
    EXPECT_EQ (unit.curve->rampStartValue, 0.1f);
    EXPECT_EQ (unit.curve->rampEndValue, onUnitRamp (199, 1000));
    EXPECT_EQ (unit.curve->lastValue, onUnitRamp (199, 1000));
    EXPECT_TRUE (unit.curve->values.empty());
    EXPECT_EQ (unit.validUntilSample, 200);

    // The pan range maps 0..1 onto -1..1.
    const auto panned = build (ramp, 100, 100, panRange);
    ASSERT_NE (panned.curve, nullptr);
    EXPECT_EQ (panned.curve->kind, 1);
    EXPECT_EQ (panned.curve->rampStartValue, -1.0f + 2.0f * 0.1f);
    EXPECT_EQ (panned.curve->rampEndValue, -1.0f + 2.0f * onUnitRamp (199, 1000));

    // Ending one sample before the last point is still a ramp.
    EXPECT_EQ (build (ramp, 899, 100).curve->kind, 1);
}

TEST_F (AutomationRtBridgeTest, BendPublishesEverySample)
{
    const auto lane = curveSnapshot ({{0, 0.2f}, {1000, 0.5f}, {3000, 0.5f}, {5000, 0.9f}});

    const auto result = build (lane, 2900, 200);
    ASSERT_NE (result.curve, nullptr);
    EXPECT_EQ (result.curve->kind, 2);
    ASSERT_EQ (result.curve->values.size(), 200u);
    EXPECT_EQ (result.validUntilSample, 3100);

    for (size_t i = 0; i <= 100; ++i) // up to and including the point at 3000
        EXPECT_EQ (result.curve->values[i], 0.5f) << "sample " << 2900 + i;
    for (size_t i = 101; i < 200; ++i)
    {
        const auto t = (float) ((double) (i - 100) / 2000.0);
        EXPECT_EQ (result.curve->values[i], 0.5f + t * (0.9f - 0.5f)) << "sample " << 2900 + i;
    }
    EXPECT_EQ (result.curve->lastValue, result.curve->values.back());
}

TEST_F (AutomationRtBridgeTest, BlockReachingTheLastPointIsKind3)
{
    const auto ramp = curveSnapshot ({{0, 0.0f}, {1000, 1.0f}});

    const auto endingOnIt = build (ramp, 900, 100); // ends exactly at the last point
    ASSERT_NE (endingOnIt.curve, nullptr);
    EXPECT_EQ (endingOnIt.curve->kind, 3);
    ASSERT_EQ (endingOnIt.curve->values.size(), 100u);
    EXPECT_EQ (endingOnIt.curve->values.front(), 0.9f);
    EXPECT_EQ (endingOnIt.curve->values.back(), onUnitRamp (999, 1000));
    EXPECT_EQ (endingOnIt.curve->lastValue, onUnitRamp (999, 1000));
    EXPECT_EQ (endingOnIt.validUntilSample, 1000);

    const auto crossingIt = build (ramp, 900, 200);
    ASSERT_NE (crossingIt.curve, nullptr);
    EXPECT_EQ (crossingIt.curve->kind, 3);
    ASSERT_EQ (crossingIt.curve->values.size(), 200u);
    EXPECT_EQ (crossingIt.curve->values[100], 1.0f);
    EXPECT_EQ (crossingIt.curve->lastValue, 1.0f);
    EXPECT_EQ (crossingIt.validUntilSample, 1100);
}

TEST_F (AutomationRtBridgeTest, VolumeKeysMapThroughTheFaderCurve)
{
    const auto sendVolume = ParameterId::fromTrackId ("t1", NativeParameterKeys::sendVolume ("t2"));
    table.set (volume, constantSnapshot (0.7777778f));
    table.set (sendVolume, constantSnapshot (0.0f));
    table.set (width, constantSnapshot (0.7777778f));

    const auto volumeConsumer = registerRecorder (volume, volumeRange);
    const auto sendConsumer = registerRecorder (sendVolume, {-60.0f, 12.0f});
    const auto widthConsumer = registerRecorder (width, volumeRange); // not a volume key: plain range

    bridge.publishCurvesForBlock (0, 64);

    ASSERT_EQ (volumeConsumer->curves.size(), 1u);
    EXPECT_EQ (volumeConsumer->last().kind, 0);
    EXPECT_EQ (volumeConsumer->last().constantValue, 0.0f);
    EXPECT_EQ (volumeConsumer->last().lastValue, 0.0f);

    ASSERT_EQ (sendConsumer->curves.size(), 1u);
    EXPECT_EQ (sendConsumer->last().constantValue, -60.0f); // -144 dB clamped into the range

    ASSERT_EQ (widthConsumer->curves.size(), 1u);
    EXPECT_EQ (widthConsumer->last().constantValue, volumeRange.convertFrom0to1 (0.7777778f));

    // Per-sample volume values are decibels too.
    const auto lane = curveSnapshot ({{0, 0.5f}, {100, 0.9f}});
    const auto curve = build (lane, 0, 100, volumeRange, MappingKind::VolumeDb).curve;
    ASSERT_NE (curve, nullptr);
    ASSERT_EQ (curve->kind, 3);
    EXPECT_EQ (curve->values.front(), VolumeDbCurve::normalizedToDb (0.5f));
}

// A level ramp is resolved from its two ends where the fader scale is straight between them:
// every block must still give what building and checking each sample gives (a constant
// within 1e-5 of its first value, the lane's last point reached, a ramp within 1e-4 of the
// line from its first to its last value, else one value per sample).
TEST_F (AutomationRtBridgeTest, LevelRampsResolveAsEverySampleDecides)
{
    struct Case
    {
        const char* name;
        float fromDb, toDb;
        int64_t length;
    };
    const Case cases[] = {
        {"0 to -6 dB over 4 s", 0.0f, -6.0f, 192000},
        {"-40 to -37 dB", -40.0f, -37.0f, 96000},
        {"+2 to +11 dB", 2.0f, 11.0f, 48000},
        {"-30 to +6 dB, across 0 dB", -30.0f, 6.0f, 60000},
        {"-50 to -40 dB, across -48 dB", -50.0f, -40.0f, 40000},
        {"-100 to -50 dB, the steep piece", -100.0f, -50.0f, 30000},
        {"-6 to -6.0005 dB, too shallow to show", -6.0f, -6.0005f, 192000},
    };

    const auto perSampleKind = [] (const std::vector<float>& values, bool reachesLastPoint)
    {
        const auto first = values.front(), last = values.back();
        if (std::all_of (values.begin(), values.end(), [first] (float v) { return std::abs (v - first) <= 0.00001f; }))
            return 0;
        if (reachesLastPoint)
            return 3;
        const auto n = values.size();
        for (size_t i = 0; i < n; ++i)
            if (std::abs (values[i] - (first + ((float) i / (float) (n - 1)) * (last - first))) > 0.0001f)
                return 2;
        return 1;
    };

    std::set<int> kindsSeen;
    for (const auto& c : cases)
    {
        constexpr int64_t rampStart = 1000;
        const auto lane = curveSnapshot ({{rampStart, VolumeDbCurve::dbToNormalized (c.fromDb)},
                                          {rampStart + c.length, VolumeDbCurve::dbToNormalized (c.toDb)}});
        for (const int blockLength : {512, 173})
            for (int64_t start = rampStart - 700; start < rampStart + c.length + 600; start += blockLength)
            {
                SCOPED_TRACE (std::string (c.name) + ", block of " + std::to_string (blockLength) + " at " +
                              std::to_string (start));
                std::vector<float> values;
                for (int i = 0; i < blockLength; ++i)
                    values.push_back (VolumeDbCurve::normalizedToDb (lane->evaluateAtSample (start + i)));
                const auto expectedKind = perSampleKind (values, lane->points.back().sample <= start + blockLength);

                const auto curve = build (lane, start, blockLength, volumeRange, MappingKind::VolumeDb).curve;
                ASSERT_NE (curve, nullptr);
                kindsSeen.insert (curve->kind);
                ASSERT_EQ (curve->kind, expectedKind);
                EXPECT_EQ (curve->lastValue, values.back());
                if (expectedKind == 0)
                    EXPECT_EQ (curve->constantValue, values.front());
                if (expectedKind == 1)
                {
                    EXPECT_EQ (curve->rampStartValue, values.front());
                    EXPECT_EQ (curve->rampEndValue, values.back());
                }
                if (expectedKind >= 2)
                    EXPECT_EQ (curve->values, values);
                else
                    EXPECT_TRUE (curve->values.empty());
            }
    }
    EXPECT_EQ (kindsSeen, (std::set<int> {0, 1, 2, 3}));
}

TEST_F (AutomationRtBridgeTest, InvalidBlocksAndEmptySnapshotsBuildNothing)
{
    const auto ramp = curveSnapshot ({{0, 0.0f}, {1000, 1.0f}});
    for (const auto& [start, length] : std::vector<std::pair<int64_t, int>> {
             {-1, 100}, {0, 0}, {0, -5}, {maxBridgeSample, 1}, {maxBridgeSample - 10, 64}})
    {
        const auto result = build (ramp, start, length);
        EXPECT_EQ (result.curve, nullptr) << start << " + " << length;
        EXPECT_EQ (result.validUntilSample, 0) << start << " + " << length;
    }
    EXPECT_EQ (build (nullptr, 0, 64).curve, nullptr);

    table.set (pan, ramp);
    const auto consumer = registerRecorder (pan);
    bridge.publishCurvesForBlock (-1, 100);
    bridge.publishCurvesForBlock (0, 0);
    bridge.publishCurvesForBlock (maxBridgeSample - 10, 64);
    EXPECT_TRUE (consumer->curves.empty());

    bridge.publishCurvesForBlock (0, 100);
    EXPECT_EQ (consumer->curves.size(), 1u);
}

// The render path builds into pooled curves; it must give what the standalone builder gives.
TEST_F (AutomationRtBridgeTest, PublishedCurvesMatchTheEvaluationOfEverySample)
{
    juce::Random random (42);
    std::set<int> kindsSeen;
    for (int lane = 0; lane < 20; ++lane)
    {
        Points points;
        int64_t sample = random.nextInt (300);
        const int numPoints = 2 + random.nextInt (30);
        for (int i = 0; i < numPoints; ++i)
        {
            points.push_back ({sample, random.nextFloat()});
            sample += 1 + random.nextInt (400);
        }
        const bool stepped = lane % 4 == 3;
        const auto snapshot = curveSnapshot (points, stepped);
        const bool isVolume = lane % 3 == 2;
        const auto id = ParameterId::fromTrackId ("lane" + juce::String (lane),
                                                  isVolume ? NativeParameterKeys::volume : NativeParameterKeys::pan);
        const auto range = isVolume ? volumeRange : unitRange;
        const auto kind = isVolume ? MappingKind::VolumeDb : MappingKind::Range;
        const auto plainAt = [&] (int64_t s)
        {
            const auto v = snapshot->evaluateAtSample (s);
            return isVolume ? VolumeDbCurve::normalizedToDb (v) : v;
        };
        table.set (id, snapshot);
        const auto consumer = registerRecorder (id, range);

        for (int64_t start = 0; start < sample + 600; start += 173)
        {
            SCOPED_TRACE ("lane " + std::to_string (lane) + " block " + std::to_string (start));
            bridge.refreshFromLane (id); // rebuild every block, whatever its validity
            bridge.publishCurvesForBlock (start, 173);
            const auto& curve = consumer->last();
            ASSERT_EQ (curve.startSample, start);
            kindsSeen.insert (curve.kind);

            const auto expected = build (snapshot, start, 173, range, kind);
            EXPECT_EQ (curve.kind, expected.curve->kind);
            EXPECT_EQ (curve.constantValue, expected.curve->constantValue);
            EXPECT_EQ (curve.rampStartValue, expected.curve->rampStartValue);
            EXPECT_EQ (curve.rampEndValue, expected.curve->rampEndValue);
            EXPECT_EQ (curve.lastValue, plainAt (start + 172));
            EXPECT_EQ (curve.values, expected.curve->values);

            if (curve.kind == 0)
            {
                EXPECT_EQ (curve.constantValue, plainAt (start));
            }
            if (curve.kind == 1)
            {
                EXPECT_EQ (curve.rampStartValue, plainAt (start));
            }
            for (size_t i = 0; i < curve.values.size(); ++i)
                ASSERT_EQ (curve.values[i], plainAt (start + (int64_t) i)) << "sample " << i;
        }
    }
    EXPECT_EQ (kindsSeen, (std::set<int> {0, 1, 2, 3}));
}

//==============================================================================
TEST_F (AutomationRtBridgeTest, OnePointLanePublishesOnceUntilRefreshed)
{
    table.set (pan, curveSnapshot ({{0, 0.25f}}));
    const auto consumer = registerRecorder (pan);
    EXPECT_TRUE (consumer->curves.empty()); // nothing before the first block

    bridge.publishCurvesForBlock (1000, 512);
    ASSERT_EQ (consumer->curves.size(), 1u);
    EXPECT_EQ (consumer->last().kind, 0);
    EXPECT_EQ (consumer->last().constantValue, 0.25f);
    EXPECT_EQ (consumer->last().lastValue, 0.25f);
    EXPECT_EQ (consumer->last().startSample, 1000);
    EXPECT_EQ (consumer->last().numSamples, 512);

    bridge.publishCurvesForBlock (1512, 512);
    bridge.publishCurvesForBlock (10000000, 64);
    bridge.publishCurvesForBlock (1000000000000, 1);
    EXPECT_EQ (consumer->curves.size(), 1u);

    table.set (pan, curveSnapshot ({{0, 0.75f}}));
    bridge.refreshFromLane (pan);
    EXPECT_EQ (consumer->curves.size(), 1u); // a refresh publishes nothing by itself
    bridge.publishCurvesForBlock (2000, 512);
    ASSERT_EQ (consumer->curves.size(), 2u);
    EXPECT_EQ (consumer->last().constantValue, 0.75f);
}

TEST_F (AutomationRtBridgeTest, FlatStretchIsReusedForBlocksEndingBeforeItsEnd)
{
    table.set (pan, curveSnapshot ({{0, 0.2f}, {1000, 0.5f}, {3000, 0.5f}, {5000, 0.9f}}));
    const auto consumer = registerRecorder (pan);

    bridge.publishCurvesForBlock (1500, 256);
    ASSERT_EQ (consumer->curves.size(), 1u);
    EXPECT_EQ (consumer->last().constantValue, 0.5f);

    bridge.publishCurvesForBlock (1756, 256);
    bridge.publishCurvesForBlock (2743, 256); // ends at 2999
    EXPECT_EQ (consumer->curves.size(), 1u);

    bridge.publishCurvesForBlock (2744, 256); // ends at 3000: no longer before the validity end
    ASSERT_EQ (consumer->curves.size(), 2u);
    EXPECT_EQ (consumer->last().kind, 0);
    EXPECT_EQ (consumer->last().startSample, 2744);

    bridge.publishCurvesForBlock (2900, 200); // contains the bend at 3000
    ASSERT_EQ (consumer->curves.size(), 3u);
    EXPECT_EQ (consumer->last().kind, 2);
}

TEST_F (AutomationRtBridgeTest, RampRepublishesEveryNewBlockButNotTheSameBlockTwice)
{
    table.set (pan, curveSnapshot ({{0, 0.0f}, {10000, 1.0f}}));
    const auto consumer = registerRecorder (pan);

    bridge.publishCurvesForBlock (100, 100);
    bridge.publishCurvesForBlock (100, 100);
    ASSERT_EQ (consumer->curves.size(), 1u);
    EXPECT_EQ (consumer->last().kind, 1);

    bridge.publishCurvesForBlock (200, 100);
    ASSERT_EQ (consumer->curves.size(), 2u);
    EXPECT_EQ (consumer->last().rampStartValue, onUnitRamp (200, 10000));

    bridge.publishCurvesForBlock (200, 50); // same start, other length: another block
    EXPECT_EQ (consumer->curves.size(), 3u);

    // A one-sample block on the ramp is a constant valid for that block only.
    bridge.publishCurvesForBlock (250, 1);
    bridge.publishCurvesForBlock (250, 1);
    ASSERT_EQ (consumer->curves.size(), 4u);
    EXPECT_EQ (consumer->last().kind, 0);
    EXPECT_EQ (consumer->last().constantValue, onUnitRamp (250, 10000));
    bridge.publishCurvesForBlock (251, 1);
    ASSERT_EQ (consumer->curves.size(), 5u);
    EXPECT_EQ (consumer->last().constantValue, onUnitRamp (251, 10000));
}

// Playback that jumps back (a loop wrapping, a seek without refresh) must not reuse a curve
// built for a later stretch of the lane.
TEST_F (AutomationRtBridgeTest, BlockJumpingBackRebuildsTheCurve)
{
    table.set (pan, curveSnapshot ({{0, 0.0f}, {1000, 0.5f}, {3000, 0.5f}, {10000, 1.0f}}));
    const auto consumer = registerRecorder (pan);

    bridge.publishCurvesForBlock (1500, 256); // flat: a constant valid until 3000
    ASSERT_EQ (consumer->curves.size(), 1u);
    EXPECT_EQ (consumer->last().constantValue, 0.5f);

    bridge.publishCurvesForBlock (0, 256); // ends before 3000, but lies on the rising stretch
    ASSERT_EQ (consumer->curves.size(), 2u);
    EXPECT_EQ (consumer->last().kind, 1);
    EXPECT_EQ (consumer->last().rampStartValue, 0.0f);

    bridge.publishCurvesForBlock (5000, 512); // a ramp for 5000..5511
    bridge.publishCurvesForBlock (4000, 512); // ends before 5512, yet another stretch
    ASSERT_EQ (consumer->curves.size(), 4u);
    EXPECT_EQ (consumer->last().startSample, 4000);
    EXPECT_EQ (consumer->last().rampStartValue, 0.5f + (float) (1000.0 / 7000.0) * (1.0f - 0.5f));
}

TEST_F (AutomationRtBridgeTest, ConstantOverrideReachesTheConsumerAtTheNextBlock)
{
    table.set (pan, curveSnapshot ({{0, 0.0f}, {10000, 1.0f}}));
    const auto consumer = registerRecorder (pan);
    bridge.publishCurvesForBlock (0, 100);
    ASSERT_EQ (consumer->curves.size(), 1u);

    bridge.publishConstantOverride (pan, 0.75f);
    EXPECT_EQ (consumer->curves.size(), 1u);

    // The same block again: the override dropped the curve, so it is rebuilt.
    bridge.publishCurvesForBlock (0, 100);
    ASSERT_EQ (consumer->curves.size(), 2u);
    EXPECT_EQ (consumer->last().kind, 0);
    EXPECT_EQ (consumer->last().constantValue, 0.75f);

    bridge.publishCurvesForBlock (100, 100);
    EXPECT_EQ (consumer->curves.size(), 2u); // a constant stays valid

    bridge.publishConstantOverride (pan, 1.5f);
    bridge.publishCurvesForBlock (200, 100);
    ASSERT_EQ (consumer->curves.size(), 3u);
    EXPECT_EQ (consumer->last().constantValue, 1.0f);

    bridge.refreshFromLane (pan); // back to the lane
    bridge.publishCurvesForBlock (300, 100);
    ASSERT_EQ (consumer->curves.size(), 4u);
    EXPECT_EQ (consumer->last().kind, 1);
    EXPECT_EQ (table.requestsFor (pan), 2); // registration and refresh; the override asks nobody
}

TEST_F (AutomationRtBridgeTest, SnapshotChangeBetweenScanAndStoreIsPublishedOnlyAtTheNextBlock)
{
    // Ids are handled in key order, so the first consumer's hand-over happens after the scan
    // and before the second parameter's curve is stored.
    const auto first = ParameterId::fromTrackId ("a", NativeParameterKeys::pan);
    const auto second = ParameterId::fromTrackId ("b", NativeParameterKeys::pan);

    const std::vector<std::pair<const char*, std::function<void (AutomationRtBridge&)>>> changes {
        {"refresh", [&] (AutomationRtBridge& b) { b.refreshFromLane (second); }},
        {"override", [&] (AutomationRtBridge& b) { b.publishConstantOverride (second, 0.5f); }},
    };

    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        SnapshotTable snapshots;
        AutomationRtBridge rtBridge {snapshots.provider()};
        const auto ramp = curveSnapshot ({{0, 0.0f}, {10000, 1.0f}});
        snapshots.set (first, ramp);
        snapshots.set (second, ramp);

        auto firstConsumer = std::make_shared<BridgeRecordingConsumer>();
        auto secondConsumer = std::make_shared<BridgeRecordingConsumer>();
        rtBridge.registerRtCurveConsumer (first, unitRange, firstConsumer);
        rtBridge.registerRtCurveConsumer (second, unitRange, secondConsumer);

        rtBridge.publishCurvesForBlock (0, 100);
        ASSERT_EQ (secondConsumer->curves.size(), 1u);

        snapshots.set (second, constantSnapshot (0.5f));
        bool changed = false;
        firstConsumer->onPublish = [&, &change = change] (const ResolvedParameterCurve&)
        {
            if (! std::exchange (changed, true))
                change (rtBridge);
        };

        rtBridge.publishCurvesForBlock (100, 100);
        EXPECT_TRUE (changed);
        EXPECT_EQ (firstConsumer->curves.size(), 2u);
        ASSERT_EQ (secondConsumer->curves.size(), 1u); // the curve from the old snapshot was dropped
        EXPECT_EQ (secondConsumer->last().startSample, 0);

        rtBridge.publishCurvesForBlock (200, 100);
        ASSERT_EQ (secondConsumer->curves.size(), 2u);
        EXPECT_EQ (secondConsumer->last().kind, 0);
        EXPECT_EQ (secondConsumer->last().constantValue, 0.5f);
    }
}

TEST_F (AutomationRtBridgeTest, DestroyedConsumerIsDroppedAndNeverCalled)
{
    table.set (pan, curveSnapshot ({{0, 0.0f}, {10000, 1.0f}}));
    table.set (width, curveSnapshot ({{0, 0.0f}, {10000, 1.0f}}));

    auto calls = std::make_shared<int> (0);
    auto doomed = std::make_shared<CountingConsumer> (calls);
    bridge.registerRtCurveConsumer (pan, unitRange, doomed);
    const auto survivor = registerRecorder (width);

    bridge.publishCurvesForBlock (0, 100);
    EXPECT_EQ (*calls, 1);

    doomed.reset();
    bridge.publishCurvesForBlock (100, 100);
    bridge.publishCurvesForBlock (200, 100);
    EXPECT_EQ (*calls, 1);
    EXPECT_EQ (survivor->curves.size(), 3u);

    // Dropped at the publish: a full refresh no longer asks for the parameter.
    const auto panRequests = table.requestsFor (pan);
    const auto widthRequests = table.requestsFor (width);
    bridge.refreshAllFromLane();
    EXPECT_EQ (table.requestsFor (pan), panRequests);
    EXPECT_EQ (table.requestsFor (width), widthRequests + 1);

    // A consumer gone before its first block is never called either.
    auto neverCalled = std::make_shared<int> (0);
    bridge.registerRtCurveConsumer (pan, unitRange, std::make_shared<CountingConsumer> (neverCalled));
    bridge.publishCurvesForBlock (300, 100);
    EXPECT_EQ (*neverCalled, 0);
}

TEST_F (AutomationRtBridgeTest, EmptySnapshotLeavesTheLastCurveWithTheConsumer)
{
    table.set (pan, curveSnapshot ({{0, 0.25f}}));
    const auto consumer = registerRecorder (pan);
    bridge.publishCurvesForBlock (0, 100);
    ASSERT_EQ (consumer->curves.size(), 1u);

    table.snapshots.erase (pan.toString()); // the lane disappeared
    bridge.refreshFromLane (pan);
    bridge.publishCurvesForBlock (100, 100);
    bridge.publishCurvesForBlock (200, 100);
    EXPECT_EQ (consumer->curves.size(), 1u);

    table.set (pan, curveSnapshot ({{0, 0.5f}}));
    bridge.refreshFromLane (pan);
    bridge.publishCurvesForBlock (300, 100);
    ASSERT_EQ (consumer->curves.size(), 2u);
    EXPECT_EQ (consumer->last().constantValue, 0.5f);

    // Registered while its lane is missing: nothing until a refresh brings one.
    const auto late = registerRecorder (width);
    bridge.publishCurvesForBlock (400, 100);
    EXPECT_TRUE (late->curves.empty());
}

TEST_F (AutomationRtBridgeTest, RegistrationsAreKeptPerConsumer)
{
    table.set (pan, curveSnapshot ({{0, 0.25f}}));

    bridge.registerRtCurveConsumer (ParameterId::fromTrackId ("", NativeParameterKeys::pan), unitRange,
                                    std::make_shared<BridgeRecordingConsumer>());
    bridge.registerRtCurveConsumer (pan, unitRange, nullptr);
    EXPECT_EQ (table.requestsFor (pan), 0);

    const auto one = registerRecorder (pan);
    const auto other = registerRecorder (pan, panRange);
    bridge.publishCurvesForBlock (0, 64);
    ASSERT_EQ (one->curves.size(), 1u);
    ASSERT_EQ (other->curves.size(), 1u);
    EXPECT_EQ (one->last().constantValue, 0.25f);
    EXPECT_EQ (other->last().constantValue, -0.5f); // each registration keeps its own range

    // A consumer registered twice gets one curve per registration, and then both stay valid.
    auto twice = std::make_shared<BridgeRecordingConsumer>();
    bridge.registerRtCurveConsumer (width, unitRange, twice);
    bridge.registerRtCurveConsumer (width, unitRange, twice);
    table.set (width, curveSnapshot ({{0, 0.5f}}));
    bridge.refreshFromLane (width);
    bridge.publishCurvesForBlock (64, 64);
    EXPECT_EQ (twice->curves.size(), 2u);
    bridge.publishCurvesForBlock (128, 64);
    EXPECT_EQ (twice->curves.size(), 2u);

    // A registration added later gets its curve at the next block; the others stay valid.
    const auto late = registerRecorder (pan);
    bridge.publishCurvesForBlock (192, 64);
    EXPECT_EQ (late->curves.size(), 1u);
    EXPECT_EQ (one->curves.size(), 1u);
}

// Curves are reused once nobody holds them; one still held must never change.
TEST_F (AutomationRtBridgeTest, PublishedCurvesStayIntactWhileHeld)
{
    class HoldingConsumer : public IAutomationRtCurveConsumer
    {
    public:
        explicit HoldingConsumer (size_t count) : keep (count) {}

        void publishCurve (CurvePtr curve) override
        {
            held.push_back ({curve, curve->startSample, curve->values});
            while (held.size() > keep)
                held.pop_front();
        }

        void expectIntact() const
        {
            for (const auto& h : held)
            {
                EXPECT_EQ (h.curve->startSample, h.startSample);
                EXPECT_EQ (h.curve->values, h.values);
            }
        }

    private:
        struct Held
        {
            CurvePtr curve;
            int64_t startSample;
            std::vector<float> values;
        };
        size_t keep;
        std::deque<Held> held;
    };

    Points bends;
    for (int64_t s = 0; s < 100000; s += 64)
        bends.push_back ({s, (s / 64) % 2 == 0 ? 0.2f : 0.8f});
    table.set (pan, curveSnapshot (bends));

    for (size_t keep : {1u, 2u, 3u, 5u})
    {
        SCOPED_TRACE ("holding " + std::to_string (keep));
        auto consumer = std::make_shared<HoldingConsumer> (keep);
        bridge.registerRtCurveConsumer (pan, unitRange, consumer);
        for (int64_t block = 0; block < 40; ++block)
        {
            bridge.publishCurvesForBlock (block * 100 + (int64_t) keep * 5000, 100);
            consumer->expectIntact();
        }
    }
}

// The render thread publishes while the message thread refreshes, overrides, registers and
// destroys consumers. Run under the sanitizers, this catches curves rewritten while held
// and registrations touched outside the lock.
TEST_F (AutomationRtBridgeTest, PublishingWhileTheMessageThreadChangesRegistrations)
{
    class CheckingConsumer : public IAutomationRtCurveConsumer
    {
    public:
        void publishCurve (CurvePtr curve) override
        {
            if (current != nullptr && (current->startSample != currentStart || current->values != currentValues))
                ++corrupted;
            current = curve;
            currentStart = curve->startSample;
            currentValues = curve->values;
            ++received;
        }

        CurvePtr current;
        int64_t currentStart = 0;
        std::vector<float> currentValues;
        int received = 0;
        int corrupted = 0;
    };

    std::vector<ParameterId> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back (ParameterId::fromTrackId ("track" + juce::String (i), NativeParameterKeys::pan));

    std::mutex tableMutex;
    std::map<juce::String, SnapshotPtr> lanes;
    Points bends;
    for (int64_t s = 0; s < 10000000; s += 300)
        bends.push_back ({s, (s / 300) % 2 == 0 ? 0.1f : 0.9f});
    for (const auto& id : ids)
        lanes[id.toString()] = curveSnapshot (bends);

    AutomationRtBridge rtBridge {[&] (const ParameterId& id) -> SnapshotPtr
                                 {
                                     std::lock_guard<std::mutex> lock (tableMutex);
                                     return lanes[id.toString()];
                                 }};

    std::vector<std::shared_ptr<CheckingConsumer>> live;
    for (const auto& id : ids)
    {
        live.push_back (std::make_shared<CheckingConsumer>());
        rtBridge.registerRtCurveConsumer (id, unitRange, live.back());
    }

    std::atomic<bool> stop {false};
    std::atomic<int> blocksRendered {0};
    std::thread render (
        [&]
        {
            for (int64_t start = 0; ! stop.load(); start += 128)
            {
                rtBridge.publishCurvesForBlock (start % 5000000, 128);
                ++blocksRendered;
            }
        });

    juce::Random random (7);
    std::vector<std::shared_ptr<CheckingConsumer>> retired;
    for (int step = 0; step < 3000; ++step)
    {
        const auto& id = ids[(size_t) random.nextInt ((int) ids.size())];
        switch (random.nextInt (5))
        {
            case 0:
                rtBridge.refreshFromLane (id);
                break;
            case 1:
                rtBridge.publishConstantOverride (id, random.nextFloat());
                break;
            case 2:
                rtBridge.refreshAllFromLane();
                break;
            case 3:
                live.push_back (std::make_shared<CheckingConsumer>());
                rtBridge.registerRtCurveConsumer (id, unitRange, live.back());
                break;
            default:
                if (live.size() > 4)
                {
                    const auto index = (size_t) random.nextInt ((int) live.size());
                    retired.push_back (live[index]); // checked below, then released
                    live.erase (live.begin() + (std::ptrdiff_t) index);
                }
                break;
        }
        if (retired.size() > 2)
            retired.erase (retired.begin());
    }

    // Let the render thread publish to the final set of consumers before stopping it: on a
    // loaded machine it may not have run at all during the loop above.
    const int renderedAfterChanges = blocksRendered.load();
    while (blocksRendered.load() < renderedAfterChanges + 50)
        std::this_thread::yield();

    stop = true;
    render.join();

    int received = 0;
    for (const auto& consumer : live)
    {
        EXPECT_EQ (consumer->corrupted, 0);
        received += consumer->received;
    }
    EXPECT_GT (received, 0);

    // With the render thread stopped, a refresh reaches every live consumer at the next block.
    rtBridge.refreshAllFromLane();
    const int before = live.front()->received;
    rtBridge.publishCurvesForBlock (5000000, 128);
    EXPECT_EQ (live.front()->received, before + 1);
}

// The message thread may hold the registrations lock as long as it likes (allocating,
// freeing, calling out): render calls keep completing blocks meanwhile.
TEST_F (AutomationRtBridgeTest, RenderBlocksKeepFlowingWhileTheMessageThreadHoldsTheRegistrationsLock)
{
    std::vector<std::shared_ptr<BridgeRecordingConsumer>> consumers;
    for (int track = 0; track < 16; ++track)
    {
        const auto id = ParameterId::fromTrackId ("t" + juce::String (track), NativeParameterKeys::pan);
        table.set (id, curveSnapshot ({{0, 0.0f}, {10000000, 1.0f}})); // a ramp: a new curve every block
        consumers.push_back (registerRecorder (id));
    }

    std::atomic<bool> stop {false};
    std::atomic<int> blocksRendered {0};
    std::thread render (
        [&]
        {
            for (int64_t start = 0; ! stop.load(); start += 128)
            {
                bridge.publishCurvesForBlock (start % 5000000, 128);
                ++blocksRendered;
            }
        });

    // The hold lasts at least 50 ms and until the render thread has completed enough blocks
    // under it; the bound only turns a render thread stuck on the lock into a failure.
    constexpr int blocksWanted = 20;
    const auto waitBound = std::chrono::seconds (10);
    int blocksDuringHold = 0;
    {
        const std::lock_guard<std::mutex> hold (AutomationRtBridgeTestAccess::registrationsMutex (bridge));
        const auto holdStart = std::chrono::steady_clock::now();
        const int atHoldStart = blocksRendered.load();
        for (;;)
        {
            const auto held = std::chrono::steady_clock::now() - holdStart;
            const bool enoughBlocks = blocksRendered.load() - atHoldStart >= blocksWanted;
            if ((enoughBlocks && held >= std::chrono::milliseconds (50)) || held >= waitBound)
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        blocksDuringHold = blocksRendered.load() - atHoldStart;
    }

    stop = true;
    render.join();

    EXPECT_GE (blocksDuringHold, blocksWanted) << "the render thread waited for the message thread's lock";
    for (const auto& consumer : consumers)
        EXPECT_EQ ((int) consumer->curves.size(), blocksRendered.load()) << "a block left a ramp without its curve";
}

// The render thread walks one contiguous table of the registrations in key order. A graph
// build's registrations land in its room; any other change publishes a new table, and the
// one replaced stays until no render call pins it.
TEST_F (AutomationRtBridgeTest, TheRenderThreadWalksOneFlatTableOfTheRegistrations)
{
    const auto a = ParameterId::fromTrackId ("a", NativeParameterKeys::pan);
    const auto b = ParameterId::fromTrackId ("b", NativeParameterKeys::pan);
    const auto c = ParameterId::fromTrackId ("c", NativeParameterKeys::pan);
    for (const auto& id : {a, b, c})
        table.set (id, curveSnapshot ({{0, 0.25f}}));

    EXPECT_EQ (AutomationRtBridgeTestAccess::published (bridge).address, nullptr);
    auto first = registerRecorder (b);
    const auto afterFirst = AutomationRtBridgeTestAccess::published (bridge);
    const auto second = registerRecorder (c);
    const auto third = registerRecorder (b);
    const auto appended = AutomationRtBridgeTestAccess::published (bridge);
    EXPECT_EQ (appended.address, afterFirst.address) << "a registration republished the whole table";
    EXPECT_EQ (appended.consumers,
               (std::vector<const IAutomationRtCurveConsumer*> {first.get(), second.get(), third.get()}));

    const auto expectContiguous = [] (const AutomationRtBridgeTestAccess::Table& published)
    {
        for (size_t i = 0; i < published.entries.size(); ++i)
            EXPECT_EQ (published.entries[i],
                       static_cast<const char*> (published.entries.front()) + i * published.entrySize)
                << i;
    };
    expectContiguous (appended);

    // A refresh publishes a new table in key order, carrying the new snapshot.
    const auto bendOfA = curveSnapshot ({{0, 0.5f}, {100, 1.0f}});
    table.set (a, bendOfA);
    const auto fourth = registerRecorder (a);
    const auto newSnapshot = curveSnapshot ({{0, 0.75f}});
    table.set (c, newSnapshot);
    bridge.refreshFromLane (c);
    auto refreshed = AutomationRtBridgeTestAccess::published (bridge);
    EXPECT_NE (refreshed.address, appended.address);
    EXPECT_EQ (refreshed.consumers,
               (std::vector<const IAutomationRtCurveConsumer*> {fourth.get(), first.get(), third.get(), second.get()}));
    EXPECT_EQ (refreshed.snapshots.front(), bendOfA.get());
    EXPECT_EQ (refreshed.snapshots.back(), newSnapshot.get());
    expectContiguous (refreshed);

    // A table pinned by a render call outlives its replacement until the pin ends; a
    // consumer gone leaves the next table.
    AutomationRtBridgeTestAccess::whilePinned (bridge,
                                               [&]
                                               {
                                                   bridge.refreshFromLane (b);
                                                   EXPECT_EQ (AutomationRtBridgeTestAccess::retiredTables (bridge), 1u);
                                               });
    const std::weak_ptr<BridgeRecordingConsumer> gone = first;
    first.reset();
    ASSERT_TRUE (gone.expired());
    bridge.refreshAllFromLane();
    EXPECT_EQ (AutomationRtBridgeTestAccess::retiredTables (bridge), 0u);
    EXPECT_EQ (AutomationRtBridgeTestAccess::published (bridge).consumers,
               (std::vector<const IAutomationRtCurveConsumer*> {fourth.get(), third.get(), second.get()}));
}

// A graph build registers its parameters in a batch, replacing the registrations of the
// build before, whose consumers are gone, and outgrowing the table's room: the render thread
// walks the table published before until the batch ends, then gets every registration of the
// batch in one new table, with none lost and none of the consumers gone.
TEST_F (AutomationRtBridgeTest, ABatchOfRegistrationsReachesTheRenderThreadAsOneTable)
{
    const auto ids = panIdsOfTracks ("t");
    const auto extra = ParameterId::fromTrackId ("extra", NativeParameterKeys::pan);
    for (const auto& id : ids)
        table.set (id, midBlockDip);
    table.set (extra, midBlockDip);

    RecordingConsumers previousConsumers, nextConsumers;
    for (const auto& id : ids)
        previousConsumers.push_back (registerRecorder (id));
    bridge.publishCurvesForBlock (0, 100);
    const auto before = AutomationRtBridgeTestAccess::published (bridge);
    const auto publicationsBefore = AutomationRtBridgeTestAccess::publications (bridge);
    previousConsumers.clear();

    {
        const AutomationRtBridge::RegistrationBatch batch (bridge);
        for (int round = 0; round < 3; ++round)
            for (const auto& id : ids)
                nextConsumers.push_back (registerRecorder (id));
        {
            const AutomationRtBridge::RegistrationBatch nested (bridge);
            nextConsumers.push_back (registerRecorder (extra));
        }

        const auto during = AutomationRtBridgeTestAccess::published (bridge);
        EXPECT_EQ (during.address, before.address);
        EXPECT_EQ (during.entries.size(), before.entries.size()) << "a registration showed before its batch ended";
        EXPECT_EQ (AutomationRtBridgeTestAccess::publications (bridge), publicationsBefore);
        bridge.publishCurvesForBlock (100, 100);
        for (const auto& consumer : nextConsumers)
            EXPECT_TRUE (consumer->curves.empty());
    }

    EXPECT_EQ (AutomationRtBridgeTestAccess::publications (bridge), publicationsBefore + 1);
    const auto after = AutomationRtBridgeTestAccess::published (bridge);
    std::multiset<const IAutomationRtCurveConsumer*> expected, walked (after.consumers.begin(), after.consumers.end());
    for (const auto& consumer : nextConsumers)
        expected.insert (consumer.get());
    EXPECT_EQ (walked, expected);

    bridge.publishCurvesForBlock (0, 100);
    expectEachFollows (nextConsumers, midBlockDip);
}

TEST_F (AutomationRtBridgeTest, ASnapshotReplacedWhileTheRenderThreadBuildsFromItIsFreedOnTheMessageThread)
{
    // The second parameter's snapshot is replaced after the scan took it, and its table
    // entry is dropped: the render thread then holds the last reference to it and to its
    // point vector, and must hand it back instead of freeing it.
    const auto first = ParameterId::fromTrackId ("a", NativeParameterKeys::pan);
    const auto second = ParameterId::fromTrackId ("b", NativeParameterKeys::pan);

    bool publishing = false;
    bool freedWhilePublishing = false;
    bool freed = false;
    const auto trackedRamp = [&]
    {
        auto* snapshot = new Snapshot();
        snapshot->useCurve = true;
        snapshot->points = {{0, 0.0f}, {10000, 1.0f}};
        return SnapshotPtr (snapshot,
                            [&] (const Snapshot* s)
                            {
                                freed = true;
                                freedWhilePublishing = freedWhilePublishing || publishing;
                                delete s;
                            });
    };

    SnapshotTable snapshots;
    AutomationRtBridge rtBridge {snapshots.provider()};
    snapshots.set (first, curveSnapshot ({{0, 0.0f}, {10000, 1.0f}}));
    snapshots.set (second, trackedRamp());

    auto firstConsumer = std::make_shared<BridgeRecordingConsumer>();
    auto secondConsumer = std::make_shared<BridgeRecordingConsumer>();
    rtBridge.registerRtCurveConsumer (first, unitRange, firstConsumer);
    rtBridge.registerRtCurveConsumer (second, unitRange, secondConsumer);

    snapshots.set (second, constantSnapshot (0.5f)); // the table no longer holds the tracked one
    bool refreshed = false;
    firstConsumer->onPublish = [&] (const ResolvedParameterCurve&)
    {
        if (std::exchange (refreshed, true))
            return;
        publishing = false; // the message thread's turn
        rtBridge.refreshFromLane (second);
        publishing = true;
    };

    publishing = true;
    rtBridge.publishCurvesForBlock (0, 100);
    publishing = false;

    EXPECT_FALSE (freedWhilePublishing) << "the render thread freed a snapshot";
    EXPECT_FALSE (freed);

    rtBridge.refreshFromLane (first); // any message-thread call frees what was handed back
    EXPECT_TRUE (freed);
    EXPECT_FALSE (freedWhilePublishing);
}

// The render thread takes the registrations lock for every block: what the message thread
// allocates or frees while holding it would make the render thread wait behind the
// allocator. Each message-thread operation is run in the states that made it do so: new
// keys and full lists, snapshots and curves the bridge holds the last reference to,
// consumers gone, entries emptied, and lists the render thread retired into.
TEST_F (AutomationRtBridgeTest, MessageThreadChangesNeitherAllocateNorFreeUnderTheLock)
{
    const benchsupport::ScopedThreadWatch watch;
    if (! watch.isWatching())
        GTEST_SKIP() << "allocation counting is not available in this build";

    const auto allocationsBefore = benchsupport::allocationCount.load();
    const auto lockAllocationsBefore = benchsupport::audioLockAllocationCount.load();
    const auto lockFreesBefore = benchsupport::audioLockFreeCount.load();

    std::vector<ParameterId> ids;
    for (int track = 0; track < 12; ++track)
        ids.push_back (ParameterId::fromTrackId ("t" + juce::String (track), NativeParameterKeys::pan));

    std::vector<std::shared_ptr<BridgeRecordingConsumer>> consumers;
    for (int round = 0; round < 3; ++round)
    {
        // New keys, then lists growing past their room.
        for (const auto& id : ids)
        {
            table.set (id, curveSnapshot ({{0, 0.1f * (float) round}, {5000, 1.0f}}));
            for (int i = 0; i < 3; ++i)
                consumers.push_back (registerRecorder (id));
        }
        bridge.publishCurvesForBlock (round * 1000, 100);

        // Snapshots only the bridge holds, replaced one by one and all at once.
        for (const auto& id : ids)
        {
            table.set (id, curveSnapshot ({{0, 0.5f}, {9000, 0.25f}}));
            bridge.refreshFromLane (id);
            table.snapshots.erase (id.toString());
        }
        bridge.publishCurvesForBlock (round * 1000 + 100, 100);
        for (const auto& id : ids)
            table.set (id, curveSnapshot ({{0, 0.75f}}));
        bridge.refreshAllFromLane();
        table.snapshots.clear();
        bridge.publishCurvesForBlock (round * 1000 + 200, 100);

        // Constants replacing the last published curves.
        for (const auto& id : ids)
            bridge.publishConstantOverride (id, 0.3f);
        bridge.publishCurvesForBlock (round * 1000 + 300, 100);

        // Consumers gone: half retired by the render thread, the rest dropped by the
        // message thread, emptying every entry.
        consumers.resize (consumers.size() / 2);
        bridge.publishCurvesForBlock (round * 1000 + 400, 100);
        consumers.clear();
        bridge.refreshAllFromLane();
        for (const auto& id : ids)
            bridge.refreshFromLane (id);
    }

    EXPECT_GT (benchsupport::allocationCount.load() - allocationsBefore, 0) << "nothing was counted";
    EXPECT_EQ (benchsupport::audioLockAllocationCount.load() - lockAllocationsBefore, 0);
    EXPECT_EQ (benchsupport::audioLockFreeCount.load() - lockFreesBefore, 0);
}

// A graph rebuild registers every parameter again while the previous build's consumers go
// away: the new registrations take over the curves those left (allocated and reserved for a
// block each), and a reused curve carries nothing of its previous parameter.
TEST_F (AutomationRtBridgeTest, NewRegistrationsReuseTheCurvesOfConsumersThatAreGone)
{
    const benchsupport::ScopedThreadWatch watch;
    if (! watch.isWatching())
        GTEST_SKIP() << "allocation counting is not available in this build";

    const auto previousBuild = panIdsOfTracks ("old"), nextBuild = panIdsOfTracks ("new");
    for (const auto& id : previousBuild)
        table.set (id, midBlockPeak);
    for (const auto& id : nextBuild)
        table.set (id, midBlockDip);

    RecordingConsumers previousConsumers, nextConsumers;
    const auto firstAllocations = registerCountingAllocations (previousBuild, previousConsumers);
    bridge.publishCurvesForBlock (0, 100);
    ASSERT_EQ (previousConsumers.front()->last().kind, 2);

    previousConsumers.clear();
    bridge.refreshAllFromLane();

    const auto secondAllocations = registerCountingAllocations (nextBuild, nextConsumers);
    EXPECT_LE (secondAllocations, firstAllocations - reuseParameterCount * 3)
        << "the pooled curves of the consumers gone were not reused";

    bridge.publishCurvesForBlock (0, 100);
    expectEachFollows (nextConsumers, midBlockDip);
}

// After a graph build the curves of the build that will replace it are made on a
// background thread: the next build's registrations take them instead of allocating their
// own, and a curve made ahead holds exactly what the render thread builds into it.
TEST_F (AutomationRtBridgeTest, CurvesMadeAheadServeTheNextBuildsRegistrations)
{
    const benchsupport::ScopedThreadWatch watch;
    if (! watch.isWatching())
        GTEST_SKIP() << "allocation counting is not available in this build";

    const auto firstBuild = panIdsOfTracks ("first"), nextBuild = panIdsOfTracks ("next");
    for (const auto& id : firstBuild)
        table.set (id, midBlockDip);
    for (const auto& id : nextBuild)
        table.set (id, midBlockDip);

    // The first build's consumers stay: nothing of theirs can be reused.
    RecordingConsumers firstConsumers, nextConsumers;
    const auto firstAllocations = registerCountingAllocations (firstBuild, firstConsumers);
    bridge.keepCurvesReadyFor ((size_t) reuseParameterCount);
    ASSERT_TRUE (bridge.waitForReadyCurves (std::chrono::seconds (30)));

    const auto nextAllocations = registerCountingAllocations (nextBuild, nextConsumers);
    EXPECT_LE (nextAllocations, firstAllocations - reuseParameterCount * 3)
        << "the registrations allocated curves that were made ahead for them";

    bridge.publishCurvesForBlock (0, 100);
    expectEachFollows (nextConsumers, midBlockDip);
}

} // namespace

//==============================================================================
// With a state version, a registration at the current version is left alone by a full
// refresh, and the others get a new curve only when their snapshot changed.
class VersionedRtBridgeTest : public AutomationRtBridgeTest
{
protected:
    std::shared_ptr<BridgeRecordingConsumer> registerVersioned (const ParameterId& id)
    {
        auto consumer = std::make_shared<BridgeRecordingConsumer>();
        versionedBridge.registerRtCurveConsumer (id, unitRange, consumer);
        return consumer;
    }

    /** How many curves each consumer got from one block. */
    std::vector<size_t> publishedBy (int64_t start, const RecordingConsumers& consumers, int length = 100)
    {
        std::vector<size_t> before, published;
        for (const auto& consumer : consumers)
            before.push_back (consumer->curves.size());
        versionedBridge.publishCurvesForBlock (start, length);
        for (size_t i = 0; i < consumers.size(); ++i)
            published.push_back (consumers[i]->curves.size() - before[i]);
        return published;
    }

    std::vector<int> requestsFor (const std::vector<ParameterId>& ids) const
    {
        std::vector<int> requests;
        for (const auto& id : ids)
            requests.push_back (table.requestsFor (id));
        return requests;
    }

    uint64_t stateVersion = 1;
    AutomationRtBridge versionedBridge {table.provider(), [this] { return stateVersion; }};
};

TEST_F (VersionedRtBridgeTest, RefreshingWhatIsStaleRepublishesOnlyWhatChanged)
{
    const std::vector<ParameterId> ids {pan, width, volume};
    for (const auto& id : ids)
        table.set (id, curveSnapshot ({{0, 0.25f}}));
    const RecordingConsumers consumers {registerVersioned (pan), registerVersioned (width), registerVersioned (volume)};
    ASSERT_EQ (publishedBy (0, consumers), (std::vector<size_t> {1, 1, 1}));

    // Nothing changed since the registrations: nobody is asked, nothing is published.
    versionedBridge.refreshStaleFromLane();
    EXPECT_EQ (requestsFor (ids), (std::vector<int> {1, 1, 1}));
    EXPECT_EQ (publishedBy (100, consumers), (std::vector<size_t> {0, 0, 0}));

    // The state moved on: every parameter is asked once, and only the one whose curve
    // changed is republished (pan's snapshot is new but says the same).
    ++stateVersion;
    table.set (pan, curveSnapshot ({{0, 0.25f}}));
    table.set (width, curveSnapshot ({{0, 0.75f}}));
    versionedBridge.refreshStaleFromLane();
    EXPECT_EQ (requestsFor (ids), (std::vector<int> {2, 2, 2}));
    EXPECT_EQ (publishedBy (200, consumers), (std::vector<size_t> {0, 1, 0}));
    EXPECT_EQ (consumers[1]->last().constantValue, 0.75f);

    // An override is not the lane's state: the next refresh brings the lane back,
    // asking only for that parameter.
    versionedBridge.publishConstantOverride (pan, 0.9f);
    ASSERT_EQ (publishedBy (300, consumers), (std::vector<size_t> {1, 0, 0}));
    EXPECT_EQ (consumers[0]->last().constantValue, 0.9f);
    versionedBridge.refreshStaleFromLane();
    EXPECT_EQ (requestsFor (ids), (std::vector<int> {3, 2, 2}));
    ASSERT_EQ (publishedBy (400, consumers), (std::vector<size_t> {1, 0, 0}));
    EXPECT_EQ (consumers[0]->last().constantValue, 0.25f);

    // A single parameter's refresh and a full one still republish whatever they bring.
    versionedBridge.refreshFromLane (volume);
    EXPECT_EQ (publishedBy (500, consumers), (std::vector<size_t> {0, 0, 1}));
    versionedBridge.refreshAllFromLane();
    EXPECT_EQ (requestsFor (ids), (std::vector<int> {4, 3, 4}));
    EXPECT_EQ (publishedBy (600, consumers), (std::vector<size_t> {1, 1, 1}));
    versionedBridge.refreshStaleFromLane();
    EXPECT_EQ (requestsFor (ids), (std::vector<int> {4, 3, 4}));
}

TEST_F (VersionedRtBridgeTest, RegistrationsShareTheCurrentSnapshotOfTheirParameter)
{
    table.set (pan, midBlockPeak);
    const auto previousBuild = registerVersioned (pan);
    const auto nextBuild = registerVersioned (pan);
    EXPECT_EQ (table.requestsFor (pan), 1) << "the second registration asked again";
    versionedBridge.publishCurvesForBlock (0, 100);
    expectEachFollows ({previousBuild, nextBuild}, midBlockPeak);

    // The lane changed before a third registration: it asks, and the refresh hands
    // its snapshot to the two stale ones without asking again.
    ++stateVersion;
    table.set (pan, midBlockDip);
    const auto third = registerVersioned (pan);
    EXPECT_EQ (table.requestsFor (pan), 2);
    versionedBridge.refreshStaleFromLane();
    EXPECT_EQ (table.requestsFor (pan), 2);

    // The block the first two already had, rebuilt from the new snapshot.
    RecordingConsumers all {previousBuild, nextBuild, third};
    EXPECT_EQ (publishedBy (0, all), (std::vector<size_t> {1, 1, 1}));
    for (const auto& consumer : all)
    {
        const auto& curve = consumer->last();
        ASSERT_EQ (curve.kind, 2);
        for (int sample = 0; sample < 100; ++sample)
            ASSERT_FLOAT_EQ (curve.values[(size_t) sample], midBlockDip->evaluateAtSample (sample)) << sample;
    }
}

TEST (AutomationRtParameterSnapshot, SameCurveComparesEverythingAnEvaluationReads)
{
    const auto ramp = curveSnapshot ({{0, 0.0f}, {100, 1.0f}});
    struct Case
    {
        const char* name;
        SnapshotPtr other;
        bool same;
    };
    const Case cases[] {
        {"equal points", curveSnapshot ({{0, 0.0f}, {100, 1.0f}}), true},
        {"moved point", curveSnapshot ({{0, 0.0f}, {101, 1.0f}}), false},
        {"other value", curveSnapshot ({{0, 0.0f}, {100, 0.999f}}), false},
        {"extra point", curveSnapshot ({{0, 0.0f}, {100, 1.0f}, {200, 1.0f}}), false},
        {"stepped", curveSnapshot ({{0, 0.0f}, {100, 1.0f}}, true), false},
        {"constant", constantSnapshot (0.0f), false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (ramp->sameCurveAs (*c.other), c.same) << c.name;
        EXPECT_EQ (c.other->sameCurveAs (*ramp), c.same) << c.name;
    }
    EXPECT_TRUE (constantSnapshot (0.5f)->sameCurveAs (*constantSnapshot (0.5f)));
    EXPECT_FALSE (constantSnapshot (0.5f)->sameCurveAs (*constantSnapshot (0.25f)));
}

// Sharing a snapshot and replacing stale ones frees what the bridge held last outside the lock.
TEST_F (VersionedRtBridgeTest, RefreshingWhatIsStaleNeitherAllocatesNorFreesUnderTheLock)
{
    const benchsupport::ScopedThreadWatch watch;
    if (! watch.isWatching())
        GTEST_SKIP() << "allocation counting is not available in this build";

    const auto lockAllocationsBefore = benchsupport::audioLockAllocationCount.load();
    const auto lockFreesBefore = benchsupport::audioLockFreeCount.load();

    RecordingConsumers consumers;
    for (int round = 0; round < 3; ++round)
    {
        // The previous round's snapshots are held by the bridge alone.
        ++stateVersion;
        table.set (pan, curveSnapshot ({{0, 0.1f * (float) round}, {5000, 1.0f}}));
        table.set (width, curveSnapshot ({{0, 0.5f}}));
        consumers.push_back (registerVersioned (pan));   // asks
        consumers.push_back (registerVersioned (pan));   // shares
        consumers.push_back (registerVersioned (width)); // asks
        table.snapshots.clear();
        versionedBridge.refreshStaleFromLane(); // the older registrations take the new snapshots
        versionedBridge.publishCurvesForBlock (round * 1000, 100);
    }

    EXPECT_EQ (benchsupport::audioLockAllocationCount.load() - lockAllocationsBefore, 0);
    EXPECT_EQ (benchsupport::audioLockFreeCount.load() - lockFreesBefore, 0);
    // The first registration follows the last round's lane.
    EXPECT_FLOAT_EQ (consumers.front()->last().lastValue,
                     curveSnapshot ({{0, 0.2f}, {5000, 1.0f}})->evaluateAtSample (2099));
}

// Builds register the keys of the build before them in the same order; one whose parameter
// went away in between, or that comes in another order, still lands in its own entry.
TEST_F (VersionedRtBridgeTest, EachBuildsRegistrationsReachTheirOwnParameter)
{
    const std::vector<ParameterId> ids {ParameterId::fromTrackId ("t1", NativeParameterKeys::pan),
                                        ParameterId::fromTrackId ("t2", NativeParameterKeys::pan),
                                        ParameterId::fromTrackId ("t3", NativeParameterKeys::pan)};
    const float values[] {0.1f, 0.2f, 0.3f};
    for (size_t i = 0; i < ids.size(); ++i)
        table.set (ids[i], curveSnapshot ({{0, values[i]}}));

    const auto build = [&] (const std::vector<size_t>& order)
    {
        RecordingConsumers consumers (ids.size());
        for (const auto i : order)
            consumers[i] = registerVersioned (ids[i]);
        versionedBridge.keepCurvesReadyFor (ids.size());
        versionedBridge.publishCurvesForBlock (0, 64);
        for (size_t i = 0; i < ids.size(); ++i)
        {
            EXPECT_EQ (consumers[i]->curves.size(), 1u) << i;
            EXPECT_EQ (consumers[i]->last().constantValue, values[i]) << i;
        }
        return consumers;
    };

    auto first = build ({0, 1, 2});
    auto second = build ({0, 1, 2});
    first.clear();
    second[1].reset(); // the second parameter's entry empties and goes at the next change
    versionedBridge.keepCurvesReadyFor (ids.size());
    const auto third = build ({0, 1, 2});
    const auto fourth = build ({2, 0, 1});
    EXPECT_EQ (table.requestsFor (ids[1]), 2) << "only the entry made again asked again";
    EXPECT_EQ (table.requestsFor (ids[2]), 1);
}
