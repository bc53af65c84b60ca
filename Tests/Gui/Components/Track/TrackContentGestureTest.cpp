/*
 * Runs whole mouse gestures, or the callbacks a view would fire, against two lanes built over one
 * small edit, then reads the outcome back from the tracks, the undo manager, the selection
 * managers and the panel's call log. The test suites are aliases of a single fixture, so each test
 * starts from the same clips, fades and crossfades. Table-driven tests run their cases one after
 * another on the same edit: a case that commits is undone at its end, so the next one finds the
 * starting positions again. Adding a case therefore means leaving the edit as it was found.
 */
#include "LaneFixture.h"

#include "Editing/ClipSelectionManager.h"
#include "Platform/ViewModifiers.h"

// The gestures the clip views hand to their lane, driven by synthesised events on the
// views of a real edit, and each commit undone and redone.

namespace lanetest
{
using Facet = EditState::SelectedClipFacet;

/** In lane pixels: track A has a1 [100, 300) with a 20 px fade-in, a2 [300, 500), a3
    [500, 700) with a 30 px fade-out, crossfades at 300 and 500; track B has b1 and b2 like
    a1 and a2 (no fades) with a crossfade at 300. Every half length is 20 px: the box at 300
    spans lane x [280, 320). */
class CrossfadeLaneFixture : public LaneFixture
{
protected:
    // Builds the edit before the lanes: clips first, because a crossfade is given the two clips it
    // joins, then the lanes over the finished tracks. at() serves for both positions and lengths,
    // which works because pixel 0 is sample 0; at (20) is a fade length here and a half length
    // below.
    void SetUp() override
    {
        LaneFixture::SetUp();
        a1 = addClip (*trackA, at (100), at (300), at (20), 0);
        a2 = addClip (*trackA, at (300), at (500));
        a3 = addClip (*trackA, at (500), at (700), 0, at (30));
        b1 = addClip (*trackB, at (100), at (300));
        b2 = addClip (*trackB, at (300), at (500));
        xa1 = addCrossfade (*trackA, a1, a2, at (300), at (20));
        xa2 = addCrossfade (*trackA, a2, a3, at (500), at (20));
        xb1 = addCrossfade (*trackB, b1, b2, at (300), at (20));
        laneA = makeLane (trackA, 0);
        laneB = makeLane (trackB, laneHeight);
    }

    // Looks the crossfade up by id on each call, so it reads the state after a commit, undo or
    // redo. A missing crossfade gives -1, which matches no expected cut and so fails the
    // comparison instead of dereferencing null.
    int64_t cutOf (const AudioTrack& track, const juce::String& id) const
    {
        const auto* crossfade = track.findCrossfadeById (id);
        return crossfade != nullptr ? crossfade->getCutSample() : -1;
    }
    // Read together with cutOf to tell the two gestures apart: a move changes the cut and keeps
    // the half length, a trim does the opposite. Returns -1 when the crossfade is gone.
    int64_t halfOf (const AudioTrack& track, const juce::String& id) const
    {
        const auto* crossfade = track.findCrossfadeById (id);
        return crossfade != nullptr ? crossfade->getHalfLengthSamples() : -1;
    }
    // Names the transaction that the next undo would roll back, so it has to be read before a test
    // undoes its commit.
    juce::String lastCommit() { return edit.getUndoManager().getUndoDescription(); }

