/*
 * These tests drive the curve editor directly, without a controller, and compare what it asks of
 * its adapter and what it paints. Each mouse event is passed on together with a mapper, and the
 * recording adapter logs the calls that follow. The edits are checked for whole gestures: a press
 * picks a target, a drag changes what is painted, and the release asks for permission and commits.
 * Hovering is checked through painted pixels, the reported cursor and a count of repaint requests.
 * Most tests are tables that build a new fixture for each row, so that no gesture or hover carries
 * over.
 */
#include "Gui/Components/Common/ui/CurveEditor.h"
#include "Platform/ViewModifiers.h"

#include "Gui/Components/Common/ui/CurveEditorTestSupport.h"
#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

// Helpers and tests in a namespace of their own: the folder builds as unity batches.
namespace curveeditortest
{
// The editor against a recording adapter: a gesture in, the adapter calls out. The view is
// 200 px wide over samples 0..2000 (10 samples per px); a series of bounds (0, 0, 200, 40)
// maps value 0.5 to y 20, 0 to y 38 and 1 to y 2.

namespace
{
    using curvetest::RecordingAdapter;
    using Point = CurveEditorHitTest::Point;
    using Strings = std::vector<std::string>;

    // Value 0 lies at y 38 and value 1 at y 2, so 36 px cover the full range: 18 px are 0.5 and 9
    // px are 0.25.
    const juce::Rectangle<float> seriesBounds {0.0f, 0.0f, 200.0f, 40.0f};

    // When not editable, the series still has its curve but its list of editable points stays
    // empty, so it offers segments and no points to grab.
    CurveEditorAdapter::Series makeSeries (const juce::String& id, std::vector<Point> points, bool editable = true)
    {
        CurveEditorAdapter::Series series;
        series.seriesId = id;
        series.bounds = seriesBounds;
        series.points = points;
        if (editable)
            series.editablePoints = points;
        return series;
    }

    /** A (500, 0.5) at x 50, B (1000, 0.5) at x 100, C (1500, 0) at (150, 38). */
    std::vector<CurveEditorAdapter::Series> threePoints()
    {
        return {makeSeries ("a", {{500, 0.5f}, {1000, 0.5f}, {1500, 0.0f}})};
    }

    // The default policy; the fixture uses it unless a test passes another.
    CurveEditorPolicy clipGainPolicy()
    {
        return {};
    }

    // Compared with the defaults, the stretch after the last point can be dragged, an inserted
    // point stays within its segment while dragged, and the point at sample 0 is an anchor that
    // can be neither grabbed nor deleted.
    CurveEditorPolicy automationPolicy()
    {
        CurveEditorPolicy policy;
        policy.allowOpenEndSegment = true;
        policy.clampPointDragXToSeries = false;
        policy.clampPointDragYToSeries = false;
        policy.insertedPointDragSpansSeries = false;
        policy.limitOpenEndInsertToLastPoint = false;
        policy.protectAnchorPoint = true;
        policy.anchorSample = 0;
        return policy;
    }

    // Holds an editor with everything it talks to. Its two callbacks keep the last cursor and
    // count the repaint requests, so that tests can check feedback without a window.
    class CurveEditorFixture
    {
    public:
        explicit CurveEditorFixture (CurveEditorPolicy policy = clipGainPolicy())
            : editor (adapter, policy,
                      {[this] (const juce::MouseCursor& cursor) { lastCursor = cursor; }, [this] { ++repaints; }})
        {
            host.setBounds (0, 0, 200, 40);
        }

        // The position is kept because the drag and release events also report where the button
        // went down.
        void press (juce::Point<float> at, juce::ModifierKeys modifiers)
        {
            pressedAt = at;
            editor.mouseDown (guitest::mouseEvent (host, at, modifiers), mapper);
        }
        // The drag carries the left button whatever the press used. A gesture begun with another
        // button must therefore have been turned down at the press.
        void drag (juce::Point<float> to)
        {
            editor.mouseDrag (guitest::mouseEvent (host, to, guitest::left, pressedAt), mapper);
        }
        void release (juce::Point<float> at)
        {
            editor.mouseUp (guitest::mouseEvent (host, at, guitest::left, pressedAt), mapper);
        }

