/*
 * Exercises the commands that move selected clips and fades in time or between tracks, and the
 * frame steps that move, grow or shrink the time selection. The tests place clips, selection and
 * cursor through the fixture, run a command by id or by direct call, then compare clip ranges,
 * edit state and undo history. With no clip selected a frame step acts on the time selection or,
 * without one, on the cursor, and leaves no undo step. Unless a test sets another frame rate, the
 * expected values rest on a frame of 2000 samples.
 */
#include "Audio/Transport.h"
#include "ClipEditCommandsFixture.h"

#include "Model/SamplePositions.h"

#include <limits>
#include <set>

using audiotracktest::Ranges;
using audiotracktest::rangesOf;
using editingtest::TrackContent;

namespace
{
using MoveDirection = ClipEditCommands::MoveDirection;
using Ids = std::vector<juce::String>;

class MoveCommandsTest : public editingtest::ClipEditCommandsTest
{
};

// Returns an optional so that it compares directly with getSelectionRange(): a missing selection
// then fails the comparison instead of being dereferenced.
std::optional<SelectionRange> selectionOf (int64_t start, int64_t end)
{
    return SelectionRange {start, end};
}

// The exact half is 44100 / 24 = 1837.5, which gives 1838. 48000 / 29.97 is about 1601.6 and gives
// 1602. A rate of 0 has no quotient, and 48000 / 1.0e-30 is far beyond int64_t; both give 0.
TEST_F (MoveCommandsTest, OneFrameIsTheProjectRateOverTheFrameRateRoundedHalfAway)
{
    struct Case
    {
        double rate;
        float fps;
        int64_t frame;
    };
    // The transport's rate plays no part: it stays at 22050 throughout.
    edit.getTransport()->sampleRate.store (22050);
    for (const auto& c :
         {Case {48000, 24.0f, 2000}, Case {48000, 25.0f, 1920}, Case {48000, 29.97f, 1602}, Case {48000, 23.976f, 2002},
          Case {44100, 24.0f, 1838}, Case {48000, 0.0f, 0}, Case {48000, 1.0e-30f, 0}})
    {
        state().setProjectSampleRate (c.rate);
        state().setFrameRate (c.fps);
        EXPECT_EQ (commands.getOneFrameSampleCount(), c.frame) << c.rate << " Hz at " << c.fps;
    }
}

TEST_F (MoveCommandsTest, WithoutAFrameTheFrameStepsDoNothing)
{
    state().setFrameRate (0.0f);
    state().setCursorSample (3000);
    setTimeSelection (1000, 2000);
    // Each id runs plain and then with the second argument true, the form that grows the selection
    // further down, so neither variant may act on a frame of 0 samples.
    for (const auto id : {0x221A, 0x221B, 0x221E, 0x221F})
    {
        invoke (id);
        invoke (id, true);
    }
    EXPECT_EQ (state().getCursorSample(), 3000);
    EXPECT_EQ (state().getSelectionRange(), selectionOf (1000, 2000));
}

TEST_F (MoveCommandsTest, WithNothingSelectedAFrameStepMovesTheTimeSelectionOrTheCursor)
{
    // This clip overlaps the time selection but is not itself selected, so it has to stay at 1000
    // to 5000 through all the steps below.
    addClip (*a, 1000, 5000);
    setTimeSelection (4000, 6000);
    invoke (ClipEditCommands::moveSelectionRightByOneFrameId);
    EXPECT_EQ (state().getSelectionRange(), selectionOf (6000, 8000));
    // The cursor lands on the start of the moved selection, 4000 + 2000.
    EXPECT_EQ (state().getCursorSample(), 6000);

    state().clearSelectionRange();
    state().setCursorSample (3000);
    invoke (ClipEditCommands::moveSelectionLeftByOneFrameId);
    EXPECT_EQ (state().getCursorSample(), 1000);
    // 1000 - 2000 would be -1000, so the step is cut short at 0.
    invoke (ClipEditCommands::moveSelectionLeftByOneFrameId);
    EXPECT_EQ (state().getCursorSample(), 0) << "stops at 0";

    EXPECT_EQ (rangesOf (*a), (Ranges {{1000, 5000}}));
    EXPECT_FALSE (edit.getUndoManager().canUndo());
}

// All selected clips move by one shared amount, which keeps their spacing. Of the 2000 asked for,
// the clip at 500 allows only 500, so the other goes from 4000 to 3500 and the cursor from 3000 to
// 2500.
TEST_F (MoveCommandsTest, AMoveLeftStopsWhereTheEarliestClipReachesZero)
{
    addClip (*a, 500, 1500);
    auto later = addClip (*b, 4000, 6000);
    state().setSelectedClipEntries ({bodyOf (*a, *a->getClips()[0]), bodyOf (*b, *later)});
    state().setCursorSample (3000);

    commands.applyMoveSelectedClipsBySamples (2000, MoveDirection::Left);
    EXPECT_EQ (rangesOf (*a), (Ranges {{0, 1000}}));
    EXPECT_EQ (rangesOf (*b), (Ranges {{3500, 5500}}));
    EXPECT_EQ (state().getCursorSample(), 2500);
    EXPECT_EQ (undoSteps(), (juce::StringArray {"Move Clips Left"}));

    // Against 0 already: no step, the cursor stays.
    commands.applyMoveSelectedClipsBySamples (-2000, MoveDirection::Left);
    // The one step counted is the earlier move. The negative amount changes nothing about the
    // direction, which comes from the second argument alone.
    EXPECT_EQ (undoSteps().size(), 1);
    EXPECT_EQ (state().getCursorSample(), 2500);

    // A cursor before 0 blocks a move left of selected clips altogether.
    state().setCursorSample (-10);
    commands.applyMoveSelectedClipsBySamples (500, MoveDirection::Left);
    EXPECT_EQ (rangesOf (*b), (Ranges {{3500, 5500}}));
}

TEST_F (MoveCommandsTest, AMoveThatWouldLeaveTheSampleBoundsChangesNothing)
{
    // A typed duration near INT64_MAX used to overflow the plain sums of a move.
    const auto bound = samplePositions::maxMagnitude;
    // The clip ends at 2000, so adding bound - 1000 would put its end 1000 samples past the bound.
    auto clip = addClip (*a, 1000, 2000);
    auto faded = addClip (*b, 1000, 5000, 1000);
    faded->setFadeOutLength (500, FadeCurveType::Linear, 2.0f);
    // The mixed case shows that a move is judged as a whole: neither the clip nor the fade may go
    // ahead when the amount is too large.
    const auto cases = std::vector<std::pair<const char*, std::vector<EditState::SelectedClipEntry>>> {
        {"clip", {bodyOf (*a, *clip)}},
        {"fade", {fadesOf (*b, *faded, false, true)}},
        {"clip and fade", {bodyOf (*a, *clip), fadesOf (*b, *faded, false, true)}},
    };
    // Taken once, before the loop, so a change made by an earlier case also shows up in every
    // later comparison.
    const auto beforeA = TrackContent::of (*a);
    const auto beforeB = TrackContent::of (*b);
    state().setCursorSample (3000);
    for (const auto& [name, selection] : cases)
    {
        state().setSelectedClipEntries (selection);
        // The smallest int64_t has no positive counterpart in the type, so taking its size by
        // plain negation would overflow.
        for (const auto amount : {bound - 1000, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()})
        {
            commands.applyMoveSelectedClipsBySamples (amount, MoveDirection::Right);
            EXPECT_EQ (TrackContent::of (*a), beforeA) << name << " by " << amount;
            EXPECT_EQ (TrackContent::of (*b), beforeB) << name << " by " << amount;
        }
    }
    // A refused move must leave no empty undo step and must not carry the cursor along.
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    EXPECT_EQ (state().getCursorSample(), 3000);

    // The largest move that still fits: the end goes from 2000 to exactly bound, and the start
    // from 1000 to bound - 1000.
    state().setSelectedClipEntries ({bodyOf (*a, *clip)});
    commands.applyMoveSelectedClipsBySamples (bound - 2000, MoveDirection::Right);
    EXPECT_EQ (rangesOf (*a), (Ranges {{bound - 1000, bound}})) << "up to the bound itself a move is taken";
}

// Nudging a fade-in shifts the clip's start edge while its end at 5000 stays, and the fade keeps
// its length of 500.
TEST_F (MoveCommandsTest, SelectedFadesAloneNudgeByTheFullAmountAndClearTheTimeSelection)
{
    auto clip = addClip (*a, 1000, 5000, 1000);
    clip->setFadeInLength (500, FadeCurveType::Linear, 2.0f);
    state().setSelectedClipEntries ({fadesOf (*a, *clip, true, false)});
    state().setCursorSample (300);
    setTimeSelection (200, 400);

    // The cursor would clamp a clip move to 300; fades take the whole 2000.
    commands.applyMoveSelectedClipsBySamples (2000, MoveDirection::Right);
    commands.applyMoveSelectedClipsBySamples (1500, MoveDirection::Left);
    // The start went from 1000 to 3000, then back by 1500 to 1500.
    EXPECT_EQ (rangesOf (*a), (Ranges {{1500, 5000}}));
    EXPECT_EQ (a->getClips()[0]->getFadeIn().lengthSamples, 500);
    EXPECT_FALSE (state().getSelectionRange().has_value());
    EXPECT_EQ (state().getCursorSample(), 300) << "the cursor stays";
}

// One command treats the two selected parts differently: the whole clip shifts from 1000 to 3000,
// while the selected fade-out takes only its clip's end from 5000 to 7000. Since a clip is among
// them the cursor moves too, unlike in a nudge of fades alone.
TEST_F (MoveCommandsTest, ClipsAndFadesMovedTogetherAreOneStepAndTheSelectionFollows)
{
    addClip (*a, 1000, 3000);
    auto faded = addClip (*b, 1000, 5000, 1000);
    faded->setFadeOutLength (1000, FadeCurveType::Linear, 2.0f);
    state().setSelectedClipEntries ({bodyOf (*a, *a->getClips()[0]), fadesOf (*b, *faded, false, true)});
    const auto beforeA = TrackContent::of (*a);
    const auto beforeB = TrackContent::of (*b);
    state().setCursorSample (1000);

    invoke (ClipEditCommands::moveSelectionRightByOneFrameId);
    EXPECT_EQ (rangesOf (*a), (Ranges {{3000, 5000}}));
    EXPECT_EQ (rangesOf (*b), (Ranges {{1000, 7000}}));
    EXPECT_EQ (undoSteps(), (juce::StringArray {"Move Clips Right"}));
    EXPECT_EQ (state().getCursorSample(), 3000);

    // A single undo has to restore both tracks, because the clip move and the fade nudge share one
    // step.
    undo();
    EXPECT_EQ (TrackContent::of (*a), beforeA);
    EXPECT_EQ (TrackContent::of (*b), beforeB);
}

// Without a time selection the growth starts at the cursor. From 1000 a frame to the left would
// reach -1000, so the range is 0 to 1000 and the cursor goes to its start.
TEST_F (MoveCommandsTest, ShiftGrowsTheTimeSelectionAndTheShrinksTakeAFrameOff)
{
    state().setCursorSample (1000);
    invoke (ClipEditCommands::moveSelectionLeftByOneFrameId, true);
    EXPECT_EQ (state().getSelectionRange(), selectionOf (0, 1000)) << "not below 0";
    EXPECT_EQ (state().getCursorSample(), 0);

    invoke (ClipEditCommands::moveSelectionRightByOneFrameId, true);
    // The existing selection is extended at its end, 1000 + 2000, and its start stays.
    EXPECT_EQ (state().getSelectionRange(), selectionOf (0, 3000));

    state().clearSelectionRange();
    state().setCursorSample (0);
    invoke (ClipEditCommands::moveSelectionLeftByOneFrameId, true);
    EXPECT_FALSE (state().getSelectionRange().has_value()) << "a cursor at 0 has nothing to grow into";

    // Each shrink takes 2000 off one side: the start goes from 1000 to 3000, then the end from
    // 6000 to 4000. That leaves 1000 samples, less than the next shrink needs.
    setTimeSelection (1000, 6000);
    invoke (ClipEditCommands::shrinkSelectionStartByOneFrameId);
    EXPECT_EQ (state().getSelectionRange(), selectionOf (3000, 6000));
    invoke (ClipEditCommands::shrinkSelectionEndByOneFrameId);
    EXPECT_EQ (state().getSelectionRange(), selectionOf (3000, 4000));

    // Shorter than a frame: the selection goes and the cursor sits at its former end.
    invoke (ClipEditCommands::shrinkSelectionStartByOneFrameId);
    EXPECT_FALSE (state().getSelectionRange().has_value());
    EXPECT_EQ (state().getCursorSample(), 4000);
    EXPECT_FALSE (edit.getUndoManager().canUndo());
}

TEST_F (MoveCommandsTest, TheTypedDurationMovesByItsSizeInTheCommandsDirection)
{
    addClip (*a, 4000, 6000);
    state().setSelectedClipEntries ({bodyOf (*a, *a->getClips()[0])});
    state().setCursorSample (5000);

    // The command still reports that it was handled although no input callback has been set.
    EXPECT_TRUE (invoke (ClipEditCommands::moveSelectedClipsLeftId)) << "no prompt: nothing happens";
    EXPECT_EQ (rangesOf (*a), (Ranges {{4000, 6000}}));

    // A non-empty starting value, so that the later isEmpty() check proves the callback really
    // passed an empty title.
    juce::String title = "unset";
    std::function<void (int64_t)> answer;
    commands.setRequestMoveSelectedClipsInput (
        [&] (const juce::String& t, std::function<void (int64_t)> onSamples)
        {
            title = t;
            // Keeping the callback instead of calling it stands for a prompt that is still open
            // after the command has returned.
            answer = std::move (onSamples);
        });
    invoke (ClipEditCommands::moveSelectedClipsLeftId);
    ASSERT_TRUE (answer);
    EXPECT_TRUE (title.isEmpty());
    EXPECT_EQ (rangesOf (*a), (Ranges {{4000, 6000}})) << "nothing until the user answers";

    answer (-1000); // the sign is ignored: the command chose the direction
    EXPECT_EQ (rangesOf (*a), (Ranges {{3000, 5000}}));
    EXPECT_EQ (state().getCursorSample(), 4000);

    // A prompt answered after its command set is gone changes nothing.
    answer = nullptr;
    // A second command set on the same edit and selection, so it can be destroyed while the
    // fixture's own stays alive.
    auto shortLived = std::make_unique<ClipEditCommands> (edit, selection, ClipEditCommands::RequestMoveInput {});
    shortLived->setRequestMoveSelectedClipsInput ([&] (const juce::String&, std::function<void (int64_t)> onSamples)
                                                  { answer = std::move (onSamples); });
    shortLived->requestMoveSelectedClipsByInput (MoveDirection::Right);
    shortLived.reset();
    // Confirms that the prompt was really requested; otherwise the unchanged range below would
    // prove nothing.
    ASSERT_TRUE (answer);
    // With its command set alive this answer would ask for a move of the clip from 3000 to 4000.
    answer (1000);
    EXPECT_EQ (rangesOf (*a), (Ranges {{3000, 5000}}));
}

//==============================================================================
/** DIR holds A, B, the folder F and C (inside F): the audio tracks in hierarchy order are
    A, B, C. */
class TrackStepTest : public editingtest::ClipEditCommandsTest
{
protected:
    // The base set-up has to run first, because the new tracks are added under its dir. A failed
    // cast ends the set-up with a fatal failure, and the test body is then not run.
    void SetUp() override
    {
        ClipEditCommandsTest::SetUp();
        f = edittest::addTrack (edit, TrackType::Folder, "F", dir);
        c = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "C", f));
        ASSERT_NE (c, nullptr);
    }

    std::shared_ptr<Track> f;
    std::shared_ptr<AudioTrack> c;
};

