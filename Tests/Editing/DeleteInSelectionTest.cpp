/*
 * Checks what deleting the current selection removes, what it leaves selected and which undo steps
 * it makes. A time selection goes first and cuts its range out of the selected tracks; without
 * one, the selected crossfades, clips and fades are removed, each kind as its own step unless the
 * caller asks to join an open transaction. The tests set the selection directly in the edit state,
 * run the command and compare clips, fades and undo step names. The last test performs the fade
 * removal action by itself to watch its notifications.
 */
#include "ClipEditCommandsFixture.h"
#include "Editing/RemoveClipFadeAction.h"

using audiotracktest::CountingListener;
using audiotracktest::Ranges;
using audiotracktest::rangesOf;
using editingtest::TrackContent;

namespace
{
using DeleteMode = Edit::TransactionMode;

class DeleteInSelectionTest : public editingtest::ClipEditCommandsTest
{
protected:
    /** A: [1000, 5000) fade-in 500 and fade-out 1000, butting [5000, 9000) with a crossfade
        at 5000; B: [2000, 6000). */
    void SetUp() override
    {
        ClipEditCommandsTest::SetUp();
        a1 = addClip (*a, 1000, 5000, 1000);
        a2 = addClip (*a, 5000, 9000, 5000);
        b1 = addClip (*b, 2000, 6000);
        a1->setFadeInLength (500, FadeCurveType::ExponentialIn, 3.0f);
        a1->setFadeOutLength (1000, FadeCurveType::Linear, 2.0f);
        // The clips must already meet at 5000 for this call. The setup leaves nothing to undo, so
        // the step lists in the tests hold only what the deletion adds.
        ASSERT_TRUE (a->applyCrossfadeFromSelection (a1->getId(), a2->getId(), 5000, 200));
        ASSERT_EQ (a->getCrossfades().size(), 1u);
        crossfadeId = a->getCrossfades()[0].getId();
    }

