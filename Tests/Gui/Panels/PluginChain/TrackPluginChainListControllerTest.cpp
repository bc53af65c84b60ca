/*
 * Checks how a chain controller turns the plug-in chains of the attached tracks into rows, and how
 * actions on a row reach the insert behind it on every one of those tracks. Attaching tracks
 * rebuilds the rows and may move or close the open editor window; a menu choice edits the chains,
 * has the graph rebuilt and refreshes the rows. The fixture records menus and change
 * notifications, and the graph counts its rebuilds. These records keep growing within a test, so
 * looped cases compare differences or look at the latest entry.
 */
#include "PluginChainTestSupport.h"

#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Panels/PluginChain/TrackPluginChainListController.h"
#include "TestSupport.h"

// The chain controller over one or several tracks: which positions are common, where the
// row menu's moves go, removal with the editor open, adding through the picker, and the
// editor window carried to new targets.

namespace trackpluginchainlistcontrollertest
{
using namespace chaintest;

// Joins a real controller to the edit, graph and windows of the base fixture. Instead of a popup,
// the presenter stores the menu model and its callback, which lets a test inspect the menu and
// change things before it answers.
class TrackPluginChainListControllerTest : public ChainFixture
{
protected:
    void SetUp() override
    {
        controller.setRowsChangedFn ([this] { ++rowsChanged; });
        controller.setRowMenuPresenter ([this] (const ContextualMenuModel& model, std::function<void (int)> choose)
                                        {
                                            shownMenus.push_back (model);
                                            pendingChoice = std::move (choose);
                                        });
    }

    /** Opens the row's menu and chooses the id in it. */
    void choose (const juce::String& rowId, int id)
    {
        controller.requestShowRowMenu (rowId, {});
        // A row id the controller does not know shows no menu and leaves this null. A failed
        // ASSERT returns only from this helper, not from the test that called it.
        ASSERT_TRUE (pendingChoice != nullptr);
        // Moved to a local before the call, so a menu opened while it runs could store its own
        // callback without destroying the one being executed.
        auto choice = std::move (pendingChoice);
        choice (id);
    }

    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        for (const auto& r : controller.getRows())
            names.push_back (r.name.toStdString());
        return names;
    }

    // Handed unchanged to the menu's callback, so they must equal the ids the controller gives its
    // items. The tests use 0 for a dismissed menu.
    static constexpr int removeId = 1, moveUpId = 2, moveDownId = 3;

    TrackPluginChainListController controller {edit, graph, windows};
    int rowsChanged = 0;
    std::vector<ContextualMenuModel> shownMenus;
    std::function<void (int)> pendingChoice;
};

TEST_F (TrackPluginChainListControllerTest, RowsAreThePositionsEveryTrackShares)
{
    struct Case
    {
        std::vector<std::vector<const char*>> chains;
        std::vector<std::string> rows;
        // Indices into the chains, not row numbers: with "X" and "Y" differing in the middle, the
        // second row stands for position 2.
        std::vector<int> positions;
        // Whether a row can move up and down. This depends on the neighbouring rows, not on the
        // chain: for A B C with A B, row "B" cannot move down although the first track has "C"
        // below it.
        std::vector<std::pair<bool, bool>> upDown;
    };
    const std::vector<Case> cases {
        {{{"A", "B", "C"}}, {"A", "B", "C"}, {0, 1, 2}, {{false, true}, {true, true}, {true, false}}},
        {{{"A", "B", "C"}, {"A", "B"}}, {"A", "B"}, {0, 1}, {{false, true}, {true, false}}},
        {{{"A", "X", "C"}, {"A", "Y", "C"}}, {"A", "C"}, {0, 2}, {{false, true}, {true, false}}},
        {{{"A"}, {"B"}}, {}, {}, {}},
    };

    for (const auto& c : cases)
    {
        std::vector<std::shared_ptr<Track>> tracks;
        for (const auto& chain : c.chains)
        {
            auto track = addAudioTrack ("T");
            for (const auto* name : chain)
                track->getPlugins().append (entry (name), ChannelsFormat::Stereo);
            tracks.push_back (track);
        }
        controller.attachTracks (tracks);

        EXPECT_EQ (rowNames(), c.rows);
        const auto& internal = controller.getInternalRows();
        ASSERT_EQ (internal.size(), c.positions.size());
        for (size_t i = 0; i < internal.size(); ++i)
        {
            const auto& r = internal[i];
            // A row takes its id from the insert on the first attached track, also when it stands
            // for inserts on several.
            EXPECT_EQ (r.presentation.rowId, idAt (*tracks[0], c.positions[i]));
            EXPECT_EQ (r.presentation.detail, "Maker");
            EXPECT_TRUE (r.presentation.canOpen && r.presentation.canRemove);
            EXPECT_EQ (std::make_pair (r.presentation.canMoveUp, r.presentation.canMoveDown), c.upDown[i]) << i;
            // One reference per track, in the order the tracks were attached; these are what an
            // action on the row works on.
            ASSERT_EQ (r.refs.size(), tracks.size());
            for (size_t t = 0; t < tracks.size(); ++t)
                EXPECT_EQ (r.refs[t], (TrackPluginRef {tracks[t]->getId(), idAt (*tracks[t], c.positions[i])}));
        }
    }
}