        // Paints on black, so a pixel that nothing was drawn on reads as black. Without a mouse
        // position, hover feedback can come only from what earlier events left in the editor.
        juce::Image paint (std::optional<juce::Point<float>> mouse = std::nullopt)
        {
            auto image = guitest::blankImage (200, 40, juce::Colours::black);
            juce::Graphics g (image);
            editor.paint (g, mapper, curvetest::probeStyle(), mouse);
            return image;
        }

        RecordingAdapter adapter;
        juce::Component host;
        ViewRangeMapper mapper = ViewRangeMapper::fromValues (0.0, 10.0, 200.0f);
        juce::MouseCursor lastCursor;
        int repaints = 0;
        // Declared after the adapter it uses and after the cursor and counter its callbacks write
        // to, so those exist before the editor does.
        CurveEditor editor;
        juce::Point<float> pressedAt;
    };

    /** Whether the pixel shows the colour (one of the probe style's pure colours or black),
        allowing for anti-aliasing: each channel on the colour's side of the middle. */
    bool isColour (const juce::Image& image, int x, int y, juce::Colour colour)
    {
        const auto pixel = image.getPixelAt (x, y);
        // A channel between 100 and 109 matches neither a full nor an empty one, so a pixel
        // blended about half way fails and can't pass for two colours.
        const auto near = [] (juce::uint8 actual, juce::uint8 expected)
        { return expected > 127 ? actual >= 110 : actual < 100; };
        return near (pixel.getRed(), colour.getRed()) && near (pixel.getGreen(), colour.getGreen()) &&
               near (pixel.getBlue(), colour.getBlue());
    }