    std::shared_ptr<AudioClip> a1, a2, b1;
    juce::String crossfadeId;
};

TEST_F (DeleteInSelectionTest, ATimeSelectionCutsItsRangeOnlyFromContentViewTracks)
{
    // Both kinds of selection are set at once to show which one rules. With no track selected the
    // call returns false and must leave the range, the selected clip and A's content as they were.
    setTimeSelection (3000, 4000);
    state().setSelectedClipEntries ({bodyOf (*b, *b1)});
    const auto beforeA = TrackContent::of (*a);

    EXPECT_FALSE (commands.deleteClipsInSelection (DeleteMode::NewTransaction)) << "no selected track";
    EXPECT_TRUE (state().getSelectionRange().has_value());
    EXPECT_EQ (state().getSelectedClipEntries().size(), 1u);
    EXPECT_EQ (TrackContent::of (*a), beforeA);

    // Now [3000, 4000) is cut out of the clip [1000, 5000), which leaves a piece on each side. B's
    // clip overlaps the same range but survives, as B is not selected.
    selectTracks ({a->getId()});
    EXPECT_TRUE (commands.deleteClipsInSelection (DeleteMode::NewTransaction));
    EXPECT_EQ (rangesOf (*a), (Ranges {{1000, 3000}, {4000, 5000}, {5000, 9000}}));
    EXPECT_EQ (rangesOf (*b), (Ranges {{2000, 6000}})) << "a selected clip elsewhere is only deselected";
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Delete Clips");
    EXPECT_FALSE (state().getSelectionRange().has_value());
    EXPECT_TRUE (state().getSelectedClipEntries().empty());

    // Nothing inside the range: still true, and both selections go.
    setTimeSelection (20000, 30000);
    // The result tells that a time selection was handled, not that a clip changed: A has nothing
    // between 20000 and 30000.
    state().setSelectedClipEntries ({bodyOf (*b, *b1)});
    EXPECT_TRUE (commands.deleteClipsInSelection (DeleteMode::NewTransaction));
    EXPECT_FALSE (state().getSelectionRange().has_value());
    EXPECT_TRUE (state().getSelectedClipEntries().empty());
}

TEST_F (DeleteInSelectionTest, CrossfadesClipsAndFadesAreThreeStepsInThatOrder)
{
    selectTracks ({a->getId(), b->getId()}); // plays no part without a time selection
    state().setSelectedCrossfades ({{crossfadeId, a->getId()}});
    state().setSelectedClipEntries ({bodyOf (*b, *b1), fadesOf (*a, *a1, true, false)});

    EXPECT_TRUE (commands.deleteClipsInSelection (DeleteMode::NewTransaction));
    // The list runs from the newest step to the oldest, so the crossfades went first and the fades
    // last. One undo therefore brings back the fade only.
    EXPECT_EQ (undoSteps(), (juce::StringArray {"Delete Fades", "Delete Clips", "Delete Crossfades"}));
    EXPECT_TRUE (a->getCrossfades().empty());
    EXPECT_TRUE (b->getClips().empty());
    EXPECT_EQ (a1->getFadeIn().lengthSamples, 0);
    EXPECT_EQ (a1->getFadeIn().curveType, FadeCurveType::ExponentialIn) << "the shape stays for a later fade";
    EXPECT_EQ (a1->getFadeIn().curveExponent, 3.0f);
    EXPECT_TRUE (state().getSelectedClipEntries().empty());
    EXPECT_TRUE (state().getSelectedCrossfades().empty());

    undo();
    // The clip is read from the track again, because a restored snapshot need not hold the object
    // that a1 points to.
    EXPECT_EQ (a->getClips()[0]->getFadeIn().lengthSamples, 500) << "undo puts back the track's snapshot";
}

TEST_F (DeleteInSelectionTest, JoinTransactionLandsEverythingInTheCallersStep)
{
    state().setSelectedCrossfades ({{crossfadeId, a->getId()}});
    state().setSelectedClipEntries ({bodyOf (*b, *b1), fadesOf (*a, *a1, true, false)});
    const auto beforeA = TrackContent::of (*a);
    const auto beforeB = TrackContent::of (*b);

    // The caller opens the step and gives it its name; joining must not begin another one. A
    // single undo then restores both tracks, the crossfade, clip and fade included.
    edit.getUndoManager().beginNewTransaction ("Delete Selection");
    EXPECT_TRUE (commands.deleteClipsInSelection (DeleteMode::JoinTransaction));
    EXPECT_EQ (undoSteps(), (juce::StringArray {"Delete Selection"}));

    undo();
    EXPECT_EQ (TrackContent::of (*a), beforeA);
    EXPECT_EQ (TrackContent::of (*b), beforeB);
}

TEST_F (DeleteInSelectionTest, SelectedFacetsDecideWhatGoes)
{
    struct Case
    {
        const char* what;
        std::vector<EditState::SelectedClipEntry> entries;
        bool result;
        size_t clipsLeftOnB;
        int64_t b1FadeIn, b1FadeOut;
        juce::StringArray steps;
    };
    // The flags after the two ids stand for the clip itself, its fade-in and its fade-out. Here
    // the clip and its fade-in are both selected, and removing the clip makes a separate fade step
    // needless.
    const auto clipAndFade = EditState::SelectedClipEntry {b1->getId(), b->getId(), true, true, false};
    // The fade lengths in the first row are not compared, as no clip is left on B. An entry
    // without a track id counts as nothing selected: the result is false and no step appears.
    const Case cases[] = {
        {"clip and fade facets: the clip goes, no fade step", {clipAndFade}, true, 0, 100, 200, {"Delete Clips"}},
        {"both fades of one clip: one step", {fadesOf (*b, *b1, true, true)}, true, 1, 0, 0, {"Delete Fades"}},
        {"nothing selected", {}, false, 1, 100, 200, {}},
        {"an entry without a track id", {{b1->getId(), {}, true, false, false}}, false, 1, 100, 200, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cases share one fixture, so the history is emptied for each of them; otherwise the
        // steps of earlier cases would show up in the comparison.
        edit.getUndoManager().clearUndoHistory();
        // The first case deletes b1 from the track, so it is put back here, and both fades get
        // their lengths again. These direct changes add no undo step.
        b->replaceClips ({b1});
        b1->setFadeInLength (100, FadeCurveType::Linear, 2.0f);
        b1->setFadeOutLength (200, FadeCurveType::Linear, 2.0f);
        state().setSelectedCrossfades ({});
        state().setSelectedClipEntries (c.entries);

        EXPECT_EQ (commands.deleteClipsInSelection (DeleteMode::NewTransaction), c.result);
        ASSERT_EQ (b->getClips().size(), c.clipsLeftOnB);
        if (c.clipsLeftOnB > 0)
        {
            EXPECT_EQ (b1->getFadeIn().lengthSamples, c.b1FadeIn);
            EXPECT_EQ (b1->getFadeOut().lengthSamples, c.b1FadeOut);
        }
        EXPECT_EQ (undoSteps(), c.steps);
    }
}

TEST_F (DeleteInSelectionTest, RemovingAFadeThatIsAlreadyGoneLeavesNoStepButStillCounts)
{
    // With the length already 0 the removal changes nothing, so no step may be left for the user
    // to undo. The call still returns true and clears the selection, since a fade was selected.
    b1->setFadeInLength (0, FadeCurveType::Linear, 2.0f);
    state().setSelectedClipEntries ({fadesOf (*b, *b1, true, false)});

    EXPECT_TRUE (commands.deleteClipsInSelection (DeleteMode::NewTransaction));
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    EXPECT_TRUE (state().getSelectedClipEntries().empty());
}

TEST_F (DeleteInSelectionTest, RemovingFadesTellsTheTrackAfterTheLockIsReleased)
{
    CountingListener listener;
    b->addListener (&listener);
    b1->setFadeOutLength (700, FadeCurveType::ConstantPower, 2.0f);

    // The removal names a clip of A too: on B it finds nothing for it.
    ASSERT_TRUE (perform (new RemoveClipFadeAction (edit, {b->getId()}, {{b1->getId(), 1}, {a1->getId(), 0}})));
    // In the removal list, 1 stands for the fade-out and 0 for the fade-in. Only the length goes
    // to 0; the curve type is kept.
    EXPECT_EQ (b1->getFadeOut().lengthSamples, 0);
    EXPECT_EQ (b1->getFadeOut().curveType, FadeCurveType::ConstantPower);
    EXPECT_EQ (a1->getFadeIn().lengthSamples, 500);
    EXPECT_GE (listener.calls, 1);
    // A listener may read the track as soon as it is told, so the call has to come after the
    // track's lock is released.
    EXPECT_FALSE (listener.calledUnderLock);

    // The number of calls per change is not fixed, so the undo is only required to add to the
    // count so far.
    const auto calls = listener.calls;
    ASSERT_TRUE (undo());
    EXPECT_EQ (b->getClips()[0]->getFadeOut().lengthSamples, 700);
    EXPECT_GT (listener.calls, calls);
    // The listener is local to this test while the fixture still holds the track, so it is taken
    // off before it goes out of scope.
    b->removeListener (&listener);
}

} // namespace
