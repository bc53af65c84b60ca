/*
 * Builds complete graphs from small edits, renders blocks through them and compares the samples,
 * meter readings, connections and parameter bindings with values worked out by hand. The tests
 * start with plain playback and go on to unusual routing, rebuilds after the edit has changed,
 * plug-in inserts, automation preparation and shutdown. The usual order is to fill the edit,
 * build, then render; changes made later reach the graph through the runtime updater. Raw
 * parameter values belong to a build's parameter tree and are set after that build, whereas
 * automation lanes live in the edit and carry over. Replaced objects wait in a retirement queue
 * until a newer build has rendered.
 */
#include "Audio/GraphModule.h"
#include "Audio/GraphNode.h"
#include "Audio/GraphRuntimeUpdater.h"
#include "Audio/IPluginAutomationBlockHook.h"
#include "Audio/ParameterTreeWorker.h"
#include "Audio/RecordSession.h"
#include "Audio/RenderEpoch.h"
#include "Audio/TrackMeteringStore.h"
#include "Audio/TrackParameterRtHandle.h"
#include "Audio/ValueTreeManager.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/VolumeDbCurve.h"
#include "GraphTestSupport.h"
#include "LogCapture.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/AuxTrack.h"
#include "Model/DeleteTracksRequest.h"
#include "Model/FolderTrack.h"
#include "Model/Send.h"
#include "Model/TrackGroupFolder.h"
#include "Platform/StandardErrorCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace
{
using graphtest::channelIs;
using graphtest::GraphFixture;

// The level of a mono clip at 0.5 on each side after the centre pan: 0.5 * cos(45 degrees), about
// 0.354.
const float centrePan = 0.5f * std::cos (juce::MathConstants<float>::pi / 4.0f);

/** The description's connections as (source track id, destination track id) pairs. */
std::multiset<std::pair<juce::String, juce::String>> connectionsByTrackId (const GraphManager& manager)
{
    // An end that matches no node comes back with a question mark in front, so it cannot equal a
    // real track id and shows up in the failure text.
    auto idOf = [&] (const juce::String& uuid)
    {
        for (const auto& node : manager.getDescription().nodes)
            if (node->uuid == uuid)
                return node->id;
        return "?" + uuid;
    };

    // A multiset keeps duplicates: a link listed twice makes the comparison fail, where a plain
    // set would hide it.
    std::multiset<std::pair<juce::String, juce::String>> result;
    for (const auto& connection : manager.getDescription().connections)
        result.emplace (idOf (connection.source), idOf (connection.destination));
    return result;
}

/** The source channels feeding each destination channel of a node. */
std::set<std::pair<int, int>> channelsInto (juce::AudioProcessorGraph& graph,
                                            const juce::AudioProcessorGraph::Node& from,
                                            const juce::AudioProcessorGraph::Node& to)
{
    std::set<std::pair<int, int>> result;
    for (const auto& connection : graph.getConnections())
        if (connection.source.nodeID == from.nodeID && connection.destination.nodeID == to.nodeID)
            result.emplace (connection.source.channelIndex, connection.destination.channelIndex);
    return result;
}

class GraphRuntimeTest : public GraphFixture
{
protected:
    std::shared_ptr<TrackGroupFolder> dir = edittest::groupFolder (*edit, "DIR");
};

//==============================================================================
// Playback through the built graph

TEST_F (GraphRuntimeTest, StereoClipInGroupFolderReachesBothOutputs)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    build();

    const auto block = renderPlayedBlock();
    ASSERT_EQ (block.getNumChannels(), 2);
    EXPECT_TRUE (channelIs (block, 0, 0.5f));
    EXPECT_TRUE (channelIs (block, 1, 0.5f));

    // The track feeds its folder, the folder the master, the master the output.
    EXPECT_EQ (connectionsByTrackId (manager()),
               (std::multiset<std::pair<juce::String, juce::String>> {{track->getId(), dir->getId()}}));
    // The description holds just the link from track to folder. The link from the master to the
    // output is not listed there, so it is looked up in the graph itself.
    auto& graph = *instance->getGraph();
    EXPECT_EQ (channelsInto (graph, *manager().getMasterModule()->getOutputNode(), *manager().getAudioOutputNode()),
               (std::set<std::pair<int, int>> {{0, 0}, {1, 1}}));
}

TEST_F (GraphRuntimeTest, MonoClipIsPannedToTheCentreOfBothOutputs)
{
    addAudioTrack ("A", dir, ChannelsFormat::Mono, 0.5f);
    build();

    const auto block = renderPlayedBlock();
    EXPECT_TRUE (channelIs (block, 0, centrePan));
    EXPECT_TRUE (channelIs (block, 1, centrePan));
}

TEST_F (GraphRuntimeTest, MutedTrackIsSilentWithItsRealPreMeterAndAZeroPostMeter)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    edit->getEditState().setTrackMuteState (track->getId(), (int) TrackMuteState::MutedByUser);
    ASSERT_EQ (track->getMuteState(), TrackMuteState::MutedByUser);
    build();

    const auto block = renderPlayedBlock();
    // The tolerance is zero because a muted strip must write exact silence, not a very small
    // signal.
    EXPECT_TRUE (channelIs (block, 0, 0.0f, 0.0f));
    EXPECT_TRUE (channelIs (block, 1, 0.0f, 0.0f));

    const auto pre = manager().getMeteringStore()->getTrackSnapshot (track->getId(), MeteringTapPoint::Pre);
    const auto post = manager().getMeteringStore()->getTrackSnapshot (track->getId(), MeteringTapPoint::Post);
    EXPECT_EQ (pre.channelCount, 2);
    // The pre tap reads the signal before the mute is applied, so the clip's 0.5 still shows while
    // the post tap reads zero.
    EXPECT_FLOAT_EQ (pre.peak[0], 0.5f);
    EXPECT_FLOAT_EQ (pre.peak[1], 0.5f);
    EXPECT_EQ (post.channelCount, 2);
    EXPECT_EQ (post.peak[0], 0.0f);
    EXPECT_EQ (post.peak[1], 0.0f);
}

