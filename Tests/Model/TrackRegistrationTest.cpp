/*
 * Adds tracks to an Edit and deletes them again, checking what the edit keeps about them. Adding
 * gives a track its state node, its native parameters with automation lanes, and a first display
 * lane. A format change or a deletion has to take the matching entries out of the parameter store,
 * the automation manager and the selected lane together, so the tests ask several of these after
 * one action. Most steps go through the edit's lifecycle object; the refusal tests call
 * lower-level steps with an access key.
 */
#include "EditTestSupport.h"

#include "Automation/AutomationManager.h"
#include "Automation/PluginAutomationLifecycle.h"
#include "Automation/PluginParameterRegistry.h"
#include "Model/AudioTrack.h"
#include "Model/AuxBusTrack.h"
#include "Model/DeleteTracksAction.h"
#include "Model/Send.h"

#include <gtest/gtest.h>

using namespace edittest;

namespace
{
// Keys come back in the order of the store. The callers compare whole vectors with lists sorted by
// key, so a change of that order fails them even if the set of keys is right.
std::vector<juce::String> parameterKeys (const Edit& edit, const juce::String& trackId)
{
    std::vector<juce::String> keys;
    for (const auto& definition : edit.getParameterStore().getTrackParameters (trackId))
        keys.push_back (definition.key);
    return keys;
}

std::shared_ptr<AuxBusTrack> addAuxBus (Edit& edit, const std::shared_ptr<TrackGroupFolder>& folder,
                                        const juce::String& name)
{
    auto bus = std::make_shared<AuxBusTrack> (name, "family", folder->getGroupFolder().key);
    bus->setOutput (folder);
    EXPECT_TRUE (lifecycle (edit).addExistingTrack (bus, folder->getId()));
    return bus;
}

/** A send from the track to the destination with its volume parameter, as aux bus families
    give them. */
void addSend (Edit& edit, const std::shared_ptr<Track>& track, const std::shared_ptr<Track>& destination)
{
    // The send object and its volume parameter live in different places, the track and the
    // parameter store. The parameter's key holds the destination's id between "native.send." and
    // ".volume", so removing a destination has to clear both.
    track->addSend (Send::create (destination, {}));
    edit.registerTrackSendVolumeParameter (track->getId(), destination->getId(), destination->getName());
}

// Runs the whole deletion and returns the ids it reports as deleted; the tests read an empty set
// as a deletion that did not happen. Children of folders go with them under the policy set here.
std::unordered_set<juce::String> deleteTracks (Edit& edit, std::vector<juce::String> ids)
{
    DeleteTracksRequest request;
    request.trackIds = std::move (ids);
    request.folderChildrenPolicy = DeleteTracksRequest::FolderChildrenPolicy::DeleteChildren;
    return lifecycle (edit).deleteTracks (request);
}
} // namespace

//==============================================================================
TEST (TrackRegistration, PerKindStateDefaults)
{
    Edit edit;
    const auto dir = groupFolder (edit);
    const auto record = addTrack (edit, TrackType::Record, "R", dir);
    const auto audio = addTrack (edit, TrackType::Audio, "A", dir);
    const auto aux = addTrack (edit, TrackType::Aux, "X", dir);
    const auto& state = edit.getEditState();

    struct Case
    {
        std::shared_ptr<Track> track;
        bool soloSafe;
        int solo;
        int inputMonitoring;
    };
    // Solo safe and solo state go together: the kinds that start solo safe hold solo state 2,
    // which is TrackSoloState::SoloSafe, and the audio track starts with both off. Of these four,
    // the record track alone starts with input monitoring on.
    const std::vector<Case> cases {
        {record, true, 2, 1},
        {audio, false, 0, 0},
        {aux, true, 2, 0},
        {dir, true, 2, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.track->getName());
        EXPECT_TRUE (state.getTrackState (c.track->getId()).isValid());
        EXPECT_EQ (state.getTrackSoloSafeState (c.track->getId()), c.soloSafe);
        EXPECT_EQ (state.getTrackSoloState (c.track->getId()), c.solo);
        EXPECT_EQ (state.getTrackInputMonitoringState (c.track->getId()), c.inputMonitoring);

        // The track follows its node from now on.
        EXPECT_EQ (c.track->getEditState(), &edit.getEditState());
        EXPECT_EQ (c.track->isSoloSafeEnabled(), c.soloSafe);
        EXPECT_EQ ((int) c.track->getSoloState(), c.solo);
    }
}

