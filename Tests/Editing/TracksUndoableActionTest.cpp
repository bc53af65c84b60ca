/*
 * Exercises undoable edits of audio tracks from the single action up to the undo manager's
 * history. An action runs its edit function on the matching tracks, keeps what changed, and from
 * then on undo and redo restore that record instead of running the function again. The tests take
 * TrackContent values around each step and compare them whole. Refusals are provoked by marking a
 * track as being written, their reasons are read from a log capture, and probes on the clip lock
 * show how many commits a step makes.
 */
#include "Editing/TracksUndoableAction.h"
#include "Audio/LogCapture.h"
#include "Editing/ClipRangeActions.h"
#include "Editing/FadeCrossfadeActions.h"
#include "Editing/TrackActionImpact.h"
#include "EditingTestSupport.h"

#include "Model/AudioTrackContentSnapshot.h"
#include "Model/ClipLockScope.h"
#include "Model/DeleteTracksRequest.h"
#include "Model/TrackLifecycleService.h"

using editingtest::TrackContent;

namespace
{
class TracksUndoableActionTest : public editingtest::EditingTest
{
protected:
    // The base set-up goes first, because the tracks are added to the edit it prepares. Track a
    // covers samples 0 to 1000 and b covers 0 to 2000, so the splits at 300, 500 and 700 used
    // below fall inside both.
    void SetUp() override
    {
        EditingTest::SetUp();
        a = addAudioTrack ("A");
        b = addAudioTrack ("B");
        addClip (*a, 0, 1000);
        addClip (*b, 0, 2000);
    }

    std::shared_ptr<AudioTrack> a, b;
};

// Has to match the logged text exactly. The escaped bytes are UTF-8 for one non-ASCII character,
// which is why the string goes through CharPointer_UTF8; a plain char literal is meant for ASCII
// in juce::String.
const juce::String noImpactLine =
    juce::CharPointer_UTF8 ("[TracksUndoableAction] perform had no impact \xe2\x80\x94 lambda returned false or no matching track");

TEST_F (TracksUndoableActionTest, NoMatchingAudioTrackLeavesNoStepAndSaysWhy)
{
    // Three ways to match no audio track: no ids at all, the id of a track that is a folder, and
    // an id that is not in the edit.
    const std::vector<std::vector<juce::String>> idLists = {{}, {dir->getId()}, {"unknown"}};
    for (const auto& ids : idLists)
    {
        // A new capture each round, so the count of one below belongs to this perform alone.
        audiotest::LogCapture log;
        int runs = 0;
        EXPECT_FALSE (perform (new TracksUndoableAction (edit, ids, TracksUndoableAction::VoidEditFunction (
                                                                        [&runs] (AudioTrack&) { ++runs; }))));
        EXPECT_EQ (runs, 0);
        EXPECT_EQ (log.linesContaining (noImpactLine).size(), 1);
    }

    // A function that reports no change on every track is taken at its word.
    EXPECT_FALSE (perform (new TracksUndoableAction (edit, {a->getId()}, TracksUndoableAction::BoolEditFunction (
                                                                             [] (AudioTrack& t)
                                                                             {
                                                                                 // The split does alter the track, yet the false that
                                                                                 // follows decides: perform fails and the history
                                                                                 // stays empty. A function of the bool kind must
                                                                                 // therefore return true whenever it changed
                                                                                 // something that should be undoable.
                                                                                 t.splitClipsAtSample (500);
                                                                                 return false;
                                                                             }))));
    EXPECT_FALSE (edit.getUndoManager().canUndo());
}

TEST_F (TracksUndoableActionTest, EachTrackIsEditedOnceInEditOrder)
{
    std::vector<juce::String> visited;
    // The ids are given as b, a, b. The expected visits are a, then b: the order comes from the
    // edit and the repeated id is dropped. The raw pointer can be read after perform because the
    // history keeps a successful action alive.
    auto* action = new TracksUndoableAction (edit, {b->getId(), a->getId(), b->getId()},
                                             TracksUndoableAction::BoolEditFunction (
                                                 [&visited] (AudioTrack& t)
                                                 {
                                                     visited.push_back (t.getId());
                                                     return t.splitClipsAtSample (500);
                                                 }));
    ASSERT_TRUE (perform (action));
    EXPECT_EQ (visited, (std::vector<juce::String> {a->getId(), b->getId()}));
    ASSERT_EQ (action->getChanges().size(), 2u);
    // The recorded changes follow the same order as the visits, not the order of the ids passed
    // in.
    EXPECT_EQ (action->getChanges()[0].trackId, a->getId());
    EXPECT_EQ (action->getChanges()[1].trackId, b->getId());
}

TEST_F (TracksUndoableActionTest, RedoRestoresWithoutRunningTheEditAgain)
{
    const auto before = TrackContent::of (*a);
    int runs = 0;
    ASSERT_TRUE (perform (new TracksUndoableAction (edit, {a->getId()}, TracksUndoableAction::BoolEditFunction (
                                                                            [&runs] (AudioTrack& t)
                                                                            {
                                                                                ++runs;
                                                                                return t.splitClipsAtSample (300);
                                                                            }))));
    const auto after = TrackContent::of (*a);
    ASSERT_EQ (after.clips.size(), 2u);
    // Two rounds, because the second undo starts from a state that redo produced; a redo that
    // restored only part of the content would show up there.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (undo());
        EXPECT_EQ (TrackContent::of (*a), before);
        ASSERT_TRUE (redo());
        EXPECT_EQ (TrackContent::of (*a), after); // ids included
    }
    // The only run is the first perform. Both redos got their result from the stored content.
    EXPECT_EQ (runs, 1);
}

