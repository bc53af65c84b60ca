/*
 * Sets up an edit, builds a TrackContent lane on it and reads back view bounds, alpha, child
 * order, cursor shape and painted pixels after each change. Most tests share LaneFixture for the
 * edit, the tracks and the selection objects. Clips that need a view straight away are added
 * before makeLane, because a clip added later gets its view only when the message loop runs the
 * lane's asynchronous update. Selection reaches the views either as a full pass through
 * applySelectedClipState or as a delta for the tracks it names. Several tables run against a
 * single lane, so their cases also check that one state is undone by the next.
 */
#include "LaneFixture.h"

#include "../../../Audio/LogCapture.h"

#include "Gui/Components/Track/AudioClip/ClipGainOverlay.h"
#include "Gui/Components/Track/Automation/AutomationOverlay.h"
#include "Gui/Components/Track/CursorLookController.h"
#include "Gui/Components/Track/TrackClipSelectionDelta.h"
#include "Gui/Components/Track/TrackContentBlinkCursorComponent.h"
#include "Gui/Components/Track/TrackContentClipLayer.h"
#include "Model/TrackHierarchyTrackInfo.h"

// The lane on a real edit: clip views and their layout, the selection look, the blink
// cursor, the rebuild, and every gesture the views hand over with its commit.