// Each rebuild registers every strip's meters again in the store, which keeps them across
// builds: after tracks come and go, each track's taps still show what its own strip plays.
TEST_F (GraphRuntimeTest, MetersShowEachTracksOwnLevelsAfterRebuilds)
{
    struct Case
    {
        const char* name;
        ChannelsFormat format;
        float value;
    };
    // The levels differ from track to track, so a tap attached to the wrong strip shows a wrong
    // number instead of passing by chance.
    const std::vector<Case> cases {{"Mono", ChannelsFormat::Mono, 0.5f},
                                   {"Stereo", ChannelsFormat::Stereo, 0.25f},
                                   {"Quiet", ChannelsFormat::Mono, 0.125f}};

    std::vector<std::shared_ptr<AudioTrack>> tracks;
    for (const auto& c : cases)
        tracks.push_back (addAudioTrack (c.name, dir, c.format, c.value));
    auto gone = addAudioTrack ("Gone", dir, ChannelsFormat::Stereo, 0.75f);
    build();
    // Puts readings from the first set of tracks into the store, so anything left over from them
    // would show after the rebuilds.
    renderPlayedBlock();

    DeleteTracksRequest request;
    request.trackIds = {gone->getId()};
    edit->getTrackLifecycleService().deleteTracks (request);
    tracks.push_back (addAudioTrack ("Added", dir, ChannelsFormat::Stereo, 0.0625f));
    std::vector<Case> expected = cases;
    expected.push_back ({"Added", ChannelsFormat::Stereo, 0.0625f});

    // The first pass rebuilds with one track gone and one new, the second with nothing changed
    // since. Both must leave the taps on the right strips.
    for (int rebuild = 0; rebuild < 2; ++rebuild)
    {
        instance->getRuntimeUpdater()->rebuildFromEdit();
        renderPlayedBlock();

        auto* store = manager().getMeteringStore();
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& c = expected[i];
            // The pre tap has as many channels as the track's format, the post tap has the stereo
            // output's two, so the two peaks are checked over different ranges.
            const auto inputs = getChannelCount (c.format);
            // A mono track is panned to the centre of the stereo output.
            const auto out = c.format == ChannelsFormat::Mono ? c.value * std::cos (juce::MathConstants<float>::pi / 4.0f)
                                                              : c.value;
            const auto pre = store->getTrackSnapshot (tracks[i]->getId(), MeteringTapPoint::Pre);
            const auto post = store->getTrackSnapshot (tracks[i]->getId(), MeteringTapPoint::Post);
            ASSERT_EQ (pre.channelCount, inputs) << c.name << " rebuild " << rebuild;
            ASSERT_EQ (post.channelCount, 2) << c.name << " rebuild " << rebuild;
            for (int channel = 0; channel < inputs; ++channel)
                EXPECT_FLOAT_EQ (pre.peak[(size_t) channel], c.value) << c.name << " pre " << channel;
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (post.peak[(size_t) channel], out, 1.0e-6f) << c.name << " post " << channel;
        }
    }

    // The folder sums them all.
    const auto folder = manager().getMeteringStore()->getTrackSnapshot (dir->getId(), MeteringTapPoint::Pre);
    const auto centre = std::cos (juce::MathConstants<float>::pi / 4.0f);
    // About 0.354 + 0.25 + 0.088 + 0.0625 = 0.754. The deleted track's 0.75 would roughly double
    // this if it were still connected.
    EXPECT_NEAR (folder.peak[0], 0.5f * centre + 0.25f + 0.125f * centre + 0.0625f, 1.0e-6f);
}

TEST_F (GraphRuntimeTest, VolumeRampWrittenOnTheLaneIsAppliedDuringPlayback)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    const auto volumeId = ParameterId::fromTrackId (track->getId(), NativeParameterKeys::volume);
    const float from = VolumeDbCurve::dbToNormalized (0.0f);
    const float to = VolumeDbCurve::dbToNormalized (-12.0f);
    ASSERT_TRUE (edit->getAutomationManager().hasAutomationLane (volumeId));
    // The ramp covers 1024 samples and the test renders 512, so the block ends about halfway
    // through the ramp and not on its last point.
    ASSERT_TRUE (edit->getAutomationManager().restoreCommittedPoints (volumeId, {{0, from}, {1024, to}}));
    build();

    // The raw value is read at the end of this block, and it must have moved with the curve. The
    // lane is written before the build, the transport is set to playing after it.
    edit->getTransport()->playing = true;
    const auto block = renderPlayedBlock (0, 512);

    // Over one block the dB curve is straight, so the strip ramps linearly in gain from the
    // first sample's level, one step short of the last sample's.
    const auto dbAt = [&] (int sample)
    { return VolumeDbCurve::normalizedToDb (from + (to - from) * (float) sample / 1024.0f); };
    const float g0 = std::pow (10.0f, dbAt (0) / 20.0f);
    // The gain at the block's last sample, number 511. The strip divides the distance from g0 by
    // 512, so sample 511 itself gets g0 + 511/512 of the difference. This is the one step short
    // mentioned above.
    const float g1 = std::pow (10.0f, dbAt (511) / 20.0f);
    // Steps of 37 give fourteen samples, from 0 to 481, which is enough to tell a linear gain ramp
    // from a constant or a stepped one.
    for (int i = 0; i < 512; i += 37)
    {
        const float expected = 0.5f * (g0 + (float) i * (g1 - g0) / 512.0f);
        EXPECT_NEAR (block.getSample (0, i), expected, 2.0e-6f) << "sample " << i;
        EXPECT_NEAR (block.getSample (1, i), expected, 2.0e-6f) << "sample " << i;
    }

    // The raw value follows the curve's last value.
    const auto* raw = manager().getValueTreeManager()->getRawParameterValue (volumeId);
    ASSERT_NE (raw, nullptr);
    // 511/1024 is the position of the block's last sample on the ramp. The tree holds decibels, so
    // the normalised value is converted before comparing.
    EXPECT_NEAR (raw->load(), VolumeDbCurve::normalizedToDb (from + (to - from) * 511.0f / 1024.0f), 1.0e-4f);

    // Stopped and outside the playback path, the curve is ignored and the raw value plays.
    edit->getTransport()->playing = false;
    // Renders the same start position as before. If the curve were still followed, the block would
    // start at full level; instead it is flat at the raw value left by the previous block.
    const auto stopped = renderOutsidePlayback (0, 512);
    const float rawGain = std::pow (10.0f, raw->load() / 20.0f);
    EXPECT_TRUE (channelIs (stopped, 0, 0.5f * rawGain, 2.0e-6f));
}

TEST_F (GraphRuntimeTest, SendsToAnAuxBusReachIt)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    // Creating the family also gives the track its send to the new bus, which is why no addSend is
    // called here. It is done before the build so that the strip has a block of outputs for it.
    ASSERT_TRUE (edit->getAuxBuses().createFamily ("FX"));
    const auto buses = edit->getAuxBuses().getConcreteTracksForFamily (edit->getAuxBuses().getFamilies().front().id);
    ASSERT_EQ (buses.size(), 1u);
    const auto bus = buses.front();
    build();

    // Outside the playback path the send plays its raw value, which is set below directly.
    // A new send is silent (-144 dB): only the track's own output is heard.
    EXPECT_TRUE (channelIs (renderOutsidePlayback(), 0, 0.5f));
    EXPECT_EQ (manager().getMeteringStore()->getTrackSnapshot (bus->getId(), MeteringTapPoint::Pre).peak[0], 0.0f);

    // 0 dB means a gain of 1, so the bus receives the track's full 0.5 and the folder sums 0.5 +
    // 0.5 = 1.0. The value is set after the build because a build starts from the defaults.
    manager().getValueTreeManager()->setParameterValue (
        ParameterId::fromTrackId (track->getId(), NativeParameterKeys::sendVolume (bus->getId())), 0.0f);

    const auto block = renderOutsidePlayback();
    const auto busPre = manager().getMeteringStore()->getTrackSnapshot (bus->getId(), MeteringTapPoint::Pre);
    EXPECT_FLOAT_EQ (busPre.peak[0], 0.5f);
    EXPECT_FLOAT_EQ (busPre.peak[1], 0.5f);
    // The folder sums the track and the bus.
    EXPECT_TRUE (channelIs (block, 0, 1.0f, 2.0e-6f));
    EXPECT_TRUE (channelIs (block, 1, 1.0f, 2.0e-6f));
}

