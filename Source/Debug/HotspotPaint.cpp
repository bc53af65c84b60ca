/*
 * Measures one paint and passes the result to the tracker. begin stores what end needs and sets
 * active; when it returns early during a capture, active stays false and the destructor skips end,
 * so nothing is recorded.
 */
#include "Debug/HotspotPaint.h"

#include "Debug/DebugHotspotPaintTracker.h"
#include "Debug/DebugSwitches.h"

namespace debug::hotspotPaint
{
namespace detail
{
    bool readAreaSwitch()
    {
        return isEnabledFromEnv ("DEBUG_HOTSPOT_PAINT");
    }
    bool readTimeSwitch()
    {
        return isEnabledFromEnv ("DEBUG_HOTSPOT_PAINT_TIME");
    }
    bool readFlushLogSwitch()
    {
        return isEnabledFromEnv ("DEBUG_HOTSPOT_PAINT_FLUSH_LOG");
    }
} // namespace detail

bool isFlushLogEnabled()
{
    static const bool enabled = detail::readFlushLogSwitch();
    return enabled;
}

void ScopedRecord::begin (const juce::String* tagString, const char* tagLiteral, const juce::Component& component,
                          const juce::Graphics& g, const char* fileName, int lineNumber,
                          const char* functionName) noexcept
{
    if (DebugHotspotPaintTracker::isCapturing())
        return;

    active = true;
    // The constructors pass exactly one of the two tags and null for the other.
    name = tagString != nullptr ? *tagString : juce::String (tagLiteral);
    file = fileName;
    line = lineNumber;
    function = functionName;
    timeEnabled = isTimeEnabled();
    if (timeEnabled)
        startSeconds = juce::Time::getMillisecondCounterHiRes() / 1000.0;

    // Converting the clip puts all components of a window on one cell grid. For an untransformed
    // component at (100, 50) in its window, the clip (0, 0, 20, 20) becomes (100, 50, 20, 20).
    if (isAreaEnabled())
        if (auto* topLevel = component.getTopLevelComponent())
            area = topLevel->getLocalArea (&component, g.getClipBounds());
}

void ScopedRecord::end() noexcept
{
    std::optional<double> seconds;
    // The clock is read before recordPaint runs, so the tracker's own work is not part of the
    // time.
    if (timeEnabled)
        seconds = juce::Time::getMillisecondCounterHiRes() / 1000.0 - startSeconds;
    DebugHotspotPaintTracker::get().recordPaint (area, name, file, line, function, seconds);
}
} // namespace debug::hotspotPaint
