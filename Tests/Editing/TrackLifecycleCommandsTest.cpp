/*
 * Runs batches of track additions and renames against an in-memory Edit and checks the result by
 * reading that edit back. The add command takes a list of requests and returns the ids of the
 * tracks it made, which the tests resolve to names, parents, outputs and sends. Names depend on
 * what the edit already holds and on the whole batch, so the naming cases each get an Edit of
 * their own. The last test stands apart: it passes a logging plug-in to different owners and
 * compares the order of its teardown.
 */
#include "Editing/TrackLifecycleCommands.h"
#include "Audio/PluginCreationResult.h"
#include "Audio/TestPluginInstance.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "Model/Send.h"
#include "Model/Track.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackHierarchyController.h"
#include "Model/TrackPluginList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using Ids = std::vector<juce::String>;
using AddRequest = AddTracksCommand::Request;
using Kind = AddTracksCommand::ParentKind;

// Builds a request whose parent is found by category key, so the folder id stays empty. The
// default key leads to the folder that edittest::groupFolder returns, which the "Dx" check below
// relies on.
AddRequest inCategory (int count, const juce::String& name, const juce::String& key = "DIR",
                    TrackType type = TrackType::Audio)
{
    return {count, type, name, Kind::InCategory, {}, key};
}

// The counterpart for a parent given by track id: here the key is the field left empty.
AddRequest inFolder (int count, const juce::String& name, const juce::String& folderId)
{
    return {count, TrackType::Audio, name, Kind::InFolder, folderId, {}};
}

class AddTracksCommandTest : public ::testing::Test
{
protected:
    Ids namesOf (const Ids& ids) const { return edittest::namesOf (edit, ids); }

    Edit edit;
    // Constructed from edit, so it must stay declared after it: members are built in declaration
    // order.
    AddTracksCommand command {edit, nullptr};
};