TEST_F (GraphRuntimeTest, FiveOneProjectDeliversSixChannelsFromTheMaster)
{
    // The master's width comes from the project format, so it is set before the build.
    edit->getEditState().setProjectOutputFormat (ChannelsFormat::FiveOne);
    auto track = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (*edit, TrackType::Audio, "Atmos", dir));
    track->setFormat (ChannelsFormat::FiveOne);
    // The channels carry 0.1, 0.2 and so on up to 0.6, so two swapped channels are noticed as well
    // as a missing one.
    addClip (*track, constantFile ("six", 6, [] (int channel) { return 0.1f * (float) (channel + 1); }));
    build();

    EXPECT_EQ (instance->getGraph()->getTotalNumOutputChannels(), 6);
    const auto block = renderPlayedBlock();
    ASSERT_EQ (block.getNumChannels(), 6);
    for (int channel = 0; channel < 6; ++channel)
        EXPECT_TRUE (channelIs (block, channel, 0.1f * (float) (channel + 1), 2.0e-6f)) << channel;
}

//==============================================================================
// Routing edge cases

TEST_F (GraphRuntimeTest, TrackWithoutLiveOutputFeedsItsParentFolder)
{
    auto folderTrack = edittest::addTrack (*edit, TrackType::Folder, "Sub", dir);
    auto track = addAudioTrack ("A", folderTrack, ChannelsFormat::Stereo, 0.5f);
    {
        auto deleted = std::make_shared<AuxTrack> ("Deleted");
        track->setOutput (deleted); // a reference that no longer locks
    }
    build();

    EXPECT_TRUE (channelIs (renderPlayedBlock(), 0, 0.5f));
    // The track falls back to its direct parent, not to the group folder above it. The signal then
    // passes through both folders at unchanged level, as the 0.5 at the output shows.
    EXPECT_EQ (connectionsByTrackId (manager()),
               (std::multiset<std::pair<juce::String, juce::String>> {{track->getId(), folderTrack->getId()},
                                                                      {folderTrack->getId(), dir->getId()}}));
}

TEST_F (GraphRuntimeTest, TrackWithNeitherOutputNorParentIsConnectedToNothing)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    // As a track at the top level would be: only group folders feed the master.
    track->setOutput ({});
    track->setParent (nullptr);
    build();

    auto* module = manager().getGraphModuleByTrackId (track->getId());
    ASSERT_NE (module, nullptr);
    for (const auto& connection : instance->getGraph()->getConnections())
        EXPECT_NE (connection.source.nodeID, module->getOutputNode()->nodeID);
    EXPECT_TRUE (channelIs (renderPlayedBlock(), 0, 0.0f, 0.0f));
    // The strip still runs although nothing reads its output: the post meter shows the clip at
    // full level while the master stays silent.
    EXPECT_FLOAT_EQ (manager().getMeteringStore()->getTrackSnapshot (track->getId(), MeteringTapPoint::Post).peak[0],
                     0.5f);
}

TEST_F (GraphRuntimeTest, IncrementalAddPlaysAtOnceAndAddingTwiceChangesNothing)
{
    // This track plays silence, so the 0.25 heard after the incremental add comes from the new
    // track alone.
    addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.0f);
    build();

    auto added = addAudioTrack ("B", dir, ChannelsFormat::Stereo, 0.25f);
    ASSERT_TRUE (instance->getRuntimeUpdater()->addTrack (added, true));
    EXPECT_TRUE (channelIs (renderPlayedBlock(), 1, 0.25f));

    const auto modules = manager().getModules().size();
    const auto connections = instance->getGraph()->getConnections().size();
    // Adding a track that already has a module reports success and leaves the graph as it was. The
    // counts are taken after the first add so that a second module or a doubled link shows. A null
    // track is refused with false.
    EXPECT_TRUE (instance->getRuntimeUpdater()->addTrack (added, true));
    EXPECT_EQ (manager().getModules().size(), modules);
    EXPECT_EQ (instance->getGraph()->getConnections().size(), connections);
    EXPECT_FALSE (instance->getRuntimeUpdater()->addTrack (nullptr, true));
}

TEST_F (GraphRuntimeTest, RoutingThatLoopsBackIsCutAndRendersFinitely)
{
    auto a = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    auto sub = edittest::addTrack (*edit, TrackType::Folder, "Sub", dir);
    auto aux = edittest::addTrack (*edit, TrackType::Aux, "Aux", dir);
    // Loaded from elsewhere: Sub outputs to A, A outputs to Sub, A sends to Aux, Aux sends to A.
    a->setOutput (sub);
    sub->setOutput (a);
    a->addSend (Send::create (aux, {}));
    aux->addSend (Send::create (a, {}));

    audiotest::LogCapture log;
    build();
    EXPECT_FALSE (log.linesContaining ("feedbackConnectionRefused").isEmpty());

    auto& graph = *instance->getGraph();
    // Asks of each module whether its output reaches its own input by any path, since isAnInputTo
    // follows links through other nodes. Modules without both nodes cannot be asked and are passed
    // over.
    for (const auto& module : manager().getModules())
        if (module->getInputNode() != nullptr && module->getOutputNode() != nullptr)
            EXPECT_FALSE (graph.isAnInputTo (*module->getOutputNode(), *module->getInputNode()))
                << module->getGraphNode()->name << " feeds itself";

    const auto block = renderPlayedBlock();
    for (int i = 0; i < block.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (block.getSample (0, i)));
}

//==============================================================================
// Rebuilds and the plug-in store

TEST_F (GraphRuntimeTest, FullRebuildKeepsThePluginProcessorAndListsTheConnectionsMade)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    ASSERT_TRUE (track->getPlugins().appendRestored (graphtest::makeInsert ("a1", test::getTestPluginBundle())));
    build();

    auto* processor = processorOf ("a1");
    ASSERT_NE (processor, nullptr);
    // Set on the processor after the build, because it does not exist before. The gain of 2 turns
    // the clip's 0.5 into 1.0 and doubles as a mark: a freshly created processor would not have
    // it.
    processor->getParameters()[0]->setValue (0.5f); // gain 2
    EXPECT_TRUE (channelIs (renderPlayedBlock(), 0, 1.0f));

    const auto firstConnections = connectionsByTrackId (manager());
    instance->getRuntimeUpdater()->rebuildFromEdit();

    EXPECT_EQ (processorOf ("a1"), processor);
    EXPECT_TRUE (channelIs (renderPlayedBlock(), 0, 1.0f)); // the new chain runs the same processor
    EXPECT_EQ (connectionsByTrackId (manager()), firstConnections);
    // The list describes the current build. If a rebuild appended to it, the single link from
    // track to folder would appear twice.
    EXPECT_EQ (manager().getDescription().connections.size(), 1u);
}