// B is both the target of A's clip and the source of its own, so the clips must be moved as a set:
// A's clip ends on B and B's on C, without either replacing the other.
TEST_F (TrackStepTest, ClipsStepOverFoldersAndStaySelectedWithTheirTracks)
{
    auto onA = addClip (*a, 1000, 2000);
    auto onB = addClip (*b, 3000, 4000);
    // The second entry carries one more flag than the clip itself, so the check after the move can
    // show that this extra part of the selection is dropped.
    state().setSelectedClipEntries ({bodyOf (*a, *onA), {onB->getId(), b->getId(), true, true, false}});
    // B is selected and loses its clip to C, so the track selection passes to C. F gives up no
    // clip and stays selected.
    selectTracks ({b->getId(), f->getId()});

    invoke (ClipEditCommands::moveSelectedClipsDownByOneTrackId);
    EXPECT_TRUE (a->getClips().empty());
    EXPECT_EQ (rangesOf (*b), (Ranges {{1000, 2000}}));
    EXPECT_EQ (rangesOf (*c), (Ranges {{3000, 4000}})) << "the folder is no stop";
    EXPECT_EQ (undoSteps(), (juce::StringArray {"Move Clips Down"}));
    EXPECT_EQ (state().getSelectedClipEntries(), (std::vector<EditState::SelectedClipEntry> {
                                                     bodyOf (*b, *b->getClips()[0]), bodyOf (*c, *c->getClips()[0])}))
        << "only the clip facets, on the new tracks";
    // Compared as sets, because the order of the selected tracks does not matter here.
    const auto selected = selection.getSelectedTrackIds();
    EXPECT_EQ (std::set<juce::String> (selected.begin(), selected.end()),
               (std::set<juce::String> {c->getId(), f->getId()}));

    invoke (ClipEditCommands::moveSelectedClipsUpByOneTrackId);
    EXPECT_EQ (rangesOf (*a), (Ranges {{1000, 2000}}));
    EXPECT_EQ (rangesOf (*b), (Ranges {{3000, 4000}}));
}