    // These have to agree with the colours in probeStyle(), since the tests look for them in the
    // painted image.
    const juce::Colour curveColour {0xffff0000};
    const juce::Colour markerColour {0xff00ff00};
    const juce::Colour handleColour {0xffffff00};
} // namespace

//==============================================================================
TEST (CurveEditor, DisabledAdapterIsAskedNothingElse)
{
    // Points and a handle are set up, so each event below would have something to act on if the
    // adapter were enabled.
    CurveEditorFixture f;
    f.adapter.series = threePoints();
    f.adapter.handle = juce::Rectangle<float> (90.0f, 30.0f, 20.0f, 3.0f);
    f.adapter.enabled = false;

    EXPECT_FALSE (f.editor.hitTest (50, 20, f.mapper, false));
    f.press ({50.0f, 20.0f}, guitest::left);
    f.drag ({70.0f, 29.0f});
    f.release ({70.0f, 29.0f});
    f.editor.mouseEnter();
    f.editor.mouseMove ({50.0f, 20.0f}, true, f.mapper);
    f.editor.modifierKeysChanged (true, f.mapper);
    const auto image = f.paint (juce::Point<float> (50.0f, 20.0f));

    // Being asked whether editing is enabled is allowed; any other call, even a harmless question,
    // fails.
    for (const auto& call : f.adapter.log)
        EXPECT_EQ (call, "isEditingEnabled");
    EXPECT_FALSE (f.editor.hasActiveInteraction());
    // Every fifth column is read over its full height. That includes the points at x 50, 100 and
    // 150 and crosses any curve between them.
    for (int x = 0; x < 200; x += 5)
        for (int y = 0; y < 40; ++y)
            ASSERT_TRUE (isColour (image, x, y, juce::Colours::black)) << x << "," << y;
}

TEST (CurveEditor, GesturesMakeExactlyTheseEdits)
{
    enum class Setup
    {
        // The three points with the default policy, where a point stays between its neighbours.
        // The point at 500 dragged to x 130 would land on 1300 but stops at 1000, the sample of
        // the next one.
        three,
        // The same points with the automation policy. A point inserted at 1250 and dragged to x
        // 180 stops at 1500, the end of its segment, and the open end after 1500 is logged with
        // "-" in place of an end sample.
        threeAutomation,
        // Points 3 px apart, at x 100, 103 and 106. A press right on the middle one doesn't grab
        // it but moves the segment from 1000 to 1030, which ends there.
        crowded,
        // The same crowded points, but the adapter also refuses segments, so the press has nothing
        // to fall back on.
        crowdedLockedSegments,
        // Points at x 50 and 60, pressed at x 55: both are 5 px away, and the earlier one is
        // taken.
        twins,
        // Two identical series lie on top of each other, so just their order can decide between
        // them.
        twoSeries,
        // The first point is the protected anchor at sample 0. A press on it falls through to the
        // segment from 0 to 500, and Alt on it does nothing.
        anchored,
        // The points are drawn but not editable, so a press right on one moves the segment that
        // starts there.
        notEditable
    };
    struct Case
    {
        const char* name;
        Setup setup;
        juce::Point<float> press;
        juce::ModifierKeys modifiers;
        // Empty when the button is released where it was pressed, with no drag event in between.
        std::optional<juce::Point<float>> dragTo;
        Strings expected;
        // Changes the adapter's answers for one row, for instance to refuse an insertion.
        std::function<void (RecordingAdapter&)> tweak = {};
    };
    // Holds both keys at once, to show which of them decides when a press could mean either
    // deleting or inserting.
    const auto altCommand = guitest::alt.withFlags (juce::ModifierKeys::commandModifier);
    // Points are logged as old sample, new sample and new value, segments as start, end and change
    // in value. In the first row x 70 is sample 700 and y 29 is (38 - 29) / 36 = 0.25. An
    // insertion takes the curve's value and not the mouse's: a press at (125, 36) lies 7 px below
    // the curve and still inserts 0.25. A release without movement commits too, with an unchanged
    // position or an offset of 0. After an insertion the same gesture goes on to drag the new
    // point, unless the insertion changed nothing.
    const Case cases[] = {
        {"point drag",
         Setup::three,
         {50, 20},
         guitest::left,
         juce::Point<float> (70, 29),
         {"movePoint a 500 700 0.25"}},
        {"point released where pressed", Setup::three, {50, 20}, guitest::left, {}, {"movePoint a 500 500 0.5"}},
        {"first point not left of itself",
         Setup::three,
         {50, 20},
         guitest::left,
         juce::Point<float> (20, 20),
         {"movePoint a 500 500 0.5"}},
        {"point not past the next one",
         Setup::three,
         {50, 20},
         guitest::left,
         juce::Point<float> (130, 20),
         {"movePoint a 500 1000 0.5"}},
        {"point held in the series",
         Setup::three,
         {100, 20},
         guitest::left,
         juce::Point<float> (120, -30),
         {"movePoint a 1000 1200 1"}},
        {"point free of the series (automation)",
         Setup::threeAutomation,
         {100, 20},
         guitest::left,
         juce::Point<float> (120, 60),
         {"movePoint a 1000 1200 0"}},
        {"segment up 18 px",
         Setup::three,
         {75, 20},
         guitest::left,
         juce::Point<float> (75, 2),
         {"moveSegment a 500 1000 0.5"}},
        {"segment released without moving", Setup::three, {75, 20}, guitest::left, {}, {"moveSegment a 500 1000 0"}},
        {"Alt deletes", Setup::three, {100, 20}, guitest::alt, {}, {"deletePoint a 1000"}},
        {"Alt wins over Command", Setup::three, {100, 20}, altCommand, {}, {"deletePoint a 1000"}},
        {"Alt off any point", Setup::three, {75, 20}, guitest::alt, {}, {}},
        {"Command on a point", Setup::three, {100, 20}, guitest::command, juce::Point<float> (120, 10), {}},
        {"Command inserts and drags",
         Setup::three,
         {125, 29},
         guitest::command,
         juce::Point<float> (130, 20),
         {"insertPoint a 1250 0.25", "movePoint a 1250 1300 0.5"}},
        {"Command 7 px off the curve",
         Setup::three,
         {125, 36},
         guitest::command,
         {},
         {"insertPoint a 1250 0.25", "movePoint a 1250 1250 0.25"}},
        {"inserted point kept to its segment (automation)",
         Setup::threeAutomation,
         {125, 29},
         guitest::command,
         juce::Point<float> (180, 29),
         {"insertPoint a 1250 0.25", "movePoint a 1250 1500 0.25"}},
        {"no insertion at a segment's end sample", Setup::three, {101, 14}, guitest::command, {}, {}},
        {"insertion refused",
         Setup::three,
         {125, 29},
         guitest::command,
         juce::Point<float> (130, 20),
         {},
         [] (RecordingAdapter& a) { a.allowInsert = false; }},
        {"insertion without effect: no drag",
         Setup::three,
         {125, 29},
         guitest::command,
         juce::Point<float> (130, 20),
         {"insertPoint a 1250 0.25"},
         [] (RecordingAdapter& a) { a.changes = false; }},
        {"deletion refused",
         Setup::three,
         {100, 20},
         guitest::alt,
         {},
         {},
         [] (RecordingAdapter& a) { a.allowDelete = false; }},
        {"right button", Setup::three, {50, 20}, guitest::right, juce::Point<float> (70, 29), {}},
        {"middle button",
         Setup::three,
         {50, 20},
         juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier),
         juce::Point<float> (70, 29),
         {}},
        {"away from the curve", Setup::three, {75, 35}, guitest::left, juce::Point<float> (75, 2), {}},
        {"open end closed (clip gain)", Setup::three, {175, 38}, guitest::left, juce::Point<float> (175, 20), {}},
        {"open end dragged (automation)",
         Setup::threeAutomation,
         {175, 38},
         guitest::left,
         juce::Point<float> (175, 20),
         {"moveSegment a 1500 - 0.5"}},
        {"no room: the segment moves",
         Setup::crowded,
         {103, 20},
         guitest::left,
         juce::Point<float> (103, 2),
         {"moveSegment a 1000 1030 0.5"}},
        {"no room, no segment: nothing",
         Setup::crowdedLockedSegments,
         {103, 20},
         guitest::left,
         juce::Point<float> (103, 2),
         {}},
        {"equal distance: the earlier point", Setup::twins, {55, 20}, guitest::left, {}, {"movePoint a 500 500 0.5"}},
        {"equal distance: the earlier series",
         Setup::twoSeries,
         {50, 20},
         guitest::left,
         {},
         {"movePoint a 500 500 0.5"}},
        {"the anchor is never grabbed",
         Setup::anchored,
         {0, 20},
         guitest::left,
         juce::Point<float> (0, 2),
         {"moveSegment a 0 500 0.5"}},
        {"the anchor is never deleted", Setup::anchored, {0, 20}, guitest::alt, {}, {}},
        {"no editable points: segments still move",
         Setup::notEditable,
         {50, 20},
         guitest::left,
         juce::Point<float> (50, 2),
         {"moveSegment a 500 1000 0.5"}},
        {"no editable points: nothing to delete", Setup::notEditable, {50, 20}, guitest::alt, {}, {}},
    };

