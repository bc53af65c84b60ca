#pragma once

#include "Automation/Automation.h"
#include "Automation/ParameterId.h"
#include "Automation/RtRetiringSlot.h"
#include "Automation/Utf8TextOrder.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class AutomationCurveStock;

/** What a parameter follows now: a constant or a curve of normalised points.
    Immutable once built and shared read-only between threads. */
struct AutomationRtParameterSnapshot
{
    bool useCurve = false;                 ///< false: a constant; true: follow points
    float constantNormalized = 0.0f;       ///< the constant, 0..1
    std::vector<Automation::Point> points; ///< sorted, normalised values
    bool stepped = false;                  ///< hold each point's value until the next

    /** Normalised value at the sample: the constant clamped to [0, 1], 0 for a curve without
        points, else the lane evaluation rule with this snapshot's stepped flag.
        Any thread; no allocation. */
    float evaluateAtSample (int64_t sample) const;

    /** True when both give the same value at every sample: the same kind, constant, flag
        and points, compared exactly. Any thread; no allocation. */
    bool sameCurveAs (const AutomationRtParameterSnapshot& other) const noexcept;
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
    std::vector<float> values;   ///< kinds 2 and 3: one value per sample; empty for kinds 0 and 1
};

/** Receives one resolved curve per block on the render thread. */
class IAutomationRtCurveConsumer
{
public:
    virtual ~IAutomationRtCurveConsumer() = default;

    /** Render thread: the curve to follow from now on. Keep it until the next one. */
    virtual void publishCurve (std::shared_ptr<const ResolvedParameterCurve> curve) = 0;
};

/** Carries automation from the message thread to the render thread. The message thread
    registers consumers and refreshes snapshots; the render thread publishes one curve per
    out-of-date registration and block without touching the automation data.

    With a state version provider, each registration remembers the version of the
    automation state its snapshot was taken at: a registration finds a current snapshot of
    its parameter among the existing registrations instead of asking the provider again,
    and refreshStaleFromLane leaves current registrations alone and republishes only the
    curves whose snapshot really changed. Without one, nothing counts as current.

    The render thread never takes a lock here: the message thread publishes the
    registrations as one flat, immutable table (swapped by pointer) and the render thread
    walks the table it pinned for the block. A replaced table stays with the bridge until no
    render call pins it, and is freed on the message thread.

    Thread rules are given per method. Lock order: the automation manager's data mutex,
    then this bridge's registrations mutex, which only message-thread changes take; the
    bridge never calls the snapshot or the version provider while it holds its own mutex.
*/
class AutomationRtBridge
{
public:
    using SnapshotProvider = std::function<std::shared_ptr<const AutomationRtParameterSnapshot> (const ParameterId&)>;

    /** The version of everything the snapshot provider reads: it must change whenever any
        snapshot the provider would give may have changed, and never be 0. Message thread. */
    using StateVersionProvider = std::function<uint64_t()>;

    enum class ParameterMappingKind
    {
        Range = 0,   ///< plain value through the parameter range
        VolumeDb = 1 ///< plain value through the fader curve, clamped into the range
    };

    struct CurveBuildResult
    {
        std::shared_ptr<const ResolvedParameterCurve> curve; ///< empty when nothing could be built
        int64_t validUntilSample = 0; ///< the curve may be reused for a block ending before this sample
    };

    /** Message thread. Without a version provider every registration asks the provider and
        every full refresh republishes every curve. */
    explicit AutomationRtBridge (SnapshotProvider provider, StateVersionProvider versionProvider = {});

    /** Message thread (stops the background curve maker). */
    ~AutomationRtBridge();

    /** Message thread: appends a registration for the parameter (several consumers may
        register for one id; nothing is deduplicated). Its snapshot is the one a live
        registration of the parameter holds at the current state version, else the
        provider's answer; the next block publishes its first curve. The bridge keeps only a
        weak reference to the consumer. Nothing for an invalid id or an empty consumer. */
    void registerRtCurveConsumer (const ParameterId& id, juce::NormalisableRange<float> range,
                                  const std::shared_ptr<IAutomationRtCurveConsumer>& consumer);

