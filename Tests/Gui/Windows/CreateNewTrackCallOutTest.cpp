/*
 * Drives CreateNewTrackCallOut without a real window, mostly through Fixture, which types, chooses
 * and clicks on the rows and records what OK hands over. An edit goes from a control to its row's
 * model, and from the models to one list of requests, passed to the callback in a single call.
 * Some steps are posted rather than done at once, so tests run the message queue before they check
 * them. The last test feeds the requests to AddTracksCommand on a real Edit.
 */
#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Windows/CreateNewTrackCallOut.h"
#include "Model/Edit.h"
#include "Model/FolderTrack.h"
#include "Model/Track.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The create-tracks call-out driven by direct calls on its rows: what each row shows for the
// selected folder, how its name follows the category and the folder until the user types one,
// row adding and removing, and the requests OK hands over.

namespace create_tracks_test
{
using CallOut = CreateNewTrackCallOut;
using Context = CallOut::SelectedFolderContext;
using Request = AddTracksCommand::Request;

const Context noSelection {};
const Context selectedFolder { true, "folder-1", "Scenes" };
// Something is selected here, but no folder id or name comes with it; the tests expect the same
// rows as with no selection.
const Context selectionOutsideFolders { true, {}, {} };

// Holds the call-out together with the record of its callbacks. Both callbacks capture this
// object, so a Fixture must not be moved or copied once it is built.
struct Fixture
{
    explicit Fixture (Context context)
        : callOut ([this] (const std::vector<Request>& r) { calls.push_back (r); }, std::move (context))
    {
        callOut.setSize (900, 300);
        callOut.setOnCloseRequested ([this] { ++closes; });
    }

    // The pointer is dereferenced unchecked, so the index must be a row that exists. Fetch the row
    // again after adding or removing rows: indices shift, and a removed row is deleted.
    CallOut::CreateTrackRowComponent& row (int index) { return *callOut.getRow (index); }

    /** Types as the keyboard does: over the selection, through the field's policy, with the
        change message delivered. */
    static void type (juce::TextEditor& field, const juce::String& text)
    {
        field.selectAll();
        field.insertTextAtCaret (text);
        // TextEditor tells its listeners of an edit through a posted message. Without this step
        // the row would not have heard of the new text when the next line of a test runs.
        test::runPostedMessages();
    }

    // The synchronous notification makes the row react before this returns, so a test can check
    // the result on its next line with no messages run.
    static void choose (SelectableList& list, const juce::String& key) { list.setSelectedKey (key, juce::sendNotificationSync); }

    static void click (Checkbox& box) { box.setToggleState (! box.getToggleState(), juce::sendNotificationSync); }

    // Returns the latest recorded call, or an empty list if the callback has never run. Earlier
    // calls stay in the record, so a test that needs exactly one call checks calls.size() as well.
    std::vector<Request> ok()
    {
        callOut.triggerPrimaryAction();
        return calls.empty() ? std::vector<Request>() : calls.back();
    }

