/*
 * Holds the automation state of the registered parameters and decides which value is in force: a
 * cached preview, a control's gesture, the pass being written or the committed points. Control
 * moves arrive as begin, update and end calls, become gestures and preview points, and may end in
 * a glide that the timer advances. Playback stop gathers the written passes so that they can be
 * committed. Changes are made under the data lock, whose outermost release publishes queued
 * plug-in curves and then, with the mutex free, calls the listeners.
 */
#include "Automation/AutomationManager.h"

#include "Automation/AutomationCurveMath.h"
#include "Automation/AutomationPassController.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/PluginParameterCurveResolver.h"
#include "Automation/VolumeDbCurve.h"
#include "Debug/DebugTimerBinding.h"
#include "Debug/TimedLockGuard.h"
#include "Model/EditState.h"
#include "Model/TransportState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

namespace
{
using Point = Automation::Point;
using Segments = std::vector<std::vector<Point>>;

constexpr int timerHz = 100;
constexpr juce::int64 glideMilliseconds = 100;
// Measured in the parameter's plain units. Gaps up to this size count as equal, so that rounding
// on the way to 0..1 and back is not taken for a real difference.
constexpr float previewDifferenceTolerance = 0.0001f;

using AutomationCurveMath::clampNormalized;
using AutomationCurveMath::sampleDistance;

// These keys are converted by VolumeDbCurve instead of the definition's own range. Both conversion
// directions ask here, so that a value comes back through the same curve it went in by.
bool usesVolumeDbCurve (const juce::String& key)
{
    return key == NativeParameterKeys::volume || NativeParameterKeys::isSendVolume (key);
}

// The modes in which a pass in the preview layer is heard in place of the committed points it
// spans.
bool isWritingMode (AutomationMode mode) noexcept
{
    return mode == AutomationMode::Latch || mode == AutomationMode::Touch;
}

// Works on a copy, so the stored points keep their exact values; getCommittedPoints and
// getPreviewPoints return those unclamped.
std::vector<Point> clampedCopy (const std::vector<Point>& points)
{
    auto copy = points;
    for (auto& p : copy)
        p.value = clampNormalized (p.value);
    return copy;
}

} // namespace

//==============================================================================
class AutomationManager::RenderSettingsMirror : private juce::ValueTree::Listener
{
public:
    explicit RenderSettingsMirror (EditState& stateIn) : state (stateIn), tree (stateIn.getRoot())
    {
        // Read once before listening: the atomics start as Read and off, and no callback comes for
        // values that were set earlier.
        update();
        tree.addListener (this);
    }

    ~RenderSettingsMirror() override { tree.removeListener (this); }

    AutomationMode getMode() const noexcept { return mode.load(); }
    bool isPreviewEnabled() const noexcept { return previewEnabled.load(); }

    /** Changes whenever the mode or the flag changes. */
    uint64_t getVersion() const noexcept { return version.load(); }

private:
    void update()
    {
        const auto newMode = state.getAutomationMode();
        const auto newPreview = state.getIsAutomationPreviewEnabled();
        // Most changes in the tree concern neither value. Returning here leaves the version alone,
        // so that readers comparing versions do not see a change that did not happen.
        if (newMode == mode.load() && newPreview == previewEnabled.load())
            return;
        mode.store (newMode);
        previewEnabled.store (newPreview);
        // Raised after both stores, while PluginCurveView reads the version before the values. A
        // view made in between may pair new values with the old version and then find the version
        // moved, but it cannot pair the new version with old values.
        version.fetch_add (1);
    }

    // Any property of the edit state may be the mode or the flag; re-reading both is cheap.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { update(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { update(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { update(); }
    void valueTreeRedirected (juce::ValueTree&) override { update(); }

    EditState& state;
    // JUCE ties a listener to the ValueTree object it was added to, not to the data behind it, so
    // this handle has to live as long as the listening does.
    juce::ValueTree tree;
    std::atomic<AutomationMode> mode {AutomationMode::Read};
    std::atomic<bool> previewEnabled {false};
    std::atomic<uint64_t> version {0};
};

//==============================================================================
AutomationManager::AutomationManager (EditState& editStateIn, std::shared_ptr<TransportState> transportIn)
    : editState (editStateIn), transport (std::move (transportIn)),
      passes (std::make_unique<AutomationPassController>()),
      rtBridge ([this] (const ParameterId& id) { return buildRtParameterSnapshot (id); },
                [this] { return getRtStateVersion(); })
{
    // A stand-by rate until a positive one is known, from the transport here or from setSampleRate
    // later. It sets the timing of touch-release glides.
    sampleRate = 48000.0;
    if (transport != nullptr && transport->sampleRate.load() > 0)
        sampleRate = (double) transport->sampleRate.load();
    lastNotifiedHasPreviewData = false;
    touchReleaseTimerEnabled = true;

    // Baselines for the comparisons in timerCallback and getRtStateVersion. Taken here, so that
    // the first call does not mistake the mode the edit already had for a change.
    lastAutomationMode = editState.getAutomationMode();
    rtStateMode = lastAutomationMode;
    rtStatePreviewEnabled = editState.getIsAutomationPreviewEnabled();

    debugTimerBinding = std::make_unique<DebugTimerBinding> (
        editState.getDebugTimersRoot(), "AutomationManager",
        [this] (bool enabled)
        {
            // Remembered as well as acted on: startTouchReleaseTimer asks this flag, so it cannot
            // restart a timer that was switched off here.
            touchReleaseTimerEnabled = enabled;
            if (enabled)
                startTimerHz (timerHz);
            else
                stopTimer();
        },
        true);

    // PluginCurveView dereferences the mirror without a null check, so the mirror has to exist
    // before the first view is made and outlive the last.
    renderSettings = std::make_unique<RenderSettingsMirror> (editState);
}

AutomationManager::~AutomationManager()
{
    // Stopped before anything is torn down, because timerCallback uses the passes, the lanes and
    // the bridge. The mirror goes next and detaches itself from the edit state's tree, then the
    // debug binding, whose callback captures this object.
    stopTimer();
    renderSettings.reset();
    debugTimerBinding.reset();
}

//==============================================================================
void AutomationManager::setSampleRate (double newSampleRate)
{
    const ScopedDataLock lock (*this);
    // A rate of zero or less is ignored and the last good one stays in use.
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;
}

// Replaces each definition but gives a starting lane only to a parameter that has none, so
// registering the same parameters again keeps their automation. An empty owner id registers
// nothing; an empty key skips just that one entry.
void AutomationManager::registerParameters (const AutomationOwner& owner,
                                            const std::vector<ParameterDefinition>& definitions)
{
    if (owner.id.isEmpty())
        return;

    const ScopedDataLock lock (*this);
    for (const auto& definition : definitions)
    {
        if (definition.key.isEmpty())
            continue;

        const ParameterId id (owner, definition.key);
        const auto key = id.toString();
        laneStore.definitions.insert_or_assign (key, definition);
        // Queued even when the lane already exists, since a new definition may change the stepping
        // or the mapping that goes into the published curve. The curve itself is built as the lock
        // is released, by which time the lane below is there too.
        markPluginCurveChangedLocked (id);

        if (laneStore.lanes.find (key) == laneStore.lanes.end())
        {
            // A new lane starts with one point at sample 0 that holds the default, so that
            // evaluating it yields a value. hasTouchingGestureForEmptyLane relies on this: it
            // reads a single committed point as an empty lane.
            auto& lane = laneStore.lanes[key];
            lane.writePreviewPoint (0, toNormalizedValue (definition, definition.defaultValue));
            lane.commitPreview();
        }
    }
}

void AutomationManager::registerTrackParameters (const juce::String& trackId,
                                                 const std::vector<ParameterDefinition>& definitions)
{
    registerParameters ({AutomationOwnerType::track, trackId}, definitions);
}

// Drops the matching lanes, definitions and pass records together, so that none is left without
// the others. The returned ids let the caller send notices; a key that does not parse is erased
// too but cannot be returned. Plug-in ids are queued first, and publishing then finds no lane and
// sends a null source.
std::vector<ParameterId>
AutomationManager::removeEntriesLocked (const std::function<bool (const juce::String&)>& matches)
{
    std::vector<ParameterId> removedLanes;
    for (auto it = laneStore.lanes.begin(); it != laneStore.lanes.end();)
    {
        if (matches (it->first))
        {
            if (auto parsed = ParameterId::fromString (it->first))
            {
                markPluginCurveChangedLocked (*parsed);
                removedLanes.push_back (*parsed);
            }
            it = laneStore.lanes.erase (it);
        }
        else
        {
            ++it;
        }
    }

    auto eraseMatching = [&] (auto& map)
    {
        for (auto it = map.begin(); it != map.end();)
            it = matches (it->first) ? map.erase (it) : std::next (it);
    };
    eraseMatching (laneStore.definitions);

    // A glide refers to its definition: it must never outlive it.
    passes->eraseMatching (matches);
    return removedLanes;
}