    /** Message thread: while one is open, changes that need a new table for the render thread
        (registrations above all: a graph build makes thousands) publish none; the last
        scope to close publishes one table of everything changed meanwhile, so a build costs
        one table instead of one per registration, and the render thread sees the batch
        whole or not at all. Until then it walks the table published before, with the
        registrations it held. Curves of registrations dropped in the batch serve later
        registrations once the scope has closed. Scopes nest. */
    class RegistrationBatch
    {
    public:
        explicit RegistrationBatch (AutomationRtBridge& bridgeToBatch);
        ~RegistrationBatch();

    private:
        AutomationRtBridge& bridge;

        JUCE_DECLARE_NON_COPYABLE (RegistrationBatch)
    };

    /** Message thread: drops the registrations whose consumer is gone (their curves serve
        the next registrations first) and has the curves that many new registrations need
        made ahead on a background thread, so that registering them allocates none. A graph
        build asks this for the build that will replace it. */
    void keepCurvesReadyFor (size_t newRegistrations);

    /** Any thread: waits until the curves asked for by keepCurvesReadyFor are made or the
        timeout passes; true when they are. */
    bool waitForReadyCurves (std::chrono::milliseconds timeout) const;

    /** Message thread: pulls a new snapshot for one parameter; the next block publishes it.
        Registrations whose consumer is gone are dropped. Nothing for an invalid id. */
    void refreshFromLane (const ParameterId& id);

    /** Message thread: pulls new snapshots for every registered parameter, asking the
        provider once per parameter; the next block republishes every curve. */
    void refreshAllFromLane();

    /** Message thread: brings every registration's snapshot up to the current state and
        republishes only the curves whose snapshot changed. A registration already at the
        current state version costs nothing; a parameter with a current registration gives
        its snapshot to the others; only the rest ask the provider (once per parameter).
        Without a version provider it is refreshAllFromLane.
        Cost: nothing when every registration is known to be current, else at least one
        walk over the registrations. */
    void refreshStaleFromLane();

    /** Message thread: replaces the parameter's snapshot by a constant (clamped to [0, 1])
        at once and drops the last curve; the next block publishes it. Nothing for an invalid
        id. */
    void publishConstantOverride (const ParameterId& id, float normalisedValue);

    /** Render thread, once per block, from one thread at a time and never from inside a
        consumer: builds and hands over the curves that are out of date. A curve built from a
        snapshot that changed meanwhile is never published. Nothing for a negative start or
        a length below 1. Takes no lock: it walks the published table of registrations. In
        the steady state it neither allocates nor frees: curves that stay valid cost one
        comparison, and rebuilt curves reuse each registration's pool. */
    void publishCurvesForBlock (int64_t blockStart, int blockLength);

    /** Any thread: the block's curve for a snapshot, in a newly allocated curve (the render
        path builds into pooled curves instead). No curve and validUntilSample 0 for a
        negative start, a length below 1 or an empty snapshot. */
    CurveBuildResult buildResolvedParameterCurve (const std::shared_ptr<const AutomationRtParameterSnapshot>& snapshot,
                                                  const juce::NormalisableRange<float>& range,
                                                  ParameterMappingKind mappingKind, int64_t blockStart,
                                                  int blockLength) const;

private:
    struct CurveRenderState;

public:
    //==============================================================================
    struct RtCurveConsumerRegistration
    {
        ParameterId parameterId;
        juce::NormalisableRange<float> range;
        ParameterMappingKind mappingKind = ParameterMappingKind::Range;
        std::weak_ptr<IAutomationRtCurveConsumer> consumer;
        std::shared_ptr<const AutomationRtParameterSnapshot> snapshot;
        /** Counts snapshot changes; the render thread rebuilds the curve of a registration
            whose version differs from the one its last curve was built from. */
        uint64_t snapshotVersion = 1;