TEST_F (TracksUndoableActionTest, UndoAfterATrackWasDeletedRestoresTheOthers)
{
    const auto before = TrackContent::of (*a);
    ASSERT_TRUE (perform (new TracksUndoableAction (edit, {a->getId(), b->getId()},
                                                    TracksUndoableAction::VoidEditFunction (
                                                        [] (AudioTrack& t) { t.splitClipsAtSample (700); }))));
    DeleteTracksRequest request;
    request.trackIds = {b->getId()};
    // Track b now has no content to restore, but its change is still part of the action. Undo has
    // to pass over it and succeed for a, unlike a track that exists but is being written, which
    // refuses the whole undo.
    ASSERT_EQ (edit.getTrackLifecycleService().deleteTracks (request).size(), 1u);
    EXPECT_TRUE (undo());
    EXPECT_EQ (TrackContent::of (*a), before);
}

TEST_F (TracksUndoableActionTest, NameAndGainOnlyEditsAreNoChange)
{
    const auto& clip = a->getClips().front();
    // Runs the function and reports whether it changed the track in a way that counts. Name, clip
    // gain and colour are set together here, and the answer must still be false.
    EXPECT_FALSE (TrackActionImpact::applyAndDetectTrackChange (*a,
                                                               [&]
                                                               {
                                                                   clip->setName ("renamed");
                                                                   clip->resetClipGain();
                                                                   clip->setColor (juce::Colours::red);
                                                               }));
    // The counter-check: a fade-in of 10 samples counts, so the false above is not simply what the
    // function answers for any edit.
    EXPECT_TRUE (TrackActionImpact::applyAndDetectTrackChange (
        *a, [&] { clip->setFadeInLength (10, FadeCurveType::Linear, 2.0f); }));
}

/** An action that splits the named tracks at the sample. */
TracksUndoableAction* splitAction (Edit& edit, const std::vector<juce::String>& ids, int64_t sample)
{
    // The sample is captured by value because the function lives on inside the action after this
    // call has returned. The split's own result is passed on, so a track on which nothing was
    // split reports no change.
    return new TracksUndoableAction (edit, ids, TracksUndoableAction::BoolEditFunction (
                                                    [sample] (AudioTrack& t) { return t.splitClipsAtSample (sample); }));
}