TEST_F (GraphRuntimeTest, AfterARebuildEveryStripReadsAndPlaysTheNewParameterTree)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    ASSERT_TRUE (edit->getAuxBuses().createFamily ("FX"));
    const auto bus = edit->getAuxBuses()
                         .getConcreteTracksForFamily (edit->getAuxBuses().getFamilies().front().id)
                         .front();
    build();

    const auto idOf = [] (const std::shared_ptr<Track>& t, const juce::String& key)
    { return ParameterId::fromTrackId (t->getId(), key); };
    const auto trackVolume = idOf (track, NativeParameterKeys::volume);
    const auto sendLevel = idOf (track, NativeParameterKeys::sendVolume (bus->getId()));
    const auto busVolume = idOf (bus, NativeParameterKeys::volume);
    const auto folderVolume = idOf (dir, NativeParameterKeys::volume);

    // Used after the rebuild as an address to compare with, and not read through again, since the
    // rebuild replaces the manager.
    auto* before = manager().getValueTreeManager();
    // Values far from the defaults, so the checks after the rebuild can tell a reset tree from one
    // that carried the old values over.
    before->setParameterValue (trackVolume, -20.0f);
    before->setParameterValue (sendLevel, -20.0f);
    instance->getRuntimeUpdater()->rebuildFromEdit();

    // A new tree at the defaults, and every strip's parameters point into it.
    auto* tree = manager().getValueTreeManager();
    ASSERT_NE (tree, before);
    EXPECT_EQ (tree->getRawParameterValue (trackVolume)->load(), 0.0f);
    EXPECT_EQ (tree->getRawParameterValue (sendLevel)->load(), -144.0f);

    for (const auto& t : std::vector<std::shared_ptr<Track>> {track, bus, dir})
    {
        auto* strip = manager().getGraphModuleByTrackId (t->getId())->getVolumeNode();
        ASSERT_NE (strip, nullptr);
        juce::StringArray keys;
        // The strip hands out its parameters with their keys, and the callback compares each
        // pointer with the new tree's entry for the same track and key. The keys are also gathered
        // in order, because the string array comparison below is sensitive to order: volume, pan,
        // width, then the sends in layout order.
        strip->forEachBoundParameter (
            [&] (VolumeNode::BoundParameter& p, const juce::String& key)
            {
                keys.add (key);
                EXPECT_NE (p.rawValue, nullptr) << t->getName() << " " << key;
                EXPECT_EQ (p.rawValue, tree->getRawParameterValue (idOf (t, key))) << t->getName() << " " << key;
            });

        juce::StringArray expectedKeys {NativeParameterKeys::volume, NativeParameterKeys::pan, NativeParameterKeys::width};
        // An entry with an empty id has no destination and so no level key to expect.
        for (const auto& send : strip->getRoutingLayout().sends)
            if (send.destinationTrackId.isNotEmpty())
                expectedKeys.add (NativeParameterKeys::sendVolume (send.destinationTrackId));
        EXPECT_EQ (keys, expectedKeys) << t->getName();
    }

    // What is set through the new tree is what plays: the track at -6 dB, its send at 0 dB
    // into the bus at -12 dB, both summed by the folder at -3 dB.
    tree->setParameterValue (trackVolume, -6.0f);
    tree->setParameterValue (sendLevel, 0.0f);
    tree->setParameterValue (busVolume, -12.0f);
    tree->setParameterValue (folderVolume, -3.0f);
    const auto gain = [] (float db) { return std::pow (10.0f, db / 20.0f); };
    // The send is taken after the track's fader, so the track's -6 dB counts in both paths. The
    // direct path gives 0.5 * 0.501 = 0.251, the bus path 0.251 * 0.251 = 0.063. Their sum of
    // 0.314 times the folder's 0.708 gives about 0.222.
    const float expected = gain (-3.0f) * (0.5f * gain (-6.0f) + 0.5f * gain (-6.0f) * gain (-12.0f));

    const auto block = renderOutsidePlayback();
    ASSERT_EQ (block.getNumChannels(), 2);
    EXPECT_TRUE (channelIs (block, 0, expected, 2.0e-6f));
    EXPECT_TRUE (channelIs (block, 1, expected, 2.0e-6f));
}

// A rebuild of an unchanged edit keeps the parameter tree, back at the defaults, and binds
// the new strips to it; after a track is deleted the tree is made anew, and the replaced one
// stays readable (the previous strips may still render) until the new build has rendered.
TEST_F (GraphRuntimeTest, ARebuildKeepsAnUnchangedTreeAtTheDefaultsAndRetiresAReplacedOne)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    auto other = addAudioTrack ("B", dir, ChannelsFormat::Stereo, 0.0f);
    build();

    const auto volume = ParameterId::fromTrackId (track->getId(), NativeParameterKeys::volume);
    auto* raw = manager().getValueTreeManager()->getRawParameterValue (volume);
    ASSERT_NE (raw, nullptr);
    manager().getValueTreeManager()->setParameterValue (volume, -20.0f);

    instance->getRuntimeUpdater()->rebuildFromEdit();
    auto* tree = manager().getValueTreeManager();
    // The same address means the strips built before and after the rebuild read the same storage.
    // The value at that address is back at 0 dB even though -20 was set just before.
    EXPECT_EQ (tree->getRawParameterValue (volume), raw);
    EXPECT_EQ (raw->load(), 0.0f);
    EXPECT_EQ (tree->getParameterValue (volume), 0.0f);
    int bound = 0;
    manager().getGraphModuleByTrackId (track->getId())->getVolumeNode()->forEachBoundParameter (
        [&] (VolumeNode::BoundParameter& p, const juce::String& key)
        {
            EXPECT_EQ (p.rawValue, tree->getRawParameterValue (ParameterId::fromTrackId (track->getId(), key))) << key;
            // Counts the strip's parameters that read this one address. It must be one: the
            // volume, and neither pan nor width.
            bound += p.rawValue == raw ? 1 : 0;
        });
    EXPECT_EQ (bound, 1);
    auto block = renderPlayedBlock();
    EXPECT_TRUE (channelIs (block, 0, 0.5f));
    EXPECT_TRUE (channelIs (block, 1, 0.5f));
    // Empties the queue of what the first rebuild retired, now that the new build has rendered.
    // Anything pending later then comes from the second rebuild.
    manager().getRetirementQueue().collect();

    DeleteTracksRequest request;
    request.trackIds = {other->getId()};
    ASSERT_FALSE (edit->getTrackLifecycleService().deleteTracks (request).empty());
    // Marks the old tree. After the rebuild the old address must still read -20 dB while the new
    // tree's entry reads the default 0 dB, which shows that they are separate storage and that the
    // old one is still alive.
    tree->setParameterValue (volume, -20.0f);
    instance->getRuntimeUpdater()->rebuildFromEdit();

    auto* made = manager().getValueTreeManager()->getRawParameterValue (volume);
    ASSERT_NE (made, nullptr);
    EXPECT_NE (made, raw);
    EXPECT_EQ (made->load(), 0.0f);
    EXPECT_NEAR (raw->load(), -20.0f, 1.0e-4f) << "retired, not freed";
    // No block has been rendered since the rebuild, so the old build could still be in use and its
    // tree has to wait in the queue.
    EXPECT_GT (manager().getRetirementQueue().getPendingCount(), 0);

    block = renderPlayedBlock();
    EXPECT_TRUE (channelIs (block, 0, 0.5f));
    EXPECT_TRUE (channelIs (block, 1, 0.5f));
    manager().getRetirementQueue().collect();
    // Once the new build has rendered, the collection frees the old tree. The raw pointer taken
    // from it must not be read from here on.
    EXPECT_EQ (manager().getRetirementQueue().getPendingCount(), 0);
}

