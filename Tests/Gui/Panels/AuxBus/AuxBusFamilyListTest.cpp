/*
 * Changes the edit's aux bus families, or acts through the box's own controls, and checks that the
 * entries, the tracks and the recorded gestures and graph rebuilds follow. A change of the family
 * list rebuilds the entries, so references into an entry hold only until the next makeFamily,
 * rename or delete, whereas a family id stays good throughout. Panels such as the picker and the
 * delete question are read back from the host, and the rename call-out is found among the list's
 * children. The list sits in a window on the desktop because that call-out needs keyboard focus.
 * Heights and columns are checked against pixel sums worked out from the layout.
 */
#include "AuxBusFixture.h"

#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Components/Common/ui/TextEditTooltip.h"
#include "Gui/Panels/AuxBus/AddAuxBusModal.h"
#include "Gui/Panels/AuxBus/AuxBusFamilyComponent.h"
#include "Gui/Panels/AuxBus/AuxBusFamilyController.h"
#include "Gui/Panels/AuxBus/AuxBusFamilyInsertsController.h"
#include "Gui/Panels/AuxBus/AuxBusFamilyList.h"
#include "Gui/Panels/PluginChain/PluginPickerModal.h"
#include "Model/TrackPluginList.h"

// The "Aux Buses" box over a real edit with three group folders: its grid, "+ add send",
// renaming in place, the family menu acting by id, the confirmation before a delete, and
// gestures across a rebuild of the entries.

namespace auxbusfamilylisttest
{
using namespace auxbustest;

class AuxBusFamilyListTest : public AuxBusFixture
{
protected:
    void SetUp() override
    {
        AuxBusFixture::SetUp();
        window.setBounds (0, 0, 400, 800);
        window.addAndMakeVisible (list);
        // The rename call-out takes the keyboard focus: its host is on screen.
        window.addToDesktop (0);
        window.setVisible (true);
        // 332 px is the narrowest ordinary width that gives two columns.
        list.setBounds (0, 0, 332, 500);
        // Hooked up last, so that the first layout above is not counted.
        list.onPreferredHeightChanged = [this] { ++heightChanges; };
    }

    // A rename call-out that a test leaves open would otherwise stay modal after the test has
    // ended.
    void TearDown() override { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); }

