#pragma once

#include "Audio/AudioNode.h"
#include "Audio/MeteringTypes.h"
#include "Audio/PluginInsertChannels.h"
#include "Audio/TrackMeteringStore.h"
#include "Audio/Transport.h"
#include "Automation/AutomationRtBridge.h"
#include "Automation/NativeParameterKeys.h"
#include "Model/ChannelsFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class GraphNode;
class SlowPluginCallLog;
class Track;
class TrackParameterRtHandle;

/** How a channel strip places its input on its main output. */
enum class PanStrategy : int32_t
{
    Bypass = 0,        ///< pan and width have no effect
    MonoToStereo = 1,  ///< a mono input panned onto a stereo output (constant-power law)
    StereoToStereo = 2 ///< a stereo input with width and a balance-style pan
};

/** What a pan processing function works on: the block and its pan and width curves. */
struct PanProcessingContext
{
    juce::AudioBuffer<float>& buffer;
    const ResolvedParameterCurve& pan;
    const ResolvedParameterCurve& width;
};

/** The insert processors of a track in chain order. Non-owning (the plug-in instance store
    owns them); an entry is null where an insert could not be created. */
struct VolumeNodePluginChain
{
    std::vector<juce::AudioProcessor*> processors;
};

/** The channel strip of every node of the audio graph. Per block, in this order: scrubs
    infinite and NaN samples, meters the input (Pre), applies the track's mute, runs the
    inserts (and scrubs what they return), applies the volume curve, the pan or width law and the sends, scrubs
    every output channel (NaN and denormals to 0, infinities clamped), and meters the main output (Post).
    A silent input with no insert to run leaves every output zero: the strip then clears
    its block (marked clear) and only follows its curves.

    Output channels: the main output from channel 0 (the output format's channels), then
    one block of as many channels per send of the track at (position + 1) x main count;
    positions of empty send slots are kept free.

    Threads: built on the message thread; processBlock on the render worker only. The
    block path allocates nothing, takes no lock and writes no log line, except the
    slow-insert line, which is built only when an insert takes over 5 ms (each insert call
    is timed with the steady clock; the thread's CPU clock, a system call, is read at most
    once per millisecond and at the end of a slow call). It reads the
    transport's atomics, the track's lock-free mute state, the curve handles and the raw
    parameter atomics, and writes the last curve values into those atomics.
*/
class VolumeNode : public AudioNode
{
public:
    //==============================================================================
    /** A native parameter as the strip reads it. Both pointers are non-owning and either
        may be null. */
    struct BoundParameter
    {
        std::atomic<float>* rawValue = nullptr;   ///< plain value in the parameter tree
        TrackParameterRtHandle* handle = nullptr; ///< automation curves; null without a definition

        // Render worker: the handle's curve as last read and its publication count then, so
        // that a block whose curve did not change reads no reference again.
        mutable std::shared_ptr<const ResolvedParameterCurve> heldCurve {};
        mutable uint64_t heldPublications = 0;

        /** Counts the publications to every handle of the strip, this one's included (the
            graph module's); null: the handle is looked at every block. */
        const std::atomic<uint64_t>* stripPublications = nullptr;
        /** Render worker: the strip's count when the handle was last looked at, so that a
            block in which no handle of the strip had a new curve reads none of them. */
        mutable uint64_t heldStripPublications = 0;
    };

    /** The channel block of one send. */
    struct SendOutputRouting
    {
        juce::String destinationTrackId; ///< empty when the destination no longer exists
        int outputStartChannel = 0;      ///< first output channel of the block
        int channelCount = 0;            ///< channels of the block (the main channel count)
        BoundParameter level;            ///< "native.send.<destination id>.volume", in dB
    };

    /** The strip's output channels. */
    struct RoutingLayout
    {
        int mainOutputStartChannel = 0;       ///< always 0
        int mainOutputChannelCount = 0;       ///< channels of the output format
        std::vector<SendOutputRouting> sends; ///< one per non-empty send, in send order
    };

    /** One block's curve of a bound parameter: the published curve, kept alive for the
        block without copying it, or a constant. Moving or copying it never allocates. */
    class BlockCurve
    {
    public:
        /** The published curve when there is one (held by its BoundParameter until that next
            reads one), else a constant at the fallback. */
        BlockCurve (const ResolvedParameterCurve* publishedCurve, float fallback, int numSamples) noexcept;

        const ResolvedParameterCurve& get() const noexcept { return published != nullptr ? *published : constant; }
        bool isPublished() const noexcept { return published != nullptr; }