TEST_F (TracksUndoableActionTest, ARefusedUndoOrRedoFailsSaysWhyAndChangesNoTrack)
{
    // Undo and perform are called on the action itself further down, past the undo manager, so the
    // refusal tested here is the action's own and the history does not move.
    auto* action = splitAction (edit, {a->getId(), b->getId()}, 500);
    ASSERT_TRUE (perform (action));
    const auto afterA = TrackContent::of (*a), afterB = TrackContent::of (*b);

    // While this thread writes track a, neither its restore nor b's may happen.
    {
        audiotest::LogCapture log;
        // Needs a name: an unnamed scope would end at once and the undo would go through. The
        // block closes before the contents are compared, so the mark is gone by then.
        const ClipLockScope writing (*a, ClipLockScope::Mode::markWriting);
        EXPECT_FALSE (action->undo());
        EXPECT_EQ (log.linesContaining ("[TracksUndoableAction] undo refused for track " + a->getId()).size(), 1);
    }
    EXPECT_EQ (TrackContent::of (*a), afterA);
    EXPECT_EQ (TrackContent::of (*b), afterB);

    ASSERT_TRUE (action->undo());
    const auto beforeA = TrackContent::of (*a), beforeB = TrackContent::of (*b);
    {
        audiotest::LogCapture log;
        const ClipLockScope writing (*b, ClipLockScope::Mode::markWriting);
        // Perform on an action that has already run is its redo, as the logged word shows. This
        // time b refuses, the second track in order, so a must be untouched even though nothing
        // stood in its own way.
        EXPECT_FALSE (action->perform());
        EXPECT_EQ (log.linesContaining ("[TracksUndoableAction] redo refused for track " + b->getId()).size(), 1);
    }
    EXPECT_EQ (TrackContent::of (*a), beforeA);
    EXPECT_EQ (TrackContent::of (*b), beforeB);
    ASSERT_TRUE (action->perform());
    EXPECT_EQ (TrackContent::of (*a), afterA);
}