// A strip's parameters are found by track and key at every build: whatever changed the
// tracks and sends in between, each strip follows its own track's lanes (each lane here holds
// a value no other parameter holds) and reads its own entries of the new tree.
TEST_F (GraphRuntimeTest, AfterEachKindOfChangeEveryStripFollowsItsOwnTracksParameters)
{
    auto a = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    auto b = addAudioTrack ("B", dir, ChannelsFormat::Mono, 0.5f);
    auto c = addAudioTrack ("C", dir, ChannelsFormat::Stereo, 0.5f);
    auto& buses = edit->getAuxBuses();
    ASSERT_TRUE (buses.createFamily ("FX"));
    ASSERT_TRUE (buses.createFamily ("VERB"));
    build();

    auto& store = edit->getParameterStore();
    auto& automation = edit->getAutomationManager();
    const auto isLevel = [] (const juce::String& key)
    { return key == NativeParameterKeys::volume || NativeParameterKeys::isSendVolume (key); };

    // Gives every native parameter of every track a lane at its own value, other than the
    // last pass's; returns the plain value each should follow, by id text.
    int pass = 0;
    // Pass and position together give each parameter its value: pass 1 hands out 0.250, 0.253,
    // 0.256 and so on, and pass 2 starts at 0.300. No two parameters share a value within a pass,
    // so a strip that follows a neighbour's lane fails the comparison.
    const auto writeDistinctLanes = [&]
    {
        std::map<juce::String, float> expected;
        int next = 0;
        ++pass;
        for (const auto& track : edit->getTracks())
        {
            for (const auto& definition : store.getTrackParameters (track->getId()))
            {
                if (definition.key == NativeParameterKeys::mute)
                    continue;
                const auto id = ParameterId::fromTrackId (track->getId(), definition.key);
                const float normalised = 0.2f + 0.05f * (float) pass + 0.003f * (float) next++;
                EXPECT_TRUE (automation.restoreCommittedPoints (id, {{0, normalised}})) << id.toString();
                // The expected number is the plain value the strip works with. Levels go through
                // the volume curve to decibels and are clamped to the parameter's range; pan and
                // width are mapped by their own range.
                expected[id.toString()] =
                    isLevel (definition.key)
                        ? juce::jlimit (definition.range.start, definition.range.end,
                                        VolumeDbCurve::normalizedToDb (normalised))
                        : definition.range.convertFrom0to1 (normalised);
            }
        }
        return expected;
    };

    // unlisted: a track the tree's list does not hold, whose raw values are not looked at.
    const auto expectEveryStripBoundToItsOwnTrack = [&] (const char* change, const Track* unlisted)
    {
        // The lanes are written before the block is rendered, because the render turns them into
        // the curves read below.
        const auto expected = writeDistinctLanes();
        renderPlayedBlock(); // publishes the block's curves

        auto* tree = manager().getValueTreeManager();
        size_t checked = 0;
        for (const auto& track : edit->getTracks())
        {
            auto* module = manager().getGraphModuleByTrackId (track->getId());
            auto* strip = module != nullptr ? module->getVolumeNode() : nullptr;
            ASSERT_NE (strip, nullptr) << change << ": " << track->getName();

            // A failing ASSERT inside this callback returns from the callback alone, so the walk
            // goes on with the strip's next parameter.
            strip->forEachBoundParameter (
                [&] (VolumeNode::BoundParameter& parameter, const juce::String& key)
                {
                    const auto id = ParameterId::fromTrackId (track->getId(), key);
                    const auto where = juce::String (change) + ": " + track->getName() + " " + key;
                    if (! store.findTrackParameter (track->getId(), key).has_value()) // a mono track's width
                    {
                        EXPECT_EQ (parameter.handle, nullptr) << where;
                        return;
                    }
                    ASSERT_NE (parameter.handle, nullptr) << where;
                    const auto curve = parameter.handle->getCurve();
                    ASSERT_NE (curve, nullptr) << where;
                    // A lane with a single point has the same value everywhere, so it arrives as a
                    // constant curve and the whole comparison rests on constantValue.
                    EXPECT_EQ (curve->kind, 0) << where;
                    ASSERT_EQ (expected.count (id.toString()), 1u) << where;
                    EXPECT_FLOAT_EQ (curve->constantValue, expected.at (id.toString())) << where;
                    if (track.get() != unlisted)
                        EXPECT_EQ (parameter.rawValue, tree->getRawParameterValue (id)) << where;
                    ++checked;
                });
        }
        // The callback can only judge parameters that a strip reports. Comparing the count with
        // the number of lanes written also catches a parameter that no strip is bound to.
        EXPECT_EQ (checked, expected.size()) << change;
    };

    const auto rebuild = [&] { instance->getRuntimeUpdater()->rebuildFromEdit(); };
    struct Change
    {
        const char* name;
        std::function<void()> apply;
    };
    // The changes build on one another: each is applied to the edit as the previous one left it.
    // The first one changes nothing and checks a plain rebuild.
    const std::vector<Change> changes {
        {"nothing", [] {}},
        {"tracks reordered",
         [&] { edit->getTrackLifecycleService().reorderTracksInContainingFolder ({c->getId()}, dir->getId(), 0); }},
        {"the first family's sends removed", [&] { ASSERT_TRUE (buses.deleteFamily (buses.getFamilies().front().id)); }},
        {"a track deleted",
         [&]
         {
             DeleteTracksRequest request;
             request.trackIds = {b->getId()};
             ASSERT_EQ (edit->getTrackLifecycleService().deleteTracks (request).size(), 1u);
         }},
        {"a family added", [&] { ASSERT_TRUE (buses.createFamily ("DLY")); }},
    };
    for (const auto& change : changes)
    {
        change.apply();
        rebuild();
        expectEveryStripBoundToItsOwnTrack (change.name, nullptr);
    }

    // A track added to the running graph is not in the tree's list until the next rebuild:
    // its curves are found all the same.
    auto added = addAudioTrack ("D", dir, ChannelsFormat::Stereo, 0.5f);
    // Takes the incremental path instead of a rebuild. The track's handles must lead to its
    // curves, while the comparison of raw values with the tree is skipped for this one track.
    ASSERT_TRUE (instance->getRuntimeUpdater()->addTrack (added, true));
    expectEveryStripBoundToItsOwnTrack ("a track added without a rebuild", added.get());
}