TEST (TrackRegistration, FirstLaneIsAutomationOfVolumeForBussesAndFoldersAndTheWaveformForAudio)
{
    Edit edit;
    const auto dir = groupFolder (edit);
    const auto folder = addTrack (edit, TrackType::Folder, "F", dir);
    const auto aux = addTrack (edit, TrackType::Aux, "X", dir);
    const auto bus = addAuxBus (edit, dir, "Bus");
    const auto audio = addTrack (edit, TrackType::Audio, "A", folder);
    const auto record = addTrack (edit, TrackType::Record, "R", folder);
    const auto& state = edit.getEditState();

    // Nesting makes no difference: the top folder, a folder inside it, an aux and a bus all start
    // on their volume lane. The stored id reads "track:", then the track's own id, then
    // ":native.volume".
    for (const auto& track : std::vector<std::shared_ptr<Track>> {dir, folder, aux, bus})
    {
        SCOPED_TRACE (track->getName());
        EXPECT_EQ (state.getTrackSelectedDisplayMode (track->getId()), "automation");
        const auto lane = state.getTrackSelectedAutomationParameterId (track->getId());
        ASSERT_TRUE (lane.has_value());
        EXPECT_EQ (lane->toString(), "track:" + track->getId() + ":native.volume");
    }

    for (const auto& track : std::vector<std::shared_ptr<Track>> {audio, record})
    {
        SCOPED_TRACE (track->getName());
        EXPECT_EQ (state.getTrackSelectedDisplayMode (track->getId()), "content");
        EXPECT_EQ (state.getTrackSelectedContentType (track->getId()), "waveform");
        EXPECT_FALSE (state.getTrackSelectedAutomationParameterId (track->getId()).has_value());
    }
}

TEST (TrackRegistration, NativeParametersFollowTheKindAndFormat)
{
    Edit edit;
    const auto dir = groupFolder (edit);
    const auto mono = addTrack (edit, TrackType::Audio, "Mono", dir); // audio tracks are made Mono
    const auto stereo = addTrack (edit, TrackType::Record, "Stereo", dir);

    EXPECT_EQ (parameterKeys (edit, mono->getId()),
               (std::vector<juce::String> {"native.mute", "native.pan", "native.volume"}));
    EXPECT_EQ (parameterKeys (edit, stereo->getId()),
               (std::vector<juce::String> {"native.mute", "native.pan", "native.volume", "native.width"}));
    EXPECT_TRUE (
        edit.getAutomationManager().hasAutomationLane (ParameterId::fromTrackId (mono->getId(), "native.volume")));
}