// Through the edit's undo manager a refused step leaves the history and the whole edit as
// they were: the steps of the transaction the framework had already moved go back, and the
// refusal says why. (The framework's own undo reports success and clears the history.)
TEST_F (TracksUndoableActionTest, ARefusedUndoOrRedoKeepsTheHistoryAndTheEditAndSaysWhy)
{
    // This local hides the fixture's undo() helper for the rest of the test, so the calls below go
    // straight to the undo manager and its result is seen unaltered.
    auto& undo = edit.getUndoManager();
    auto& state = edit.getEditState();
    // Set without the undo manager, so it is not a step. It is the baseline to which undoing the
    // transaction returns: a selection end of 10 instead of 900.
    state.setSelectionRange (0, 10);
    undo.beginNewTransaction ("Split Both");
    // Three steps end up in one transaction: selection, split of a, split of b. Undo walks them
    // backwards and redo forwards, which decides what has already moved when a track refuses.
    state.setSelectionRange (100, 900, &undo);
    ASSERT_TRUE (undo.perform (splitAction (edit, {a->getId()}, 500)));
    ASSERT_TRUE (undo.perform (splitAction (edit, {b->getId()}, 700)));
    const auto afterA = TrackContent::of (*a), afterB = TrackContent::of (*b);
    const auto history = undo.getUndoDescriptions();

    const auto expectAfter = [&] (const char* when)
    {
        EXPECT_EQ (TrackContent::of (*a), afterA) << when;
        EXPECT_EQ (TrackContent::of (*b), afterB) << when;
        EXPECT_EQ (state.getSelectionStartSample(), 100) << when;
        EXPECT_EQ (state.getSelectionEndSample(), 900) << when;
    };

    // Track A cannot be restored now: B's split, undone first, and the selection, undone
    // last, come back.
    {
        audiotest::LogCapture log;
        const ClipLockScope writing (*a, ClipLockScope::Mode::markWriting);
        EXPECT_FALSE (undo.undo());
        const auto refusal = undo.getLastRefusal();
        // The message names the transaction and the track by its visible name, while the action's
        // own log line uses the track id.
        EXPECT_TRUE (refusal.startsWith ("\"Split Both\" could not be undone: track \"A\" cannot be restored ("))
            << refusal;
        EXPECT_TRUE (refusal.endsWith (". Nothing was changed.")) << refusal;
        EXPECT_EQ (log.linesContaining ("[Undo] " + refusal).size(), 1);
        // That line would mean the way back had failed as well. Its absence shows that b's split
        // was reapplied after a refused.
        EXPECT_EQ (log.linesContaining ("could not be put back").size(), 0);
    }
    expectAfter ("after the refused undo");
    EXPECT_EQ (undo.getUndoDescriptions(), history);
    // A refused undo must not leave a redo entry, or the next redo would apply steps that are
    // still in place.
    EXPECT_FALSE (undo.canRedo());

    ASSERT_TRUE (undo.undo());
    // A success empties the last refusal, so the text can be taken as belonging to the latest
    // attempt.
    EXPECT_TRUE (undo.getLastRefusal().isEmpty());
    const auto beforeA = TrackContent::of (*a), beforeB = TrackContent::of (*b);
    EXPECT_EQ (a->getClips().size(), 1u);
    EXPECT_EQ (state.getSelectionEndSample(), 10);

    // The same for a redo that track B refuses.
    {
        // Redo reaches b last. By then the selection has gone from 10 to 900 and a has been split
        // again, so both have to be taken back before the call returns false.
        const ClipLockScope writing (*b, ClipLockScope::Mode::markWriting);
        EXPECT_FALSE (undo.redo());
        EXPECT_TRUE (undo.getLastRefusal().startsWith ("\"Split Both\" could not be redone: track \"B\""));
    }
    EXPECT_EQ (TrackContent::of (*a), beforeA);
    EXPECT_EQ (TrackContent::of (*b), beforeB);
    EXPECT_EQ (state.getSelectionEndSample(), 10);
    // The transaction stays on the redo side only, ready for the attempt that follows once b is
    // free.
    EXPECT_TRUE (undo.canRedo());
    EXPECT_FALSE (undo.canUndo());

    ASSERT_TRUE (undo.redo());
    expectAfter ("redone");
}

TEST_F (TracksUndoableActionTest, RestoringSnapshotsIsAllOrNothing)
{
    auto snapshots = snapshotTracks (edit, {a->getId(), b->getId()});
    ASSERT_EQ (snapshots.size(), 2u);
    // These splits bypass the history. They make the current content differ from the snapshots, so
    // a restore of either track would be visible as a return to one clip.
    a->splitClipsAtSample (300);
    b->splitClipsAtSample (300);
    const auto splitA = TrackContent::of (*a), splitB = TrackContent::of (*b);

    // One way to spoil a snapshot, with the words the log must give as the reason.
    struct Damage
    {
        const char* name;
        std::function<void (AudioTrackContentSnapshot&)> apply;
        juce::String reason;
    };
    const std::vector<Damage> damages {
        {"clip id", [] (AudioTrackContentSnapshot& s) { s.clips[0].clipId = "../clip"; }, "malformed clip"},
        {"audio-file id", [] (AudioTrackContentSnapshot& s) { s.clips[0].audioFileId = "a:b"; }, "malformed clip"},
        {"crossfade", [] (AudioTrackContentSnapshot& s) { s.crossfades.push_back ({"0abc", "", "0def"}); },
         "lacks a clip id"}};
    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.name);
        // Copied afresh for each case, so damage does not add up and the originals stay sound for
        // the restore at the end. Only the second snapshot is spoiled: a's comes first and is
        // good, so a restore that checked tracks one by one while writing would already have
        // changed a.
        auto damaged = snapshots;
        damage.apply (damaged[1]);
        audiotest::LogCapture log;
        EXPECT_FALSE (restoreSnapshots (edit, damaged));
        EXPECT_EQ (log.linesContaining ("refused for track " + b->getId()).size(), 1);
        EXPECT_EQ (log.linesContaining (damage.reason).size(), 1);
        EXPECT_EQ (TrackContent::of (*a), splitA) << "the sound track is not restored either";
        EXPECT_EQ (TrackContent::of (*b), splitB);
    }

    EXPECT_TRUE (restoreSnapshots (edit, snapshots));
    EXPECT_EQ (a->getClips().size(), 1u);
    EXPECT_EQ (b->getClips().size(), 1u);
}