TEST_F (AddTracksCommandTest, NamesAreUniqueAndABaseAskedTwiceIsNumberedFromItsFirstCopy)
{
    struct Case
    {
        const char* what;
        std::vector<AddRequest> requests;
        Ids expected;
    };
    // Numbering looks at how often a base is asked for across the whole batch. One request keeps
    // the name bare; two give 1 and 2, whether they come as one line of two or two lines of one. A
    // base ending in a digit takes letters instead. In the last case "Fx" is asked for twice and
    // one line is refused, so the tally of two still turns the survivor into "Fx 1".
    const std::vector<Case> cases {
        {"one Audio", {inCategory (1, "Audio")}, {"Audio"}},
        {"two Audio", {inCategory (2, "Audio")}, {"Audio 1", "Audio 2"}},
        {"two requests of one", {inCategory (1, "Audio"), inCategory (1, "Audio")}, {"Audio 1", "Audio 2"}},
        {"a base ending in a digit", {inCategory (2, "Mic 2")}, {"Mic 2A", "Mic 2B"}},
        {"a skipped line still counts for the tally", {inCategory (1, "Fx"), inCategory (1, "Fx", "NOPE")}, {"Fx 1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh edit for each case, because tracks left by an earlier case would shift the names
        // of the next.
        Edit local;
        AddTracksCommand localCommand (local, nullptr);
        EXPECT_EQ (edittest::namesOf (local, localCommand.run (c.requests)), c.expected);
    }

    const auto dir = edittest::groupFolder (edit);
    edittest::addTrack (edit, TrackType::Audio, "Audio 3", dir);
    // A single request would keep the bare name in an empty edit, but "Audio 3" exists, so the
    // count goes on from there to 4.
    EXPECT_EQ (namesOf (command.run ({inCategory (1, "Audio")})), (Ids {"Audio 4"}));
}

TEST_F (AddTracksCommandTest, LinesThatCannotBePlacedAreSkippedAndTheRestGoOn)
{
    const auto dir = edittest::groupFolder (edit);
    const auto audio = edittest::addTrack (edit, TrackType::Audio, "Lead", dir);
    const auto folder = edittest::addTrack (edit, TrackType::Folder, "Scenes", dir);

    // The first five lines each fail for a different reason: a count of zero, a parent that is an
    // audio track, an empty id, an unknown id and an unknown key. None of them may stop the two
    // good lines that follow.
    const auto created = command.run ({
        inCategory (0, "Zero"),
        inFolder (1, "Under audio", audio->getId()),
        inFolder (1, "Nowhere", ""),
        inFolder (1, "Unknown", "no-such-id"),
        inCategory (1, "Bad key", "NOPE"),
        inFolder (2, "Take", folder->getId()),
        inCategory (1, "Dx"),
    });

    EXPECT_EQ (namesOf (created), (Ids {"Take 1", "Take 2", "Dx"}));
    EXPECT_EQ (edittest::childNames (edit, folder), (Ids {"Take 1", "Take 2"}));
    // The result has no gaps for skipped lines, so index 2 is "Dx" although it is the seventh
    // request.
    EXPECT_EQ (edit.getTrackMap().at (created[2])->getParent(), dir.get());
    EXPECT_EQ (edit.getTrackMap().at (created[0])->getOutput().lock(), folder) << "routed to the parent";
    // A key that matches nothing must not bring a new group folder into being.
    EXPECT_EQ (edit.findGroupFolderTrackByKey ("NOPE"), nullptr);
    EXPECT_TRUE (command.run ({}).empty());
}

TEST_F (AddTracksCommandTest, AnInactiveCategoryIsActivatedAndGetsEveryFamilysBusWithTheFamilysCommonChain)
{
    const auto dir = edittest::groupFolder (edit);
    auto& auxBuses = edit.getAuxBuses();
    ASSERT_TRUE (auxBuses.createFamily ("Verb"));
    ASSERT_TRUE (auxBuses.createFamily ("Delay"));
    const auto verbId = auxBuses.getFamilies()[0].id;
    const auto dirVerb = auxBuses.getConcreteTracksForFamily (verbId);
    // One track for the family at this point. It is the reference for the chain and the one
    // excluded when the new bus is looked for below.
    ASSERT_EQ (dirVerb.size(), 1u);
    const PluginCatalogEntry eq {"VST3:/eq", "Eq", "M", "/eq"};
    const PluginCatalogEntry comp {"VST3:/comp", "Comp", "M", "/comp"};
    // Only this bus gets plug-ins, so whatever chain the FX bus ends up with must have been taken
    // from here, in the order Eq, Comp.
    ASSERT_TRUE (dirVerb[0]->getPlugins().append (eq, dirVerb[0]->getFormat()));
    ASSERT_TRUE (dirVerb[0]->getPlugins().append (comp, dirVerb[0]->getFormat()));

    // Puts FX into the inactive state first; otherwise the activation checked after the run would
    // prove nothing.
    edit.getTrackLifecycleService().setGroupFolderActive ("FX", false);
    const auto fx = edit.findGroupFolderTrackByKey ("FX");
    ASSERT_NE (fx, nullptr);
    ASSERT_FALSE (fx->isActive());

    const auto created = command.run ({inCategory (2, "Hit", "FX")});
    ASSERT_EQ (created.size(), 2u);
    EXPECT_TRUE (fx->isActive());

    const auto fxVerb = auxBuses.getConcreteTracksForFamily (verbId);
    ASSERT_EQ (fxVerb.size(), 2u);
    std::shared_ptr<AuxBusTrack> newVerb;
    // Finds the new bus by exclusion, so the test does not depend on the order in which the
    // family's tracks are listed.
    for (const auto& track : fxVerb)
        if (track != dirVerb[0])
            newVerb = track;
    ASSERT_NE (newVerb, nullptr);
    EXPECT_EQ (newVerb->getName(), "Verb FX");
    EXPECT_EQ (newVerb->getParent(), fx.get());
    ASSERT_EQ (newVerb->getPlugins().size(), 2);
    EXPECT_EQ (newVerb->getPlugins().getInstances()[0].getEntry().name, "Eq");
    EXPECT_EQ (newVerb->getPlugins().getInstances()[1].getEntry().name, "Comp");
    EXPECT_EQ (auxBuses.getConcreteTracksForFamily (auxBuses.getFamilies()[1].id).size(), 2u) << "one per family";

    for (const auto& id : created)
        EXPECT_TRUE (AuxBuses::hasSendToDestination (*edit.getTrackMap().at (id), newVerb->getId()));

    // A second batch in the same folder makes no further buses.
    const auto tracksBefore = edit.getTracks().size();
    ASSERT_EQ (command.run ({inCategory (1, "Hit", "FX")}).size(), 1u);
    // The single extra track is the audio track itself; a repeated bus for either family would
    // make the difference larger.
    EXPECT_EQ (edit.getTracks().size(), tracksBefore + 1);
    // False means nothing was added: the folder already has a bus for each family, and a null
    // folder is accepted and ignored.
    EXPECT_FALSE (command.provisionAuxFamilyTracksForGroupFolder (fx));
    EXPECT_FALSE (command.provisionAuxFamilyTracksForGroupFolder (nullptr));
}

TEST (RenameTracksCommandTest, RenamesToUniqueTrimmedNames)
{
    Edit edit;
    const auto dir = edittest::groupFolder (edit);
    const auto a = edittest::addTrack (edit, TrackType::Audio, "A", dir);
    const auto b = edittest::addTrack (edit, TrackType::Audio, "B", dir);

    RenameTracksCommand rename (edit);
    // Both names trim to "Dialog", so the command has to tell them apart, and the unknown id must
    // not stop the other two. The checks fix only the common start of the names, not which suffix
    // is given.
    rename.run ({{a->getId(), "  Dialog  "}, {b->getId(), "Dialog"}, {"nope", "X"}});
    EXPECT_NE (a->getName(), b->getName());
    EXPECT_TRUE (a->getName().startsWith ("Dialog"));
    EXPECT_TRUE (b->getName().startsWith ("Dialog"));
    EXPECT_FALSE (a->getName().endsWithChar (' '));

    rename.run ({{a->getId(), "   "}});
    EXPECT_TRUE (a->getName().startsWith ("Dialog")) << "an empty name keeps the current one";
}

//==============================================================================
/** A plug-in that writes down how it leaves: its editor deleted, its resources released,
    itself destroyed, in the order these happen. */
class DepartureLog final : public test::TestPluginInstance
{
public:
    explicit DepartureLog (std::vector<std::string>& eventsToUse)
        : TestPluginInstance ("DepartureLog",
                              BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
          events (eventsToUse)
    {
    }
    ~DepartureLog() override { events.push_back ("destroyed"); }

    // Keeps a reference to the test's event list rather than to the processor, so its destructor
    // can log without touching its owner.
    struct Editor final : juce::AudioProcessorEditor
    {
        Editor (DepartureLog& owner) : AudioProcessorEditor (owner), events (owner.events) {}
        ~Editor() override { events.push_back ("editor deleted"); }
        void paint (juce::Graphics&) override {}
        std::vector<std::string>& events;
    };

    void releaseResources() override { events.push_back ("resources released"); }
    juce::AudioProcessorEditor* createEditor() override { return new Editor (*this); }
    bool hasEditor() const override { return true; }

private:
    std::vector<std::string>& events;
};

// However a processor is let go, it leaves as every hosted plug-in must: editor, then its
// resources, then the processor. Among those ways is a hand-over refused for want of a graph.
TEST (PluginProcessorDeparture, EveryWayOfLettingAProcessorGoDisposesOfIt)
{
    AddTracksCommand::NoGraphActions noGraph;
    // Each function takes the handle by value and therefore owns the processor; when it returns,
    // nothing outside may still hold it. The first one must also see the hand-over answered with
    // false.
    const std::pair<const char*, std::function<void (PluginProcessorHandle)>> ways[] = {
        {"refused by the stand-in for a missing graph", [&noGraph] (PluginProcessorHandle processor)
         { EXPECT_FALSE (noGraph.registerAdHocProcessor ("offline", std::move (processor))); }},
        {"a creation result dropped", [] (PluginProcessorHandle processor)
         { [[maybe_unused]] const auto result = PluginCreationResult::success (std::move (processor)); }},
        {"a handle reset", [] (PluginProcessorHandle processor) { processor.reset(); }},
        {"a list of them cleared",
         [] (PluginProcessorHandle processor)
         {
             std::vector<PluginProcessorHandle> retired;
             retired.push_back (std::move (processor));
             retired.clear();
         }},
    };
    for (const auto& [how, letGo] : ways)
    {
        SCOPED_TRACE (how);
        // Declared before the processor, since the last entry is written from the processor's
        // destructor.
        std::vector<std::string> events;
        auto processor = std::make_unique<DepartureLog> (events);
        // An editor has to be open before the processor is let go, or there would be no deletion
        // to put in order.
        ASSERT_NE (processor->createEditorIfNeeded(), nullptr);
        letGo (std::move (processor));
        EXPECT_EQ (events, (std::vector<std::string> {"editor deleted", "resources released", "destroyed"}));
    }
}
} // namespace