void AutomationManager::removeAutomationData (const AutomationOwner& owner)
{
    if (owner.id.isEmpty())
        return;

    std::vector<ParameterId> removed;
    {
        const ScopedDataLock lock (*this);
        removed = removeEntriesLocked (
            [&] (const juce::String& key)
            {
                // Parsed rather than searched as text: type and id must both match in full, so
                // that owner 1 does not take the entries of owner 12 along. A key that does not
                // parse is kept.
                const auto parsed = ParameterId::fromString (key);
                return parsed.has_value() && parsed->ownerType == owner.type && parsed->ownerId == owner.id;
            });
        notifyPreviewDataAvailabilityIfChangedLocked();
    }

    // Done after the entries have gone, so buildRtParameterSnapshot returns null for these ids and
    // a listener that looks for the lane no longer finds it.
    for (const auto& id : removed)
    {
        rtBridge.refreshFromLane (id);
        notifyAutomationRuntimeStateInvalidated (id);
        notifyAutomationLaneChanged (id);
    }
}

void AutomationManager::removeTrackAutomationData (const juce::String& trackId)
{
    if (trackId.isEmpty())
        return;
    removeAutomationData ({AutomationOwnerType::track, trackId});
}

// Unlike removal by owner, the bridge refresh and both notices follow even when the id had no
// entry to remove.
void AutomationManager::removeParameterAutomationData (const ParameterId& id)
{
    if (! id.isValid())
        return;

    const auto key = id.toString();
    {
        const ScopedDataLock lock (*this);
        removeEntriesLocked ([&] (const juce::String& candidate) { return candidate == key; });
        notifyPreviewDataAvailabilityIfChangedLocked();
    }

    rtBridge.refreshFromLane (id);
    notifyAutomationRuntimeStateInvalidated (id);
    notifyAutomationLaneChanged (id);
}

void AutomationManager::updateParameterLabel (const ParameterId& id, const juce::String& label)
{
    const ScopedDataLock lock (*this);
    if (! id.isValid())
        return;
    // Only the shown name changes, not the range, the default or the points, so neither a refresh
    // nor a notice follows.
    if (auto it = laneStore.definitions.find (id); it != laneStore.definitions.end())
        it->second.displayName = label;
}

//==============================================================================
float AutomationManager::toNormalizedValue (const ParameterDefinition& definition, float plainValue)
{
    const auto& range = definition.range;
    // A range that runs backwards cannot be clamped to, so the value passes through unscaled.
    // fromNormalizedValue does the same, which keeps the round trip intact.
    if (range.start > range.end)
        return plainValue;

    const auto clamped = juce::jlimit (range.start, range.end, plainValue);
    if (usesVolumeDbCurve (definition.key))
        return VolumeDbCurve::dbToNormalized (clamped);
    // With a linear range of -50 to 50, a plain 0 gives (0 + 50) / 100 = 0.5, and a plain 75 is
    // first clamped to 50 and gives 1.
    return range.convertTo0to1 (clamped);
}

float AutomationManager::fromNormalizedValue (const ParameterDefinition& definition, float normalizedValue)
{
    const auto& range = definition.range;
    if (range.start > range.end)
        return normalizedValue;

    const auto clamped = juce::jlimit (0.0f, 1.0f, normalizedValue);
    // The dB curve is not told this parameter's range, so its result is clamped once more;
    // otherwise it could return a level outside the range.
    if (usesVolumeDbCurve (definition.key))
        return juce::jlimit (range.start, range.end, VolumeDbCurve::normalizedToDb (clamped));
    return range.convertFrom0to1 (clamped);
}

float AutomationManager::clampValueForDefinition (const ParameterDefinition& definition, float plainValue)
{
    const auto& range = definition.range;
    if (range.start > range.end)
        return plainValue;
    return juce::jlimit (range.start, range.end, plainValue);
}

std::optional<float> AutomationManager::evaluateNormalizedPointsAtSample (const std::vector<Automation::Point>& points,
                                                                          juce::int64 sample, bool stepped)
{
    // The points must be sorted by sample. With 0.2 at sample 0 and 0.6 at sample 100, sample 25
    // gives 0.2 + 0.25 * 0.4 = 0.3, or 0.2 when stepped.
    return AutomationCurveMath::evaluate (points, sample, stepped);
}

bool AutomationManager::isSampleInsidePreviewSegment (const std::vector<Automation::Point>& points, juce::int64 sample)
{
    // Both ends count as inside. Evaluation alone cannot tell, because it holds the first and last
    // values for samples beyond the points.
    return ! points.empty() && sample >= points.front().sample && sample <= points.back().sample;
}

//==============================================================================
const ParameterDefinition* AutomationManager::findDefinition (const ParameterId& id) const
{
    // The pointer leads into the store itself, so it may be used only while the data lock is held
    // and the entry has not been removed.
    return laneStore.findDefinition (id);
}

const Automation* AutomationManager::findLane (const ParameterId& id) const
{
    return laneStore.findLane (id);
}

Automation* AutomationManager::findLane (const ParameterId& id)
{
    return laneStore.findLane (id);
}

const ParameterDefinition* AutomationManager::findDefinitionByKey (const juce::String& key) const
{
    return laneStore.findDefinitionByKey (key);
}

juce::int64 AutomationManager::getPlayheadSample() const
{
    // A held position goes before the moving transport, so that all reads within one PlayheadHold
    // agree. A negative value means that none is held; a negative transport position counts as 0.
    if (const auto held = heldPlayhead.load (std::memory_order_relaxed); held >= 0)
        return held;
    if (transport == nullptr)
        return 0;
    return std::max<juce::int64> (0, transport->position.load());
}

AutomationManager::PlayheadHold::PlayheadHold (AutomationManager& m) : manager (m)
{
    // The outermost hold takes the position. heldPlayhead is still -1 at that moment, so the
    // transport is read; nested holds keep what is there, and the last one to end puts -1 back.
    if (manager.playheadHoldDepth++ == 0)
        manager.heldPlayhead.store (manager.getPlayheadSample(), std::memory_order_relaxed);
}

AutomationManager::PlayheadHold::~PlayheadHold()
{
    if (--manager.playheadHoldDepth == 0)
        manager.heldPlayhead.store (-1, std::memory_order_relaxed);
}

//==============================================================================
bool AutomationManager::hasAutomationLane (const ParameterId& id) const
{
    const ScopedDataLock lock (*this);
    return findLane (id) != nullptr;
}

// The ids come in the text order of their keys, since the map is sorted that way. A key that does
// not parse is left out.
std::vector<ParameterId> AutomationManager::getRegisteredParameterIds() const
{
    const ScopedDataLock lock (*this);
    std::vector<ParameterId> ids;
    ids.reserve (laneStore.lanes.size());
    for (const auto& [key, lane] : laneStore.lanes)
        if (auto parsed = ParameterId::fromString (key))
            ids.push_back (std::move (*parsed));
    return ids;
}

std::vector<Automation::Point> AutomationManager::getCommittedPoints (const ParameterId& id) const
{
    const ScopedDataLock lock (*this);
    const auto* lane = findLane (id);
    return lane != nullptr ? lane->getAutomationPoints() : std::vector<Point> {};
}

std::vector<Automation::Point> AutomationManager::getAutomationLane (const ParameterId& id) const
{
    const ScopedDataLock lock (*this);
    const auto* lane = findLane (id);
    return lane != nullptr ? clampedCopy (lane->getAutomationPoints()) : std::vector<Point> {};
}

std::vector<Automation::Point> AutomationManager::getPreviewPoints (const ParameterId& id) const
{
    const ScopedDataLock lock (*this);
    const auto* lane = findLane (id);
    return lane != nullptr ? lane->getPreviewPoints() : std::vector<Point> {};
}

