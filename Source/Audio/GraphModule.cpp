/*
 * Turns one described graph node into processors inside the JUCE graph. The constructor picks the
 * shape from the node's type and hands the strip to buildVolumeNode, which gathers inserts,
 * meters, native parameters and send channels before adding a VolumeNode. While it gathers them it
 * fills builtFrom and insertErrors, and canServeAgain later compares these with the track to
 * decide whether the module can be kept. Raw values may be bound again afterwards through
 * bindNativeParameters, while the curve handles made during the build stay in rtHandles for the
 * module's life.
 */
#include "Audio/GraphModule.h"

#include "Audio/AudioNode.h"
#include "Audio/AudioTrackNode.h"
#include "Audio/AutomationRtConsumerFactory.h"
#include "Audio/GraphNode.h"
#include "Audio/PluginInsertChannels.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Audio/RecordSession.h"
#include "Audio/TrackMeteringStore.h"
#include "Audio/TrackParameterRtHandle.h"
#include "Audio/ValueTreeManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/ParameterStore.h"
#include "Debug/DiagnosticLog.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/Send.h"
#include "Model/Track.h"

#include <stdexcept>

namespace
{
using UpdateKind = juce::AudioProcessorGraph::UpdateKind;

/** The track parameter's raw value in the manager's current tree; null without a tree (one
    being made meanwhile is bound later) or when the list lacks the parameter. */
std::atomic<float>* findRawValue (const ValueTreeManager* valueTreeManager, const juce::String& trackId,
                                  const juce::String& key)
{
    return valueTreeManager != nullptr ? valueTreeManager->getRawValueAt (valueTreeManager->findInList (trackId, key))
                                       : nullptr;
}

// Volume, pan, width and a few sends: a strip's handles fit without regrowing.
constexpr size_t likelyParametersPerStrip = 8;

/** The raw value and, when the edit's parameter store defines the key for the track, a curve
    handle (kept alive in handles, counting its publications in the strip's counter) of one
    native parameter; either may be null. */
VolumeNode::BoundParameter createBoundParameter (const ValueTreeManager* valueTreeManager, Edit* edit,
                                                 const juce::String& trackId, const juce::String& key,
                                                 std::vector<std::shared_ptr<TrackParameterRtHandle>>& handles,
                                                 const std::shared_ptr<std::atomic<uint64_t>>& stripPublications)
{
    // Holds plain pointers only, so whoever keeps the result must also keep the handles vector's
    // contents, the counter and the tree behind the raw value alive.
    VolumeNode::BoundParameter bound;
    bound.rawValue = findRawValue (valueTreeManager, trackId, key);

    // The store, not the tree's list, says whether the parameter has a curve: a module made
    // after the build (a track added since) may find the list out of date.
    const auto* definition =
        edit != nullptr ? edit->getParameterStore().findTrackParameterDefinition (trackId, key) : nullptr;
    // Without a definition, or when the factory returns no handle, only the raw value is filled in
    // and both curve pointers keep their defaults.
    if (definition != nullptr)
    {
        if (auto handle = AutomationRtConsumerFactory::createTrackParameterHandle (
                *edit, ParameterId::fromTrackId (trackId, key), *definition, stripPublications))
        {
            // Reserving once, on the first handle, only saves allocations. The strip points at the
            // handle objects and not at the vector's slots, so growth beyond eight would not
            // invalidate anything.
            if (handles.empty())
                handles.reserve (likelyParametersPerStrip);
            // Both pointers are taken before the push, because the move leaves the local handle
            // null.
            bound.handle = handle.get();
            bound.stripPublications = stripPublications.get();
            handles.push_back (std::move (handle));
        }
    }

    return bound;
}

// Log text that names the plug-in along with both ids kept in builtFrom.inserts, so two inserts of
// the same plug-in can be told apart.
juce::String describeInsert (const TrackPluginInstance& insert)
{
    return insert.getEntry().name + " {instanceId=" + insert.getInstanceId() +
           ", catalogEntryId=" + insert.getEntry().id + "}";
}
} // namespace