    // The record is declared before callOut, so it exists before the call-out can report anything
    // and is destroyed after it.
    std::vector<std::vector<Request>> calls;
    int closes = 0;
    CallOut callOut;
};

TEST (CreateTracksCallOut, TheSelectedFolderDecidesTheTickTheCategoryAndTheRequest)
{
    // A selected folder ticks the box, locks the category list and lends its name. In the other
    // two cases the category decides: the name field shows "Dir" while the request carries the key
    // "DIR".
    const struct
    {
        const char* what;
        Context context;
        bool tickEnabled, ticked, categoryEnabled;
        const char* name;
        AddTracksCommand::ParentKind parent;
        const char* folderId;
        const char* categoryKey;
    } cases[] = {
        { "no selection", noSelection, false, false, true, "Dir", AddTracksCommand::ParentKind::InCategory, "", "DIR" },
        { "a track outside any folder", selectionOutsideFolders, false, false, true, "Dir",
          AddTracksCommand::ParentKind::InCategory, "", "DIR" },
        { "a selected folder", selectedFolder, true, true, false, "Scenes", AddTracksCommand::ParentKind::InFolder,
          "folder-1", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Fixture f (c.context);
        // The second row checks that an added row starts with the same defaults as the one the
        // call-out opens with.
        f.callOut.addRowAfter (0);
        for (int i = 0; i < 2; ++i)
        {
            auto& row = f.row (i);
            EXPECT_EQ (row.getCheckbox().isEnabled(), c.tickEnabled);
            EXPECT_EQ (row.getCheckbox().getToggleState(), c.ticked);
            EXPECT_EQ (row.getCategoryList().isEnabled(), c.categoryEnabled);
            EXPECT_EQ (row.getNameField().getText(), c.name);
            EXPECT_EQ (row.getKindList().getSelectedKey(), "audio");
            EXPECT_EQ (row.getCountField().getText(), "1");
        }
        // The controls are left untouched, so the requests must hold exactly what the rows showed
        // above.
        const auto requests = f.ok();
        ASSERT_EQ (requests.size(), 2u) << "one request per row, in one call";
        EXPECT_EQ (f.calls.size(), 1u);
        EXPECT_EQ (f.closes, 1);
        for (const auto& request : requests)
        {
            EXPECT_EQ (request.count, 1);
            EXPECT_EQ (request.type, TrackType::Audio);
            EXPECT_EQ (request.name, c.name);
            EXPECT_EQ (request.parentKind, c.parent);
            EXPECT_EQ (request.parentFolderTrackId, c.folderId);
            EXPECT_EQ (request.categoryKey, c.categoryKey);
        }
    }
}

TEST (CreateTracksCallOut, TheNameFollowsTheCategoryAndTheFolderUntilTheUserTypesOne)
{
    Fixture f (selectedFolder);
    auto& row = f.row (0);
    const auto name = [&] { return row.getNameField().getText(); };

    Fixture::click (row.getCheckbox()); // off: the category decides
    EXPECT_EQ (name(), "Dir");
    EXPECT_TRUE (row.getCategoryList().isEnabled());
    // With the box off, a new category renames the row at once, because nothing has been typed
    // yet.
    Fixture::choose (row.getCategoryList(), "SD");
    EXPECT_EQ (name(), "Sd");

    Fixture::type (row.getNameField(), "Hits");
    Fixture::choose (row.getCategoryList(), "FX");
    EXPECT_EQ (name(), "Hits") << "a typed name stays";
    // This flag is what holds back the category's name; the toggles below clear it again.
    EXPECT_TRUE (row.getModel().nameEdited);

    // Ticking replaces even a typed name. The category chosen meanwhile is kept, so unticking
    // gives "Fx", not "Hits" or the earlier "Sd".
    Fixture::click (row.getCheckbox()); // on: the folder's name
    EXPECT_EQ (name(), "Scenes");
    EXPECT_FALSE (row.getCategoryList().isEnabled());
    Fixture::click (row.getCheckbox()); // off again: always the category's name
    EXPECT_EQ (name(), "Fx");
    EXPECT_FALSE (row.getModel().nameEdited);

    // The request must follow the last state of the row: box off, category FX, and no trace of the
    // typed name or of the folder.
    const auto requests = f.ok();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].name, "Fx");
    EXPECT_EQ (requests[0].categoryKey, "FX");
    EXPECT_EQ (requests[0].parentKind, AddTracksCommand::ParentKind::InCategory);
}

TEST (CreateTracksCallOut, TypedNamesSurviveAddingAndRemovingRows)
{
    // With the folder usable a rebuilt row would show the folder's name again unless the
    // model remembers that the user typed one.
    Fixture f (selectedFolder);
    Fixture::type (f.row (0).getNameField(), "Door slams");
    // The two additions give "Door slams", "Scenes", "Scenes". The last is then renamed
    // "Footsteps", and removing the middle row moves it from index 2 to index 1.
    f.callOut.addRowAfter (0);
    f.callOut.addRowAfter (1);
    Fixture::type (f.row (2).getNameField(), "Footsteps");
    f.callOut.removeRow (1);

    ASSERT_EQ (f.callOut.getNumRows(), 2);
    EXPECT_EQ (f.row (0).getNameField().getText(), "Door slams");
    EXPECT_EQ (f.row (1).getNameField().getText(), "Footsteps");
    // Index -1 puts the new row in front of row 0, so both typed names move down by one.
    f.callOut.addRowAfter (-1);
    EXPECT_EQ (f.row (0).getNameField().getText(), "Scenes") << "a new row follows the folder";
    EXPECT_EQ (f.row (1).getNameField().getText(), "Door slams");

    const auto requests = f.ok();
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[1].name, "Door slams");
    EXPECT_EQ (requests[2].name, "Footsteps");
}