std::vector<Automation::Point> AutomationManager::getLanePreview (const ParameterId& id) const
{
    const ScopedDataLock lock (*this);
    const auto* lane = findLane (id);
    return lane != nullptr ? clampedCopy (lane->getPreviewPoints()) : std::vector<Point> {};
}

// Hands over the lane's own points without a copy. The reader runs inside the data lock, so it
// must not keep the reference and should be brief, as other threads may be waiting. An unknown
// lane gives an empty list, so the reader is called in either case.
void AutomationManager::readLanePreview (const ParameterId& id,
                                         const std::function<void (const std::vector<Point>&)>& reader) const
{
    static const std::vector<Point> none;
    const ScopedDataLock lock (*this);
    const auto* lane = findLane (id);
    reader (lane != nullptr ? lane->getPreviewPoints() : none);
}

std::vector<std::vector<Automation::Point>>
AutomationManager::getLaneCompletedTouchPreviewSegments (const ParameterId& id) const
{
    const ScopedDataLock lock (*this);
    if (! id.isValid())
        return {};

    const auto* record = passes->find (id);
    if (record == nullptr || record->completedSegments.empty())
        return {};

    // Each finished touch keeps a list of its own; joined into one, they would form a curve that
    // runs through the gaps between them.
    Segments segments;
    segments.reserve (record->completedSegments.size());
    for (const auto& segment : record->completedSegments)
        segments.push_back (clampedCopy (segment));
    return segments;
}

bool AutomationManager::hasPreviewDataForLane (const ParameterId& id) const
{
    const ScopedDataLock lock (*this);
    const auto* lane = findLane (id);
    return lane != nullptr && lane->hasPreview();
}

bool AutomationManager::hasTouchingGestureForEmptyLane (const ParameterId& id) const
{
    const ScopedDataLock lock (*this);
    if (! id.isValid())
        return false;

    const auto* gesture = passes->findGesture (id);
    if (gesture == nullptr || ! gesture->isActive)
        return false;

    const auto* lane = findLane (id);
    // Empty means one committed point here, the state registerParameters leaves behind. A lane
    // with more points does not count, nor does a gesture that has been released, since its
    // isActive is false.
    return lane != nullptr && lane->getAutomationPoints().size() == 1;
}

std::optional<float> AutomationManager::getCachedPreviewValue (const ParameterId& id) const
{
    const ScopedDataLock lock (*this);
    if (! id.isValid())
        return std::nullopt;
    const auto* cached = passes->findCachedPreview (id);
    return cached != nullptr ? std::optional<float> (*cached) : std::nullopt;
}

// Gives a plain value from the first source that applies: the cached preview while preview is on,
// the gesture in Latch or Touch, else the committed curve at the playhead. In Read a gesture is
// passed over, and points of the pass being written are not consulted at all.
std::optional<float> AutomationManager::getAutomationDrivenValue (const ParameterId& id) const
{
    const ScopedDataLock lock (*this);
    const auto* definition = findDefinition (id);
    const auto* lane = findLane (id);
    if (definition == nullptr || lane == nullptr)
        return std::nullopt;

    if (editState.getIsAutomationPreviewEnabled())
        if (const auto* cached = passes->findCachedPreview (id))
            return *cached;

    if (isWritingMode (editState.getAutomationMode()))
        if (const auto* gesture = passes->findGesture (id))
            return gesture->value;

    const auto value =
        evaluateNormalizedPointsAtSample (lane->getAutomationPoints(), getPlayheadSample(), definition->isDiscrete);
    if (! value.has_value())
        return std::nullopt;
    return fromNormalizedValue (*definition, *value);
}

std::optional<float> AutomationManager::getEffectiveNormalizedValueAtSampleLocked (const ParameterId& id,
                                                                                   juce::int64 sample) const
{
    const auto* definition = findDefinition (id);
    const auto* lane = findLane (id);
    if (definition == nullptr || lane == nullptr)
        return std::nullopt;

    // While preview is on, a cached value wins and gestures are ignored. While it is off, a
    // gesture wins if the mode writes or the control is still being touched. Both hold for
    // whatever sample is asked. buildRtParameterSnapshot ranks these two in the same way and has
    // to change along with this, or the value reported and the value heard would differ.
    const auto mode = editState.getAutomationMode();
    if (editState.getIsAutomationPreviewEnabled())
    {
        if (const auto* cached = passes->findCachedPreview (id))
            return toNormalizedValue (*definition, *cached);
    }
    else if (const auto* gesture = passes->findGesture (id))
    {
        if (isWritingMode (mode) || gesture->isActive)
            return toNormalizedValue (*definition, gesture->value);
    }

    // Inside its span the pass replaces the committed curve. With a pass from 1000 to 2000, sample
    // 1500 is read from the pass and sample 2001 from the committed points.
    if (isWritingMode (mode) && isSampleInsidePreviewSegment (lane->getPreviewPoints(), sample))
        return evaluateNormalizedPointsAtSample (lane->getPreviewPoints(), sample, definition->isDiscrete);

    return evaluateNormalizedPointsAtSample (lane->getAutomationPoints(), sample, definition->isDiscrete);
}

std::optional<float> AutomationManager::getEffectiveNormalizedValueAtSample (const ParameterId& id,
                                                                             juce::int64 sample) const
{
    const ScopedDataLock lock (*this);
    return getEffectiveNormalizedValueAtSampleLocked (id, sample);
}

std::optional<float> AutomationManager::getEffectiveValueAtSample (const ParameterId& id, juce::int64 sample) const
{
    const ScopedDataLock lock (*this);
    const auto normalized = getEffectiveNormalizedValueAtSampleLocked (id, std::max<juce::int64> (0, sample));
    if (! normalized.has_value())
        return std::nullopt;
    // A value was found, so the definition exists, and the lock has been held since; the pointer
    // can be dereferenced without a check.
    return fromNormalizedValue (*findDefinition (id), *normalized);
}

std::optional<float> AutomationManager::getResolvedParameterValueAtPlayheadSample (const ParameterId& id) const
{
    const ScopedDataLock lock (*this);
    const auto* definition = findDefinition (id);
    const auto* lane = findLane (id);
    if (definition == nullptr || lane == nullptr)
        return std::nullopt;

    const auto playhead = getPlayheadSample();
    if (isWritingMode (editState.getAutomationMode()))
    {
        const auto normalized = getEffectiveNormalizedValueAtSampleLocked (id, playhead);
        return normalized.has_value() ? std::optional<float> (fromNormalizedValue (*definition, *normalized))
                                      : std::nullopt;
    }

    // Outside Latch and Touch a gesture counts whether or not it is still active, and a cached
    // preview is not looked at. The gesture already holds a plain value, so nothing is converted.
    if (const auto* gesture = passes->findGesture (id))
        return gesture->value;

    const auto value = evaluateNormalizedPointsAtSample (lane->getAutomationPoints(), playhead, definition->isDiscrete);
    return value.has_value() ? std::optional<float> (fromNormalizedValue (*definition, *value)) : std::nullopt;
}

std::optional<float> AutomationManager::getPreviewValueAtSampleIfDifferentFromReal (const ParameterId& id,
                                                                                    juce::int64 sample,
                                                                                    float plainValue) const
{
    const ScopedDataLock lock (*this);
    const auto* definition = findDefinition (id);
    const auto* lane = findLane (id);
    if (definition == nullptr || lane == nullptr || ! lane->hasPreview())
        return std::nullopt;

    const auto clampedSample = std::max<juce::int64> (0, sample);
    const auto& preview = lane->getPreviewPoints();
    if (! isSampleInsidePreviewSegment (preview, clampedSample))
        return std::nullopt;

    const auto normalized = evaluateNormalizedPointsAtSample (preview, clampedSample, definition->isDiscrete);
    if (! normalized.has_value())
        return std::nullopt;

    const auto previewValue = fromNormalizedValue (*definition, *normalized);
    // With a real value of 0.5, a pass at 0.50005 returns nothing and a pass at 0.51 returns 0.51.
    // An empty result also stands for a sample outside the pass.
    if (std::abs (previewValue - plainValue) > previewDifferenceTolerance)
        return previewValue;
    return std::nullopt;
}

// May lag behind the edit state until the timer has cleared the gestures made in the mode before.
AutomationMode AutomationManager::getModeSeenByTimer() const
{
    const ScopedDataLock lock (*this);
    return lastAutomationMode;
}

bool AutomationManager::hasPreviewData() const
{
    const ScopedDataLock lock (*this);
    return computeHasPreviewDataLocked();
}