//==============================================================================
GraphModule::GraphModule (GraphNode* graphNodeIn, std::weak_ptr<juce::AudioProcessorGraph> graphIn,
                          std::weak_ptr<Edit> editIn, std::weak_ptr<Transport> transportIn,
                          RecordSession* recordSessionIn, ValueTreeManager* valueTreeManagerIn,
                          PluginRuntimeInstanceStore* pluginStoreIn, TrackMeteringStore* meteringStoreIn,
                          UpdateKind updateKind)
    : graphNode (graphNodeIn), edit (std::move (editIn)), transport (std::move (transportIn)),
      graph (std::move (graphIn)), recordSession (recordSessionIn), valueTreeManager (valueTreeManagerIn),
      pluginStore (pluginStoreIn), meteringStore (meteringStoreIn)
{
    // Comes before the null check on the node, so an expired graph throws out of the constructor
    // even when there is no node to build.
    auto& graphRef = getGraphRef();

    if (graphNode == nullptr)
        return;

    // With the edit gone, the output falls back to stereo and the strip is still built, but
    // without a track, inserts, sends or curve handles.
    const auto lockedEdit = edit.lock();
    const auto outputFormat =
        lockedEdit != nullptr ? lockedEdit->getEditState().getProjectOutputFormat() : ChannelsFormat::Stereo;

    // A type without a case here adds nothing: both node pointers stay null, and getVolumeNode
    // then returns null.
    switch (graphNode->type)
    {
        case GraphNodeType::Bus:
        case GraphNodeType::Master:
            // Bus and master have no separate source, so their input format comes from the
            // described node, and one graph node serves as both ends of the module with no inner
            // connection.
            outputNode = buildVolumeNode (graphRef, graphNode->format, outputFormat, updateKind);
            inputNode = outputNode;
            break;

        case GraphNodeType::Audio:
        {
            // The audio track's own format sets the width of the source, of the strip's input and
            // of the connection between them, so the three agree. If the track isn't found, mono
            // is used for all three.
            const auto audioTrack = getAudioTrackById (graphNode->id);
            const auto inputFormat = audioTrack != nullptr ? audioTrack->getFormat() : ChannelsFormat::Mono;

            auto source = std::make_unique<AudioTrackNode> (audioTrack, transport, graphNode, inputFormat);
            // The address is taken before the move empties the unique_ptr. It may be used
            // afterwards only if the graph accepted the node, since a refused processor is
            // destroyed; hence the null check before registering it with the record session.
            auto* sourceNode = source.get();
            inputNode = graphRef.addNode (std::move (source), {}, updateKind);

            if (inputNode != nullptr && recordSession != nullptr)
                recordSession->registerTrackNode (graphNode->id, sourceNode);

            outputNode = buildVolumeNode (graphRef, inputFormat, outputFormat, updateKind);

            if (inputNode != nullptr && outputNode != nullptr)
                connectNodes (graphRef, *inputNode, *outputNode, inputFormat, updateKind);
            break;
        }

        default:
            break;
    }
}

GraphModule::~GraphModule() = default;

void GraphModule::setSumRank (uint32_t rank) const
{
    // For a bus or master both entries are the same node, which just receives the same rank twice.
    // Null nodes and processors that aren't an AudioNode are skipped.
    for (const auto* node : {inputNode.get(), outputNode.get()})
        if (auto* own = node != nullptr ? dynamic_cast<AudioNode*> (node->getProcessor()) : nullptr)
            own->setSumRank (rank);
}