namespace lanetest
{
using Facet = EditState::SelectedClipFacet;

// Command swaps the answer only for the time and object tools. A plain negation of "is the time
// tool stored" would pass the first four cases but turn "razor" with command into true, which the
// last case rules out.
TEST (CursorLookController, TheToolFlipsWithCommandOnlyBetweenTheTwoSelectionTools)
{
    Edit edit;
    auto& state = edit.getEditState();
    struct Case
    {
        juce::String tool;
        juce::ModifierKeys modifiers;
        // The expected answer for the stored tool and the modifiers together, not for the stored
        // tool alone.
        bool timeTool;
    };
    const std::vector<Case> cases {
        {EditState::kTimeSelectionToolId, guitest::none, true},
        {EditState::kTimeSelectionToolId, guitest::command, false},
        {EditState::kObjectSelectionToolId, guitest::none, false},
        {EditState::kObjectSelectionToolId, guitest::command, true},
        {"razor", guitest::none, false},
        {"razor", guitest::command, false},
    };
    // Has to run before the loop, whose first setSelectedEditTool ends the state in which no tool
    // is stored. That state counts as the time tool.
    EXPECT_TRUE (CursorLookController::isTimeSelectionToolActive (state, guitest::none)) << "no tool stored";
    for (const auto& c : cases)
    {
        state.setSelectedEditTool (c.tool);
        EXPECT_EQ (CursorLookController::isTimeSelectionToolActive (state, c.modifiers), c.timeTool)
            << c.tool << " " << c.modifiers.getRawFlags();
    }
}

using TrackContentLayoutTest = LaneFixture;

TEST_F (TrackContentLayoutTest, NarrowClipsGetTwoPixelsAndClipsOutOfViewKeepTheirBounds)
{
    // Lengths 51, 192 and 294 samples are 0.4, 1.5 and 2.3 px.
    struct Case
    {
        int64_t start, length;
        juce::Rectangle<int> bounds;
        bool visible;
    };
    const std::vector<Case> cases {
        {at (10), 51, {9, 0, 2, laneHeight}, true},             // centred on [10, 10.4)
        {at (20), 192, {20, 0, 2, laneHeight}, true},           // starts at floor(x1)
        {at (30), 294, {30, 0, 3, laneHeight}, true},           // ceil(2.3)
        {at (40) + 64, at (10), {40, 0, 10, laneHeight}, true}, // x1 40.5 floors to 40
        {at (1200), at (10), {5, 5, 5, 5}, false},              // right of the view: hidden, bounds kept
    };
    // Views come in the order in which the clips were added, so case i is later compared with view
    // i.
    for (const auto& c : cases)
        addClip (*trackA, c.start, c.start + c.length);
    auto lane = makeLane (trackA);
    // Belongs to the clip right of the view. These bounds serve as a marker that a layout pass
    // writing to hidden views would overwrite.
    lane->getClipViews().back()->setBounds (5, 5, 5, 5);
    lane->updateLayout();
    ASSERT_EQ (lane->getClipViews().size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& view = *lane->getClipViews()[i];
        EXPECT_EQ (view.getBounds(), cases[i].bounds) << i;
        EXPECT_EQ (view.isVisible(), cases[i].visible) << i;
        // All views sit in the clip layer, so a single alpha on that layer can dim them together
        // and their child indices can be compared.
        EXPECT_EQ (view.getParentComponent(), &lane->getClipLayer()) << i;
    }
}

// The last case sets a custom and a folder colour at once, which is what proves that the folder
// colour wins.
TEST_F (TrackContentLayoutTest, ViewsTakeTheFolderColourElseTheCustomColourElseTheTrackColour)
{
    addClip (*trackA, 10000, 20000);
    const juce::Colour custom (0xff4c8cff), folderColour (0xff55aa66);
    struct Case
    {
        std::optional<juce::Colour> custom;
        bool inHierarchy;
        juce::Colour expected;
    };
    const std::vector<Case> cases {
        {std::nullopt, false, juce::Colour (0xffd7a256)},
        {custom, false, custom},
        {custom, true, folderColour},
    };
    for (const auto& c : cases)
    {
        trackA->setCustomColour (c.custom);
        std::vector<TrackHierarchyTrackInfo> infos;
        if (c.inHierarchy)
        {
            TrackHierarchyTrackInfo info;
            info.trackId = trackA->getId();
            info.resolvedColour = folderColour;
            infos.push_back (info);
        }
        // Also called with an empty list, so the infos of one case cannot leak into the next.
        edit.getEditState().setTrackHierarchyTrackInfos (infos);
        // A new lane for each case: the colour is read from newly built views, and a live colour
        // change is not covered here.
        auto lane = makeLane (trackA);
        ASSERT_EQ (lane->getClipViews().size(), 1u);
        EXPECT_EQ (lane->getClipViews().front()->getColour(), c.expected);
    }
}

//==============================================================================
using TrackContentLookTest = LaneFixture;

TEST_F (TrackContentLookTest, PreviewsSetAlphaOutlineAndOrderOfTheViews)
{
    auto c1 = addClip (*trackA, 10000, 20000);
    // Overlaps the first clip from 15000 to 20000, where the order of the views decides which one
    // is seen.
    auto c2 = addClip (*trackA, 15000, 25000);
    auto lane = makeLane (trackA);
    clipSelection.selectOnlyFacet (c1->getId(), trackA->getId(), Facet::Clip);
    // Carries the selection over to the views; the first clip is the selected one in every case
    // below.
    lane->applySelectedClipState();
    auto& v1 = viewOf (*lane, *c1);
    auto& v2 = viewOf (*lane, *c2);
    // JUCE paints children by rising index, so the higher index is the view in front. The first
    // clip has the lower one until a preview raises it.
    const auto index = [&] (const AudioClipComponent& v) { return lane->getClipLayer().getIndexOfChildComponent (&v); };

    struct Case
    {
        const char* name;
        bool move;
        std::optional<juce::String> trimmed;
        float alpha1, alpha2;
        bool selectedInFront;
    };
    const std::vector<Case> cases {
        {"no preview: list order, opaque", false, std::nullopt, 1.0f, 1.0f, false},
        {"move: the selected view at half alpha, in front", true, std::nullopt, 0.5f, 1.0f, true},
        {"trim of the other clip: it is hidden, the selected one in front", false, c2->getId(), 1.0f, 0.0f, true},
        {"back to no preview", false, std::nullopt, 1.0f, 1.0f, false},
    };
    // The cases build on each other in one lane: the last one passes only if the alpha and the
    // order changed by the previews are put back.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        lane->setMovePreviewActive (c.move);
        lane->setTrimPreviewClipId (c.trimmed);
        EXPECT_NEAR (v1.getAlpha(), c.alpha1, 1.0 / 255.0); // stored in 8 bits
        EXPECT_NEAR (v2.getAlpha(), c.alpha2, 1.0 / 255.0);
        EXPECT_EQ (index (v1) > index (v2), c.selectedInFront);
    }
}

