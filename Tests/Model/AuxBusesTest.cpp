/*
 * Tests how AuxBuses keeps a list of named bus families, gives a family one bus track in each
 * group folder, and connects the folder's descendants to that bus with sends. The fixture builds a
 * small edit through the lifecycle service and then attaches a counting listener, so a test can
 * check tracks, sends and parameters as well as notifications. Creating a family serves the group
 * folders that already exist; a folder or track that arrives later gets its buses or sends through
 * separate provisioning calls. The family id ties a record to its bus tracks, while names may be
 * changed to stay unique.
 */
#include "Model/AuxBuses.h"

#include "Automation/ParameterStore.h"
#include "Model/AudioTrack.h"
#include "Model/AuxBusTrack.h"
#include "Model/CreateTrackRequest.h"
#include "Model/Edit.h"
#include "Model/GroupFolder.h"
#include "Model/Send.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackLifecycleService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
// Counts the two notifications separately, so a test can tell a change to the family list from a
// change to the bus tracks, and can run a hook in the middle of a families notification.
struct CountingAuxBusListener : AuxBuses::Listener
{
    void auxBusFamiliesChanged() override
    {
        // Counted before the hook runs, so a listener that removes itself in the hook has still
        // recorded this call.
        ++familiesChanged;
        // Calling an empty std::function throws, and most tests leave the hook unset.
        if (onFamiliesChanged)
            onFamiliesChanged();
    }

    void auxBusTopologyChanged() override { ++topologyChanged; }

    int familiesChanged = 0;
    int topologyChanged = 0;
    std::function<void()> onFamiliesChanged;
};

// Returns a count rather than a yes or no, so a send added twice shows up as 2. Sends whose
// destination no longer exists are passed over.
int countSendsTo (const Track& track, const juce::String& destinationId)
{
    return (int) std::count_if (track.getSends().begin(), track.getSends().end(),
                                [&] (const std::unique_ptr<Send>& send)
                                {
                                    // The send refers to its destination weakly; lock() gives null
                                    // once that track is destroyed.
                                    auto destination = send->getDestination().lock();
                                    return destination != nullptr && destination->getId() == destinationId;
                                });
}

/** An edit with the group folders DIR and FX: DIR holds "Dialog 1" and the folder "Sub"
    with "Dialog 2" inside it; FX holds "Hit". */
class AuxBusesTest : public ::testing::Test
{
protected:
    // The order matters: a parent has to exist before its id can be handed to a child, so "Sub"
    // comes before "Dialog 2".
    void SetUp() override
    {
        dir = lifecycle().ensureGroupFolderExists ("DIR");
        fx = lifecycle().ensureGroupFolderExists ("FX");
        // A fatal failure here keeps the test body from running, so tests use the folders without
        // checking them again.
        ASSERT_NE (dir, nullptr);
        ASSERT_NE (fx, nullptr);
        dialog1 = createTrack (TrackType::Audio, "Dialog 1", dir->getId());
        sub = createTrack (TrackType::Folder, "Sub", dir->getId());
        dialog2 = createTrack (TrackType::Audio, "Dialog 2", sub->getId());
        hit = createTrack (TrackType::Audio, "Hit", fx->getId());
        // Attached last, so building the fixture adds nothing to the counts and each test starts
        // from zero.
        auxBuses().addListener (&listener);
    }

    // Runs while both members are still alive. The listener is declared after the edit and so is
    // destroyed first; the edit must not hold its pointer by then.
    void TearDown() override { auxBuses().removeListener (&listener); }

    TrackLifecycleService& lifecycle() { return edit.getTrackLifecycleService(); }
    AuxBuses& auxBuses() { return edit.getAuxBuses(); }

    // Creates a track through the lifecycle service, as a child of the given folder. It adds no
    // sends to family buses; tests that need them on a new track provision them explicitly.
    std::shared_ptr<Track> createTrack (TrackType type, const juce::String& name, const juce::String& parentId)
    {
        CreateTrackRequest request;
        request.type = type;
        request.name = name;
        request.parentFolderId = parentId;
        auto track = lifecycle().createTrack (request);
        // Non-fatal, because the ASSERT macros only work in functions returning void. A caller may
        // therefore receive null after a failure.
        EXPECT_NE (track, nullptr) << name;
        return track;
    }

