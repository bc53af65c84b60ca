/*
 * Collects paints in two maps, one counting by cell and one timing by component name, until a
 * flush turns both into sorted lists. recordPaint feeds the maps independently: an empty area adds
 * no cell, and an absent time adds no timing. flush moves the entries out, writes them to the log
 * through formatFlushLines if asked, and clears the maps, so the next paint starts a new period.
 * The maps' order serves both sides: it makes neighbouring insertions cheap while recording and
 * decides ties when sorting.
 */
#include "Debug/DebugHotspotPaintTracker.h"

#include "Debug/HotspotPaint.h"

#include <algorithm>

namespace
{
/** Division rounding toward zero, as the cell coordinates are defined. */
int cellIndex (int pixel) noexcept
{
    return pixel / DebugHotspotPaintTracker::cellSize;
}
} // namespace

DebugHotspotPaintTracker& DebugHotspotPaintTracker::get()
{
    static DebugHotspotPaintTracker tracker;
    return tracker;
}

juce::Rectangle<int> DebugHotspotPaintTracker::getCellBounds (const CellKey& key) noexcept
{
    return {key.x * cellSize, key.y * cellSize, cellSize, cellSize};
}

std::vector<DebugHotspotPaintTracker::CellKey>
DebugHotspotPaintTracker::collectCoveredCells (const juce::Rectangle<int>& area)
{
    std::vector<CellKey> keys;
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return keys;

    // The right and bottom edges are exclusive, so the last cell comes from the last pixel inside.
    // With x = 10 and width 22 the right edge is 32, and pixel 31 gives cell 1; dividing 32 itself
    // would add cell 2, which the area does not touch.
    const int firstX = cellIndex (area.getX()), lastX = cellIndex (area.getRight() - 1);
    const int firstY = cellIndex (area.getY()), lastY = cellIndex (area.getBottom() - 1);
    // Both factors are widened first, so that the product is formed in size_t and not in int.
    keys.reserve ((size_t) (lastX - firstX + 1) * (size_t) (lastY - firstY + 1));
    for (int y = firstY; y <= lastY; ++y)
        for (int x = firstX; x <= lastX; ++x)
            keys.push_back ({x, y});
    return keys;
}

void DebugHotspotPaintTracker::recordPaint (const juce::Rectangle<int>& area, const juce::String& component,
                                            const char* file, int line, const char* function,
                                            std::optional<double> paintSeconds)
{
    // An empty area skips the cells but not the timing further down; that is the case when paint
    // times are switched on without paint areas.
    if (area.getWidth() >= 1 && area.getHeight() >= 1)
    {
        // The call site's texts are made once per paint, not once per new cell.
        std::optional<juce::String> fileText, functionText;

        const int firstX = cellIndex (area.getX()), lastX = cellIndex (area.getRight() - 1);
        const int firstY = cellIndex (area.getY()), lastY = cellIndex (area.getBottom() - 1);
        auto hint = cells.lower_bound ({firstX, firstY});
        for (int y = firstY; y <= lastY; ++y)
        {
            for (int x = firstX; x <= lastX; ++x)
            {
                // Keys come in map order: the hint is the place after the previous key,
                // except at the start of a row, where cells outside the area may lie between.
                const CellKey key {x, y};
                // If cell (5, 0) exists and the area covers columns 1 to 2 of rows 0 and 1, the
                // hint after (2, 0) is (5, 0), which sorts before (1, 1). A new search then finds
                // the place where insertion is cheap again.
                if (hint != cells.end() && hint->first < key)
                    hint = cells.lower_bound (key);
                if (hint == cells.end() || ! (hint->first == key))
                    hint = cells.emplace_hint (hint, key, LoggedEntry {});

                auto& entry = hint->second;
                // Zero marks an entry inserted just now, since each visit ends by raising the
                // count. The first paint leaves its description; later ones only count.
                if (entry.count == 0)
                {
                    if (! fileText)
                    {
                        fileText = juce::String (file);
                        functionText = juce::String (function);
                    }
                    entry.bounds = getCellBounds (key);
                    entry.component = component;
                    entry.file = *fileText;
                    entry.line = line;
                    entry.function = *functionText;
                }
                ++entry.count;
                ++hint;
            }
        }
    }

    if (paintSeconds.has_value())
    {
        // A new component gets a zeroed timing here. Its name is stored in the value as well,
        // because flush hands over the values without their keys.
        auto& timing = timings[component];
        if (timing.count == 0)
            timing.component = component;
        ++timing.count;
        timing.totalSeconds += *paintSeconds;
        timing.maxSeconds = std::max (timing.maxSeconds, *paintSeconds);
    }
}

DebugHotspotPaintTracker::Snapshot DebugHotspotPaintTracker::flush()
{
    return flush (debug::hotspotPaint::isFlushLogEnabled());
}

DebugHotspotPaintTracker::Snapshot DebugHotspotPaintTracker::flush (bool writeLog)
{
    Snapshot snapshot;
    snapshot.cells.reserve (cells.size());
    for (auto& [key, entry] : cells)
        snapshot.cells.push_back (std::move (entry));
    // Stable: equal counts stay row by row, so a flush reads the same every time.
    std::stable_sort (snapshot.cells.begin(), snapshot.cells.end(),
                      [] (const LoggedEntry& a, const LoggedEntry& b) { return a.count > b.count; });

    snapshot.timings.reserve (timings.size());
    for (auto& [name, timing] : timings)
        snapshot.timings.push_back (std::move (timing));
    // Components with equal totals stay in the map's name order.
    std::stable_sort (snapshot.timings.begin(), snapshot.timings.end(),
                      [] (const ComponentTimingEntry& a, const ComponentTimingEntry& b)
                      { return a.totalSeconds > b.totalSeconds; });

    if (writeLog)
        for (const auto& line : hotspotPaintDetail::formatFlushLines (snapshot))
            juce::Logger::writeToLog (line);

    // Moving an entry leaves its integer count as it was. Without the clear, the next paint would
    // continue the old count and, finding it above zero, would not fill in the moved-out texts
    // again.
    cells.clear();
    timings.clear();
    return snapshot;
}

namespace hotspotPaintDetail
{
juce::StringArray formatFlushLines (const DebugHotspotPaintTracker::Snapshot& snapshot)
{
    juce::StringArray lines;
    for (const auto& t : snapshot.timings)
    {
        // Four paints totalling 0.01 s print totalMs=10.000 and avgMs=2.500. Recorded timings have
        // a count of at least 1; the test keeps a snapshot built otherwise from dividing by zero.
        const double averageMs = t.count < 1 ? 0.0 : t.totalSeconds * 1000.0 / t.count;
        lines.add ("[HotspotPaintTime] component=" + t.component + " count=" + juce::String (t.count) +
                   " totalMs=" + juce::String (t.totalSeconds * 1000.0, 3) + " avgMs=" + juce::String (averageMs, 3) +
                   " maxMs=" + juce::String (t.maxSeconds * 1000.0, 3));
    }
    for (const auto& c : snapshot.cells)
    {
        const auto& b = c.bounds;
        lines.add ("[HotspotPaint] component=" + c.component + " count=" + juce::String (c.count) + " bounds=(" +
                   juce::String (b.getX()) + "," + juce::String (b.getY()) + "," + juce::String (b.getWidth()) + "," +
                   juce::String (b.getHeight()) + ") file=" + c.file + " line=" + juce::String (c.line) +
                   " function=" + c.function);
    }
    return lines;
}
} // namespace hotspotPaintDetail