    // Searches from the last child down, because a component added later lies further along; with
    // several call-outs open this finds the latest. The editor is the box's first child. Returns
    // null when no call-out is open.
    TextEditTooltip* newestCallOut()
    {
        for (int i = list.getNumChildComponents(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (list.getChildComponent (i)))
                return dynamic_cast<TextEditTooltip*> (box->getChildComponent (0));
        return nullptr;
    }

    // Null both when the host is empty and when it shows some other kind of panel, so a null check
    // covers the two cases.
    MessageCallOut* confirmation() { return dynamic_cast<MessageCallOut*> (host.panel.get()); }

    // Names in the order the edit keeps the families, which the tests compare as well as the
    // names.
    std::vector<juce::String> familyNames()
    {
        std::vector<juce::String> names;
        for (const auto& family : buses().getFamilies())
            names.push_back (family.name);
        return names;
    }

    juce::Component window;
    /** "+" on the family's insert list, then OK in the picker on the catalog entry. */
    void addInsertThroughThePicker (size_t entryIndex, const juce::String& pluginName)
    {
        auto& insertList = list.getEntries()[entryIndex].component->getInsertChainList();
        // A failed ASSERT leaves this helper alone; the calling test carries on and fails at its
        // own checks.
        ASSERT_TRUE (insertList.canAddPlugin());
        insertList.onAddPluginRequested (insertList.getAddButton().getScreenBounds());
        auto* picker = dynamic_cast<PluginPickerModal*> (host.panel.get());
        ASSERT_NE (picker, nullptr) << "the picker is shown";
        // The list selects by id, so the readable name is first looked up in the catalog. The
        // notification is synchronous because OK follows at once and the picker must know the
        // selection by then.
        for (const auto& entry : catalog.getEntries())
            if (entry.name == pluginName)
                picker->getPluginList().setSelectedKey (entry.id, juce::sendNotificationSync);
        picker->triggerPrimaryAction();
    }

    // Declared after the window, so it is destroyed first and leaves its parent while that still
    // exists.
    AuxBusFamilyList list {edit, graph, editors, host, gestures, values, &catalog};
    int heightChanges = 0;
};

TEST_F (AuxBusFamilyListTest, WithoutFamiliesItIsTheHeaderAndTheButton)
{
    EXPECT_EQ (list.getTitle(), "Aux Buses");
    // 36 px of header, 30 px for the button and 4 px at the bottom.
    EXPECT_EQ (list.getPreferredHeight(), 70);
    // Content (4, 36, 324, 460): the bottom 30 px hold the 70 px button, centred, 22 px high.
    EXPECT_EQ (list.getAddSendButton().getBounds(), juce::Rectangle<int> (4 + (324 - 70) / 2, 36 + 460 - 30 + 4, 70, 22));
}

TEST_F (AuxBusFamilyListTest, ColumnsFollowTheWidthAndRowsTheTallestFamily)
{
    makeFamily ("Reverb");
    makeFamily ("Delay");
    ASSERT_EQ (list.getEntries().size(), 2u);

    // The list's own answers at each width: its content is 8 px narrower; with no room at
    // all it keeps two columns. Two families of 170 px share one row in two columns.
    struct Case
    {
        int width, columns;
    };
    // Two columns need 160 + 4 + 160 = 324 px of content. A width of 332 leaves exactly that, and
    // 331 leaves 323 and falls back to one column. Widths 8 and 0 leave 0 and -8, the cases
    // without room.
    for (const auto c : {Case {331, 1}, Case {332, 2}, Case {8, 2}, Case {0, 2}})
    {
        SCOPED_TRACE (c.width);
        EXPECT_EQ (list.getColumnCountForContentWidth (c.width - 8), c.columns);
        // In two columns both families share a row, 170 + 70 = 240. In one column the second row
        // and the 6 px gap are added, which gives 416.
        EXPECT_EQ (list.getPreferredHeightForWidth (c.width), c.columns == 2 ? 170 + 70 : 170 + 6 + 170 + 70);
        list.setBounds (0, 0, c.width, 500);
        const auto& entries = list.getEntries();
        // Equal tops mean the same row. This checks that the real layout agrees with the column
        // count reported above.
        EXPECT_EQ (entries[1].component->getY() == entries[0].component->getY(), c.columns == 2)
            << "the second family beside the first";
    }

    makeFamily ("Echo");
    ASSERT_EQ (list.getEntries().size(), 3u);
    // Without inserts each family asks 170 px.
    EXPECT_EQ (list.getPreferredHeightForWidth (332), 170 + 6 + 170 + 70) << "two columns: two rows";
    EXPECT_EQ (list.getPreferredHeightForWidth (331), 3 * 170 + 2 * 6 + 70) << "one column";

    // The list is given the height it asked for, so the positions below are those of a layout
    // without spare room.
    list.setBounds (0, 0, 332, list.getPreferredHeightForWidth (332));
    const auto& entries = list.getEntries();
    EXPECT_EQ (entries[0].component->getBounds(), juce::Rectangle<int> (4, 36, 160, 170));
    EXPECT_EQ (entries[1].component->getBounds(), juce::Rectangle<int> (168, 36, 160, 170));
    // The third family starts the second row in the left column, 6 px below the first row. It
    // keeps the column width of 160 although nothing stands beside it.
    EXPECT_EQ (entries[2].component->getBounds(), juce::Rectangle<int> (4, 36 + 170 + 6, 160, 170));
    EXPECT_EQ (entries[2].component->getTitle(), "Echo");
    EXPECT_GT (heightChanges, 0);
}

// The side panel at 1440 x 900 is 232 px wide: one family per row, as wide as the content.
TEST_F (AuxBusFamilyListTest, AtTheSidePanelsWidthScreenshots)
{
    makeFamily ("Room");
    makeFamily ("Delay");
    list.setBounds (0, 0, 232, list.getPreferredHeightForWidth (232));
    const auto& entries = list.getEntries();
    // The single column takes the whole content, 232 - 8 = 224 px, rather than staying at the 160
    // px minimum.
    EXPECT_EQ (entries[0].component->getBounds(), juce::Rectangle<int> (4, 36, 224, 170));
    EXPECT_EQ (entries[1].component->getBounds(), juce::Rectangle<int> (4, 36 + 170 + 6, 224, 170));
    for (const float scale : {1.0f, 2.0f})
        EXPECT_TRUE (guitest::writePng (guitest::paintIntoImageAtScale (list, scale, juce::Colour (0xff0d0b0e)),
                                        guitest::screenshotFolder().getChildFile (scale == 1.0f ? "aux-bus-families.png"
                                                                                                : "aux-bus-families@2x.png")));
}

TEST_F (AuxBusFamilyListTest, AFamilysInsertsAreTheChainOfAllItsTracksAndSizeItsRow)
{
    const auto reverb = makeFamily ("Reverb");
    makeFamily ("Delay");
    const int rebuildsBefore = graph.rebuilds;
    // Creating the families may already have reported heights. Starting again from zero leaves
    // just the reports caused by the inserts.
    heightChanges = 0;

    // Entries stand in the order of the families, so index 1 is "Delay" here and in getFamilies()
    // below.
    addInsertThroughThePicker (1, "Plate");
    addInsertThroughThePicker (1, "Echo");
    for (const auto& track : buses().getConcreteTracksForFamily (buses().getFamilies()[1].id))
    {
        const auto& chain = track->getPlugins().getInstances();
        ASSERT_EQ (chain.size(), 2u) << "every track of the family";
        EXPECT_EQ (chain[0].getEntry().name, "Plate");
        EXPECT_EQ (chain[1].getEntry().name, "Echo");
    }
    for (const auto& track : buses().getConcreteTracksForFamily (reverb.id))
        EXPECT_TRUE (track->getPlugins().getInstances().empty()) << "not the other family's";
    // One rebuild for each insert added, not one for each track: two inserts on three tracks make
    // 2 and not 6.
    EXPECT_EQ (graph.rebuilds, rebuildsBefore + 2);

    // Two rows and "+": 3 x 36 + 2 x 8 = 124 px of list, a component of 246.
    const auto& entries = list.getEntries();
    EXPECT_EQ (entries[1].component->getInsertChainList().getRows().size(), 2u);
    // The list grows by 124 - 36 = 88 px but the component by only 76. The 12 px that an empty
    // family has to spare around its knobs are used up first: 170 + 88 - 12 = 246.
    EXPECT_EQ (entries[1].component->getPreferredHeight(), 246);
    EXPECT_EQ (entries[0].component->getPreferredHeight(), 170);
    EXPECT_EQ (list.getPreferredHeightForWidth (332), 246 + 70) << "two columns: one row, as tall as its tallest";
    EXPECT_EQ (list.getPreferredHeightForWidth (331), 170 + 6 + 246 + 70) << "one column";
    EXPECT_GT (heightChanges, 0) << "the side panel is told";

    // A click on a row opens that insert of every track of the family; a second closes it.
    auto& chain = entries[1].insertsController->getChainController();
    chain.requestOpenPlugin (chain.getRows()[0].rowId);
    ASSERT_TRUE (editorWindow.shown.has_value());
    // One row stands for the same insert on all three tracks, so the editor gets one member per
    // track.
    EXPECT_EQ (editorWindow.shown->members.size(), 3u);
    chain.requestOpenPlugin (chain.getRows()[0].rowId);
    EXPECT_FALSE (editorWindow.shown.has_value());
}

TEST_F (AuxBusFamilyListTest, AFamilyInsertThatDoesNotRunOnATrackIsUnavailableAndAClickSaysWhy)
{
    const auto reverb = makeFamily ("Reverb");
    addInsertThroughThePicker (0, "Plate");
    const auto tracks = buses().getConcreteTracksForFamily (reverb.id);
    ASSERT_EQ (tracks.size(), 3u);
    const juce::String reason = "Unable to create plugin instance: no licence";
    const auto insertOnSecond = tracks[1]->getPlugins().getInstances().front().getInstanceId();
    // Keyed by the instance on the second track alone. The copies on the other two tracks still
    // run, yet the shared row has to be marked.
    graph.unavailableReasons[insertOnSecond] = reason;
    graph.rebuildFromEdit(); // the graph now leaves it out: the rows follow, nothing rebinds

    auto& insertList = list.getEntries()[0].component->getInsertChainList();
    ASSERT_EQ (insertList.getRows().size(), 1u);
    // The row speaks for three tracks, so the reason is prefixed with the name of the one that
    // failed.
    EXPECT_EQ (insertList.getRows()[0].unavailableReason, tracks[1]->getName() + ": " + reason);

    auto& row = insertList.getRowComponent (0);
    row.mouseDown (guitest::mouseEvent (row, {20.0f, 10.0f}, guitest::left));
    row.mouseUp (guitest::mouseEvent (row, {20.0f, 10.0f}, guitest::left));
    // The message is posted and not shown from within the click, so the message loop has to run
    // until the host holds it.
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return dynamic_cast<MessageCallOut*> (host.panel.get()) != nullptr; }));
    auto* message = dynamic_cast<MessageCallOut*> (host.panel.get());
    ASSERT_NE (message, nullptr) << "the click says nothing";
    EXPECT_EQ (message->getTitle(), "Plug-in unavailable");
    EXPECT_EQ (message->getMessage(), tracks[1]->getName() + ": " + reason);
    EXPECT_FALSE (editorWindow.shown.has_value()) << "no editor opened";

    // The next rebuild runs it again: the mark goes.
    graph.unavailableReasons.erase (insertOnSecond);
    graph.rebuildFromEdit();
    ASSERT_EQ (insertList.getRows().size(), 1u);
    // Read through the same reference as before: a graph rebuild updates the rows of the existing
    // list and does not replace the entry.
    EXPECT_EQ (insertList.getRows()[0].unavailableReason, "");
}