    // Names in the order of the family list, so comparing the result checks order as well as
    // content.
    std::vector<juce::String> familyNames() const
    {
        std::vector<juce::String> names;
        for (const auto& family : edit.getAuxBuses().getFamilies())
            names.push_back (family.name);
        return names;
    }

    // Finds a family's bus in one group folder by the folder's key, such as "DIR". Returns null
    // when there is none, so tests assert on the result before the first use.
    std::shared_ptr<AuxBusTrack> busFor (const juce::String& familyId, const juce::String& key)
    {
        for (auto& track : auxBuses().getConcreteTracksForFamily (familyId))
            if (track->getGroupFolderKey() == key)
                return track;
        return {};
    }

    Edit edit;
    CountingAuxBusListener listener;
    std::shared_ptr<TrackGroupFolder> dir, fx;
    std::shared_ptr<Track> dialog1, sub, dialog2, hit;
};

//==============================================================================
TEST_F (AuxBusesTest, CreateFamilyMakesOneBusPerGroupFolderLastInTheFolder)
{
    ASSERT_TRUE (auxBuses().createFamily ("Reverb"));

    ASSERT_EQ (auxBuses().getFamilies().size(), 1u);
    // A copy of the record, which stays valid whatever later happens to the list.
    const auto family = auxBuses().getFamilies().front();
    EXPECT_EQ (family.name, "Reverb");
    // The generated id is 32 lowercase hex digits.
    EXPECT_EQ (family.id.length(), 32);
    EXPECT_TRUE (family.id.containsOnly ("0123456789abcdef"));
    // The lookup returns a pointer to the entry in the list itself, not to a copy.
    EXPECT_EQ (auxBuses().findFamily (family.id), &auxBuses().getFamilies().front());
    // One notification for the whole creation, although two buses were made.
    EXPECT_EQ (listener.familiesChanged, 1);

    const auto buses = auxBuses().getConcreteTracksForFamily (family.id);
    ASSERT_EQ (buses.size(), 2u);

    // A bus is named after its family, a space and its folder: "Reverb" in DIR gives "Reverb DIR".
    for (auto& [folder, expectedName] : {std::pair {dir, "Reverb DIR"}, std::pair {fx, "Reverb FX"}})
    {
        auto bus = busFor (family.id, folder->getGroupFolder().key);
        ASSERT_NE (bus, nullptr) << expectedName;
        EXPECT_EQ (bus->getName(), expectedName);
        EXPECT_EQ (bus->getType(), TrackType::AuxBus);
        EXPECT_EQ (bus->getHeight(), 40.0f);
        // The folder is both where the bus plays to and where it sits in the hierarchy; the two
        // are separate links and each is checked.
        EXPECT_EQ (bus->getOutput().lock(), folder);
        EXPECT_EQ (bus->getParent(), folder.get());
        EXPECT_EQ (bus->getAuxBusFamilyId(), family.id);
        EXPECT_EQ (edit.getTrackHierarchy().getChildrenOrderTrackIds (folder->getId()).back(), bus->getId());
        EXPECT_TRUE (auxBuses().hasConcreteAuxBusTrack (family.id, folder->getGroupFolder().key));
    }

    EXPECT_FALSE (auxBuses().hasConcreteAuxBusTrack (family.id, "MUS"));
    // Equal counts show that the new buses were entered in the hierarchy as well as in the track
    // list.
    EXPECT_EQ (edit.getTracksInHierarchyOrder().size(), edit.getTracks().size());

    // A track added to the folder later lands before the bus.
    auto late = createTrack (TrackType::Audio, "Dialog 3", dir->getId());
    // Read after the late track was created, so the list already includes it: the new track must
    // be second to last and the bus still last.
    const auto& dirChildren = edit.getTrackHierarchy().getChildrenOrderTrackIds (dir->getId());
    ASSERT_GE (dirChildren.size(), 2u);
    EXPECT_EQ (dirChildren.back(), busFor (family.id, "DIR")->getId());
    EXPECT_EQ (dirChildren[dirChildren.size() - 2], late->getId());
}

