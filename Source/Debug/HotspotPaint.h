#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The paint probe every instrumented paint runs inside: it reports the painted area and,
// optionally, the paint's time to DebugHotspotPaintTracker. With the switches off it costs
// two cached flag tests. Message thread.

namespace debug::hotspotPaint
{
namespace detail
{
    bool readAreaSwitch();
    bool readTimeSwitch();
    bool readFlushLogSwitch();
} // namespace detail

/** DEBUG_HOTSPOT_PAINT (paint areas and the "Hotspot Paint" window),
    DEBUG_HOTSPOT_PAINT_TIME (paint times) and DEBUG_HOTSPOT_PAINT_FLUSH_LOG (flush lines),
    each read once per process. Any thread. */
inline bool isAreaEnabled()
{
    static const bool enabled = detail::readAreaSwitch();
    return enabled;
}
inline bool isTimeEnabled()
{
    static const bool enabled = detail::readTimeSwitch();
    return enabled;
}
bool isFlushLogEnabled();

/** Created at the top of a paint, destroyed at its end. With DEBUG_HOTSPOT_PAINT it keeps
    the paint's clip bounds in the coordinates of the component's top-level component; with
    DEBUG_HOTSPOT_PAINT_TIME the time the paint took; at its end it hands both to
    DebugHotspotPaintTracker::recordPaint. Inert otherwise, and while the hot-spot window
    takes its own picture of the main window. Never fails. */
class ScopedRecord
{
public:
    ScopedRecord (const juce::String& tag, const juce::Component& component, const juce::Graphics& g, const char* file,
                  int line, const char* function) noexcept
    {
        if (isAreaEnabled() || isTimeEnabled())
            begin (&tag, nullptr, component, g, file, line, function);
    }

    /** For a literal tag: builds no string while the switches are off. */
    ScopedRecord (const char* tag, const juce::Component& component, const juce::Graphics& g, const char* file,
                  int line, const char* function) noexcept
    {
        if (isAreaEnabled() || isTimeEnabled())
            begin (nullptr, tag, component, g, file, line, function);
    }

    ~ScopedRecord()
    {
        if (active)
            end();
    }

    ScopedRecord (const ScopedRecord&) = delete;
    ScopedRecord& operator= (const ScopedRecord&) = delete;

private:
    void begin (const juce::String* tagString, const char* tagLiteral, const juce::Component& component,
                const juce::Graphics& g, const char* file, int line, const char* function) noexcept;
    void end() noexcept;

    bool active = false;
    bool timeEnabled = false;
    juce::String name;
    juce::Rectangle<int> area;
    const char* file = nullptr;
    int line = 0;
    const char* function = nullptr;
    double startSeconds = 0.0;
};
} // namespace debug::hotspotPaint