        /** The automation state version the snapshot was taken at; noStateVersion for a
            constant override or without a version provider (never current). */
        uint64_t stateVersion = 0;

        /** What the render thread reads and keeps of the registration: its consumer, range
            and mapping kind, its curve pool and its last curve. Shared with the published
            tables, which keep it alive while the render thread may walk them. */
        std::shared_ptr<CurveRenderState> renderState;
    };

private:
    //==============================================================================
    /** Orders keys by their UTF-8 bytes, the order of their code points: a graph build looks
        up every key it registers. A key is found by its parameter's id as well, without the
        id's text being built. */
    struct KeyOrder : Utf8TextOrder
    {
        using is_transparent = void;
        using Utf8TextOrder::operator();

        bool operator() (const juce::String& a, const ParameterId& b) const noexcept
        {
            return ParameterId::compareTextForm (b, a) > 0;
        }

        bool operator() (const ParameterId& a, const juce::String& b) const noexcept
        {
            return ParameterId::compareTextForm (a, b) < 0;
        }
    };

    using RegistrationMap = std::map<juce::String, std::vector<RtCurveConsumerRegistration>, KeyOrder>;

    /** Curves a registration's pool holds: one with the consumer, one being read by a node,
        and one free to rebuild. */
    static constexpr size_t curvePoolSize = 3;

    /** Render-side state of one registration: consumer, range and mapping kind are fixed
        at registration; the message thread sets the latest snapshot version; the rest only
        the render thread touches (and the message thread once no published table holds the
        state any more). */
    struct CurveRenderState
    {
        /** Fills the pool from spares (message thread), making the curves that are missing. */
        CurveRenderState (std::weak_ptr<IAutomationRtCurveConsumer> consumerIn, juce::NormalisableRange<float> rangeIn,
                          ParameterMappingKind kindIn, std::vector<std::shared_ptr<ResolvedParameterCurve>>& spares);

        const std::weak_ptr<IAutomationRtCurveConsumer> consumer;
        const juce::NormalisableRange<float> range;
        const ParameterMappingKind mappingKind;

        /** The registration's snapshot version as the message thread changed it last: a
            curve built from an older one is not handed over. */
        std::atomic<uint64_t> latestSnapshotVersion {1};

        // Render thread only.
        std::array<std::shared_ptr<ResolvedParameterCurve>, curvePoolSize> curvePool;
        std::shared_ptr<const ResolvedParameterCurve> lastPublishedCurve;
        uint64_t publishedSnapshotVersion = 0; ///< the version the last curve was built from; 0 before the first
        /** The last curve may serve blocks within [from, until): a constant from its own
            start; a ramp or per-sample curve only its own block (from is then the largest
            64-bit value). */
        int64_t curveValidFromSample = 0;
        int64_t curveValidUntilSample = 0;

        /** Starts loading what a block's up-to-date check reads. Changes nothing. */
        void prefetchBlockCheck() const noexcept
        {
            __builtin_prefetch (&lastPublishedCurve);
            __builtin_prefetch (&curveValidUntilSample);
        }
    };

    /** How far ahead of the registration it checks a block prefetches a state. */
    static constexpr size_t prefetchedRegistrationsAhead = 8;

    /** One registration as the render thread walks it. */
    struct PublishedRegistration
    {
        std::shared_ptr<CurveRenderState> renderState;
        std::shared_ptr<const AutomationRtParameterSnapshot> snapshot; ///< may be empty
        uint64_t snapshotVersion = 0;
    };

    /** The registrations as the render thread sees them: one contiguous array in key order,
        never changed once published except that a registration may be appended into its
        spare room (the entry is written before the count that publishes it). Any other
        change publishes a new table. Registrations whose consumer is gone stay until the
        next new table; the render thread skips them. */
    struct RegistrationTable
    {
        explicit RegistrationTable (size_t capacityIn)
            : entries (std::make_unique<PublishedRegistration[]> (capacityIn)), capacity (capacityIn)
        {
        }