    for (const auto& c : cases)
    {
        // The anchor is part of the automation policy, so the anchored rows need that policy as
        // well.
        const bool automation = c.setup == Setup::threeAutomation || c.setup == Setup::anchored;
        CurveEditorFixture f (automation ? automationPolicy() : clipGainPolicy());
        switch (c.setup)
        {
            case Setup::three:
            case Setup::threeAutomation:
                f.adapter.series = threePoints();
                break;
            case Setup::crowdedLockedSegments:
                // Set before falling through, as this setup differs from the crowded one in
                // nothing else.
                f.adapter.allowSegment = false;
                [[fallthrough]];
            case Setup::crowded:
                f.adapter.series = {makeSeries ("a", {{1000, 0.5f}, {1030, 0.5f}, {1060, 0.5f}})};
                break;
            case Setup::twins:
                f.adapter.series = {makeSeries ("a", {{500, 0.5f}, {600, 0.5f}})};
                break;
            case Setup::twoSeries:
                f.adapter.series = {makeSeries ("a", {{500, 0.5f}, {1000, 0.5f}}),
                                    makeSeries ("b", {{500, 0.5f}, {1000, 0.5f}})};
                break;
            case Setup::anchored:
                f.adapter.series = {makeSeries ("a", {{0, 0.5f}, {500, 0.5f}, {1000, 0.5f}})};
                break;
            case Setup::notEditable:
                f.adapter.series = {makeSeries ("a", {{500, 0.5f}, {1000, 0.5f}}, false)};
                break;
        }

        // Comes after the setup, so that a row has the last word on the adapter, and before the
        // press, which already asks it.
        if (c.tweak)
            c.tweak (f.adapter);

        f.press (c.press, c.modifiers);
        if (c.dragTo.has_value())
            f.drag (*c.dragTo);
        // Releases where the drag ended, or at the press if there was none.
        f.release (c.dragTo.value_or (c.press));
        // edits() holds the changes but not the questions: canMovePoint, for example, appears in
        // the full log and not here.
        EXPECT_EQ (f.adapter.edits(), c.expected) << c.name;
        EXPECT_FALSE (f.editor.hasActiveInteraction()) << c.name;
    }
}