TEST_F (AuxBusesTest, EveryDescendantButAuxBusesSendsToItsFolderBus)
{
    ASSERT_TRUE (auxBuses().createFamily ("Reverb"));
    const auto familyId = auxBuses().getFamilies().front().id;
    auto dirBus = busFor (familyId, "DIR");
    auto fxBus = busFor (familyId, "FX");
    ASSERT_NE (dirBus, nullptr);
    ASSERT_NE (fxBus, nullptr);

    for (auto& track : {dialog1, sub, dialog2})
    {
        // Together with the next check this proves that the single send goes to the folder's own
        // bus and nowhere else.
        EXPECT_EQ (track->getSends().size(), 1u) << track->getName();
        EXPECT_EQ (countSendsTo (*track, dirBus->getId()), 1) << track->getName();

        // A send's volume parameter belongs to the sending track, and its name is built from the
        // destination bus's id, so one track can hold a separate parameter for each bus.
        auto parameter =
            edit.getParameterStore().findTrackParameter (track->getId(), "native.send." + dirBus->getId() + ".volume");
        ASSERT_TRUE (parameter.has_value()) << track->getName();
        EXPECT_EQ (parameter->defaultValue, -144.0f);
        EXPECT_EQ (parameter->displayName, "Reverb DIR Volume");
    }

    EXPECT_EQ (hit->getSends().size(), 1u);
    EXPECT_EQ (countSendsTo (*hit, fxBus->getId()), 1);
    // The DIR bus must leave no parameter behind on a track in FX.
    EXPECT_FALSE (edit.getParameterStore()
                      .findTrackParameter (hit->getId(), "native.send." + dirBus->getId() + ".volume")
                      .has_value());

    // The folders themselves and the bus tracks send nowhere.
    for (auto& track : std::vector<std::shared_ptr<Track>> {dir, fx, dirBus, fxBus})
        EXPECT_TRUE (track->getSends().empty()) << track->getName();

    // A second family: the first family's buses still get no sends.
    ASSERT_TRUE (auxBuses().createFamily ("Delay"));
    // The bus is itself a child of DIR, so it has to be left out when the new family's sends are
    // handed out; otherwise reverb and delay buses would feed each other.
    EXPECT_TRUE (dirBus->getSends().empty());
    // One send for each family, also for a track nested in a subfolder.
    EXPECT_EQ (dialog2->getSends().size(), 2u);
}

TEST_F (AuxBusesTest, FamilyNamesAreTrimmedAndMadeUnique)
{
    EXPECT_TRUE (auxBuses().createFamily ("Reverb"));
    EXPECT_TRUE (auxBuses().createFamily ("Reverb"));
    EXPECT_TRUE (auxBuses().createFamily ("  Reverb\t"));
    EXPECT_TRUE (auxBuses().createFamily ("reverb"));
    // The second "Reverb" takes the number 2. The third is trimmed first, finds "Reverb" and
    // "Reverb 2" taken and becomes "Reverb 3". Comparison is case-sensitive, so "reverb" needs no
    // suffix.
    EXPECT_EQ (familyNames(), (std::vector<juce::String> {"Reverb", "Reverb 2", "Reverb 3", "reverb"}));

    const auto secondId = auxBuses().getFamilies()[1].id;
    ASSERT_NE (busFor (secondId, "DIR"), nullptr);
    EXPECT_EQ (busFor (secondId, "DIR")->getName(), "Reverb 2 DIR");

    // A blank name must be refused before anything changes, so the families, tracks and
    // notifications are all compared with their state before the calls.
    const auto notifiedBefore = listener.familiesChanged;
    const auto tracksBefore = edit.getTracks().size();
    EXPECT_FALSE (auxBuses().createFamily (""));
    EXPECT_FALSE (auxBuses().createFamily ("   "));
    EXPECT_EQ (auxBuses().getFamilies().size(), 4u);
    EXPECT_EQ (edit.getTracks().size(), tracksBefore);
    EXPECT_EQ (listener.familiesChanged, notifiedBefore);
}