/** Records what each hold of a clip lock leaves for the render worker: the track's content at
    the end of the hold, the lock still held. */
struct CommitRecorder : AudioTrack::LockHoldProbe
{
    // The probe is one setting shared by all tracks, and the destructor sets it to null rather
    // than to a previous one. Keep a single probe alive at a time, and no longer than the step
    // being measured.
    explicit CommitRecorder (const AudioTrack& t) : track (t) { AudioTrack::setLockHoldProbe (this); }
    ~CommitRecorder() override { AudioTrack::setLockHoldProbe (nullptr); }
    // Reads the track given at construction, whichever track's lock was held, so an entry is
    // recorded for holds on other tracks too.
    void clipLockHeld (int64_t) override { seen.push_back (TrackContent::of (track)); }

    const AudioTrack& track;
    std::vector<TrackContent> seen;
};

TEST_F (TracksUndoableActionTest, UndoAndRedoCommitClipsAndCrossfadesTogether)
{
    // Two clips of one source with room for a crossfade at 1000, which the edit removes.
    addClip (*a, 1000, 2000, 3000);
    ASSERT_TRUE (a->addOrUpdateCrossfade (TrackCrossfade (a->getClips()[0]->getId(), a->getClips()[1]->getId(), 1000,
                                                          100, FadeCurveType::Linear, 2.0f)));
    const auto withCrossfade = TrackContent::of (*a);
    ASSERT_EQ (withCrossfade.crossfades.size(), 1u);

    ASSERT_TRUE (perform (new TracksUndoableAction (edit, {a->getId()}, TracksUndoableAction::BoolEditFunction (
                                                                            [] (AudioTrack& t)
                                                                            {
                                                                                return t.removeCrossfadeById (
                                                                                    t.getCrossfades()[0].getId());
                                                                            }))));
    const auto withoutCrossfade = TrackContent::of (*a);
    ASSERT_TRUE (withoutCrossfade.crossfades.empty());

    {
        const CommitRecorder recorder (*a);
        ASSERT_TRUE (undo());
        // Exactly one entry, equal to the finished state. Restoring clips and crossfades in
        // separate holds would give two entries, the first showing a mixture that a renderer could
        // pick up.
        EXPECT_EQ (recorder.seen, std::vector<TrackContent> {withCrossfade});
    }
    {
        const CommitRecorder recorder (*a);
        ASSERT_TRUE (redo());
        EXPECT_EQ (recorder.seen, std::vector<TrackContent> {withoutCrossfade});
    }
}

/** Counts the holds of every track's clip lock. */
struct CommitCounter : AudioTrack::LockHoldProbe
{
    // Installed in the same shared slot as CommitRecorder, so the two cannot be active together.
    CommitCounter() { AudioTrack::setLockHoldProbe (this); }
    ~CommitCounter() override { AudioTrack::setLockHoldProbe (nullptr); }
    void clipLockHeld (int64_t) override { ++holds; }

    int holds = 0;
};