TEST_F (TrackPluginChainListControllerTest, SamePluginMeansSameFormatPathAndName)
{
    auto a = addAudioTrack ("A");
    auto b = addAudioTrack ("B");
    a->getPlugins().append (entry ("Comp", "Maker"), ChannelsFormat::Stereo);
    b->getPlugins().append (entry ("Comp", "Other maker"), ChannelsFormat::Mono); // maker and format do not count
    // Same name, maker and position but another path, so position 1 gives no row.
    a->getPlugins().append (entry ("EQ", "Maker", "/one/EQ.vst3"), ChannelsFormat::Stereo);
    b->getPlugins().append (entry ("EQ", "Maker", "/two/EQ.vst3"), ChannelsFormat::Stereo);
    controller.attachTracks ({a, b});

    EXPECT_EQ (rowNames(), std::vector<std::string> {"Comp"});
    EXPECT_EQ (controller.getRows()[0].rowId, idAt (*a, 0));
}

TEST_F (TrackPluginChainListControllerTest, AnInsertTheGraphLeftOutIsUnavailableWithItsReasonAndAClickSaysWhy)
{
    const juce::String reason = "Plug-in does not support this track's channel format: Comp (Stereo)";
    auto a = trackWith ("Dialogue", {"Comp", "EQ"});
    auto b = trackWith ("Effects", {"Comp", "EQ"});
    // The reason belongs to a single insert, the first one on "Effects"; the same plug-in on
    // "Dialogue" has none, which is how the combined row can name the track at fault.
    graph.unavailableReasons[idAt (*b, 0)] = reason;
    CapturingModalHost host;
    controller.setMessageHost (&host);
    std::vector<std::vector<TrackPluginRef>> opened;
    controller.setOpenProjectedRowFn ([&] (const std::vector<TrackPluginRef>& refs) { opened.push_back (refs); });

    controller.attachTracks ({b});
    ASSERT_EQ (controller.getRows().size(), 2u);
    EXPECT_EQ (controller.getRows()[0].unavailableReason, reason);
    EXPECT_EQ (controller.getRows()[1].unavailableReason, "");

    // With several tracks the row names the track whose insert does not run.
    controller.attachTracks ({a, b});
    EXPECT_EQ (controller.getRows()[0].unavailableReason, "Effects: " + reason);
    EXPECT_EQ (controller.getRows()[1].unavailableReason, "");

    // A click shows why instead of opening an editor that nothing runs behind.
    controller.requestOpenPlugin (controller.getRows()[0].rowId);
    EXPECT_TRUE (opened.empty());
    // The message does not appear within the click itself but on a later pass of the message loop,
    // so the test pumps until the host has it.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return host.shown != nullptr; }));
    auto* message = dynamic_cast<MessageCallOut*> (host.shown.get());
    ASSERT_NE (message, nullptr) << "no message";
    EXPECT_EQ (message->getTitle(), "Plug-in unavailable");
    EXPECT_EQ (message->getMessage(), "Effects: " + reason);

    // The other row has no reason on either track, so the click goes to the open callback.
    controller.requestOpenPlugin (controller.getRows()[1].rowId);
    EXPECT_EQ (opened.size(), 1u);
    // Gives a wrongly posted second message the chance to appear before the count is read.
    test::runPostedMessages();
    EXPECT_EQ (host.shows, 1);
}