TEST_F (AuxBusFamilyListTest, AddSendCreatesReverbWithOneTrackPerGroupFolderAndRebuildsTheGraph)
{
    list.getAddSendButton().onClick();
    auto* modal = dynamic_cast<AddAuxBusModal*> (host.panel.get());
    ASSERT_NE (modal, nullptr) << "the \"Add send\" panel is shown";
    // The name is left as the panel proposes it, which is where "Reverb" below comes from.
    modal->triggerPrimaryAction();

    ASSERT_EQ (familyNames(), std::vector<juce::String> {"Reverb"});
    EXPECT_EQ (buses().getConcreteTracksForFamily (buses().getFamilies()[0].id).size(), 3u);
    // The family brings three tracks, but the graph is rebuilt once for all of them.
    EXPECT_EQ (graph.rebuilds, 1);
    ASSERT_EQ (list.getEntries().size(), 1u) << "the list rebuilt on the family change";
    EXPECT_EQ (list.getEntries()[0].component->getTitle(), "Reverb");
}

TEST_F (AuxBusFamilyListTest, RenamingInPlaceMakesATakenNameUniqueAndRenamesTheTracks)
{
    const auto reverb = makeFamily ("Reverb");
    makeFamily ("Delay");
    list.showRenameFamilyEditor (reverb.id, {10, 10, 100, 20});
    auto* callOut = newestCallOut();
    ASSERT_NE (callOut, nullptr);
    EXPECT_EQ (callOut->getValue(), "Reverb");
    // Commits as the editor would, with the other family's name. Since "Delay" is taken the result
    // is "Delay 2", and the family keeps its first place in the list.
    callOut->onCommit ("Delay");
    EXPECT_EQ (familyNames(), (std::vector<juce::String> {"Delay 2", "Delay"}));
    // The id still finds the family after the rename, while the name in the local copy is the old
    // one. The space at the end of the prefix shows that more follows the family name in each
    // track name.
    for (const auto& track : buses().getConcreteTracksForFamily (reverb.id))
        EXPECT_TRUE (track->getName().startsWith ("Delay 2 ")) << track->getName();

    // An id that matches no family has to be ignored. The queue is run so that any delayed work
    // would happen before the check.
    list.showRenameFamilyEditor ("no such family", {10, 10, 100, 20});
    test::runPostedMessages();
    EXPECT_EQ (buses().getFamilies().size(), 2u);
}