// Reads the full log and not just the edits, because the order counts: the question must carry the
// same values as the commit that follows it.
TEST (CurveEditor, ReleaseAsksBeforeItCommits)
{
    struct Case
    {
        const char* name;
        juce::Point<float> press;
        juce::Point<float> release;
        bool allowed;
        Strings expectedFirstCalls;
    };
    // In the refused row the call after the question is isEditingEnabled and not movePoint, so the
    // refusal stops the commit.
    const Case cases[] = {
        {"point", {50, 20}, {50, 20}, true, {"canMovePoint a 500 500 0.5", "movePoint a 500 500 0.5"}},
        {"point refused", {50, 20}, {70, 29}, false, {"canMovePoint a 500 700 0.25", "isEditingEnabled"}},
        {"segment", {75, 20}, {75, 20}, true, {"canMoveSegment a 500 1000 0", "moveSegment a 500 1000 0"}},
    };
    for (const auto& c : cases)
    {
        CurveEditorFixture f;
        f.adapter.series = threePoints();
        f.press (c.press, guitest::left);
        ASSERT_TRUE (f.editor.hasActiveInteraction()) << c.name;
        // Rows with equal positions go straight from press to release, which still has to ask
        // first.
        if (c.press != c.release)
            f.drag (c.release);
        // Refusing now refuses the commit (and, from here on, grabbing).
        f.adapter.allowMove = c.allowed;
        // Drops the questions asked by the press and the drag, so that the first entries belong to
        // the release.
        f.adapter.log.clear();
        f.release (c.release);
        // The range below takes two entries, so a shorter log has to stop the test here.
        ASSERT_GE (f.adapter.log.size(), 2u) << c.name;
        EXPECT_EQ (Strings (f.adapter.log.begin(), f.adapter.log.begin() + 2), c.expectedFirstCalls) << c.name;
    }
}

// Follows a preview session from press to release, including the cases where it never starts or
// ends in a cancellation.
TEST (CurveEditor, PreviewHandleGestures)
{
    struct Case
    {
        const char* name;
        int64_t start, end;
        // The factor from pixels to value. The drag is 18 px up, so 1/36 gives 0.5, while 1.0e-8
        // gives 1.8e-7, which counts as no change and is cancelled at the release.
        float unitsPerPixel;
        // The adapter's answer to beginPreview. After false there is neither an update nor a
        // commit or cancel, as no session was opened.
        bool begins;
        Strings expected;
    };
    // An empty range or a factor of 0 never reaches beginPreview. The press still belongs to the
    // handle: the empty list shows that point B underneath wasn't dragged in its place.
    const Case cases[] = {
        {"commit", 500, 1000, 1.0f / 36.0f, true, {"beginPreview 500 1000", "updatePreview 0.5", "commitPreview"}},
        {"negligible offset cancels",
         500,
         1000,
         1.0e-8f,
         true,
         {"beginPreview 500 1000", "updatePreview " + curvetest::number (18.0f * 1.0e-8f), "cancelPreview"}},
        {"empty range: consumed, nothing starts", 500, 500, 1.0f / 36.0f, true, {}},
        {"no factor: consumed, nothing starts", 500, 1000, 0.0f, true, {}},
        {"session refused", 500, 1000, 1.0f / 36.0f, false, {"beginPreview 500 1000"}},
    };
    for (const auto& c : cases)
    {
        CurveEditorFixture f;
        f.adapter.series = threePoints();
        // Over point B: a press that did not belong to the handle would drag B.
        f.adapter.handle = juce::Rectangle<float> (90.0f, 18.0f, 20.0f, 3.0f);
        f.adapter.operation = CurveEditorAdapter::PreviewOperation {
            CurveEditorAdapter::PreviewOperation::Kind::RangeOffset, {"a"}, c.start, c.end};
        f.adapter.unitsPerPixel = c.unitsPerPixel;
        f.adapter.beginResult = c.begins;

        f.press ({100.0f, 20.0f}, guitest::left);
        f.drag ({100.0f, 2.0f});
        f.release ({100.0f, 2.0f});
        EXPECT_EQ (f.adapter.edits(), c.expected) << c.name;
        EXPECT_FALSE (f.editor.hasActiveInteraction()) << c.name;
    }
}

