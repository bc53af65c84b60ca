/*
 * Tests tracks and their parts without a whole edit around them. A Track keeps a cache of five
 * states (arm, input monitoring, solo, solo safe, mute). bindState ties it to a node in an
 * EditState, after which writes to the node flow into the cache through a listener, while the
 * track's own state setters touch the cache alone; detachState ends that link. The other tests
 * cover what a track holds or points to: weak sends and output, the plugin list with its instance
 * ids, the track kinds, and a name allocator fed from tracks.
 */
#include "Model/Track.h"
#include "Model/AudioTrack.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxTrack.h"
#include "Model/EditState.h"
#include "Model/FolderTrack.h"
#include "Model/GroupFolder.h"
#include "Model/RecordTrack.h"
#include "Model/Send.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackNameAllocator.h"
#include "Model/TrackPluginList.h"
#include "Model/TrackRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Looks the node up by the track's id in the state, not through the track, so it can also check
// the node the track reports.
juce::ValueTree nodeOf (const Track& track, EditState& state)
{
    return state.getTrackState (track.getId());
}

// Reads the track's cache, which can differ from the node. The ints match what EditState takes and
// returns: solo 1 is Soloed and 2 is SoloSafe, mute 2 is MutedByUser.
void expectCachedStates (const Track& track, int arm, int monitoring, int solo, bool soloSafe, int mute)
{
    EXPECT_EQ ((int) track.getArmState(), arm);
    EXPECT_EQ ((int) track.getInputMonitoringState(), monitoring);
    EXPECT_EQ ((int) track.getSoloState(), solo);
    EXPECT_EQ (track.isSoloSafeEnabled(), soloSafe);
    EXPECT_EQ ((int) track.getMuteState(), mute);
}

std::vector<juce::String> destinationIdsOf (const Track& track)
{
    std::vector<juce::String> ids;
    for (const auto& send : track.getSends())
    {
        const auto destination = send->getDestination().lock();
        ids.push_back (destination != nullptr ? destination->getId() : juce::String ("<gone>"));
    }
    return ids;
}

PluginCatalogEntry entry (const juce::String& name)
{
    return {"VST3:/plugins/" + name + ".vst3", name, "Maker", "/plugins/" + name + ".vst3", PluginFileFormat::VST3};
}

std::vector<juce::String> namesOf (const TrackPluginList& list)
{
    std::vector<juce::String> names;
    for (const auto& instance : list.getInstances())
        names.push_back (instance.getEntry().name);
    return names;
}

using Names = std::vector<juce::String>;
} // namespace

//==============================================================================
TEST (Track, NewTrackHasItsDefaults)
{
    Track track ("Dialog");

    EXPECT_EQ (track.getName(), "Dialog");
    EXPECT_EQ (track.getType(), TrackType::Unknown);
    EXPECT_FALSE (track.isAudioTrack());
    EXPECT_EQ (track.getFormat(), ChannelsFormat::Stereo);
    EXPECT_EQ (track.getHeight(), 80.0f);
    EXPECT_EQ (track.getColour().getARGB(), 0xffd7a256u);
    EXPECT_FALSE (track.getCustomColour().has_value());
    EXPECT_TRUE (track.getSends().empty());
    EXPECT_TRUE (track.getPlugins().isEmpty());
    EXPECT_EQ (track.getParent(), nullptr);
    EXPECT_TRUE (track.getOutput().expired());
    EXPECT_EQ (track.getEditState(), nullptr);
    EXPECT_FALSE (track.getStateNode().isValid());
    expectCachedStates (track, 0, 0, 0, false, 0);

    // A new id has the 36 characters of a hyphenated UUID, 32 hex digits and 4 hyphens. It does
    // not depend on the name: a second Dialog gets another id.
    EXPECT_EQ (track.getId().length(), 36);
    EXPECT_NE (track.getId(), Track ("Dialog").getId());
}

