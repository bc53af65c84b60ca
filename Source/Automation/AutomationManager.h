#pragma once

#include "Automation/Automation.h"
#include "Automation/AutomationLaneStore.h"
#include "Automation/AutomationMode.h"
#include "Automation/AutomationRtBridge.h"
#include "Automation/ParameterDefinition.h"
#include "Automation/ParameterId.h"
#include "Automation/PluginCurveSnapshots.h"
#include "Automation/PluginParameterCurveResolver.h"
#include "Automation/TouchReleaseCurveProvider.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <set>
#include <vector>

class AutomationPassController;
class DebugTimerBinding;
class EditState;
class TransportState;

/** The automation hub of one edit: one lane and one definition per registered parameter,
    the conversions between plain values and the normalised lane scale, the Read, Latch and
    Touch passes with their preview layer and touch release glides, and the real-time bridge
    through which the audio side follows all of it.

    Every per-parameter entry is keyed by the parameter's text form (ParameterId::toString),
    so entries iterate in the order of those texts.

    Threads: everything runs on the message thread except getResolvedPluginParameterCurve
    and PluginCurveView (render thread, lock-free) and the static conversions and evaluation
    (any thread). The data mutex is recursive, so listeners and the bridge's snapshot
    provider may call back in on the same thread; the render thread never takes it: plug-in
    curves are resolved from sources the message thread publishes whenever a plug-in
    parameter's lane, definition, gesture or preview value changes. Lock order: the data
    mutex, then the bridge's registrations mutex. */
class AutomationManager : private juce::Timer
{
public:
    //==============================================================================
    /** The live value of a control while it is touched, latched or gliding. */
    struct CurrentGestureValue
    {
        float value = 0.0f;    ///< plain units
        bool isActive = false; ///< true while held; false once released but still overriding the lane
    };

    /** A running touch release glide. */
    struct TouchReleaseJob
    {
        juce::String parameterKey; ///< text form of the ParameterId
        std::unique_ptr<TouchReleaseCurveProvider> provider;
    };

    /** One block's curve of an automated plug-in parameter (see PluginParameterCurveResolver). */
    using ResolvedPluginParameterCurve = ::ResolvedPluginParameterCurve;

    /** What a playback stop commits for one lane: each segment is one pass, normalised. */
    struct LaneSegmentsCommitPayload
    {
        ParameterId id;
        std::vector<std::vector<Automation::Point>> segments;
    };

    /** The mark of a parameter whose control is held in a writing pass; holds nothing. */
    struct ActivePreviewGesture
    {
    };

    /** Told about lane and real-time state changes. Called on the message thread, always
        with the manager's data mutex released: a change made under the mutex is told once
        the outermost lock of the operation has been released. A listener may call back in.

        The manager keeps plain pointers: a listener must call removeListener before it is
        destroyed, unless the manager (and so its Edit) goes first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Whether any preview data (cached preview values, completed touch segments or
            preview points) exists; sent only when that changes. */
        virtual void automationPreviewDataAvailabilityChanged (bool hasPreviewData) = 0;

        /** The committed points of the lane changed. */
        virtual void automationLaneChanged (const ParameterId&) {}