// Hit testing reaches 5 px from the curve and 10 px with Command, so 8 px needs the key and 11 px
// is too far even with it.
TEST (CurveEditor, HitTestTable)
{
    struct Case
    {
        const char* name;
        juce::Point<int> at;
        bool command;
        bool previewAllowed;
        bool expected;
    };
    const Case cases[] = {
        {"on a point", {50, 20}, false, true, true},
        {"on a segment", {75, 20}, false, true, true},
        {"8 px off a segment", {75, 28}, false, true, false},
        {"8 px off a segment with Command", {75, 28}, true, true, true},
        {"11 px off a segment with Command", {75, 31}, true, true, false},
        {"outside the series", {75, 45}, true, true, false},
        {"handle padding", {18, 6}, false, true, true},
        {"handle refused, over a point", {15, 10}, false, false, false},
    };
    for (const auto& c : cases)
    {
        CurveEditorFixture f;
        f.adapter.series = threePoints();
        // Covers y 8 to 11. The row at y 6 is above it and hits thanks to the padding around the
        // handle.
        f.adapter.handle = juce::Rectangle<float> (10.0f, 8.0f, 20.0f, 3.0f);
        f.adapter.operation = CurveEditorAdapter::PreviewOperation {{}, {"a"}, 500, 1000};
        f.adapter.allowPreview = c.previewAllowed;
        // Puts a point at x 15 and y 11, under the handle and 1 px from the tested position. The
        // result is still false: a refused handle covers the point and doesn't let the hit
        // through. Comparing with a std::string compares the text and not the pointers.
        if (c.name == std::string ("handle refused, over a point"))
            f.adapter.series = {makeSeries ("a", {{150, 0.75f}, {1000, 0.75f}})};
        EXPECT_EQ (f.editor.hitTest (c.at.x, c.at.y, f.mapper, c.command), c.expected) << c.name;
    }
}

// If the release never reaches the editor, the next move or exit with the button up has to end the
// gesture, or it would go on without a button held.
TEST (CurveEditor, ActiveGestureHitsEverywhereAndEndsWhenTheReleaseWasMissed)
{
    struct Case
    {
        const char* name;
        bool exit;       ///< mouseExit rather than mouseMove
        bool buttonHeld; ///< the real-time state at that event
        bool stillActive;
    };
    const Case cases[] = {
        {"move, button up", false, false, false},
        {"exit, button up", true, false, false},
        {"exit, button held", true, true, true},
    };
    for (const auto& c : cases)
    {
        CurveEditorFixture f;
        f.adapter.series = threePoints();
        f.press ({50.0f, 20.0f}, guitest::left);
        f.drag ({70.0f, 29.0f});
        // Nothing is drawn near (190, 2); the hit comes from the running gesture alone, which must
        // keep receiving events wherever the mouse goes.
        EXPECT_TRUE (f.editor.hitTest (190, 2, f.mapper, false)) << c.name;
        {
            // Neither mouseMove nor mouseExit is told about buttons, so the editor has to read the
            // real-time state. The third field is the held button, fixed here for this one event.
            const platform::ViewModifiers::ScopedCurrentOverride state ({false, false, c.buttonHeld});
            if (c.exit)
                f.editor.mouseExit();
            else
                f.editor.mouseMove ({250.0f, 29.0f}, false, f.mapper);
        }
        EXPECT_EQ (f.editor.hasActiveInteraction(), c.stillActive) << c.name;
        // Commits if the gesture survived, as when the mouse leaves with the button held, and does
        // nothing if it was already dropped.
        f.release ({70.0f, 29.0f});
        EXPECT_EQ (f.adapter.edits(), c.stillActive ? Strings {"movePoint a 500 700 0.25"} : Strings {}) << c.name;
    }
}