TEST (Track, HeightIsAtLeastTwentyPixels)
{
    // Heights are kept within 20 to 100000. NaN compares false with every number, so a clamp
    // asking just whether the height is below 20 would store it; it has to end at 20 as well. The
    // infinities go to the end on their side.
    const struct
    {
        float given;
        float stored;
    } cases[] = {
        {0.0f, 20.0f},
        {-5.0f, 20.0f},
        {12.0f, 20.0f},
        {std::numeric_limits<float>::quiet_NaN(), 20.0f},
        {-std::numeric_limits<float>::infinity(), 20.0f},
        {20.0f, 20.0f},
        {120.5f, 120.5f},
        {100000.0f, 100000.0f},
        {100000.5f, 100000.0f}, // a damaged project's height is capped
        {3.0e9f, 100000.0f},
        {std::numeric_limits<float>::infinity(), 100000.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        Track track ("T");
        track.setHeight (c.given);
        EXPECT_EQ (track.getHeight(), c.stored);
    }
}

TEST (Track, SetIdForImportOnlyBeforeBindingAndNeverEmpty)
{
    Track track ("T");
    const auto original = track.getId();

    EXPECT_FALSE (track.setIdForImport ({}));
    EXPECT_EQ (track.getId(), original);

    EXPECT_TRUE (track.setIdForImport ("0123-abcd"));
    EXPECT_EQ (track.getId(), "0123-abcd");

    EditState state;
    // The state node is found by the track's id, so changing the id of a bound track would part it
    // from its node. The call answers with false and keeps the old id.
    track.bindState (state);
    EXPECT_FALSE (track.setIdForImport ("4567-ef01"));
    EXPECT_EQ (track.getId(), "0123-abcd");

    // Once detached it is free again.
    track.detachState();
    EXPECT_TRUE (track.setIdForImport ("4567-ef01"));
    EXPECT_EQ (track.getId(), "4567-ef01");
}

TEST (Track, KindSettersAreStoredAsGiven)
{
    Track track ("T");
    FolderTrack folder (nullptr, "F");

    track.setName ("Renamed");
    track.setFormat (ChannelsFormat::FiveOne);
    track.setColour (juce::Colour (0xff112233));
    track.setCustomColour (juce::Colour (0x80445566));
    track.setParent (&folder);

    EXPECT_EQ (track.getName(), "Renamed");
    EXPECT_EQ (track.getFormat(), ChannelsFormat::FiveOne);
    EXPECT_EQ (track.getColour().getARGB(), 0xff112233u);
    ASSERT_TRUE (track.getCustomColour().has_value());
    EXPECT_EQ (track.getCustomColour()->getARGB(), 0x80445566u);
    EXPECT_EQ (track.getParent(), &folder);

    track.setCustomColour (std::nullopt);
    EXPECT_FALSE (track.getCustomColour().has_value());
}

//==============================================================================
TEST (TrackState, BindingCreatesTheNodeAndCopiesItsStates)
{
    EditState state;
    Track track ("T");

    // Nothing was written to the state before, so binding itself has to create the node, with
    // defaults that leave the cache at its starting values.
    track.bindState (state);

    const auto node = nodeOf (track, state);
    ASSERT_TRUE (node.isValid());
    EXPECT_TRUE (track.getStateNode() == node);
    EXPECT_EQ (track.getEditState(), &state);
    expectCachedStates (track, 0, 0, 0, false, 0);
}

TEST (TrackState, BindingReadsAnExistingNode)
{
    EditState state;
    Track track ("T");
    // The setters take an id and create the node before the track is bound. Binding then has to
    // adopt that node: the cache takes its values, and the child count of TRACKS stays the same.
    state.setTrackArmState (track.getId(), 1);
    state.setTrackInputMonitoringState (track.getId(), 1);
    state.setTrackSoloState (track.getId(), 2);
    state.setTrackSoloSafeState (track.getId(), true);
    state.setTrackMuteState (track.getId(), 1);
    state.setTrackUserMuteState (track.getId(), 2);
    const auto tracksBefore = state.getRoot().getChildWithName ("TRACKS").getNumChildren();

    track.bindState (state);

    // The effective mute is cached, not the user's own.
    expectCachedStates (track, 1, 1, 2, true, 1);
    EXPECT_EQ (state.getRoot().getChildWithName ("TRACKS").getNumChildren(), tracksBefore);
}

TEST (TrackState, CacheFollowsTheNodeWithoutAnyCallOnTheTrack)
{
    EditState state;
    Track track ("T");
    track.bindState (state);

    // Writes the property straight into the ValueTree, past the EditState setters, so the change
    // has to reach the track through its listener.
    nodeOf (track, state).setProperty ("trackSoloState", 1, nullptr);
    EXPECT_EQ (track.getSoloState(), TrackSoloState::Soloed);

    state.setTrackArmState (track.getId(), 1);
    state.setTrackInputMonitoringState (track.getId(), 1);
    state.setTrackSoloSafeState (track.getId(), true);
    state.setTrackMuteState (track.getId(), 2);
    expectCachedStates (track, 1, 1, 1, true, 2);

    // Any property of the node refreshes all five, so a stale cache heals on the next change.
    track.setArmState (TrackArmState::NotArmed);
    nodeOf (track, state).setProperty ("selectedTrackContentType", "spectrum", nullptr);
    EXPECT_EQ (track.getArmState(), TrackArmState::Armed);
}

TEST (TrackState, CacheSettersNeverWriteTheNode)
{
    EditState state;
    Track track ("T");
    track.bindState (state);

    // After these calls the track and its node disagree until the next change of the node or a
    // sync. Code that wants a state kept in the edit or undone has to go through the EditState.
    track.setSoloState (TrackSoloState::Soloed);
    track.setArmState (TrackArmState::Armed);
    track.setInputMonitoringState (TrackInputMonitoringState::On);
    track.setSoloSafeEnabled (true);
    track.setMuteState (TrackMuteState::MutedByUser);

    expectCachedStates (track, 1, 1, 1, true, 2);
    EXPECT_EQ (state.getTrackSoloState (track.getId()), 0);
    EXPECT_EQ (state.getTrackArmState (track.getId()), 0);
    EXPECT_EQ (state.getTrackInputMonitoringState (track.getId()), 0);
    EXPECT_FALSE (state.getTrackSoloSafeState (track.getId()));
    EXPECT_EQ (state.getTrackMuteState (track.getId()), 0);
}

TEST (TrackState, CacheFollowsUndoAndRedo)
{
    EditState state;
    juce::UndoManager undoManager;
    Track track ("T");
    track.bindState (state);

    undoManager.beginNewTransaction();
    // With an undo manager passed, the change is recorded. Undo and redo write the node again, and
    // the track hears of that as of other writes, so its mute goes 2, 0, 2.
    state.setTrackMuteState (track.getId(), 2, &undoManager);
    EXPECT_EQ (track.getMuteState(), TrackMuteState::MutedByUser);

    undoManager.undo();
    EXPECT_EQ (track.getMuteState(), TrackMuteState::NotMuted);

    undoManager.redo();
    EXPECT_EQ (track.getMuteState(), TrackMuteState::MutedByUser);
}

TEST (TrackState, DetachedTrackKeepsItsCacheAndStopsFollowing)
{
    EditState state;
    Track track ("T");
    track.bindState (state);
    state.setTrackSoloState (track.getId(), 1);

    // Detaching keeps the values last copied. The write of 0 below no longer reaches the track,
    // which stays at 1.
    track.detachState();
    EXPECT_EQ (track.getEditState(), nullptr);
    EXPECT_FALSE (track.getStateNode().isValid());

    state.setTrackSoloState (track.getId(), 0);
    EXPECT_EQ (track.getSoloState(), TrackSoloState::Soloed);

    // Without an edit state there is nothing to sync from.
    track.syncFromEditState();
    EXPECT_EQ (track.getSoloState(), TrackSoloState::Soloed);
}

TEST (TrackState, SyncCopiesTheStatesAgain)
{
    EditState state;
    Track track ("T");
    track.bindState (state);
    // Puts the cache at 1 while the node holds 0, so that the sync has something to repair.
    track.setSoloState (TrackSoloState::Soloed);

    track.syncFromEditState();
    EXPECT_EQ (track.getSoloState(), TrackSoloState::NotSoloed);
}

TEST (TrackState, RebindingFollowsOnlyTheNewEditState)
{
    EditState first;
    EditState second;
    Track track ("T");

    track.bindState (first);
    // No detach comes between, so bindState itself has to drop the first state; if it kept
    // listening there, the write of 1 below would show up in the cache.
    track.bindState (second);
    EXPECT_EQ (track.getEditState(), &second);

    first.setTrackSoloState (track.getId(), 1);
    EXPECT_EQ (track.getSoloState(), TrackSoloState::NotSoloed);

    second.setTrackSoloState (track.getId(), 2);
    EXPECT_EQ (track.getSoloState(), TrackSoloState::SoloSafe);
}

TEST (TrackState, RemovingTheNodeLeavesTheCache)
{
    EditState state;
    Track track ("T");
    track.bindState (state);
    state.setTrackArmState (track.getId(), 1);

    state.removeTrackState (track.getId());
    EXPECT_EQ (track.getArmState(), TrackArmState::Armed);
}

// Views that show a name (the inspector's header) follow the revision: only a bound
// track's real change bumps it.
TEST (TrackState, RenamingABoundTrackBumpsTheNameRevision)
{
    EditState state;
    // Before the first bump the revision reads 0; a property that is absent gives a void var,
    // which also casts to 0.
    const auto revision = [&state] { return (int) state.getRoot().getChildWithName ("GLOBALS").getProperty (EditState::kTrackNameRevisionId); };
    Track track ("T");
    track.setName ("Unbound");
    EXPECT_EQ (revision(), 0);

    track.bindState (state);
    track.setName ("Dialogue");
    EXPECT_EQ (track.getName(), "Dialogue");
    EXPECT_EQ (revision(), 1);
    track.setName ("Dialogue");
    EXPECT_EQ (revision(), 1) << "the same name is no change";
}

TEST (TrackState, ADestroyedTrackNoLongerListens)
{
    EditState state;
    auto track = std::make_unique<Track> ("T");
    const auto id = track->getId();
    track->bindState (state);

    track.reset();

    // The node outlives the track; writing it must not reach the destroyed listener.
    state.setTrackSoloState (id, 1);
    EXPECT_EQ (state.getTrackSoloState (id), 1);
}

//==============================================================================
TEST (TrackSends, SendsKeepTheirDestinationWeaklyAndInOrder)
{
    auto busA = std::make_shared<AuxBusTrack> ("Reverb DIR", "family", "DIR");
    auto busB = std::make_shared<AuxBusTrack> ("Delay DIR", "family2", "DIR");
    Track track ("T");

    // Send::create takes the destination and an id, which may be empty. No format is passed, and
    // the send comes out as Mono.
    track.addSend (Send::create (busA, {}));
    track.addSend (Send::create (busB, "reserved"));

    ASSERT_EQ (track.getSends().size(), 2u);
    EXPECT_EQ (track.getSends()[0]->getFormat(), ChannelsFormat::Mono);
    EXPECT_TRUE (track.getSends()[0]->getId().isEmpty());
    EXPECT_EQ (track.getSends()[1]->getId(), "reserved");
    EXPECT_EQ (destinationIdsOf (track), (Names {busA->getId(), busB->getId()}));

    // A send does not keep its destination alive.
    EXPECT_EQ (busA.use_count(), 1);
    busA.reset();
    EXPECT_TRUE (track.getSends()[0]->getDestination().expired());
}

TEST (TrackSends, RemovingSendsByDestinationId)
{
    auto a = std::make_shared<AuxTrack> ("A");
    auto b = std::make_shared<AuxTrack> ("B");
    auto c = std::make_shared<AuxTrack> ("C");
    Track track ("T");
    // The first destination is added twice, so one id has to take out two sends. The removal
    // returns true when at least one send went, even if another id in the set is unknown.
    for (const auto& destination : {a, b, c, a})
        track.addSend (Send::create (destination, {}));

    EXPECT_FALSE (track.removeSendsToDestinationTrackIds ({}));
    EXPECT_EQ (track.getSends().size(), 4u);

    EXPECT_FALSE (track.removeSendsToDestinationTrackIds ({"no-such-track"}));
    EXPECT_EQ (track.getSends().size(), 4u);

    EXPECT_TRUE (track.removeSendsToDestinationTrackIds ({a->getId(), "no-such-track"}));
    EXPECT_EQ (destinationIdsOf (track), (Names {b->getId(), c->getId()}));
}

TEST (TrackSends, SendsToDestroyedTracksAreNeverRemovedById)
{
    auto gone = std::make_shared<AuxTrack> ("Gone");
    auto kept = std::make_shared<AuxTrack> ("Kept");
    const auto goneId = gone->getId();
    Track track ("T");
    track.addSend (Send::create (gone, {}));
    track.addSend (Send::create (kept, {}));
    gone.reset();

    // A destroyed destination can no longer give its id, so the id passed in matches nothing.
    // Sends have to be removed while their destination is alive; afterwards they stay in the list,
    // even when the same call removes others.
    EXPECT_FALSE (track.removeSendsToDestinationTrackIds ({goneId}));
    EXPECT_EQ (track.getSends().size(), 2u);

    EXPECT_TRUE (track.removeSendsToDestinationTrackIds ({goneId, kept->getId()}));
    EXPECT_EQ (destinationIdsOf (track), (Names {"<gone>"}));
}

TEST (TrackSends, OutputIsAWeakReference)
{
    auto folder = std::make_shared<FolderTrack> (nullptr, "F");
    Track track ("T");

    track.setOutput (folder);
    EXPECT_EQ (track.getOutput().lock(), folder);

    folder.reset();
    EXPECT_TRUE (track.getOutput().expired());
}

//==============================================================================
TEST (TrackPluginList, InsertChecksTheIndexAndGivesFreshIds)
{
    TrackPluginList list;

    // Valid indexes run from 0 to the count. The list grows from A to A, B, then to C, A, B by the
    // insert at 0, and the append puts D last; the refused calls leave no trace.
    EXPECT_FALSE (list.insert (entry ("A"), -1, ChannelsFormat::Stereo));
    EXPECT_FALSE (list.insert (entry ("A"), 1, ChannelsFormat::Stereo));
    EXPECT_TRUE (list.insert (entry ("A"), 0, ChannelsFormat::Stereo));
    EXPECT_TRUE (list.insert (entry ("B"), 1, ChannelsFormat::Stereo));  // the count appends
    EXPECT_FALSE (list.insert (entry ("X"), 3, ChannelsFormat::Stereo)); // count + 1 fails
    EXPECT_TRUE (list.insert (entry ("C"), 0, ChannelsFormat::FiveOne));
    EXPECT_TRUE (list.append (entry ("D"), ChannelsFormat::Mono));

    EXPECT_EQ (namesOf (list), (Names {"C", "A", "B", "D"}));

    const auto& first = list.getInstances()[0];
    EXPECT_EQ (first.getEntry(), entry ("C"));
    // Inserting takes one format and uses it for input and output; restored instances, tested
    // further down, can have two different ones.
    EXPECT_EQ (first.getInputFormat(), ChannelsFormat::FiveOne);
    EXPECT_EQ (first.getOutputFormat(), ChannelsFormat::FiveOne);

    std::unordered_set<juce::String> ids;
    for (const auto& instance : list.getInstances())
    {
        EXPECT_EQ (instance.getInstanceId().length(), 36);
        ids.insert (instance.getInstanceId());
    }
    EXPECT_EQ (ids.size(), 4u);
}

TEST (TrackPluginList, LookupAndRemoveByInstanceId)
{
    TrackPluginList list;
    list.append (entry ("A"), ChannelsFormat::Stereo);
    list.append (entry ("B"), ChannelsFormat::Stereo);
    // Ids are made by the list, so the test has to read one back before it can look anything up.
    // Lookups answer an unknown id with an empty optional, and remove answers it with false, as it
    // does on the second try.
    const auto idOfB = list.getInstances()[1].getInstanceId();

    ASSERT_TRUE (list.get (idOfB).has_value());
    EXPECT_EQ (list.get (idOfB)->getEntry().name, "B");
    EXPECT_EQ (list.indexOf (idOfB), 1);
    EXPECT_FALSE (list.get ("missing").has_value());
    EXPECT_FALSE (list.indexOf ("missing").has_value());

    EXPECT_FALSE (list.remove ("missing"));
    EXPECT_TRUE (list.remove (idOfB));
    EXPECT_FALSE (list.remove (idOfB));
    EXPECT_EQ (namesOf (list), (Names {"A"}));
}

TEST (TrackPluginList, MoveCountsTheIndexAfterTakingTheInstanceOut)
{
    // The target counts in the list without the moved instance. Taking A out of A, B, C leaves B,
    // C, and index 2 then puts it at the end: B, C, A. The highest valid target is thus the count
    // minus one, 2 here, and 3 is refused. Staying in place also returns false.
    const struct
    {
        const char* description;
        int from;
        int to;
        bool moved;
        Names order;
    } cases[] = {
        {"first to the end", 0, 2, true, {"B", "C", "A"}},  {"last to the front", 2, 0, true, {"C", "A", "B"}},
        {"middle to the end", 1, 2, true, {"A", "C", "B"}}, {"to its own index", 1, 1, false, {"A", "B", "C"}},
        {"to the count", 0, 3, false, {"A", "B", "C"}},     {"to a negative index", 0, -1, false, {"A", "B", "C"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        TrackPluginList list;
        for (const auto* name : {"A", "B", "C"})
            list.append (entry (name), ChannelsFormat::Stereo);

        EXPECT_EQ (list.move (list.getInstances()[(size_t) c.from].getInstanceId(), c.to), c.moved);
        EXPECT_EQ (namesOf (list), c.order);
    }

    TrackPluginList list;
    list.append (entry ("A"), ChannelsFormat::Stereo);
    list.append (entry ("B"), ChannelsFormat::Stereo);
    EXPECT_FALSE (list.move ("missing", 0));
}

TEST (TrackPluginList, AppendRestoredKeepsTheStoredInstanceAndRefusesDuplicates)
{
    TrackPluginList list;
    const juce::String storedId ("0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0");
    const TrackPluginInstance stored (storedId, entry ("A"), ChannelsFormat::Mono, ChannelsFormat::Stereo);

    // Unlike insert, this keeps the id that came with the instance, and so has to check it: a
    // second instance with the same id is refused, and so is an empty id.
    EXPECT_TRUE (list.appendRestored (stored));
    EXPECT_FALSE (list.appendRestored (stored));
    EXPECT_FALSE (
        list.appendRestored (TrackPluginInstance ({}, entry ("B"), ChannelsFormat::Mono, ChannelsFormat::Mono)));

    // Stored ids become parameter owner ids: a ':' or a path must not get in.
    for (const auto* bad : {"a:b", "../x", "a/b", "stored-id"})
        EXPECT_FALSE (
            list.appendRestored (TrackPluginInstance (bad, entry ("C"), ChannelsFormat::Mono, ChannelsFormat::Mono)))
            << bad;

    ASSERT_EQ (list.size(), 1);
    const auto& restored = list.getInstances()[0];
    EXPECT_EQ (restored.getInstanceId(), storedId);
    EXPECT_EQ (restored.getInputFormat(), ChannelsFormat::Mono);
    EXPECT_EQ (restored.getOutputFormat(), ChannelsFormat::Stereo);
}

TEST (TrackPluginList, RestoringAnInstanceIdIgnoresEmptyTexts)
{
    TrackPluginInstance instance (TrackPluginList::makeInstanceId(), entry ("A"), ChannelsFormat::Stereo,
                                  ChannelsFormat::Stereo);
    const auto original = instance.getInstanceId();

    // A refused text leaves the present id in place, so the instance does not end up without one.
    EXPECT_FALSE (instance.setInstanceIdForRestore ({}));
    EXPECT_EQ (instance.getInstanceId(), original);

    EXPECT_TRUE (instance.setInstanceIdForRestore ("0123-abcd"));
    EXPECT_EQ (instance.getInstanceId(), "0123-abcd");
}

//==============================================================================
TEST (TrackKinds, EachKindSetsItsTypeAndOnlyAudioTracksTheAudioFlag)
{
    auto groupFolder = TrackGroupFolder::create (getStandardGroupFolders()[0], nullptr);

    // In these rows hostsClips equals audio, and folder is true for the plain folder and the group
    // folder. A record track counts as audio because it derives from AudioTrack, which the
    // dynamic_cast below checks next to the flag.
    const struct
    {
        std::shared_ptr<Track> track;
        TrackType type;
        bool audio;
        bool hostsClips;
        bool folder;
    } cases[] = {
        {std::make_shared<Track> ("plain"), TrackType::Unknown, false, false, false},
        {std::make_shared<AudioTrack> ("audio"), TrackType::Audio, true, true, false},
        {std::make_shared<RecordTrack> ("record"), TrackType::Record, true, true, false},
        {std::make_shared<AuxTrack> ("aux"), TrackType::Aux, false, false, false},
        {std::make_shared<AuxBusTrack> ("bus", "family", "DIR"), TrackType::AuxBus, false, false, false},
        {std::make_shared<FolderTrack> (nullptr, "folder"), TrackType::Folder, false, false, true},
        {groupFolder, TrackType::GroupFolder, false, false, true},
    };

    const Track source ("source");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.track->getName());
        EXPECT_EQ (c.track->getType(), c.type);
        EXPECT_EQ (c.track->isAudioTrack(), c.audio);
        EXPECT_EQ (dynamic_cast<AudioTrack*> (c.track.get()) != nullptr, c.audio);
        EXPECT_EQ (canHostAudioClips (*c.track), c.hostsClips);
        EXPECT_EQ (isFolderKind (*c.track), c.folder);
        // The source here is a plain track that hosts no clips itself, so the answer rests on the
        // destination.
        EXPECT_EQ (canMoveClipToTrack (source, *c.track), c.hostsClips);
        // The source is not examined: any source may move onto an audio track.
        EXPECT_TRUE (canMoveClipToTrack (*c.track, AudioTrack ("destination")));
    }
}

TEST (TrackKinds, AuxBusTrackKeepsItsFamilyAndFolderKey)
{
    AuxBusTrack bus ("Reverb DIR", "family-id", "DIR");

    EXPECT_EQ (bus.getName(), "Reverb DIR");
    EXPECT_EQ (bus.getAuxBusFamilyId(), "family-id");
    EXPECT_EQ (bus.getGroupFolderKey(), "DIR");
}

TEST (TrackKinds, FolderTrackStartsInItsParent)
{
    FolderTrack outer (nullptr, "Outer");
    // The parent is handed over as a plain pointer; outer is declared first and so outlives inner.
    FolderTrack inner (&outer, "Inner");

    EXPECT_EQ (outer.getParent(), nullptr);
    EXPECT_EQ (inner.getParent(), &outer);
    EXPECT_EQ (inner.getName(), "Inner");
}

TEST (TrackKinds, GroupFolderIsNamedAfterItsCodeWithItsStemColour)
{
    const auto* record = findGroupFolderByKey ("DIR");
    ASSERT_NE (record, nullptr);

    auto folder = TrackGroupFolder::create (*record, nullptr);

    // The track name is the short code DIR, while the record's longer name, Direct, stays readable
    // through getGroupFolder. The stem colour goes into the normal colour and leaves the custom
    // one unset.
    EXPECT_EQ (folder->getName(), "DIR");
    EXPECT_EQ (folder->getType(), TrackType::GroupFolder);
    EXPECT_EQ (folder->getColour().getARGB(), 0xff00cc66u);
    EXPECT_FALSE (folder->getCustomColour().has_value());
    EXPECT_TRUE (folder->isActive());
    EXPECT_EQ (folder->getGroupFolder().key, "DIR");
    EXPECT_EQ (folder->getGroupFolder().name, "Direct");
    EXPECT_EQ (dynamic_cast<FolderTrack*> (folder.get()), folder.get());

    folder->setActive (false);
    EXPECT_FALSE (folder->isActive());
}

TEST (TrackKinds, EveryStandardGroupFolderTakesItsOwnStemColour)
{
    for (const auto& record : getStandardGroupFolders())
    {
        SCOPED_TRACE (record.key);
        auto folder = TrackGroupFolder::create (record, nullptr);
        EXPECT_EQ (folder->getName(), record.code);
        // The colour follows the stem of the record, so a new default for a stem also changes the
        // folders created from it.
        EXPECT_EQ (folder->getColour(), defaultStemColor (record.stem));
    }
}

TEST (TrackKinds, RecordTrackIsAnAudioTrack)
{
    RecordTrack record ("Rec");
    // Seen through its base class the track still reports Record. Code that compares the type with
    // TrackType::Audio would miss it, while isAudioTrack covers both.
    AudioTrack& asAudio = record;

    EXPECT_EQ (asAudio.getType(), TrackType::Record);
    EXPECT_TRUE (asAudio.isAudioTrack());
    EXPECT_TRUE (asAudio.getClips().empty());
    EXPECT_TRUE (asAudio.getCrossfades().empty());
}

//==============================================================================
TEST (TrackNameAllocatorFromTracks, LearnsTheNamesOfTheTracksAndSkipsNullEntries)
{
    const std::vector<std::shared_ptr<Track>> tracks {
        std::make_shared<AudioTrack> ("Audio"),
        nullptr,
        std::make_shared<AudioTrack> ("Audio 3"),
        std::make_shared<AuxTrack> ("Take 1"),
    };

    // Names count whatever the kind of track: the aux called Take 1 blocks that name too. The
    // highest Audio suffix is 3, so the next is Audio 4, and the null entry has to be passed over
    // without being read.
    TrackNameAllocator allocator (tracks);

    EXPECT_EQ (allocator.allocateUniqueName ("Audio"), "Audio 4");
    EXPECT_EQ (allocator.allocateUniqueName ("Take 1"), "Take 1A");
    EXPECT_EQ (allocator.allocateUniqueName ("Music"), "Music");
}