bool AutomationManager::computeHasPreviewDataLocked() const
{
    // Asked first because these can answer without a walk over the lanes, and the timer asks on
    // each tick.
    if (passes->hasCachedPreviews() || passes->hasCompletedSegments())
        return true;
    return std::any_of (laneStore.lanes.begin(), laneStore.lanes.end(), [] (const auto& entry) { return entry.second.hasPreview(); });
}

void AutomationManager::notifyPreviewDataAvailabilityIfChangedLocked()
{
    const bool hasData = computeHasPreviewDataLocked();
    if (hasData == lastNotifiedHasPreviewData)
        return;

    // Remembered before it is posted, so that a further call compares with the new state and does
    // not post the same news twice.
    lastNotifiedHasPreviewData = hasData;
    post ({PendingNotification::Kind::previewAvailability, {}, hasData});
}

//==============================================================================
AutomationManager::ScopedDataLock::ScopedDataLock (AutomationManager& managerIn) : ScopedDataLock (managerIn, true)
{
}

// A const manager gives a reading hold: the same mutex, but the version stays. The cast is needed
// because even a reader changes the lock depth and owner and may publish and deliver on release.
// timerCallback picks this form through std::as_const.
AutomationManager::ScopedDataLock::ScopedDataLock (const AutomationManager& managerIn)
    : ScopedDataLock (const_cast<AutomationManager&> (managerIn), false)
{
}

AutomationManager::ScopedDataLock::ScopedDataLock (AutomationManager& managerIn, bool changesDataIn)
    : manager (managerIn),
      lock (Debug::lockTimed (manager.automationDataMutex, "AutomationManager.automationDataMutex")),
      changesData (changesDataIn)
{
    // Holds nest on one thread, and the depth counts them. The outermost records its thread, which
    // post compares with its own to learn whether it runs inside the lock.
    if (manager.dataLockDepth++ == 0)
        manager.dataLockOwner.store (std::this_thread::get_id());
    // Raised now and again on release, so a snapshot tagged with a version from before or during
    // the hold is out of date afterwards. Each changing hold adds 2, nested ones included, whether
    // or not anything really changed.
    if (changesData)
        manager.rtStateVersion.fetch_add (1);
}

AutomationManager::ScopedDataLock::~ScopedDataLock()
{
    // Before anything is told of the change: a listener that refreshes the bridge finds
    // every snapshot taken under this hold out of date.
    if (changesData)
        manager.rtStateVersion.fetch_add (1);

    // An inner hold stops here. Publishing and delivery wait for the outermost one; otherwise
    // listeners would run while this thread still has the mutex.
    if (manager.dataLockDepth > 1)
    {
        --manager.dataLockDepth;
        return;
    }

    // Published before the listeners hear of the change, so that whatever they ask the
    // render side to do already finds the new curves.
    manager.publishPluginCurvesLocked();
    --manager.dataLockDepth;
    // Cleared while the mutex is still held. After unlocking, another thread could already have
    // entered its own id, which a late store would wipe out, and its notices would then skip the
    // queue.
    manager.dataLockOwner.store (std::thread::id());

    // Listeners run with the data mutex released: whatever they do, the render thread
    // never waits for them.
    std::vector<PendingNotification> toDeliver;
    // Taken out under the lock, because the queue belongs to whoever holds the mutex. Notices
    // posted by the listeners below do not touch the list being walked.
    toDeliver.swap (manager.pendingNotifications);
    lock.unlock();

    for (const auto& notification : toDeliver)
        manager.deliver (notification);
}

void AutomationManager::post (PendingNotification notification)
{
    // The preview availability notice concerns the manager as a whole and carries no id; the other
    // kinds are dropped without a valid one.
    if (notification.kind != PendingNotification::Kind::previewAvailability && ! notification.id.isValid())
        return;
    // The transport is told at once, even when the notice itself has to wait in the queue.
    if (notification.kind == PendingNotification::Kind::runtimeStateInvalidated && transport != nullptr)
        transport->noteContentChanged();

    // This kind of notice follows a change in what is heard, so the plug-in's curve has to be
    // published anew. A lane or preview notice alone does not cause that.
    if (notification.kind == PendingNotification::Kind::runtimeStateInvalidated &&
        notification.id.ownerType == AutomationOwnerType::plugin)
    {
        const ScopedDataLock lock (*this); // nested when held; else published as it releases
        markPluginCurveChangedLocked (notification.id);
    }

    // Inside the lock the notice waits for the outermost release. Outside it the queue must not be
    // touched, since the mutex guards it, and the listeners can be called directly.
    if (dataLockOwner.load() == std::this_thread::get_id())
        pendingNotifications.push_back (std::move (notification));
    else
        deliver (notification);
}

void AutomationManager::markPluginCurveChangedLocked (const ParameterId& id)
{
    // Other owners are left out because PluginCurveView resolves plug-in ids only. An id may be
    // queued several times within one hold.
    if (id.isValid() && id.ownerType == AutomationOwnerType::plugin)
        pluginCurvesToPublish.push_back (id);
}

void AutomationManager::publishPluginCurvesLocked()
{
    if (pluginCurvesToPublish.empty())
        return;

    std::vector<std::pair<juce::String, PluginCurveSnapshots::SourcePtr>> changes;
    changes.reserve (pluginCurvesToPublish.size());
    for (const auto& id : pluginCurvesToPublish)
    {
        const auto* definition = laneStore.findDefinition (id);
        const auto* lane = laneStore.findLane (id);
        if (definition == nullptr || lane == nullptr)
        {
            // A null source tells the render side that the parameter has no curve now, for
            // instance after its removal.
            changes.emplace_back (id.toString(), nullptr);
            continue;
        }

        // A new object for each publish, filled before it is handed over: the render thread may
        // still be reading the previous one, which therefore must not be altered.
        auto source = std::make_shared<PluginCurveSource>();
        source->version = pluginCurves.makeSourceVersion();
        source->stepped = definition->isDiscrete;
        source->points = lane->getAutomationPoints();
        // Both values are stored whatever the mode, because the preview flag and the mode reach
        // resolve as arguments; switching them needs no new source. They are normalised here, so
        // resolving needs no definition.
        if (const auto* cached = passes->findCachedPreview (id))
            source->cachedPreview = toNormalizedValue (*definition, *cached);
        if (const auto* gesture = passes->findGesture (id))
            source->gesture = toNormalizedValue (*definition, gesture->value);
        changes.emplace_back (id.toString(), std::move (source));
    }
    pluginCurvesToPublish.clear();
    pluginCurves.publish (std::move (changes));
}

void AutomationManager::deliver (const PendingNotification& notification)
{
    switch (notification.kind)
    {
        case PendingNotification::Kind::previewAvailability:
        {
            const bool hasData = notification.flag;
            listeners.call ([hasData] (Listener& l) { l.automationPreviewDataAvailabilityChanged (hasData); });
            break;
        }
        case PendingNotification::Kind::laneChanged:
            listeners.call ([&notification] (Listener& l) { l.automationLaneChanged (notification.id); });
            break;
        case PendingNotification::Kind::runtimeStateInvalidated:
            listeners.call ([&notification] (Listener& l) { l.automationRuntimeStateInvalidated (notification.id); });
            break;
    }
}

//==============================================================================
bool AutomationManager::restoreCommittedPoints (const ParameterId& id, const std::vector<Automation::Point>& points)
{
    return restoreLanePoints (id, points, &Automation::setAutomationPoints);
}

bool AutomationManager::restorePreviewPoints (const ParameterId& id, const std::vector<Automation::Point>& points)
{
    return restoreLanePoints (id, points, &Automation::setPreviewPoints);
}

// The setter picks the layer, committed or preview; the rest is common to both. An unknown lane,
// or a setter that reports no change, returns false without a refresh or a notice.
bool AutomationManager::restoreLanePoints (const ParameterId& id, const std::vector<Automation::Point>& points,
                                           bool (Automation::*setter) (const std::vector<Automation::Point>&))
{
    bool changed = false;
    {
        const ScopedDataLock lock (*this);
        auto* lane = findLane (id);
        if (lane == nullptr)
            return false;

        changed = (lane->*setter) (points);
        if (changed)
            refreshLocked (id);
    }

    if (changed)
        notifyAutomationLaneChanged (id);
    return changed;
}