TEST (CurveEditor, CancelEndsAPreviewThroughTheAdapterAndADragSilently)
{
    CurveEditorFixture f;
    f.adapter.series = threePoints();
    f.adapter.handle = juce::Rectangle<float> (90.0f, 30.0f, 20.0f, 3.0f);
    f.adapter.operation = CurveEditorAdapter::PreviewOperation {{}, {"a"}, 500, 1000};

    // Inside the handle, whose y runs from 30 to 33, and 11 px below point B, so the press starts
    // a preview session.
    f.press ({100.0f, 31.0f}, guitest::left);
    f.drag ({100.0f, 13.0f});
    f.editor.cancelActiveInteraction();
    // The release after the cancellation must not add a commitPreview.
    f.release ({100.0f, 13.0f});
    EXPECT_EQ (f.adapter.edits(), (Strings {"beginPreview 500 1000", "updatePreview 0.5", "cancelPreview"}));

    f.adapter.log.clear();
    f.press ({50.0f, 20.0f}, guitest::left);
    f.drag ({70.0f, 29.0f});
    // A point drag lives in the editor until the release, so there is nothing for the adapter to
    // take back and no call is expected.
    f.editor.cancelActiveInteraction();
    f.release ({70.0f, 29.0f});
    EXPECT_TRUE (f.adapter.edits().empty());
    EXPECT_FALSE (f.editor.hasActiveInteraction());
}

