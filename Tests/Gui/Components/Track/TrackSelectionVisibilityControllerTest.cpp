/*
 * Checks that the controller scrolls a viewport just far enough to show the selected track rows,
 * and only for the triggers that should do so. VisibilityScene wires an edit, its selection and
 * cursor, a plain content component and a viewport to the controller. A test sets the start
 * position, triggers a change and calls settle, because the controller updates through a posted
 * message; reading the position earlier shows the old value.
 */
#include "../../../Model/EditTestSupport.h"

#include "Gui/Components/Track/TrackSelectionVisibilityController.h"

#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Model/Edit.h"
#include "Model/TrackDisplayController.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace visibilitytest
{
// Eight rows of 50 px make 400 px of content, so with a 120 px view the largest possible scroll
// position is 280.
constexpr int rowHeight = 50;
constexpr int viewHeight = 120;

/** Seven audio tracks in a group folder: eight visible rows of 50 px (400 px of content)
    under a viewport 120 px tall. */
struct VisibilityScene
{
    VisibilityScene()
    {
        // The cursor controller takes the selection in its constructor, so the link back can be
        // made only once both exist.
        selection.setCursorController (&cursor);
        const auto folder = edittest::groupFolder (edit);
        for (int i = 0; i < 7; ++i)
            edittest::addTrack (edit, TrackType::Audio, "T" + juce::String (i), folder);
        for (const auto& track : rows())
            track->setHeight ((float) rowHeight);
        // The tracks must exist by now, since the content height is derived from the row count.
        // Nothing in the scene resizes the content later.
        content.setSize (300, rowHeight * (int) rows().size());
        // Hidden scroll bars take no space, so the view keeps its full 120 px and the expected
        // positions are exact.
        viewport.setScrollBarsShown (false, false);
        viewport.setViewedComponent (&content, false);
        viewport.setBounds (0, 0, 300, viewHeight);
    }

    // Index 0 is the group folder, so the track named T0 is row 1.
    const std::vector<std::shared_ptr<Track>>& rows() const
    {
        return edit.getTrackDisplayController().getVisibleTracksInOrder();
    }

    // Replaces the selection. An index past the last row throws through at() instead of selecting
    // nothing.
    void selectRows (const std::vector<int>& indices)
    {
        std::vector<juce::String> ids;
        for (const auto index : indices)
            ids.push_back (rows().at ((size_t) index)->getId());
        selection.setSelection (ids);
    }

    /** Runs every message posted so far (the controller's update among them). */
    static void settle()
    {
        // Messages are handled in the order they were posted, so once this marker runs, those
        // posted before it have run too.
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        ASSERT_TRUE (test::pumpMessagesUntil ([&reached] { return reached; }));
    }

    int viewY() const { return viewport.getViewPositionY(); }

    // The order matters: members take references to those declared above them, and the controller,
    // declared last, is destroyed before the objects it refers to.
    Edit edit;
    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
    juce::Component content;
    juce::Viewport viewport;
    TrackSelectionVisibilityController controller {edit, selection, viewport, content};
};

TEST (TrackSelectionVisibilityController, ScrollsAsLittleAsNeededToShowTheSelectedRows)
{
    struct Case
    {
        const char* what;
        int startY;
        std::vector<int> selectedRows;
        int expectedY;
    };
    // Row n covers n * 50 to n * 50 + 50. If the selection starts above the view, its top goes to
    // the view's top; otherwise, if it ends below, its bottom goes to the view's bottom. Rows 1 to
    // 5 cover 50..300, which ends below a view at 0..120, so y becomes 300 - 120 = 180.
    const std::vector<Case> cases {
        {"a row below the view: its bottom at the view's bottom", 0, {4}, 250 - viewHeight},
        {"a row partly below", 0, {2}, 150 - viewHeight},
        {"a row above the view: its top at the view's top", 200, {1}, 50},
        {"a row partly above", 170, {3}, 150},
        {"a row inside the view", 100, {2}, 100},
        {"rows exactly filling the view edges", 100, {2, 3}, 100},
        {"a selection taller than the view starting inside it shows its bottom", 0, {1, 5}, 300 - viewHeight},
        {"a taller selection starting below shows its bottom", 0, {4, 7}, 400 - viewHeight},
        {"a taller selection starting above shows its top", 250, {0, 3}, 0},
        {"the last row", 0, {7}, 400 - viewHeight},
    };
    for (const auto& c : cases)
    {
        VisibilityScene scene;
        scene.viewport.setViewPosition (0, c.startY);
        // The viewport limits positions to its content, so this confirms that the case really
        // starts where its numbers assume.
        ASSERT_EQ (scene.viewY(), c.startY) << c.what;
        scene.selectRows (c.selectedRows);
        EXPECT_EQ (scene.viewY(), c.startY) << c.what << ": not before the update";
        VisibilityScene::settle();
        EXPECT_EQ (scene.viewY(), c.expectedY) << c.what;
    }
}

TEST (TrackSelectionVisibilityController, SelectedRangeSpansTheSelectedVisibleRows)
{
    VisibilityScene scene;
    EXPECT_FALSE (scene.controller.getSelectedTrackVerticalRangeInViewportContent().has_value());
    // Row 2 now covers 100..170 and pushes row 3 to 170..220. Selecting rows 1 and 3 gives
    // 50..220, the unselected row between them included.
    scene.rows()[2]->setHeight (70.0f);
    scene.selectRows ({1, 3});
    EXPECT_EQ (scene.controller.getSelectedTrackVerticalRangeInViewportContent(), juce::Range<int> (50, 220))
        << "rows 1 to 3, the middle one 70 px";
    scene.selectRows ({3});
    EXPECT_EQ (scene.controller.getSelectedTrackVerticalRangeInViewportContent(), juce::Range<int> (170, 220));
}

TEST (TrackSelectionVisibilityController, OnlyNewIdsAHierarchyChangeOrARequestScroll)
{
    enum class Trigger
    {
        timeSelectionChange,
        sameTrackSelection,
        hierarchyChange,
        request,
        nothingSelected
    };
    struct Case
    {
        const char* what;
        Trigger trigger;
        bool scrolls;
    };
    const std::vector<Case> cases {
        {"a time selection change leaves the ids alone", Trigger::timeSelectionChange, false},
        {"the same ids set again", Trigger::sameTrackSelection, false},
        {"a track added to the hierarchy", Trigger::hierarchyChange, true},
        {"a request after a track command", Trigger::request, true},
        {"a request with nothing selected", Trigger::nothingSelected, false},
    };
    for (const auto& c : cases)
    {
        VisibilityScene scene;
        if (c.trigger != Trigger::nothingSelected)
            scene.selectRows ({5});
        // Lets the scroll caused by the first selection finish, so that a later movement can come
        // only from the trigger under test.
        VisibilityScene::settle();
        scene.viewport.setViewPosition (0, 0); // the user scrolled away from the selection

        switch (c.trigger)
        {
            case Trigger::timeSelectionChange:
                scene.selection.setSelectionRangeFromCommand (1000, 5000);
                break;
            case Trigger::sameTrackSelection:
                scene.selectRows ({5});
                break;
            case Trigger::hierarchyChange:
                edittest::addTrack (scene.edit, TrackType::Audio, "Added", edittest::groupFolder (scene.edit));
                // The scene sizes its own content, so the room for the added row has to be made by
                // hand.
                scene.content.setSize (300, scene.content.getHeight() + 80);
                break;
            case Trigger::request:
            case Trigger::nothingSelected:
                scene.controller.requestEnsureVisible();
                break;
        }
        VisibilityScene::settle();
        // Checks only whether the view left 0; the exact positions are covered by the first test.
        EXPECT_EQ (scene.viewY() != 0, c.scrolls) << c.what << ": y " << scene.viewY();
    }
}
} // namespace visibilitytest