// A's clip could step down to the empty B, but C is the last audio track and its clip has nowhere
// to go. The step is all or nothing, so clips, undo history and both selections stay as they were.
TEST_F (TrackStepTest, OneClipThatCannotStepKeepsEveryClipWhereItIs)
{
    addClip (*a, 1000, 2000);
    addClip (*c, 3000, 4000);
    state().setSelectedClipEntries ({bodyOf (*a, *a->getClips()[0]), bodyOf (*c, *c->getClips()[0])});
    selectTracks ({c->getId()});
    const auto selectedBefore = state().getSelectedClipEntries();

    invoke (ClipEditCommands::moveSelectedClipsDownByOneTrackId);
    EXPECT_EQ (rangesOf (*a), (Ranges {{1000, 2000}}));
    EXPECT_EQ (rangesOf (*c), (Ranges {{3000, 4000}}));
    EXPECT_TRUE (b->getClips().empty());
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    EXPECT_EQ (state().getSelectedClipEntries(), selectedBefore);
    EXPECT_EQ (selection.getSelectedTrackIds(), (Ids {c->getId()}));
}

TEST_F (MoveCommandsTest, WithOneAudioTrackTheTrackStepsDoNothing)
{
    // A separate edit is needed, since the fixture's already has more than one audio track. Locals
    // are destroyed in reverse order, so the commands go before the selection manager and the edit
    // they were built with.
    Edit single;
    auto folder = edittest::groupFolder (single);
    auto only = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (single, TrackType::Audio, "Only", folder));
    SelectionManager singleSelection {single};
    CursorController singleCursor {single, singleSelection};
    singleSelection.setCursorController (&singleCursor);
    ClipEditCommands singleCommands {single, singleSelection, {}};
    auto clip = AudioClip::create (makeFile (10000), 0, 1000, 2000);
    only->replaceClips ({clip});
    single.getEditState().setSelectedClips ({{clip->getId(), only->getId()}});

    singleCommands.moveSelectedClipsDownByOneTrack();
    singleCommands.moveSelectedClipsUpByOneTrack();
    EXPECT_EQ (rangesOf (*only), (Ranges {{1000, 2000}}));
    EXPECT_FALSE (single.getUndoManager().canUndo());
}

} // namespace