TEST_F (TrackPluginChainListControllerTest, MovesTakeTheRowsInsertsToThePositionOfTheShownRowAboveOrBelow)
{
    // Where the tracks hold different plug-ins a position has no row: a move goes past the
    // neighbouring shown row, on every track, whatever lies between. With every position
    // shown (one track) that is one position up or down.
    using Chains = std::vector<std::vector<std::string>>;
    struct Case
    {
        Chains chains;
        const char* row;
        int action;
        // What the menu is expected to offer before the move, as the enabled state of its first
        // two items.
        bool upOffered, downOffered;
        Chains after; ///< empty: nothing changes
        std::vector<std::string> rowsAfter;
    };
    // Position 0 differs, so only "ZamGate" and "ZamTube" have rows. "ZamGate" is therefore the
    // first row and cannot go up, although an insert lies above it on both tracks.
    const Chains gateTwoApart {{"ZamEQ2", "ZamGate", "ZamTube"}, {"ZamDelay", "ZamGate", "ZamTube"}};
    const Chains gateTwoApartMoved {{"ZamEQ2", "ZamTube", "ZamGate"}, {"ZamDelay", "ZamTube", "ZamGate"}};
    // The same two rows with two differing positions above them instead of one.
    const Chains gateThreeApart {{"ZamEQ2", "ZamDelay", "ZamGate", "ZamTube"},
                                 {"ZamAutoSat", "ZamPhono", "ZamGate", "ZamTube"}};
    const Chains gateThreeApartMoved {{"ZamEQ2", "ZamDelay", "ZamTube", "ZamGate"},
                                      {"ZamAutoSat", "ZamPhono", "ZamTube", "ZamGate"}};
    // Rows exist for positions 0 and 2. Moving "C" up takes it to position 0 on both tracks, past
    // "X" and "Y": A X C becomes C A X, and A Y C becomes C A Y. Now positions 0 and 1 agree, so
    // the rows read "C", "A".
    const Chains middleDiffers {{"A", "X", "C"}, {"A", "Y", "C"}};
    const std::vector<std::string> tubeThenGate {"ZamTube", "ZamGate"};
    // Several cases choose a move that the menu shows as disabled, such as "A" up. The id reaches
    // the controller all the same, which has to leave the chains and the graph alone.
    const std::vector<Case> cases {
        {{{"A", "B", "C"}}, "B", moveUpId, true, true, {{"B", "A", "C"}}, {"B", "A", "C"}},
        {{{"A", "B", "C"}}, "B", moveDownId, true, true, {{"A", "C", "B"}}, {"A", "C", "B"}},
        {{{"A", "B", "C"}}, "A", moveUpId, false, true, {}, {"A", "B", "C"}},
        {gateTwoApart, "ZamGate", moveDownId, false, true, gateTwoApartMoved, tubeThenGate},
        {gateTwoApart, "ZamGate", moveUpId, false, true, {}, {"ZamGate", "ZamTube"}},
        {gateTwoApart, "ZamTube", moveUpId, true, false, gateTwoApartMoved, tubeThenGate},
        {gateThreeApart, "ZamGate", moveDownId, false, true, gateThreeApartMoved, tubeThenGate},
        {gateThreeApart, "ZamTube", moveUpId, true, false, gateThreeApartMoved, tubeThenGate},
        {gateThreeApart, "ZamTube", moveDownId, true, false, {}, {"ZamGate", "ZamTube"}},
        {middleDiffers, "C", moveUpId, true, false, {{"C", "A", "X"}, {"C", "A", "Y"}}, {"C", "A"}},
        {middleDiffers, "A", moveDownId, false, true, {{"X", "C", "A"}, {"Y", "C", "A"}}, {"C", "A"}},
        {{{"A", "B", "C"}, {"A", "B"}}, "B", moveDownId, true, false, {}, {"A", "B"}},
    };

    for (const auto& c : cases)
    {
        // Identifies the failing case in the output, for instance "ZamGate down in 2 chains of 3".
        const auto what = std::string (c.row) + (c.action == moveUpId ? " up" : " down") + " in "
                          + std::to_string (c.chains.size()) + " chains of " + std::to_string (c.chains[0].size());
        std::vector<std::shared_ptr<Track>> tracks;
        for (const auto& chain : c.chains)
        {
            auto track = addAudioTrack ("T");
            for (const auto& name : chain)
                track->getPlugins().append (entry (name), ChannelsFormat::Stereo);
            tracks.push_back (track);
        }
        controller.attachTracks (tracks);
        const auto& rows = controller.getRows();
        const auto row = std::find_if (rows.begin(), rows.end(), [&] (const auto& r) { return r.name == c.row; });
        ASSERT_NE (row, rows.end()) << what;
        const auto rowId = row->rowId; // the rows are rebuilt by the move
        // The graph's counter runs on over the cases, so only the difference belongs to this one.
        const int rebuildsBefore = graph.rebuilds;

        choose (rowId, c.action);
        // This model was captured when the menu opened, before the move, so its flags describe the
        // old order.
        const auto& items = shownMenus.back().items;
        EXPECT_EQ (items[0].enabled, c.upOffered) << what;
        EXPECT_EQ (items[1].enabled, c.downOffered) << what;

        const auto& expected = c.after.empty() ? c.chains : c.after;
        for (size_t t = 0; t < tracks.size(); ++t)
            EXPECT_EQ (chainOf (*tracks[t]), expected[t]) << what << ", track " << t;
        EXPECT_EQ (rowNames(), c.rowsAfter) << what;
        // One rebuild covers the move on both tracks; a refused move causes none.
        EXPECT_EQ (graph.rebuilds - rebuildsBefore, c.after.empty() ? 0 : 1) << what;
    }
}