bool AutomationManager::deleteCommittedPointsInRange (const ParameterId& id, juce::int64 start, juce::int64 end)
{
    if (! id.isValid() || start < 0 || end < 0 || end < start)
        return false;

    bool changed = false;
    {
        const ScopedDataLock lock (*this);
        auto* lane = findLane (id);
        const auto* definition = findDefinition (id);
        if (lane == nullptr || definition == nullptr)
            return false;

        auto points = lane->getAutomationPoints();
        // The end is not part of the range: with points at 0, 100 and 200, deleting from 100 to
        // 200 removes only the one at 100.
        points.erase (std::remove_if (points.begin(), points.end(),
                                      [&] (const Point& p) { return p.sample >= start && p.sample < end; }),
                      points.end());
        // Without a single point the lane would have no value to give, so it goes back to the
        // default at sample 0, as after registration.
        if (points.empty())
            points.push_back ({0, toNormalizedValue (*definition, definition->defaultValue)});

        changed = lane->setAutomationPoints (points);
        if (changed)
            refreshLocked (id);
    }

    if (changed)
        notifyAutomationLaneChanged (id);
    return changed;
}

bool AutomationManager::commitPreviewSegmentsForLane (Automation& lane, const Segments& segments)
{
    bool changed = false;
    for (const auto& segment : segments)
    {
        if (segment.empty())
            continue;

        // Each pass goes through the preview layer and is committed by itself. What the layer held
        // before is lost, so a caller that still needs it has to save it first, as
        // writeConstantValueToRange does in its own write.
        lane.clearPreview();
        for (const auto& p : segment)
            lane.writePreviewPoint (std::max<juce::int64> (0, p.sample), p.value); // the lane clamps the value
        // The commit stands left of || so that it runs for each pass, even after an earlier one
        // has changed the lane.
        changed = lane.commitPreview() || changed;
    }
    return changed;
}

bool AutomationManager::addAutomationSegments (const ParameterId& id, const Segments& segments)
{
    bool changed = false;
    {
        const ScopedDataLock lock (*this);
        auto* lane = findLane (id);
        if (lane == nullptr || segments.empty())
            return false;

        changed = commitPreviewSegmentsForLane (*lane, segments);
        if (changed)
            refreshLocked (id);
    }

    if (changed)
        notifyAutomationLaneChanged (id);
    return changed;
}

bool AutomationManager::addAutomationSegment (const ParameterId& id, const std::vector<Automation::Point>& points)
{
    return addAutomationSegments (id, Segments {points});
}

bool AutomationManager::writeConstantValueToRange (const ParameterId& id, juce::int64 start, juce::int64 end,
                                                   float plainValue)
{
    // A NaN would be dropped by the lane, leaving only the outer anchors: the range would be
    // wiped and the write reported as done.
    if (! id.isValid() || start < 0 || start >= end || std::isnan (plainValue))
        return false;

    bool changed = false;
    {
        const ScopedDataLock lock (*this);
        auto* lane = findLane (id);
        const auto* definition = findDefinition (id);
        if (lane == nullptr || definition == nullptr)
            return false;

        const auto defaultNormalized = toNormalizedValue (*definition, definition->defaultValue);
        const auto valueNormalized = toNormalizedValue (*definition, plainValue);
        // Four points keep the write inside its range. For 100 to 200 they are 99 with the old
        // value, 100 and 199 with the new one, and 200 with the old value again; without the outer
        // two the curve would slope towards its neighbours. A start of 0 has no sample before it,
        // so the first anchor falls on 0 as well and the new value is written after it.
        const auto before = start < 2 ? juce::int64 {0} : start - 1;
        const auto& committed = lane->getAutomationPoints();
        // Both anchor values are read before the commit below, which changes the points this
        // reference leads to.
        const auto valueBefore =
            evaluateNormalizedPointsAtSample (committed, before, definition->isDiscrete).value_or (defaultNormalized);
        const auto valueAtEnd =
            evaluateNormalizedPointsAtSample (committed, end, definition->isDiscrete).value_or (defaultNormalized);

        // The preview layer is borrowed to commit the range; a pass being written there (a
        // control released just before this write) must survive it.
        const auto passInProgress = lane->getPreviewPoints();

        lane->clearPreview();
        lane->writePreviewPoint (before, valueBefore);
        lane->writePreviewPoint (start, valueNormalized);
        lane->writePreviewPoint (end - 1, valueNormalized);
        lane->writePreviewPoint (end, valueAtEnd);
        changed = lane->commitPreview();
        lane->setPreviewPoints (passInProgress);

        if (changed)
            refreshLocked (id);
    }

    if (changed)
        notifyAutomationLaneChanged (id);
    return changed;
}

//==============================================================================
AutomationManager::PluginCurveView::PluginCurveView (const AutomationManager& manager) noexcept
    : sourcesVersion (manager.pluginCurves.getVersion()),
      settingsVersion (manager.renderSettings->getVersion()),
      reader (manager.pluginCurves),
      previewEnabled (manager.renderSettings->isPreviewEnabled()),
      writingMode (isWritingMode (manager.renderSettings->getMode()))
{
}

uint64_t AutomationManager::PluginCurveView::getSourceVersion (const ParameterId& id) const noexcept
{
    const auto* source = reader.find (id);
    return source != nullptr ? source->version : 0;
}

std::optional<AutomationManager::ResolvedPluginParameterCurve>
AutomationManager::PluginCurveView::resolve (const ParameterId& id, juce::int64 blockStart,
                                             int blockLength) const noexcept
{
    // Render thread: the sources are found without building the id's text, and the edit
    // state tree is read through the mirror, never directly.
    if (blockStart < 0 || blockLength <= 0 || id.ownerType != AutomationOwnerType::plugin)
        return std::nullopt;
    const auto* source = reader.find (id);
    if (source == nullptr)
        return std::nullopt;
    // The flag and the mode are those taken when the view was made, so the curves resolved through
    // one view agree even if the mode changes meanwhile.
    return source->resolve (previewEnabled, writingMode, blockStart, blockLength);
}

std::optional<AutomationManager::ResolvedPluginParameterCurve>
AutomationManager::getResolvedPluginParameterCurve (const ParameterId& id, juce::int64 blockStart,
                                                    int blockLength) const
{
    return PluginCurveView (*this).resolve (id, blockStart, blockLength);
}

//==============================================================================
void AutomationManager::writePreviewPointLocked (const ParameterId& id, juce::int64 sample, float plainValue)
{
    // While preview is on, a move lives in the cached value alone and leaves no point in the lane.
    if (editState.getIsAutomationPreviewEnabled())
        return;

    const auto* definition = findDefinition (id);
    if (definition == nullptr)
        return;

    // Found without building the key; only a missing lane costs one.
    auto* lane = laneStore.findLane (id);
    // A definition without a lane gets one here, but without the default point that
    // registerParameters commits.
    if (lane == nullptr)
        lane = &laneStore.lanes[id.toString()];
    lane->writePreviewPoint (std::max<juce::int64> (0, sample), toNormalizedValue (*definition, plainValue));
}

void AutomationManager::writePreviewPoint (const ParameterId& id, juce::int64 sample, float plainValue)
{
    if (! id.isValid())
        return;
    const ScopedDataLock lock (*this);
    writePreviewPointLocked (id, sample, plainValue);
}

void AutomationManager::writePreviewPoint (const juce::String& trackId, const juce::String& parameterKey,
                                           juce::int64 sample, float plainValue)
{
    writePreviewPoint (ParameterId::fromTrackId (trackId, parameterKey), sample, plainValue);
}

bool AutomationManager::shouldWritePreviewLanePoints() const
{
    return ! editState.getIsAutomationPreviewEnabled();
}

void AutomationManager::publishConstantRtOverrideLocked (const ParameterId& id, float plainValue)
{
    // Passes the value straight to the bridge instead of building it from the stored state. That
    // is what makes a move in Read audible when there was no begin and thus no gesture to build
    // from. It takes the lock itself, which is fine because holds nest.
    const ScopedDataLock lock (*this);
    const auto* definition = findDefinition (id);
    if (definition == nullptr)
        return;

    rtBridge.publishConstantOverride (id, toNormalizedValue (*definition, plainValue));
    notifyAutomationRuntimeStateInvalidated (id);
}

void AutomationManager::refreshLocked (const ParameterId& id)
{
    // The bridge is refreshed before the notice is posted, so that listeners who turn to the audio
    // side find the new state there.
    rtBridge.refreshFromLane (id);
    notifyAutomationRuntimeStateInvalidated (id);
}

