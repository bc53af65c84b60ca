/*
 * Drives an offline processor's chain controller with a maker that builds processors in-process
 * and a presenter that stores the row menu's callback instead of showing a menu. The tests add
 * entries, then compare views of one chain: its instances, its rows, and its ordered processors,
 * which are matched by pointer against what the editor access holds for each instance id. A menu
 * command takes two steps, the request and then the stored callback. The processors share one
 * state object, which reports the block size they were prepared with.
 */
#include "PluginChainTestSupport.h"

#include "../../../Audio/InProcessTestProcessor.h"
#include "../../Components/Track/Automation/PluginEditorTestSupport.h"

#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Audio/PluginCatalog.h"
#include "Gui/Panels/PluginChain/OfflineProcessorPluginChainListController.h"
#include "Gui/Panels/PluginChain/PluginPickerModal.h"

// The offline processor's own chain: the format of a new insert, a plug-in that cannot be
// made, moves and removal through the row menu, and the lock that keeps its processors
// unchanged while they are in use. Processors are made in-process.

namespace offlineprocessorchaincontrollertest
{
using namespace chaintest;

class OfflineProcessorChainControllerTest : public ::testing::Test
{
protected:
    // The maker must be in place before the first insert, since adding a plug-in asks for its
    // processor at once. Both lambdas hold this, which is valid as long as the controller is a
    // member of the same fixture.
    void SetUp() override
    {
        controller.setProcessorMaker (makeProcessors());
        controller.setRowMenuPresenter ([this] (const ContextualMenuModel& model, std::function<void (int)> choose)
                                        {
                                            lastMenu = model;
                                            pendingChoice = std::move (choose);
                                        });
    }

    // Asks for the row's menu, which makes the presenter fill pendingChoice, then runs that
    // callback with the command id. The tests use 3 to move down and 1 to remove. A failed
    // assertion leaves only this helper, not the test that called it.
    void choose (const juce::String& rowId, int id)
    {
        controller.requestShowRowMenu (rowId, {});
        ASSERT_TRUE (pendingChoice != nullptr);
        // Emptied before the call, so a later request that brings no menu fails the assertion
        // above instead of running an old callback.
        std::exchange (pendingChoice, nullptr) (id);
    }

    // Lists an insert whose processor could not be made too, since it reads the instances and not
    // the processors.
    std::vector<std::string> chain() const
    {
        std::vector<std::string> names;
        for (const auto& instance : controller.getPlugins().getInstances())
            names.push_back (instance.getEntry().name.toStdString());
        return names;
    }

    // The index is not checked. An id belongs to the insert and not to its position, so after a
    // move the same index gives another id.
    juce::String idAt (int index) const { return controller.getPlugins().getInstances()[(size_t) index].getInstanceId(); }

    /** In-process processors; "Broken" cannot be made. */
    OfflineProcessorPluginChainListController::ProcessorMaker makeProcessors()
    {
        return [this] (const TrackPluginInstance& instance, double sampleRate, int blockSize)
        {
            // Fails before any processor exists. The text travels with the result and is what the
            // row later shows as its reason.
            if (instance.getEntry().name == "Broken")
                return PluginCreationResult::failure ("Unable to create plugin instance: no");
            // Each processor gets the same state, so a test can read it without reaching into the
            // processor. Ownership leaves with the result.
            auto processor = std::make_unique<test::InProcessTestProcessor> (state, 1.0f);
            processor->prepareToPlay (sampleRate, blockSize); // as the runtime factory does
            return PluginCreationResult::success (std::move (processor));
        };
    }

