/*
 * Runs two editing commands against a small in-memory edit: one places the current draft on a
 * track, the other moves an existing clip so that its start or end meets the cursor. Each test
 * first arranges draft, selection, time range and cursor in the shared edit, then runs the command
 * and compares clip ranges, ids and undo history with a record taken before. An import that would
 * overwrite something can stop half way: the confirmation callback stores a continuation, and the
 * test calls it later to give the user's answer. Tables of cases share one fixture, so every round
 * first restores the state that its predecessor may have changed.
 */
#include "AudioPlacementTestSupport.h"
#include "Editing/ClipRangeActions.h"
#include "Editing/ImportClipFromDraftCommand.h"
#include "Editing/MoveClickedClipToCursorCommand.h"
#include "Editing/SelectionManager.h"
#include "Model/DeleteTracksRequest.h"
#include "Model/EditState.h"
#include "Model/ImportClipAction.h"
#include "Model/PeakCacheManager.h"
#include "Model/TrackLifecycleService.h"
#include "Persistence/PersistenceService.h"
#include "Persistence/ProjectAudioService.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using Ids = std::vector<juce::String>;

// Orders the ranges by position, so that a comparison does not depend on the order in which the
// track holds its clips. That order can differ from time order, since addClip appends: a clip at
// 20000 added before one at 0 stays first in the list.
audiotracktest::Ranges sortedRangesOf (const AudioTrack& track)
{
    auto ranges = audiotracktest::rangesOf (track);
    std::sort (ranges.begin(), ranges.end());
    return ranges;
}

/** DIR holds the folder F and the audio tracks A and B; the draft is [2000, 7000) of a
    stereo take (tag 1). */
class ImportClipFromDraftTest : public editingtest::EditingTest
{
protected:
    // The base SetUp has to run first because it fills dir, the parent of every track added here.
    // The order of creation matters too: A is added before B, and the test of the visible order
    // counts on A being above B.
    void SetUp() override
    {
        EditingTest::SetUp();
        f = edittest::addTrack (edit, TrackType::Folder, "F", dir);
        a = addAudioTrack ("A");
        b = addAudioTrack ("B");
        take = folder.getChildFile ("take.wav");
        ASSERT_TRUE (placementtest::writeStereoSource (take, 1, 100000));
        // Leaves the draft in the edit's state, where the command looks for it. Its length is 7000
        // - 2000 = 5000 samples, which the expected ends below are counted from: placed at 500 it
        // ends at 5500.
        ImportClipAction::run (edit, {take, 2000, 7000, 48000.0, {}, false});
        ASSERT_TRUE (edit.getEditState().getImportClipDraft().has_value());
    }