// A rebuild keeps the nodes of the tracks it finds unchanged and makes the others anew. After
// each kind of change, the rebuilt graph plays exactly what a graph built afresh from the
// same edit plays, sample for sample on every channel, with every level and send audible
// (each lane at a value of its own, the insert's gain at 2 in both graphs).
TEST_F (GraphRuntimeTest, AfterEachKindOfChangeARebuildPlaysAsAFreshBuild)
{
    auto a = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    auto b = addAudioTrack ("B", dir, ChannelsFormat::Mono, 0.25f);
    auto c = addAudioTrack ("C", dir, ChannelsFormat::Stereo, 0.125f);
    auto& buses = edit->getAuxBuses();
    ASSERT_TRUE (buses.createFamily ("FX"));
    build();

    // Every native parameter but mute follows a lane at a level of its own, other than the
    // last pass's.
    int pass = 0;
    // Pass 1 writes 0.520, 0.523 and so on, pass 2 starts at 0.540. The high base value keeps the
    // levels audible, and a graph that kept a curve from the pass before would play something
    // different.
    const auto writeLanes = [&]
    {
        auto& automation = edit->getAutomationManager();
        int next = 0;
        ++pass;
        for (const auto& track : edit->getTracks())
            for (const auto& definition : edit->getParameterStore().getTrackParameters (track->getId()))
                if (definition.key != NativeParameterKeys::mute)
                    EXPECT_TRUE (automation.restoreCommittedPoints (
                        ParameterId::fromTrackId (track->getId(), definition.key), {{0, 0.5f + 0.02f * (float) pass + 0.003f * (float) next++}}));
    };
    // The inserts come and go with the changes, so an id without a running instance is passed
    // over. Each graph has its own processors, which is why the gain is set in both.
    const auto setInsertGains = [] (GraphManager& graphManager)
    {
        for (const auto* id : {"e1", "f2"})
            if (auto* runtime = graphManager.getPluginRuntimeInstanceStore()->get (id))
                runtime->processor->getParameters()[0]->setValue (0.5f); // gain 2
    };
    // Renders one block as playback does. The automation for the block has to be prepared before
    // processBlock, since the strips read the curves published there. The scope object marks this
    // thread's work as playback until the function returns.
    const auto render = [] (GraphInstance& graph, int64_t start)
    {
        const PlaybackRenderScope playback (start);
        juce::AudioBuffer<float> buffer (graph.getGraphManager()->getOutputChannelCount(), 512);
        buffer.clear();
        juce::MidiBuffer midi;
        graph.prepareAutomationForBlock (start, 512);
        graph.processBlock (buffer, midi);
        return buffer;
    };
    // Returned as an untyped address because it serves as an identity: it tells whether a rebuild
    // kept the strip and is never read through.
    const auto stripOf = [&] (const std::shared_ptr<Track>& track) -> const void*
    {
        const auto* module = manager().getGraphModuleByTrackId (track->getId());
        return module != nullptr ? module->getVolumeNode() : nullptr;
    };

    struct Change
    {
        const char* name;
        std::function<void()> apply;
        bool keepsTheStripOfC; ///< whether the parameter tree, and with it C's strip, is kept
    };
    juce::String removedId;
    const std::vector<Change> changes {
        {"nothing", [] {}, true},
        {"tracks reordered",
         [&] { edit->getTrackLifecycleService().reorderTracksInContainingFolder ({c->getId()}, dir->getId(), 0); },
         false},
        {"an insert added",
         [&]
         { ASSERT_TRUE (a->getPlugins().appendRestored (graphtest::makeInsert ("e1", test::getTestPluginBundle()))); },
         true},
        {"an insert replaced",
         [&]
         {
             ASSERT_TRUE (a->getPlugins().remove ("e1"));
             ASSERT_TRUE (a->getPlugins().appendRestored (graphtest::makeInsert ("f2", test::getTestPluginBundle())));
         },
         true},
        {"a family of sends added", [&] { ASSERT_TRUE (buses.createFamily ("VERB")); }, false},
        {"a send removed",
         [&]
         {
             const auto bus = buses.getConcreteTracksForFamily (buses.getFamilies().front().id).front();
             ASSERT_TRUE (a->removeSendsToDestinationTrackIds ({bus->getId()}));
         },
         true},
        {"a track removed",
         [&]
         {
             // The id is noted before the track goes, and the lookup is checked after this change
             // and the next. The B added again must therefore have an id of its own.
             removedId = b->getId();
             DeleteTracksRequest request;
             request.trackIds = {b->getId()};
             ASSERT_EQ (edit->getTrackLifecycleService().deleteTracks (request).size(), 1u);
         },
         false},
        // The tree is kept, with the new track's parameters in a tree beside it.
        {"a track added again", [&] { b = addAudioTrack ("B", dir, ChannelsFormat::Mono, 0.25f); }, true},
    };

    for (const auto& change : changes)
    {
        // Taken before the change is applied, as it stands for the strip of the previous build.
        const auto* untouched = stripOf (c);
        change.apply();
        instance->getRuntimeUpdater()->rebuildFromEdit();
        instance->refreshAutomationRtHandles();
        writeLanes();
        setInsertGains (manager());

        // A second graph over the same edit, built after the lanes are written. It has no earlier
        // build to reuse nodes from, which makes it the reference for what the rebuilt graph
        // should play.
        GraphInstance fresh (edit, edit->getTransport());
        fresh.build();
        setInsertGains (*fresh.getGraphManager());

        // The first two blocks follow one another. The third jumps ahead to 92 * 512 = 47104, so
        // both graphs also have to agree after a change of position.
        for (const int64_t start : {0, 512, 47104})
        {
            const auto rebuilt = render (*instance, start);
            const auto expected = render (fresh, start);
            ASSERT_EQ (rebuilt.getNumChannels(), expected.getNumChannels()) << change.name;
            // Two silent buffers would also be equal, so the reference must have some signal
            // before the samples are compared.
            ASSERT_GT (expected.getMagnitude (0, 0, 512), 0.0f) << change.name;
            // The comparison is exact, without a tolerance. A difference in the last bit counts,
            // for instance when the inputs of a folder are summed in another order.
            for (int channel = 0; channel < expected.getNumChannels(); ++channel)
                for (int i = 0; i < expected.getNumSamples(); ++i)
                    ASSERT_EQ (rebuilt.getSample (channel, i), expected.getSample (channel, i))
                        << change.name << ": block at " << start << ", channel " << channel << ", sample " << i;
        }
        // The reference graph is shut down within each pass, so the next change is made to the
        // edit with just the fixture's graph running.
        fresh.shutdown();

        // Holds in both directions: a strip that was needlessly made anew fails the check, and so
        // does one that was kept across a replaced tree.
        EXPECT_EQ (stripOf (c) == untouched, change.keepsTheStripOfC) << change.name;
        // The track lookup, kept from build to build, names this build's modules only.
        for (const auto& module : manager().getModules())
            EXPECT_EQ (manager().getGraphModuleByTrackId (module->getGraphNode()->id), module.get()) << change.name;
        if (removedId.isNotEmpty())
            EXPECT_EQ (manager().getGraphModuleByTrackId (removedId), nullptr) << change.name;
        manager().getRetirementQueue().collect();
    }
}

