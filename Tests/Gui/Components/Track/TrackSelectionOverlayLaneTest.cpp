#include "TrackSelectionOverlayFixture.h"

// What the overlay takes from the lane under the pointer: its cursor, with the
// one tool rule flipped by Ctrl, and its double-click rule.

namespace
{
using namespace overlaytest;

TEST_F (TrackSelectionOverlayTest, ThePointerCursorIsTheLanesAndFlipsWithCtrl)
{
    struct Case
    {
        const char* what;
        const juce::String& tool;
        juce::ModifierKeys modifiers;
        juce::MouseCursor::StandardCursorType expected;
    };
    const Case cases[] = {
        {"time tool", EditState::kTimeSelectionToolId, guitest::none, juce::MouseCursor::NormalCursor},
        {"time tool, Ctrl: the object tool", EditState::kTimeSelectionToolId, guitest::command,
         juce::MouseCursor::DraggingHandCursor},
        {"object tool", EditState::kObjectSelectionToolId, guitest::none, juce::MouseCursor::DraggingHandCursor},
        {"object tool, Ctrl: the time tool", EditState::kObjectSelectionToolId, guitest::command,
         juce::MouseCursor::NormalCursor},
    };
    for (const auto& c : cases)
    {
        edit.getEditState().setSelectedEditTool (c.tool);
        overlay->mouseMove (guitest::mouseEvent (*overlay, {xOf (2000), row (0)}, c.modifiers));
        EXPECT_EQ (overlay->getMouseCursor(), juce::MouseCursor (c.expected)) << c.what;

        // Away from every lane, and after the pointer left: the normal cursor.
        overlay->mouseMove (guitest::mouseEvent (*overlay, {xOf (2000), 350.0f}, c.modifiers));
        EXPECT_EQ (overlay->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor)) << c.what;
        overlay->mouseMove (guitest::mouseEvent (*overlay, {xOf (2000), row (0)}, c.modifiers));
        overlay->mouseExit (guitest::mouseEvent (*overlay, {xOf (2000), row (0)}, c.modifiers));
        EXPECT_EQ (overlay->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor)) << c.what;
    }
}

TEST_F (TrackSelectionOverlayTest, ADoubleClickSelectsTheRegionBetweenCutsOfTheLaneBelow)
{
    // Between a1's end (1600) and a2's start (2400) on lane A.
    overlay->mouseDoubleClick (guitest::mouseEvent (*overlay, {xOf (2000), row (0)}, guitest::left));
    EXPECT_EQ (range(), (SelectionRange {1600, 2400}));

    // With Shift an existing range grows to the nearest cuts around the click: on
    // lane B at 4400 the previous cut is b2's start (3000), the next b2's end
    // (6000).
    overlay->mouseDoubleClick (guitest::mouseEvent (*overlay, {xOf (4400), row (1)}, shiftLeft));
    EXPECT_EQ (range(), (SelectionRange {1600, 6000}));

    // Below the last lane nothing happens.
    overlay->mouseDoubleClick (guitest::mouseEvent (*overlay, {xOf (100), 350.0f}, guitest::left));
    EXPECT_EQ (range(), (SelectionRange {1600, 6000}));
}
} // namespace