void AutomationManager::refreshKeysLocked (const std::vector<juce::String>& keys)
{
    for (const auto& key : keys)
        if (auto parsed = ParameterId::fromString (key))
            refreshLocked (*parsed);
}

void AutomationManager::dropTouchReleaseJobs (const juce::String& key)
{
    passes->dropGlide (key);
}

//==============================================================================
void AutomationManager::beginPreviewLaneGesture (const ParameterId& id, float plainValue)
{
    if (! id.isValid() || std::isnan (plainValue))
        return;

    // The key is built before locking: nothing allocates inside a lock the render thread takes.
    const auto key = id.toString();
    const ScopedDataLock lock (*this);

    if (editState.getIsAutomationPreviewEnabled())
    {
        // With preview on, a touch changes the cached value and what is heard; it makes no hold,
        // no gesture and no point.
        passes->setCachedPreview (key, plainValue);
    }
    else
    {
        passes->setHeld (key, true);
        // A glide left from an earlier release has to go, or its ticks would write points and move
        // the gesture's value against the hand now on the control.
        dropTouchReleaseJobs (key);
        passes->setGesture (key, {plainValue, true});
        // In Read the gesture overrides the sound while it lasts, but nothing is written to the
        // lane.
        if (isWritingMode (editState.getAutomationMode()))
            writePreviewPointLocked (id, getPlayheadSample(), plainValue);
    }

    publishConstantRtOverrideLocked (id, plainValue);
}

void AutomationManager::updatePreviewGesture (const ParameterId& id, float plainValue)
{
    if (! id.isValid() || std::isnan (plainValue))
        return;

    // The key is built before locking: nothing allocates inside a lock the render thread takes.
    const auto key = id.toString();
    const ScopedDataLock lock (*this);

    if (editState.getIsAutomationPreviewEnabled())
    {
        passes->setCachedPreview (key, plainValue);
        publishConstantRtOverrideLocked (id, plainValue);
        return;
    }

    const auto* definition = findDefinition (id);
    if (definition == nullptr)
        return;

    bool singlePointMoved = false;
    // Done in every mode: where the lane has just a single committed point, that point follows the
    // control, so the setting of an unautomated parameter stays after the gesture is over.
    if (auto* lane = findLane (id))
    {
        singlePointMoved = lane->updateSingleAutomationPointValue (toNormalizedValue (*definition, plainValue));
        if (singlePointMoved)
            notifyAutomationLaneChanged (id);
    }

    bool published = false;
    if (editState.getAutomationMode() == AutomationMode::Read)
    {
        // Only a control that was touched (begin) holds an override; a move without one (the
        // transport is stopped, so no end will follow) is heard but leaves nothing behind.
        if (auto* gesture = passes->findGesture (key))
            *gesture = {plainValue, true};
        publishConstantRtOverrideLocked (id, plainValue);
        published = true;
    }
    else if (passes->isHeld (key))
    {
        // Reached between begin and end, or after previewPunch has set the hold. Outside Read, a
        // move without a hold sets no gesture and writes no point, though a lone committed point
        // may have moved above.
        passes->setGesture (key, {plainValue, true});
        writePreviewPointLocked (id, getPlayheadSample(), plainValue);
        publishConstantRtOverrideLocked (id, plainValue);
        published = true;
    }

    // The lane itself moved: the audio side must follow it even when nothing is published.
    if (singlePointMoved && ! published)
        refreshLocked (id);
}

void AutomationManager::endPreviewGesture (const ParameterId& id, float plainValue)
{
    if (! id.isValid())
        return;

    // The key is built before locking: nothing allocates inside a lock the render thread takes.
    const auto key = id.toString();
    const ScopedDataLock lock (*this);
    const bool previewEnabled = editState.getIsAutomationPreviewEnabled();
    const auto mode = editState.getAutomationMode();

    if (mode == AutomationMode::Read)
    {
        if (previewEnabled)
            return;
        // In Read the override ends with the touch: once the gesture is gone, the refresh brings
        // back the lane's own curve. With preview on the method has already returned, and the
        // cached value stays in force.
        passes->clearGesture (key);
        refreshLocked (id);
        return;
    }

    if (previewEnabled)
    {
        refreshLocked (id);
        return;
    }

    const auto* definition = findDefinition (id);
    // An end without a begin, or one that comes after a playback stop has cleared the holds,
    // returns here, so a late release leaves no stray point.
    if (! passes->isHeld (key) || definition == nullptr)
        return;

    // A NaN release falls back to the last value the control gave, so the gesture still closes.
    auto releaseValue = std::optional<float> (plainValue);
    if (std::isnan (plainValue))
    {
        const auto* gesture = passes->findGesture (key);
        releaseValue = gesture != nullptr && ! std::isnan (gesture->value) ? std::optional<float> (gesture->value)
                                                                           : std::nullopt;
    }

    passes->setHeld (key, false);
    // Neither the release nor the gesture offers a number, so the gesture is closed without a last
    // point and without a glide.
    if (! releaseValue.has_value())
    {
        passes->clearGesture (key);
        refreshLocked (id);
        return;
    }

    const auto playhead = getPlayheadSample();
    writePreviewPointLocked (id, playhead, *releaseValue);
    // The gesture stays, marked as released. In Latch it keeps the last value in force until the
    // playback stop, a mode change or a clear removes it; in Touch the glide moves it and takes it
    // away on finishing.
    passes->setGesture (key, {*releaseValue, false});

    // The lane is sure to exist, so [] adds nothing here: preview is off and the definition was
    // found, so writePreviewPointLocked has just made the lane if it was missing.
    if (mode == AutomationMode::Touch)
        startTouchReleaseJob (id, playhead, *releaseValue, laneStore.lanes[key], *definition);

    refreshLocked (id);
}

//==============================================================================
void AutomationManager::previewPunch()
{
    const ScopedDataLock lock (*this);
    if (! editState.getIsAutomationPreviewEnabled() || ! isWritingMode (editState.getAutomationMode()))
        return;

    // Read once, so that all parameters punch in at the same sample even while the transport runs.
    const auto playhead = getPlayheadSample();
    for (const auto& key : passes->keysWhere ([] (const auto& r) { return r.cachedPreview.has_value(); }))
    {
        const auto cachedValue = *passes->find (key)->cachedPreview;
        const auto parsed = ParameterId::fromString (key);
        if (! parsed.has_value())
            continue;

        auto* lane = findLane (*parsed);
        const auto* definition = findDefinition (*parsed);
        if (lane == nullptr || definition == nullptr)
            continue;

        const auto current =
            evaluateNormalizedPointsAtSample (lane->getAutomationPoints(), playhead, definition->isDiscrete)
                .value_or (toNormalizedValue (*definition, definition->defaultValue));
        // Makes a step from the committed value to the cached one: with the playhead at 5000, the
        // points fall on 5000 and 5001. They are written to the lane directly, because
        // writePreviewPointLocked refuses points while the preview flag is still on.
        lane->writePreviewPoint (playhead, current);
        lane->writePreviewPoint (playhead + 1, toNormalizedValue (*definition, cachedValue));

        // The hold lets later moves be written without a new begin, while the inactive gesture
        // says that no hand is on the control yet. In a writing mode its value is in force all the
        // same.
        passes->setHeld (key, true);
        passes->setGesture (key, {cachedValue, false});
    }

    // This also drops the cached values of parameters that were skipped above for want of a lane,
    // a definition or a readable key.
    passes->clearAllCachedPreviews();
    editState.setIsAutomationPreviewEnabled (false, nullptr);

    // Refreshed once the flag is off and the cache empty, so that the bridge takes the state
    // the parameters are now in, not the preview state being left.
    refreshKeysLocked (passes->keysWhere ([] (const auto& r) { return r.gesture.has_value(); }));
}

void AutomationManager::previewSuspend()
{
    const ScopedDataLock lock (*this);
    // Only the flag goes off. The cached values stay in the pass records, so that previewRetrieve
    // can put them back in force; the refresh lets the parameters fall back on their other sources
    // until then.
    editState.setIsAutomationPreviewEnabled (false, nullptr);
    refreshKeysLocked (passes->keysWhere ([] (const auto& r) { return r.cachedPreview.has_value(); }));
}

