/*
 * Covers the tool that shows which parts of the window are painted most often and which components
 * take longest. Paint calls reach the tracker through recordPaint(), by hand or from the probe
 * macro in a component's paint(). It divides the area into cells of 16 by 16 pixels, counts paints
 * for each cell and sums times for each component. flush() returns what has gathered, logs it if
 * asked and starts again from empty. The process-wide tracker is shared by the tests, so they use
 * their own instance where they can.
 */
#include "DebugTestSupport.h"

#include "Debug/DebugHotspotPaintTracker.h"
#include "Debug/HotspotPaint.h"
#include "Debug/PaintProbe.h"

#include <gtest/gtest.h>

namespace
{
using Tracker = DebugHotspotPaintTracker;
using Key = Tracker::CellKey;

// Turns the keys into std::pair, which brings the comparison and the printing that GoogleTest
// needs for a readable failure.
std::vector<std::pair<int, int>> keysOf (const std::vector<Key>& keys)
{
    std::vector<std::pair<int, int>> result;
    for (const auto& k : keys)
        result.emplace_back (k.x, k.y);
    return result;
}
} // namespace

TEST (DebugHotspotPaintTracker, CoveredCells)
{
    struct Case
    {
        juce::Rectangle<int> area;
        std::vector<std::pair<int, int>> cells;
    };
    // The right and bottom edges are exclusive: a width of 16 from 0 stays in cell 0, while a
    // width of 17 reaches pixel 16 and so cell 1. Pixels -20 to -17 divide to -1.
    const Case cases[] = {
        {{0, 0, 17, 1}, {{0, 0}, {1, 0}}},
        {{0, 0, 16, 16}, {{0, 0}}},
        {{15, 15, 2, 2}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {{0, 0, 0, 10}, {}},
        {{0, 0, 10, 0}, {}},
        // Toward zero: -1 / 16 is cell 0, as is 15.
        {{-1, 0, 2, 1}, {{0, 0}}},
        {{-20, 0, 4, 1}, {{-1, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (keysOf (Tracker::collectCoveredCells (c.area)), c.cells) << c.area.toString();

    // The way back from key to pixels: 2 * 16 = 32 and 3 * 16 = 48.
    EXPECT_EQ (Tracker::getCellBounds ({2, 3}), juce::Rectangle<int> (32, 48, 16, 16));
}

TEST (DebugHotspotPaintTracker, CountsCellsKeepsTheFirstPainterAndTimesComponents)
{
    Tracker tracker;
    // No duration is passed, so this paint counts for its cells but leaves no timing entry for
    // TrackHeader.
    tracker.recordPaint ({0, 0, 17, 1}, "TrackHeader", "TrackHeader.cpp", 10, "paint", std::nullopt);
    tracker.recordPaint ({16, 0, 16, 16}, "TrackHeaderPanel", "TrackHeaderPanel.cpp", 20, "paint", 0.003);
    // A width-0 clip is timed but counts no cell.
    tracker.recordPaint ({100, 100, 0, 16}, "TrackHeaderPanel", "TrackHeaderPanel.cpp", 20, "paint", 0.001);

    // false keeps the flush from logging; the snapshot comes back either way.
    const auto snapshot = tracker.flush (false);
    ASSERT_EQ (snapshot.cells.size(), 2u);
    // Cell (1, 0): painted twice, first by TrackHeader, which keeps it.
    EXPECT_EQ (snapshot.cells[0].bounds, juce::Rectangle<int> (16, 0, 16, 16));
    // Both paints cover cell (1, 0), only the first covers (0, 0). The cell with the higher count
    // comes first.
    EXPECT_EQ (snapshot.cells[0].count, 2);
    EXPECT_EQ (snapshot.cells[0].component, "TrackHeader");
    EXPECT_EQ (snapshot.cells[0].file, "TrackHeader.cpp");
    EXPECT_EQ (snapshot.cells[0].line, 10);
    EXPECT_EQ (snapshot.cells[1].bounds, juce::Rectangle<int> (0, 0, 16, 16));
    EXPECT_EQ (snapshot.cells[1].count, 1);

    ASSERT_EQ (snapshot.timings.size(), 1u);
    EXPECT_EQ (snapshot.timings[0].component, "TrackHeaderPanel");
    // The empty clip counts here: two calls, 0.003 + 0.001 seconds in total, with 0.003 as the
    // longest.
    EXPECT_EQ (snapshot.timings[0].count, 2);
    EXPECT_DOUBLE_EQ (snapshot.timings[0].totalSeconds, 0.004);
    EXPECT_DOUBLE_EQ (snapshot.timings[0].maxSeconds, 0.003);

    // A flush starts a new period: the next painter owns the cell.
    EXPECT_TRUE (tracker.flush (false).cells.empty());
    tracker.recordPaint ({16, 0, 1, 1}, "TrackHeaderPanel", "TrackHeaderPanel.cpp", 20, "paint", std::nullopt);
    EXPECT_EQ (tracker.flush (false).cells.at (0).component, "TrackHeaderPanel");
}

TEST (DebugHotspotPaintTracker, FlushLinesAndOrder)
{
    Tracker tracker;
    // Ruler is recorded first but listed second in both groups, since Lane has the higher count
    // and the longer time.
    tracker.recordPaint ({0, 0, 1, 1}, "Ruler", "Ruler.cpp", 5, "paint", 0.0005);
    tracker.recordPaint ({32, 16, 1, 1}, "Lane", "Lane.cpp", 7, "paint", 0.001);
    tracker.recordPaint ({32, 16, 1, 1}, "Lane", "Lane.cpp", 7, "paint", 0.003);

    debugtest::CapturedLog log;
    const auto snapshot = tracker.flush (true);
    // The log must match the formatter's output for the same snapshot; the literal lines below
    // then fix the format itself. Seconds are printed as milliseconds: 0.001 + 0.003 gives a total
    // of 4.000 and an average of 2.000.
    EXPECT_EQ (log.lines, hotspotPaintDetail::formatFlushLines (snapshot));
    EXPECT_EQ (log.lines, juce::StringArray ({
                              "[HotspotPaintTime] component=Lane count=2 totalMs=4.000 avgMs=2.000 maxMs=3.000",
                              "[HotspotPaintTime] component=Ruler count=1 totalMs=0.500 avgMs=0.500 maxMs=0.500",
                              "[HotspotPaint] component=Lane count=2 bounds=(32,16,16,16) file=Lane.cpp line=7 "
                              "function=paint",
                              "[HotspotPaint] component=Ruler count=1 bounds=(0,0,16,16) file=Ruler.cpp line=5 "
                              "function=paint",
                          }));

    // Without the switch the process-wide flush writes nothing.
    log.lines.clear();
    // The switch depends on how the process was started, so the check is left out where flush
    // logging is on.
    if (! debug::hotspotPaint::isFlushLogEnabled())
    {
        Tracker::get().recordPaint ({0, 0, 1, 1}, "Ruler", "Ruler.cpp", 5, "paint", 0.001);
        Tracker::get().flush();
        EXPECT_TRUE (log.lines.isEmpty());
    }
}

//==============================================================================
namespace
{
// The macro is expanded here, so the file it records is this test's own, which the test checks by
// name.
struct ProbedChild : juce::Component
{
    void paint (juce::Graphics& g) override { BRINDLEMOOR_PAINT_PROBE ("ProbedChild", *this, g); }
};
} // namespace

// The probe's "on" behaviour runs in a process started with DEBUG_HOTSPOT_PAINT and
// DEBUG_HOTSPOT_PAINT_TIME (Tests/CMakeLists.txt); in the default process it records nothing.
TEST (HotspotPaintProbe, RecordsTheClipInTopLevelCoordinatesUnlessCapturing)
{
    juce::Component top;
    juce::Component middle;
    ProbedChild child;
    top.setBounds (0, 0, 200, 100);
    middle.setBounds (6, 4, 100, 80);
    child.setBounds (4, 16, 40, 20); // at (10, 20) in the top-level component
    top.addAndMakeVisible (middle);
    middle.addAndMakeVisible (child);

    // Earlier tests in the same process may have painted into the shared tracker; this discards
    // what they left.
    auto& tracker = Tracker::get();
    tracker.flush (false);

    // As large as the child, so the clip is the child's whole area. Calling paint() directly needs
    // no window on screen.
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (image);
        child.paint (g);
    }
    const auto snapshot = tracker.flush (false);

    // With both switches off the probe must leave no trace, and the expectations further down
    // would not hold.
    if (! debug::hotspotPaint::isAreaEnabled() && ! debug::hotspotPaint::isTimeEnabled())
    {
        EXPECT_TRUE (snapshot.cells.empty());
        EXPECT_TRUE (snapshot.timings.empty());
        return;
    }

    // (10, 20, 40, 20) covers cells x 0..3, y 1..2.
    EXPECT_EQ (snapshot.cells.size(), debug::hotspotPaint::isAreaEnabled() ? 8u : 0u);
    // Pixels 10 to 49 across fall into four columns and 20 to 39 down into two rows, eight cells
    // in all. Each must touch the child's area in top-level coordinates, which local ones starting
    // at (0, 0) would not give.
    for (const auto& cell : snapshot.cells)
    {
        EXPECT_EQ (cell.component, "ProbedChild");
        EXPECT_TRUE (cell.bounds.intersects (juce::Rectangle<int> (10, 20, 40, 20))) << cell.bounds.toString();
        EXPECT_TRUE (cell.file.endsWith ("DebugHotspotPaintTrackerTest.cpp"));
    }
    // Areas and times have separate switches, so a process may record one without the other.
    ASSERT_EQ (snapshot.timings.size(), debug::hotspotPaint::isTimeEnabled() ? 1u : 0u);

    // The hot-spot window's own picture of the main window is not counted.
    {
        // Holds for this block only; the same paint that was recorded above must now add neither a
        // cell nor a time.
        const Tracker::ScopedCaptureGuard guard;
        juce::Graphics g (image);
        child.paint (g);
    }
    const auto whileCapturing = tracker.flush (false);
    EXPECT_TRUE (whileCapturing.cells.empty());
    EXPECT_TRUE (whileCapturing.timings.empty());
}