TEST_F (TrackPluginChainListControllerTest, TheMenuShowsTheRowsFlagsAndADismissOrAGoneOwnerDoNothing)
{
    auto a = trackWith ("A", {"A", "B"});
    controller.attachTracks ({a});

    // Id 0 stands for closing the menu without choosing; the chain has to be unchanged afterwards.
    choose (idAt (*a, 0), 0);
    ASSERT_EQ (shownMenus.size(), 1u);
    const auto& items = shownMenus[0].items;
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[0].text, "Move up");
    EXPECT_FALSE (items[0].enabled);
    EXPECT_EQ (items[1].text, "Move down");
    EXPECT_TRUE (items[1].enabled);
    EXPECT_EQ (items[2].kind, ContextualMenuModel::Item::separator);
    EXPECT_EQ (items[3].text, "Remove insert");
    EXPECT_EQ (chainOf (*a), (std::vector<std::string> {"A", "B"}));

    // The owning panel goes while the menu is open: the choice finds nobody.
    std::function<void (int)> orphaned;
    {
        // Destroyed at the end of this block, while its menu callback lives on in the outer
        // variable.
        TrackPluginChainListController gone (edit, graph, windows);
        gone.setRowMenuPresenter ([&] (const ContextualMenuModel&, std::function<void (int)> c) { orphaned = std::move (c); });
        gone.attachTracks ({a});
        gone.requestShowRowMenu (idAt (*a, 0), {});
    }
    ASSERT_TRUE (orphaned != nullptr);
    // The callback has to notice that its controller no longer exists. Asking for a removal makes
    // a failure visible, since the chain would lose "A".
    orphaned (removeId);
    EXPECT_EQ (chainOf (*a), (std::vector<std::string> {"A", "B"}));

    // An unknown row shows no menu.
    shownMenus.clear();
    controller.requestShowRowMenu ("nothing", {});
    EXPECT_TRUE (shownMenus.empty());
}

TEST_F (TrackPluginChainListControllerTest, RemovingTheShownInsertClosesTheEditorBeforeTheInsertGoes)
{
    auto a = trackWith ("A", {"A", "B"});
    auto b = trackWith ("B", {"A", "B"});
    controller.attachTracks ({a, b});
    // Connects a click on a row to the window manager: the row's references, one per track, become
    // one editor session.
    controller.setOpenProjectedRowFn ([this] (const std::vector<TrackPluginRef>& refs)
                                      { windows.togglePluginDisplay (PluginEditorDisplaySessionBuilder::build (refs)); });
    window.probe = [a] { return std::to_string (a->getPlugins().size()) + " inserts"; };

    controller.requestOpenPlugin (idAt (*a, 0));
    ASSERT_TRUE (windows.getShownSession().has_value());
    EXPECT_TRUE (controller.getRows()[0].isOpen);
    EXPECT_FALSE (controller.getRows()[1].isOpen);

    choose (idAt (*a, 0), removeId);
    // The count of 2 proves the order: the editor closed while the insert was still in the chain.
    // Had the insert gone first, the event would read "close 1 inserts".
    EXPECT_EQ (window.events.back(), "close 2 inserts");
    EXPECT_EQ (chainOf (*a), std::vector<std::string> {"B"});
    EXPECT_EQ (chainOf (*b), std::vector<std::string> {"B"});
    EXPECT_EQ (rowNames(), std::vector<std::string> {"B"});
    EXPECT_FALSE (windows.getShownSession().has_value());
}