    Edit edit;
    // Declaration order matters from here: windows is built on access and the controller on edit
    // and windows, so each must exist first. Destruction runs in reverse, the controller before
    // what it was given.
    plugineditortest::TestPluginEditorAccess access;
    PluginEditorWindowsManager windows {access};
    std::shared_ptr<test::InProcessProcessorState> state = std::make_shared<test::InProcessProcessorState>();
    OfflineProcessorPluginChainListController controller {edit, windows};
    ContextualMenuModel lastMenu;
    // Empty unless a requested menu still waits for its choice.
    std::function<void (int)> pendingChoice;
};

// Comp is added with no format provider and gets Stereo. EQ is added after the provider says Mono,
// and Comp's format stays as it was, so a provider affects later inserts only.
TEST_F (OfflineProcessorChainControllerTest, ANewChainIsEmptyAndTakesStereoUnlessToldOtherwise)
{
    EXPECT_TRUE (controller.getRows().empty());
    EXPECT_TRUE (controller.canAddPlugin());
    EXPECT_EQ (controller.getChainId().length(), 32);

    ASSERT_TRUE (controller.addPlugin (entry ("Comp")));
    controller.setChannelsFormatProvider ([] { return ChannelsFormat::Mono; });
    ASSERT_TRUE (controller.addPlugin (entry ("EQ")));

    const auto& instances = controller.getPlugins().getInstances();
    EXPECT_EQ (instances[0].getInputFormat(), ChannelsFormat::Stereo);
    EXPECT_EQ (instances[0].getOutputFormat(), ChannelsFormat::Stereo);
    EXPECT_EQ (instances[1].getInputFormat(), ChannelsFormat::Mono);
    EXPECT_EQ (controller.getOrderedProcessors().size(), 2u);
    // The same pointer on both sides shows that the chain hands out the registered processor and
    // not a second one.
    EXPECT_EQ (controller.getOrderedProcessors()[0], access.get (idAt (0))) << "registered with the editor access";
    // Nothing in the test sets a block size; 512 is what the controller itself passed to the
    // maker.
    EXPECT_EQ (state->preparedBlockSize.load(), 512);
}

// A failed plug-in keeps its place among the rows but has no entry among the processors, so the
// two indexes part after it: EQ is row 2 and processor 1.
TEST_F (OfflineProcessorChainControllerTest, APlugInThatCannotBeMadeIsARowWithoutAProcessor)
{
    ASSERT_TRUE (controller.addPlugin (entry ("Comp")));
    ASSERT_TRUE (controller.addPlugin (entry ("Broken")));
    ASSERT_TRUE (controller.addPlugin (entry ("EQ")));

    EXPECT_EQ (chain(), (std::vector<std::string> {"Comp", "Broken", "EQ"}));
    ASSERT_EQ (controller.getRows().size(), 3u);
    EXPECT_EQ (controller.getRows()[1].name, "Broken");
    EXPECT_EQ (controller.getRows()[1].unavailableReason, "Unable to create plugin instance: no");
    EXPECT_EQ (controller.getRows()[0].unavailableReason, "");
    const auto ordered = controller.getOrderedProcessors();
    ASSERT_EQ (ordered.size(), 2u);
    EXPECT_EQ (ordered[0], access.get (idAt (0)));
    EXPECT_EQ (ordered[1], access.get (idAt (2)));
    EXPECT_EQ (access.get (idAt (1)), nullptr);
}

// The registration takes the processor and, refused (no engine behind the editor windows,
// no graph or no plug-in store in it), destroys it: the chain must not keep its pointer for
// the preview and the renders. The refusal comes inside the picker's choice, and its message
// replaces the picker only once the picker has closed.
TEST_F (OfflineProcessorChainControllerTest, ARefusedRegistrationLeavesTheChainAsItWasAndSaysWhy)
{
    // This window only records sessions and holds no processors, unlike the fixture's access, so a
    // registration through noEngine is refused.
    ProbingEditorWindow sessionsOnly;
    PluginEditorWindowsManager noEngine {sessionsOnly};
    OfflineProcessorPluginChainListController refusing {edit, noEngine};
    refusing.setProcessorMaker (makeProcessors());
    CapturingModalHost host;
    refusing.setMessageHost (&host);
    // With a single entry in the catalogue, the Return key below can only pick Comp.
    const PluginCatalog catalog (PluginFileFormat::VST3, {entry ("Comp")});
    refusing.setRequestPluginPickerFn (
        [&] (const juce::Rectangle<int>&, std::function<void (const PluginCatalogEntry&)> chosen)
        { showPluginPickerModal (host, catalog, std::move (chosen)); });
    // Staying at 0 shows that the refused insert was never announced, not even as added and then
    // taken out.
    int rowChanges = 0;
    refusing.setRowsChangedFn ([&] { ++rowChanges; });

    refusing.requestAddPlugin ({});
    ASSERT_NE (dynamic_cast<PluginPickerModal*> (host.shown.get()), nullptr);
    host.shown->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // OK on "Comp"
    EXPECT_TRUE (refusing.getPlugins().getInstances().empty());
    EXPECT_TRUE (refusing.getRows().empty());
    EXPECT_EQ (rowChanges, 0);
    const auto ordered = refusing.getOrderedProcessors();
    EXPECT_TRUE (ordered.empty());

    // What the preview does with them: a freed processor is a use after free.
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    for (auto* processor : ordered)
        processor->processBlock (block, midi);

    // The message comes later through the message loop. The wait ends on whatever panel is shown,
    // and the cast below tells the message from the picker.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return host.shown != nullptr; }));
    auto* message = dynamic_cast<MessageCallOut*> (host.shown.get());
    ASSERT_NE (message, nullptr) << "the refusal says nothing";
    EXPECT_EQ (message->getTitle(), "Plug-in not added");
    EXPECT_EQ (message->getMessage(), "Comp was not added: the audio engine is not running, so nothing can host it.");
}

TEST_F (OfflineProcessorChainControllerTest, RowMenuMovesByPositionAndRemovalClosesTheEditorAndDropsTheProcessor)
{
    for (const auto* name : {"A", "B", "C"})
        ASSERT_TRUE (controller.addPlugin (entry (name)));
    const auto& rows = controller.getRows();
    EXPECT_FALSE (rows[0].canMoveUp);
    EXPECT_TRUE (rows[0].canMoveDown);
    EXPECT_FALSE (rows[2].canMoveDown);
    // An internal row refers to its insert by chain id and instance id together, the same pair
    // that performRemove and the editor session take.
    EXPECT_EQ (controller.getInternalRows()[1].refs,
               (std::vector<TrackPluginRef> {{controller.getChainId(), idAt (1)}}));

    // A goes from index 0 to 1 and B takes its place.
    choose (idAt (0), 3); // "Move down"
    EXPECT_EQ (chain(), (std::vector<std::string> {"B", "A", "C"}));

    // The shown insert: the editor window closes before the processor goes.
    const auto shownId = idAt (1);
    // Opens A's editor, now at index 1, so that the removal has a window to close. The id was
    // copied beforehand because it must still name A once A has left the chain.
    windows.updateDisplayedPluginSession (PluginEditorDisplaySessionBuilder::build ({{controller.getChainId(), shownId}}));
    choose (shownId, 1); // "Remove insert"
    EXPECT_FALSE (windows.getShownSession().has_value());
    EXPECT_EQ (access.get (shownId), nullptr) << "unregistered";
    EXPECT_EQ (chain(), (std::vector<std::string> {"B", "C"}));
    EXPECT_EQ (controller.getRows().size(), 2u);
    EXPECT_EQ (controller.getOrderedProcessors().size(), 2u);
}

TEST_F (OfflineProcessorChainControllerTest, ALockedChainRefusesEveryChange)
{
    std::function<void (const PluginCatalogEntry&)> pick;
    // Keeps the callback instead of answering it, so the choice can be made after the lock is set.
    controller.setRequestPluginPickerFn ([&] (const juce::Rectangle<int>&, std::function<void (const PluginCatalogEntry&)> c)
                                         { pick = std::move (c); });
    ASSERT_TRUE (controller.addPlugin (entry ("A")));
    ASSERT_TRUE (controller.addPlugin (entry ("B")));
    controller.requestAddPlugin ({});
    ASSERT_TRUE (pick != nullptr);

    controller.setChainLocked (true);
    EXPECT_FALSE (controller.canAddPlugin());
    for (const auto& row : controller.getRows())
        EXPECT_FALSE (row.canRemove || row.canMoveUp || row.canMoveDown) << row.name;

    pick (entry ("C")); // chosen in a picker opened before the lock
    // The menu still reaches the presenter while locked, or choose would fail its assertion.
    // Unlocked, these commands would move A down and remove an insert; here they change nothing.
    choose (idAt (0), 3);
    choose (idAt (1), 1);
    EXPECT_EQ (chain(), (std::vector<std::string> {"A", "B"}));
    EXPECT_EQ (controller.getOrderedProcessors().size(), 2u);
    EXPECT_NE (access.get (idAt (1)), nullptr);

    controller.setChainLocked (false);
    EXPECT_TRUE (controller.canAddPlugin());
    EXPECT_TRUE (controller.getRows()[0].canMoveDown);
}
// Judged against a track: an insert without a processor names itself and its reason; one
// whose processor has fewer channels than the track is refused for that track's format
// only; nothing is judged without a track. A plug-in refused for one format is made again
// for another, but never while the chain is locked.
TEST_F (OfflineProcessorChainControllerTest, TheChainIsJudgedAgainstTheTrackItIsToProcess)
{
    // Replaces the fixture's maker: "Mono" is made only when its instance's input format is Mono,
    // and other names go to the fallback, which the lambda holds by value.
    controller.setProcessorMaker (
        [this, fallback = makeProcessors()] (const TrackPluginInstance& instance, double rate, int block)
        {
            if (instance.getEntry().name != "Mono")
                return fallback (instance, rate, block);
            if (instance.getInputFormat() != ChannelsFormat::Mono)
                return PluginCreationResult::failure ("Plug-in does not support this track's channel format: Mono (" +
                                                      ChannelsFormatToToken (instance.getInputFormat()) + ")");
            auto processor =
                std::make_unique<test::InProcessTestProcessor> (state, 1.0f, juce::AudioChannelSet::mono());
            return PluginCreationResult::success (std::move (processor));
        });
    controller.setChannelsFormatProvider ([] { return ChannelsFormat::Stereo; });
    ASSERT_TRUE (controller.addPlugin (entry ("Comp"))); // stereo
    ASSERT_TRUE (controller.addPlugin (entry ("Broken")));
    ASSERT_TRUE (controller.addPlugin (entry ("Mono"))); // refused for Stereo
    // The reasons in row order, with an empty string for a row that has none.
    const auto reasons = [this]
    {
        std::vector<std::string> shown;
        for (const auto& row : controller.getRows())
            shown.push_back (row.unavailableReason.toStdString());
        return shown;
    };
    const juce::String broken = "Unable to create plugin instance: no";

    // Without a track, the first insert lacking a processor is reported: Broken at index 1 comes
    // before Mono at index 2. Removing Broken brings up Mono's reason, which already names its
    // plug-in and so gets no prefix.
    controller.judgeFor (std::nullopt);
    EXPECT_EQ (controller.whyCannotProcess(), "Broken is unavailable: " + broken);
    ASSERT_TRUE (controller.performRemove ({{controller.getChainId(), idAt (1)}}));
    EXPECT_EQ (controller.whyCannotProcess(), "Plug-in does not support this track's channel format: Mono (Stereo)");

    // Comp keeps its processor but has too few channels for FiveOne. Mono's reason changes from
    // (Stereo) to (FiveOne), which shows that the maker was asked again with the new format.
    controller.judgeFor (ChannelsFormat::FiveOne); // tried again, and refused again
    EXPECT_EQ (reasons(),
               (std::vector<std::string> {"Plug-in does not support this track's channel format: Comp (FiveOne)",
                                          "Plug-in does not support this track's channel format: Mono (FiveOne)"}));
    EXPECT_EQ (controller.whyCannotProcess(), "Plug-in does not support this track's channel format: Comp (FiveOne)");

    controller.setChainLocked (true);
    controller.judgeFor (ChannelsFormat::Mono);
    // The one processor is Comp's, which the lock leaves in place.
    EXPECT_EQ (controller.getOrderedProcessors().size(), 1u) << "nothing made while locked";
    controller.setChainLocked (false);
    // The same call now makes Mono's processor, and Comp's reason goes too, since its channels are
    // enough for a mono track.
    controller.judgeFor (ChannelsFormat::Mono);
    EXPECT_EQ (reasons(), (std::vector<std::string> {"", ""}));
    EXPECT_EQ (controller.whyCannotProcess(), "");
    ASSERT_EQ (controller.getOrderedProcessors().size(), 2u);
    EXPECT_EQ (controller.getOrderedProcessors()[1], access.get (idAt (1))) << "registered with the editor access";
    EXPECT_EQ (controller.getOrderedProcessors()[1]->getTotalNumInputChannels(), 1);
}

} // namespace offlineprocessorchaincontrollertest