TEST (CreateTracksCallOut, CountsAreDigitsClampedToTheRowLimitAndShownClamped)
{
    Fixture f (noSelection);
    auto& count = f.row (0).getCountField();
    // Typed text passes through two steps: characters that are not digits are dropped, so "-4"
    // leaves "4", and then the number is capped at 256, so 257 and 99999999 both show as 256.
    const struct
    {
        const char* typed;
        const char* shown;
        int requested;
    } cases[] = {
        { "3", "3", 3 },      { "99999999", "256", 256 }, { "256", "256", 256 }, { "257", "256", 256 },
        { "-4", "4", 4 },     { "x", "1", 1 }, // refused: the field keeps what it had
        { "", "0", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Each case starts from a known "1", which is what the refused "x" must leave behind. The
        // false argument keeps this reset from sending a change message.
        count.setText ("1", false);
        Fixture::type (count, c.typed);
        EXPECT_EQ (count.getText(), c.shown);
        // Syncing and then building yields the requests without pressing OK, so the call-out stays
        // open for the next case.
        f.callOut.syncModelsFromComponents();
        EXPECT_EQ (f.callOut.buildRequestsFromModels().at (0).count, c.requested);
    }

    // Leaving the field writes the clamped count back, whatever reached it.
    count.setText ("512", false);
    f.row (0).clampCountToValidRange();
    EXPECT_EQ (count.getText(), "256");
}

TEST (CreateTracksCallOut, RowsAreAddedAfterAnIndexAndRowZeroIsNeverRemoved)
{
    Fixture f (noSelection);
    // Collects the state of each row's remove button, so that one comparison covers both the
    // number of rows and which of them may be removed.
    const auto removeStates = [&]
    {
        std::vector<RoundedButton::State> states;
        for (int i = 0; i < f.callOut.getNumRows(); ++i)
            states.push_back (f.row (i).getRemoveButton().getState());
        return states;
    };
    using State = RoundedButton::State;

    f.callOut.removeActiveRow(); // a single row stays
    f.callOut.removeRow (0);
    EXPECT_EQ (f.callOut.getNumRows(), 1);

    // The count of 4 marks the first row, so that a later check can tell it was not replaced by
    // another.
    Fixture::type (f.row (0).getCountField(), "4");
    f.callOut.addRowAfter (0);
    // With two rows, 5 lies past the end and -2 lies below -1, the lowest index that adds a row.
    // Both calls must change nothing.
    f.callOut.addRowAfter (5); // out of range
    f.callOut.addRowAfter (-2);
    EXPECT_EQ (f.callOut.getNumRows(), 2);
    f.callOut.addRowRelativeToActive(); // nothing focused: after the last row
    EXPECT_EQ (f.callOut.getNumRows(), 3);
    // Row 0 keeps its button disabled even when there are other rows that could take its place.
    EXPECT_EQ (removeStates(), (std::vector<State> { State::disabled, State::normal, State::normal }));

    // Index 0 is refused although three rows exist, and 3 is one past the last index, so the count
    // stays at three.
    f.callOut.removeRow (0);
    f.callOut.removeRow (3);
    EXPECT_EQ (f.callOut.getNumRows(), 3);
    f.callOut.removeActiveRow(); // nothing focused: the last row
    EXPECT_EQ (f.callOut.getNumRows(), 2);
    EXPECT_EQ (f.row (0).getCountField().getText(), "4") << "row 0 kept its count";

    // "+" and "-" of a row act on that row; "-" once its own click handler has returned (it
    // deletes the row that holds the button), as Return and Escape are deferred.
    f.row (1).getAddButton().onClick();
    EXPECT_EQ (f.callOut.getNumRows(), 3);
    // A SafePointer turns null when its component is deleted. It shows whether the clicked row
    // itself went, which the row count alone could not tell.
    const juce::Component::SafePointer<juce::Component> clicked (&f.row (2));
    f.row (2).getRemoveButton().onClick();
    EXPECT_EQ (f.callOut.getNumRows(), 3) << "the row was deleted inside its own click handler";
    EXPECT_NE (clicked.getComponent(), nullptr);
    // The removal is a posted message, so the queue has to run before the row goes. Waiting for
    // the condition ends as soon as it holds; the 30 seconds are only the upper limit.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return f.callOut.getNumRows() == 2; }, std::chrono::seconds (30)));
    EXPECT_EQ (clicked.getComponent(), nullptr) << "another row went";
    EXPECT_EQ (removeStates(), (std::vector<State> { State::disabled, State::normal }));

    // A row that has gone by the time its "-" is handled (Command-minus took it) takes no
    // other row with it.
    f.callOut.addRowAfter (1);
    // The click leaves a removal pending, and the direct call then deletes the same row. When the
    // pending one runs it must find its row gone: three rows less one is two, and acting on an
    // index or on the last row would leave one.
    f.row (2).getRemoveButton().onClick();
    f.callOut.removeRow (2);
    test::runPostedMessages();
    EXPECT_EQ (f.callOut.getNumRows(), 2);
}

TEST (CreateTracksCallOut, RowKeysAreCommandWithPlusEqualsOrMinusAsTheDisplayDeliversThem)
{
    // JUCE's command modifier is Ctrl everywhere but on macOS, so Ctrl here is the Command of the
    // test's name.
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const struct
    {
        juce::KeyPress key;
        bool adds, removes;
    } cases[] = {
        { juce::KeyPress ('=', ctrl, 0), true, false },
        { juce::KeyPress ('+', ctrl | shift, 0), true, false },
        { juce::KeyPress ('+', ctrl, 0), true, false }, // the keypad plus, as X delivers it
        { juce::KeyPress ('-', ctrl, 0), false, true },
        { juce::KeyPress (0xad, ctrl, 0), false, true }, // the keypad minus, as X delivers it
        { juce::KeyPress ('=', 0, 0), false, false },
        { juce::KeyPress ('-', 0, 0), false, false },
        { juce::KeyPress ('-', juce::ModifierKeys::altModifier, 0), false, false },
    };
    for (const auto& c : cases)
    {
        // Both predicates are checked for every key, so a key that adds must also be shown not to
        // remove, and the other way round.
        SCOPED_TRACE (c.key.getTextDescription());
        EXPECT_EQ (CallOut::isAddRowKey (c.key), c.adds);
        EXPECT_EQ (CallOut::isRemoveRowKey (c.key), c.removes);
    }

    // Unfocused, the keys act on the last row; Command-minus never takes the last one left.
    Fixture f (noSelection);
    EXPECT_TRUE (f.callOut.keyPressed (juce::KeyPress ('=', ctrl, 0)));
    EXPECT_TRUE (f.callOut.keyPressed (juce::KeyPress ('+', ctrl, 0)));
    EXPECT_EQ (f.callOut.getNumRows(), 3);
    // Three rows take four presses: the first two remove a row each, and the last two remove
    // nothing. keyPressed still returns true for those, so the key counts as handled and is not
    // passed on.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (f.callOut.keyPressed (juce::KeyPress (0xad, ctrl, 0)));
    EXPECT_EQ (f.callOut.getNumRows(), 1);
}

TEST (CreateTracksCallOut, RequestsCarryEveryRowAsTypedAndTheKindsType)
{
    // Each row departs from the defaults in its own way: row 0 in count and name, row 1 in kind,
    // row 2 in parent. A request built from the wrong row would show up below.
    Fixture f (selectedFolder);
    f.callOut.addRowAfter (0);
    f.callOut.addRowAfter (1);
    Fixture::type (f.row (0).getCountField(), "0");
    Fixture::type (f.row (0).getNameField(), "  Spaced  ");
    Fixture::choose (f.row (1).getKindList(), "folder");
    // The box is cleared first, because while it is ticked the folder decides and the category
    // list is disabled.
    Fixture::click (f.row (2).getCheckbox());
    Fixture::choose (f.row (2).getCategoryList(), "WORK");

    const auto requests = f.ok();
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[0].count, 0) << "a row of 0 is passed on";
    EXPECT_EQ (requests[0].name, "  Spaced  ") << "the name as typed";
    EXPECT_EQ (requests[1].type, TrackType::Folder);
    // Choosing the folder kind changes only what is created; the new folder still goes into the
    // selected one.
    EXPECT_EQ (requests[1].parentFolderTrackId, "folder-1");
    EXPECT_EQ (requests[2].name, "Work");
    EXPECT_EQ (requests[2].categoryKey, "WORK");
    EXPECT_TRUE (requests[2].parentFolderTrackId.isEmpty());
}