TEST_F (AuxBusesTest, AFamilyNameWhoseBusNameATrackAlreadyHasIsSuffixed)
{
    // An ordinary track now holds the very name the FX bus of a family "Reverb" would get.
    auto user = createTrack (TrackType::Audio, "Reverb FX", fx->getId());
    ASSERT_TRUE (auxBuses().createFamily ("Reverb"));

    // One clash in one folder moves the whole family to "Reverb 2", so its buses keep a common
    // name. This reference is not used after the next createFamily, which changes the list.
    const auto& family = auxBuses().getFamilies().front();
    EXPECT_EQ (family.name, "Reverb 2");
    ASSERT_NE (busFor (family.id, "FX"), nullptr);
    EXPECT_EQ (busFor (family.id, "FX")->getName(), "Reverb 2 FX");
    EXPECT_EQ (user->getName(), "Reverb FX");

    // Renaming onto the taken name is suffixed too, while the family's own tracks do not block it.
    ASSERT_TRUE (auxBuses().createFamily ("Hall"));
    // The id is copied out, since the renames below go through the family list.
    const auto hallId = auxBuses().getFamilies().back().id;
    EXPECT_TRUE (auxBuses().renameFamily (hallId, "Reverb"));
    // "Reverb" is blocked by the user's track and "Reverb 2" by the first family, which leaves 3.
    EXPECT_EQ (auxBuses().findFamily (hallId)->name, "Reverb 3");
    EXPECT_TRUE (auxBuses().renameFamily (hallId, "Hall"));
    EXPECT_EQ (auxBuses().findFamily (hallId)->name, "Hall");
    // The family's buses are already called "Hall DIR" and "Hall FX" here. If they counted as
    // taken, renaming to the same name would give "Hall 2".
    EXPECT_TRUE (auxBuses().renameFamily (hallId, "Hall"));
    EXPECT_EQ (busFor (hallId, "DIR")->getName(), "Hall DIR");
}

TEST_F (AuxBusesTest, ResolveUniqueFamilyNameIgnoresTheExcludedFamily)
{
    ASSERT_TRUE (auxBuses().createFamily ("Reverb"));
    ASSERT_TRUE (auxBuses().createFamily ("Reverb"));
    const auto firstId = auxBuses().getFamilies()[0].id;

    // A name that clashes with nothing comes back unchanged, with no number.
    EXPECT_EQ (auxBuses().resolveUniqueFamilyName ("Plate", {}), "Plate");
    EXPECT_EQ (auxBuses().resolveUniqueFamilyName ("Reverb", {}), "Reverb 3");
    // The first family is the one holding "Reverb", so leaving it out frees the plain name. With
    // no family left out, the line above gets 3.
    EXPECT_EQ (auxBuses().resolveUniqueFamilyName ("Reverb", firstId), "Reverb");
}

TEST_F (AuxBusesTest, CreatingAFamilyWithoutGroupFoldersStillRefreshesAndNotifies)
{
    Edit empty;
    CountingAuxBusListener emptyListener;
    empty.getAuxBuses().addListener (&emptyListener);
    // Creating a family has to raise this revision even when there is no folder to put a bus in.
    // It is read first because only the increase is checked, not a fixed value.
    const auto revisionBefore = (int) empty.getEditState().getRoot().getChildWithName ("GLOBALS").getProperty (
        EditState::kTrackHierarchyRevisionId);

    ASSERT_TRUE (empty.getAuxBuses().createFamily ("Reverb"));

    EXPECT_TRUE (empty.getTracks().empty());
    EXPECT_EQ (empty.getAuxBuses().getFamilies().size(), 1u);
    EXPECT_EQ (emptyListener.familiesChanged, 1);
    EXPECT_GT ((int) empty.getEditState().getRoot().getChildWithName ("GLOBALS").getProperty (
                   EditState::kTrackHierarchyRevisionId),
               revisionBefore);
    // The listener is destroyed before the edit, so it has to be detached while both exist.
    empty.getAuxBuses().removeListener (&emptyListener);
}