TEST_F (TracksUndoableActionTest, ASelectionOfCrossfadesIsMovedAndDeletedInOneCommitPerTrack)
{
    // A: [0, 1000) [1000, 2000) [2000, 3000) crossfaded at 1000 and 2000; B: [0, 2000)
    // [2000, 4000) crossfaded at 2000. One source, read where each clip sits.
    addClip (*a, 1000, 2000, 1000);
    addClip (*a, 2000, 3000, 2000);
    addClip (*b, 2000, 4000, 2000);
    const auto crossfadeBetween = [] (AudioTrack& track, size_t left, int64_t cut)
    {
        // The left index needs a right neighbour, since the crossfade joins clips left and left +
        // 1. The check inside uses EXPECT because ASSERT returns without a value and so cannot be
        // used in a lambda that returns an id.
        TrackCrossfade crossfade (track.getClips()[left]->getId(), track.getClips()[left + 1]->getId(), cut, 100,
                                  FadeCurveType::Linear, 2.0f);
        EXPECT_TRUE (track.addOrUpdateCrossfade (crossfade));
        return crossfade.getId();
    };
    const auto a1 = crossfadeBetween (*a, 0, 1000), a2 = crossfadeBetween (*a, 1, 2000);
    const auto b1 = crossfadeBetween (*b, 0, 2000);
    const auto before = std::make_pair (TrackContent::of (*a), TrackContent::of (*b));

    const auto cutsOf = [] (const AudioTrack& track)
    {
        std::vector<int64_t> cuts;
        for (const auto& crossfade : track.getCrossfades())
            cuts.push_back (crossfade.getCutSample());
        return cuts;
    };

    {
        const CommitCounter counter;
        // The moves alternate between tracks: a, b, a. Three moves must still come to two holds,
        // so both of a's crossfades are moved in one commit.
        ASSERT_TRUE (perform (new MoveSelectedCrossfadesAction (
            edit, {a->getId(), b->getId()}, {{a1, a->getId(), 1050}, {b1, b->getId(), 1900}, {a2, a->getId(), 2050}})));
        EXPECT_EQ (counter.holds, 2);
    }
    EXPECT_EQ (cutsOf (*a), (std::vector<int64_t> {1050, 2050}));
    EXPECT_EQ (cutsOf (*b), (std::vector<int64_t> {1900}));
    const auto moved = std::make_pair (TrackContent::of (*a), TrackContent::of (*b));

    {
        const CommitCounter counter;
        // The empty id between a1 and a2 must be passed over without ending the list: a2 is still
        // deleted, and the track still needs just one hold.
        ASSERT_TRUE (perform (new DeleteSelectedCrossfadesAction (
            edit, {a->getId(), b->getId()}, {{a->getId(), {a1, "", a2}}, {b->getId(), {b1}}})));
        EXPECT_EQ (counter.holds, 2);
    }
    EXPECT_TRUE (a->getCrossfades().empty());
    EXPECT_TRUE (b->getCrossfades().empty());

    // Move and delete are separate steps, so the first undo brings back the moved cuts and the
    // second the original ones.
    ASSERT_TRUE (undo());
    EXPECT_EQ (std::make_pair (TrackContent::of (*a), TrackContent::of (*b)), moved);
    ASSERT_TRUE (undo());
    EXPECT_EQ (std::make_pair (TrackContent::of (*a), TrackContent::of (*b)), before);
}

TEST_F (TracksUndoableActionTest, ItsSizeIsTheBytesOfWhatItChanged)
{
    constexpr int clipCount = 500;
    std::vector<std::shared_ptr<AudioClip>> clips;
    // Clip i covers i * 100 to i * 100 + 50, with gaps between, so the split at 25 meets only clip
    // 0.
    for (int i = 0; i < clipCount; ++i)
        clips.push_back (AudioClip::create (source, 0, i * 100, i * 100 + 50));
    a->replaceClips (std::move (clips));

    // A split of one clip keeps that clip before and its two pieces after, not the track.
    auto* one = splitAction (edit, {a->getId()}, 25);
    ASSERT_TRUE (perform (one));
    ASSERT_EQ (one->getChanges().size(), 1u);
    EXPECT_EQ (one->getChanges()[0].clipsBefore.size(), 1u);
    EXPECT_EQ (one->getChanges()[0].clipsAfter.size(), 2u);
    EXPECT_GE ((size_t) one->getSizeInUnits(), 3 * sizeof (ClipSnapshot));
    // Three clip snapshots are the least the step can hold. The upper bound of 20 leaves room for
    // overhead but is far below the 500 a copy of the whole track would take.
    EXPECT_LT ((size_t) one->getSizeInUnits(), 20 * sizeof (ClipSnapshot));
    EXPECT_EQ ((size_t) one->getSizeInUnits(), one->getSnapshotBytes());

    // A range over every clip keeps them all.
    auto* all = new DeleteClipsAction (edit, {a->getId()}, 0, clipCount * 100);
    ASSERT_TRUE (perform (all));
    EXPECT_GE ((size_t) all->getSizeInUnits(), (size_t) clipCount * sizeof (ClipSnapshot));
}