TEST (CreateTracksCallOut, ReturnInANameFieldCreatesAndEscapeClosesWithoutCreating)
{
    {
        Fixture f (noSelection);
        f.callOut.addRowAfter (0);
        Fixture::type (f.row (1).getNameField(), "Birds");
        f.row (1).getNameField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // Return is handled through a posted message, so the request and the close are there only
        // after the queue has run.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return f.closes == 1; }));
        ASSERT_EQ (f.calls.size(), 1u);
        ASSERT_EQ (f.calls[0].size(), 2u);
        // Return was pressed in the second row's field, yet the requests cover both rows, with
        // "Birds" at index 1.
        EXPECT_EQ (f.calls[0][1].name, "Birds");
    }
    {
        Fixture f (noSelection);
        f.row (0).getCountField().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return f.closes == 1; }));
        EXPECT_TRUE (f.calls.empty());
        // Escape pressed on the panel itself, rather than in a field, must not create anything
        // either.
        f.callOut.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (f.calls.empty());
    }
}

TEST (CreateTracksCallOut, TheHostGrowsThePanelUpToHalfItsHeightThenTheRowsScroll)
{
    LocalModalLayer host;
    host.setSize (1400, 1000);
    auto owned = std::make_unique<CallOut> (nullptr, noSelection);
    // The reference is taken before the pointer is moved away. The move hands over ownership but
    // leaves the object where it is, so the reference holds for as long as the host keeps the
    // panel.
    auto& callOut = *owned;
    host.showModalPanel (std::move (owned));
    const auto chrome = 32 + 32; // title bar and footer
    // One row gives 64 + 50 + 28 = 142 px.
    EXPECT_EQ (callOut.getHeight(), chrome + 50 + 28);
    EXPECT_EQ (callOut.getWidth(), 860);

    // The limit is 500, half the host's 1000 px. Eight rows need 64 + 400 + 28 = 492 and still
    // fit; nine would need 542, so from there on the panel stays at 500 while the content keeps
    // growing by 50 a row.
    for (int rows = 2; rows <= 12; ++rows)
    {
        callOut.addRowAfter (rows - 2);
        SCOPED_TRACE (rows);
        EXPECT_EQ (callOut.getPreferredContentHeight(), rows * 50 + 28);
        EXPECT_EQ (callOut.getHeight(), std::min (500, chrome + rows * 50 + 28));
        EXPECT_EQ (callOut.getViewport().getViewedComponent()->getHeight(), rows * 50 + 12);
    }
    auto& viewport = callOut.getViewport();
    EXPECT_GT (viewport.getViewedComponent()->getHeight(), viewport.getViewHeight()) << "the rows scroll";
    // The rows start 6 px down, so the twelfth spans 556 to 606 in content 612 px high, which
    // leaves 6 px below it too.
    EXPECT_EQ (callOut.getRow (11)->getBounds(), juce::Rectangle<int> (0, 6 + 11 * 50, viewport.getViewWidth(), 50));
}