TEST_F (AuxBusFamilyListTest, DeleteAsksFirstNamingTheFamilyAndItsTracksAndActsByIdAfterARebuild)
{
    const auto reverb = makeFamily ("Reverb");
    // Noted while the family exists; once it is deleted it can no longer be asked for its tracks.
    const auto reverbTracks = trackIdsOf (reverb);
    makeFamily ("Delay"); // a rebuild between the menu and the choice
    // The choices are the menu's item ids: 2 deletes, 1 renames and 0 means the menu was
    // dismissed.
    list.handleFamilyMenuChoice (reverb.id, 2);

    auto* question = confirmation();
    ASSERT_NE (question, nullptr) << "nothing goes without asking";
    EXPECT_EQ (question->getTitle(), "Delete aux bus");
    EXPECT_EQ (question->getMessage(), "Delete \"Reverb\" and its 3 aux bus tracks, with their inserts, their automation "
                                       "and every send to them? This cannot be undone.");
    EXPECT_EQ (question->getPrimaryButton().getLabel(), "Delete");
    EXPECT_EQ (question->getSecondaryButton().getLabel(), "Cancel");
    EXPECT_TRUE (question->getSecondaryButton().isVisible());
    EXPECT_EQ (question->getSeverityColour(), juce::Colour (0xffe64553)) << "red";
    EXPECT_EQ (question->getPrimaryButton().getPrimaryColour(), juce::Colour (0xffe64553)) << "Delete in red";
    // Cancel left of Delete.
    question->setSize (460, question->getDesiredHeight());
    EXPECT_LT (question->getSecondaryButton().getX(), question->getPrimaryButton().getX());
    EXPECT_TRUE (guitest::writePng (guitest::paintIntoImage (*question, juce::Colour (0xff0d0b0e)),
                                    guitest::screenshotFolder().getChildFile ("aux-bus-delete-confirmation.png")));
    EXPECT_EQ (familyNames().size(), 2u);

    question->triggerSecondaryAction(); // Cancel
    EXPECT_EQ (familyNames().size(), 2u);
    // Neither asking nor cancelling rebuilds the graph, and making families through the fixture
    // does not count either.
    EXPECT_EQ (graph.rebuilds, 0);

    makeFamily ("Echo"); // another rebuild
    // The id was taken before two rebuilds of the entries. An index or an entry pointer from that
    // time would no longer be reliable.
    list.handleFamilyMenuChoice (reverb.id, 2);
    // Fetched again, because the earlier question closed with Cancel and this is a new panel.
    confirmation()->triggerPrimaryAction();
    EXPECT_EQ (familyNames(), (std::vector<juce::String> {"Delay", "Echo"}));
    for (const auto& id : reverbTracks)
        EXPECT_EQ (edit.getTrackMap().count (id), 0u) << "its tracks went";
    // All three tracks go in one step, with a single graph rebuild.
    EXPECT_EQ (graph.rebuilds, 1);
    EXPECT_EQ (list.getEntries().size(), 2u);

    // Dismissed menus and other ids do nothing; "Rename" opens the call-out on the title.
    list.handleFamilyMenuChoice (reverb.id, 2);
    EXPECT_EQ (confirmation(), nullptr) << "a gone family asks nothing";
    list.handleFamilyMenuChoice (buses().getFamilies()[0].id, 0);
    EXPECT_EQ (confirmation(), nullptr);
    // "Delay" moved up to first place when "Reverb" went, so the call-out must open with that
    // name.
    list.handleFamilyMenuChoice (buses().getFamilies()[0].id, 1);
    ASSERT_NE (newestCallOut(), nullptr);
    EXPECT_EQ (newestCallOut()->getValue(), "Delay");
}