    // The peak cache manager is one object shared by the whole process, so a target function still
    // set when this fixture goes would carry over into the next test.
    void TearDown() override { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    /** The command, with a confirmation callback that keeps the continuation, or without. */
    std::unique_ptr<ImportClipFromDraftCommand> makeCommand (bool withConfirmation)
    {
        // Stays an empty function when no confirmation is wanted, which is how the command is told
        // that there is nobody to ask.
        ImportClipFromDraftCommand::ConfirmationCallback confirm;
        if (withConfirmation)
            confirm = [this] (std::function<void()> continuation)
            {
                ++confirmations;
                // Only stores the continuation. The import therefore stands still until the test
                // calls pending, which leaves room to check or change the edit while the question
                // is open.
                pending = std::move (continuation);
            };
        return std::make_unique<ImportClipFromDraftCommand> (edit, persistence.getProjectAudioService(), selection,
                                                             confirm);
    }

    // Goes through the same perform call that JUCE uses for a command. True does not prove that a
    // clip was placed: it is also the answer when the command has only asked its question and the
    // import still waits in pending.
    bool invoke (ImportClipFromDraftCommand& command)
    {
        return command.perform (
            juce::ApplicationCommandTarget::InvocationInfo (ImportClipFromDraftCommand::importClipFromDraftId));
    }

    // Sets all three inputs that decide where an import goes. A missing range is cleared
    // explicitly, since one left by an earlier case would otherwise take precedence over the
    // cursor.
    void select (const Ids& ids, std::optional<std::pair<int64_t, int64_t>> range, int64_t cursor)
    {
        selection.setSelection (ids);
        if (range.has_value())
            edit.getEditState().setSelectionRange (range->first, range->second);
        else
            edit.getEditState().clearSelectionRange();
        edit.getEditState().setCursorSample (cursor);
    }

    PersistenceService persistence;
    // Can take edit here because edit belongs to the base class: it is built before this member
    // and destroyed after it.
    SelectionManager selection {edit};
    std::shared_ptr<Track> f;
    std::shared_ptr<AudioTrack> a, b;
    juce::File take;
    int confirmations = 0;
    // The continuation of the last question asked, or empty when none was. Tests that loop reset
    // it, so that a continuation from an earlier round cannot pass for a new one.
    std::function<void()> pending;
};

// The end is the smaller of start + 5000 and the end of the range. A range [3000, 4000) cuts the
// clip at 4000; with [3000, 13000) the draft runs out first, at 3000 + 5000 = 8000. Without a
// range, the cursor at 500 gives [500, 5500).
TEST_F (ImportClipFromDraftTest, TheClipLandsAtTheSelectionStartShortenedToIt)
{
    const struct
    {
        const char* what;
        std::optional<std::pair<int64_t, int64_t>> range;
        int64_t cursor;
        int64_t start, end;
    } cases[] = {
        {"selection shorter than the draft", std::pair<int64_t, int64_t> {3000, 4000}, 0, 3000, 4000},
        {"selection longer than the draft", std::pair<int64_t, int64_t> {3000, 13000}, 0, 3000, 8000},
        {"no selection: at the cursor", std::nullopt, 500, 500, 5500},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        a->replaceClips ({});
        select ({a->getId()}, c.range, c.cursor);
        auto command = makeCommand (false);
        ASSERT_TRUE (invoke (*command));

        ASSERT_EQ (a->getClips().size(), 1u);
        const auto& clip = *a->getClips()[0];
        // The third value is the position in the take: playback starts at its sample 2000 in every
        // case, so a shortened clip loses its tail and not its head. The 15000 samples checked
        // reach past the latest end, 8000, and so cover the silence around the clip as well.
        placementtest::expectTrackPlays (*a, 15000, {{c.start, c.end, 2000, 1}});
        EXPECT_EQ (clip.getName(), "take.wav");
        EXPECT_EQ (clip.getFormat(), ChannelsFormat::Stereo);

        // The clip's id is the project's registration of the take.
        const auto resolved = persistence.getProjectAudioService().resolveById (clip.getAudioFileId());
        EXPECT_EQ (resolved.status, 0) << resolved.message;
        ASSERT_NE (resolved.audioFile, nullptr);
        EXPECT_EQ (resolved.audioFile->getFilePath(), take.getFullPathName());
    }
}

// The order of the ids in the selection must not matter: with B selected before A, the clip still
// goes to A, which is higher up. Folders are passed over, and a selection without an audio track
// makes the command return false.
TEST_F (ImportClipFromDraftTest, OnlyTheFirstSelectedAudioTrackInVisibleOrderReceivesTheClip)
{
    const struct
    {
        const char* what;
        Ids selected;
        bool imported;
        size_t onA, onB;
    } cases[] = {
        {"a folder, then an audio track", {f->getId(), b->getId()}, true, 0, 1},
        {"two audio tracks, selected bottom first", {b->getId(), a->getId()}, true, 1, 0},
        {"only a folder", {f->getId()}, false, 0, 0},
        {"nothing", {}, false, 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        a->replaceClips ({});
        b->replaceClips ({});
        select (c.selected, std::nullopt, 1000);
        auto command = makeCommand (false);
        EXPECT_EQ (invoke (*command), c.imported);
        EXPECT_EQ (a->getClips().size(), c.onA);
        EXPECT_EQ (b->getClips().size(), c.onB);
    }
}

// Ranges are half-open. At cursor 1000 the import covers [1000, 6000) and only touches the clip
// [0, 1000), so there is no question; at 500 it covers [500, 5500) and overlaps. Without a
// callback the overlap is overwritten straight away, with the same result as after a confirmed
// question.
TEST_F (ImportClipFromDraftTest, ConfirmationIsAskedOnlyForAnOverlapAndOnlyWithACallback)
{
    // A clip [0, 1000) on A; the draft is 5000 samples long.
    const struct
    {
        const char* what;
        int64_t cursor;
        bool withCallback;
        int confirmations;
    } cases[] = {
        {"touching the clip's end is free", 1000, true, 0},
        {"overlapping, with a callback", 500, true, 1},
        {"overlapping, without a callback", 500, false, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        a->replaceClips ({});
        addClip (*a, 0, 1000);
        confirmations = 0;
        pending = nullptr;
        const auto before = editingtest::TrackContent::of (*a);
        select ({a->getId()}, std::nullopt, c.cursor);

        auto command = makeCommand (c.withCallback);
        EXPECT_TRUE (invoke (*command));
        EXPECT_EQ (confirmations, c.confirmations);

        // The record of the track is compared before the continuation runs, which proves that the
        // existing clip is not cut ahead of the answer.
        if (c.confirmations > 0)
        {
            EXPECT_EQ (editingtest::TrackContent::of (*a), before) << "nothing changes before the user agrees";
            ASSERT_NE (pending, nullptr);
            // The continuation holds its own copies: a later cursor move changes nothing.
            edit.getEditState().setCursorSample (40000);
            pending();
        }

        ASSERT_EQ (a->getClips().size(), 2u);
        EXPECT_EQ (a->getClips()[1]->getSessionStartSample(), c.cursor);
        EXPECT_EQ (a->getClips()[1]->getSessionEndSample(), c.cursor + 5000);
        // The existing clip keeps what lies before the import: min(1000, 500) = 500 when it is
        // overlapped, and its full 1000 when it is only touched.
        EXPECT_EQ (a->getClips()[0]->getSessionEndSample(), std::min<int64_t> (1000, c.cursor));
    }
}

// The import lies wholly inside the clip [0, 10000), so the clearing has to split it: [0, 3000)
// stays on the left, [8000, 10000) on the right, and the draft fills the 5000 samples between
// them.
TEST_F (ImportClipFromDraftTest, OneUndoRestoresTheCutClipsAndRemovesTheImport)
{
    const auto source = makeFile();
    addClip (*a, 0, 10000, 0, source);
    const auto before = editingtest::TrackContent::of (*a);
    select ({a->getId()}, std::nullopt, 3000);

    auto command = makeCommand (false);
    ASSERT_TRUE (invoke (*command));
    ASSERT_EQ (a->getClips().size(), 3u);
    EXPECT_EQ (sortedRangesOf (*a), (audiotracktest::Ranges {{0, 3000}, {3000, 8000}, {8000, 10000}}));

    // Clearing the range and placing the clip share one transaction, hence a single description.
    // In two transactions, the first undo would remove the import but leave the hole.
    EXPECT_EQ (edit.getUndoManager().getUndoDescriptions(), juce::StringArray ({"Delete Clips"}));
    ASSERT_TRUE (undo());
    EXPECT_EQ (editingtest::TrackContent::of (*a), before);
    // The clip added during preparation went in through replaceClips without an undo step, so
    // nothing is left to undo after the import.
    EXPECT_FALSE (edit.getUndoManager().canUndo());
}

TEST_F (ImportClipFromDraftTest, RefusalsChangeNothing)
{
    addClip (*a, 0, 10000);
    const auto before = editingtest::TrackContent::of (*a);

    const struct
    {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"no draft", [&] { ImportClipAction::clear (edit); }},
        {"a draft whose file is gone", [&] { take.deleteFile(); }},
        // Clearing from a negative position would cut into the clip without placing one.
        {"a negative cursor", [&] { edit.getEditState().setCursorSample (-100); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The case with the missing file deletes the take, so it is written again before the next
        // draft is made from it.
        if (! take.existsAsFile())
            ASSERT_TRUE (placementtest::writeStereoSource (take, 1, 100000));
        ImportClipAction::run (edit, {take, 2000, 7000, 48000.0, {}, false});
        select ({a->getId()}, std::nullopt, 2000);
        // Runs after the draft and the selection are in place, so that each case spoils just one
        // condition of an import that would otherwise succeed.
        c.arrange();
        auto command = makeCommand (false);
        EXPECT_FALSE (invoke (*command));
        EXPECT_EQ (editingtest::TrackContent::of (*a), before);
        EXPECT_FALSE (edit.getUndoManager().canUndo());
    }

    auto command = makeCommand (false);
    EXPECT_FALSE (command->perform (juce::ApplicationCommandTarget::InvocationInfo (0x2701)));

    juce::ApplicationCommandInfo info (ImportClipFromDraftCommand::importClipFromDraftId);
    command->getCommandInfo (ImportClipFromDraftCommand::importClipFromDraftId, info);
    EXPECT_EQ (info.shortName, "Import Clip From Draft");
    EXPECT_EQ (info.description, "Import the draft clip at cursor on selected tracks");
    EXPECT_EQ (info.categoryName, "Import");
    // With no flag set, JUCE shows the command as enabled and unticked. Whether an import is
    // possible is decided when it is performed.
    EXPECT_EQ (info.flags, 0);
}

//==============================================================================
class MoveClickedClipToCursorTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        a = addAudioTrack ("A");
        b = addAudioTrack ("B");
    }

    std::shared_ptr<AudioTrack> a, b;
    // One command serves all cases of a test. It is given the clip, the track and the edge with
    // each run, and takes the cursor from the edit at that time.
    MoveClickedClipToCursorCommand command {edit};
};

// Every clip is 48000 samples long. With its end on the cursor the new start is cursor - 48000,
// but not below 0: 96000 gives 48000, while 24000 would give -24000 and becomes 0. When the result
// equals the present start, as for a clip already at 0, run returns false and records nothing.
TEST_F (MoveClickedClipToCursorTest, TheClipsStartOrEndLandsOnTheCursor)
{
    const struct
    {
        const char* what;
        int64_t clipStart;
        int64_t cursor;
        bool endOnCursor;
        std::optional<int64_t> newStart; ///< empty: no move, no undo step
    } cases[] = {
        {"end on the cursor", 1000, 96000, true, 48000},
        {"end on a cursor before the clip's length", 1000, 24000, true, 0},
        {"start on the cursor", 1000, 5000, false, 5000},
        {"already there", 5000, 5000, false, std::nullopt},
        {"already at 0 with its end asked before the length", 0, 24000, true, std::nullopt},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The descriptions are compared as a whole list further down, so steps from earlier cases
        // must be gone.
        edit.getUndoManager().clearUndoHistory();
        a->replaceClips ({});
        const auto clip = addClip (*a, c.clipStart, c.clipStart + 48000);
        edit.getEditState().setCursorSample (c.cursor);

        EXPECT_EQ (command.run (clip->getId(), a->getId(), c.endOnCursor), c.newStart.has_value());
        ASSERT_EQ (a->getClips().size(), 1u);
        const auto& moved = *a->getClips()[0];
        // The clip is read back from the track and must carry its old id: a move keeps the clip's
        // identity, so anything that refers to it by id still finds it.
        EXPECT_EQ (moved.getId(), clip->getId());
        EXPECT_EQ (moved.getSessionStartSample(), c.newStart.value_or (c.clipStart));
        EXPECT_EQ (moved.getClipLength(), 48000);
        EXPECT_EQ (edit.getUndoManager().getUndoDescriptions(),
                   c.newStart ? juce::StringArray ({"Move Clip To Cursor"}) : juce::StringArray());
    }
}

// The clip of 1000 samples leaves [20000, 21000) for [1000, 2000) and cuts the clip [0, 4000) into
// two parts. A single undo must both bring the clip back to 20000 and join the parts again, ids
// included.
TEST_F (MoveClickedClipToCursorTest, TheMovedClipOverwritesWhatItLandsOnAndUndoPutsItBack)
{
    const auto source = makeFile();
    const auto clip = addClip (*a, 20000, 21000, 0, source);
    addClip (*a, 0, 4000, 0, source);
    const auto before = editingtest::TrackContent::of (*a);
    edit.getEditState().setCursorSample (1000);

    ASSERT_TRUE (command.run (clip->getId(), a->getId(), false));
    EXPECT_EQ (sortedRangesOf (*a), (audiotracktest::Ranges {{0, 1000}, {1000, 2000}, {2000, 4000}}));
    ASSERT_TRUE (undo());
    EXPECT_EQ (editingtest::TrackContent::of (*a), before);
}

// Each case has one thing wrong. With a cursor at 5000 and the clip at 1000 a valid pair of ids
// would cause a move, so the first five refusals come from the ids alone; the last has valid ids
// and fails on the cursor. The clip must be on the track named with it: that it exists elsewhere
// in the edit is not enough.
TEST_F (MoveClickedClipToCursorTest, UnknownOrMisplacedClipsAndANegativeCursorAreRefused)
{
    const auto clip = addClip (*a, 1000, 2000);
    const auto before = editingtest::TrackContent::of (*a);

    const struct
    {
        const char* what;
        juce::String clipId, trackId;
        int64_t cursor;
    } cases[] = {
        {"empty clip id", {}, a->getId(), 5000},
        {"empty track id", clip->getId(), {}, 5000},
        {"unknown clip", "0f3f4a52-4b8e-4e0a-9b43-1b6f43c5d001", a->getId(), 5000},
        {"clip on another track", clip->getId(), b->getId(), 5000},
        {"not an audio track", clip->getId(), dir->getId(), 5000},
        {"negative cursor", clip->getId(), a->getId(), -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        edit.getEditState().setCursorSample (c.cursor);
        EXPECT_FALSE (command.run (c.clipId, c.trackId, false));
        EXPECT_EQ (editingtest::TrackContent::of (*a), before);
        EXPECT_FALSE (edit.getUndoManager().canUndo());
    }
}

// Every import that places nothing says why, in words that tell the user what to do, and
// changes nothing.
TEST_F (ImportClipFromDraftTest, EachRefusalSaysWhyAndChangesNothing)
{
    // The import would land at 2000, inside this clip. A command that cleared the range before it
    // had checked everything would show up as a change here.
    addClip (*a, 0, 10000);
    const auto before = editingtest::TrackContent::of (*a);
    // A service built without any of its collaborators, used to make the registration of the take
    // fail while the file itself is intact.
    ProjectAudioService noRegistry {nullptr, nullptr, nullptr, nullptr};
    const juce::String noAudioTrack {
        "No audio track is selected. Select the audio track the clip goes on, then import again."};
    const juce::String fileManagerSays {"\"notes.wav\" cannot be imported: it is not a WAV file."};

    const struct
    {
        const char* what;
        std::function<void()> arrange;
        juce::String says; ///< the reason, or how it starts
        // When empty, the host gets no explainMissingDraft and the command falls back on its own
        // sentence about the missing draft.
        juce::String openFileManagerSays {};
        // Null stands for the fixture's own service, which can register files.
        ProjectAudioService* audio = nullptr;
    } cases[] = {
        {"no draft, no File manager open", [&] { ImportClipAction::clear (edit); },
         "There is no clip to import. Open the File manager, choose an audio file, then import again."},
        {"no draft, the File manager says why", [&] { ImportClipAction::clear (edit); }, fileManagerSays,
         fileManagerSays},
        {"a draft whose file is gone", [&] { take.deleteFile(); },
         "There is no clip to import. Open the File manager, choose an audio file, then import again."},
        {"no track selected", [&] { selection.setSelection ({}); }, noAudioTrack},
        {"only a folder selected", [&] { selection.setSelection ({f->getId()}); }, noAudioTrack},
        {"an empty time selection", [&] { edit.getEditState().setSelectionRange (3000, 3000); },
         "The time selection is empty. Select a longer range, or clear the selection to import at the cursor, "
         "then import again."},
        {"a file the project cannot register", [] {},
         "\"take.wav\" could not be added to the project's audio files. Import it again", {}, &noRegistry},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (placementtest::writeStereoSource (take, 1, 100000));
        ImportClipAction::run (edit, {take, 2000, 7000, 48000.0, {}, false});
        select ({a->getId()}, std::nullopt, 2000);
        // Comes last because it undoes one part of the valid setup above. An empty range [3000,
        // 3000) is refused and not treated like a missing one, which would fall back to the
        // cursor.
        c.arrange();

        juce::StringArray said;
        ImportClipFromDraftCommand::Host host;
        host.showFailure = [&said] (const juce::String& reason) { said.add (reason); };
        if (c.openFileManagerSays.isNotEmpty())
            host.explainMissingDraft = [&c] { return c.openFileManagerSays; };
        ImportClipFromDraftCommand command (edit, c.audio != nullptr ? *c.audio : persistence.getProjectAudioService(),
                                            selection, nullptr, host);

        EXPECT_FALSE (invoke (command));
        // Exactly one message for each refusal: neither silence nor a second reason on top of the
        // first.
        ASSERT_EQ (said.size(), 1);
        // Compares only the beginning, because the message about registration may go on after the
        // part given in the table.
        EXPECT_TRUE (said[0].startsWith (c.says)) << said[0];
        EXPECT_EQ (editingtest::TrackContent::of (*a), before);
        EXPECT_FALSE (edit.getUndoManager().canUndo());
    }
}

// The overwrite question is open while the world changes: what the import would clear is
// left as it was, down to every clip of the target and the undo and redo history, and the
// import says why it placed nothing.
TEST_F (ImportClipFromDraftTest, AnImportThatCanNoLongerBePlacedWhenConfirmedClearsNothingAndSaysWhy)
{
    const struct
    {
        const char* what;
        // Runs after the command has asked and before pending is called, in the place of whatever
        // happens while the dialog is open.
        std::function<void()> whileAsked;
        juce::String says;
    } cases[] = {
        {"the file removed", [&] { ASSERT_TRUE (take.deleteFile()); },
         "Nothing was imported: \"take.wav\" is no longer there (it was moved or deleted after it was chosen). "
         "Choose it again in the File manager, then import again."},
        {"the target track deleted",
         [&]
         {
             DeleteTracksRequest request;
             request.trackIds = {a->getId()};
             ASSERT_FALSE (edittest::lifecycle (edit).deleteTracks (request).empty());
         },
         "Nothing was imported: the audio track chosen for \"take.wav\" was deleted before the import went ahead. "
         "Select an audio track, then import again."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A round may have deleted A from the edit while this fixture still holds the object, so
        // the track is looked up by its id and replaced when it is gone.
        if (a == nullptr || findAudioTrack (edit, a->getId()) == nullptr)
            a = addAudioTrack ("A");
        ASSERT_TRUE (take.existsAsFile() || placementtest::writeStereoSource (take, 1, 100000));
        ImportClipAction::run (edit, {take, 2000, 7000, 48000.0, {}, false});
        a->replaceClips ({});
        b->replaceClips ({});
        const auto file = makeFile();
        addClip (*a, 0, 10000, 0, file);
        // Lies outside the import's range [3000, 8000), whereas the clip before it is overlapped
        // and so brings up the question.
        addClip (*a, 12000, 13000, 0, file);
        addClip (*b, 0, 10000, 0, file);

        // A step to undo and one to redo, both to be found as they were.
        edit.getUndoManager().clearUndoHistory();
        // Each perform opens a transaction of its own, so these are two separate steps on B. After
        // the undo B is [0, 9000), with the first deletion left to undo and the second to redo.
        // The undo manager owns the actions passed to it.
        ASSERT_TRUE (perform (new DeleteClipsAction (edit, {b->getId()}, 9000, 10000)));
        ASSERT_TRUE (perform (new DeleteClipsAction (edit, {b->getId()}, 8000, 9000)));
        ASSERT_TRUE (undo());

        pending = nullptr;
        select ({a->getId()}, std::nullopt, 3000);
        juce::StringArray said;
        ImportClipFromDraftCommand::Host host;
        host.showFailure = [&said] (const juce::String& reason) { said.add (reason); };
        ImportClipFromDraftCommand command (edit, persistence.getProjectAudioService(), selection,
                                            [this] (std::function<void()> continuation)
                                            { pending = std::move (continuation); },
                                            host);
        ASSERT_TRUE (invoke (command));
        ASSERT_NE (pending, nullptr);

        c.whileAsked();
        // Recorded after the change and not before it, because deleting a track can alter content
        // and history by itself. What is compared below is then the effect of the continuation
        // alone. The pointer a keeps the track readable even once it has left the edit.
        const auto before = editingtest::TrackContent::of (*a);
        const auto formatBefore = a->getFormat();
        const auto onB = editingtest::TrackContent::of (*b);
        const auto undoable = edit.getUndoManager().getUndoDescriptions();
        const auto redoable = edit.getUndoManager().getRedoDescriptions();
        pending();

        EXPECT_EQ (editingtest::TrackContent::of (*a), before);
        EXPECT_EQ (a->getFormat(), formatBefore);
        EXPECT_EQ (editingtest::TrackContent::of (*b), onB);
        EXPECT_EQ (edit.getUndoManager().getUndoDescriptions(), undoable);
        EXPECT_EQ (edit.getUndoManager().getRedoDescriptions(), redoable);
        // Joining the messages checks their number along with the text, as a second one would add
        // another line.
        EXPECT_EQ (said.joinIntoString ("\n"), c.says);

        // The history works on as before: the step to redo comes back.
        if (! redoable.isEmpty())
        {
            EXPECT_TRUE (redo());
            EXPECT_EQ (sortedRangesOf (*b), (audiotracktest::Ranges {{0, 8000}}));
        }
    }
}

// A file that still exists but can no longer be opened is no refusal: it goes in as an
// unresolved clip, without a word.
TEST_F (ImportClipFromDraftTest, AFileThatCanNoLongerBeOpenedGoesInUnresolvedWithoutAWord)
{
    // The draft was made in SetUp from a valid WAV file. Now the path still exists, but its
    // content is plain text that cannot be opened as audio.
    ASSERT_TRUE (take.replaceWithText ("notes"));
    select ({a->getId()}, std::nullopt, 500);
    juce::StringArray said;
    ImportClipFromDraftCommand::Host host;
    host.showFailure = [&said] (const juce::String& reason) { said.add (reason); };
    ImportClipFromDraftCommand command (edit, persistence.getProjectAudioService(), selection, nullptr, host);

    EXPECT_TRUE (invoke (command));
    EXPECT_TRUE (said.isEmpty()) << said.joinIntoString ("\n");
    ASSERT_EQ (a->getClips().size(), 1u);
    const auto& clip = *a->getClips()[0];
    // The clip still gets its place, length and name from the draft: 500 + 5000 = 5500. Only the
    // link to the audio is left open, and the import can be undone like any other.
    EXPECT_TRUE (clip.isUnresolvedAudioReference());
    EXPECT_EQ (clip.getSessionStartSample(), 500);
    EXPECT_EQ (clip.getSessionEndSample(), 5500);
    EXPECT_EQ (clip.getName(), "take.wav");
    EXPECT_TRUE (edit.getUndoManager().canUndo());
}
} // namespace