// A track that takes a file of other channels has at once the controls a reopen gives it: what
// its new format lacks goes with its automation (no output plays it) and a lane shown on it
// moves to the volume; what it gains starts at its default; its other lanes and its sends stay.
TEST (TrackRegistration, AFormatChangeLeavesExactlyTheControlsOfTheNewFormat)
{
    using Keys = std::vector<juce::String>;
    // The rows build on each other. The first four share one edit, so the track goes from Stereo
    // to Mono (width lost), back to Stereo (width gained), to FiveOne (pan and width lost) and to
    // Stereo again. The last two share an edit with Quad output, where the track has neither pan
    // nor width in either format.
    const struct
    {
        ChannelsFormat output;
        ChannelsFormat format;
        Keys controls; ///< besides volume, mute and the send
    } steps[] = {
        {ChannelsFormat::Stereo, ChannelsFormat::Mono, {"native.pan"}},
        {ChannelsFormat::Stereo, ChannelsFormat::Stereo, {"native.pan", "native.width"}},
        {ChannelsFormat::Stereo, ChannelsFormat::FiveOne, {}},
        {ChannelsFormat::Stereo, ChannelsFormat::Stereo, {"native.pan", "native.width"}},
        {ChannelsFormat::Quad, ChannelsFormat::Mono, {}},
        {ChannelsFormat::Quad, ChannelsFormat::Stereo, {}},
    };

    std::unique_ptr<Edit> edit;
    std::shared_ptr<Track> track;
    juce::String send;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (ChannelsFormatToToken (step.output) + " output, track " + ChannelsFormatToToken (step.format));
        // A new output format gets a new edit, with the format set before a track is added so that
        // the track is registered under it from the start. Otherwise the track keeps the format
        // the previous row left it with.
        if (edit == nullptr || edit->getEditState().getProjectOutputFormat() != step.output)
        {
            // Lets go of the track before the assignment below destroys the edit it belongs to.
            track.reset();
            edit = std::make_unique<Edit>();
            edit->getEditState().setProjectOutputFormat (step.output);
            const auto dir = groupFolder (*edit);
            track = addTrack (*edit, TrackType::Record, "R", dir); // record tracks are made Stereo
            const auto bus = addAuxBus (*edit, dir, "Bus");
            addSend (*edit, track, bus);
            send = "native.send." + bus->getId() + ".volume";
        }
        const auto& id = track->getId();
        auto& automation = edit->getAutomationManager();
        const auto lane = [&id] (const juce::String& key) { return ParameterId::fromTrackId (id, key); };
        // Points on every lane the track has, and its lane showing the last of its controls.
        const std::vector<Automation::Point> points {{0, 0.25f}, {48000, 0.75f}};
        for (const auto& key : parameterKeys (*edit, id))
            automation.restoreCommittedPoints (lane (key), points);
        // Keys are sorted, so the last one is native.width while the track has it and
        // native.volume otherwise. Row one thus shows the width lane and takes it away, which has
        // to move the selection to the volume; row two shows the volume, which has to stay.
        const auto shown = lane (parameterKeys (*edit, id).back());
        edit->getEditState().setTrackSelectedAutomationParameterId (id, shown);
        const auto keysBefore = parameterKeys (*edit, id);

        // The one call under test. It is made on the track, yet the parameter store, the
        // automation and the selected lane of the edit have to follow without a further call.
        track->setFormat (step.format);

        auto expected = step.controls;
        // The rows leave out what stays through all of them: volume, mute and the send. Sorting is
        // needed because the store lists its keys in order, with the send between pan and volume.
        expected.insert (expected.end(), {"native.volume", "native.mute", send});
        std::sort (expected.begin(), expected.end());
        ASSERT_EQ (parameterKeys (*edit, id), expected);
        for (const auto& key : expected)
        {
            const bool kept = std::find (keysBefore.begin(), keysBefore.end(), key) != keysBefore.end();
            const auto committed = automation.getCommittedPoints (lane (key));
            // A kept lane still has the two points written above; a gained one starts with a
            // single point. This catches a change that drops and registers everything anew, since
            // the kept lanes would then be down to one point.
            ASSERT_EQ (committed.size(), kept ? 2u : 1u) << key << (kept ? ": kept with its points" : ": at its default");
            // The controls gained in these rows are pan and width. Their defaults, 0.5 and 1.0,
            // differ from the written 0.25 and 0.75, so leftover points could not pass.
            if (! kept)
                EXPECT_EQ (committed[0].value, key == "native.pan" ? 0.5f : 1.0f) << key << ": centred, full width";
        }
        for (const auto& key : keysBefore)
            if (std::find (expected.begin(), expected.end(), key) == expected.end())
            {
                EXPECT_FALSE (automation.hasAutomationLane (lane (key))) << key << ": its automation goes";
                EXPECT_FALSE (edit->getParameterStore().findTrackParameter (id, key).has_value()) << key;
            }
        const bool shownStays = std::find (expected.begin(), expected.end(), shown.key) != expected.end();
        EXPECT_EQ (edit->getEditState().getTrackSelectedAutomationParameterId (id),
                   std::optional<ParameterId> (shownStays ? shown : lane ("native.volume")));
    }
}

TEST (TrackRegistration, AddingRefusesATrackWhoseIdIsTakenEvenByItself)
{
    Edit edit;
    const auto dir = groupFolder (edit);
    const auto key = lifecycle (edit).makeAccessKey();

    // Three adds that must change nothing: the folder already in the edit, a null track, and a
    // different track object that carries the folder's id. The twin takes that id before it is
    // added, because a bound track refuses a new one.
    edit.addTrack (key, dir);
    edit.addTrack (key, nullptr);
    auto twin = std::make_shared<AudioTrack> ("Twin");
    ASSERT_TRUE (twin->setIdForImport (dir->getId()));
    edit.addTrack (key, twin);

    EXPECT_EQ (edit.getTracks().size(), 1u);
    EXPECT_EQ (edit.getTrackMap().size(), 1u);
    EXPECT_EQ (edit.getTracksInHierarchyOrder().size(), 1u);
    // A refused track is left unbound, so it does not follow a state node that belongs to the
    // folder.
    EXPECT_EQ (twin->getEditState(), nullptr);
}