//==============================================================================
juce::AudioProcessorGraph::Node::Ptr GraphModule::buildVolumeNode (juce::AudioProcessorGraph& graphRef,
                                                                   ChannelsFormat inputFormat,
                                                                   ChannelsFormat outputFormat, UpdateKind updateKind)
{
    const auto lockedEdit = edit.lock();
    const auto& nodeId = graphNode->id;
    // The master is never looked up as a track, so it gets no inserts or sends and leaves
    // builtFrom empty. Its meters and native parameters are still found through the node id.
    const auto track = graphNode->type == GraphNodeType::Master ? std::shared_ptr<Track>() : getTrackById (nodeId);

    // Inserts.
    VolumeNodePluginChain chain;
    // The chain needs the edit for its sample rate and block size. If this step is skipped,
    // builtFrom.inserts stays empty, and canServeAgain then refuses any track that has inserts.
    if (track != nullptr && pluginStore != nullptr && lockedEdit != nullptr)
        chain = buildPluginChain (track, *lockedEdit, inputFormat);

    // Meters.
    TrackMeteringStore::TrackEntries meters;
    if (meteringStore != nullptr)
        meters = meteringStore->registerTrack (nodeId, getChannelCount (inputFormat), getChannelCount (outputFormat));

    // Native parameters.
    auto* editPtr = lockedEdit.get();
    // Must exist before the first parameter is bound: volume, pan, width and the send levels all
    // share this one counter, and each bound curve keeps a plain pointer to it.
    curvePublications = std::make_shared<std::atomic<uint64_t>> (0);
    auto volume = createBoundParameter (valueTreeManager, editPtr, nodeId, NativeParameterKeys::volume, rtHandles,
                                        curvePublications);
    auto pan = createBoundParameter (valueTreeManager, editPtr, nodeId, NativeParameterKeys::pan, rtHandles,
                                     curvePublications);
    auto width = createBoundParameter (valueTreeManager, editPtr, nodeId, NativeParameterKeys::width, rtHandles,
                                       curvePublications);

    // Output channels: the main output, then one block per send position (empty slots
    // keep theirs, so later sends keep their channels).
    VolumeNode::RoutingLayout layout;
    // Worked example with a stereo output: the main output takes channels 0 and 1, the send at
    // position 0 starts at channel 2 and the one at position 1 starts at 4. If slot 0 is empty,
    // position 1 still starts at 4.
    layout.mainOutputStartChannel = 0;
    layout.mainOutputChannelCount = getChannelCount (outputFormat);

    if (track != nullptr)
    {
        const auto& sends = track->getSends();
        layout.sends.reserve (sends.size());
        builtFrom.track = track;
        // Sized by slot, counting empty ones, so that canServeAgain can compare position by
        // position. An untouched entry means an empty slot, or a filled one whose destination was
        // gone.
        builtFrom.sendTargets.resize (sends.size());
        builtFrom.sendSlotsFilled.resize (sends.size(), false);

        for (size_t position = 0; position < sends.size(); ++position)
        {
            const auto& send = sends[position];
            if (send == nullptr)
                continue;

            builtFrom.sendSlotsFilled[position] = true;
            VolumeNode::SendOutputRouting routing;
            // A send whose destination no longer exists still gets its channel block, but with an
            // empty destination id and no level bound.
            if (const auto destination = send->getDestination().lock())
            {
                routing.destinationTrackId = destination->getId();
                builtFrom.sendTargets[position] = destination->getId();
                routing.level = createBoundParameter (valueTreeManager, editPtr, nodeId,
                                                      NativeParameterKeys::sendVolume (destination->getId()),
                                                      rtHandles, curvePublications);
            }
            routing.outputStartChannel = ((int) position + 1) * layout.mainOutputChannelCount;
            routing.channelCount = layout.mainOutputChannelCount;
            // Empty slots add no entry, so an index into layout.sends may be lower than the send's
            // position. The start channel stored in each entry is what ties it to its block.
            layout.sends.push_back (std::move (routing));
        }
    }

    // The strip gets the chain as plain processor pointers, which remain owned by the runtime
    // instances and not by the strip or the graph.
    auto strip = std::make_unique<VolumeNode> (transport, graphNode, track, inputFormat, outputFormat, std::move (layout),
                                               volume, pan, width, std::move (chain), meters.pre, meters.post);
    return graphRef.addNode (std::move (strip), {}, updateKind);
}

VolumeNodePluginChain GraphModule::buildPluginChain (const std::shared_ptr<Track>& owner, Edit& lockedEdit,
                                                     ChannelsFormat trackFormat)
{
    // insertErrors must hold exactly one entry per insert in chain order, because getInsertError
    // matches the two lists by index.
    insertErrors.clear();
    VolumeNodePluginChain chain;
    const auto& inserts = owner->getPlugins().getInstances();
    chain.processors.reserve (inserts.size());

    const auto sampleRate = lockedEdit.getEditState().getProjectSampleRate();
    const auto blockSize = lockedEdit.getEditState().getBufferSize();

    // Two strings go in per insert, so three inserts give six entries: insert 1 has its instance
    // id at index 2 and its catalog entry id at index 3.
    builtFrom.inserts.reserve (inserts.size() * 2);
    for (const auto& insert : inserts)
    {
        builtFrom.inserts.push_back (insert.getInstanceId());
        builtFrom.inserts.push_back (insert.getEntry().id);
        juce::String error;
        // The store pointer is used unchecked; buildVolumeNode calls this method only when a store
        // exists.
        auto* instance = pluginStore->getOrCreate (owner->getId(), insert, sampleRate, blockSize, &error);

        // An insert made for another format than the track has now is checked here again.
        if (instance != nullptr && instance->processor != nullptr &&
            ! PluginInsertChannels::supportsTrackChannels (*instance->processor, getChannelCount (trackFormat)))
        {
            error = PluginInsertChannels::makeUnsupportedFormatMessage (insert.getEntry().name,
                                                                        ChannelsFormatToToken (trackFormat));
            // Dropping the local pointer sends the insert down the same path as a failed load,
            // while the store's instance itself is left alone.
            instance = nullptr;
        }

        // Text is kept only for a slot without a processor. A non-empty entry makes canServeAgain
        // refuse the module, so any text left beside a working insert must not be stored.
        insertErrors.add (instance != nullptr && instance->processor != nullptr ? juce::String() : error);

        if (instance == nullptr || instance->processor == nullptr)
        {
            // The slot stays empty and the rest of the chain plays; the insert lists show why.
            debug::writeDiagnostic ("[GraphModule] pluginUnavailable track={" + owner->getName() +
                                      "} id=" + owner->getId() + " plugin=" + describeInsert (insert) + " reason={" +
                                      error + "}");
            // The null keeps chain positions equal to insert positions, so later processors don't
            // shift down.
            chain.processors.push_back (nullptr);
            continue;
        }

        chain.processors.push_back (instance->processor.get());
    }

    return chain;
}