TEST_F (AuxBusesTest, RenameFamilyRenamesItsTracksAndNotifiesOnlyOnChange)
{
    ASSERT_TRUE (auxBuses().createFamily ("Reverb"));
    ASSERT_TRUE (auxBuses().createFamily ("Reverb"));
    const auto secondId = auxBuses().getFamilies()[1].id;
    // Drops the two notifications from creating the families.
    listener.familiesChanged = 0;

    EXPECT_TRUE (auxBuses().renameFamily (secondId, "Reverb 2"));
    // "Reverb" belongs to the first family, so the request resolves to "Reverb 2", the name this
    // family already has. The call succeeds and counts as no change, as do the identical name
    // above and the padded one below.
    EXPECT_TRUE (auxBuses().renameFamily (secondId, "Reverb"));
    EXPECT_TRUE (auxBuses().renameFamily (secondId, "  Reverb 2 "));
    EXPECT_EQ (auxBuses().findFamily (secondId)->name, "Reverb 2");
    EXPECT_EQ (listener.familiesChanged, 0);

    EXPECT_TRUE (auxBuses().renameFamily (secondId, " Plate "));
    EXPECT_EQ (auxBuses().findFamily (secondId)->name, "Plate");
    // One notification for the rename, although two bus tracks were renamed with it.
    EXPECT_EQ (listener.familiesChanged, 1);
    EXPECT_EQ (busFor (secondId, "DIR")->getName(), "Plate DIR");
    EXPECT_EQ (busFor (secondId, "FX")->getName(), "Plate FX");
    EXPECT_EQ (busFor (auxBuses().getFamilies()[0].id, "DIR")->getName(), "Reverb DIR");

    // An empty id, a blank name and an unknown id are each refused, with no notification.
    for (auto& [id, name] : {std::pair {juce::String(), juce::String ("X")}, std::pair {secondId, juce::String ("   ")},
                             std::pair {juce::String ("unknown"), juce::String ("X")}})
        EXPECT_FALSE (auxBuses().renameFamily (id, name)) << id << " / " << name;

    EXPECT_EQ (listener.familiesChanged, 1);
}

TEST_F (AuxBusesTest, DeleteFamilyForgetsTheRecordButKeepsTheTracks)
{
    ASSERT_TRUE (auxBuses().createFamily ("Reverb"));
    // Copied, because the id is still needed after the record is gone.
    const auto familyId = auxBuses().getFamilies().front().id;
    const auto tracksBefore = edit.getTracks().size();
    listener.familiesChanged = 0;

    EXPECT_FALSE (auxBuses().deleteFamily ({}));
    EXPECT_FALSE (auxBuses().deleteFamily ("unknown"));
    EXPECT_EQ (listener.familiesChanged, 0);

    EXPECT_TRUE (auxBuses().deleteFamily (familyId));
    EXPECT_TRUE (auxBuses().getFamilies().empty());
    EXPECT_EQ (auxBuses().findFamily (familyId), nullptr);
    EXPECT_EQ (listener.familiesChanged, 1);
    EXPECT_EQ (edit.getTracks().size(), tracksBefore);
    // The buses are found by the family id stored on the tracks, not through the family list, so
    // they can still be looked up after the record is deleted.
    EXPECT_EQ (auxBuses().getConcreteTracksForFamily (familyId).size(), 2u);
    EXPECT_FALSE (auxBuses().deleteFamily (familyId));
}

TEST_F (AuxBusesTest, AppendRestoredFamilyKeepsTheStoredRecord)
{
    // Unlike createFamily, restoring neither trims the name nor makes it unique: both records keep
    // " Plate " with its spaces.
    EXPECT_TRUE (auxBuses().appendRestoredFamily ({"abc", " Plate "}));
    EXPECT_TRUE (auxBuses().appendRestoredFamily ({"def", " Plate "}));
    EXPECT_EQ (listener.familiesChanged, 2);

    // Refused are an id already in use, an empty id, and a blank or empty name. "ghi" appears
    // twice because neither attempt stores it.
    for (const auto& family : {AuxBusFamily {"abc", "Other"}, AuxBusFamily {"", "Name"}, AuxBusFamily {"ghi", "  "},
                               AuxBusFamily {"ghi", ""}})
        EXPECT_FALSE (auxBuses().appendRestoredFamily (family)) << family.id << " / " << family.name;

    EXPECT_EQ (familyNames(), (std::vector<juce::String> {" Plate ", " Plate "}));
    EXPECT_EQ (auxBuses().findFamily ("abc")->name, " Plate ");
    EXPECT_EQ (listener.familiesChanged, 2);
    // Restoring adds only the record; no bus track is made for it.
    EXPECT_TRUE (auxBuses().getConcreteTracksForFamily ("abc").empty());
}