TEST_F (GraphRuntimeTest, ShutdownAfterRebuildsLeavesNoParameterTreeThread)
{
    addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    build();
    for (int i = 0; i < 3; ++i)
        instance->getRuntimeUpdater()->rebuildFromEdit();
    // The worker names itself once it runs, which a busy machine may delay.
    EXPECT_TRUE (test::waitWithoutMessages ([] { return test::hasThreadNamed (ParameterTreeWorker::threadName); }));

    instance->shutdown();
    // Asked at once, without waiting, so the thread must have ended by the time shutdown returns.
    // The wait above makes sure there was a thread to end; without it the test could pass before
    // the worker had started.
    EXPECT_FALSE (test::hasThreadNamed (ParameterTreeWorker::threadName));
}

TEST_F (GraphRuntimeTest, FailedPluginLeavesItsSlotEmptyAndTheRestOfTheChainPlays)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    // A path in the real plug-in folder with no bundle behind it, so looking up the plug-in fails
    // rather than loading it. It comes first in the chain to show that a later insert still gets
    // its signal.
    const auto bogus = test::getTestPluginFolder().getChildFile ("Missing.vst3");
    ASSERT_TRUE (track->getPlugins().appendRestored (graphtest::makeInsert ("b0", bogus)));
    ASSERT_TRUE (track->getPlugins().appendRestored (graphtest::makeInsert ("a2", test::getTestPluginBundle())));

    audiotest::LogCapture log;
    build();

    EXPECT_EQ (processorOf ("b0"), nullptr);
    const auto failures = log.linesContaining ("Unable to resolve plugin description");
    // A single line: the failure is reported once per build and names the insert by its instance
    // id.
    ASSERT_EQ (failures.size(), 1);
    EXPECT_TRUE (failures[0].contains ("instanceId=b0"));
    EXPECT_EQ (log.linesContaining ("[TrackPlugins] A | id=" + track->getId() +
                                    " | plugins=[Missing {instanceId=b0, "
                                    "catalogEntryId=VST3:" +
                                    bogus.getFullPathName() + "}, BrindlemoorTestPlugin")
                   .size(),
               1);

    processorOf ("a2")->getParameters()[0]->setValue (0.5f); // gain 2
    // 0.5 * 2 = 1.0 on both channels, so the empty slot passes the signal on and the second insert
    // works on it.
    EXPECT_TRUE (channelIs (renderPlayedBlock(), 0, 1.0f));
    EXPECT_TRUE (channelIs (renderPlayedBlock(), 1, 1.0f));
}

// An insert made mono (say, before the track became stereo) is checked against the
// track as it is now: a mono-only plug-in would lose the right channel, so its slot stays
// empty and the track plays unchanged.
TEST_F (GraphRuntimeTest, AnInsertNarrowerThanTheTrackNowLeavesItsSlotEmptyAndTheTrackPlays)
{
    const juce::File zamComp ("/usr/lib/vst3/ZamComp.vst3");
    if (! zamComp.exists())
        GTEST_SKIP() << "zam-plugins is not installed";

    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    ASSERT_TRUE (track->getPlugins().appendRestored (
        graphtest::makeInsert ("c1", zamComp, ChannelsFormat::Mono, ChannelsFormat::Mono)));

    audiotest::LogCapture log;
    // Set up before the build so that messages written while the plug-in is being created are
    // caught too.
    graphtest::CerrCapture cerr;
    build();

    const juce::String message = "Plug-in does not support this track's channel format: ZamComp (Stereo)";
    const auto* module = manager().getGraphModuleByTrackId (track->getId());
    ASSERT_NE (module, nullptr);
    // The module keeps the message as its one insert error, and the same text goes to the log
    // once. The slot is left empty, but the reason can still be read from the module.
    EXPECT_EQ (module->getInsertErrors(), juce::StringArray (message));
    EXPECT_EQ (log.linesContaining (message).size(), 1);

    // Four blocks in a row, starting at 0, 512, 1024 and 1536, show that the signal passes
    // unchanged beyond the first block as well.
    for (int block = 0; block < 4; ++block)
    {
        const auto output = renderPlayedBlock (block * 512);
        EXPECT_TRUE (channelIs (output, 0, 0.5f));
        EXPECT_TRUE (channelIs (output, 1, 0.5f));
    }
    EXPECT_EQ (graphtest::pluginAssertions (cerr.text()), "");
}

// zam-plugins (built with DPF) complain on standard error when the host lets go of a
// plug-in's component while it still holds the component's audio processor or connection
// point. A session's inserts come and go, and the store destroys them all at shutdown.
TEST_F (GraphRuntimeTest, ZamInsertsLeaveStandardErrorEmptyThroughRemovalTrackDeletionAndShutdown)
{
    const juce::File zamComp ("/usr/lib/vst3/ZamComp.vst3");
    const juce::File zamCompX2 ("/usr/lib/vst3/ZamCompX2.vst3");
    if (! zamComp.exists() || ! zamCompX2.exists())
        GTEST_SKIP() << "zam-plugins is not installed";

    audiotest::LogCapture log; // the log is not standard error here
    // Must be running before the first plug-in is created and is read after the instance is
    // destroyed, so it covers the inserts' whole life.
    platform::StandardErrorCapture terminal;
    auto a = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    auto b = addAudioTrack ("B", dir, ChannelsFormat::Stereo, 0.5f);
    ASSERT_TRUE (a->getPlugins().appendRestored (graphtest::makeInsert ("a1", zamCompX2)));
    ASSERT_TRUE (a->getPlugins().appendRestored (graphtest::makeInsert ("a2", zamComp))); // as "+" adds it
    ASSERT_TRUE (b->getPlugins().appendRestored (graphtest::makeInsert ("b1", zamCompX2)));
    build();
    ASSERT_NE (processorOf ("a1"), nullptr);
    ASSERT_EQ (processorOf ("a2"), nullptr) << "a mono compressor on a stereo track is left out";
    renderPlayedBlock();

    ASSERT_TRUE (a->getPlugins().remove ("a1"));
    // Removing the insert changes the edit alone. The rebuild takes it out of the graph, and the
    // block rendered next lets the new build take over from the old one.
    instance->getRuntimeUpdater()->rebuildFromEdit();
    renderPlayedBlock();

    DeleteTracksRequest request;
    request.trackIds = {b->getId()};
    ASSERT_EQ (edit->getTrackLifecycleService().deleteTracks (request).size(), 1u);
    instance->getRuntimeUpdater()->rebuildFromEdit();
    renderPlayedBlock();

    instance->shutdown();
    // Destroys the instance here instead of in the fixture's teardown, so that messages from its
    // destruction still fall within the capture.
    instance.reset();
    EXPECT_EQ (terminal.finish(), "");
}