//==============================================================================
TEST (TrackRemoval, DeletingASendDestinationRemovesTheSendsAndMovesTheSelectedLaneToVolume)
{
    Edit edit;
    const auto dir = groupFolder (edit);
    const auto busA = addAuxBus (edit, dir, "Bus A");
    const auto busB = addAuxBus (edit, dir, "Bus B");
    const auto source = addTrack (edit, TrackType::Audio, "Source", dir);
    addSend (edit, source, busA);
    addSend (edit, source, busB);

    const auto sendToA = ParameterId::fromTrackId (source->getId(), "native.send." + busA->getId() + ".volume");
    auto& state = edit.getEditState();
    // The lane of the send about to vanish is the one on display, so the deletion has to pick
    // another.
    state.setTrackSelectedAutomationParameterId (source->getId(), sendToA);
    ASSERT_TRUE (edit.getAutomationManager().hasAutomationLane (sendToA));

    ASSERT_EQ (deleteTracks (edit, {busA->getId()}), (std::unordered_set<juce::String> {busA->getId()}));

    ASSERT_EQ (source->getSends().size(), 1u);
    EXPECT_EQ (source->getSends().front()->getDestination().lock(), busB);
    EXPECT_FALSE (edit.getParameterStore().findParameter (sendToA).has_value());
    EXPECT_FALSE (edit.getAutomationManager().hasAutomationLane (sendToA));
    // The surviving send to Bus B and its parameter show that removal goes by destination and does
    // not clear the source's other sends.
    EXPECT_TRUE (edit.getParameterStore()
                     .findTrackParameter (source->getId(), "native.send." + busB->getId() + ".volume")
                     .has_value());
    EXPECT_EQ (state.getTrackSelectedAutomationParameterId (source->getId()),
               std::optional<ParameterId> (ParameterId::fromTrackId (source->getId(), "native.volume")));

    // The deleted track's automation and state node are gone; its own definitions stay.
    EXPECT_FALSE (state.getTrackState (busA->getId()).isValid());
    EXPECT_FALSE (
        edit.getAutomationManager().hasAutomationLane (ParameterId::fromTrackId (busA->getId(), "native.volume")));
}

TEST (TrackRemoval, RemovingASelectedParameterFallsBackToTheFirstRemainingOne)
{
    Edit edit;
    const auto dir = groupFolder (edit);
    const auto track = addTrack (edit, TrackType::Audio, "A", dir);
    auto& state = edit.getEditState();
    const auto id = track->getId();

    state.setTrackSelectedAutomationParameterId (id, ParameterId::fromTrackId (id, "native.volume"));
    // Volume is the usual fallback, as the test above shows, but here it is the parameter that
    // goes. The keys left are native.mute and native.pan, and the first of them is taken.
    edit.removeTrackParameter (id, "native.volume");
    EXPECT_EQ (state.getTrackSelectedAutomationParameterId (id),
               std::optional<ParameterId> (ParameterId::fromTrackId (id, "native.mute")));

    // Another parameter's removal leaves the selection alone; empty arguments do nothing.
    edit.removeTrackParameter (id, "native.pan");
    edit.removeTrackParameter ({}, "native.mute");
    edit.removeTrackParameter (id, {});
    EXPECT_EQ (parameterKeys (edit, id), (std::vector<juce::String> {"native.mute"}));
    EXPECT_EQ (state.getTrackSelectedAutomationParameterId (id),
               std::optional<ParameterId> (ParameterId::fromTrackId (id, "native.mute")));

    // The last one goes: nothing is left to select, so the selection stays.
    edit.removeTrackParameter (id, "native.mute");
    EXPECT_TRUE (parameterKeys (edit, id).empty());
    EXPECT_EQ (state.getTrackSelectedAutomationParameterId (id),
               std::optional<ParameterId> (ParameterId::fromTrackId (id, "native.mute")));
}

