#include "Automation/AutomationManager.h"

#include "Audio/Transport.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/VolumeDbCurve.h"
#include "Debug/DebugTimerBinding.h"
#include "Debug/TimedLockGuard.h"
#include "Model/EditState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace
{
using Point = Automation::Point;
using Segments = std::vector<std::vector<Point>>;
using DataLock = std::lock_guard<std::recursive_mutex>;

constexpr auto maxSample = std::numeric_limits<juce::int64>::max();
constexpr int timerHz = 100;
constexpr juce::int64 glideMilliseconds = 100;
constexpr float pluginCurveFlatTolerance = 1.1920929e-7f;
constexpr float previewDifferenceTolerance = 0.0001f;

float clampNormalized (float value) noexcept
{
    if (std::isnan (value))
        return 0.0f;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

/** b - a as a double, free of signed overflow for any two samples. */
double sampleDistance (juce::int64 a, juce::int64 b) noexcept
{
    if (b >= a)
        return (double) ((std::uint64_t) b - (std::uint64_t) a);
    return -(double) ((std::uint64_t) a - (std::uint64_t) b);
}

bool usesVolumeDbCurve (const juce::String& key)
{
    return key == NativeParameterKeys::volume || NativeParameterKeys::isSendVolume (key);
}

bool isWritingMode (AutomationMode mode) noexcept
{
    return mode == AutomationMode::Latch || mode == AutomationMode::Touch;
}

std::vector<Point> clampedCopy (const std::vector<Point>& points)
{
    auto copy = points;
    for (auto& p : copy)
        p.value = clampNormalized (p.value);
    return copy;
}

/** Compares the text form of the id with the text code point by code point, the order of
    juce::String::compare, without building the text form. */
int compareIdWithText (const ParameterId& id, const juce::String& text) noexcept
{
    static const char colon[] = ":";
    juce::CharPointer_UTF8 pieces[] = {
        juce::CharPointer_UTF8 (ParameterId::automationOwnerTypeTokenLiteral (id.ownerType)),
        juce::CharPointer_UTF8 (colon), id.ownerId.getCharPointer(), juce::CharPointer_UTF8 (colon),
        id.key.getCharPointer()};
    size_t piece = 0;
    auto nextIdChar = [&]() noexcept -> juce::juce_wchar
    {
        while (piece < std::size (pieces) && pieces[piece].isEmpty())
            ++piece;
        return piece < std::size (pieces) ? pieces[piece].getAndAdvance() : 0;
    };

    auto other = text.getCharPointer();
    for (;;)
    {
        const auto a = nextIdChar();
        const auto b = other.getAndAdvance();
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
}

/** The two-point evaluation of a plug-in block: S and E alone. */
float evaluateBetween (const Point& s, const Point& e, juce::int64 sample, bool stepped) noexcept
{
    const auto sValue = clampNormalized (s.value);
    const auto eValue = clampNormalized (e.value);
    if (sample <= s.sample)
        return sValue;
    if (sample >= e.sample)
        return eValue;
    if (stepped || s.sample == e.sample)
        return sValue;
    const auto t = (float) (sampleDistance (s.sample, sample) / sampleDistance (s.sample, e.sample));
    return sValue + t * (eValue - sValue);
}

AutomationManager::ResolvedPluginParameterCurve constantCurve (float normalized, juce::int64 validUntil) noexcept
{
    AutomationManager::ResolvedPluginParameterCurve curve;
    curve.isRamp = false;
    curve.constantValue = clampNormalized (normalized);
    curve.validUntilSample = validUntil;
    return curve;
}
} // namespace

//==============================================================================
class AutomationManager::RenderSettingsMirror : private juce::ValueTree::Listener
{
public:
    explicit RenderSettingsMirror (EditState& stateIn) : state (stateIn), tree (stateIn.getRoot())
    {
        update();
        tree.addListener (this);
    }

    ~RenderSettingsMirror() override { tree.removeListener (this); }

    AutomationMode getMode() const noexcept { return mode.load(); }
    bool isPreviewEnabled() const noexcept { return previewEnabled.load(); }

private:
    void update()
    {
        mode.store (state.getAutomationMode());
        previewEnabled.store (state.getIsAutomationPreviewEnabled());
    }

    // Any property of the edit state may be the mode or the flag; re-reading both is cheap.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { update(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { update(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { update(); }
    void valueTreeRedirected (juce::ValueTree&) override { update(); }

    EditState& state;
    juce::ValueTree tree;
    std::atomic<AutomationMode> mode {AutomationMode::Read};
    std::atomic<bool> previewEnabled {false};
};

//==============================================================================
bool AutomationManager::KeyLess::operator() (const ParameterId& a, const juce::String& b) const noexcept
{
    return compareIdWithText (a, b) < 0;
}

bool AutomationManager::KeyLess::operator() (const juce::String& a, const ParameterId& b) const noexcept
{
    return compareIdWithText (b, a) > 0;
}

//==============================================================================
float AutomationManager::ResolvedPluginParameterCurve::evaluateAtSample (juce::int64 sample) const noexcept
{
    if (! isRamp)
        return clampNormalized (constantValue);
    if (startSample >= endSample)
        return clampNormalized (endValue);

    const auto clamped = std::clamp (sample, startSample, endSample);
    const double t = sampleDistance (startSample, clamped) / sampleDistance (startSample, endSample);
    return clampNormalized ((float) ((double) startValue + t * ((double) endValue - (double) startValue)));
}

//==============================================================================
AutomationManager::AutomationManager (EditState& editStateIn, std::shared_ptr<Transport> transportIn)
    : editState (editStateIn), transport (std::move (transportIn)),
      rtBridge ([this] (const ParameterId& id) { return buildRtParameterSnapshot (id); })
{
    sampleRate = 48000.0;
    if (transport != nullptr && transport->sampleRate.load() > 0)
        sampleRate = (double) transport->sampleRate.load();
    lastNotifiedHasPreviewData = false;
    touchReleaseTimerEnabled = true;

    lastAutomationMode = editState.getAutomationMode();

    debugTimerBinding = std::make_unique<DebugTimerBinding> (
        editState.getDebugTimersRoot(), "AutomationManager",
        [this] (bool enabled)
        {
            touchReleaseTimerEnabled = enabled;
            if (enabled)
                startTimerHz (timerHz);
            else
                stopTimer();
        },
        true);

    renderSettings = std::make_unique<RenderSettingsMirror> (editState);
}

AutomationManager::~AutomationManager()
{
    stopTimer();
    renderSettings.reset();
    debugTimerBinding.reset();
}

//==============================================================================
void AutomationManager::setSampleRate (double newSampleRate)
{
    const DataLock lock (automationDataMutex);
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;
}

void AutomationManager::registerParameters (const AutomationOwner& owner,
                                            const std::vector<ParameterDefinition>& definitions)
{
    if (owner.id.isEmpty())
        return;

    const DataLock lock (automationDataMutex);
    for (const auto& definition : definitions)
    {
        if (definition.key.isEmpty())
            continue;

        const auto key = ParameterId (owner, definition.key).toString();
        parameterDefinitions.insert_or_assign (key, definition);

        if (lanes.find (key) == lanes.end())
        {
            auto& lane = lanes[key];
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

std::vector<ParameterId>
AutomationManager::removeEntriesLocked (const std::function<bool (const juce::String&)>& matches)
{
    std::vector<ParameterId> removedLanes;
    for (auto it = lanes.begin(); it != lanes.end();)
    {
        if (matches (it->first))
        {
            if (auto parsed = ParameterId::fromString (it->first))
                removedLanes.push_back (*parsed);
            it = lanes.erase (it);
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
    eraseMatching (parameterDefinitions);
    eraseMatching (activePreviewGestures);
    eraseMatching (currentGestureValues);
    eraseMatching (cachedPreviewValues);
    eraseMatching (completedTouchPreviewSegments);

    // A glide refers to its definition: it must never outlive it.
    touchReleaseJobs.erase (std::remove_if (touchReleaseJobs.begin(), touchReleaseJobs.end(),
                                            [&] (const TouchReleaseJob& job) { return matches (job.parameterKey); }),
                            touchReleaseJobs.end());
    return removedLanes;
}

void AutomationManager::removeAutomationData (const AutomationOwner& owner)
{
    if (owner.id.isEmpty())
        return;

    std::vector<ParameterId> removed;
    {
        const DataLock lock (automationDataMutex);
        removed = removeEntriesLocked (
            [&] (const juce::String& key)
            {
                const auto parsed = ParameterId::fromString (key);
                return parsed.has_value() && parsed->ownerType == owner.type && parsed->ownerId == owner.id;
            });
        notifyPreviewDataAvailabilityIfChangedLocked();
    }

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

void AutomationManager::removeParameterAutomationData (const ParameterId& id)
{
    if (! id.isValid())
        return;

    {
        const DataLock lock (automationDataMutex);
        const auto key = id.toString();
        removeEntriesLocked ([&] (const juce::String& candidate) { return candidate == key; });
        notifyPreviewDataAvailabilityIfChangedLocked();
    }

    rtBridge.refreshFromLane (id);
    notifyAutomationRuntimeStateInvalidated (id);
    notifyAutomationLaneChanged (id);
}

void AutomationManager::updateParameterLabel (const ParameterId& id, const juce::String& label)
{
    const DataLock lock (automationDataMutex);
    if (! id.isValid())
        return;
    if (auto it = parameterDefinitions.find (id); it != parameterDefinitions.end())
        it->second.displayName = label;
}

//==============================================================================
float AutomationManager::toNormalizedValue (const ParameterDefinition& definition, float plainValue)
{
    const auto& range = definition.range;
    if (range.start > range.end)
        return plainValue;

    const auto clamped = juce::jlimit (range.start, range.end, plainValue);
    if (usesVolumeDbCurve (definition.key))
        return VolumeDbCurve::dbToNormalized (clamped);
    return range.convertTo0to1 (clamped);
}

float AutomationManager::fromNormalizedValue (const ParameterDefinition& definition, float normalizedValue)
{
    const auto& range = definition.range;
    if (range.start > range.end)
        return normalizedValue;

    const auto clamped = juce::jlimit (0.0f, 1.0f, normalizedValue);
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
    // Called per block on the render side: no allocation, no locking.
    if (points.empty())
        return std::nullopt;

    if (sample <= points.front().sample)
        return clampNormalized (points.front().value);
    if (sample >= points.back().sample)
        return clampNormalized (points.back().value);

    const auto next = std::upper_bound (points.begin(), points.end(), sample,
                                        [] (juce::int64 s, const Automation::Point& p) { return s < p.sample; });
    if (next == points.begin() || next == points.end()) // only an unsorted list gets here
        return clampNormalized (points.back().value);

    const auto& n = *next;
    const auto& p = *(next - 1);

    const float pValue = clampNormalized (p.value);
    if (stepped || p.sample == n.sample)
        return pValue;

    const float nValue = clampNormalized (n.value);
    const auto t = (float) (sampleDistance (p.sample, sample) / sampleDistance (p.sample, n.sample));
    return pValue + t * (nValue - pValue);
}

bool AutomationManager::isSampleInsidePreviewSegment (const std::vector<Automation::Point>& points, juce::int64 sample)
{
    return ! points.empty() && sample >= points.front().sample && sample <= points.back().sample;
}

//==============================================================================
const ParameterDefinition* AutomationManager::findDefinition (const ParameterId& id) const
{
    if (! id.isValid())
        return nullptr;
    const auto it = parameterDefinitions.find (id);
    return it != parameterDefinitions.end() ? &it->second : nullptr;
}

const Automation* AutomationManager::findLane (const ParameterId& id) const
{
    if (! id.isValid())
        return nullptr;
    const auto it = lanes.find (id);
    return it != lanes.end() ? &it->second : nullptr;
}

Automation* AutomationManager::findLane (const ParameterId& id)
{
    if (! id.isValid())
        return nullptr;
    const auto it = lanes.find (id);
    return it != lanes.end() ? &it->second : nullptr;
}

const ParameterDefinition* AutomationManager::findDefinitionByKey (const juce::String& key) const
{
    const auto it = parameterDefinitions.find (key);
    return it != parameterDefinitions.end() ? &it->second : nullptr;
}

juce::int64 AutomationManager::getPlayheadSample() const
{
    if (transport == nullptr)
        return 0;
    return std::max<juce::int64> (0, transport->position.load());
}

//==============================================================================
bool AutomationManager::hasAutomationLane (const ParameterId& id) const
{
    const DataLock lock (automationDataMutex);
    return findLane (id) != nullptr;
}

std::vector<ParameterId> AutomationManager::getRegisteredParameterIds() const
{
    const DataLock lock (automationDataMutex);
    std::vector<ParameterId> ids;
    ids.reserve (lanes.size());
    for (const auto& [key, lane] : lanes)
        if (auto parsed = ParameterId::fromString (key))
            ids.push_back (std::move (*parsed));
    return ids;
}

std::vector<Automation::Point> AutomationManager::getCommittedPoints (const ParameterId& id) const
{
    const DataLock lock (automationDataMutex);
    const auto* lane = findLane (id);
    return lane != nullptr ? lane->getAutomationPoints() : std::vector<Point> {};
}

std::vector<Automation::Point> AutomationManager::getAutomationLane (const ParameterId& id) const
{
    const DataLock lock (automationDataMutex);
    const auto* lane = findLane (id);
    return lane != nullptr ? clampedCopy (lane->getAutomationPoints()) : std::vector<Point> {};
}

std::vector<Automation::Point> AutomationManager::getPreviewPoints (const ParameterId& id) const
{
    const DataLock lock (automationDataMutex);
    const auto* lane = findLane (id);
    return lane != nullptr ? lane->getPreviewPoints() : std::vector<Point> {};
}

std::vector<Automation::Point> AutomationManager::getLanePreview (const ParameterId& id) const
{
    const DataLock lock (automationDataMutex);
    const auto* lane = findLane (id);
    return lane != nullptr ? clampedCopy (lane->getPreviewPoints()) : std::vector<Point> {};
}

std::vector<std::vector<Automation::Point>>
AutomationManager::getLaneCompletedTouchPreviewSegments (const ParameterId& id) const
{
    const DataLock lock (automationDataMutex);
    if (! id.isValid())
        return {};

    const auto it = completedTouchPreviewSegments.find (id);
    if (it == completedTouchPreviewSegments.end())
        return {};

    Segments segments;
    segments.reserve (it->second.size());
    for (const auto& segment : it->second)
        segments.push_back (clampedCopy (segment));
    return segments;
}

bool AutomationManager::hasPreviewDataForLane (const ParameterId& id) const
{
    const DataLock lock (automationDataMutex);
    const auto* lane = findLane (id);
    return lane != nullptr && lane->hasPreview();
}

bool AutomationManager::hasTouchingGestureForEmptyLane (const ParameterId& id) const
{
    const DataLock lock (automationDataMutex);
    if (! id.isValid())
        return false;

    const auto gesture = currentGestureValues.find (id);
    if (gesture == currentGestureValues.end() || ! gesture->second.isActive)
        return false;

    const auto* lane = findLane (id);
    return lane != nullptr && lane->getAutomationPoints().size() == 1;
}

std::optional<float> AutomationManager::getCachedPreviewValue (const ParameterId& id) const
{
    const DataLock lock (automationDataMutex);
    if (! id.isValid())
        return std::nullopt;
    const auto it = cachedPreviewValues.find (id);
    return it != cachedPreviewValues.end() ? std::optional<float> (it->second) : std::nullopt;
}

std::optional<float> AutomationManager::getAutomationDrivenValue (const ParameterId& id) const
{
    const DataLock lock (automationDataMutex);
    const auto* definition = findDefinition (id);
    const auto* lane = findLane (id);
    if (definition == nullptr || lane == nullptr)
        return std::nullopt;

    if (editState.getIsAutomationPreviewEnabled())
        if (const auto cached = cachedPreviewValues.find (id); cached != cachedPreviewValues.end())
            return cached->second;

    if (isWritingMode (editState.getAutomationMode()))
        if (const auto gesture = currentGestureValues.find (id); gesture != currentGestureValues.end())
            return gesture->second.value;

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

    const auto mode = editState.getAutomationMode();
    if (editState.getIsAutomationPreviewEnabled())
    {
        if (const auto cached = cachedPreviewValues.find (id); cached != cachedPreviewValues.end())
            return toNormalizedValue (*definition, cached->second);
    }
    else if (const auto gesture = currentGestureValues.find (id); gesture != currentGestureValues.end())
    {
        if (isWritingMode (mode) || gesture->second.isActive)
            return toNormalizedValue (*definition, gesture->second.value);
    }

    if (isWritingMode (mode) && isSampleInsidePreviewSegment (lane->getPreviewPoints(), sample))
        return evaluateNormalizedPointsAtSample (lane->getPreviewPoints(), sample, definition->isDiscrete);

    return evaluateNormalizedPointsAtSample (lane->getAutomationPoints(), sample, definition->isDiscrete);
}

std::optional<float> AutomationManager::getEffectiveNormalizedValueAtSample (const ParameterId& id,
                                                                             juce::int64 sample) const
{
    const DataLock lock (automationDataMutex);
    return getEffectiveNormalizedValueAtSampleLocked (id, sample);
}

std::optional<float> AutomationManager::getEffectiveValueAtSample (const ParameterId& id, juce::int64 sample) const
{
    const DataLock lock (automationDataMutex);
    const auto normalized = getEffectiveNormalizedValueAtSampleLocked (id, std::max<juce::int64> (0, sample));
    if (! normalized.has_value())
        return std::nullopt;
    return fromNormalizedValue (*findDefinition (id), *normalized);
}

std::optional<float> AutomationManager::getResolvedParameterValueAtPlayheadSample (const ParameterId& id) const
{
    const DataLock lock (automationDataMutex);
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

    if (const auto gesture = currentGestureValues.find (id); gesture != currentGestureValues.end())
        return gesture->second.value;

    const auto value = evaluateNormalizedPointsAtSample (lane->getAutomationPoints(), playhead, definition->isDiscrete);
    return value.has_value() ? std::optional<float> (fromNormalizedValue (*definition, *value)) : std::nullopt;
}

std::optional<float> AutomationManager::getPreviewValueAtSampleIfDifferentFromReal (const ParameterId& id,
                                                                                    juce::int64 sample,
                                                                                    float plainValue) const
{
    const DataLock lock (automationDataMutex);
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
    if (std::abs (previewValue - plainValue) > previewDifferenceTolerance)
        return previewValue;
    return std::nullopt;
}

bool AutomationManager::hasPreviewData() const
{
    const DataLock lock (automationDataMutex);
    return computeHasPreviewDataLocked();
}

bool AutomationManager::computeHasPreviewDataLocked() const
{
    if (! cachedPreviewValues.empty() || ! completedTouchPreviewSegments.empty())
        return true;
    return std::any_of (lanes.begin(), lanes.end(), [] (const auto& entry) { return entry.second.hasPreview(); });
}

void AutomationManager::notifyPreviewDataAvailabilityIfChangedLocked()
{
    const bool hasData = computeHasPreviewDataLocked();
    if (hasData == lastNotifiedHasPreviewData)
        return;

    lastNotifiedHasPreviewData = hasData;
    listeners.call ([hasData] (Listener& l) { l.automationPreviewDataAvailabilityChanged (hasData); });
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

bool AutomationManager::restoreLanePoints (const ParameterId& id, const std::vector<Automation::Point>& points,
                                           bool (Automation::*setter) (const std::vector<Automation::Point>&))
{
    bool changed = false;
    {
        const DataLock lock (automationDataMutex);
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
        const DataLock lock (automationDataMutex);
        auto* lane = findLane (id);
        const auto* definition = findDefinition (id);
        if (lane == nullptr || definition == nullptr)
            return false;

        auto points = lane->getAutomationPoints();
        points.erase (std::remove_if (points.begin(), points.end(),
                                      [&] (const Point& p) { return p.sample >= start && p.sample < end; }),
                      points.end());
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

        lane.clearPreview();
        for (const auto& p : segment)
            lane.writePreviewPoint (std::max<juce::int64> (0, p.sample), p.value); // the lane clamps the value
        changed = lane.commitPreview() || changed;
    }
    return changed;
}

bool AutomationManager::addAutomationSegments (const ParameterId& id, const Segments& segments)
{
    bool changed = false;
    {
        const DataLock lock (automationDataMutex);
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
        const DataLock lock (automationDataMutex);
        auto* lane = findLane (id);
        const auto* definition = findDefinition (id);
        if (lane == nullptr || definition == nullptr)
            return false;

        const auto defaultNormalized = toNormalizedValue (*definition, definition->defaultValue);
        const auto valueNormalized = toNormalizedValue (*definition, plainValue);
        const auto before = start < 2 ? juce::int64 {0} : start - 1;
        const auto& committed = lane->getAutomationPoints();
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
std::optional<AutomationManager::ResolvedPluginParameterCurve>
AutomationManager::getResolvedPluginParameterCurve (const ParameterId& id, juce::int64 blockStart,
                                                    int blockLength) const
{
    // Render thread: no allocation (entries are found without building the id's text), and
    // the edit state tree is read through the mirror, never directly.
    if (! id.isValid() || blockStart < 0 || blockLength <= 0)
        return std::nullopt;

    const Debug::TimedLockGuard<std::recursive_mutex> lock (automationDataMutex,
                                                            "AutomationManager.automationDataMutex");

    const auto definitionEntry = parameterDefinitions.find (id);
    const auto laneEntry = lanes.find (id);
    if (definitionEntry == parameterDefinitions.end() || laneEntry == lanes.end())
        return std::nullopt;

    const auto& definition = definitionEntry->second;
    const auto& points = laneEntry->second.getAutomationPoints();

    if (renderSettings->isPreviewEnabled())
        if (const auto cached = cachedPreviewValues.find (id); cached != cachedPreviewValues.end())
            return constantCurve (toNormalizedValue (definition, cached->second), maxSample);

    if (isWritingMode (renderSettings->getMode()))
        if (const auto gesture = currentGestureValues.find (id); gesture != currentGestureValues.end())
            return constantCurve (toNormalizedValue (definition, gesture->second.value), maxSample);

    if (points.empty())
        return std::nullopt;

    const auto blockEnd = blockStart + (juce::int64) blockLength;
    const auto bySample = [] (const Point& p, juce::int64 s) { return p.sample < s; };

    const auto firstAfterStart = std::upper_bound (points.begin(), points.end(), blockStart,
                                                   [] (juce::int64 s, const Point& p) { return s < p.sample; });
    const auto sIndex =
        firstAfterStart == points.begin() ? size_t {0} : (size_t) (firstAfterStart - points.begin()) - 1;

    const auto firstAtOrAfterEnd = std::lower_bound (points.begin(), points.end(), blockEnd, bySample);
    const bool hasPointAtOrAfterEnd = firstAtOrAfterEnd != points.end();
    const auto eIndex = hasPointAtOrAfterEnd ? (size_t) (firstAtOrAfterEnd - points.begin()) : points.size() - 1;

    auto middle = blockStart + (juce::int64) (blockLength / 2);
    if (! hasPointAtOrAfterEnd && points.back().sample < middle)
        middle = points.back().sample;

    const bool stepped = definition.isDiscrete;

    // Points between S and E lie inside the block: one S-to-E segment would skip them and,
    // valid until E, keep skipping them for every later block. The block gets its own value.
    if (eIndex > sIndex + 1)
        return constantCurve (evaluateNormalizedPointsAtSample (points, middle, stepped).value_or (0.0f), blockEnd);

    const auto& s = points[sIndex];
    const auto& e = points[eIndex];
    const auto validUntil = hasPointAtOrAfterEnd ? e.sample : blockEnd;

    if (stepped || s.sample >= e.sample ||
        std::abs (clampNormalized (s.value) - clampNormalized (e.value)) <= pluginCurveFlatTolerance)
        return constantCurve (evaluateBetween (s, e, middle, stepped), validUntil);

    ResolvedPluginParameterCurve ramp;
    ramp.isRamp = true;
    ramp.startSample = s.sample;
    ramp.endSample = e.sample;
    ramp.startValue = clampNormalized (s.value);
    ramp.endValue = clampNormalized (e.value);
    ramp.validUntilSample = validUntil;
    return ramp;
}

//==============================================================================
void AutomationManager::writePreviewPointLocked (const ParameterId& id, juce::int64 sample, float plainValue)
{
    if (editState.getIsAutomationPreviewEnabled())
        return;

    const auto* definition = findDefinition (id);
    if (definition == nullptr)
        return;

    lanes[id.toString()].writePreviewPoint (std::max<juce::int64> (0, sample),
                                            toNormalizedValue (*definition, plainValue));
}

void AutomationManager::writePreviewPoint (const ParameterId& id, juce::int64 sample, float plainValue)
{
    if (! id.isValid())
        return;
    const DataLock lock (automationDataMutex);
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
    const DataLock lock (automationDataMutex);
    const auto* definition = findDefinition (id);
    if (definition == nullptr)
        return;

    rtBridge.publishConstantOverride (id, toNormalizedValue (*definition, plainValue));
    notifyAutomationRuntimeStateInvalidated (id);
}

void AutomationManager::refreshLocked (const ParameterId& id)
{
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
    touchReleaseJobs.erase (std::remove_if (touchReleaseJobs.begin(), touchReleaseJobs.end(),
                                            [&] (const TouchReleaseJob& job) { return job.parameterKey == key; }),
                            touchReleaseJobs.end());
}

//==============================================================================
void AutomationManager::beginPreviewLaneGesture (const ParameterId& id, float plainValue)
{
    if (! id.isValid() || std::isnan (plainValue))
        return;

    const DataLock lock (automationDataMutex);
    const auto key = id.toString();

    if (editState.getIsAutomationPreviewEnabled())
    {
        cachedPreviewValues[key] = plainValue;
    }
    else
    {
        activePreviewGestures[key] = {};
        dropTouchReleaseJobs (key);
        currentGestureValues[key] = {plainValue, true};
        if (isWritingMode (editState.getAutomationMode()))
            writePreviewPointLocked (id, getPlayheadSample(), plainValue);
    }

    publishConstantRtOverrideLocked (id, plainValue);
}

void AutomationManager::updatePreviewGesture (const ParameterId& id, float plainValue)
{
    if (! id.isValid() || std::isnan (plainValue))
        return;

    const DataLock lock (automationDataMutex);
    const auto key = id.toString();

    if (editState.getIsAutomationPreviewEnabled())
    {
        cachedPreviewValues[key] = plainValue;
        publishConstantRtOverrideLocked (id, plainValue);
        return;
    }

    const auto* definition = findDefinition (id);
    if (definition == nullptr)
        return;

    bool singlePointMoved = false;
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
        if (auto gesture = currentGestureValues.find (key); gesture != currentGestureValues.end())
            gesture->second = {plainValue, true};
        publishConstantRtOverrideLocked (id, plainValue);
        published = true;
    }
    else if (activePreviewGestures.count (key) > 0)
    {
        currentGestureValues[key] = {plainValue, true};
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

    const DataLock lock (automationDataMutex);
    const auto key = id.toString();
    const bool previewEnabled = editState.getIsAutomationPreviewEnabled();
    const auto mode = editState.getAutomationMode();

    if (mode == AutomationMode::Read)
    {
        if (previewEnabled)
            return;
        currentGestureValues.erase (key);
        refreshLocked (id);
        return;
    }

    if (previewEnabled)
    {
        refreshLocked (id);
        return;
    }

    const auto* definition = findDefinition (id);
    if (activePreviewGestures.count (key) == 0 || definition == nullptr)
        return;

    // A NaN release falls back to the last value the control gave, so the gesture still closes.
    auto releaseValue = std::optional<float> (plainValue);
    if (std::isnan (plainValue))
    {
        const auto gesture = currentGestureValues.find (key);
        releaseValue = gesture != currentGestureValues.end() && ! std::isnan (gesture->second.value)
                           ? std::optional<float> (gesture->second.value)
                           : std::nullopt;
    }

    activePreviewGestures.erase (key);
    if (! releaseValue.has_value())
    {
        currentGestureValues.erase (key);
        refreshLocked (id);
        return;
    }

    const auto playhead = getPlayheadSample();
    writePreviewPointLocked (id, playhead, *releaseValue);
    currentGestureValues[key] = {*releaseValue, false};

    if (mode == AutomationMode::Touch)
        startTouchReleaseJob (id, playhead, *releaseValue, lanes[key], *definition);

    refreshLocked (id);
}

//==============================================================================
void AutomationManager::previewPunch()
{
    const DataLock lock (automationDataMutex);
    if (! editState.getIsAutomationPreviewEnabled() || ! isWritingMode (editState.getAutomationMode()))
        return;

    const auto playhead = getPlayheadSample();
    for (const auto& [key, cachedValue] : cachedPreviewValues)
    {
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
        lane->writePreviewPoint (playhead, current);
        lane->writePreviewPoint (playhead + 1, toNormalizedValue (*definition, cachedValue));

        activePreviewGestures[key] = {};
        currentGestureValues[key] = {cachedValue, false};
    }

    cachedPreviewValues.clear();
    editState.setIsAutomationPreviewEnabled (false, nullptr);

    // Refreshed once the flag is off and the cache empty, so that the bridge takes the state
    // the parameters are now in, not the preview state being left.
    std::vector<juce::String> keys;
    for (const auto& [key, gesture] : currentGestureValues)
        keys.push_back (key);
    refreshKeysLocked (keys);
}

void AutomationManager::previewSuspend()
{
    const DataLock lock (automationDataMutex);
    editState.setIsAutomationPreviewEnabled (false, nullptr);

    std::vector<juce::String> keys;
    for (const auto& [key, value] : cachedPreviewValues)
        keys.push_back (key);
    refreshKeysLocked (keys);
}

void AutomationManager::previewRetrieve()
{
    const DataLock lock (automationDataMutex);
    editState.setIsAutomationPreviewEnabled (true, nullptr);
    restorePreviewGestureValuesOnRetrieveLocked();

    std::vector<juce::String> keys;
    for (const auto& [key, value] : cachedPreviewValues)
        keys.push_back (key);
    refreshKeysLocked (keys);
}

void AutomationManager::previewWrite() {}

void AutomationManager::restorePreviewGestureValuesOnRetrieveLocked()
{
    // The cached values themselves are what a retrieve brings back; nothing else to restore.
}

void AutomationManager::triggerLatchAutoMatchForActivePreviewLanes()
{
    const DataLock lock (automationDataMutex);
    if (editState.getAutomationMode() != AutomationMode::Latch)
        return;

    const auto playhead = getPlayheadSample();
    for (auto& [key, lane] : lanes)
    {
        if (! lane.hasPreview())
            continue;

        const auto* definition = findDefinitionByKey (key);
        if (definition == nullptr)
            continue;

        const bool glideRunning = std::any_of (touchReleaseJobs.begin(), touchReleaseJobs.end(),
                                               [&key = key] (const TouchReleaseJob& job)
                                               { return job.parameterKey == key && ! job.provider->isFinished(); });
        if (glideRunning)
            continue;

        const auto parsed = ParameterId::fromString (key);
        if (! parsed.has_value())
            continue;

        const auto lastPreviewValue = fromNormalizedValue (*definition, lane.getPreviewPoints().back().value);
        startTouchReleaseJob (*parsed, playhead, lastPreviewValue, lane, *definition);
    }
}

void AutomationManager::finalizePreviewOnPlaybackStop (juce::int64 playhead, const std::set<juce::String>& keysToSkip)
{
    if (editState.getIsAutomationPreviewEnabled())
        return;

    for (const auto& [key, gesture] : currentGestureValues)
    {
        if (keysToSkip.count (key) > 0)
            continue;

        const auto* definition = findDefinitionByKey (key);
        const auto lane = lanes.find (key);
        if (definition == nullptr || lane == lanes.end() || ! lane->second.hasPreview())
            continue;

        const auto lastPreviewValue = lane->second.getPreviewPoints().back().value;
        const auto committed =
            evaluateNormalizedPointsAtSample (lane->second.getAutomationPoints(), playhead, definition->isDiscrete)
                .value_or (toNormalizedValue (*definition, definition->defaultValue));
        lane->second.writePreviewPoint (playhead, lastPreviewValue);
        lane->second.writePreviewPoint (playhead + 1, committed);
    }
}

std::vector<AutomationManager::LaneSegmentsCommitPayload> AutomationManager::collectPlaybackStopCommitPayload()
{
    const DataLock lock (automationDataMutex);
    const auto playhead = getPlayheadSample();

    std::set<juce::String> finishedGlideKeys;
    for (auto& job : touchReleaseJobs)
    {
        if (job.provider->isFinished())
            continue;
        job.provider->finishTouchOnPause (playhead);
        finishedGlideKeys.insert (job.parameterKey);
    }

    if (isWritingMode (editState.getAutomationMode()))
        finalizePreviewOnPlaybackStop (playhead, finishedGlideKeys);

    std::vector<LaneSegmentsCommitPayload> payload;
    for (const auto& [key, lane] : lanes)
    {
        Segments segments;
        if (const auto completed = completedTouchPreviewSegments.find (key);
            completed != completedTouchPreviewSegments.end())
            segments = completed->second;
        if (lane.hasPreview())
            segments.push_back (lane.getPreviewPoints());

        if (segments.empty())
            continue;
        if (auto parsed = ParameterId::fromString (key))
            payload.push_back ({std::move (*parsed), std::move (segments)});
    }

    // The controls' sources no longer end their gestures once the transport stopped: what the
    // audio side heard for them must be taken back here.
    std::set<juce::String> releasedKeys;
    for (const auto& [key, gesture] : currentGestureValues)
        releasedKeys.insert (key);
    for (const auto& job : touchReleaseJobs)
        releasedKeys.insert (job.parameterKey);

    completedTouchPreviewSegments.clear();
    activePreviewGestures.clear();
    currentGestureValues.clear();
    touchReleaseJobs.clear();

    refreshKeysLocked ({releasedKeys.begin(), releasedKeys.end()});
    return payload;
}

void AutomationManager::playbackStopped()
{
    const DataLock lock (automationDataMutex);

    std::set<juce::String> keys;
    for (const auto& [key, gesture] : currentGestureValues)
        keys.insert (key);
    for (const auto& [key, value] : cachedPreviewValues)
        keys.insert (key);

    for (const auto& entry : collectPlaybackStopCommitPayload())
        if (addAutomationSegments (entry.id, entry.segments))
            keys.insert (entry.id.toString());

    refreshKeysLocked ({keys.begin(), keys.end()});
}

void AutomationManager::moveInFlightPreviewToCompletedTouchSegment (const juce::String& key)
{
    const auto lane = lanes.find (key);
    if (lane == lanes.end() || ! lane->second.hasPreview())
        return;

    completedTouchPreviewSegments[key].push_back (lane->second.getPreviewPoints());
    lane->second.clearPreview();
}

void AutomationManager::clearPreviewLaneData()
{
    const DataLock lock (automationDataMutex);

    std::set<juce::String> affected;
    for (auto& [key, lane] : lanes)
        if (lane.clearPreview())
            affected.insert (key);
    for (const auto& [key, segments] : completedTouchPreviewSegments)
        affected.insert (key);
    completedTouchPreviewSegments.clear();

    refreshKeysLocked ({affected.begin(), affected.end()});
    notifyPreviewDataAvailabilityIfChangedLocked();
}

void AutomationManager::clearPreviewRuntimeState()
{
    const DataLock lock (automationDataMutex);

    std::set<juce::String> affected;
    for (const auto& [key, mark] : activePreviewGestures)
        affected.insert (key);
    for (const auto& [key, gesture] : currentGestureValues)
        affected.insert (key);
    for (const auto& [key, value] : cachedPreviewValues)
        affected.insert (key);
    for (const auto& job : touchReleaseJobs)
        affected.insert (job.parameterKey);

    activePreviewGestures.clear();
    currentGestureValues.clear();
    cachedPreviewValues.clear();
    touchReleaseJobs.clear();

    refreshKeysLocked ({affected.begin(), affected.end()});
    notifyPreviewDataAvailabilityIfChangedLocked();
}

void AutomationManager::clearAutomationLaneAndStatePreview()
{
    const DataLock lock (automationDataMutex);
    clearPreviewLaneData();
    clearPreviewRuntimeState();
}

//==============================================================================
void AutomationManager::startTouchReleaseJob (const ParameterId& id, juce::int64 releaseSample, float releaseValue,
                                              Automation& lane, const ParameterDefinition& definition)
{
    const auto offset = (juce::int64) (sampleRate * (double) glideMilliseconds / 1000.0);
    const auto target =
        evaluateNormalizedPointsAtSample (lane.getAutomationPoints(), releaseSample + offset, definition.isDiscrete);
    const auto targetValue = target.has_value() ? fromNormalizedValue (definition, *target) : definition.defaultValue;

    // The functions find lane and gesture value by key when called, so that a glide can never
    // write through a reference to an entry that has gone.
    const auto key = id.toString();
    auto onPoint = [this, key] (juce::int64 sample, float value)
    {
        if (editState.getIsAutomationPreviewEnabled())
            return;
        const auto* pointDefinition = findDefinitionByKey (key);
        const auto pointLane = lanes.find (key);
        if (pointDefinition != nullptr && pointLane != lanes.end())
            pointLane->second.writePreviewPoint (sample, toNormalizedValue (*pointDefinition, value));
    };
    auto onValue = [this, key] (float value)
    {
        if (auto gesture = currentGestureValues.find (key); gesture != currentGestureValues.end())
            gesture->second.value = value;
    };

    touchReleaseJobs.push_back (
        {key, std::make_unique<TouchReleaseCurveProvider> (releaseSample, releaseValue, targetValue, sampleRate,
                                                           definition, std::move (onPoint), std::move (onValue))});
}

void AutomationManager::runTouchReleaseJobs (juce::int64 currentSample)
{
    // Advance every glide first and tell the bridge and listeners afterwards: a listener may
    // call back in and remove glides or whole parameters, which must not happen mid-iteration.
    std::vector<juce::String> keysToRefresh;
    keysToRefresh.reserve (touchReleaseJobs.size());

    for (size_t i = 0; i < touchReleaseJobs.size();)
    {
        auto& job = touchReleaseJobs[i];
        job.provider->nextTick (currentSample);
        keysToRefresh.push_back (job.parameterKey);

        if (job.provider->isFinished())
        {
            const auto key = job.parameterKey;
            moveInFlightPreviewToCompletedTouchSegment (key);
            currentGestureValues.erase (key);
            touchReleaseJobs.erase (touchReleaseJobs.begin() + (std::ptrdiff_t) i);
        }
        else
        {
            ++i;
        }
    }

    refreshKeysLocked (keysToRefresh);
}

void AutomationManager::timerCallback()
{
    const DataLock lock (automationDataMutex);

    const auto mode = editState.getAutomationMode();
    if (mode != lastAutomationMode)
    {
        std::vector<juce::String> keys;
        for (const auto& [key, gesture] : currentGestureValues)
            keys.push_back (key);
        currentGestureValues.clear();
        lastAutomationMode = mode;
        refreshKeysLocked (keys);
    }

    runTouchReleaseJobs (getPlayheadSample());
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
    const DataLock lock (automationDataMutex);
    const auto* definition = findDefinition (id);
    const auto* lane = findLane (id);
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

    const auto mode = editState.getAutomationMode();
    if (editState.getIsAutomationPreviewEnabled())
    {
        if (const auto cached = cachedPreviewValues.find (id); cached != cachedPreviewValues.end())
            return makeConstant (cached->second);
    }
    else if (const auto gesture = currentGestureValues.find (id); gesture != currentGestureValues.end())
    {
        if (isWritingMode (mode) || gesture->second.isActive)
            return makeConstant (gesture->second.value);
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
        points.erase (std::remove_if (points.begin(), points.end(),
                                      [&] (const Point& p) { return p.sample >= first && p.sample <= last; }),
                      points.end());
        points.insert (points.end(), preview.begin(), preview.end());
        Automation::sortPointsBySample (points);
    }

    return snapshot;
}

//==============================================================================
void AutomationManager::invalidatePublishedLaneState (const ParameterId& id)
{
    if (! id.isValid())
        return;
    const DataLock lock (automationDataMutex);
    refreshLocked (id);
}

void AutomationManager::notifyAutomationLaneChanged (const ParameterId& id)
{
    if (! id.isValid())
        return;
    listeners.call ([&id] (Listener& l) { l.automationLaneChanged (id); });
}

void AutomationManager::notifyAutomationRuntimeStateInvalidated (const ParameterId& id)
{
    if (! id.isValid())
        return;
    listeners.call ([&id] (Listener& l) { l.automationRuntimeStateInvalidated (id); });
}

void AutomationManager::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;
    const DataLock lock (automationDataMutex);
    listeners.add (listener);
}

void AutomationManager::removeListener (Listener* listener)
{
    if (listener == nullptr)
        return;
    const DataLock lock (automationDataMutex);
    listeners.remove (listener);
}
