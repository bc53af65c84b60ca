/*
 * Checks dragging track headers to a new place: what a pointer position previews, what a release
 * then commits, and which tracks move along. A drag runs startDrag, updateDrag, then finishDrag or
 * cancelDrag, with pointer positions in panel coordinates; the overlay shows either an insertion
 * line or a folder highlight, and the edit's child order shows the outcome. With the fixture's 80
 * px headers the tops are A 0, M 80, N 160, G 240, F 320, B 400, DIR 480 and MUS 560. The last two
 * tests need no edit and check the order arithmetic and the painting alone.
 */
#include "TrackHeaderFixture.h"

namespace trackheadertest
{
namespace
{
class TrackHeaderReorderTest : public TrackHeaderFixture
{
protected:
    TrackHeaderReorderController& controller() { return panel->getReorderController(); }
    TrackHeaderReorderOverlay& overlay() { return panel->getReorderOverlay(); }

    std::optional<int> line() { return overlay().getInsertionLineY(); }
    std::optional<juce::Rectangle<int>> highlight() { return overlay().getFolderHighlightBounds(); }

    std::vector<juce::String> childNames (const std::shared_ptr<Track>& folder)
    {
        return edittest::childNames (edit, folder);
    }
    std::vector<juce::String> rootNames() { return edittest::namesOf (edit, edit.getTrackHierarchy().getRootOrderTrackIds()); }
};

TEST_F (TrackHeaderReorderTest, PreviewByWhereThePointerIs)
{
    // Dragging A (first in DIR) over the headers; each header is 80 px high.
    struct Case
    {
        const char* what;
        std::shared_ptr<Track> over;
        int y;                      // within the hovered header
        std::optional<bool> isLine; // empty: no preview
        bool atBottom;
    };
    // A folder's header is split by height: with 80 px, the top quarter is 0 to 19 and means
    // "before it", the middle means "into it", the bottom quarter means "after it". For G, whose
    // top is 240, the lines are therefore at 240 and 320. Over F at 10 the line would mean "before
    // F", which is where A already stands.
    const Case cases[] = {
        {"folder G's middle half: into G", g, 40, false, false},
        {"G at 20, the first pixel of its middle half", g, 20, false, false},
        {"G's top quarter: line at its top", g, 19, true, false},
        {"G's bottom quarter: line at its bottom", g, 61, true, true},
        {"folder F's middle: into F", f, 40, false, false},
        {"its own header: no preview", a, 30, std::nullopt, false},
        {"F's top half, where A already stands first in DIR: no preview", f, 10, std::nullopt, false},
        {"a root header while dragging an ordinary track: none", dir, 40, std::nullopt, false},
        {"another group folder's middle at the root: none", dir2, 40, std::nullopt, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Nothing is selected, so A is dragged alone.
        controller().startDrag (a->getId(), panelY (a, 40));
        controller().updateDrag (panelY (c.over, c.y));
        const auto top = headerOf (c.over).getY();
        if (! c.isLine.has_value())
        {
            EXPECT_EQ (line(), std::nullopt);
            EXPECT_EQ (highlight(), std::nullopt);
            EXPECT_FALSE (controller().isPreviewShown());
        }
        else if (*c.isLine)
        {
            // Line and highlight exclude each other, so each branch also checks that the other one
            // is absent.
            EXPECT_EQ (line(), std::optional<int> (c.atBottom ? top + 80 : top));
            EXPECT_EQ (highlight(), std::nullopt);
        }
        else
        {
            EXPECT_EQ (line(), std::nullopt);
            EXPECT_EQ (highlight(), std::optional<juce::Rectangle<int>> (headerOf (c.over).getBounds()));
        }
        // Cancelling must clear the overlay, or a leftover preview would carry over into the next
        // case.
        controller().cancelDrag();
        EXPECT_EQ (line(), std::nullopt);
        EXPECT_EQ (highlight(), std::nullopt);
    }
}

TEST_F (TrackHeaderReorderTest, DropIntoAFolderAppendsAndBetweenHeadersInserts)
{
    controller().startDrag (a->getId(), panelY (a, 40));
    controller().updateDrag (panelY (g, 40));
    controller().finishDrag();
    // N was there before, so a drop into the folder goes to the end of its children.
    EXPECT_EQ (childNames (g), (std::vector<juce::String> {"N", "A"}));
    EXPECT_FALSE (controller().isDragging());

    // B above F's top edge: first in DIR.
    controller().startDrag (b->getId(), panelY (b, 40));
    // panelY reads the present layout, so this is right although the first drop has moved the
    // headers. 5 lies in F's top quarter, and B lands before F.
    controller().updateDrag (panelY (f, 5));
    controller().finishDrag();
    EXPECT_EQ (childNames (dir), (std::vector<juce::String> {"B", "F"}));
}

TEST_F (TrackHeaderReorderTest, GroupFoldersReorderTheRoot)
{
    controller().startDrag (dir2->getId(), panelY (dir2, 40));
    // Both are root folders, so here a root header does accept the drag: 10 is in DIR's top
    // quarter and the line goes to its top.
    controller().updateDrag (panelY (dir, 10));
    EXPECT_EQ (line(), std::optional<int> (headerOf (dir).getY()));
    controller().finishDrag();
    EXPECT_EQ (rootNames(), (std::vector<juce::String> {"MUS", "DIR"}));
}

TEST_F (TrackHeaderReorderTest, OnlyTheSelectedTracksOfTheGrabbedContainerAreDragged)
{
    // M is selected too but lives in F, while the grabbed B lives in DIR, so M stays behind.
    select ({a, m, b});
    controller().startDrag (b->getId(), panelY (b, 40));
    EXPECT_EQ (edittest::namesOf (edit, controller().getDraggedIds()), (std::vector<juce::String> {"A", "B"}));
    controller().cancelDrag();

    // Grabbing an unselected track drags it alone.
    controller().startDrag (n->getId(), panelY (n, 40));
    // A, M and B are still selected; grabbing N, which is not among them, ignores that selection.
    EXPECT_EQ (edittest::namesOf (edit, controller().getDraggedIds()), (std::vector<juce::String> {"N"}));
    controller().cancelDrag();
}

TEST_F (TrackHeaderReorderTest, ADraggedFolderNeverHighlightsItself)
{
    // The pointer is at G's own middle, which for another track would mean "into G"; a folder
    // cannot be dropped into itself.
    controller().startDrag (g->getId(), panelY (g, 40));
    controller().updateDrag (panelY (g, 40));
    EXPECT_EQ (highlight(), std::nullopt);
    EXPECT_EQ (line(), std::nullopt) << "and over its own position nothing moves";
    controller().finishDrag();
    EXPECT_EQ (childNames (f), (std::vector<juce::String> {"M", "G"}));
}

TEST_F (TrackHeaderReorderTest, ADropWithoutAPreviewOnScreenMovesNothing)
{
    // Hover the folder G (a target is set), then back over the dragged header itself: the
    // preview goes, and the release must not commit the folder it no longer shows.
    const auto before = edittest::EditSnapshot::of (edit);
    controller().startDrag (m->getId(), panelY (m, 40));
    controller().updateDrag (panelY (g, 40));
    ASSERT_TRUE (highlight().has_value());
    controller().updateDrag (panelY (m, 40));
    ASSERT_EQ (highlight(), std::nullopt);
    controller().finishDrag();
    edittest::expectUnchanged (before, edit);

    // The same through the root, where the preview is refused.
    controller().startDrag (m->getId(), panelY (m, 40));
    // 70 is near N's bottom edge and offers a place after N inside G, so a target is set before
    // the pointer goes on to the root.
    controller().updateDrag (panelY (n, 70));
    ASSERT_TRUE (line().has_value());
    controller().updateDrag (panelY (dir2, 40));
    controller().finishDrag();
    edittest::expectUnchanged (before, edit);

    // And below the last header, where nothing is hovered.
    controller().startDrag (m->getId(), panelY (m, 40));
    controller().updateDrag (panelY (g, 40));
    // MUS starts at 560, so this is 760, below the stack's end at 640 but still inside the 2000 px
    // panel.
    controller().updateDrag (panelY (dir2, 200));
    controller().finishDrag();
    edittest::expectUnchanged (before, edit);
}

TEST_F (TrackHeaderReorderTest, HeaderGestureDrivesTheController)
{
    auto& header = headerOf (a);
    const juce::Point<float> press {150.0f, 40.0f};
    header.mouseDown (guitest::mouseEvent (header, press, guitest::left));
    EXPECT_TRUE (controller().isDragging());
    // Mouse events are in the coordinates of the pressed header, so G's middle is given relative
    // to A's top: 240 - 0 + 40 = 280.
    const auto target = juce::Point<float> (150.0f, (float) (headerOf (g).getY() - header.getY() + 40));
    header.mouseDrag (guitest::mouseEvent (header, target, guitest::left, press));
    EXPECT_TRUE (highlight().has_value());
    header.mouseUp (guitest::mouseEvent (header, target, guitest::left, press));
    EXPECT_FALSE (controller().isDragging());
    EXPECT_EQ (childNames (g), (std::vector<juce::String> {"N", "A"}));
}

TEST (TrackHeaderReorderOrder, WouldChangeContainerOrder)
{
    using V = std::vector<juce::String>;
    const V order {"a", "b", "c", "d"};
    struct Case
    {
        V moving;
        int index;
        bool changes;
    };
    // The index counts in the list with the moving ids taken out. Moving b to 2 gives a c b d, a
    // change; moving b and c to 1 puts them back between a and d, no change. Indices out of range
    // act as the nearest end, so d at 99 and a at -5 stay put. An id not in the list is a change,
    // an empty move is not.
    const Case cases[] = {
        {{"b"}, 1, false}, {{"b"}, 0, true}, {{"b"}, 2, true}, {{"b", "c"}, 1, false}, {{"b", "c"}, 2, true},
        {{"d"}, 99, false}, {{"a"}, -5, false}, {{"x"}, 4, true}, {{}, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (TrackHeaderReorderController::wouldChangeContainerOrder (order, c.moving, c.index), c.changes)
            << c.moving.size() << " at " << c.index;
    EXPECT_EQ (TrackHeaderReorderController::findTrackIndexInContainer (order, "c"), std::optional<int> (2));
    EXPECT_EQ (TrackHeaderReorderController::findTrackIndexInContainer (order, "z"), std::nullopt);
}

TEST (TrackHeaderReorderOverlayPaint, LineAndHighlightByValueAndNoMouse)
{
    TrackHeaderReorderOverlay overlay;
    overlay.setBounds (0, 0, 100, 100);
    // The overlay lies over the headers, so it must let the mouse through to them.
    EXPECT_FALSE (overlay.hitTest (10, 10));
    overlay.setInsertionLineY (40);
    overlay.setFolderHighlightBounds ({0, 60, 100, 30});
    const auto image = guitest::paintIntoImage (overlay, juce::Colours::black);
    const juce::Colour accent {0xffd7a256};
    EXPECT_TRUE (guitest::pixelNear (image, 50, 40, juce::Colours::black.interpolatedWith (accent, 0.9f), 3));
    // Two pixels above the line nothing is painted, which bounds its thickness.
    EXPECT_TRUE (guitest::pixelNear (image, 50, 38, juce::Colours::black));
    EXPECT_TRUE (guitest::pixelNear (image, 50, 75, juce::Colours::black.interpolatedWith (accent, 0.15f), 3));
    // The highlight's outline is inset: the bounds start at 60, row 61 is still black and row 62
    // has the accent. The wider tolerance allows for a softened edge.
    EXPECT_TRUE (guitest::pixelNear (image, 50, 62, juce::Colours::black.interpolatedWith (accent, 0.9f), 25));
    EXPECT_TRUE (guitest::pixelNear (image, 50, 61, juce::Colours::black, 3));
}
} // namespace
} // namespace trackheadertest