TEST_F (TrackContentLookTest, AutomationModeDimsTheClipsAndSwapsTheOverlays)
{
    addClip (*trackA, 10000, 20000);
    auto lane = makeLane (trackA);
    // Switched on after the lane was built, so the check below also shows that the lane picks up
    // the change without being rebuilt. It makes the gain overlay visible first, so that its
    // hiding in automation mode can be seen.
    edit.getEditState().setTrackClipGainVisibility (trackA->getId(), true);
    EXPECT_FLOAT_EQ (lane->getClipLayer().getAlpha(), 1.0f);
    EXPECT_FALSE (lane->getAutomationOverlay().isVisible());
    EXPECT_TRUE (lane->getClipGainOverlay().isVisible());

    showAutomation (*trackA);
    EXPECT_NEAR (lane->getClipLayer().getAlpha(), 0.3f, 1.0 / 255.0);
    EXPECT_TRUE (lane->getAutomationOverlay().isVisible());
    EXPECT_FALSE (lane->getClipGainOverlay().isVisible());
    // The overlay is visible but claims no hit at this point, so a pointer there falls through to
    // what lies beneath.
    EXPECT_FALSE (lane->getAutomationOverlay().hitTest (10, 10));
    EXPECT_EQ (lane->getDefaultCursor (guitest::none), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // The track's state node gone: the lane is back in content mode.
    edit.getEditState().removeTrackState (trackA->getId());
    EXPECT_FLOAT_EQ (lane->getClipLayer().getAlpha(), 1.0f);
    EXPECT_FALSE (lane->getAutomationOverlay().isVisible());
}

TEST_F (TrackContentLookTest, AnUnreachableLaneIsWashedInTheAccentOverItsClips)
{
    auto lane = makeLane (trackA);
    // Paints afresh over black on each call, so it shows the lane's state at that moment. The lane
    // has no clips, so a pixel that is not black comes from the wash.
    const auto pixel = [&] { return guitest::paintIntoImage (*lane, juce::Colours::black).getPixelAt (500, 40); };
    EXPECT_EQ (pixel(), juce::Colours::black);
    lane->setMoveReachabilityState (TrackContent::MoveReachabilityState::Unreachable);
    const auto washed = pixel();
    // 30 % of the accent over black, roughly red 64, green 49, blue 26. The tolerance of 2 below
    // absorbs the rounding of the blend.
    const auto expected = juce::Colours::black.interpolatedWith (juce::Colour (0xffd7a256), 0.3f);
    EXPECT_NEAR (washed.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (washed.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (washed.getBlue(), expected.getBlue(), 2);
    lane->setMoveReachabilityState (TrackContent::MoveReachabilityState::Reachable);
    EXPECT_EQ (pixel(), juce::Colours::black);
}

// A fixed clock reading at which the tests expect the cursor to be shown, so that the outcome does
// not depend on real time.
uint32_t shownPhase()
{
    return 350;
}
// The counterpart, a reading at which the cursor is expected to be off.
uint32_t hiddenPhase()
{
    return 700;
}

// The x is the cursor's distance from the view start, rounded to the nearest pixel at 128 samples
// per pixel: 60 samples past pixel 96 are 0.47 px and stay at 96, 70 samples are 0.55 px and give
// 97.
TEST_F (TrackContentLookTest, BlinkCursorFollowsTheCursorInsideTheViewOnly)
{
    auto lane = makeLane (trackA);
    lane->setBlinkClock (&shownPhase);
    // The cursor shows only while the lane's track is selected; the last step of this test takes
    // the selection away again.
    selectionManager.setSelection ({trackA->getId()});
    auto& blink = lane->getBlinkCursor();
    auto& state = edit.getEditState();

    struct Case
    {
        const char* name;
        int64_t cursor;
        std::optional<std::pair<int64_t, int64_t>> range;
        std::optional<int> x; ///< empty: hidden
    };
    const std::vector<Case> cases {
        {"at the view start", 0, std::nullopt, 0},
        {"inside, rounded", at (96) + 60, std::nullopt, 96},
        {"inside, rounded up", at (96) + 70, std::nullopt, 97},
        {"at the view end it still shows, at the lane's width", at (laneWidth), std::nullopt, laneWidth},
        {"after the view end", at (laneWidth) + 1, std::nullopt, std::nullopt},
        {"a time selection in view hides it", at (50), std::pair<int64_t, int64_t> {at (200), at (300)}, std::nullopt},
        {"a time selection out of view does not", at (50), std::pair<int64_t, int64_t> {at (2000), at (3000)}, 50},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The range outlives a case, so it is either set or cleared each time.
        if (c.range)
            state.setSelectionRange (c.range->first, c.range->second);
        else
            state.clearSelectionRange();
        state.setCursorSample (c.cursor);
        lane->blinkCursor();
        EXPECT_EQ (blink.isVisible(), c.x.has_value());
        if (c.x)
            EXPECT_EQ (blink.getBounds(), juce::Rectangle<int> (*c.x, 0, 1, laneHeight));
    }

    state.clearSelectionRange();
    // About x 39, well inside the view, so from here on only the phase, the preview flag or the
    // track selection can hide the cursor.
    state.setCursorSample (5000);
    lane->setBlinkClock (&hiddenPhase);
    lane->blinkCursor();
    EXPECT_FALSE (blink.isVisible()) << "the off phase";
    lane->setBlinkClock (&shownPhase);
    lane->setSelectionPreviewHidden (true);
    EXPECT_FALSE (blink.isVisible()) << "hidden during a clip move";
    // No blinkCursor call follows here or after the selection change below, so both must update
    // the cursor at once instead of waiting for the next blink.
    lane->setSelectionPreviewHidden (false);
    EXPECT_TRUE (blink.isVisible());
    selectionManager.setSelection ({trackB->getId()});
    EXPECT_FALSE (blink.isVisible()) << "track no longer selected";
}

//==============================================================================
using TrackContentRebuildTest = LaneFixture;

TEST_F (TrackContentRebuildTest, AClipChangeAndAHierarchyRevisionRebuildOnce)
{
    auto lane = makeLane (trackA);
    // Created after the lane and before the changes, so it holds only the updates that these two
    // changes cause.
    audiotest::LogCapture log;
    addClip (*trackA, 10000, 20000);
    edit.getEditState().getRoot().setProperty (EditState::kTrackHierarchyRevisionId, 7, nullptr);
    // Both changes merely request an update, which is how the two end up in a single rebuild.
    EXPECT_EQ (lane->getClipViews().size(), 0u) << "nothing rebuilds inside the change";
    ASSERT_TRUE (
        test::pumpMessagesUntil ([&] { return ! log.linesContaining ("TrackContent::handleAsyncUpdate").isEmpty(); }));
    // Lets whatever is still queued run, so that a second rebuild would be in the log before the
    // lines are counted.
    test::runPostedMessages();
    EXPECT_EQ (log.linesContaining ("TrackContent::handleAsyncUpdate"),
               juce::StringArray ("TrackContent::handleAsyncUpdate"));
    ASSERT_EQ (lane->getClipViews().size(), 1u);
    EXPECT_TRUE (lane->getClipViews().front()->isVisible()) << "laid out after the rebuild";
}

TEST_F (TrackContentRebuildTest, ADeltaOfAnotherTrackLeavesTheLaneUntouched)
{
    auto c1 = addClip (*trackA, 10000, 20000);
    auto lane = makeLane (trackA);
    guitest::paintIntoImage (*lane);
    // A precondition: unless the paint above filled the cache, finding it intact after the foreign
    // delta would prove nothing.
    ASSERT_FALSE (lane->getClipLayer().getCachedBitmapBounds().isEmpty());

    TrackClipSelectionDelta other;
    other.removedCrossfades.push_back ({"x-other", trackB->getId()});
    lane->applyClipSelectionDelta (other);
    EXPECT_FALSE (lane->getClipLayer().getCachedBitmapBounds().isEmpty()) << "no cache invalidation";

    TrackClipSelectionDelta mine;
    // Only the second of the three flags is on. The view must then report the object facet while
    // isSelected stays false, so the two are kept apart.
    mine.addedClips.push_back ({c1->getId(), trackA->getId(), false, true, false});
    mine.addedCrossfades.push_back ({"x1", trackA->getId()});
    lane->applyClipSelectionDelta (mine);
    // Nothing has painted since the delta, so an empty cache means that it was invalidated.
    EXPECT_TRUE (lane->getClipLayer().getCachedBitmapBounds().isEmpty());
    EXPECT_TRUE (lane->getClipViews().front()->hasSelectedObjectFacet());
    EXPECT_FALSE (lane->getClipViews().front()->isSelected());
    EXPECT_EQ (lane->getSelectedCrossfadeIds(), std::vector<juce::String> {"x1"});
}

TEST_F (TrackContentRebuildTest, ADoubleClickWithNoClipAnywhereClearsTheTimeSelection)
{
    auto lane = makeLane (trackA);
    // Gives the double click something to clear; a handler that did nothing would leave this range
    // and fail.
    selectionManager.setSelectionRangeFromCommand (at (10), at (20));
    lane->handleDoubleClick (at (50), false); // the range [0, 0]
    EXPECT_FALSE (selectionManager.getSelectionRangeSamples());
}

TEST_F (TrackContentRebuildTest, ALaneWithoutTrackIsInertAndALaneOutsideAPanelStillWorks)
{
    // A null track must be accepted by the constructor and by each call below, with no views, no
    // range and an empty track id as the result.
    TrackContent empty (edit, selectionManager, clipSelection, previewStore, nullptr);
    empty.setBounds (0, 0, laneWidth, laneHeight);
    EXPECT_TRUE (empty.getClipViews().empty());
    EXPECT_EQ (empty.getDefaultCursor (guitest::none), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    empty.handleDoubleClick (5000, false);
    EXPECT_FALSE (selectionManager.getSelectionRangeSamples());
    EXPECT_TRUE (empty.getAutomationOverlay().getTrackId().isEmpty());

    // Outside a panel the clip hooks that need one do nothing: a press arms no drag.
    auto clip = addClip (*trackA, 10000, 20000);
    auto lane = makeLane (trackA, 0, false);
    auto& view = viewOf (*lane, *clip);
    dragOnView (view, 110, {120});
    // The press still selects the clip even though the drag that follows has no panel to act on.
    EXPECT_EQ (clipSelection.getSelectedClipEntries().size(), 1u);
    EXPECT_EQ (lane->getDefaultCursor (guitest::none), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
}
} // namespace lanetest