    std::shared_ptr<AudioClip> a1, a2, a3, b1, b2;
    // Crossfades are kept as ids rather than pointers, so cutOf and halfOf can find the current
    // object after each edit.
    juce::String xa1, xa2, xb1;
    std::unique_ptr<TrackContent> laneA, laneB;
};

using TrackContentCrossfadeTest = CrossfadeLaneFixture;

// Presses at x 290, on a1's side of the box [280, 320), and drags to 301. The cut lands on the
// pointer, at 301, and not at 300 plus the 11 px travelled. With several selected, the others take
// the same 1 px shift: xa2 goes from 500 to 501 and xb1 from 300 to 301.
TEST_F (TrackContentCrossfadeTest, ObjectToolPressSelectsAndDragMovesTheCut)
{
    struct Case
    {
        const char* name;
        std::vector<EditState::SelectedCrossfade> selectedBefore;
        juce::ModifierKeys pressModifiers;
        // Empty when the gesture must leave nothing to undo.
        std::optional<juce::String> commit;
        int64_t a1Cut, a2Cut, b1Cut;
    };
    const std::vector<Case> cases {
        {"a plain press selects it, the drag moves its cut",
         {},
         guitest::left,
         "Move Crossfade Cut",
         at (301),
         at (500),
         at (300)},
        {"a Shift-press that deselects it starts nothing",
         {{xa1, trackA->getId()}},
         juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier),
         std::nullopt,
         at (300),
         at (500),
         at (300)},
        {"three selected on two tracks move as one",
         {{xa1, trackA->getId()}, {xb1, trackB->getId()}, {xa2, trackA->getId()}},
         guitest::left,
         "Move Selected Crossfades",
         at (301),
         at (501),
         at (301)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Empties the history so that canUndo() and lastCommit() speak for this case alone.
        edit.getUndoManager().clearUndoHistory();
        clipSelection.setSelectedCrossfades (c.selectedBefore);
        const auto before = clipState();
        auto& view = viewOf (*laneA, *a1);
        view.mouseDown (laneEvent (view, 290, 290, c.pressModifiers));
        view.mouseDrag (laneEvent (view, 295, 290));
        // The pointer is now past a1's end at 300, but a drag keeps going to the view that took
        // the press, so the events still go to a1's view.
        view.mouseDrag (laneEvent (view, 301, 290));
        view.mouseUp (laneEvent (view, 301, 290));
        EXPECT_FALSE (laneA->getCrossfadePreview());
        EXPECT_EQ (cutOf (*trackA, xa1), c.a1Cut);
        EXPECT_EQ (cutOf (*trackA, xa2), c.a2Cut);
        EXPECT_EQ (cutOf (*trackB, xb1), c.b1Cut);
        // Nothing was committed, so there is nothing to undo before the next case; falling through
        // would fail on the undo below.
        if (! c.commit)
        {
            EXPECT_FALSE (edit.getUndoManager().canUndo());
            continue;
        }
        EXPECT_EQ (lastCommit(), *c.commit);
        expectUndoRedoExact (before);
        // The undo and redo check leaves the commit applied. Undoing it here puts the cuts back to
        // 300 and 500 for the next case.
        ASSERT_TRUE (edit.getUndoManager().undo());
    }
}

TEST_F (TrackContentCrossfadeTest, TheModeOfTheDragStartDecidesItsCommit)
{
    // Ctrl goes down before the release: the move still commits as a move.
    clipSelection.setSelectedCrossfades ({{xa1, trackA->getId()}});
    auto& view = viewOf (*laneA, *a1);
    // Had the mode been read again at the release, Ctrl would have turned this into a trim; the
    // unchanged half length of 20 px below shows that it did not.
    dragOnView (view, 290, {295, 301}, guitest::command);
    EXPECT_EQ (lastCommit(), "Move Crossfade Cut");
    EXPECT_EQ (cutOf (*trackA, xa1), at (301));
    EXPECT_EQ (halfOf (*trackA, xa1), at (20));
}

// The same tool gives two results depending on where in the box the press lands: near an edge the
// crossfade is trimmed, in the middle the press goes on to the time selection.
TEST_F (TrackContentCrossfadeTest, WithTheTimeToolAnEdgePressTrimsAndOtherPressesPassThrough)
{
    edit.getEditState().setSelectedEditTool (EditState::kTimeSelectionToolId);
    auto& view = viewOf (*laneA, *a1);

    // 3 px inside the box's left edge (x 280): the lane claims it and trims.
    const auto before = clipState();
    view.mouseDown (laneEvent (view, 283, 283));
    view.mouseDrag (laneEvent (view, 286, 283)); // 3 px: the drag starts, on the left edge
    view.mouseDrag (laneEvent (view, 290, 283));
    ASSERT_TRUE (laneA->getCrossfadePreview());
    // Copied while the drag is still running, to compare the previewed length with the committed
    // one. Trimming keeps the cut and moves the edge to the pointer: 300 - 290 leaves a half
    // length of 10 px.
    const auto previewHalf = laneA->getCrossfadePreview()->halfLengthSamples;
    EXPECT_EQ (previewHalf, at (10));
    view.mouseUp (laneEvent (view, 290, 283));
    EXPECT_EQ (lastCommit(), "Trim Crossfade");
    EXPECT_EQ (halfOf (*trackA, xa1), previewHalf);
    EXPECT_EQ (cutOf (*trackA, xa1), at (300));
    expectUndoRedoExact (before);

    // In the middle of a box (19 and 21 px from its edges) the press starts a time range.
    edit.getUndoManager().clearUndoHistory();
    // Selects a clip first, so that the empty selection checked below proves the press cleared it.
    clipSelection.selectOnlyFacet (b1->getId(), trackB->getId(), Facet::Clip);
    dragOnView (viewOf (*laneB, *b1), 299, {250});
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    EXPECT_TRUE (clipSelection.getSelectedClipEntries().empty()) << "the time tool press cleared the clips";
    EXPECT_TRUE (edit.getEditState().getSelectionRange().has_value());
}

// The hover names both the crossfade and the part under the pointer: edge 0 for the body, edge 1
// for the left edge.
TEST_F (TrackContentCrossfadeTest, ClipViewsReportHoverOverTheirCrossfadesToTheLane)
{
    auto& view = viewOf (*laneA, *a1);
    view.mouseMove (laneEvent (view, 290, 290));
    ASSERT_TRUE (laneA->getCrossfadeHover());
    EXPECT_EQ (laneA->getCrossfadeHover()->crossfadeId, xa1);
    EXPECT_EQ (laneA->getCrossfadeHover()->edge, 0);

    // With Ctrl (the time tool for the object tool) the edge under the pointer is shown.
    view.mouseMove (laneEvent (view, 283, 283, juce::ModifierKeys (juce::ModifierKeys::commandModifier)));
    ASSERT_TRUE (laneA->getCrossfadeHover());
    EXPECT_EQ (laneA->getCrossfadeHover()->edge, 1);

    // x 200 lies in a1 but outside the box, so the hover goes away while the pointer is still on
    // the view.
    view.mouseMove (laneEvent (view, 200, 200));
    EXPECT_FALSE (laneA->getCrossfadeHover());
    // Sets the hover again, since the exit needs one to clear.
    view.mouseMove (laneEvent (view, 290, 290));
    view.mouseExit (laneEvent (view, 290, 290));
    EXPECT_FALSE (laneA->getCrossfadeHover());
}

// Starts each kind of drag, rebuilds the lane's views in the middle of it and expects no trace: no
// preview, no commit, no active gesture. No mouseUp is sent, so the rebuild itself has to end the
// gesture.
TEST_F (TrackContentCrossfadeTest, ARebuildDuringAGestureEndsItCommittingNothing)
{
    struct Case
    {
        const char* name;
        float press;
        float drag;
        // The exact calls the panel receives, in order. Crossfade and fade drags show only the
        // final cancel, while clip drags and edge trims reach the panel during the drag as well.
        std::vector<std::string> panelCalls;
    };
    // The press positions pick the gesture on a1: 290 is in the crossfade box, 150 is clear of
    // fades and box, 104 is 4 px from the clip start, and 118 is 2 px from the fade-in end at 120.
    const std::vector<Case> cases {
        {"crossfade drag", 290, 301, {"cancelPreviews"}},
        {"clip drag", 150, 170, {"startClipDrag", "updateClipDrag", "cancelPreviews"}},
        {"edge trim",
         104,
         150,
         {"trimPreview " + a1->getId().toStdString() + " " + std::to_string (at (150)) + " x150", "cancelPreviews"}},
        {"fade-in handle", 118, 140, {"cancelPreviews"}},
    };
    clipSelection.setSelectedCrossfades ({{xa1, trackA->getId()}});
    const auto before = clipState();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel.calls.clear();
        // Fetched anew for each case, because the previous case rebuilt the views; the reference
        // is not used again after the rebuild below.
        auto& view = viewOf (*laneA, *a1);
        view.mouseDown (laneEvent (view, c.press, c.press));
        view.mouseDrag (laneEvent (view, c.drag, c.press));
        laneA->rebuildClipComponents(); // as an undo or a delete key would, mid-gesture
        laneA->updateLayout();
        EXPECT_EQ (panel.calls, c.panelCalls);
        EXPECT_FALSE (laneA->getCrossfadePreview());
        EXPECT_FALSE (edit.getUndoManager().canUndo());
        EXPECT_EQ (clipState(), before);
        for (const auto& v : laneA->getClipViews())
            EXPECT_FALSE (v->isGestureActive());
    }
}

