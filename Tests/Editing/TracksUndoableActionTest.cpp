#include "Audio/LogCapture.h"
#include "Editing/ClipLockScope.h"
#include "Editing/TrackActionImpact.h"
#include "Editing/TracksUndoableAction.h"
#include "EditingTestSupport.h"

#include "Model/DeleteTracksRequest.h"
#include "Model/TrackLifecycleService.h"

using editingtest::TrackContent;

namespace
{
class TracksUndoableActionTest : public editingtest::EditingTest
{
protected:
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

const juce::String noImpactLine =
    juce::CharPointer_UTF8 ("[TracksUndoableAction] perform had no impact \xe2\x80\x94 lambda returned false or no matching track");

TEST_F (TracksUndoableActionTest, NoMatchingAudioTrackLeavesNoStepAndSaysWhy)
{
    const std::vector<std::vector<juce::String>> idLists = {{}, {dir->getId()}, {"unknown"}};
    for (const auto& ids : idLists)
    {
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
                                                                                 t.splitClipsAtSample (500);
                                                                                 return false;
                                                                             }))));
    EXPECT_FALSE (edit.getUndoManager().canUndo());
}

TEST_F (TracksUndoableActionTest, EachTrackIsEditedOnceInEditOrder)
{
    std::vector<juce::String> visited;
    auto* action = new TracksUndoableAction (edit, {b->getId(), a->getId(), b->getId()},
                                             TracksUndoableAction::BoolEditFunction (
                                                 [&visited] (AudioTrack& t)
                                                 {
                                                     visited.push_back (t.getId());
                                                     return t.splitClipsAtSample (500);
                                                 }));
    ASSERT_TRUE (perform (action));
    EXPECT_EQ (visited, (std::vector<juce::String> {a->getId(), b->getId()}));
    ASSERT_EQ (action->getBeforeSnapshots().size(), 2u);
    EXPECT_EQ (action->getBeforeSnapshots()[0].trackId, a->getId());
    EXPECT_EQ (action->getAfterSnapshots()[1].trackId, b->getId());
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
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (undo());
        EXPECT_EQ (TrackContent::of (*a), before);
        ASSERT_TRUE (redo());
        EXPECT_EQ (TrackContent::of (*a), after); // ids included
    }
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
    ASSERT_EQ (edit.getTrackLifecycleService().deleteTracks (request).size(), 1u);
    EXPECT_TRUE (undo());
    EXPECT_EQ (TrackContent::of (*a), before);
}

TEST_F (TracksUndoableActionTest, NameAndGainOnlyEditsAreNoChange)
{
    const auto& clip = a->getClips().front();
    EXPECT_FALSE (TrackActionImpact::applyAndDetectTrackChange (*a,
                                                               [&]
                                                               {
                                                                   clip->setName ("renamed");
                                                                   clip->resetClipGain();
                                                                   clip->setColor (juce::Colours::red);
                                                               }));
    EXPECT_TRUE (TrackActionImpact::applyAndDetectTrackChange (
        *a, [&] { clip->setFadeInLength (10, FadeCurveType::Linear, 2.0f); }));
}

TEST_F (TracksUndoableActionTest, ASecondClipLockScopeOnOneThreadIsCaughtInsteadOfHanging)
{
    audiotest::LogCapture log;
    const ClipLockScope outer (*a);
    EXPECT_TRUE (outer.ownsLock());
    EXPECT_TRUE (ClipLockScope::isHeldOnThisThread (*a));
    EXPECT_FALSE (ClipLockScope::isHeldOnThisThread (*b));
    {
        const ClipLockScope inner (*a);
        EXPECT_FALSE (inner.ownsLock());
    }
    EXPECT_TRUE (ClipLockScope::isHeldOnThisThread (*a));
    EXPECT_FALSE (ClipLockScope::expectClipLockFree (*a));
    EXPECT_TRUE (ClipLockScope::expectClipLockFree (*b));
    EXPECT_EQ (log.linesContaining ("[ClipLockScope] clip lock re-entered on track " + a->getId()).size(), 1);
}

} // namespace