//==============================================================================
TEST (CurveEditor, CommandHoverShowsTheInsertionAtTheInterpolatedValue)
{
    CurveEditorFixture f;
    f.adapter.series = threePoints();

    // 7 px below the middle of B (100, 20) - C (150, 38): within 5 + 5 px with Command.
    f.editor.mouseMove ({125.0f, 36.0f}, true, f.mapper);
    // The marker sits on the curve above the mouse: half way between y 20 and y 38 is y 29, where
    // a click would insert.
    EXPECT_TRUE (isColour (f.paint(), 125, 29, markerColour));
    EXPECT_EQ (f.lastCursor, juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // The key change brings no position, so the editor has to use the one from the last mouse
    // move.
    f.editor.modifierKeysChanged (false, f.mapper);
    const auto released = f.paint();
    EXPECT_FALSE (isColour (released, 125, 29, markerColour));
    // The curve runs through the same pixel, so its colour returns once the marker is gone.
    EXPECT_TRUE (isColour (released, 125, 29, curveColour));
    EXPECT_EQ (f.lastCursor, juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (CurveEditor, HoverFeedbackTable)
{
    struct Case
    {
        const char* name;
        juce::Point<float> at;
        // The pixel to read, which differs from the mouse position where something is shown: the
        // marker is drawn on the point at (50, 20) and not under the mouse at (52, 21).
        juce::Point<int> probe;
        juce::Colour expected;
        juce::MouseCursor::StandardCursorType cursor;
    };
    // The highlighted segment and the handle share one colour and one cursor. The last row lies 10
    // px below the segment, out of reach without Command.
    const Case cases[] = {
        {"point marker", {52, 21}, {50, 20}, markerColour, juce::MouseCursor::PointingHandCursor},
        {"segment highlight", {75, 21}, {75, 20}, handleColour, juce::MouseCursor::UpDownResizeCursor},
        {"handle", {160, 9}, {160, 8}, handleColour, juce::MouseCursor::UpDownResizeCursor},
        {"nothing", {75, 30}, {75, 30}, juce::Colours::black, juce::MouseCursor::NormalCursor},
    };
    for (const auto& c : cases)
    {
        CurveEditorFixture f;
        f.adapter.series = threePoints();
        f.adapter.handle = juce::Rectangle<float> (150.0f, 7.0f, 20.0f, 3.0f);
        f.editor.mouseMove (c.at, false, f.mapper);
        // No mouse position is passed to paint, so the feedback comes from the hover that
        // mouseMove stored.
        EXPECT_TRUE (isColour (f.paint(), c.probe.x, c.probe.y, c.expected)) << c.name;
        EXPECT_EQ (f.lastCursor, juce::MouseCursor (c.cursor)) << c.name;
    }
}

TEST (CurveEditor, HoverRepaintsOnlyWhenWhatItShowsChanges)
{
    CurveEditorFixture f;
    // All steps below run on this one fixture. Each starts from the state the previous one left,
    // so their order matters.
    f.adapter.series = threePoints();
    struct Step
    {
        const char* name;
        std::function<void (CurveEditorFixture&)> run;
        // The repaints this step alone may request, not a running total.
        int repaints;
    };
    // The position (125, 36) is 7 px off the curve, so the candidate appears with Command and goes
    // without it. The exit also forgets the position, which is why pressing Command afterwards has
    // no place to show a candidate and requests no repaint.
    const Step steps[] = {
        {"move",
         [] (CurveEditorFixture& e) {
             e.editor.mouseMove ({125, 36}, false, e.mapper);
         },
         1},
        {"same place",
         [] (CurveEditorFixture& e) {
             e.editor.mouseMove ({125, 36}, false, e.mapper);
         },
         0},
        {"Command shows the candidate", [] (CurveEditorFixture& e) { e.editor.modifierKeysChanged (true, e.mapper); },
         1},
        {"Command again", [] (CurveEditorFixture& e) { e.editor.modifierKeysChanged (true, e.mapper); }, 0},
        {"Command released", [] (CurveEditorFixture& e) { e.editor.modifierKeysChanged (false, e.mapper); }, 1},
        {"another place",
         [] (CurveEditorFixture& e) {
             e.editor.mouseMove ({126, 36}, false, e.mapper);
         },
         1},
        {"exit clears the hover", [] (CurveEditorFixture& e) { e.editor.mouseExit(); }, 1},
        {"exit again", [] (CurveEditorFixture& e) { e.editor.mouseExit(); }, 0},
        {"no position: Command shows nothing",
         [] (CurveEditorFixture& e) { e.editor.modifierKeysChanged (true, e.mapper); }, 0},
        {"enter", [] (CurveEditorFixture& e) { e.editor.mouseEnter(); }, 1},
    };
    for (const auto& step : steps)
    {
        // The counter runs on through all the steps, so the difference is what belongs to this
        // one.
        const int before = f.repaints;
        step.run (f);
        EXPECT_EQ (f.repaints - before, step.repaints) << step.name;
    }
    EXPECT_EQ (f.lastCursor, juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (CurveEditor, DragPreviewMovesTheAnchorWithThePointAfterIt)
{
    // This policy makes the point at sample 0 the anchor. It can't be grabbed itself, but it
    // follows when the point after it changes its value.
    CurveEditorFixture f (automationPolicy());
    f.adapter.series = {makeSeries ("a", {{0, 0.5f}, {500, 0.5f}, {1000, 0.5f}})};

    // Hovering the anchor finds the segment that starts there, not the point.
    f.editor.mouseMove ({1.0f, 20.0f}, false, f.mapper);
    EXPECT_EQ (f.lastCursor, juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    // Point at 500 to value 0.75 (y 11): the curve now starts at y 11 at the left edge.
    f.press ({50.0f, 20.0f}, guitest::left);
    f.drag ({50.0f, 11.0f});
    // Painted in the middle of the drag, before any commit, so the adapter's series still has its
    // old values.
    const auto pointDrag = f.paint();
    EXPECT_TRUE (isColour (pointDrag, 2, 11, curveColour));
    // If the anchor had stayed at y 20, the line up to (50, 11) would still be close to y 20 at x
    // 2. This check tells a moved anchor from a slanted line.
    EXPECT_FALSE (isColour (pointDrag, 2, 20, curveColour));
    EXPECT_TRUE (isColour (pointDrag, 50, 11, markerColour));
    // Ends the first drag without a commit, so that the second one starts from the original curve.
    f.editor.cancelActiveInteraction();

    // The same for a segment that starts at 500.
    f.press ({75.0f, 20.0f}, guitest::left);
    // 9 px up is +0.25 for both ends of the segment, so the point at 500 reaches 0.75 once more
    // and takes the anchor with it.
    f.drag ({75.0f, 11.0f});
    const auto segmentDrag = f.paint();
    EXPECT_TRUE (isColour (segmentDrag, 2, 11, curveColour));
    EXPECT_FALSE (isColour (segmentDrag, 2, 20, curveColour));
}

TEST (CurveEditor, PreviewPointsAreDrawnInsteadOfTheSeries)
{
    CurveEditorFixture f;
    f.adapter.series = threePoints();
    // Both preview points have value 1, so they draw at y 2, far from the series' own line at y
    // 20.
    f.adapter.previewPoints = std::vector<Point> {{500, 1.0f}, {1000, 1.0f}};
    const auto image = f.paint();
    EXPECT_TRUE (isColour (image, 75, 2, curveColour));
    // The preview replaces the series' curve and isn't drawn on top of it, so the old line must be
    // gone.
    EXPECT_FALSE (isColour (image, 75, 20, curveColour));
}
} // namespace curveeditortest