TEST_F (AuxBusesTest, NewTracksGetSendsToTheBusesOfTheirGroupFolderOnly)
{
    ASSERT_TRUE (auxBuses().createFamily ("Reverb"));
    ASSERT_TRUE (auxBuses().createFamily ("Delay"));
    const auto reverbId = auxBuses().getFamilies()[0].id;
    const auto delayId = auxBuses().getFamilies()[1].id;

    auto nested = createTrack (TrackType::Folder, "Nested", sub->getId());
    // Lies three levels below the group folder, by way of "Nested" and "Sub", so provisioning has
    // to look further up than the direct parent.
    auto deep = createTrack (TrackType::Record, "Deep", nested->getId());
    EXPECT_TRUE (deep->getSends().empty());
    EXPECT_TRUE (nested->getSends().empty());

    // Adds one send for each family's bus in DIR, and none to the buses in FX.
    auxBuses().provisionDefaultSendsForTrack (deep);
    EXPECT_EQ (deep->getSends().size(), 2u);
    EXPECT_EQ (countSendsTo (*deep, busFor (reverbId, "DIR")->getId()), 1);
    EXPECT_EQ (countSendsTo (*deep, busFor (delayId, "DIR")->getId()), 1);
    EXPECT_TRUE (edit.getParameterStore()
                     .findTrackParameter (deep->getId(), "native.send." + busFor (delayId, "DIR")->getId() + ".volume")
                     .has_value());

    // Provisioning again, either way, never doubles a send.
    auxBuses().provisionDefaultSendsForTrack (deep);
    // The same sends approached from the other side: from a bus to the folder's descendants. Both
    // ways must recognise sends that are already there.
    auxBuses().provisionDefaultSendsToAuxBusTrack (dir, busFor (reverbId, "DIR"));
    auxBuses().provisionDefaultSendsToAuxBusTrack (dir, busFor (delayId, "DIR"));
    EXPECT_EQ (deep->getSends().size(), 2u);
    EXPECT_EQ (dialog1->getSends().size(), 2u);
    // "Nested" was never provisioned itself; each of the two folder calls gave it one send.
    EXPECT_EQ (nested->getSends().size(), 2u); // reached through its folder's buses

    // An aux bus track, a group folder, a track outside every group folder and null get nothing.
    auto bus = busFor (reverbId, "FX");
    auxBuses().provisionDefaultSendsForTrack (bus);
    auxBuses().provisionDefaultSendsForTrack (dir);
    // Never added to the edit, so it has no group folder above it.
    auto loose = std::make_shared<AudioTrack> ("Loose");
    auxBuses().provisionDefaultSendsForTrack (loose);
    auxBuses().provisionDefaultSendsForTrack (nullptr);
    EXPECT_TRUE (bus->getSends().empty());
    EXPECT_TRUE (dir->getSends().empty());
    EXPECT_TRUE (loose->getSends().empty());
}

TEST_F (AuxBusesTest, EnsureProvisionedForGroupFolderAddsMissingBusesInFamilyOrder)
{
    ASSERT_TRUE (auxBuses().createFamily ("Reverb"));
    ASSERT_TRUE (auxBuses().createFamily ("Delay"));

    // Made after both families, so it starts without buses.
    auto mus = lifecycle().ensureGroupFolderExists ("MUS");
    ASSERT_NE (mus, nullptr);
    auto score = createTrack (TrackType::Audio, "Score", mus->getId());
    // Clears whatever the setup above may have caused, so that the check below covers the
    // provisioning call alone.
    listener.topologyChanged = 0;

    // Creates the missing buses in the order of the family list, connects the tracks already in
    // the folder, and returns only the tracks it created.
    const auto result = auxBuses().ensureProvisionedForGroupFolder (mus);
    ASSERT_EQ (result.createdTracks.size(), 2u);
    EXPECT_EQ (result.createdTracks[0]->getName(), "Reverb MUS");
    EXPECT_EQ (result.createdTracks[1]->getName(), "Delay MUS");
    EXPECT_EQ (score->getSends().size(), 2u);
    const auto& children = edit.getTrackHierarchy().getChildrenOrderTrackIds (mus->getId());
    // The ordinary track stays first and the buses follow it, Reverb before Delay.
    EXPECT_EQ (children, (TrackHierarchy::TrackIdList {score->getId(), result.createdTracks[0]->getId(),
                                                       result.createdTracks[1]->getId()}));
    EXPECT_EQ (listener.topologyChanged, 0); // the caller notifies

    const auto tracksBefore = edit.getTracks().size();
    // A second run finds both buses present and creates nothing; null is accepted and gives an
    // empty result.
    EXPECT_TRUE (auxBuses().ensureProvisionedForGroupFolder (mus).createdTracks.empty());
    EXPECT_TRUE (auxBuses().ensureProvisionedForGroupFolder (nullptr).createdTracks.empty());
    EXPECT_EQ (edit.getTracks().size(), tracksBefore);
    EXPECT_EQ (score->getSends().size(), 2u);
}