TEST_F (AuxBusFamilyListTest, ARebuildEndsARunningGestureWithItsLastValueFirst)
{
    const auto reverb = makeFamily ("Reverb");
    list.setBounds (0, 0, 332, 300);
    // This knob belongs to an entry that the next makeFamily replaces. Its value is therefore read
    // before that, and the knob is not used afterwards.
    auto& knob = list.getEntries()[0].component->getWidthKnob().getFader();
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (guitest::mouseEvent (knob, centre, guitest::left));
    knob.mouseDrag (guitest::mouseEvent (knob, centre.translated (0.0f, 15.0f), guitest::left, centre));
    const float dragged = knob.getValue();
    // The begin and update lines go, so that only what the rebuild itself sends is compared.
    gestures.calls.clear();

    makeFamily ("Delay"); // the family list changes under the drag

    std::vector<std::string> ends;
    for (const auto& id : trackIdsOf (reverb))
        ends.push_back ("end " + idText (id, NativeParameterKeys::width).toStdString() + " " +
                        juce::String (dragged, 3).toStdString());
    // Equality also rules out any line for the new family and any further update before the ends.
    EXPECT_EQ (gestures.calls, ends);
}

TEST_F (AuxBusFamilyListTest, ANewGroupFolderRebindsTheEntriesWithoutRebuildingThem)
{
    const auto reverb = makeFamily ("Reverb");
    // Kept only to compare addresses: the same address afterwards means the entry was not built
    // again.
    const auto* before = list.getEntries()[0].component.get();
    auto folder = edittest::groupFolder (edit, "AMB");
    // The track is created first and the notice follows, so a list that rebinds on the notice
    // already finds the new track.
    buses().ensureProvisionedForGroupFolder (folder);
    buses().notifyTopologyChanged();
    EXPECT_EQ (list.getEntries()[0].component.get(), before);
    // Three tracks from the fixture's group folders and one for the new folder.
    EXPECT_EQ (list.getEntries()[0].controller->getBinding (AuxBusFamilyController::ControlKind::Volume).parameterIds.size(),
               4u);
}
} // namespace auxbusfamilylisttest
