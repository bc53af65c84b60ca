#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>
#include <vector>

/** Counts paints per 16 x 16 px cell of the main window and times paints per component,
    between two flushes. Fed by debug::hotspotPaint::ScopedRecord; flushed every two seconds
    into the "Hotspot Paint" window or the log.

    Message thread only: paints, records, flushes and their timers all run there, so the
    tracker takes no lock. */
class DebugHotspotPaintTracker
{
public:
    /** Cell coordinates: a pixel coordinate divided by 16, rounded toward zero. */
    struct CellKey
    {
        int x = 0;
        int y = 0;

        /** Row by row, so that an area's cells are visited in map order. */
        bool operator<(const CellKey& other) const noexcept { return y != other.y ? y < other.y : x < other.x; }
        bool operator== (const CellKey&) const = default;
    };

    /** One cell: its pixel rectangle, how often it was painted, and the first paint that
        covered it since the last flush. */
    struct LoggedEntry
    {
        juce::Rectangle<int> bounds;
        int count = 0;
        juce::String component;
        juce::String file;
        int line = 0;
        juce::String function;
    };

    /** Paint times of one component. */
    struct ComponentTimingEntry
    {
        juce::String component;
        int count = 0;
        double totalSeconds = 0.0;
        double maxSeconds = 0.0;
    };

    /** What a flush hands over: cells by count and timings by total time, highest first. */
    struct Snapshot
    {
        std::vector<LoggedEntry> cells;
        std::vector<ComponentTimingEntry> timings;
    };

    /** The process's tracker, created at first use. */
    static DebugHotspotPaintTracker& get();

    /** Counts every cell the area covers (an area less than 1 px wide or high counts none)
        and, with paintSeconds, adds the time to the component's timing. */
    void recordPaint (const juce::Rectangle<int>& area, const juce::String& component, const char* file, int line,
                      const char* function, std::optional<double> paintSeconds);

    /** The cells the area covers, row by row from the top, left to right. */
    static std::vector<CellKey> collectCoveredCells (const juce::Rectangle<int>& area);

    /** (x * 16, y * 16, 16, 16). */
    static juce::Rectangle<int> getCellBounds (const CellKey& key) noexcept;

    /** The counts since the last flush, sorted; writes the flush lines when
        DEBUG_HOTSPOT_PAINT_FLUSH_LOG is on; then starts a new period. */
    Snapshot flush();

    /** As flush, writing the lines only when writeLog says so. */
    Snapshot flush (bool writeLog);

    static constexpr int cellSize = 16;

    //==============================================================================
    /** While one lives, paint records are dropped: the hot-spot window's own picture of the
        main window paints it, and those paints are not the user interface's. */
    class ScopedCaptureGuard
    {
    public:
        ScopedCaptureGuard() noexcept { ++capturing(); }
        ~ScopedCaptureGuard() { --capturing(); }
        ScopedCaptureGuard (const ScopedCaptureGuard&) = delete;
        ScopedCaptureGuard& operator= (const ScopedCaptureGuard&) = delete;
    };

    /** True while a ScopedCaptureGuard lives. */
    static bool isCapturing() noexcept { return capturing() > 0; }

    DebugHotspotPaintTracker() = default;

private:
    //==============================================================================
    static int& capturing() noexcept
    {
        static int depth = 0;
        return depth;
    }

    std::map<CellKey, LoggedEntry> cells;
    std::map<juce::String, ComponentTimingEntry> timings;

    JUCE_DECLARE_NON_COPYABLE (DebugHotspotPaintTracker)
};

//==============================================================================
// Implementation details, shared with the tests.
namespace hotspotPaintDetail
{
/** The flush lines of a snapshot: timing lines, then cell lines, in the snapshot's order. */
juce::StringArray formatFlushLines (const DebugHotspotPaintTracker::Snapshot& snapshot);
} // namespace hotspotPaintDetail