TEST_F (AuxBusesTest, ARefusedBusTrackLeavesTheEditAlone)
{
    // A group folder that is not part of the edit: the lifecycle refuses a child for it.
    auto stranger = TrackGroupFolder::create (*findGroupFolderByKey ("AMB"), nullptr);
    // Never added to the family list: creating a bus uses only the record passed in.
    const AuxBusFamily family {"f", "Reverb"};
    const auto tracksBefore = edit.getTracks().size();

    EXPECT_EQ (auxBuses().createConcreteAuxBusTrack (family, stranger), nullptr);
    EXPECT_EQ (auxBuses().createConcreteAuxBusTrack (family, nullptr), nullptr);
    EXPECT_EQ (edit.getTracks().size(), tracksBefore);

    auto first = auxBuses().createConcreteAuxBusTrack (family, dir);
    ASSERT_NE (first, nullptr);
    // A family may have just one bus in a group folder, so the second request returns null.
    EXPECT_EQ (auxBuses().createConcreteAuxBusTrack (family, dir), nullptr);
    EXPECT_EQ (auxBuses().getConcreteTracksForFamily ("f").size(), 1u);
}

TEST_F (AuxBusesTest, QueriesFollowTheTrackOrder)
{
    auto mus = lifecycle().ensureGroupFolderExists ("MUS");
    const auto folders = auxBuses().getExistingGroupFolders();
    ASSERT_EQ (folders.size(), 3u);
    EXPECT_EQ (folders[0], dir);
    EXPECT_EQ (folders[1], fx);
    EXPECT_EQ (folders[2], mus);

    const auto descendants = auxBuses().getDescendantTracks (dir);
    // "Dialog 2" comes before "Sub", the folder that holds it, although "Sub" was created first.
    // Nested tracks are included, the group folder itself is not.
    EXPECT_EQ (descendants, (std::vector<std::shared_ptr<Track>> {dialog1, dialog2, sub}));
    EXPECT_TRUE (auxBuses().getDescendantTracks (mus).empty());
    EXPECT_TRUE (auxBuses().getDescendantTracks (nullptr).empty());
}

TEST (AuxBusesSendTest, HasSendToDestinationSeesOnlyLiveDestinations)
{
    AudioTrack source ("Source");
    auto live = std::make_shared<AudioTrack> ("Live");
    // The only owner of the track ends with the lambda, which leaves the send pointing at a
    // destroyed track. The lambda returns the id by value, so it outlives the track.
    const auto goneId = [&]
    {
        auto gone = std::make_shared<AudioTrack> ("Gone");
        source.addSend (Send::create (gone, {}));
        return gone->getId();
    }();
    source.addSend (Send::create (live, {}));

    EXPECT_TRUE (AuxBuses::hasSendToDestination (source, live->getId()));
    // The id did belong to a destination, but a send to a destroyed track no longer counts as a
    // match.
    EXPECT_FALSE (AuxBuses::hasSendToDestination (source, goneId));
    EXPECT_FALSE (AuxBuses::hasSendToDestination (source, "other"));
}

TEST_F (AuxBusesTest, ListenersAreAddedOnceAndMayLeaveDuringACall)
{
    CountingAuxBusListener second;
    // Already attached by the fixture. If it were stored twice, the two notifications below would
    // count as 4.
    auxBuses().addListener (&listener);
    auxBuses().addListener (nullptr);
    auxBuses().addListener (&second);
    // Removes a listener from within its own notification, so the loop over the listeners must
    // cope with the list changing under it.
    second.onFamiliesChanged = [&] { auxBuses().removeListener (&second); };

    auxBuses().notifyFamiliesChanged();
    auxBuses().notifyFamiliesChanged();
    auxBuses().notifyTopologyChanged();

    EXPECT_EQ (listener.familiesChanged, 2);
    EXPECT_EQ (listener.topologyChanged, 1);
    // Gets the first call, leaves during it, and so misses the second families call and the
    // topology call.
    EXPECT_EQ (second.familiesChanged, 1);
    EXPECT_EQ (second.topologyChanged, 0);
}
} // namespace