void AutomationManager::previewRetrieve()
{
    const ScopedDataLock lock (*this);
    // Set before the refresh, since a snapshot built with the flag off would ignore the cached
    // values.
    editState.setIsAutomationPreviewEnabled (true, nullptr);
    restorePreviewGestureValuesOnRetrieveLocked();
    refreshKeysLocked (passes->keysWhere ([] (const auto& r) { return r.cachedPreview.has_value(); }));
}

void AutomationManager::previewWrite() {}

void AutomationManager::restorePreviewGestureValuesOnRetrieveLocked()
{
    // The cached values themselves are what a retrieve brings back; nothing else to restore.
}

void AutomationManager::triggerLatchAutoMatchForActivePreviewLanes()
{
    const ScopedDataLock lock (*this);
    if (editState.getAutomationMode() != AutomationMode::Latch)
        return;

    const auto playhead = getPlayheadSample();
    for (auto& [key, lane] : laneStore.lanes)
    {
        if (! lane.hasPreview())
            continue;

        const auto* definition = findDefinitionByKey (key);
        if (definition == nullptr)
            continue;

        // A lane that is already on its way back is left alone; starting again would begin a new
        // glide from wherever the first had got to.
        const auto* record = passes->find (key);
        const bool glideRunning = record != nullptr && record->glide != nullptr && ! record->glide->isFinished();
        if (glideRunning)
            continue;

        const auto parsed = ParameterId::fromString (key);
        if (! parsed.has_value())
            continue;

        // Lane points are normalised while a glide works in plain units, so the last written value
        // is converted before it serves as the starting point.
        const auto lastPreviewValue = fromNormalizedValue (*definition, lane.getPreviewPoints().back().value);
        startTouchReleaseJob (*parsed, playhead, lastPreviewValue, lane, *definition);
    }
}

// Closes the passes of parameters that still have a gesture, so that each reaches the playhead and
// then returns to the committed curve. Must run before the gestures are cleared, as they tell
// which passes are open.
void AutomationManager::finalizePreviewOnPlaybackStop (juce::int64 playhead, const std::set<juce::String>& keysToSkip)
{
    if (editState.getIsAutomationPreviewEnabled())
        return;

    for (const auto& key : passes->keysWhere ([] (const auto& r) { return r.gesture.has_value(); }))
    {
        // A glide that has just been finished has brought its lane to an end already; a second
        // ending would be written on top of it.
        if (keysToSkip.count (key) > 0)
            continue;

        const auto* definition = findDefinitionByKey (key);
        const auto lane = laneStore.lanes.find (key);
        if (definition == nullptr || lane == laneStore.lanes.end() || ! lane->second.hasPreview())
            continue;

        const auto lastPreviewValue = lane->second.getPreviewPoints().back().value;
        const auto committed =
            evaluateNormalizedPointsAtSample (lane->second.getAutomationPoints(), playhead, definition->isDiscrete)
                .value_or (toNormalizedValue (*definition, definition->defaultValue));
        // The last value is held up to the playhead and the committed one follows a sample later.
        // If the pass ended with 0.8 at 9000, the playhead is at 9600 and the committed curve
        // gives 0.3 there, the new points are 0.8 at 9600 and 0.3 at 9601.
        lane->second.writePreviewPoint (playhead, lastPreviewValue);
        lane->second.writePreviewPoint (playhead + 1, committed);
    }
}

// Ends the running glides, gestures and holds and returns the written passes as data; committing
// them is up to the caller. The preview points are copied and stay in the lanes, whereas the
// completed segments are cleared here, so a payload that is thrown away loses them.
std::vector<AutomationManager::LaneSegmentsCommitPayload> AutomationManager::collectPlaybackStopCommitPayload()
{
    const ScopedDataLock lock (*this);
    const auto playhead = getPlayheadSample();

    std::set<juce::String> finishedGlideKeys;
    for (const auto& key : passes->glideKeysInStartOrder())
    {
        auto& glide = *passes->find (key)->glide;
        if (glide.isFinished())
            continue;
        // Finished before the payload is gathered, so that the closing points of the glide are
        // part of the pass.
        glide.finishTouchOnPause (playhead);
        finishedGlideKeys.insert (key);
    }

    if (isWritingMode (editState.getAutomationMode()))
        finalizePreviewOnPlaybackStop (playhead, finishedGlideKeys);

    std::vector<LaneSegmentsCommitPayload> payload;
    for (const auto& [key, lane] : laneStore.lanes)
    {
        Segments segments;
        // Completed touches come first and the pass still in the preview layer last, so that they
        // are committed in the order in which they were written.
        if (const auto* record = passes->find (key))
            segments = record->completedSegments;
        if (lane.hasPreview())
            segments.push_back (lane.getPreviewPoints());

        if (segments.empty())
            continue;
        if (auto parsed = ParameterId::fromString (key))
            payload.push_back ({std::move (*parsed), std::move (segments)});
    }

    // The controls' sources no longer end their gestures once the transport stopped: what the
    // audio side heard for them must be taken back here.
    const auto releasedKeys =
        passes->keysWhere ([] (const auto& r) { return r.gesture.has_value() || r.glide != nullptr; });

    // Cleared after releasedKeys was filled, since no record would match that filter any more.
    // Cached preview values are not touched, so they survive a stop.
    passes->clearAllCompletedSegments();
    passes->clearAllHeld();
    passes->clearAllGestures();
    passes->clearAllGlides();

    refreshKeysLocked (releasedKeys);
    return payload;
}

// Commits the passes directly, with no undo step; AutomationCommands sends the same kind of
// payload through the undo manager instead.
void AutomationManager::playbackStopped()
{
    const ScopedDataLock lock (*this);

    // Gathered before the collecting call, which clears the gestures. As a set it refreshes a
    // parameter once at the end even if it both had a gesture and received new points.
    std::set<juce::String> keys;
    for (const auto& key :
         passes->keysWhere ([] (const auto& r) { return r.gesture.has_value() || r.cachedPreview.has_value(); }))
        keys.insert (key);

    for (const auto& entry : collectPlaybackStopCommitPayload())
        if (addAutomationSegments (entry.id, entry.segments))
            keys.insert (entry.id.toString());

    refreshKeysLocked ({keys.begin(), keys.end()});
}

// Puts the finished pass aside and empties the preview layer, so that the next touch starts a pass
// of its own instead of extending this one over the gap.
void AutomationManager::moveInFlightPreviewToCompletedTouchSegment (const juce::String& key)
{
    const auto lane = laneStore.lanes.find (key);
    if (lane == laneStore.lanes.end() || ! lane->second.hasPreview())
        return;

    passes->addCompletedSegment (key, lane->second.getPreviewPoints());
    lane->second.clearPreview();
}

// Throws away what was written but not committed: the passes in the lanes and the completed
// touches. Gestures, holds, glides and cached values stay, so a control in use can go on writing.
void AutomationManager::clearPreviewLaneData()
{
    const ScopedDataLock lock (*this);

    std::set<juce::String> affected;
    for (auto& [key, lane] : laneStore.lanes)
        if (lane.clearPreview())
            affected.insert (key);
    for (const auto& key : passes->keysWhere ([] (const auto& r) { return ! r.completedSegments.empty(); }))
        affected.insert (key);
    passes->clearAllCompletedSegments();

    refreshKeysLocked ({affected.begin(), affected.end()});
    notifyPreviewDataAvailabilityIfChangedLocked();
}

void AutomationManager::clearPreviewRuntimeState()
{
    const ScopedDataLock lock (*this);

    // Listed before the clearing below, after which no record would match. Written points are not
    // touched here; clearPreviewLaneData deals with those.
    const auto affected = passes->keysWhere (
        [] (const auto& r)
        { return r.held || r.gesture.has_value() || r.cachedPreview.has_value() || r.glide != nullptr; });

    passes->clearAllHeld();
    passes->clearAllGestures();
    passes->clearAllCachedPreviews();
    passes->clearAllGlides();

    refreshKeysLocked (affected);
    notifyPreviewDataAvailabilityIfChangedLocked();
}

void AutomationManager::clearAutomationLaneAndStatePreview()
{
    // The outer hold joins both steps: notices wait in the queue, so listeners hear of them when
    // the lanes and the runtime state are both cleared.
    const ScopedDataLock lock (*this);
    clearPreviewLaneData();
    clearPreviewRuntimeState();
}