/** An action that gives the first clip of the named tracks a fade-in of that length: steps
    of one size, since the clip count stays. */
TracksUndoableAction* fadeAction (Edit& edit, const std::vector<juce::String>& ids, int64_t length)
{
    return new TracksUndoableAction (
        edit, ids, TracksUndoableAction::BoolEditFunction (
                       [length] (AudioTrack& t)
                       {
                           // The clip is changed through the writer's forWrite and not directly.
                           // The track needs at least one clip, since index 0 is read unchecked.
                           return t.writeClips (
                               [length] (AudioTrack::ClipWriter& writer)
                               { writer.forWrite (*writer.getClips()[0])->setFadeInLength (length, FadeCurveType::Linear, 2.0f); });
                       }));
}

TEST_F (TracksUndoableActionTest, TheHistoryIsBoundedByBytesOldestStepsFirstNeverTheCurrentOne)
{
    std::vector<TrackContent> states {TrackContent::of (*a)};
    auto* first = fadeAction (edit, {a->getId()}, 10);
    ASSERT_TRUE (perform (first));
    states.push_back (TrackContent::of (*a));
    // Measured once and used for the steps that follow, since each of them changes one clip in the
    // same way.
    const auto stepBytes = first->getSizeInUnits();

    // Room for three steps, not four: the two oldest of five go.
    edit.setUndoHistoryLimit (stepBytes * 3 + stepBytes / 2);
    // The limit of three and a half steps makes the result clear-cut. With fades of 10 to 50, the
    // steps for 10 and 20 are dropped and those for 30, 40 and 50 remain.
    for (int64_t length : {20, 30, 40, 50})
    {
        ASSERT_TRUE (perform (fadeAction (edit, {a->getId()}, length)));
        states.push_back (TrackContent::of (*a));
    }
    EXPECT_EQ (edit.getUndoManager().getNumberOfUnitsTakenUpByStoredCommands(), stepBytes * 3);

    for (size_t undone = 1; undone <= 3; ++undone)
    {
        ASSERT_TRUE (undo());
        // There are six states, the first taken before any fade. One undo gives index 6 - 1 - 1 =
        // 4, the fade of 40; the third gives index 2, the fade of 20, whose own step is gone and
        // which is as far back as undo can reach.
        EXPECT_EQ (TrackContent::of (*a), states[states.size() - 1 - undone]);
    }
    EXPECT_FALSE (edit.getUndoManager().canUndo());

    // A step larger than the whole bound is kept while it is the current one.
    edit.getUndoManager().clearUndoHistory();
    // One unit is less than any of these steps, so the bound alone would leave no history at all.
    edit.setUndoHistoryLimit (1);
    ASSERT_TRUE (perform (fadeAction (edit, {a->getId()}, 60)));
    const auto beforeLast = TrackContent::of (*a);
    ASSERT_TRUE (perform (fadeAction (edit, {a->getId()}, 70)));
    // The step for 70 has pushed out the one for 60 but is itself kept, so exactly one undo is
    // possible and it ends at the fade of 60.
    EXPECT_EQ (edit.getUndoManager().getUndoDescriptions().size(), 1);
    ASSERT_TRUE (undo());
    EXPECT_EQ (TrackContent::of (*a), beforeLast);
    EXPECT_FALSE (edit.getUndoManager().canUndo());
}

} // namespace
