/*
 * Paints the time selection overlay over a transparent image and compares single pixels with the
 * look expected there. Each table case builds its own OverlayScene, sets the sample range in the
 * edit state and the selected rows through the provider, then paints once. The range fixes the
 * horizontal extent and the rows the vertical one, and the overlay draws nothing when either is
 * absent. Two further tests cover an empty provider, and pointer handling together with
 * repainting.
 */
#include "Gui/Components/Track/TrackContentTimeSelectionOverlay.h"

#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace timeselectionpainttest
{
constexpr int width = 200;
constexpr int height = 100;

/** What a pixel shows over a transparent image. */
enum class Look
{
    clear,
    dimmed,
    edge
};

const char* nameOf (Look look)
{
    return look == Look::clear ? "clear" : look == Look::dimmed ? "dimmed" : "edge";
}

// Sorts a pixel into one of the three looks. Alpha is tested first because a fully transparent
// pixel has no meaningful colour. Any other colour records a failure and still returns a value, so
// the remaining probes run too.
Look lookAt (const juce::Image& image, int x, int y)
{
    const auto pixel = image.getPixelAt (x, y);
    if (pixel.getAlpha() == 0)
        return Look::clear;
    if (guitest::pixelNear (image, x, y, juce::Colour (0xffd7a256)))
        return Look::edge;
    if (guitest::pixelNear (image, x, y, juce::Colour (0xff0d0b0e).withAlpha (0.5f)))
        return Look::dimmed;
    ADD_FAILURE() << "unexpected colour " << pixel.toDisplayString (true) << " at " << x << ", " << y;
    return Look::clear;
}

/** A 200 x 100 overlay over a view of 8 samples per pixel starting at sample 0 (or the
    given start): x = (sample - view start) / 8. */
struct OverlayScene
{
    explicit OverlayScene (double viewStart = 0.0)
    {
        // Links the two controllers before a test issues a selection command through the manager.
        selection.setCursorController (&cursor);
        auto& state = edit.getEditState();
        state.setViewWidthPixels ((float) width);
        state.setSamplesPerPixel (8.0);
        state.setViewStartSampleF (viewStart);
        overlay.setBounds (0, 0, width, height);
    }

    // Declared first because the members below are built from it. Destruction runs in reverse, so
    // the overlay goes before the objects it refers to.
    Edit edit;
    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
    // Read by the provider each time it is called, so a test can set it after the overlay has been
    // built. Empty means that no selected row has a lane.
    std::optional<juce::Range<float>> rows;
    // The provider captures this, so a scene must stay where it was constructed and not be copied
    // or moved.
    TrackContentTimeSelectionOverlay overlay {edit, selection, [this] { return rows; }};
};

struct Probe
{
    int x, y;
    Look look;
};

struct Case
{
    const char* what;
    // First visible sample. With 800, the range 400 to 1200 maps to x -50 to 50, so its left edge
    // is drawn at column 0 instead.
    double viewStart;
    std::optional<SelectionRange> range;
    std::optional<juce::Range<float>> rows;
    std::vector<Probe> probes;
    std::vector<int> edgeColumns; ///< the columns drawn in the accent along row 40 (a band row)
};

// With 8 samples per pixel, 400 to 800 gives edges at x 50 and 100. Rows 20 to 60 include 20 and
// 59 but not 60. The range 407 to 411 runs from x 50.9 to 51.4 and yields a single edge, in column
// 50. A range that lies wholly outside the view gets no edge, and the full width of the band is
// dimmed.
TEST (TrackContentTimeSelectionOverlay, DimsOutsideTheSelectionRectangleAndDrawsItsEdges)
{
    const std::vector<Case> cases {
        {"no time selection: nothing, even with selected rows",
         0.0,
         std::nullopt,
         juce::Range<float> (20.0f, 60.0f),
         {{5, 5, Look::clear}, {100, 40, Look::clear}, {100, 90, Look::clear}},
         {}},
        {"no selected row with a lane: nothing",
         0.0,
         SelectionRange {400, 800},
         std::nullopt,
         {{5, 5, Look::clear}, {50, 40, Look::clear}, {150, 90, Look::clear}},
         {}},
        {"rows above and below dimmed, the band outside the range dimmed, edges at 50 and 100",
         0.0,
         SelectionRange {400, 800},
         juce::Range<float> (20.0f, 60.0f),
         {{5, 10, Look::dimmed},
          {75, 19, Look::dimmed},
          {30, 40, Look::dimmed},
          {49, 40, Look::dimmed},
          {50, 20, Look::edge},
          {50, 59, Look::edge},
          {75, 20, Look::clear},
          {75, 59, Look::clear},
          {100, 40, Look::edge},
          {101, 40, Look::dimmed},
          {150, 40, Look::dimmed},
          {75, 60, Look::dimmed},
          {75, 99, Look::dimmed}},
         {50, 100}},
        {"a range narrower than a pixel: one edge only",
         0.0,
         SelectionRange {407, 411},
         juce::Range<float> (20.0f, 60.0f),
         {{50, 40, Look::edge}, {52, 40, Look::dimmed}, {49, 40, Look::dimmed}},
         {50}},
        {"a range starting before the view: left edge at x 0.5, no strip on the left",
         800.0,
         SelectionRange {400, 1200},
         juce::Range<float> (20.0f, 60.0f),
         {{0, 40, Look::edge},
          {1, 40, Look::clear},
          {49, 40, Look::clear},
          {50, 40, Look::edge},
          {51, 40, Look::dimmed}},
         {0, 50}},
        {"a range entirely right of the view: the whole band dimmed, no edge",
         0.0,
         SelectionRange {5000, 6000},
         juce::Range<float> (20.0f, 60.0f),
         {{0, 40, Look::dimmed}, {100, 40, Look::dimmed}, {199, 40, Look::dimmed}, {100, 10, Look::dimmed}},
         {}},
        {"a range ending at the view start: the whole band dimmed",
         800.0,
         SelectionRange {0, 800},
         juce::Range<float> (20.0f, 60.0f),
         {{0, 40, Look::dimmed}, {199, 40, Look::dimmed}},
         {}},
        {"rows reaching above the overlay are cut at 0: no strip above",
         0.0,
         SelectionRange {400, 800},
         juce::Range<float> (-30.0f, 40.0f),
         {{75, 0, Look::clear},
          {75, 39, Look::clear},
          {75, 40, Look::dimmed},
          {20, 0, Look::dimmed},
          {50, 0, Look::edge}},
         {}},
        {"rows reaching below the overlay: no strip below",
         0.0,
         SelectionRange {400, 800},
         juce::Range<float> (50.0f, 400.0f),
         {{75, 49, Look::dimmed}, {75, 99, Look::clear}, {20, 99, Look::dimmed}},
         {}},
        {"rows wholly below the overlay: nothing",
         0.0,
         SelectionRange {400, 800},
         juce::Range<float> (120.0f, 200.0f),
         {{75, 50, Look::clear}, {5, 5, Look::clear}},
         {}},
    };
    for (const auto& c : cases)
    {
        OverlayScene scene (c.viewStart);
        // Left alone for a case without a range, since a new edit is expected to have no time
        // selection.
        if (c.range.has_value())
            scene.edit.getEditState().setSelectionRange (c.range->start, c.range->end);
        scene.rows = c.rows;
        const auto image = guitest::paintIntoImage (scene.overlay);
        for (const auto& p : c.probes)
            EXPECT_EQ (lookAt (image, p.x, p.y), p.look)
                << c.what << ": pixel " << p.x << ", " << p.y << " should be " << nameOf (p.look);
        // Scans the whole of row 40, so a stray edge between the probes is found as well. Where
        // the rows end at 40 or begin at 50, this row is outside the band and the list is empty,
        // although edges are drawn elsewhere.
        std::vector<int> edges;
        for (int x = 0; x < width; ++x)
            if (guitest::pixelNear (image, x, 40, juce::Colour (0xffd7a256)))
                edges.push_back (x);
        EXPECT_EQ (edges, c.edgeColumns) << c.what;
    }
}

TEST (TrackContentTimeSelectionOverlay, WithoutProviderOrWidthDrawsNothing)
{
    Edit edit;
    SelectionManager selection {edit};
    edit.getEditState().setViewWidthPixels ((float) width);
    edit.getEditState().setSelectionRange (100, 800);
    // An empty provider must be treated like one that returns no rows. The range is set, so
    // dimming at either of the two pixels would show that the overlay went on without rows.
    TrackContentTimeSelectionOverlay overlay (edit, selection, {});
    overlay.setBounds (0, 0, width, height);
    const auto image = guitest::paintIntoImage (overlay);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 50).getAlpha(), 0);
}

TEST (TrackContentTimeSelectionOverlay, LetsPointerEventsThroughAndRepaintsOnSelectionChanges)
{
    OverlayScene scene;
    // Both start as true, so the false values below can only come from the call.
    bool self = true, children = true;
    scene.overlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    // JUCE components start out invisible, and a repaint request on an invisible one has no
    // effect, so the counter would stay at zero.
    scene.overlay.setVisible (true);
    auto* repaints = new guitest::RepaintCounter (scene.overlay); // owned by the overlay
    // Takes the place of the overlay's cached image, so repaint requests reach the counter without
    // a window. The overlay deletes it, so the raw pointer is valid only while the scene lives.
    scene.overlay.setCachedComponentImage (repaints);
    scene.selection.setSelectionRangeFromCommand (100, 900);
    // A lower bound, because one selection change may ask for more than one repaint.
    EXPECT_GE (repaints->count, 1);
}
} // namespace timeselectionpainttest