//==============================================================================
void AutomationManager::startTouchReleaseJob (const ParameterId& id, juce::int64 releaseSample, float releaseValue,
                                              Automation& lane, const ParameterDefinition& definition)
{
    // At 48000 Hz this is 48000 * 100 / 1000 = 4800 samples. A release at 10000 thus aims at the
    // committed value at 14800, where the curve will be by then, not at its value at the moment of
    // release.
    const auto offset = (juce::int64) (sampleRate * (double) glideMilliseconds / 1000.0);
    const auto target =
        evaluateNormalizedPointsAtSample (lane.getAutomationPoints(), releaseSample + offset, definition.isDiscrete);
    // Converted to plain units, which the glide works in; the default is plain already and serves
    // when the lane has no committed points.
    const auto targetValue = target.has_value() ? fromNormalizedValue (definition, *target) : definition.defaultValue;

    // The functions find lane and gesture value by key when called, so that a glide can never
    // write through a reference to an entry that has gone.
    const auto key = id.toString();
    auto onPoint = [this, key] (juce::int64 sample, float value)
    {
        // Turning preview on stops the points but not the glide itself, whose value still reaches
        // the gesture through onValue.
        if (editState.getIsAutomationPreviewEnabled())
            return;
        const auto* pointDefinition = findDefinitionByKey (key);
        const auto pointLane = laneStore.lanes.find (key);
        if (pointDefinition != nullptr && pointLane != laneStore.lanes.end())
            pointLane->second.writePreviewPoint (sample, toNormalizedValue (*pointDefinition, value));
    };
    auto onValue = [this, key] (float value)
    {
        // Updates a gesture that exists but makes none: triggerLatchAutoMatchForActivePreviewLanes
        // can start a glide for a lane without one.
        if (auto* gesture = passes->findGesture (key))
            gesture->value = value;
    };

    passes->startGlide (key, std::make_unique<TouchReleaseCurveProvider> (releaseSample, releaseValue, targetValue,
                                                                        sampleRate, definition, std::move (onPoint),
                                                                        std::move (onValue)));
}

void AutomationManager::runTouchReleaseJobs (juce::int64 currentSample)
{
    // Advance every glide first and tell the bridge and listeners afterwards: a listener may
    // call back in and remove glides or whole parameters, which must not happen mid-iteration.
    const auto keysToRefresh = passes->glideKeysInStartOrder();

    for (const auto& key : keysToRefresh)
    {
        // The keys come from the list just taken and each turn drops no glide but its own, so the
        // record and its glide are still there.
        auto& glide = *passes->find (key)->glide;
        glide.nextTick (currentSample);

        // The touch is over: its points become a completed segment, the gesture goes so that it no
        // longer overrides the curve, and the glide is dropped last. The reference to it must not
        // be used after that.
        if (glide.isFinished())
        {
            moveInFlightPreviewToCompletedTouchSegment (key);
            passes->clearGesture (key);
            passes->dropGlide (key);
        }
    }

    // Unfinished glides are included, because their tick may have moved the gesture's value and
    // the audio side has to follow.
    refreshKeysLocked (keysToRefresh);
}

void AutomationManager::timerCallback()
{
    // Most ticks change nothing: a reading hold keeps every snapshot the bridge holds
    // current, and only the changes below take a changing one.
    const ScopedDataLock lock (std::as_const (*this));
    // Curve sources replaced by earlier publishes are dealt with on this timer, away from the
    // render thread.
    pluginCurves.collectRetired();

    const auto mode = editState.getAutomationMode();
    // A gesture belongs to the mode it was made in. Left in place after a change from Latch to
    // Read, the latched value could go on overriding the lane.
    if (mode != lastAutomationMode)
    {
        // Nested inside the reading hold to raise the version, which the reading hold does not do.
        // The keys are listed before the gestures are cleared, since they could not be found
        // afterwards.
        const ScopedDataLock change (*this);
        const auto keys = passes->keysWhere ([] (const auto& r) { return r.gesture.has_value(); });
        passes->clearAllGestures();
        lastAutomationMode = mode;
        refreshKeysLocked (keys);
    }

    if (! passes->glideKeysInStartOrder().empty())
    {
        const ScopedDataLock change (*this);
        runTouchReleaseJobs (getPlayheadSample());
    }
    // Gesture calls write points and cached values without announcing them, so this check picks
    // such changes up on the next tick, about 10 ms later at 100 Hz.
    notifyPreviewDataAvailabilityIfChangedLocked();
}

void AutomationManager::startTouchReleaseTimer()
{
    if (touchReleaseTimerEnabled)
        startTimerHz (timerHz);
}

void AutomationManager::stopTouchReleaseTimer()
{
    stopTimer();
}

//==============================================================================
std::shared_ptr<const AutomationRtParameterSnapshot>
AutomationManager::buildRtParameterSnapshot (const ParameterId& id) const
{
    const ScopedDataLock lock (*this);
    const auto* definition = findDefinition (id);
    const auto* lane = findLane (id);
    // Null tells the bridge that there is nothing to play for this id, which is also the state
    // after a removal.
    if (definition == nullptr || lane == nullptr)
        return nullptr;

    auto snapshot = std::make_shared<AutomationRtParameterSnapshot>();
    snapshot->stepped = definition->isDiscrete;

    auto makeConstant = [&] (float plainValue)
    {
        snapshot->useCurve = false;
        snapshot->constantNormalized = toNormalizedValue (*definition, plainValue);
        return snapshot;
    };

    // Ranks cached value and gesture as getEffectiveNormalizedValueAtSampleLocked does. A hit
    // gives a constant without points; without one the committed curve is used, joined with the
    // written pass where the mode allows it.
    const auto mode = editState.getAutomationMode();
    if (editState.getIsAutomationPreviewEnabled())
    {
        if (const auto* cached = passes->findCachedPreview (id))
            return makeConstant (*cached);
    }
    else if (const auto* gesture = passes->findGesture (id))
    {
        if (isWritingMode (mode) || gesture->isActive)
            return makeConstant (gesture->value);
    }

    snapshot->useCurve = true;
    snapshot->points = lane->getAutomationPoints();

    if (! editState.getIsAutomationPreviewEnabled() && isWritingMode (mode) && lane->hasPreview())
    {
        // The pass written so far is heard in place of the committed points it spans.
        const auto& preview = lane->getPreviewPoints();
        const auto first = preview.front().sample;
        const auto last = preview.back().sample;
        auto& points = snapshot->points;
        // Both ends are included here: with a pass from 1000 to 2000, committed points at exactly
        // 1000 and 2000 go as well, or two points would share one sample.
        points.erase (std::remove_if (points.begin(), points.end(),
                                      [&] (const Point& p) { return p.sample >= first && p.sample <= last; }),
                      points.end());
        points.insert (points.end(), preview.begin(), preview.end());
        // The pass was appended at the end, but evaluation searches the points by sample and needs
        // them in order.
        Automation::sortPointsBySample (points);
    }

    return snapshot;
}

uint64_t AutomationManager::getRtStateVersion()
{
    // The mode and the preview flag live in the edit state, which changes without us: they
    // are compared here, where the bridge asks, rather than trusted to a listener's order.
    // No data mutex: a graph build asks once per parameter, on the message thread.
    const auto mode = editState.getAutomationMode();
    const bool previewEnabled = editState.getIsAutomationPreviewEnabled();
    // Each change of mode or flag is counted once, at the first query after it, and makes
    // snapshots with an older version out of date. Queries with no change in between return the
    // same number.
    if (mode != rtStateMode || previewEnabled != rtStatePreviewEnabled)
    {
        rtStateMode = mode;
        rtStatePreviewEnabled = previewEnabled;
        rtStateVersion.fetch_add (1);
    }
    return rtStateVersion.load();
}

//==============================================================================
void AutomationManager::invalidatePublishedLaneState (const ParameterId& id)
{
    if (! id.isValid())
        return;
    const ScopedDataLock lock (*this);
    refreshLocked (id);
}

void AutomationManager::notifyAutomationLaneChanged (const ParameterId& id)
{
    post ({PendingNotification::Kind::laneChanged, id, false});
}

void AutomationManager::notifyAutomationRuntimeStateInvalidated (const ParameterId& id)
{
    post ({PendingNotification::Kind::runtimeStateInvalidated, id, false});
}

void AutomationManager::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;
    const ScopedDataLock lock (*this);
    listeners.add (listener);
}

void AutomationManager::removeListener (Listener* listener)
{
    if (listener == nullptr)
        return;
    const ScopedDataLock lock (*this);
    listeners.remove (listener);
}
