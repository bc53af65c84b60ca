/*
 * Drives the clip editing commands by id, the way a key press would, and checks which clips they
 * pick, what they change and what they name their undo steps. A test selects tracks and sets the
 * cursor or time selection first, since the commands take their targets from that state, and then
 * invokes an id. A command that finds nothing to do still reports itself as handled; the tests see
 * the difference in the track content and the undo history. Descriptions of undo steps are listed
 * newest first.
 */
#include "ClipEditCommandsFixture.h"

using audiotracktest::Ranges;
using audiotracktest::rangesOf;
using editingtest::TrackContent;

namespace
{
using CommandIdList = juce::Array<juce::CommandID>;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ClipCommandsTest : public editingtest::ClipEditCommandsTest
{
};

TEST_F (ClipCommandsTest, ListsTheNineteenCommandsWithTheirTextsAndIgnoresOthers)
{
    CommandIdList ids;
    commands.getAllCommands (ids);
    // The comparison covers order as well as membership, so a new command has to be entered here
    // at the place where it is listed.
    EXPECT_EQ (ids, (CommandIdList {0x2204, 0x2205, 0x2209, 0x220E, 0x220F, 0x2216, 0x2217, 0x2223, 0x2212, 0x2213,
                                    0x2214, 0x2218, 0x2219, 0x221A, 0x221B, 0x2221, 0x2222, 0x221E, 0x221F}));
    for (const auto id : ids)
    {
        EXPECT_TRUE (commands.handlesCommand (id));
        // Made anew for each id, so that text left by one command cannot hide that another fills
        // in nothing.
        juce::ApplicationCommandInfo info (id);
        commands.getCommandInfo (id, info);
        EXPECT_FALSE (info.shortName.isEmpty());
        EXPECT_EQ (info.categoryName, "Edit");
        // In JUCE these flags mark a command as disabled or ticked, among other things; zero means
        // that it is offered as a plain, active one.
        EXPECT_EQ (info.flags, 0);
    }

    struct Case
    {
        int id;
        const char* name;
        const char* description;
    };
    for (const auto& c :
         {Case {0x2205, "Heal Clip", "Merge clips at the cursor or selection range"},
          Case {0x221A, "Move Selection Right By 1 Frame",
                "Move cursor, selection, and selected clips right by one frame"},
          Case {0x2223, "Apply Fade From Selection", "Apply fades or crossfades from the time selection"},
          Case {0x221F, "Shrink Selection End By 1 Frame", "Move selection end left by one frame"}})
    {
        juce::ApplicationCommandInfo info (c.id);
        commands.getCommandInfo (c.id, info);
        EXPECT_EQ (info.shortName, c.name);
        EXPECT_EQ (info.description, c.description);
    }

    // Ids of other sets: Delete Selection, Tab To Next Cut, Copy Time Selection.
    for (const auto other : {0x2206, 0x220A, 0x2224})
    {
        juce::ApplicationCommandInfo info (other);
        // A marker value: if the command set wrote to the info of an id it does not own, this text
        // would be lost.
        info.shortName = "kept";
        commands.getCommandInfo (other, info);
        EXPECT_EQ (info.shortName, "kept");
        EXPECT_FALSE (commands.handlesCommand (other));
        // A false result tells JUCE that this target did not handle the command, so the next one
        // can be tried.
        EXPECT_FALSE (invoke (other));
    }
}

TEST_F (ClipCommandsTest, WithoutAContentViewTrackTheClipCommandsLeaveTrackAndHistoryAlone)
{
    // The two clips touch at 5000, and the cursor and time selection lie inside the first. The
    // commands thus have material to work on, and the missing track selection is what stops them.
    auto left = addClip (*a, 1000, 5000);
    addClip (*a, 5000, 9000, 5000);
    state().setCursorSample (3000);
    setTimeSelection (2000, 4000);
    const auto before = TrackContent::of (*a);

    for (const auto id : {0x2204, 0x2205, 0x2209, 0x220E, 0x220F, 0x2212, 0x2213, 0x2216, 0x2217, 0x2223})
    {
        // True although nothing was edited: the command counts as handled, and the key press goes
        // no further.
        EXPECT_TRUE (invoke (id)) << std::hex << id;
        EXPECT_EQ (TrackContent::of (*a), before) << std::hex << id;
        EXPECT_FALSE (edit.getUndoManager().canUndo()) << std::hex << id;
    }

    // The same commands with the track in automation view find no target either.
    selectTracks ({a->getId()});
    // Now a track is selected but shows automation, which shuts it out as a target for clip edits
    // just the same.
    state().setTrackSelectedDisplayMode (a->getId(), "automation");
    EXPECT_TRUE (invoke (ClipEditCommands::splitClipsId));
    EXPECT_EQ (TrackContent::of (*a), before);
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    EXPECT_EQ (left->getSessionEndSample(), 5000);
}

TEST_F (ClipCommandsTest, SplitUsesTheSelectionBoundsStartFirstOrTheCursor)
{
    struct Case
    {
        const char* what;
        // An empty optional means no time selection at all, which differs from a selection of zero
        // length.
        std::optional<std::pair<int64_t, int64_t>> selection;
        Ranges expected;
    };
    // The cursor stands at 6000 in every case but cuts only in the last: a time selection takes
    // precedence, even the one at 3000 to 3000, whose equal bounds give a single cut.
    const Case cases[] = {
        {"zero-length selection", std::make_pair (3000, 3000), {{1000, 3000}, {3000, 9000}}},
        {"selection", std::make_pair (2000, 4000), {{1000, 2000}, {2000, 4000}, {4000, 9000}}},
        {"cursor", std::nullopt, {{1000, 6000}, {6000, 9000}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        a->replaceClips ({});
        addClip (*a, 1000, 9000);
        selectTracks ({a->getId()});
        state().setCursorSample (6000);
        if (c.selection.has_value())
            setTimeSelection (c.selection->first, c.selection->second);
        else
            state().clearSelectionRange();

        invoke (ClipEditCommands::splitClipsId);
        EXPECT_EQ (rangesOf (*a), c.expected);
        EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Split Clips");
    }
}

TEST_F (ClipCommandsTest, HealJoinsAtTheCursorUnderItsOwnStepName)
{
    addClip (*a, 1000, 9000);
    selectTracks ({a->getId()});
    // The cursor serves twice: it places the cut at 4000 and then, unmoved, marks the seam to be
    // healed.
    state().setCursorSample (4000);
    invoke (ClipEditCommands::splitClipsId);
    ASSERT_EQ (rangesOf (*a), (Ranges {{1000, 4000}, {4000, 9000}}));

    invoke (ClipEditCommands::healClipId);
    EXPECT_EQ (rangesOf (*a), (Ranges {{1000, 9000}}));
    EXPECT_EQ (undoSteps(), (juce::StringArray {"Heal Clips", "Split Clips"}));
}

TEST_F (ClipCommandsTest, TrimToSelectionNeedsASelectionButTakesAZeroLengthOne)
{
    addClip (*a, 1000, 9000);
    selectTracks ({a->getId()});

    invoke (ClipEditCommands::trimToSelectionId);
    // Without a time selection the command does not fall back to the cursor, as splitting does.
    EXPECT_FALSE (edit.getUndoManager().canUndo()) << "no time selection";

    setTimeSelection (2000, 6000);
    invoke (ClipEditCommands::trimToSelectionId);
    EXPECT_EQ (rangesOf (*a), (Ranges {{2000, 6000}}));
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Trim To Selection");

    // Brings back the whole clip from 1000 to 9000, so that the next trim does not start from the
    // shortened one.
    undo();
    setTimeSelection (3000, 3000);
    // Makes sure the state keeps a range of 3000 to 3000 as a selection; were it dropped, the trim
    // below would be testing the case without one again.
    ASSERT_TRUE (state().getSelectionRange().has_value());
    const auto before = TrackContent::of (*a);
    invoke (ClipEditCommands::trimToSelectionId);
    EXPECT_NE (TrackContent::of (*a), before) << "a zero-length selection still trims";
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Trim To Selection");
}

TEST_F (ClipCommandsTest, FadesToTheCursorPickTheLastStartingOrFirstEndingClip)
{
    // Overlapping clips under the cursor: the fade-in goes to the one starting last, the
    // fade-out to the one ending first.
    auto early = addClip (*a, 1000, 6000);
    auto late = addClip (*a, 5000, 9000, 5000);
    selectTracks ({a->getId()});
    state().setCursorSample (5500);

    // Both clips hold 5500. The later one starts at 5000 and gets a fade of 500; picking the
    // earlier one would have given 4500.
    invoke (ClipEditCommands::addFadeInToCursorId);
    EXPECT_EQ (late->getFadeIn().lengthSamples, 500);
    EXPECT_EQ (early->getFadeIn().lengthSamples, 0);
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Add Fade In To Cursor");

    // The earlier clip ends first, at 6000, so its fade-out is 6000 - 5500 = 500. On the other
    // clip it would have been 3500.
    invoke (ClipEditCommands::addFadeOutToCursorId);
    EXPECT_EQ (early->getFadeOut().lengthSamples, 500);
    EXPECT_EQ (late->getFadeOut().lengthSamples, 0);
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Add Fade Out To Cursor");
}

TEST_F (ClipCommandsTest, AtASeamTheFadeInGoesRightAndTheFadeOutLeft)
{
    // Choosing the other clip would fade it over its whole length; the right choice has
    // nothing to fade at its own edge.
    addClip (*a, 1000, 5000);
    addClip (*a, 5000, 9000, 5000);
    selectTracks ({a->getId()});
    state().setCursorSample (5000);
    const auto before = TrackContent::of (*a);

    // The fade-in picks the clip starting at 5000 and the fade-out the one ending there, so both
    // lengths come to 0 and neither command makes a step.
    invoke (ClipEditCommands::addFadeInToCursorId);
    invoke (ClipEditCommands::addFadeOutToCursorId);
    EXPECT_EQ (TrackContent::of (*a), before);
    EXPECT_FALSE (edit.getUndoManager().canUndo());

    // Before the start of the timeline there is no clip to pick, and the track must stay as it is.
    state().setCursorSample (-1);
    invoke (ClipEditCommands::addFadeInToCursorId);
    EXPECT_EQ (TrackContent::of (*a), before);
}

TEST_F (ClipCommandsTest, ApplyFadeFromSelectionNeedsLengthAndOneKindOfRequest)
{
    addClip (*a, 2500, 5000);
    addClip (*b, 1000, 3000);
    addClip (*b, 3000, 9000, 3000);
    selectTracks ({a->getId(), b->getId()});
    const auto beforeA = TrackContent::of (*a);
    const auto beforeB = TrackContent::of (*b);

    // Over A's start a fade-in; over B's seam a crossfade: mixed kinds change neither.
    setTimeSelection (2000, 3500);
    // Confirms that both tracks do yield a request, so the unchanged content below is due to the
    // mix of kinds and not to an empty list.
    ASSERT_EQ (resolveSelectionFades (edit, {a->getId(), b->getId()}, *state().getSelectionRange()).size(), 2u);
    invoke (ClipEditCommands::applyFadeFromSelectionId);
    EXPECT_EQ (TrackContent::of (*a), beforeA);
    EXPECT_EQ (TrackContent::of (*b), beforeB);

    // A selection without length is ignored here, unlike in splitting and trimming to a selection,
    // which accept one.
    setTimeSelection (1500, 1500);
    invoke (ClipEditCommands::applyFadeFromSelectionId);
    // Covers both attempts so far, the mixed one and the one without length.
    EXPECT_FALSE (edit.getUndoManager().canUndo());

    // With A alone a single kind is left. The clip starts at 2500 and the selection ends at 3000,
    // so the fade-in is 500 long.
    selectTracks ({a->getId()});
    setTimeSelection (2000, 3000);
    invoke (ClipEditCommands::applyFadeFromSelectionId);
    EXPECT_EQ (a->getClips()[0]->getFadeIn().lengthSamples, 500);
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Apply Fade From Selection");
}

TEST_F (ClipCommandsTest, CutMovesRecordTwoStepsAndOneUndoTakesBackTheSecond)
{
    struct Case
    {
        int command;
        int64_t cursor;
        Ranges afterFirst;
        Ranges afterBoth;
        // Newest first, so the second edit of the command stands in front.
        juce::StringArray steps;
    };
    const Case cases[] = {
        // The clip under the cursor loses its head, then its left neighbour grows to it.
        {ClipEditCommands::movePreviousCutToCursorId,
         6000,
         {{1000, 5000}, {6000, 9000}},
         {{1000, 6000}, {6000, 9000}},
         {"Trim Tail To Cursor", "Trim Head To Cursor"}},
        // The clip under the cursor loses its tail, then its right neighbour reaches back.
        {ClipEditCommands::moveNextCutToCursorId,
         4000,
         {{1000, 4000}, {5000, 9000}},
         {{1000, 4000}, {4000, 9000}},
         {"Trim Head To Cursor", "Trim Tail To Cursor"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command);
        edit.getUndoManager().clearUndoHistory();
        a->replaceClips ({});
        // The sources run on across the seam at 5000, so either clip has material to grow into the
        // other's place.
        addClip (*a, 1000, 5000, 1000);
        addClip (*a, 5000, 9000, 5000);
        selectTracks ({a->getId()});
        state().setCursorSample (c.cursor);

        invoke (c.command);
        // With the cursor at 6000 the right clip first shrinks to [6000, 9000), then the left one
        // grows from 5000 to 6000. The cut ends up at the cursor with no gap or overlap.
        EXPECT_EQ (rangesOf (*a), c.afterBoth);
        EXPECT_EQ (undoSteps(), c.steps);

        // A single undo reopens the gap that the first edit left; the user needs a second one to
        // get the old cut back.
        undo();
        EXPECT_EQ (rangesOf (*a), c.afterFirst);
    }
}

TEST_F (ClipCommandsTest, ClearSelectionIsNotUndoableAndKeepsTheTrackSelection)
{
    auto clip = addClip (*a, 1000, 5000);
    selectTracks ({a->getId()});
    setTimeSelection (2000, 3000);
    // All three kinds of selection are now set: track, time range and clip. The command must clear
    // the last two and leave the first.
    state().setSelectedClipEntries ({bodyOf (*a, *clip)});

    EXPECT_TRUE (invoke (ClipEditCommands::clearSelectionId));
    EXPECT_TRUE (state().getSelectedClipEntries().empty());
    EXPECT_FALSE (state().getSelectionRange().has_value());
    EXPECT_EQ (selection.getSelectedTrackIds(), (std::vector<juce::String> {a->getId()}));
    // Setting up and clearing a selection leaves no entry in the history, so undo will not bring
    // the old selection back.
    EXPECT_FALSE (edit.getUndoManager().canUndo());
}

} // namespace
