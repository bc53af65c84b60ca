/*
 * Checks the header column as a whole: how it stacks headers in display order, when it shows them,
 * and which headers it keeps as the edit changes. Changes go in through the panel's size, the
 * edit's hierarchy or a track, and the results are read from header bounds, the metering registry,
 * child counts or painted pixels. The fixture's column is tall enough for all eight headers, so
 * the tests about missing room shrink it first.
 */
#include "TrackHeaderFixture.h"

namespace trackheadertest
{
namespace
{
class TrackHeaderPanelTest : public TrackHeaderFixture
{
};

TEST_F (TrackHeaderPanelTest, HeadersStackInDisplayOrderAndOverflowGetsHeightZero)
{
    // A, M, N and G take 4 * 80 = 320 px, so F, though 100 px high, gets the 70 px left of 390.
    // The headers after it sit at 390 with height 0.
    f->setHeight (100.0f);
    panel->setSize (width, 390);
    const std::pair<std::shared_ptr<Track>, juce::Rectangle<int>> expected[] = {
        {a, {0, 0, width, 80}},    {m, {0, 80, width, 80}},   {n, {0, 160, width, 80}}, {g, {0, 240, width, 80}},
        {f, {0, 320, width, 70}},  {b, {0, 390, width, 0}},   {dir, {0, 390, width, 0}}, {dir2, {0, 390, width, 0}},
    };
    for (const auto& [track, bounds] : expected)
    {
        // A header without room still has bounds, of height 0; nullopt is kept for an id the panel
        // does not know.
        EXPECT_EQ (panel->getHeaderBoundsByTrackId (track->getId()), std::optional<juce::Rectangle<int>> (bounds))
            << track->getName();
        EXPECT_EQ (headerOf (track).getParentComponent(), panel.get());
    }
    EXPECT_EQ (panel->getHeaderBoundsByTrackId ("nope"), std::nullopt);
    EXPECT_EQ (panel->getOrCreateTrackHeader (nullptr), nullptr);
}

// A header shows once a layout gives it room, laid out already: the column that is too short
// for a new track keeps its header hidden until the column grows.
TEST_F (TrackHeaderPanelTest, AHeaderShowsOnceALayoutGivesItRoomAndNotBefore)
{
    // Exactly the room the eight headers need, so that a ninth has none.
    panel->setSize (width, 8 * 80);
    for (const auto& t : {a, m, n, g, f, b, dir, dir2})
        EXPECT_TRUE (headerOf (t).isVisible()) << t->getName();

    // A third group folder comes last.
    const auto added = edittest::groupFolder (edit, "FX");
    ASSERT_NE (added, nullptr);
    auto& header = headerOf (added);
    EXPECT_TRUE (header.getBounds().isEmpty());
    EXPECT_FALSE (header.isVisible()) << "no room below the other eight";

    // One more header's height: the ninth now gets the pixels from 640 to 720.
    panel->setSize (width, 9 * 80);
    EXPECT_EQ (header.getHeight(), 80);
    EXPECT_TRUE (header.isVisible());
    // Only the first visible child is checked; empty bounds there would mean the header was shown
    // without a layout.
    for (auto* child : header.getChildren())
        if (child->isVisible())
        {
            EXPECT_FALSE (child->getBounds().isEmpty()) << "the header was shown before its children were laid out";
            break;
        }
}

TEST_F (TrackHeaderPanelTest, RulerTitleCellPushesTheStackDownAndAnUnchangedFlagDoesNothing)
{
    const auto timeline = edit.getEditState().getTimelineHeight();
    panel->setShowsEmbeddedRulerTitle (true);
    EXPECT_EQ (headerOf (a).getY(), timeline);

    // The panel takes ownership of the counter in the next call, so it must not be deleted here.
    auto* counter = new guitest::RepaintCounter (*panel); // owned by the panel
    panel->setCachedComponentImage (counter);
    // The odd position marks whether a layout ran. The move may itself cause a repaint, so the
    // counter is cleared after it.
    headerOf (a).setTopLeftPosition (0, 500); // a layout would put it back
    counter->count = 0;
    panel->setShowsEmbeddedRulerTitle (true);
    EXPECT_EQ (counter->count, 0);
    EXPECT_EQ (headerOf (a).getY(), 500);
    panel->setShowsEmbeddedRulerTitle (false);
    EXPECT_GT (counter->count, 0);
    EXPECT_EQ (headerOf (a).getY(), 0);
}

TEST_F (TrackHeaderPanelTest, CollapsingAFolderDropsItsHeadersFromMeteringInTheSamePass)
{
    // Collapsing F hides its whole subtree, so N goes too although its own parent G is still
    // expanded.
    edit.getTrackHierarchyController().toggleFolderCollapsed (f->getId());
    for (const auto& t : {m, g, n})
    {
        EXPECT_EQ (panel->getHeaders().count (t->getId()), 0u) << t->getName();
        const auto ids = panel->getMeteringRegistry().getRegisteredTrackIds();
        EXPECT_EQ (std::count (ids.begin(), ids.end(), t->getId()), 0) << t->getName();
    }
    EXPECT_EQ (headerOf (b).getY(), 2 * 80) << "the stack closed up: A, F, B";
    EXPECT_EQ (panel->getNumChildComponents(), 5 + 1) << "five headers and the overlay";
}

TEST_F (TrackHeaderPanelTest, RenamedTracksShowTheirNewName)
{
    b->setName ("Dialogue");
    // Setting the name on the track does not reach the header by itself; it keeps the old text
    // until refreshTrackNames.
    EXPECT_EQ (headerOf (b).getTrackName(), "B");
    panel->refreshTrackNames();
    EXPECT_EQ (headerOf (b).getTrackName(), "Dialogue");
}

TEST_F (TrackHeaderPanelTest, HeightCallbackSetAfterTheHeadersStillReachesThem)
{
    int calls = 0;
    // SetUp has already built the headers, so the callback must be passed on to existing ones. One
    // whole drag, 40 px upwards, counts as one change.
    panel->setOnTrackHeightsChanged ([&calls] { ++calls; });
    auto& header = headerOf (b);
    header.getResizeController().startResizeDrag (guitest::mouseEvent (header, {150.0f, 70.0f}, guitest::left));
    header.getResizeController().updateResizeDrag (guitest::mouseEvent (header, {150.0f, 30.0f}, guitest::left, {150.0f, 70.0f}));
    header.getResizeController().finishResizeDrag();
    EXPECT_EQ (calls, 1);
}

TEST_F (TrackHeaderPanelTest, EmptyEditPaintsOnlyTheBackgroundAndTheTitle)
{
    Edit empty;
    PlaybackUiRefreshController clock {empty.getEditState(), 30, false, nullptr};
    SelectionManager emptySelection {empty};
    TrackCommandManager emptyCommands {empty};
    TrackHeaderPanel column (empty, emptySelection, emptyCommands, nullptr, clock);
    column.setBounds (0, 0, 200, 300);
    EXPECT_TRUE (column.getHeaders().empty());
    const auto image = guitest::paintIntoImage (column, juce::Colours::white);
    EXPECT_TRUE (guitest::pixelNear (image, 100, 200, juce::Colour (0xff0d0b0e)));
    // The title cell's last pixel row. This column keeps the title on, which makePanel turns off
    // for the fixture's panel; the tolerance is wide, so the colour is only roughly checked.
    const auto line = empty.getEditState().getTimelineHeight() - 1;
    EXPECT_TRUE (guitest::pixelNear (image, 100, line, juce::Colour (0xff2a262e), 40));
}
} // namespace
} // namespace trackheadertest