TEST_F (GraphRuntimeTest, AdHocProcessorsAreRetiredNotDestroyedWhileRendering)
{
    addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    build();

    PluginRuntimeFactory factory;
    auto created = factory.createProcessor (graphtest::makeInsert ("x", test::getTestPluginBundle()), 48000.0, 512);
    ASSERT_NE (created.processor, nullptr);
    // Ownership moves to the manager, which from then on finds the processor under the given id
    // like that of an insert.
    manager().registerAdHocProcessor ("offline", std::move (created.processor));
    ASSERT_NE (processorOf ("offline"), nullptr);

    manager().unregisterAdHocProcessor ("offline");
    // The id stops resolving at once, but the processor itself goes to the retirement queue,
    // because a render call could still be using it.
    EXPECT_EQ (processorOf ("offline"), nullptr);
    // No render call in progress and the current build rendered: freed at once.
    renderPlayedBlock();
    manager().getRetirementQueue().collect();
    EXPECT_EQ (manager().getRetirementQueue().getPendingCount(), 0);
}

//==============================================================================
// Automation preparation

TEST_F (GraphRuntimeTest, AutomationPreparationIgnoresInvalidBlocks)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    build();
    edit->getTransport()->playing = true;

    const auto* module = manager().getGraphModuleByTrackId (track->getId());
    ASSERT_NE (module, nullptr);
    ASSERT_FALSE (module->getRtHandles().empty());
    const auto& volumeHandle = module->getRtHandles().front();

    // A negative start or an empty block must return before any curve is published. The handle
    // still has none after both calls, and the valid block that follows shows that the same handle
    // does get one.
    instance->prepareAutomationForBlock (-1, 512);
    instance->prepareAutomationForBlock (0, 0);
    EXPECT_EQ (volumeHandle->getCurve(), nullptr);

    instance->prepareAutomationForBlock (0, 512);
    EXPECT_NE (volumeHandle->getCurve(), nullptr);
}

// Counts the blocks it is called for and remembers the last one. The instance owns the hook, so
// the test reads it through a plain pointer kept from before the move.
struct CountingHook final : IPluginAutomationBlockHook
{
    std::atomic<int> calls {0};
    int64_t lastStart = -1;
    int lastCount = 0;

    void applyForBlock (int64_t start, int count) override
    {
        ++calls;
        lastStart = start;
        lastCount = count;
    }
};

// Returns the running number of drains instead of real commands, so the text recorded by the
// runtime shows which drain its commands came from.
struct FakeQueue
{
    int drained = 0;
    int drain() { return ++drained; }
    void handBack (int&) {}
};

// Writes its calls into one list, so a single comparison checks the order as well as the
// arguments.
struct FakeRuntime
{
    std::vector<std::string> calls;
    void applyPendingCommands (int drained) { calls.push_back ("commands " + std::to_string (drained)); }
    void applyPluginAutomationForBlock (int64_t start, int count)
    {
        calls.push_back ("block " + std::to_string (start) + " " + std::to_string (count));
    }
};

TEST_F (GraphRuntimeTest, PluginAutomationRunsAfterTheCurvesAndIsSkippedWhileTheStoreChanges)
{
    build();

    FakeQueue queue;
    FakeRuntime runtime;
    instance->setPluginAutomationRuntime (&runtime, &queue);
    instance->prepareAutomationForBlock (1024, 256);
    // Pending commands are applied before the block's automation, so a change just made already
    // counts for this block.
    EXPECT_EQ (runtime.calls, (std::vector<std::string> {"commands 1", "block 1024 256"}));

    auto hook = std::make_unique<CountingHook>();
    auto* counting = hook.get();
    instance->setPluginAutomationBlockHook (std::move (hook));
    {
        // While the store is being changed the plug-in step is left out, not postponed: after the
        // scope ends, the next block brings the count to one, not two.
        const PluginStoreAccessGate::ScopedWrite storeChange (manager().getPluginStoreAccessGate());
        instance->prepareAutomationForBlock (0, 512);
        EXPECT_EQ (counting->calls, 0);
    }
    // The hook has taken the runtime's place, so this block goes to the hook and does not drain
    // the queue. The count of one drain at the end depends on that.
    instance->prepareAutomationForBlock (512, 512);
    EXPECT_EQ (counting->calls, 1);
    EXPECT_EQ (counting->lastStart, 512);

    // Clears the plug-in step altogether. The counting pointer is not used after this, as the
    // instance may have let go of the hook.
    instance->setPluginAutomationRuntime (nullptr, nullptr);
    instance->prepareAutomationForBlock (1024, 512);
    EXPECT_EQ (queue.drained, 1);
}

//==============================================================================
// Shutdown

TEST_F (GraphRuntimeTest, ShutdownRefusesRenderingAndClearsTheStore)
{
    auto track = addAudioTrack ("A", dir, ChannelsFormat::Stereo, 0.5f);
    ASSERT_TRUE (track->getPlugins().appendRestored (graphtest::makeInsert ("a1", test::getTestPluginBundle())));
    build();
    auto* recordSession = instance->getRecordSession();
    // One audio track gives one track node in the record session. The pointer belongs to the
    // running instance and must not be used after the shutdown below, where the getter returns
    // null.
    EXPECT_EQ (recordSession->getTrackNodes().size(), 1u);

    instance->shutdown();
    EXPECT_EQ (instance->getGraphManager(), nullptr);
    EXPECT_EQ (instance->getRecordSession(), nullptr);
    EXPECT_TRUE (instance->getRenderEpoch()->isClosed());

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    // A sample that is not zero, so the check at the end can tell a buffer that was cleared from
    // one that was merely left alone.
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    // Both calls come after the manager is gone. They have to find the render epoch closed and
    // return without touching the graph, and processBlock still has to hand back silence.
    instance->prepareAutomationForBlock (0, 512);
    instance->processBlock (buffer, midi);
    EXPECT_TRUE (channelIs (buffer, 0, 0.0f, 0.0f));
}

} // namespace