TEST_F (TrackPluginChainListControllerTest, AddingAppendsToEveryAttachedTrackAsTheyWereWhenAsked)
{
    auto a = trackWith ("A", {});
    auto b = trackWith ("B", {});
    std::function<void (const PluginCatalogEntry&)> pick;
    int pickerCalls = 0;
    // Keeps the picker's callback instead of opening a panel, so the choice can be made after the
    // attached tracks have changed.
    controller.setRequestPluginPickerFn ([&] (const juce::Rectangle<int>&, std::function<void (const PluginCatalogEntry&)> c)
                                         {
                                             ++pickerCalls;
                                             pick = std::move (c);
                                         });

    controller.attachTracks ({});
    EXPECT_FALSE (controller.canAddPlugin());
    controller.attachTracks ({nullptr});
    EXPECT_TRUE (controller.canAddPlugin()) << "null entries count";
    // A null entry is enough to enable adding, but the request finds no real track and does not
    // open the picker.
    controller.requestAddPlugin ({});
    EXPECT_EQ (pickerCalls, 0) << "no track to add to";

    controller.attachTracks ({a, nullptr, b});
    controller.requestAddPlugin ({});
    ASSERT_EQ (pickerCalls, 1);
    controller.attachTracks ({a}); // the targets change while the picker is open
    // Attaching tracks also reports changed rows, so the count is taken just before the choice.
    const int before = rowsChanged;
    pick (entry ("Comp"));
    EXPECT_EQ (chainOf (*a), std::vector<std::string> {"Comp"});
    EXPECT_EQ (chainOf (*b), std::vector<std::string> {"Comp"});
    // Two tracks received the plug-in, yet the graph was rebuilt once, and attaching tracks caused
    // no rebuild.
    EXPECT_EQ (graph.rebuilds, 1);
    EXPECT_GT (rowsChanged, before);
    EXPECT_EQ (rowNames(), std::vector<std::string> {"Comp"});
}

TEST_F (TrackPluginChainListControllerTest, TheEditorWindowFollowsTheSamePositionToNewTargetsOrCloses)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> thirdChain;
        bool attachNothing;
        bool staysOpenOnThird;
    };
    // The first two tracks share only "Comp" at position 1. The window can follow only if the
    // third track has that same plug-in at that same position.
    for (const auto& c : {Case {"same plug-in at position 1", {"A", "Comp"}, false, true},
                          Case {"no insert at position 1", {"A"}, false, false},
                          Case {"another plug-in at position 1", {"A", "EQ"}, false, false},
                          Case {"no targets", {}, true, false}})
    {
        auto one = trackWith ("1", {"A", "Comp"});
        auto two = trackWith ("2", {"B", "Comp"});
        auto three = addAudioTrack ("3");
        for (const auto* name : c.thirdChain)
            three->getPlugins().append (entry (name), ChannelsFormat::Stereo);

        controller.attachTracks ({one, two});
        // The session covers both attached tracks, which ties the window to the targets as a
        // whole; the next test shows a window on just one of them.
        windows.togglePluginDisplay (
            PluginEditorDisplaySessionBuilder::build ({{one->getId(), idAt (*one, 1)}, {two->getId(), idAt (*two, 1)}}));
        ASSERT_TRUE (windows.getShownSession().has_value());

        controller.attachTracks (c.attachNothing ? std::vector<std::shared_ptr<Track>> {}
                                                 : std::vector<std::shared_ptr<Track>> {three});
        if (c.staysOpenOnThird)
        {
            ASSERT_TRUE (windows.getShownSession().has_value()) << c.what;
            // The session is now keyed by the insert on the third track, with that insert as its
            // single member.
            EXPECT_EQ (windows.getShownSession()->key, idAt (*three, 1)) << c.what;
            EXPECT_EQ (windows.getShownSession()->members.size(), 1u) << c.what;
            // With one track attached every position has a row, so row 1 is position 1.
            EXPECT_TRUE (controller.getRows()[1].isOpen) << c.what;
        }
        else
        {
            EXPECT_FALSE (windows.getShownSession().has_value()) << c.what;
        }
        // Leaves no window shown, so that the next case's check sees the session it opened itself.
        windows.closeAll();
    }
}

TEST_F (TrackPluginChainListControllerTest, AWindowShowingOneOfTwoTargetsStaysWhenTheTargetsChange)
{
    auto one = trackWith ("1", {"Comp"});
    auto two = trackWith ("2", {"Comp"});
    controller.attachTracks ({one, two});
    // Covers the first track alone although two are attached, so it does not stand for the whole
    // set of targets.
    const auto single = PluginEditorDisplaySessionBuilder::build ({{one->getId(), idAt (*one, 0)}});
    windows.togglePluginDisplay (single);

    controller.attachTracks ({trackWith ("3", {"EQ"})});
    ASSERT_TRUE (windows.getShownSession().has_value());
    // The new target has no "Comp" at that position, which would close a window over both tracks.
    // This one keeps its session unchanged, still on the first track's insert.
    EXPECT_EQ (*windows.getShownSession(), single);
}
} // namespace trackpluginchainlistcontrollertest