juce::String GraphModule::getInsertError (const juce::String& pluginInstanceId) const
{
    // builtFrom.inserts holds the instance id and the catalog entry id of each insert in turn.
    for (size_t i = 0; 2 * i < builtFrom.inserts.size() && (int) i < insertErrors.size(); ++i)
        if (builtFrom.inserts[2 * i] == pluginInstanceId)
            return insertErrors[(int) i];
    return {};
}

//==============================================================================
bool GraphModule::canServeAgain (const Track& track, GraphNodeType type, ChannelsFormat format) const
{
    // Locking the weak pointer, instead of comparing a stored address, means a new track allocated
    // where a destroyed one stood isn't mistaken for it. A module built without a track, such as
    // the master's, fails here too.
    if (graphNode == nullptr || graphNode->type != type || graphNode->format != format ||
        graphNode->name != track.getName() || builtFrom.track.lock().get() != &track || getVolumeNode() == nullptr ||
        (type == GraphNodeType::Audio && inputNode == nullptr))
        return false;

    // A slot left empty is tried again by a new module: the plug-in may load now.
    for (const auto& error : insertErrors)
        if (error.isNotEmpty())
            return false;

    // The counts are compared first because the loop indexes builtFrom.inserts by the track's
    // size. Order matters as well: swapping two inserts makes the module unfit.
    const auto& inserts = track.getPlugins().getInstances();
    if (inserts.size() * 2 != builtFrom.inserts.size())
        return false;
    for (size_t i = 0; i < inserts.size(); ++i)
        if (inserts[i].getInstanceId() != builtFrom.inserts[2 * i] || inserts[i].getEntry().id != builtFrom.inserts[2 * i + 1])
            return false;

    const auto& sends = track.getSends();
    if (sends.size() != builtFrom.sendTargets.size())
        return false;
    for (size_t position = 0; position < sends.size(); ++position)
    {
        const auto& send = sends[position];
        if ((send != nullptr) != builtFrom.sendSlotsFilled[position])
            return false;
        if (send == nullptr)
            continue;
        // A vanished destination compares as an empty id. A send built towards a live track
        // therefore fails once that track is gone, while one already without a destination at
        // build time still matches.
        const auto destination = send->getDestination().lock();
        if ((destination != nullptr ? destination->getId() : juce::String()) != builtFrom.sendTargets[position])
            return false;
    }
    return true;
}

//==============================================================================
void GraphModule::bindNativeParameters (const ValueTreeManager& manager)
{
    auto* strip = getVolumeNode();
    if (strip == nullptr)
        return;

    const auto& trackId = graphNode->id;
    // Only the raw value pointers are replaced; curve handles and the counter stay as built. A
    // parameter that isn't found has its earlier pointer overwritten with null, so nothing keeps
    // pointing into a previous tree.
    strip->forEachBoundParameter ([&] (VolumeNode::BoundParameter& parameter, const juce::String& key)
                                  { parameter.rawValue = findRawValue (&manager, trackId, key); });
}

VolumeNode* GraphModule::getVolumeNode() const noexcept
{
    // The strip is always the output node, so this works for every node type built here.
    return outputNode != nullptr ? dynamic_cast<VolumeNode*> (outputNode->getProcessor()) : nullptr;
}

juce::AudioProcessorGraph& GraphModule::getGraphRef() const
{
    const auto locked = graph.lock();
    if (locked == nullptr)
        throw std::runtime_error ("GraphNode is nullptr");

    // The graph manager holds the graph for the module's whole life.
    return *locked;
}

std::shared_ptr<Track> GraphModule::getTrackById (const juce::String& trackId) const
{
    const auto lockedEdit = edit.lock();
    if (lockedEdit == nullptr || trackId.isEmpty())
        return {};

    return TrackLookup::findTrackById (*lockedEdit, trackId);
}

std::shared_ptr<AudioTrack> GraphModule::getAudioTrackById (const juce::String& trackId) const
{
    const auto track = getTrackById (trackId);
    if (track == nullptr || ! track->isAudioTrack())
        return {};

    // The cast shares ownership with the track found above, and gives null if the object isn't
    // really an AudioTrack.
    return std::dynamic_pointer_cast<AudioTrack> (track);
}

void GraphModule::connectNodes (juce::AudioProcessorGraph& graphToConnect, juce::AudioProcessorGraph::Node& source,
                                juce::AudioProcessorGraph::Node& destination, ChannelsFormat format,
                                UpdateKind updateKind)
{
    // Mono connects channel 0 alone, stereo channels 0 and 1. The strip's send blocks are output
    // channels and play no part in this inner connection.
    for (int channel = 0; channel < getChannelCount (format); ++channel)
        graphToConnect.addConnection ({{source.nodeID, channel}, {destination.nodeID, channel}}, updateKind);
}
