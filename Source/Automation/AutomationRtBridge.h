#pragma once

#include "Automation/Automation.h"
#include "Automation/ParameterId.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

/** What a parameter follows now: a constant or a curve of normalised points.
    Immutable once built and shared read-only between threads. */
struct AutomationRtParameterSnapshot
{
    bool useCurve = false;                 ///< false: a constant; true: follow points
    float constantNormalized = 0.0f;       ///< the constant, 0..1
    std::vector<Automation::Point> points; ///< sorted, normalised values
    bool stepped = false;                  ///< hold each point's value until the next

    /** Normalised value at the sample (any thread). */
    float evaluateAtSample (int64_t sample) const;
};

/** One block's curve of a parameter in plain units (dB for volumes). Immutable once
    published. */
struct ResolvedParameterCurve
{
    int kind = 0;            ///< 0 constant, 1 linear ramp, 2 per-sample, 3 per-sample reaching the lane's last point
    int64_t startSample = 0; ///< first sample of the block
    int numSamples = 0;      ///< block length
    float constantValue = 0.0f;  ///< kind 0
    float rampStartValue = 0.0f; ///< kind 1, value at the first sample
    float rampEndValue = 0.0f;   ///< kind 1, value at the last sample
    float lastValue = 0.0f;      ///< value at the last sample, every kind
    std::vector<float> values;   ///< kinds 2 and 3: one value per sample
};

/** Receives one resolved curve per block on the render thread. */
class IAutomationRtCurveConsumer
{
public:
    virtual ~IAutomationRtCurveConsumer() = default;
    virtual void publishCurve (std::shared_ptr<const ResolvedParameterCurve> curve) = 0;
};

/** Carries automation from the message thread to the render thread. The message thread
    registers consumers and refreshes snapshots; the render thread publishes one curve per
    out-of-date registration and block without touching the automation data.

    Thread rules are given per method. Lock order: the automation manager's data mutex,
    then this bridge's registrations mutex; the render thread never holds both.
*/
class AutomationRtBridge
{
public:
    using SnapshotProvider = std::function<std::shared_ptr<const AutomationRtParameterSnapshot> (const ParameterId&)>;

    enum class ParameterMappingKind
    {
        Range = 0,   ///< plain value through the parameter range
        VolumeDb = 1 ///< plain value through the fader curve, clamped into the range
    };

    struct CurveBuildResult
    {
        std::shared_ptr<const ResolvedParameterCurve> curve; ///< empty when nothing could be built
        int64_t validUntilSample = 0;
    };

    /** Message thread. */
    explicit AutomationRtBridge (SnapshotProvider provider);

    /** Message thread: appends a registration for the parameter (several consumers may
        register for one id). Nothing for an invalid id or an empty consumer. */
    void registerRtCurveConsumer (const ParameterId& id, juce::NormalisableRange<float> range,
                                  const std::shared_ptr<IAutomationRtCurveConsumer>& consumer);

    /** Message thread: pulls a new snapshot for one parameter. */
    void refreshFromLane (const ParameterId& id);

    /** Message thread: pulls new snapshots for every registered parameter. */
    void refreshAllFromLane();

    /** Message thread: replaces the parameter's snapshot by a constant at once; the next
        block publishes it. */
    void publishConstantOverride (const ParameterId& id, float normalisedValue);

    /** Render thread, once per block: builds and hands over the curves that are out of
        date. A curve built from a snapshot that changed meanwhile is never published. */
    void publishCurvesForBlock (int64_t blockStart, int blockLength);

    /** Any thread: the block's curve for a snapshot. */
    CurveBuildResult buildResolvedParameterCurve (const std::shared_ptr<const AutomationRtParameterSnapshot>& snapshot,
                                                  const juce::NormalisableRange<float>& range,
                                                  ParameterMappingKind mappingKind, int64_t blockStart,
                                                  int blockLength) const;

    //==============================================================================
    struct RtCurveConsumerRegistration
    {
        ParameterId parameterId;
        juce::NormalisableRange<float> range;
        ParameterMappingKind mappingKind = ParameterMappingKind::Range;
        std::weak_ptr<IAutomationRtCurveConsumer> consumer;
        std::shared_ptr<const AutomationRtParameterSnapshot> snapshot;
        std::shared_ptr<const ResolvedParameterCurve> lastPublishedCurve;
        int64_t curveValidUntilSample = 0;
        bool needsRefresh = true;
        uint64_t snapshotVersion = 1;
    };

private:
    SnapshotProvider snapshotProvider;
    std::map<juce::String, std::vector<RtCurveConsumerRegistration>> registrations;
    std::mutex rtCurveConsumerRegistrationsMutex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationRtBridge)
};