        const std::unique_ptr<PublishedRegistration[]> entries;
        const size_t capacity;
        std::atomic<size_t> count {0};
    };

    /** How much a message-thread change may take out from under the lock: measured under
        the lock. */
    struct Room
    {
        size_t droppable = 0;         ///< registrations the change may drop into the garbage
        size_t entries = 0;           ///< map entries the change may drop, empty lists included
        bool needsEntry = false;      ///< a registration for a key without an entry
        size_t fullListSize = 0;      ///< a registration for a key whose list is full: its size
        bool listIsFull = false;
        RegistrationMap::iterator newKeyEntry; ///< the new key's entry, or the map's end
    };

    /** Where a key's entry was found (or found missing) under an earlier lock: still right
        while mapGeneration is unchanged, since only erasing an entry moves entries. */
    struct EntryHint
    {
        RegistrationMap::iterator entry;
        uint64_t generation = 0;
    };

    /** What a message-thread change takes out from under the lock, with room for it made
        before locking, so that a change holds the lock only for its own work. Destroyed
        after unlocking. */
    struct Garbage
    {
        /** True when everything the room asks for was made. */
        bool holds (const Room& room) const;

        /** Makes the room (message thread, not holding the lock); a new entry is made for
            the id's text form. */
        void prepare (const Room& room, const ParameterId* key);

        std::vector<RtCurveConsumerRegistration> registrations;
        std::vector<std::shared_ptr<const AutomationRtParameterSnapshot>> snapshots;
        std::vector<RegistrationMap::node_type> entries;

        // Made before locking: a new key's entry, and a longer list for a full one.
        RegistrationMap::node_type entry;
        std::vector<RtCurveConsumerRegistration> list;

        /** The new key's entry as measured under the change's lock, or the map's end. */
        RegistrationMap::iterator newKeyEntry;
    };

    /** Runs a message-thread change of the registrations under the lock, with the garbage
        made large enough first (newKey: the parameter a registration is added for). The
        change returns true when the render thread needs a new table, which is then
        published. The lock is released, then the garbage freed, when this returns. */
    template <typename Change>
    void changeRegistrations (const ParameterId* newKey, Change&& change, const EntryHint* hint = nullptr);

    /** Expects the lock: what a change (adding a registration for newKey, whose entry the
        hint may already know) may need. */
    Room measureLocked (const ParameterId* newKey, const EntryHint* hint);

    /** Expects the lock: moves the registrations whose consumer is gone into the garbage. */
    void dropVanishedConsumersLocked (std::vector<RtCurveConsumerRegistration>& list, Garbage& garbage);

    /** Expects the lock, message thread: gives every live registration of the entry the
        snapshot (the next block rebuilds its curve), dropping those whose consumer is gone
        and the entry when nothing is left. The snapshot was taken at stateVersion. With
        onlyChanged, registrations at that version and those whose snapshot gives the same
        curve keep their snapshot and curve. True when a registration was dropped or took a
        new snapshot. */
    bool refreshEntryLocked (RegistrationMap::iterator entry,
                             const std::shared_ptr<const AutomationRtParameterSnapshot>& snapshot,
                             uint64_t stateVersion, bool onlyChanged, Garbage& garbage);

    /** Message thread: refreshAllFromLane, or refreshStaleFromLane with onlyStale. */
    void refreshFromLanes (bool onlyStale);

    /** Expects the lock, message thread: the parameter's entry (or the map's end), trying the
        entry the previous build registered at this point of its order before searching. */
    RegistrationMap::iterator findEntryInBuildOrderLocked (const ParameterId& id);

    /** Message thread, not holding the lock: records where a registration went in the
        order of this build. */
    void noteRegisteredEntry (const EntryHint& registered);

    /** Message thread: registrations were stamped at the version (noStateVersion: with no
        lane state); everyRegistrationAt stays only if it is the same. */
    void noteStampedAt (uint64_t stateVersion);

    /** Message thread: the current state version, or noStateVersion without a provider. */
    uint64_t currentStateVersion() const;