    private:
        const ResolvedParameterCurve* published = nullptr;
        ResolvedParameterCurve constant;
    };

    /** A pan law applied in place. */
    using PanProcessFn = void (*) (const PanProcessingContext&) noexcept;

    /** Slower insert calls than this are logged. */
    static constexpr double slowPluginThresholdMs = 5.0;

    //==============================================================================
    /** graphNode (may be null) names the node; track (empty for the master) gives the mute
        state; inputFormat is what comes in, outputFormat the main output. */
    VolumeNode (std::weak_ptr<Transport> transport, GraphNode* graphNode, std::weak_ptr<Track> track,
                ChannelsFormat inputFormat, ChannelsFormat outputFormat, RoutingLayout routingLayout,
                BoundParameter volume, BoundParameter pan, BoundParameter width, VolumeNodePluginChain pluginChain,
                TrackMeteringStore::Entry* preEntry, TrackMeteringStore::Entry* postEntry);
    ~VolumeNode() override;

    /** The graph node's name followed by ":VolumeNode", or "NoName:VolumeNode". */
    const juce::String getName() const override;

    /** Render worker: the eight steps of the class description. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Render worker: the same, reading the transport and the track the schedule holds
        (holdBlockObjects). */
    void processBlockWithScratch (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                  juce::AudioBuffer<float>& scratch) override;

    /** Message thread, at a schedule build: the transport and the track, each when it exists. */
    void holdBlockObjects (std::vector<std::shared_ptr<const void>>& owners) override;

    using AudioNode::processBlock;

    //==============================================================================
    /** Visits each bound parameter with its native key: volume, pan, width, then the level
        of each send that has a destination. Message thread, while no block can render the
        strip (before its schedule is installed): a graph build points them at the raw values
        of a parameter tree made meanwhile. */
    template <typename Visit>
    void forEachBoundParameter (Visit&& visit)
    {
        visit (volume, NativeParameterKeys::volume);
        visit (pan, NativeParameterKeys::pan);
        visit (width, NativeParameterKeys::width);
        for (auto& send : routingLayout.sends)
            if (send.destinationTrackId.isNotEmpty())
                visit (send.level, NativeParameterKeys::sendVolume (send.destinationTrackId));
    }

    /** The output channel layout, for connecting the send blocks. */
    const RoutingLayout& getRoutingLayout() const noexcept { return routingLayout; }
    PanStrategy getPanStrategy() const noexcept { return panStrategy; }
    ChannelsFormat getInputFormat() const noexcept { return inputFormat; }
    ChannelsFormat getOutputFormat() const noexcept { return outputFormat; }

    //==============================================================================
    // The stages, usable on their own. Any thread; no allocation.

    /** MonoToStereo or StereoToStereo for a Mono or Stereo input on a Stereo output;
        Bypass otherwise. */
    static PanStrategy resolvePanStrategy (ChannelsFormat inputFormat, ChannelsFormat outputFormat) noexcept;

    /** The pan law of the strategy; any value other than 1 or 2 gives processBypass. */
    static PanProcessFn getPanProcessFn (PanStrategy strategy) noexcept;

    /** Leaves the block unchanged. */
    static void processBypass (const PanProcessingContext& context) noexcept;

    /** Channel 0 becomes x cos(theta) and channel 1 x sin(theta), x being channel 0 and
        theta = (pan + 1) / 2 x pi / 2 with pan clamped to [-1, 1]. Needs two channels and a
        sample; the width is not used. */
    static void processMonoToStereo (const PanProcessingContext& context) noexcept;

    /** Width w in [0, 1] narrows each side towards the mid (L + R) / 2; pan p in [-1, 1] then
        attenuates the opposite side linearly (L x (1 - p) for p > 0, R x (1 + p) for
        p < 0). Needs two channels and a sample. */
    static void processStereoToStereo (const PanProcessingContext& context) noexcept;

    /** The curve's value at sample i, as the pan laws follow it: a ramp interpolated over
        its sample count, per-sample values, the constant, or the last value beyond. */
    static float curveValueAt (const ResolvedParameterCurve& curve, int sample) noexcept;

    /** Peak magnitudes of the first channelCount channels (bounded by the buffer and by 8);
        all 0 for a buffer marked clear. */
    static MeteringLevelSnapshot createPeakSnapshot (const juce::AudioBuffer<float>& buffer, int channelCount) noexcept;

    /** Publishes to the entry; nothing for a null entry. */
    static void publishSnapshot (TrackMeteringStore::Entry* entry, const MeteringLevelSnapshot& snapshot) noexcept;

