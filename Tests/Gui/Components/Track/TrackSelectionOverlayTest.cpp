/*
 * Checks which component a press over the lanes ends up at, and how presses and drags on the
 * overlay become a sample range, a track selection, a cursor position and a clip selection. The
 * tests share the fixture's edit, managers, lanes and overlay, and drive them with press, drag and
 * release at points built from xOf (a sample) and row (a lane). The hit test decides who gets the
 * press, the gesture then sets range and tracks, and the clip selection follows the range.
 */
#include "TrackSelectionOverlayFixture.h"

#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/AudioClip/ClipGainOverlay.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipDragController.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipDragOverlay.h"
#include "Gui/Components/Track/Automation/AutomationOverlay.h"
#include "Platform/ViewModifiers.h"

// The overlay itself: what it lets through to the lane content, the press, and the drag
// that selects the clips inside the range.

namespace
{
using namespace overlaytest;

//==============================================================================
/** Stands in for an automation lane whose editor has a point under the pointer. */
struct AcceptingAutomationOverlay : AutomationOverlay
{
    using AutomationOverlay::AutomationOverlay;
    // Claims the point wherever it lies, so no automation data is needed to make the lane's right
    // half want the press.
    bool hitTest (int, int) override { return true; }
};

TEST_F (TrackSelectionOverlayTest, LetsThroughWhatClipViewsAndCurveOverlaysTake)
{
    // A lane-like stack of its own, independent of how the lane builds its children:
    // a clip view for a1 at x 100..200, the clip-gain overlay above it showing a1's
    // neutral curve, and an automation overlay over the lane's right half.
    edit.getEditState().setTrackClipGainVisibility (trackA->getId(), true);
    // The stack sits at y 500, clear of the fixture's lanes, so one panel can hold both and each
    // case picks its target by y alone.
    juce::Component stack;
    stack.setBounds (0, 500, width, rowHeight);
    TrackContent::ClipViews views;
    views.push_back (std::make_unique<AudioClipComponent> (a1, juce::Colour (0xffd7a256)));
    views[0]->setBounds (100, 0, 100, rowHeight);
    views[0]->setViewRange (0, (int64_t) (width * samplesPerPixel));
    stack.addAndMakeVisible (*views[0]);
    ClipGainOverlay gain (edit, store, trackA->getId(), views);
    gain.setBounds (0, 0, width, rowHeight);
    stack.addAndMakeVisible (gain);
    AcceptingAutomationOverlay automation (edit, selectionManager, trackA->getId());
    automation.setBounds (width / 2, 0, width / 2, rowHeight);
    stack.addAndMakeVisible (automation);
    juce::Component hidden;
    hidden.setBounds (0, 0, width, 600);
    hidden.setVisible (false);
    ClipDragController dragController (edit, clipSelection);
    ClipDragOverlay ghosts (edit, dragController);
    ghosts.setBounds (0, 0, width, 600);
    // The panel must reach y 600 to contain the stack, and the overlay is resized to match it
    // below. With both at the same origin, panel coordinates can be passed to the overlay
    // unchanged.
    panel.setSize (width, 600);
    panel.addChildComponent (hidden); // in front of the lanes, but invisible: skipped
    panel.addAndMakeVisible (stack);
    panel.addAndMakeVisible (ghosts); // in front of everything, but only draws: skipped
    overlay->setBounds (panel.getLocalBounds());
    // The overlay has to be frontmost, otherwise getComponentAt would meet the stack or the ghosts
    // before asking the overlay's hit test.
    overlay->toFront (false);

    // Stays in force to the end of the test, so keys held on the machine running it cannot change
    // what the views and curve overlays claim.
    const platform::ViewModifiers::ScopedCurrentOverride nothingHeld {{false, false, false}};
    // The curve is taken to run inside the waveform bounds with 2 px left free at top and bottom,
    // and y grows downwards, hence 1 - value. For example, bounds at y 10 with height 44 and a
    // value of 0.5 would give 10 + 2 + 40 * 0.5 = 32.
    const auto area = views[0]->getContentLayout().waveformBounds;
    const auto neutralY =
        (int) std::lround (area.getY() + 2.0f + (area.getHeight() - 4.0f) * (1.0f - ClipGainEnvelope::neutralValue));

    // One probe: the component expected below the overlay at a point, and whether the overlay
    // keeps the press for itself. A null component means that nothing is found there.
    struct Case
    {
        const char* where;
        juce::Point<int> at; // panel coordinates
        const juce::Component* under;
        bool overlayTakesIt;
    };
    // The overlay keeps a press where the search ends at a bare container (the stack or a lane).
    // It gives way to a clip view, a gain curve or an automation overlay, and also where there is
    // nothing below it.
    const Case cases[] = {
        {"a clip view, away from its curve", {150, 500 + 5}, views[0].get(), false},
        {"a point of the clip-gain curve", {150, 500 + neutralY}, &gain, false},
        {"the automation overlay that wants the point", {800, 530}, &automation, false},
        {"empty area of the stack", {300, 530}, &stack, true},
        {"empty area of lane A", {250, (int) row (0)}, lanes[trackA->getId()].get(), true},
        {"a1's view in lane A", {150, 5}, lanes[trackA->getId()]->getClipViews().front().get(), false},
        {"nothing below the last lane", {300, 350}, nullptr, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (overlay->findUnderlyingComponent (c.at), c.under) << c.where;
        EXPECT_EQ (overlay->hitTest (c.at.x, c.at.y), c.overlayTakesIt) << c.where;
        // What the framework then delivers the press to.
        const auto* receiver = panel.getComponentAt (c.at);
        // Three outcomes: the overlay if it takes the point, the panel itself if nothing lies
        // below, otherwise the component found. The last one proves that the overlay's own search
        // agrees with the framework's.
        EXPECT_EQ (receiver, c.overlayTakesIt ? overlay.get() : c.under == nullptr ? &panel : c.under) << c.where;
    }

    // These components are locals while the panel belongs to the fixture, so they are detached
    // before they go out of scope.
    panel.removeChildComponent (&ghosts);
    panel.removeChildComponent (&stack);
    panel.removeChildComponent (&hidden);
}

TEST_F (TrackSelectionOverlayTest, FindsNothingWithoutAParent)
{
    // Not added to any parent, so there are no siblings to search. The null result must also make
    // the hit test decline instead of claiming the point.
    TrackSelectionOverlay alone (edit, selectionManager, clipSelection);
    alone.setBounds (0, 0, width, 400);
    EXPECT_EQ (alone.findUnderlyingComponent ({10, 10}), nullptr);
    EXPECT_FALSE (alone.hitTest (10, 10));
}

//==============================================================================
struct PressCase
{
    const char* what;
    // A reference, so the table and the copies made by ValuesIn refer to the same string, which
    // has to outlive them.
    const juce::String& tool;
    juce::ModifierKeys modifiers;
    bool clearsClipSelection;
};

class TrackSelectionOverlayPress : public TrackSelectionOverlayTest, public ::testing::WithParamInterface<PressCase>
{
};

TEST_P (TrackSelectionOverlayPress, ClearsTheClipSelectionAndMovesTheCursorAsTheToolAndShiftSay)
{
    const auto& c = GetParam();
    edit.getEditState().setSelectedEditTool (c.tool);
    // The selected clip is on track B while the press lands on lane A, so a cleared selection
    // comes from the press itself and not from a click on that clip. The cursor starts at 100,
    // which differs from the pressed sample 2000, so a move shows.
    clipSelection.selectOnlyFacet (b2->getId(), trackB->getId(), EditState::SelectedClipFacet::Clip);
    cursor.setCursorSample (100);

    // There is no release, so the gesture is still running when isSelectingRange is checked below.
    press ({xOf (2000), row (0)}, c.modifiers);

    EXPECT_EQ (clipSelection.getSelectedClipEntries().empty(), c.clearsClipSelection) << c.what;
    // Without the left button nothing may start: the cursor stays at 100 and no range selection
    // begins, so the remaining checks do not apply.
    if (! c.modifiers.isLeftButtonDown())
    {
        EXPECT_EQ (cursorSample(), 100) << c.what;
        EXPECT_FALSE (selectionManager.isSelectingRange()) << c.what;
        return;
    }
    EXPECT_TRUE (selectionManager.isSelectingRange()) << c.what;
    EXPECT_TRUE (selectionManager.isSelected (trackA->getId())) << c.what;
    // With Shift the gesture itself places the cursor (at the range start it extends).
    if (! c.modifiers.isShiftDown())
        EXPECT_EQ (cursorSample(), 2000) << c.what;
}

// The clip selection survives a left press only when Shift is held and the object tool is in
// effect. Ctrl swaps the tools first: object tool with Ctrl+Shift acts as the time tool and
// clears, time tool with Ctrl+Shift acts as the object tool and keeps.
const PressCase pressCases[] = {
    {"time tool, plain press", EditState::kTimeSelectionToolId, guitest::left, true},
    {"object tool, plain press", EditState::kObjectSelectionToolId, guitest::left, true},
    {"time tool, Shift", EditState::kTimeSelectionToolId, shiftLeft, true},
    {"object tool, Shift", EditState::kObjectSelectionToolId, shiftLeft, false},
    {"object tool, Ctrl+Shift (the time tool in effect)", EditState::kObjectSelectionToolId, commandShiftLeft, true},
    {"time tool, Ctrl+Shift (the object tool in effect)", EditState::kTimeSelectionToolId, commandShiftLeft, false},
    {"right button", EditState::kTimeSelectionToolId, guitest::right, false},
};
INSTANTIATE_TEST_SUITE_P (ToolsAndModifiers, TrackSelectionOverlayPress, ::testing::ValuesIn (pressCases));

TEST_F (TrackSelectionOverlayTest, AShiftPressWithTheObjectToolExtendsTheRangeAndKeepsClipsAndCursor)
{
    edit.getEditState().setSelectedEditTool (EditState::kObjectSelectionToolId);
    selectionManager.setSelection ({trackA->getId()});
    selectionManager.setSelectionRangeFromCommand (1000, 2000); // the cursor goes to 1000
    clipSelection.selectOnlyFacet (b2->getId(), trackB->getId(), EditState::SelectedClipFacet::Clip);

    // The press lies beyond the range's end, so the end moves from 2000 to 3000 while the start
    // stays at 1000. The cursor belongs to the start and therefore does not move either.
    press ({xOf (3000), row (0)}, shiftLeft);
    release ({xOf (3000), row (0)});

    EXPECT_EQ (range(), (SelectionRange {1000, 3000}));
    EXPECT_EQ (cursorSample(), 1000);
    EXPECT_TRUE (clipSelection.isFacetSelected (b2->getId(), trackB->getId(), EditState::SelectedClipFacet::Clip));
}

TEST_F (TrackSelectionOverlayTest, APressBelowTheLastLaneDoesNothing)
{
    clipSelection.selectOnlyFacet (a1->getId(), trackA->getId(), EditState::SelectedClipFacet::Clip);
    cursor.setCursorSample (100);
    // At y 350 there is no lane, so the state prepared above must come through untouched: one clip
    // selected, cursor at 100, no track selected.
    press ({xOf (2000), 350.0f});
    EXPECT_EQ (clipSelection.getSelectedClipEntries().size(), 1u);
    EXPECT_EQ (cursorSample(), 100);
    EXPECT_TRUE (selectionManager.getSelectedTrackIds().empty());
    EXPECT_FALSE (selectionManager.isSelectingRange());
}

TEST_F (TrackSelectionOverlayTest, APlainClickMovesTheEditCursorAndLeavesNoRange)
{
    press ({xOf (3000), row (1)});
    release ({xOf (3000), row (1)});
    EXPECT_EQ (cursorSample(), 3000);
    // Press and release at the same sample span nothing, and that must read as no range rather
    // than as an empty one at 3000.
    EXPECT_FALSE (range().has_value());
}

//==============================================================================
TEST_F (TrackSelectionOverlayTest, ADragSelectsTheClipsFullyInsideTheRangeOnTheTracksItCrosses)
{
    // The drag runs from lane A to lane B. The expected keys leave out b2: it is on a crossed
    // track but not wholly inside 400..4200. Both sides are sorted, so the order of selection does
    // not matter.
    press ({xOf (400), row (0)});
    drag ({xOf (4200), row (1)});
    EXPECT_EQ (range(), (SelectionRange {400, 4200}));
    EXPECT_EQ (selectionManager.getSelectedTrackIds(), (std::vector<juce::String> {trackA->getId(), trackB->getId()}));
    EXPECT_EQ (selectedKeys(), sortedKeys ({key (*trackA, *a1), key (*trackA, *a2), key (*trackB, *b1)}));

    // Shrinking the range deselects a2, which no longer fits.
    drag ({xOf (2400), row (1)});
    EXPECT_EQ (selectedKeys(), sortedKeys ({key (*trackA, *a1), key (*trackB, *b1)}));

    // Back onto lane A only: track B is deselected and so is everything on it.
    drag ({xOf (2400), row (0)});
    EXPECT_EQ (selectionManager.getSelectedTrackIds(), (std::vector<juce::String> {trackA->getId()}));
    EXPECT_EQ (selectedKeys(), sortedKeys ({key (*trackA, *a1)}));

    // Releasing only ends the gesture; range and clips stay as the last drag left them.
    release ({xOf (2400), row (0)});
    EXPECT_EQ (range(), (SelectionRange {400, 2400}));
    EXPECT_EQ (selectedKeys(), sortedKeys ({key (*trackA, *a1)}));

    // Clearing the time selection by a command removes nothing.
    selectionManager.setSelectionRangeFromCommand (500, 500);
    // Equal ends clear the range. The clips stay selected, so a cleared range must not be treated
    // like one that contains no clips.
    EXPECT_FALSE (range().has_value());
    EXPECT_EQ (selectedKeys(), sortedKeys ({key (*trackA, *a1)}));
}

TEST_F (TrackSelectionOverlayTest, TheClipSelectionFollowsRangeChangesFromAnywhereOnce)
{
    // A range set by a command is followed too, and each change is applied once, with the
    // time selection as its source.
    struct Recorder : ClipSelectionManager::Listener
    {
        // Keeps a copy of each delta, so the test can check both how many changes were reported
        // and what caused them.
        void clipSelectionChanged (const ClipSelectionDelta& delta) override { deltas.push_back (delta); }
        std::vector<ClipSelectionDelta> deltas;
    } recorder;
    clipSelection.addListener (&recorder);

    // Selecting the track comes first and must not report a clip change while there is no range.
    // The single delta expected below then carries both b1 and b2.
    selectionManager.setSelection ({trackB->getId()});
    selectionManager.setSelectionRangeFromCommand (0, 6000);
    EXPECT_EQ (selectedKeys(), sortedKeys ({key (*trackB, *b1), key (*trackB, *b2)}));
    ASSERT_EQ (recorder.deltas.size(), 1u);
    EXPECT_EQ (recorder.deltas[0].source, ClipSelectionChangeSource::timeSelection);

    overlay->updateClipSelectionFromCurrentRange(); // nothing changed since
    EXPECT_EQ (recorder.deltas.size(), 1u);
    // The recorder is a local, so it is unregistered while it still exists.
    clipSelection.removeListener (&recorder);
}

} // namespace
