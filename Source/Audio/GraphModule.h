#pragma once

#include "Audio/GraphNode.h"
#include "Audio/Transport.h"
#include "Audio/VolumeNode.h"
#include "Model/ChannelsFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AudioTrack;
class Edit;
class PluginRuntimeInstanceStore;
class RecordSession;
class Track;
class TrackMeteringStore;
class TrackParameterRtHandle;
class ValueTreeManager;

/** The runtime counterpart of one described node: creates the node's processors (an
    AudioTrackNode feeding a VolumeNode for an audio track, a VolumeNode alone otherwise),
    adds them to the processor graph, registers the node's meters, binds its native
    parameters (at once when the manager has its tree, else by bindNativeParameters once
    it is made) and collects the runtime instances of the track's inserts.

    The processor graph owns the processors; the module keeps references to its two nodes
    and owns the curve handles the volume node points at. Destroying a module does not
    remove its nodes from the graph, and the render thread may still be using the handles
    while the graph renders the module's nodes: the graph manager keeps a module alive
    until no block can render them any more.

    An insert whose runtime plug-in cannot be created leaves its slot in the chain empty
    (the store's reason is logged) and the rest of the module is built.

    Message thread only.
*/
class GraphModule
{
public:
    /** Builds the node's processors into the graph, adding every node and connection with
        the given update kind. The graph must exist. */
    GraphModule (GraphNode* graphNode, std::weak_ptr<juce::AudioProcessorGraph> graph, std::weak_ptr<Edit> edit,
                 std::weak_ptr<Transport> transport, RecordSession* recordSession, ValueTreeManager* valueTreeManager,
                 PluginRuntimeInstanceStore* pluginStore, TrackMeteringStore* meteringStore,
                 juce::AudioProcessorGraph::UpdateKind updateKind);

    /** Releases the node references and the curve handles; the nodes stay in the graph. */
    ~GraphModule();

    //==============================================================================
    /** The node other modules connect into: the AudioTrackNode of an audio track, otherwise
        the VolumeNode. Null when the graph refused it. */
    const juce::AudioProcessorGraph::Node::Ptr& getInputNode() const noexcept { return inputNode; }

    /** The VolumeNode, whose output channels carry the main output and the send blocks.
        Null when the graph refused it. */
    const juce::AudioProcessorGraph::Node::Ptr& getOutputNode() const noexcept { return outputNode; }

    /** Gives both nodes the rank (AudioNode::setSumRank). Message thread. */
    void setSumRank (uint32_t rank) const;

    /** The VolumeNode processor, or null. */
    VolumeNode* getVolumeNode() const noexcept;

    /** The described node (owned by the graph manager's node list). */
    GraphNode* getGraphNode() const noexcept { return graphNode; }

    /** Why each insert slot of the track is empty, in chain order: an empty text for a
        slot that holds its processor. Empty for a node without inserts. */
    const juce::StringArray& getInsertErrors() const noexcept { return insertErrors; }

    /** Why the insert with that instance id has no processor in the chain; empty when it
        has one or the module was not built with it. Linear in the track's inserts. */
    juce::String getInsertError (const juce::String& pluginInstanceId) const;

    /** Points the strip's native parameters (volume, pan, width, send levels) at the raw
        values of the manager's current tree, found in its list by track id and key; a
        parameter the list lacks reads none. For a tree made while the module was built:
        message thread, before the graph is prepared with the module's nodes. */
    void bindNativeParameters (const ValueTreeManager& manager);

    /** The curve handles the volume node reads. */
    const std::vector<std::shared_ptr<TrackParameterRtHandle>>& getRtHandles() const noexcept { return rtHandles; }

    /** Whether this module, as it was built, is what a module made now for the track would
        be: the same track object, node type, format and name, the same send slots and
        destinations, and the same inserts, every one of them made. The caller vouches for
        the rest (the project output format, the transport, the plug-in store and the raw
        values of the track's parameters). Linear in the track's sends and inserts. */
    bool canServeAgain (const Track& track, GraphNodeType type, ChannelsFormat format) const;

    //==============================================================================
    /** The processor graph; throws std::runtime_error "GraphNode is nullptr" when it no
        longer exists. */
    juce::AudioProcessorGraph& getGraphRef() const;

    /** The edit's track with that id; empty when the edit is gone or the id empty or
        unknown. */
    std::shared_ptr<Track> getTrackById (const juce::String& trackId) const;

    /** The same, but only for an audio track. */
    std::shared_ptr<AudioTrack> getAudioTrackById (const juce::String& trackId) const;

    /** Connects channel i of the source to channel i of the destination for each channel
        of the format. */
    static void connectNodes (juce::AudioProcessorGraph& graph, juce::AudioProcessorGraph::Node& source,
                              juce::AudioProcessorGraph::Node& destination, ChannelsFormat format,
                              juce::AudioProcessorGraph::UpdateKind updateKind);

private:
    //==============================================================================
    /** Adds the strip (steps shared by every node type) and returns its graph node. */
    juce::AudioProcessorGraph::Node::Ptr buildVolumeNode (juce::AudioProcessorGraph& graph, ChannelsFormat inputFormat,
                                                          ChannelsFormat outputFormat,
                                                          juce::AudioProcessorGraph::UpdateKind updateKind);

    VolumeNodePluginChain buildPluginChain (const std::shared_ptr<Track>& owner, Edit& edit, ChannelsFormat trackFormat);

    juce::AudioProcessorGraph::Node::Ptr inputNode;
    juce::AudioProcessorGraph::Node::Ptr outputNode;
    GraphNode* graphNode = nullptr;
    std::weak_ptr<Edit> edit;
    std::weak_ptr<Transport> transport;
    std::weak_ptr<juce::AudioProcessorGraph> graph;
    RecordSession* recordSession = nullptr;
    ValueTreeManager* valueTreeManager = nullptr; ///< read only while the module is built; a kept module outlives it
    PluginRuntimeInstanceStore* pluginStore = nullptr;
    TrackMeteringStore* meteringStore = nullptr;
    std::vector<std::shared_ptr<TrackParameterRtHandle>> rtHandles;
    /** Counts the publications to every handle of the strip (see TrackParameterRtHandle::create). */
    std::shared_ptr<std::atomic<uint64_t>> curvePublications;
    juce::StringArray insertErrors;

    /** What the strip was built from, for canServeAgain. */
    struct BuiltFrom
    {
        std::weak_ptr<Track> track;
        std::vector<juce::String> sendTargets; ///< per send slot: the destination's id, empty when gone
        std::vector<bool> sendSlotsFilled;     ///< per send slot: whether it held a send
        std::vector<juce::String> inserts;     ///< instance id and catalog entry id of each insert, in turn
    };
    BuiltFrom builtFrom;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphModule)
};