//==============================================================================
using TrackContentTrimTest = CrossfadeLaneFixture;

// Calls the view's fade callback directly, so the requested sample can lie outside the clip. A
// fade length runs from the clip edge to the boundary: a fade-in to 150 gives 150 - 100 = 50, a
// fade-out from 600 gives 700 - 600 = 100. A fade-out asked to start at 110 is held at the fade-in
// end, 120, and becomes 300 - 120 = 180.
TEST_F (TrackContentTrimTest, FadeHandleRequestsFollowTheBoundaryRuleAndCommitTrimClipFade)
{
    // a1 [100, 300) has a 20 px fade-in; a3 [500, 700) a 30 px fade-out.
    struct Case
    {
        const char* name;
        const AudioClip* clip;
        bool fadeIn;
        int64_t sample;
        // All three are checked in every case, so a request that also changed another fade would
        // fail.
        int64_t fadeIn1, fadeOut1, fadeOut3; ///< after the commit
    };
    const std::vector<Case> cases {
        {"a fade-in dragged before the clip start removes it", a1.get(), true, at (90), 0, 0, at (30)},
        {"a fade-in dragged inside", a1.get(), true, at (150), at (50), 0, at (30)},
        {"a fade-out dragged past the clip end removes it", a3.get(), false, at (800), at (20), 0, 0},
        {"a fade-out dragged inside", a3.get(), false, at (600), at (20), 0, at (100)},
        {"a fade-out dragged into the fade-in stops at its end", a1.get(), false, at (110), at (20), at (180), at (30)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        edit.getUndoManager().clearUndoHistory();
        const auto before = clipState();
        auto& view = viewOf (*laneA, *c.clip);
        // The first call is the preview of a running drag, the second, with the flag set, the
        // release that commits.
        view.onFadeTrim (c.clip->getId(), c.sample, c.fadeIn, false, 0.0f);
        view.onFadeTrim (c.clip->getId(), c.sample, c.fadeIn, true, 0.0f);
        EXPECT_EQ (lastCommit(), "Trim Clip Fade");
        EXPECT_EQ (now (a1).getFadeIn().lengthSamples, c.fadeIn1);
        EXPECT_EQ (now (a1).getFadeOut().lengthSamples, c.fadeOut1);
        EXPECT_EQ (now (a3).getFadeOut().lengthSamples, c.fadeOut3);
        expectUndoRedoExact (before);
        ASSERT_TRUE (edit.getUndoManager().undo());
    }
}

// The fade-out of [600, 610) already begins at 600, so a fade-in has 0 px left. Even the final
// call must then add nothing to the undo history.
TEST_F (TrackContentTrimTest, AFadeRequestWithoutRoomShowsTheStoredFadesAndCommitsNothing)
{
    // A clip whose fade-out covers it whole: no fade-in boundary fits.
    auto full = addClip (*trackB, at (600), at (610), 0, at (10));
    // laneB was built in SetUp, before this clip was added; the rebuild gives the clip a view for
    // viewOf to find.
    laneB->rebuildClipComponents();
    auto& view = viewOf (*laneB, *full);
    view.onFadeTrim (full->getId(), at (605), true, false, 0.0f);
    view.onFadeTrim (full->getId(), at (605), true, true, 0.0f);
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    EXPECT_EQ (now (full).getFadeIn().lengthSamples, 0);
}

TEST_F (TrackContentTrimTest, AnEdgeTrimCommitsTheDraggedClipAndAFadeBodyTrimTheSelectedFades)
{
    // a1 and b1 selected with their fade-in facets: a fade-body trim moves both heads.
    struct Case
    {
        const char* name;
        // Passed straight to onClipTrim. With true only the dragged clip's start moves and b1
        // stays at 100; with false both selected clips move to 120.
        bool trimFade;
        int64_t a1Start, b1Start;
    };
    const std::vector<Case> cases {
        {"edge trim: the dragged clip only", true, at (120), at (100)},
        {"fade-body trim: every clip with the fade-in selected", false, at (120), at (120)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        edit.getUndoManager().clearUndoHistory();
        panel.calls.clear();
        clipSelection.setSelectedClipEntries (
            {{a1->getId(), trackA->getId(), true, true, false}, {b1->getId(), trackB->getId(), true, true, false}});
        // Set again for each case, because the trim is expected to clear it.
        edit.getEditState().setSelectionRange (1000, 2000);
        const auto before = clipState();
        auto& view = viewOf (*laneA, *a1);
        view.onClipTrim (a1->getId(), at (120), true, c.trimFade, false, 120.0f);
        view.onClipTrim (a1->getId(), at (120), true, c.trimFade, true, 120.0f);
        EXPECT_EQ (lastCommit(), "Trim Clip");
        EXPECT_EQ (now (a1).getSessionStartSample(), c.a1Start);
        EXPECT_EQ (now (b1).getSessionStartSample(), c.b1Start);
        EXPECT_FALSE (edit.getEditState().getSelectionRange()) << "a trim clears the time selection";
        // One call for the preview and one for the commit: the release clears the preview and does
        // not show it again.
        EXPECT_EQ (panel.calls, (std::vector<std::string> {"trimPreview " + a1->getId().toStdString() + " " +
                                                               std::to_string (at (120)) + " x120",
                                                           "clearTrimPreview"}));
        expectUndoRedoExact (before);
        ASSERT_TRUE (edit.getUndoManager().undo());
    }
}

//==============================================================================
using TrackContentSelectionTest = CrossfadeLaneFixture;

// The steps build on each other: Shift adds a2 to b1, the plain press must keep those two, and the
// time tool then has two clips to clear. x 400 is the middle of a2, away from the crossfade boxes
// around 300 and 500.
TEST_F (TrackContentSelectionTest, ClipPressesSelectOrPassToTheTimeRange)
{
    auto& view = viewOf (*laneA, *a2);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);

    clipSelection.selectOnlyFacet (b1->getId(), trackB->getId(), Facet::Clip);
    view.mouseDown (laneEvent (view, 400, 400, shift));
    view.mouseUp (laneEvent (view, 400, 400, shift));
    EXPECT_EQ (selectedKeys(), sortedKeys ({key (*trackB, *b1), key (*trackA, *a2)})) << "Shift adds";

    view.mouseDown (laneEvent (view, 400, 400));
    view.mouseUp (laneEvent (view, 400, 400));
    EXPECT_EQ (selectedKeys().size(), 2u) << "a plain press on a selected clip keeps the selection";

    edit.getEditState().setSelectedEditTool (EditState::kTimeSelectionToolId);
    view.mouseDown (laneEvent (view, 400, 400));
    view.mouseDrag (laneEvent (view, 450, 400));
    view.mouseUp (laneEvent (view, 450, 400));
    EXPECT_TRUE (selectedKeys().empty()) << "the time tool clears the clips";
    // The cursor stays where the press was, at 400, while the range extends to the release at 450.
    EXPECT_EQ (edit.getEditState().getCursorSample(), at (400));
    ASSERT_TRUE (edit.getEditState().getSelectionRange());
    EXPECT_EQ (edit.getEditState().getSelectionRange()->start, at (400));
    EXPECT_EQ (edit.getEditState().getSelectionRange()->end, at (450));
}

// With the cursor at 600, b2 [300, 500) moves its start there, or with Alt its end: 600 - 200 px
// of length gives a start at 400.
TEST_F (TrackContentSelectionTest, ASuperClickMovesTheClipToTheCursorWithAltItsEnd)
{
    // Super is read from the system: the override holds it, Alt comes with the event.
    struct Case
    {
        const char* name;
        bool super;
        juce::ModifierKeys modifiers;
        bool click;
        int64_t b2Start; ///< after the release
    };
    const auto alt = guitest::alt;
    const std::vector<Case> cases {
        {"a plain click leaves the clip", false, guitest::left, true, at (300)},
        {"Super and a drag that moved leaves it", true, guitest::left, false, at (300)},
        {"Super-click: the start on the cursor", true, guitest::left, true, at (600)},
        {"Super+Alt-click: the end on the cursor", true, alt, true, at (400)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        edit.getUndoManager().clearUndoHistory();
        edit.getEditState().setCursorSample (at (600));
        // The panel decides whether a release counts as a click, so the same press and release can
        // stand in for a drag that moved.
        panel.endsAsClick = c.click;
        platform::ViewModifiers held;
        held.control = c.super;
        // Must stay a named object: it holds the override until the end of this pass of the loop,
        // covering both press and release, while an unnamed temporary would end on this line.
        const platform::ViewModifiers::ScopedCurrentOverride hold (held);
        auto& view = viewOf (*laneB, *b2);
        const auto before = clipState();
        view.mouseDown (laneEvent (view, 400, 400, c.modifiers));
        view.mouseUp (laneEvent (view, 400, 400, c.modifiers));
        EXPECT_EQ (now (b2).getSessionStartSample(), c.b2Start);
        // The original start doubles as the mark for a case without a commit, so a case that does
        // move the clip must expect another position.
        if (c.b2Start == at (300))
        {
            EXPECT_FALSE (edit.getUndoManager().canUndo());
            continue;
        }
        EXPECT_EQ (lastCommit(), "Move Clip To Cursor");
        EXPECT_EQ (selectedKeys(), std::vector<juce::String> {key (*trackB, *b2)});
        EXPECT_TRUE (selectionManager.isSelected (trackB->getId()));
        expectUndoRedoExact (before);
        ASSERT_TRUE (edit.getUndoManager().undo());
    }
}

// Covers which pair of cuts a double click picks: fade boundaries, clip edges, or the timeline's
// ends. The fade-in end itself still counts as the fade, so 120 gives [100, 120], and one sample
// more gives the clip's [100, 300].
TEST_F (TrackContentSelectionTest, DoubleClickSelectsBetweenCuts)
{
    using Range = std::pair<int64_t, int64_t>;
    // a1 [100, 300) with a 20 px fade-in, a3 [500, 700) with a 30 px fade-out; the timeline
    // ends at 700.
    struct Case
    {
        const char* name;
        TrackContent* lane;
        int64_t sample;
        bool extend;
        std::optional<std::pair<int64_t, int64_t>> rangeBefore;
        std::optional<std::pair<int64_t, int64_t>> expected;
    };
    // Both extra lanes must outlive the case table, which holds plain pointers to them. This one
    // sits on a folder track, the other on an audio track without clips.
    TrackContent empty (edit, selectionManager, clipSelection, previewStore, folderTrack);
    auto emptyAudio = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (
        edit, TrackType::Audio, "C", TrackLookup::findTrackById (edit, trackA->getParent()->getId())));
    TrackContent emptyLane (edit, selectionManager, clipSelection, previewStore, emptyAudio);
    // The extend case uses raw samples, not pixels: 100 to 200 lies ahead of b1, so the range
    // grows down to 0 and up to b1's start at at (100).
    const std::vector<Case> cases {
        {"exactly on the fade-in end: the fade-in", laneA.get(), at (120), false, std::nullopt,
         Range {at (100), at (120)}},
        {"one sample later: between the nearest edges", laneA.get(), at (120) + 1, false, std::nullopt,
         Range {at (100), at (300)}},
        {"inside the fade-out", laneA.get(), at (690), false, std::nullopt, Range {at (670), at (700)}},
        {"a track without clips: to the timeline end", &emptyLane, at (50), false, std::nullopt, Range {0, at (700)}},
        {"extend grows to the nearest cuts", laneB.get(), 150, true, Range {100, 200}, Range {0, at (100)}},
        {"extend without a range is a plain double click", laneB.get(), at (350), true, std::nullopt,
         Range {at (300), at (500)}},
        {"a track that is not an audio track selects nothing", &empty, 5000, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Drops the range left by the previous case; otherwise an extend case would grow it, and
        // the case that selects nothing would still see it.
        edit.getEditState().clearSelectionRange();
        selectionManager.collapseSelectionToSample (0);
        if (c.rangeBefore)
            selectionManager.setSelectionRangeFromCommand (c.rangeBefore->first, c.rangeBefore->second);
        c.lane->handleDoubleClick (c.sample, c.extend);
        EXPECT_EQ (selectionManager.getSelectionRangeSamples(), c.expected);
    }
}
} // namespace lanetest
