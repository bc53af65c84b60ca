#include "Automation/AutomationRtBridge.h"

#include "Automation/AutomationCurveMath.h"
#include "Automation/AutomationCurveStock.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/VolumeDbCurve.h"
#include "Debug/TimedLockGuard.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace
{
// Only message-thread changes take it: the render thread walks the published table instead.
using Lock = Debug::TimedLockGuard<std::mutex>;
using MappingKind = AutomationRtBridge::ParameterMappingKind;

constexpr const char* registrationsMutexName = "AutomationRtBridge.rtCurveConsumerRegistrationsMutex";
constexpr int64_t maxBridgeSample = std::numeric_limits<int64_t>::max();

// A block whose values stay this close to its first value is published as a constant.
constexpr float constantTolerance = 0.00001f;
// A block whose values stay this close to the straight line from first to last is a ramp.
constexpr float rampTolerance = 0.0001f;

// Pooled curves are reserved for the transport's default block size on the message thread,
// so the render thread only grows one when the device asks for longer blocks.
constexpr int reservedBlockLength = 512;

// Curves moved from the stock per visit, so that its lock is taken once per many registrations.
constexpr size_t curvesTakenFromStockAtOnce = 96;

using AutomationCurveMath::clampNormalized;

MappingKind mappingKindForKey (const juce::String& key)
{
    const bool isVolume = std::strcmp (key.toRawUTF8(), NativeParameterKeys::volume.toRawUTF8()) == 0;
    return isVolume || NativeParameterKeys::isSendVolume (key) ? MappingKind::VolumeDb : MappingKind::Range;
}

/** A normalised value in plain units through the parameter range. */
inline float mapThroughRange (float normalized, const juce::NormalisableRange<float>& range)
{
    return range.convertFrom0to1 (clampNormalized (normalized));
}

/** A normalised value in decibels through the fader curve, clamped into the range. */
inline float mapThroughVolumeCurve (float normalized, const juce::NormalisableRange<float>& range)
{
    const float db = VolumeDbCurve::normalizedToDb (clampNormalized (normalized));
    if (range.start > range.end)
        return db;
    return db < range.start ? range.start : (db > range.end ? range.end : db);
}

float mapToPlain (float normalized, const juce::NormalisableRange<float>& range, MappingKind kind)
{
    return kind == MappingKind::VolumeDb ? mapThroughVolumeCurve (normalized, range)
                                         : mapThroughRange (normalized, range);
}

/** Writes the plain value of every sample of the block, one stretch between two points at a
    time instead of searching the points for every sample. Each value is exactly the mapped
    result of AutomationCurveMath::evaluate at that sample. */
template <typename MapToPlain>
void fillBlockValues (float* values, const std::vector<Automation::Point>& points, bool stepped, int64_t blockStart,
                      int blockLength, MapToPlain map)
{
    const auto fill = [values] (int from, int64_t count, float value)
    { std::fill (values + from, values + from + count, value); };

    int i = 0;
    if (blockStart <= points.front().sample) // at or before the first point: its value
    {
        const auto count = std::min<int64_t> (blockLength, points.front().sample - blockStart + 1);
        fill (0, count, map (clampNormalized (points.front().value)));
        i = (int) count;
    }

    auto next =
        (size_t) (std::upper_bound (points.begin(), points.end(), blockStart + i,
                                    [] (int64_t sample, const Automation::Point& p) { return sample < p.sample; }) -
                  points.begin());

    while (i < blockLength)
    {
        const int64_t sample = blockStart + i;
        if (sample >= points.back().sample) // at or after the last point: its value
        {
            fill (i, blockLength - i, map (clampNormalized (points.back().value)));
            return;
        }

        while (next < points.size() && points[next].sample <= sample)
            ++next;
        if (next == 0 || next >= points.size()) // only an unsorted list gets here
        {
            fill (i, blockLength - i, map (clampNormalized (points.back().value)));
            return;
        }

        const auto& p = points[next - 1];
        const auto& n = points[next];
        const auto count = std::min<int64_t> (blockLength - i, n.sample - sample); // samples before n

        if (stepped || p.sample == n.sample)
        {
            fill (i, count, map (clampNormalized (p.value)));
        }
        else
        {
            for (int64_t k = 0; k < count; ++k)
                values[i + k] = map (AutomationCurveMath::valueBetween (p, n, sample + k, false));
        }
        i += (int) count;
    }
}

/** How long a block that came out constant may be reused. */
int64_t constantValidUntil (const AutomationRtParameterSnapshot& snapshot, int64_t blockStart)
{
    const auto& points = snapshot.points;
    if (points.empty() || blockStart >= points.back().sample)
        return maxBridgeSample;
    if (blockStart < points.front().sample)
        return points.front().sample;

    // blockStart lies in [first, last): a point after it exists, and one at or before it.
    const auto next = std::upper_bound (points.begin(), points.end(), blockStart,
                                        [] (int64_t sample, const Automation::Point& p) { return sample < p.sample; });
    const auto& n = *next;
    const auto& p = *(next - 1);
    if (snapshot.stepped || std::abs (p.value - n.value) <= constantTolerance)
        return n.sample;

    // Values move too slowly to show within this block, but they do move: rebuild next block.
    return blockStart;
}

/** True when the range maps 0..1 onto its span along a straight line (no skew, no custom
    conversion), checked at a few proportions. */
bool mapsAlongAStraightLine (const juce::NormalisableRange<float>& range)
{
    if (range.skew != 1.0f || range.symmetricSkew)
        return false;
    for (const float proportion : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        if (std::abs (range.convertFrom0to1 (proportion) - (range.start + (range.end - range.start) * proportion)) >
            1.0e-6f * std::max (1.0f, std::abs (range.end - range.start)))
            return false;
    return true;
}

/** The ramp of a block lying inside one straight stretch of the lane, from its two ends
    alone: the values every sample would give lie on that line, so they need not be built
    and checked one by one. Only where that holds with room to spare: a linearly mapped
    range whose rounding stays far below the ramp tolerance, or a level whose two ends lie
    on one gentle piece of the fader scale with a range that clamps none of it; a stretch
    that ends after the block (not the lane's last point inside it), and ends far enough
    apart not to be a constant. Returns false, touching nothing, everywhere else. */
bool resolveStraightStretch (ResolvedParameterCurve& curve, const AutomationRtParameterSnapshot& snapshot,
                             const juce::NormalisableRange<float>& range, MappingKind mappingKind,
                             int64_t blockStart, int blockLength)
{
    // Float rounding of the mapped line grows with the span: 100 keeps it below 1e-4 / 30.
    constexpr float maxLinearSpan = 100.0f;
    const auto& points = snapshot.points;
    const bool level = mappingKind == MappingKind::VolumeDb;
    if (snapshot.stepped || blockLength < 2)
        return false;
    // A level ramp of a large session is rebuilt every block: worth the check. The pieces
    // it may lie on are no steeper than a span of 125, whose rounding (at most 1.6e-5 dB
    // over a sweep of such ramps) stays well below the tolerance as well.
    if (level ? ! (range.start <= VolumeDbCurve::lowestStraightDb && range.end >= VolumeDbCurve::maxDb)
              : std::abs (range.end - range.start) > maxLinearSpan)
        return false;

    const auto next = std::upper_bound (points.begin(), points.end(), blockStart,
                                        [] (int64_t sample, const Automation::Point& p) { return sample < p.sample; });
    const int64_t blockEnd = blockStart + blockLength;
    if (next == points.begin() || next == points.end() || next->sample < blockEnd)
        return false;
    if (next + 1 == points.end() && next->sample <= blockEnd) // reaches the lane's last point
        return false;

    const auto& p = *(next - 1);
    const auto& n = *next;
    const float firstNormalized = AutomationCurveMath::valueBetween (p, n, blockStart, false);
    const float lastNormalized = AutomationCurveMath::valueBetween (p, n, blockEnd - 1, false);
    if (level && ! VolumeDbCurve::isStraightBetween (firstNormalized, lastNormalized))
        return false;
    const float first = mapToPlain (firstNormalized, range, mappingKind);
    const float last = mapToPlain (lastNormalized, range, mappingKind);
    if (std::abs (last - first) <= 4.0f * constantTolerance || (! level && ! mapsAlongAStraightLine (range)))
        return false;

    curve.kind = 1;
    curve.rampStartValue = first;
    curve.rampEndValue = last;
    curve.lastValue = last;
    return true;
}

/** Fills the curve for one block and returns the sample it stays valid until. The curve's
    values vector is only resized, so a curve whose capacity covers the block allocates
    nothing. Expects blockStart >= 0, blockLength >= 1 and no overflow of the block end. */
int64_t resolveCurveInto (ResolvedParameterCurve& curve, const AutomationRtParameterSnapshot& snapshot,
                          const juce::NormalisableRange<float>& range, MappingKind mappingKind, int64_t blockStart,
                          int blockLength)
{
    curve.kind = 0;
    curve.startSample = blockStart;
    curve.numSamples = blockLength;
    curve.constantValue = 0.0f;
    curve.rampStartValue = 0.0f;
    curve.rampEndValue = 0.0f;
    curve.lastValue = 0.0f;
    curve.values.clear();

    if (! snapshot.useCurve || snapshot.points.empty())
    {
        // A curve without points evaluates to 0 everywhere.
        const float constant = mapToPlain (snapshot.useCurve ? 0.0f : snapshot.constantNormalized, range, mappingKind);
        curve.constantValue = constant;
        curve.lastValue = constant;
        return maxBridgeSample;
    }

    if (resolveStraightStretch (curve, snapshot, range, mappingKind, blockStart, blockLength))
        return blockStart + blockLength;

    auto& values = curve.values;
    values.resize ((size_t) blockLength);

    if (mappingKind == MappingKind::VolumeDb)
        fillBlockValues (values.data(), snapshot.points, snapshot.stepped, blockStart, blockLength,
                         [&range] (float v) { return mapThroughVolumeCurve (v, range); });
    else
        fillBlockValues (values.data(), snapshot.points, snapshot.stepped, blockStart, blockLength,
                         [&range] (float v) { return mapThroughRange (v, range); });

    const float first = values.front();
    const float last = values.back();
    curve.lastValue = last;

    const bool flat = std::all_of (values.begin(), values.end(),
                                   [first] (float v) { return std::abs (v - first) <= constantTolerance; });
    if (flat)
    {
        curve.kind = 0;
        curve.constantValue = first;
        values.clear();
        return constantValidUntil (snapshot, blockStart);
    }

    const int64_t blockEnd = blockStart + blockLength;
    if (snapshot.points.back().sample <= blockEnd)
    {
        curve.kind = 3;
        return blockEnd;
    }

    const size_t n = values.size();
    bool straight = n >= 2;
    for (size_t i = 0; straight && i < n; ++i)
    {
        const float expected = first + ((float) i / (float) (n - 1)) * (last - first);
        straight = std::abs (values[i] - expected) <= rampTolerance;
    }

    if (straight)
    {
        curve.kind = 1;
        curve.rampStartValue = first;
        curve.rampEndValue = last;
        values.clear();
    }
    else
    {
        curve.kind = 2;
    }
    return blockEnd;
}

bool isValidBlock (int64_t blockStart, int blockLength) noexcept
{
    // A block whose end does not fit into 64 bits has no sample to play either.
    return blockStart >= 0 && blockLength >= 1 && blockStart <= maxBridgeSample - blockLength;
}

} // namespace

//==============================================================================
float AutomationRtParameterSnapshot::evaluateAtSample (int64_t sample) const
{
    if (! useCurve)
        return clampNormalized (constantNormalized);
    return AutomationCurveMath::evaluate (points, sample, stepped).value_or (0.0f);
}

bool AutomationRtParameterSnapshot::sameCurveAs (const AutomationRtParameterSnapshot& other) const noexcept
{
    if (useCurve != other.useCurve || stepped != other.stepped)
        return false;
    if (! useCurve)
        return constantNormalized == other.constantNormalized;
    return Automation::pointListsEqual (points, other.points);
}

//==============================================================================
AutomationRtBridge::CurveRenderState::CurveRenderState (std::weak_ptr<IAutomationRtCurveConsumer> consumerIn,
                                                        juce::NormalisableRange<float> rangeIn,
                                                        ParameterMappingKind kindIn,
                                                        std::vector<std::shared_ptr<ResolvedParameterCurve>>& spares)
    : consumer (std::move (consumerIn)), range (std::move (rangeIn)), mappingKind (kindIn)
{
    for (auto& curve : curvePool)
    {
        if (! spares.empty())
        {
            curve = std::move (spares.back());
            spares.pop_back();
            continue;
        }
        curve = std::make_shared<ResolvedParameterCurve>();
        curve->values.reserve ((size_t) reservedBlockLength);
    }
}

AutomationRtBridge::AutomationRtBridge (SnapshotProvider provider, StateVersionProvider versionProvider)
    : snapshotProvider (std::move (provider)), stateVersionProvider (std::move (versionProvider)),
      curveStock (std::make_unique<AutomationCurveStock> (reservedBlockLength))
{
}

AutomationRtBridge::~AutomationRtBridge() = default;

//==============================================================================
void AutomationRtBridge::keepCurvesReadyFor (size_t newRegistrations)
{
    changeRegistrations (nullptr,
                         [this] (Garbage& garbage)
                         {
                             for (auto entry = registrations.begin(); entry != registrations.end();)
                             {
                                 const auto current = entry++;
                                 dropVanishedConsumersLocked (current->second, garbage);
                                 eraseIfEmptyLocked (current, garbage);
                             }
                             return ! garbage.registrations.empty();
                         });

    // The next registrations are the next build's, most likely in this build's order.
    buildOrderCursor = 0;

    // Curves of registrations gone are reused before stocked ones.
    const auto needed = curvePoolSize * newRegistrations;
    curveStock->setTarget (needed > spareCurves.size() ? needed - spareCurves.size() : 0);
}

bool AutomationRtBridge::waitForReadyCurves (std::chrono::milliseconds timeout) const
{
    return curveStock->waitUntilFilled (timeout);
}

//==============================================================================
void AutomationRtBridge::registerRtCurveConsumer (const ParameterId& id, juce::NormalisableRange<float> range,
                                                  const std::shared_ptr<IAutomationRtCurveConsumer>& consumer)
{
    if (! id.isValid() || consumer == nullptr)
        return;

    // Read before the snapshot is taken: a change in between leaves the registration stale,
    // never a stale snapshot marked current.
    const auto stateVersion = currentStateVersion();

    // A graph build registers every parameter the build it replaces registered moments
    // before: their snapshot is reused unless the automation state changed since.
    std::shared_ptr<const AutomationRtParameterSnapshot> snapshot;
    bool reused = false;
    std::optional<EntryHint> hint;
    if (stateVersion != noStateVersion)
    {
        Lock lock (rtCurveConsumerRegistrationsMutex, registrationsMutexName);
        const auto entry = findEntryInBuildOrderLocked (id);
        hint = EntryHint {entry, mapGeneration}; // spares the change a second search
        if (entry != registrations.end())
        {
            if (const auto* current = findCurrentLocked (entry->second, stateVersion))
            {
                snapshot = current->snapshot; // that registration still holds it: no free here
                reused = true;
            }
        }
    }

    // The provider takes the automation manager's data mutex: ask it before taking ours.
    if (! reused && snapshotProvider != nullptr)
        snapshot = snapshotProvider (id);

    RtCurveConsumerRegistration registration;
    registration.parameterId = id;
    registration.mappingKind = mappingKindForKey (id.key);
    if (spareCurves.size() < curvePoolSize)
        curveStock->takeInto (spareCurves, curvesTakenFromStockAtOnce);
    registration.renderState =
        std::make_shared<CurveRenderState> (consumer, range, registration.mappingKind, spareCurves);
    registration.range = std::move (range);
    registration.consumer = consumer;
    registration.snapshot = std::move (snapshot);
    registration.snapshotVersion = 1;
    registration.stateVersion = stateVersion;
    noteStampedAt (stateVersion);

    EntryHint registered;
    changeRegistrations (&id,
                         [&] (Garbage& garbage)
                         {
                             auto entry = garbage.newKeyEntry;
                             if (entry == registrations.end())
                             {
                                 auto inserted = registrations.insert (std::move (garbage.entry));
                                 entry = inserted.position;
                                 garbage.entry = std::move (inserted.node);
                             }
                             registered = {entry, mapGeneration};

                             // Registrations of consumers gone (a previous graph build's) leave
                             // now, so that their curves serve the next registrations.
                             auto& list = entry->second;
                             dropVanishedConsumersLocked (list, garbage);

                             // A full list moves into the longer one made before locking.
                             if (list.size() == list.capacity())
                             {
                                 for (auto& existing : list)
                                     garbage.list.push_back (std::move (existing));
                                 list.swap (garbage.list);
                             }
                             list.push_back (std::move (registration));
                             ++registrationCount;

                             // A graph build registers one parameter after another: each lands
                             // in the published table's room instead of a new table. Dropped
                             // registrations need a new table so that their curves come free.
                             return ! garbage.registrations.empty() || ! appendToPublishedTableLocked (list.back());
                         },
                         hint.has_value() ? &*hint : nullptr);
    noteRegisteredEntry (registered);
}

void AutomationRtBridge::refreshFromLane (const ParameterId& id)
{
    if (! id.isValid())
        return;

    const auto stateVersion = currentStateVersion();
    const std::shared_ptr<const AutomationRtParameterSnapshot> snapshot =
        snapshotProvider != nullptr ? snapshotProvider (id) : nullptr;

    // Built before locking, which keeps the lock short.
    const auto key = id.toString();
    changeRegistrations (nullptr,
                         [&] (Garbage& garbage)
                         {
                             const auto entry = registrations.find (key);
                             return entry != registrations.end() &&
                                    refreshEntryLocked (entry, snapshot, stateVersion, false, garbage);
                         });
    noteStampedAt (stateVersion);
}

void AutomationRtBridge::refreshAllFromLane()
{
    refreshFromLanes (false);
}

void AutomationRtBridge::refreshStaleFromLane()
{
    refreshFromLanes (true);
}

void AutomationRtBridge::refreshFromLanes (bool onlyStale)
{
    const auto stateVersion = currentStateVersion();
    const bool versioned = onlyStale && stateVersion != noStateVersion;

    // Every registration was stamped at this version since the last walk: nothing to look at.
    if (versioned && everyRegistrationAt == stateVersion)
        return;
    const auto stampsBefore = stampChanges;
    bool everyOneBrought = true;

    // A parameter needs the provider only when none of its registrations is current; with a
    // current one, the others take its snapshot.
    struct Target
    {
        juce::String key;
        ParameterId id;
        bool fromCurrentRegistration = false;
        bool consumersGone = false; ///< only dropped, never asked for
    };

    // The provider is asked outside our lock (it takes the automation data's mutex, which
    // comes first in the lock order). The list of targets is sized before
    // locking and filled under the lock.
    std::vector<Target> targets;
    for (;;)
    {
        size_t entries = 0;
        {
            Lock lock (rtCurveConsumerRegistrationsMutex, registrationsMutexName);
            entries = registrations.size();
            if (targets.capacity() >= entries)
            {
                for (const auto& [key, list] : registrations)
                {
                    // Nobody left to hand a curve to: the parameter is not asked for.
                    if (std::all_of (list.begin(), list.end(),
                                     [] (const RtCurveConsumerRegistration& registration)
                                     { return registration.consumer.expired(); }))
                    {
                        targets.push_back ({key, list.front().parameterId, false, true});
                        continue;
                    }
                    if (! versioned)
                    {
                        targets.push_back ({key, list.front().parameterId, false});
                        continue;
                    }
                    const bool stale = std::any_of (list.begin(), list.end(),
                                                    [stateVersion] (const RtCurveConsumerRegistration& registration)
                                                    { return registration.stateVersion != stateVersion; });
                    if (stale)
                        targets.push_back (
                            {key, list.front().parameterId, findCurrentLocked (list, stateVersion) != nullptr});
                }
                break;
            }
        }
        targets.reserve (entries);
    }

    // Only this walk stamped registrations meanwhile (a listener the provider's lock
    // delivered to may have registered more): then every one is at the version.
    const auto noteEveryOneAtVersion = [&]
    {
        if (everyOneBrought && stampChanges == stampsBefore)
            everyRegistrationAt = stateVersion;
    };

    // Nothing changed since every snapshot was taken: nothing to republish.
    if (targets.empty())
    {
        noteEveryOneAtVersion();
        return;
    }

    std::vector<std::shared_ptr<const AutomationRtParameterSnapshot>> snapshots;
    snapshots.reserve (targets.size());
    for (const auto& target : targets)
        snapshots.push_back (snapshotProvider != nullptr && ! target.fromCurrentRegistration &&
                                     ! target.consumersGone
                                 ? snapshotProvider (target.id)
                                 : nullptr);

    changeRegistrations (nullptr,
                         [&] (Garbage& garbage)
                         {
                             bool changed = false;
                             for (size_t i = 0; i < targets.size(); ++i)
                             {
                                 const auto entry = registrations.find (targets[i].key);
                                 if (entry == registrations.end())
                                     continue;

                                 if (targets[i].consumersGone)
                                 {
                                     const auto droppedBefore = garbage.registrations.size();
                                     dropVanishedConsumersLocked (entry->second, garbage);
                                     changed = changed || garbage.registrations.size() != droppedBefore;
                                     // Registered meanwhile: stale until the next refresh.
                                     everyOneBrought = everyOneBrought && entry->second.empty();
                                     eraseIfEmptyLocked (entry, garbage);
                                     continue;
                                 }

                                 if (targets[i].fromCurrentRegistration)
                                 {
                                     // Gone meanwhile (its consumer went): the others stay
                                     // stale and the next refresh asks the provider.
                                     const auto* current = findCurrentLocked (entry->second, stateVersion);
                                     if (current == nullptr)
                                     {
                                         everyOneBrought = false;
                                         continue;
                                     }
                                     snapshots[i] = current->snapshot; // still held there: no free
                                 }
                                 changed = refreshEntryLocked (entry, snapshots[i], stateVersion, versioned,
                                                               garbage) ||
                                           changed;
                             }
                             return changed;
                         });
    noteEveryOneAtVersion();
}

void AutomationRtBridge::publishConstantOverride (const ParameterId& id, float normalisedValue)
{
    if (! id.isValid())
        return;

    auto snapshot = std::make_shared<AutomationRtParameterSnapshot>();
    snapshot->useCurve = false;
    snapshot->constantNormalized = clampNormalized (normalisedValue);
    snapshot->stepped = false;
    const std::shared_ptr<const AutomationRtParameterSnapshot> constant = std::move (snapshot);

    noteStampedAt (noStateVersion);

    // Built before locking, which keeps the lock short.
    const auto key = id.toString();
    changeRegistrations (nullptr,
                         [&] (Garbage& garbage)
                         {
                             const auto entry = registrations.find (key);
                             if (entry == registrations.end())
                                 return false;

                             dropVanishedConsumersLocked (entry->second, garbage);
                             for (auto& registration : entry->second)
                             {
                                 // The new version makes the next block rebuild the curve from the constant.
                                 garbage.snapshots.push_back (std::exchange (registration.snapshot, constant));
                                 noteSnapshotChanged (registration);
                                 // Not the lane's state: the next full refresh brings the lane back.
                                 registration.stateVersion = noStateVersion;
                             }
                             eraseIfEmptyLocked (entry, garbage);
                             return true;
                         });
}

//==============================================================================
void AutomationRtBridge::publishCurvesForBlock (int64_t blockStart, int blockLength)
{
    // Render thread. No lock, no provider call, and no allocation or free in the steady
    // state: the table pinned here stays alive until the scope ends, and whatever the
    // message thread replaces meanwhile is freed on the message thread.
    if (! isValidBlock (blockStart, blockLength))
        return;

    const RtRetiringSlot<RegistrationTable>::ReadScope pinned (publishedRegistrations);
    const auto* table = pinned.get();
    if (table == nullptr)
        return;

    const int64_t blockEnd = blockStart + blockLength;
    const auto count = table->count.load (std::memory_order_acquire);
    for (size_t i = 0; i < count; ++i)
    {
        // Each registration's state lies in an allocation of its own: with thousands of
        // them, the ones a few entries ahead start loading while this one is checked.
        if (i + prefetchedRegistrationsAhead < count)
            table->entries[i + prefetchedRegistrationsAhead].renderState->prefetchBlockCheck();

        const auto& entry = table->entries[i];
        auto& state = *entry.renderState;

        // A constant serves later blocks up to its validity end; a block that jumps back (a
        // loop, a seek) or a ramp or per-sample curve needs the very block.
        const auto& last = state.lastPublishedCurve;
        const bool upToDate =
            state.publishedSnapshotVersion == entry.snapshotVersion && last != nullptr &&
            ((state.curveValidFromSample <= blockStart && state.curveValidUntilSample > blockEnd) ||
             (last->startSample == blockStart && last->numSamples == blockLength));

        // Without a snapshot (lane or definition gone) nothing can be built: the consumer
        // keeps its last curve and the registration is examined again.
        if (upToDate || entry.snapshot == nullptr)
            continue;

        // A consumer gone is skipped; the message thread drops its registration.
        const auto consumer = state.consumer.lock();
        if (consumer == nullptr)
            continue;

        auto curve = acquireCurve (state, blockLength);
        const auto validUntil =
            resolveCurveInto (*curve, *entry.snapshot, state.range, state.mappingKind, blockStart, blockLength);

        // A snapshot that changed since the table was published makes this curve stale: the
        // registration stays out of date, and the next block builds from the new table.
        if (state.latestSnapshotVersion.load (std::memory_order_acquire) != entry.snapshotVersion)
            continue;

        state.curveValidFromSample = curve->kind == 0 ? blockStart : maxBridgeSample;
        state.curveValidUntilSample = validUntil;
        state.publishedSnapshotVersion = entry.snapshotVersion;
        state.lastPublishedCurve = curve;
        consumer->publishCurve (std::move (curve));
    }
}

AutomationRtBridge::CurveBuildResult AutomationRtBridge::buildResolvedParameterCurve (
    const std::shared_ptr<const AutomationRtParameterSnapshot>& snapshot, const juce::NormalisableRange<float>& range,
    ParameterMappingKind mappingKind, int64_t blockStart, int blockLength) const
{
    if (snapshot == nullptr || ! isValidBlock (blockStart, blockLength))
        return {};

    auto curve = std::make_shared<ResolvedParameterCurve>();
    const auto validUntil = resolveCurveInto (*curve, *snapshot, range, mappingKind, blockStart, blockLength);
    return {std::move (curve), validUntil};
}

//==============================================================================
template <typename Change>
void AutomationRtBridge::changeRegistrations (const ParameterId* newKey, Change&& change, const EntryHint* hint)
{
    // Message thread. Only message-thread changes touch the registrations, so a room
    // measured under one lock still holds under the next; it is measured again all the same.
    Garbage garbage; // outlives the lock
    // The lists of the last change, emptied: a graph build makes one change per parameter,
    // and each would otherwise allocate its own.
    garbage.registrations.swap (reusableGarbage.registrations);
    garbage.snapshots.swap (reusableGarbage.snapshots);
    garbage.entries.swap (reusableGarbage.entries);
    std::optional<Lock> lock;
    for (;;)
    {
        lock.emplace (rtCurveConsumerRegistrationsMutex, registrationsMutexName);
        // Tables the render thread has let go of since the last change.
        publishedRegistrations.collectRetired();
        const auto room = measureLocked (newKey, hint);
        garbage.newKeyEntry = room.newKeyEntry;
        if (garbage.holds (room))
            break;
        lock.reset();
        garbage.prepare (room, newKey);
    }

    if (change (garbage))
    {
        if (openBatches > 0)
            tableHeldBack = true;
        else
            publishRegistrationTableLocked();
    }
    const auto liveRegistrations = registrationCount;
    lock.reset();

    // The held-back table still holds what a batch dropped: its curves come free at the end.
    if (openBatches > 0)
        for (auto& registration : garbage.registrations)
            droppedInBatch.push_back (std::move (registration));
    else
        recycleCurves (garbage.registrations, liveRegistrations);

    // What the change took out is freed here, outside the lock; the lists stay for the next.
    garbage.registrations.clear();
    garbage.snapshots.clear();
    garbage.entries.clear();
    garbage.registrations.swap (reusableGarbage.registrations);
    garbage.snapshots.swap (reusableGarbage.snapshots);
    garbage.entries.swap (reusableGarbage.entries);
}

AutomationRtBridge::RegistrationBatch::RegistrationBatch (AutomationRtBridge& bridgeToBatch) : bridge (bridgeToBatch)
{
    ++bridge.openBatches;
}

AutomationRtBridge::RegistrationBatch::~RegistrationBatch()
{
    if (--bridge.openBatches == 0)
        bridge.endRegistrationBatch();
}

void AutomationRtBridge::endRegistrationBatch()
{
    size_t liveRegistrations = 0;
    {
        Lock lock (rtCurveConsumerRegistrationsMutex, registrationsMutexName);
        if (std::exchange (tableHeldBack, false))
            publishRegistrationTableLocked(); // frees the replaced table unless a render call pins it
        liveRegistrations = registrationCount;
    }

    // Freed here, outside the lock; the list keeps its room for the next batch.
    recycleCurves (droppedInBatch, liveRegistrations);
    droppedInBatch.clear();
}

void AutomationRtBridge::recycleCurves (std::vector<RtCurveConsumerRegistration>& dropped, size_t liveRegistrations)
{
    // Room for the registrations there were before the change: never more curves than the
    // bridge held at its fullest.
    const auto room = curvePoolSize * (liveRegistrations + dropped.size());
    for (auto& registration : dropped)
    {
        auto& state = registration.renderState;

        // A table a render call still pins keeps the state: its curves stay put.
        if (state == nullptr || state.use_count() != 1)
            continue;
        std::atomic_thread_fence (std::memory_order_acquire);
        state->lastPublishedCurve.reset();

        for (auto& curve : state->curvePool)
        {
            if (spareCurves.size() >= room)
                return;
            // Only the pool holds it: no consumer reads it any more.
            if (curve != nullptr && curve.use_count() == 1)
            {
                std::atomic_thread_fence (std::memory_order_acquire);
                spareCurves.push_back (std::move (curve));
            }
        }
    }
}

namespace
{
/** The room a render-thread list is given for that many registrations: some more, so that
    registering one more parameter does not replace it every time. */
size_t renderListRoom (size_t registrations)
{
    return registrations + registrations / 2 + 16;
}
} // namespace

AutomationRtBridge::Room AutomationRtBridge::measureLocked (const ParameterId* newKey, const EntryHint* hint)
{
    Room room;
    // Adding a registration drops at most the dead ones of its own key. Sizing the garbage
    // for every registration made each addition cost as much as all before it, and a graph
    // build of N parameters cost N squared.
    auto newKeyEntry = registrations.end();
    if (newKey != nullptr)
        newKeyEntry = hint != nullptr && hint->generation == mapGeneration ? hint->entry : registrations.find (*newKey);
    room.newKeyEntry = newKeyEntry;
    room.droppable = newKey != nullptr ? 0 : registrationCount;
    if (newKeyEntry != registrations.end())
        room.droppable = newKeyEntry->second.size();
    room.entries = newKey != nullptr ? 0 : registrations.size();

    if (newKey != nullptr)
    {
        room.needsEntry = newKeyEntry == registrations.end();
        room.listIsFull = ! room.needsEntry && newKeyEntry->second.size() == newKeyEntry->second.capacity();
        room.fullListSize = room.listIsFull ? newKeyEntry->second.size() : 0;
    }
    return room;
}

bool AutomationRtBridge::Garbage::holds (const Room& room) const
{
    return registrations.capacity() >= room.droppable && snapshots.capacity() >= room.droppable &&
           entries.capacity() >= room.entries &&
           (! room.needsEntry || ! entry.empty()) && (! room.listIsFull || list.capacity() > room.fullListSize);
}

void AutomationRtBridge::Garbage::prepare (const Room& room, const ParameterId* key)
{
    registrations.reserve (room.droppable);
    snapshots.reserve (room.droppable);
    entries.reserve (room.entries);

    if (room.needsEntry && entry.empty() && key != nullptr)
    {
        // The only place a registration builds its key's text: a new parameter's entry.
        RegistrationMap staging;
        staging[key->toString()].reserve (4);
        entry = staging.extract (staging.begin());
    }
    if (room.listIsFull)
        list.reserve ((room.fullListSize + 1) * 2);
}

void AutomationRtBridge::dropVanishedConsumersLocked (std::vector<RtCurveConsumerRegistration>& list, Garbage& garbage)
{
    for (size_t i = 0; i < list.size();)
    {
        if (list[i].consumer.expired())
        {
            garbage.registrations.push_back (std::move (list[i]));
            list.erase (list.begin() + (std::ptrdiff_t) i);
            --registrationCount;
        }
        else
        {
            ++i;
        }
    }
}

bool AutomationRtBridge::refreshEntryLocked (RegistrationMap::iterator entry,
                                             const std::shared_ptr<const AutomationRtParameterSnapshot>& snapshot,
                                             uint64_t stateVersion, bool onlyChanged, Garbage& garbage)
{
    const auto droppedBefore = garbage.registrations.size();
    dropVanishedConsumersLocked (entry->second, garbage);
    bool changed = garbage.registrations.size() != droppedBefore;
    for (auto& registration : entry->second)
    {
        if (onlyChanged)
        {
            if (registration.stateVersion == stateVersion)
                continue;

            // The same curve again: the published one stays valid for the same blocks.
            const auto& held = registration.snapshot;
            if (held == snapshot || (held != nullptr && snapshot != nullptr && held->sameCurveAs (*snapshot)))
            {
                registration.stateVersion = stateVersion;
                continue;
            }
        }

        garbage.snapshots.push_back (std::exchange (registration.snapshot, snapshot));
        noteSnapshotChanged (registration);
        registration.stateVersion = stateVersion;
        changed = true;
    }
    eraseIfEmptyLocked (entry, garbage);
    return changed;
}

AutomationRtBridge::RegistrationMap::iterator AutomationRtBridge::findEntryInBuildOrderLocked (const ParameterId& id)
{
    // Clearing keeps the capacity: nothing is freed under the lock.
    if (buildOrderGeneration != mapGeneration)
    {
        buildOrder.clear();
        buildOrderCursor = 0;
        buildOrderGeneration = mapGeneration;
    }

    if (buildOrderCursor < buildOrder.size())
    {
        // The previous build's entries lie far apart in memory and the next registrations
        // most likely come in this order: the next entries are fetched while their strips are
        // built, the one after next first, then the registrations of the next.
        if (buildOrderCursor + 2 < buildOrder.size())
            __builtin_prefetch (&*buildOrder[buildOrderCursor + 2]);
        if (buildOrderCursor + 1 < buildOrder.size())
            if (const auto& nextList = buildOrder[buildOrderCursor + 1]->second; ! nextList.empty())
                __builtin_prefetch (nextList.data());

        // Compared through a registration's id: byte by byte, where the entry's text would
        // be decoded character by character.
        const auto candidate = buildOrder[buildOrderCursor];
        const auto& list = candidate->second;
        if (! list.empty() ? list.front().parameterId == id : ParameterId::compareTextForm (id, candidate->first) == 0)
            return candidate;
    }
    return registrations.find (id);
}

void AutomationRtBridge::noteRegisteredEntry (const EntryHint& registered)
{
    if (registered.generation != buildOrderGeneration)
    {
        buildOrder.clear();
        buildOrderCursor = 0;
        buildOrderGeneration = registered.generation;
    }

    if (buildOrderCursor < buildOrder.size())
        buildOrder[buildOrderCursor] = registered.entry;
    else
        buildOrder.push_back (registered.entry);
    ++buildOrderCursor;
}

void AutomationRtBridge::noteStampedAt (uint64_t stateVersion)
{
    ++stampChanges;
    if (stateVersion != everyRegistrationAt)
        everyRegistrationAt = noStateVersion;
}

uint64_t AutomationRtBridge::currentStateVersion() const
{
    return stateVersionProvider != nullptr ? stateVersionProvider() : noStateVersion;
}

const AutomationRtBridge::RtCurveConsumerRegistration*
AutomationRtBridge::findCurrentLocked (const std::vector<RtCurveConsumerRegistration>& list, uint64_t stateVersion)
{
    if (stateVersion == noStateVersion)
        return nullptr;
    for (const auto& registration : list)
        if (registration.stateVersion == stateVersion)
            return &registration;
    return nullptr;
}

void AutomationRtBridge::eraseIfEmptyLocked (RegistrationMap::iterator entry, Garbage& garbage)
{
    if (! entry->second.empty())
        return;

    garbage.entries.push_back (registrations.extract (entry));
    ++mapGeneration; // requests in flight may hold this entry's iterator
}

void AutomationRtBridge::publishRegistrationTableLocked()
{
    auto table = std::make_unique<RegistrationTable> (renderListRoom (registrationCount));
    size_t count = 0;
    for (const auto& [key, list] : registrations)
        for (const auto& registration : list)
            table->entries[count++] = {registration.renderState, registration.snapshot, registration.snapshotVersion};
    table->count.store (count, std::memory_order_relaxed); // the publication below orders it

    appendableTable = table.get();
    publishedRegistrations.publish (std::move (table));
}

bool AutomationRtBridge::appendToPublishedTableLocked (const RtCurveConsumerRegistration& registration)
{
    // A batch shows its registrations together, in the table its end publishes.
    if (appendableTable == nullptr || openBatches > 0)
        return false;

    auto& table = *appendableTable;
    const auto count = table.count.load (std::memory_order_relaxed);
    if (count >= table.capacity)
        return false;

    // Beyond the count no render call reads: the entry is complete before the count shows it.
    table.entries[count] = {registration.renderState, registration.snapshot, registration.snapshotVersion};
    table.count.store (count + 1, std::memory_order_release);
    return true;
}

void AutomationRtBridge::noteSnapshotChanged (RtCurveConsumerRegistration& registration)
{
    ++registration.snapshotVersion;
    // Stored before the table that carries the new snapshot is published: a render call
    // still walking an older table then drops what it built from the old snapshot.
    registration.renderState->latestSnapshotVersion.store (registration.snapshotVersion, std::memory_order_release);
}

std::shared_ptr<ResolvedParameterCurve> AutomationRtBridge::acquireCurve (CurveRenderState& state, int blockLength)
{
    for (const auto& pooled : state.curvePool)
    {
        // Only the pool holds it: nobody else can take a new reference, so it may be
        // rewritten. The fence orders our writes after the last holder's reads.
        if (pooled.use_count() == 1)
        {
            std::atomic_thread_fence (std::memory_order_acquire);
            if (pooled->values.capacity() < (size_t) blockLength)
                pooled->values.reserve ((size_t) blockLength); // only when blocks grow
            return pooled;
        }
    }

    // Every pooled curve is still held somewhere: build this one on its own.
    auto curve = std::make_shared<ResolvedParameterCurve>();
    curve->values.reserve ((size_t) blockLength);
    return curve;
}