        /** What the audio side follows for the parameter was refreshed or overridden. */
        virtual void automationRuntimeStateInvalidated (const ParameterId&) {}
    };

    //==============================================================================
    /** Reads the automation mode and preview flag from the edit state and the playhead and
        sample rate from the transport (which may be null: playhead 0). Starts the 100 Hz
        timer unless its debug switch "AutomationManager" turns it off. Message thread. */
    AutomationManager (EditState& editState, std::shared_ptr<TransportState> transport);

    /** Stops the timer first. Message thread. */
    ~AutomationManager() override;

    //==============================================================================
    // Registration. Message thread.

    /** Sample rate for touch release timing; ignored unless above 0. */
    void setSampleRate (double newSampleRate);

    /** Stores each definition with a non-empty key under the owner, replacing a stored one.
        A parameter without a lane gets one holding the single point (0, normalised default);
        an existing lane keeps its points. Nothing for an owner with an empty id. Notifies
        nobody. */
    void registerParameters (const AutomationOwner& owner, const std::vector<ParameterDefinition>& definitions);

    /** registerParameters for the track owner. */
    void registerTrackParameters (const juce::String& trackId, const std::vector<ParameterDefinition>& definitions);

    /** Removes everything stored for the owner's parameters (lanes, definitions, gestures,
        preview values, completed segments, glides). After unlocking, for every removed lane:
        bridge refresh, automationRuntimeStateInvalidated, automationLaneChanged. */
    void removeAutomationData (const AutomationOwner& owner);

    /** removeAutomationData for the track owner; nothing for an empty id. */
    void removeTrackAutomationData (const juce::String& trackId);

    /** Removes everything stored for one parameter; after unlocking refreshes and notifies
        the id whether or not anything was stored. Nothing for an invalid id. */
    void removeParameterAutomationData (const ParameterId& id);

    /** Replaces the stored definition's display name. No notification. */
    void updateParameterLabel (const ParameterId& id, const juce::String& label);

    //==============================================================================
    // Conversions. Any thread; lock-free.

    /** Plain value to the lane scale: clamped into the range, then the fader curve for the
        volume and send-volume keys, else the range's own conversion. A range whose start
        exceeds its end returns the value unchanged. */
    static float toNormalizedValue (const ParameterDefinition& definition, float plainValue);

    /** Lane scale to plain value: the inverse of toNormalizedValue, clamped into the range. */
    static float fromNormalizedValue (const ParameterDefinition& definition, float normalizedValue);

    /** The value clamped into the definition's range; unchanged when the range's start
        exceeds its end. */
    static float clampValueForDefinition (const ParameterDefinition& definition, float plainValue);

    /** The value of a sorted point list at a sample: the first point's value at or before
        it, the last point's value at or after the last, else the value of the point before
        the sample held (stepped) or interpolated linearly towards the next one. Every point
        value is clamped to [0, 1] before use. Empty for an empty list.
        Any thread: lock-free, no allocation. */
    static std::optional<float> evaluateNormalizedPointsAtSample (const std::vector<Automation::Point>& points,
                                                                  juce::int64 sample, bool stepped);

    /** True when the list is not empty and the sample lies from its first to its last
        point's sample inclusive. */
    static bool isSampleInsidePreviewSegment (const std::vector<Automation::Point>& points, juce::int64 sample);

    //==============================================================================
    // Queries. Message thread; each takes the data mutex.

    bool hasAutomationLane (const ParameterId& id) const;

    /** The parsed keys of all lanes, in key order. */
    std::vector<ParameterId> getRegisteredParameterIds() const;

    /** The committed points as stored; empty without a lane. */
    std::vector<Automation::Point> getCommittedPoints (const ParameterId& id) const;

    /** The committed points with values clamped to [0, 1]; empty without a lane. */
    std::vector<Automation::Point> getAutomationLane (const ParameterId& id) const;

    /** The preview points as stored; empty without a lane. */
    std::vector<Automation::Point> getPreviewPoints (const ParameterId& id) const;

    /** The preview points with values clamped to [0, 1]; empty without a lane. */
    std::vector<Automation::Point> getLanePreview (const ParameterId& id) const;

    /** Hands the preview points as stored (values not clamped; empty without a lane) to
        the reader under the data lock, without copying them: keep the reader short, the
        other threads wait upon it. */
    void readLanePreview (const ParameterId& id,
                          const std::function<void (const std::vector<Automation::Point>&)>& reader) const;

    /** The passes closed by finished glides and waiting for the stop, values clamped. */
    std::vector<std::vector<Automation::Point>> getLaneCompletedTouchPreviewSegments (const ParameterId& id) const;

    /** The lane exists and holds preview points. */
    bool hasPreviewDataForLane (const ParameterId& id) const;

    /** The control is held and its lane holds exactly one committed point. */
    bool hasTouchingGestureForEmptyLane (const ParameterId& id) const;

    /** The preview-mode value in plain units, when one is cached. */
    std::optional<float> getCachedPreviewValue (const ParameterId& id) const;

    /** The plain value automation gives the control now: the cached preview value with the
        preview flag on; else in Latch or Touch the gesture value; else the committed curve at
        the playhead. Empty without a definition, a lane or a committed point. */
    std::optional<float> getAutomationDrivenValue (const ParameterId& id) const;

    /** The plain value the parameter takes at the sample, preview layers included. */
    std::optional<float> getEffectiveValueAtSample (const ParameterId& id, juce::int64 sample) const;

    /** The normalised form of getEffectiveValueAtSample. */
    std::optional<float> getEffectiveNormalizedValueAtSample (const ParameterId& id, juce::int64 sample) const;

    /** In Latch or Touch the effective value at the playhead; in Read the gesture value when
        there is one, else the committed curve at the playhead. Plain units. */
    std::optional<float> getResolvedParameterValueAtPlayheadSample (const ParameterId& id) const;

    /** The preview points' plain value at the sample when the sample lies within their span
        and the value differs from the given one by more than 0.0001. */
    std::optional<float> getPreviewValueAtSampleIfDifferentFromReal (const ParameterId& id, juce::int64 sample,
                                                                     float plainValue) const;

    /** Cached preview values, completed touch segments or preview points exist. */
    bool hasPreviewData() const;

    /** The automation mode the timer last acted on (a mode change ends open gestures on the
        next tick). Message thread. */
    AutomationMode getModeSeenByTimer() const;

    //==============================================================================
    // Lane edits. Message thread. Each refreshes the bridge and sends
    // automationRuntimeStateInvalidated under the mutex and automationLaneChanged after
    // unlocking, only when the committed points changed.

    /** Replaces the committed points (normalised as the lane does). False, creating nothing,
        without a lane or when nothing changed. */
    bool restoreCommittedPoints (const ParameterId& id, const std::vector<Automation::Point>& points);

    /** The same for the preview points. */
    bool restorePreviewPoints (const ParameterId& id, const std::vector<Automation::Point>& points);

    /** Removes the committed points with start <= sample < end; a lane left empty gets the
        single point (0, normalised default). False for a bad range, without lane or
        definition, or when nothing changed. */
    bool deleteCommittedPointsInRange (const ParameterId& id, juce::int64 start, juce::int64 end);

    /** Commits each non-empty segment as one pass (replacing the committed points within
        its reduced span). Clears the lane's preview before each segment. True when the
        committed points changed. */
    bool addAutomationSegments (const ParameterId& id, const std::vector<std::vector<Automation::Point>>& segments);

    /** addAutomationSegments with one segment. */
    bool addAutomationSegment (const ParameterId& id, const std::vector<Automation::Point>& points);

    /** Makes the plain value hold from start through end - 1, keeping the curve's former
        values at start - 1 and at end. A pass being written in the preview layer is kept.
        False for a bad range, a NaN value, without lane or definition, or when nothing
        changed. */
    bool writeConstantValueToRange (const ParameterId& id, juce::int64 start, juce::int64 end, float plainValue);

    //==============================================================================
    // Render thread.

    /** The render thread's view of the automated plug-in parameters: pins the curve sources
        the message thread last published for the view's life, and reads the automation
        mode and preview flag as they are now. Lock-free, no allocation, no free; a view
        never outlives its manager. */
    class PluginCurveView
    {
    public:
        explicit PluginCurveView (const AutomationManager& manager) noexcept;

        /** Changes whenever a plug-in parameter's source is published. */
        uint64_t getSourcesVersion() const noexcept { return sourcesVersion; }

        /** Changes whenever the automation mode or the preview flag changes. */
        uint64_t getSettingsVersion() const noexcept { return settingsVersion; }

        /** The version of the parameter's source; 0 when it has none. */
        uint64_t getSourceVersion (const ParameterId& id) const noexcept;

        /** The block's curve of a plug-in parameter, normalised; empty for other owner
            types. See getResolvedPluginParameterCurve. */
        std::optional<ResolvedPluginParameterCurve> resolve (const ParameterId& id, juce::int64 blockStart,
                                                             int blockLength) const noexcept;

    private:
        uint64_t sourcesVersion = 0;
        uint64_t settingsVersion = 0;
        PluginCurveSnapshots::Reader reader;
        bool previewEnabled = false;
        bool writingMode = false;
    };

    /** The block's curve of an automated plug-in parameter, normalised: the cached preview
        value while the preview flag is on, else the gesture value in Latch or Touch, else the
        committed points around the block. A constant after the last point stays valid until
        the lane changes. Render thread (any thread): lock-free, no allocation.

        Plug-in parameters only (owner type plugin): only their curve sources are published
        for the render thread; track and clip parameters reach it through the real-time
        bridge. Empty for any other owner type, even with a definition and a lane, for an
        invalid id, a negative start, a length below 1, or without definition, lane or
        committed point. */
    std::optional<ResolvedPluginParameterCurve>
    getResolvedPluginParameterCurve (const ParameterId& id, juce::int64 blockStart, int blockLength) const;

    //==============================================================================
    // Gestures and passes. Message thread; values are plain units.

    /** A control was touched. Preview flag on: caches the value as the preview value.
        Off: marks the control held, drops its glides, makes the value the active gesture
        value and, in Latch or Touch, writes it at the playhead. Either way the audio side
        hears the value at once. A NaN value is ignored. */
    void beginPreviewLaneGesture (const ParameterId& id, float plainValue);

    /** A control moved. See beginPreviewLaneGesture; with the preview flag off a lane with a
        single committed point and no preview follows the control. A NaN value is ignored. */
    void updatePreviewGesture (const ParameterId& id, float plainValue);

    /** A control was released: Read drops the override; Latch keeps the value overriding the
        lane until the stop; Touch glides back to the lane over 100 ms. */
    void endPreviewGesture (const ParameterId& id, float plainValue);

    /** Writes a preview point with the preview flag off (the lane is created when missing). */
    void writePreviewPoint (const ParameterId& id, juce::int64 sample, float plainValue);

    /** Message thread. While one lives, the gesture calls above write at the playhead read
        when the outermost hold was made: one step of a gesture on several lanes (linked
        plug-ins, every target track) lands on all of them at one position, however long the
        walk over them takes while the transport moves on. */
    class PlayheadHold
    {
    public:
        explicit PlayheadHold (AutomationManager& manager);
        ~PlayheadHold();

    private:
        AutomationManager& manager;

        JUCE_DECLARE_NON_COPYABLE (PlayheadHold)
    };

    /** writePreviewPoint for the track's parameter key. */
    void writePreviewPoint (const juce::String& trackId, const juce::String& parameterKey, juce::int64 sample,
                            float plainValue);

    /** True while the preview flag is off. */
    bool shouldWritePreviewLanePoints() const;

    /** Turns every cached preview value into a pass at the playhead (the lane's value, then
        the preview value one sample later) that goes on like a released Latch control;
        clears the cached values and switches the preview flag off. Only with the preview
        flag on and in Latch or Touch. */
    void previewPunch();

    /** Switches the preview flag off; the cached values stay but are no longer heard. */
    void previewSuspend();

    /** Switches the preview flag on; the cached values are heard again. */
    void previewRetrieve();

    /** Does nothing. */
    void previewWrite();

    /** In Latch: every lane with a pass and no running glide glides from its last preview
        value back to its committed curve. */
    void triggerLatchAutoMatchForActivePreviewLanes();

    /** Called once when the transport stops: finishes the glides, closes the passes of the
        controls still held or latched at the playhead, and returns each lane's passes (lanes
        in key order). Gesture state, glides and completed segments are cleared and the
        parameters that had a gesture value or glide are refreshed; preview points and cached
        preview values stay for the caller to commit through addAutomationSegments. */
    std::vector<LaneSegmentsCommitPayload> collectPlaybackStopCommitPayload();

    /** A stop that commits at once, without undo. */
    void playbackStopped();

    /** Discards every lane's preview points and all completed segments. */
    void clearPreviewLaneData();

    /** Discards held marks, gesture values, cached preview values and glides. */
    void clearPreviewRuntimeState();

    /** clearPreviewLaneData, then clearPreviewRuntimeState. */
    void clearAutomationLaneAndStatePreview();

    //==============================================================================
    // Real-time bridge and notifications. Message thread.

    /** The bridge's refresh of the parameter, then automationRuntimeStateInvalidated. */
    void invalidatePublishedLaneState (const ParameterId& id);

    /** Publishes the plain value to the audio side as a constant, then
        automationRuntimeStateInvalidated; nothing without a definition. Takes the (recursive)
        data mutex itself, so it may be called with or without it held. */
    void publishConstantRtOverrideLocked (const ParameterId& id, float plainValue);

    void notifyAutomationLaneChanged (const ParameterId& id);
    void notifyAutomationRuntimeStateInvalidated (const ParameterId& id);

    /** A null or already present listener is ignored. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The bridge that hands curves to the audio thread. */
    AutomationRtBridge& getRtBridge() noexcept { return rtBridge; }

    /** What the audio side follows for the parameter now (the bridge's snapshot provider);
        null without a definition or a lane. */
    std::shared_ptr<const AutomationRtParameterSnapshot> buildRtParameterSnapshot (const ParameterId& id) const;

    /** The bridge's state version: changes whenever anything buildRtParameterSnapshot reads
        may have changed (every change of the automation data, the automation mode and the
        preview flag); never 0. Message thread. */
    uint64_t getRtStateVersion();

    /** Starts the timer at 100 Hz unless its debug switch turned it off. */
    void startTouchReleaseTimer();

    /** Stops the timer. */
    void stopTouchReleaseTimer();