TEST (TrackRemoval, DeletingATrackWithInsertsUnregistersTheirParameters)
{
    Edit edit;
    const auto dir = groupFolder (edit);
    const auto withInsert = addTrack (edit, TrackType::Audio, "A", dir);
    const auto other = addTrack (edit, TrackType::Audio, "B", dir);
    // Both tracks hold the same plugin, so its entry cannot tell them apart; the parameters have
    // to be found by instance id.
    ASSERT_TRUE (withInsert->getPlugins().append ({"VST3:/x", "X", "M", "/x"}, ChannelsFormat::Mono));
    ASSERT_TRUE (other->getPlugins().append ({"VST3:/x", "X", "M", "/x"}, ChannelsFormat::Mono));
    const auto goingId = withInsert->getPlugins().getInstances().front().getInstanceId();
    const auto stayingId = other->getPlugins().getInstances().front().getInstanceId();

    ParameterDefinition gain;
    gain.key = "gain";
    gain.range = juce::NormalisableRange<float> (0.0f, 1.0f);
    edit.registerPluginParameter (goingId, gain);
    edit.registerPluginParameter (stayingId, gain);
    auto& lifecycleOfPlugins = edit.getPluginAutomationLifecycle();
    // Called once, before the deletion. The bindings are read again afterwards without a refresh,
    // so the deletion itself has to drop the one of the deleted instance.
    lifecycleOfPlugins.refreshBindings();
    ASSERT_EQ (lifecycleOfPlugins.getBindings().size(), 2u);

    ASSERT_FALSE (deleteTracks (edit, {withInsert->getId()}).empty());

    const auto going = ParameterId::fromPluginId (goingId, "gain");
    EXPECT_TRUE (edit.getPluginParameterRegistry().getRegisteredParameterIds (goingId).empty());
    EXPECT_FALSE (edit.getParameterStore().findParameter (going).has_value());
    EXPECT_FALSE (edit.getAutomationManager().hasAutomationLane (going));
    ASSERT_EQ (lifecycleOfPlugins.getBindings().size(), 1u);
    EXPECT_EQ (lifecycleOfPlugins.getBindings().front().pluginInstanceId, stayingId);
}

TEST (TrackRemoval, OutputsRoutedToADeletedTrackFallBackToTheParent)
{
    Edit edit;
    const auto dir = groupFolder (edit);
    const auto aux = addTrack (edit, TrackType::Aux, "X", dir);
    const auto source = addTrack (edit, TrackType::Audio, "A", dir, aux->getId());
    ASSERT_EQ (source->getOutput().lock(), aux);

    ASSERT_FALSE (deleteTracks (edit, {aux->getId()}).empty());

    // The test still holds the deleted track, yet the source no longer routes to it.
    EXPECT_EQ (source->getOutput().lock(), nullptr);
    // Falling back means an empty output with the parent left in place, not an output set to the
    // parent.
    EXPECT_EQ (source->getParent(), dir.get());
}

TEST (TrackRemoval, TheLowLevelStepsIgnoreEmptyAndUnknownIds)
{
    Edit edit;
    const auto dir = groupFolder (edit);
    addTrack (edit, TrackType::Audio, "A", dir);
    const auto key = lifecycle (edit).makeAccessKey();
    // The snapshot is taken after the access key is made, so just the three calls below can
    // account for a difference.
    const auto before = EditSnapshot::of (edit);

    EXPECT_FALSE (DeleteTracksAction::run (edit, key, {}));
    edit.removeTracksById (key, {"abcd", "1234"});
    edit.removeTracksById (key, {});

    expectUnchanged (before, edit);
}

TEST (TrackRemoval, ResolvingIdsExpandsDescendantsOnlyWhenDeletingChildren)
{
    // Folder g holds a and f; f holds b and itself, a cycle that plain recursion would follow
    // without end.
    const TrackHierarchy hierarchy ({"g"}, {{"g", {"a", "f"}}, {"f", {"b", "f"}}});
    DeleteTracksRequest request;
    // The empty id is dropped, while x stays in the result though the hierarchy does not know it.
    // Resolving does not check that ids exist, so the steps after it have to cope with unknown
    // ones, as the test above expects.
    request.trackIds = {"f", {}, "x"};

    request.folderChildrenPolicy = DeleteTracksRequest::FolderChildrenPolicy::KeepChildren;
    EXPECT_EQ (DeleteTracksAction::resolveTrackIdsToDelete (hierarchy, request),
               (std::unordered_set<juce::String> {"f", "x"}));

    // The folder listed inside itself is expanded once.
    request.folderChildrenPolicy = DeleteTracksRequest::FolderChildrenPolicy::DeleteChildren;
    EXPECT_EQ (DeleteTracksAction::resolveTrackIdsToDelete (hierarchy, request),
               (std::unordered_set<juce::String> {"f", "x", "b"}));
}