    /** The block's curve of the parameter: with automation active, samples in the block and
        a handle, the published curve (or a constant at the fallback when none has been
        published); otherwise the constant. The fallback is the raw value, else the default. */
    static BlockCurve resolveParameterCurve (const BoundParameter& parameter, float defaultValue, bool automationActive,
                                             int numSamples) noexcept;

    /** A constant curve: kind 0, the value as constant and last value, no ramp, no values. */
    static ResolvedParameterCurve makeConstantCurve (float value, int numSamples) noexcept;

    /** True when an insert call of that wall time is logged (strictly over 5 ms). */
    static bool isSlowPluginCall (double wallMs) noexcept { return wallMs > slowPluginThresholdMs; }

    /** The slow-insert log line. Allocates: built on the message thread (SlowPluginCallLog)
        from what the render thread reported. */
    static juce::String buildSlowPluginLogLine (double playRunElapsedMs, const juce::String& trackName, int pluginIndex,
                                                double processMs, double processCpuMs, int numSamples);

private:
    //==============================================================================
    /** The block with that transport and track (null: gone, or none for the master). */
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, Transport* blockTransport,
                 const Track* blockTrack);
    bool isMuted (const Track* blockTrack) const noexcept;
    void updatePluginProcessingBuffer (juce::AudioBuffer<float>& buffer) noexcept;
    /** Runs the inserts in place on the input channels; false when there is none to run. */
    bool runInserts (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const Transport* transport);
    /** The volume and the sends leave the audio alone when silent (the buffer is cleared)
        but still follow their curves and store their last values. */
    void applyVolume (juce::AudioBuffer<float>& buffer, bool automationActive, bool silent) noexcept;
    void applySends (juce::AudioBuffer<float>& buffer, bool automationActive, bool silent) noexcept;
    /** What the one pass learnt of the samples it wrote. */
    struct OnePassOutput
    {
        /** Every sample written is zero or a finite normal value: the output scrub would
            change nothing. False when the pass did not look. */
        bool needsNoScrub = false;
        std::array<float, 2> mainPeaks {}; ///< peak magnitudes of the main pair, when needsNoScrub
    };

    /** Pan and sends together for a mono input on a stereo output whose pan and send levels
        each have one value for the block, with the same samples as the two stages; false,
        having written nothing, in any other case. Stores the send levels as applySends does.
        Where the processor has the instructions, the pass also checks what it writes, so
        that the output scrub need not read the block again (output). */
    bool panAndSendInOnePass (juce::AudioBuffer<float>& buffer, const ResolvedParameterCurve& panCurve,
                              bool automationActive, OnePassOutput& output) noexcept;
    static constexpr int maxSendsInOnePass = 8;
    /** True when the snapshot covers channelCount channels, each with a peak of zero. */
    static bool isSilent (const MeteringLevelSnapshot& snapshot, int channelCount) noexcept;

    bool writesEveryOutputChannel() const override;
    /** Starts loading every bound parameter's held curve, raw value and publication count
        (its curve handle when it counts in none), the width's only where the pan law reads
        it. */
    void prefetchBlockState() const noexcept override;
    bool computeWritesEveryOutputChannel() const;
    static int computeOutputChannelCount (const RoutingLayout& layout) noexcept;

    std::weak_ptr<Transport> transport;
    GraphNode* graphNode = nullptr;
    std::weak_ptr<Track> track;
    /** What the schedules rendering the strip hold alive (set at each build, null when
        gone): it changes only while no schedule renders the strip with another value. */
    std::atomic<Transport*> heldTransport {nullptr};
    std::atomic<const Track*> heldTrack {nullptr};
    ChannelsFormat inputFormat;
    ChannelsFormat outputFormat;
    RoutingLayout routingLayout;
    BoundParameter volume, pan, width;
    PanStrategy panStrategy;
    PanProcessFn panProcessFn;
    VolumeNodePluginChain pluginChain;
    TrackMeteringStore::Entry* preEntry = nullptr;
    TrackMeteringStore::Entry* postEntry = nullptr;

    int inputChannelCount = 0;
    std::array<float*, 8> pluginChannelPointers {};  ///< the input channels (eight in the widest format)
    juce::AudioBuffer<float> pluginProcessingBuffer; ///< refers to the block's first channels
    PluginInsertChannels insertChannels;             ///< for inserts whose layout is not the track's
    SlowPluginCallLog* slowCallLog = nullptr;        ///< where slow insert calls are reported; set when there are inserts
    bool writesEveryOutput = false;                  ///< see writesEveryOutputChannel

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeNode)
};