private:
    //==============================================================================
    template <typename Value>
    using KeyedMap = AutomationKeyedMap<Value>;

    /** The automation mode and preview flag mirrored for the render thread, which may not
        read the edit state tree. Kept current by a listener on the tree. */
    class RenderSettingsMirror;

    /** One notification waiting for the data mutex to be released. */
    struct PendingNotification
    {
        enum class Kind
        {
            previewAvailability,
            laneChanged,
            runtimeStateInvalidated
        };
        Kind kind = Kind::laneChanged;
        ParameterId id;
        bool flag = false; ///< previewAvailability: whether preview data exists
    };

    /** The message thread's hold of the data mutex. The outermost one delivers the
        notifications posted under it after releasing the mutex. Taken through a non-const
        manager it may change the data: it moves the bridge's state version on as it is
        taken and again as it is released, so that no snapshot taken in between stays
        current. */
    class ScopedDataLock
    {
    public:
        /** A hold that may change the data. */
        explicit ScopedDataLock (AutomationManager& manager);
        /** A hold that only reads. */
        explicit ScopedDataLock (const AutomationManager& manager);
        ~ScopedDataLock();

    private:
        ScopedDataLock (AutomationManager& manager, bool changesData);

        AutomationManager& manager;
        std::unique_lock<std::recursive_mutex> lock;
        const bool changesData;
        JUCE_DECLARE_NON_COPYABLE (ScopedDataLock)
    };

    /** Delivers at once when the mutex is not held by this thread, else queues. A runtime
        invalidation of a plug-in parameter also republishes its curve source. */
    void post (PendingNotification notification);

    /** Callers hold the data mutex: the plug-in parameter's curve source is published again
        when the outermost lock is released. Nothing for other owners. */
    void markPluginCurveChangedLocked (const ParameterId& id);

    /** Callers hold the data mutex: publishes the sources marked since the last call. */
    void publishPluginCurvesLocked();
    void deliver (const PendingNotification& notification);

    /** Replaces one of a lane's point lists; refreshes and notifies on a change. */
    bool restoreLanePoints (const ParameterId& id, const std::vector<Automation::Point>& points,
                            bool (Automation::*setter) (const std::vector<Automation::Point>&));

    //==============================================================================
    // Callers hold the data mutex.
    const ParameterDefinition* findDefinition (const ParameterId& id) const;
    const Automation* findLane (const ParameterId& id) const;
    Automation* findLane (const ParameterId& id);
    const ParameterDefinition* findDefinitionByKey (const juce::String& key) const;

    bool computeHasPreviewDataLocked() const;
    void notifyPreviewDataAvailabilityIfChangedLocked();
    void writePreviewPointLocked (const ParameterId& id, juce::int64 sample, float plainValue);
    void finalizePreviewOnPlaybackStop (juce::int64 playhead, const std::set<juce::String>& keysToSkip);
    void moveInFlightPreviewToCompletedTouchSegment (const juce::String& key);
    static bool commitPreviewSegmentsForLane (Automation& lane,
                                              const std::vector<std::vector<Automation::Point>>& segments);
    void startTouchReleaseJob (const ParameterId& id, juce::int64 releaseSample, float releaseValue, Automation& lane,
                               const ParameterDefinition& definition);
    void runTouchReleaseJobs (juce::int64 currentSample);
    void dropTouchReleaseJobs (const juce::String& key);
    void restorePreviewGestureValuesOnRetrieveLocked();

    /** The bridge's refresh of the id, then automationRuntimeStateInvalidated. */
    void refreshLocked (const ParameterId& id);
    /** refreshLocked for every key that parses, in the given order. */
    void refreshKeysLocked (const std::vector<juce::String>& keys);

    std::optional<float> getEffectiveNormalizedValueAtSampleLocked (const ParameterId& id, juce::int64 sample) const;

    /** Removes every entry whose key matches; returns the removed lanes' ids in key order. */
    std::vector<ParameterId> removeEntriesLocked (const std::function<bool (const juce::String&)>& matches);

    juce::int64 getPlayheadSample() const;

    void timerCallback() override;

    //==============================================================================
    EditState& editState;
    std::shared_ptr<TransportState> transport;
    mutable std::recursive_mutex automationDataMutex;
    AutomationLaneStore laneStore;
    std::unique_ptr<AutomationPassController> passes; ///< gestures, preview values, glides: one record per parameter
    AutomationRtBridge rtBridge;
    double sampleRate = 48000.0;
    AutomationMode lastAutomationMode = AutomationMode::Read;
    bool touchReleaseTimerEnabled = true;
    bool lastNotifiedHasPreviewData = false;
    juce::ListenerList<Listener> listeners;
    int dataLockDepth = 0; ///< ScopedDataLock nesting of the thread holding the mutex
    std::atomic<std::thread::id> dataLockOwner {}; ///< the thread holding the mutex through ScopedDataLock
    PluginCurveSnapshots pluginCurves;
    std::vector<ParameterId> pluginCurvesToPublish; ///< guarded by the data mutex
    std::vector<PendingNotification> pendingNotifications; ///< guarded by the data mutex
    std::atomic<uint64_t> rtStateVersion {1}; ///< moved on under the data mutex; see getRtStateVersion
    AutomationMode rtStateMode = AutomationMode::Read; ///< message thread: the mode at the last getRtStateVersion
    bool rtStatePreviewEnabled = false; ///< message thread: the preview flag at the last getRtStateVersion
    std::unique_ptr<DebugTimerBinding> debugTimerBinding;
    std::unique_ptr<RenderSettingsMirror> renderSettings;
    int playheadHoldDepth = 0; ///< message thread: PlayheadHold nesting
    std::atomic<juce::int64> heldPlayhead {-1}; ///< the held playhead, or -1; read by any thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationManager)
};