TEST (CreateTracksCallOut, RowLayoutFollowsTheSentence)
{
    Fixture f (noSelection);
    auto& row = f.row (0);
    // Pieces stand 6 px apart: the first label ends at 48 and the count field starts at 54. A
    // height of 24 centred in 50 gives y 13, and the 18 px checkbox gives y 16.
    row.setBounds (0, 0, 836, 50);
    // Inner width 820 from x 8; the buttons take the last 70 px; controls are 24 px high at 13.
    EXPECT_EQ (row.getLabelBounds()[0], juce::Rectangle<int> (8, 13, 40, 24));
    EXPECT_EQ (row.getCountField().getBounds(), juce::Rectangle<int> (54, 13, 36, 24));
    EXPECT_EQ (row.getKindList().getBounds(), juce::Rectangle<int> (96, 13, 84, 24));
    EXPECT_EQ (row.getLabelBounds()[1], juce::Rectangle<int> (186, 13, 56, 24));
    EXPECT_EQ (row.getCategoryList().getBounds(), juce::Rectangle<int> (248, 13, 75, 24));
    EXPECT_EQ (row.getLabelBounds()[2], juce::Rectangle<int> (329, 13, 56, 24));
    EXPECT_EQ (row.getNameField().getBounds(), juce::Rectangle<int> (391, 13, 110, 24));
    EXPECT_EQ (row.getLabelBounds()[3], juce::Rectangle<int> (507, 13, 160, 24));
    EXPECT_EQ (row.getCheckbox().getBounds(), juce::Rectangle<int> (673, 16, 18, 18));
    EXPECT_EQ (row.getAddButton().getBounds(), juce::Rectangle<int> (758, 13, 32, 24));
    EXPECT_EQ (row.getRemoveButton().getBounds(), juce::Rectangle<int> (796, 13, 32, 24));

    // A narrow row cuts each piece to what is left of the 214 px before the buttons.
    row.setBounds (0, 0, 300, 50);
    EXPECT_EQ (row.getKindList().getBounds(), juce::Rectangle<int> (96, 13, 84, 24));
    // The space before the buttons ends at 8 + 214 = 222. This label starts at 186 and gets 36 of
    // its 56 px; nothing is left for the pieces after it, so their width is 0.
    EXPECT_EQ (row.getLabelBounds()[1], juce::Rectangle<int> (186, 13, 36, 24));
    EXPECT_EQ (row.getCategoryList().getWidth(), 0);
    EXPECT_EQ (row.getNameField().getWidth(), 0);
    EXPECT_EQ (row.getAddButton().getBounds(), juce::Rectangle<int> (222, 13, 32, 24));
}