    /** Expects the lock: a snapshot of the list taken at the state version, or null. */
    static const RtCurveConsumerRegistration* findCurrentLocked (const std::vector<RtCurveConsumerRegistration>& list,
                                                                 uint64_t stateVersion);

    /** Expects the lock: drops the map entry into the garbage when its list is empty. */
    void eraseIfEmptyLocked (RegistrationMap::iterator entry, Garbage& garbage);

    /** Expects the lock, message thread: publishes a new table of every registration in
        key order, with room for appends; the replaced one is freed once no render call
        pins it. */
    void publishRegistrationTableLocked();

    /** Expects the lock, message thread: appends the registration to the published table
        when it has room; false (nothing changed) otherwise. */
    bool appendToPublishedTableLocked (const RtCurveConsumerRegistration& registration);

    /** Expects the lock, message thread: the registration now follows its (new) snapshot. */
    static void noteSnapshotChanged (RtCurveConsumerRegistration& registration);

    /** Message thread, not holding the lock: keeps the pooled curves of dropped registrations
        that nobody holds any more for the next registrations, so that a graph rebuild reuses
        the previous build's curves instead of allocating (and faulting in) new ones. Keeps
        at most curvePoolSize spares per registration there were before the change. */
    void recycleCurves (std::vector<RtCurveConsumerRegistration>& dropped, size_t liveRegistrations);

    /** Message thread: the last batch scope closed; publishes the table it held back. */
    void endRegistrationBatch();

    /** Render thread: a free curve of the pool, or a new one when every pooled curve is held. */
    static std::shared_ptr<ResolvedParameterCurve> acquireCurve (CurveRenderState& state, int blockLength);

    /** A state version no snapshot is ever current at. */
    static constexpr uint64_t noStateVersion = 0;

    SnapshotProvider snapshotProvider;
    StateVersionProvider stateVersionProvider;
    RegistrationMap registrations;
    std::mutex rtCurveConsumerRegistrationsMutex;

    // Guarded by the mutex.
    size_t registrationCount = 0;
    uint64_t mapGeneration = 0; ///< bumped whenever a map entry is erased

    /** What the render thread walks. Replaced tables wait in the slot until no render call
        pins them and are freed by the next message-thread change: the bridge serves the
        device's render worker and offline renders alike, so it keeps its own retired list
        rather than the graph's, whose generations say nothing about these tables. */
    RtRetiringSlot<RegistrationTable> publishedRegistrations;
    RegistrationTable* appendableTable = nullptr; ///< the table published last, whose room takes appends

    // Message thread only: reserved curves of dropped registrations, never more than the
    // registrations held at the fullest, and curves taken from the stock.
    std::vector<std::shared_ptr<ResolvedParameterCurve>> spareCurves;
    std::unique_ptr<AutomationCurveStock> curveStock;

    // Message thread only: the emptied drop lists of the last change, kept for the next.
    Garbage reusableGarbage;

    // Message thread only: open batch scopes, and the registrations a batch dropped while the
    // table the render thread walks still held them (their curves come free at its end).
    int openBatches = 0;
    std::vector<RtCurveConsumerRegistration> droppedInBatch;

    // Guarded by the mutex: a change inside a batch needs a new table.
    bool tableHeldBack = false;

    // Message thread only: the state version every registration is known to be stamped at
    // (noStateVersion: unknown), and a count of stampings, so that a refresh of what is
    // stale skips its walk when nothing can be.
    uint64_t everyRegistrationAt = 0;
    uint64_t stampChanges = 0;

    // Message thread only: the entries registered for, in the order they came since the
    // last keepCurvesReadyFor. A graph build registers the keys of the build before it in
    // the same order, so each is found with one comparison instead of a search. Valid while
    // mapGeneration is buildOrderGeneration; read under the lock, grown outside it.
    std::vector<RegistrationMap::iterator> buildOrder;
    size_t buildOrderCursor = 0;
    uint64_t buildOrderGeneration = 0;

    friend class AutomationRtBridgeTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationRtBridge)
};