TEST (CreateTracksCallOut, CategoryHelpers)
{
    EXPECT_EQ (getCapitalizedCategoryName ("DIR"), "Dir");
    EXPECT_EQ (getCapitalizedCategoryName ("SD"), "Sd");
    EXPECT_EQ (getCapitalizedCategoryName ("WORK"), "Work");
    EXPECT_EQ (getCapitalizedCategoryName (""), "");
    EXPECT_EQ (getCategoryKeyForIndex (4), "SD");
    EXPECT_EQ (getCategoryKeyForIndex (-1), "DIR");
    // Seven categories have indices 0 to 6, so 7 is the first index past the end. Out-of-range
    // indices and unknown keys both fall back to the first category.
    EXPECT_EQ (getCategoryKeyForIndex (7), "DIR");
    EXPECT_EQ (getCategoryIndexForKey ("MUS"), 5);
    EXPECT_EQ (getCategoryIndexForKey ("NONE"), 0);
    std::vector<juce::String> labels;
    for (const auto& item : CallOut::getCategoryItems())
        labels.push_back (item.label);
    EXPECT_EQ (labels, (std::vector<juce::String> { "DIR", "BRT", "AMB", "FX", "SD", "MUS", "WORK" }));
}

TEST (CreateTracksCallOut, ItsRequestsMakeTheTracksInACategoryAndInTheSelectedFolder)
{
    Edit edit;
    std::vector<juce::String> created;
    // Opens a call-out, types a count, presses OK and returns the ids of the tracks made. The
    // callback runs the command inside triggerPrimaryAction, so created is filled before the
    // call-out goes out of scope.
    const auto createThrough = [&] (Context context, const juce::String& count)
    {
        CallOut callOut ([&] (const std::vector<Request>& r) { created = AddTracksCommand (edit, nullptr).run (r); },
                         std::move (context));
        Fixture::type (callOut.getRow (0)->getCountField(), count);
        callOut.triggerPrimaryAction();
        return created;
    };
    // The default context has no selection, so the tracks go into the folder of the default
    // category.
    const auto first = createThrough ({}, "2");
    ASSERT_EQ (first.size(), 2u) << "an empty project gets its first tracks";
    auto* folder = edit.getTrackMap().at (first[0])->getParent();
    ASSERT_NE (folder, nullptr);
    EXPECT_EQ (folder->getName(), "DIR");

    // The folder made by the first call now serves as the selected one, so the new tracks must
    // land in that same object and not in another folder of the same name.
    const auto second = createThrough ({ true, folder->getId(), folder->getName() }, "3");
    ASSERT_EQ (second.size(), 3u);
    EXPECT_EQ (edit.getTrackMap().at (second[0])->getParent(), folder);
}
} // namespace create_tracks_test
