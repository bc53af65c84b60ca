#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The paint probe every instrumented paint runs inside. The hot-spot tracker that would
// collect the painted areas is not part of the program yet, so the probe records nothing
// whatever DEBUG_HOTSPOT_PAINT says; its call sites are already in place. Message thread.

namespace debug::hotspotPaint
{
/** DEBUG_HOTSPOT_PAINT (paint areas and the "Hotspot Paint" window),
    DEBUG_HOTSPOT_PAINT_TIME (paint times) and DEBUG_HOTSPOT_PAINT_FLUSH_LOG (flush lines),
    each read once per process. Any thread. */
bool isAreaEnabled();
bool isTimeEnabled();
bool isFlushLogEnabled();

/** Created at the top of a paint, destroyed at its end. Inert; never fails. */
class ScopedRecord
{
public:
    ScopedRecord (const juce::String& tag, const juce::Component& component, const juce::Graphics& g,
                  const char* file, int line, const char* function) noexcept
    {
        juce::ignoreUnused (tag, component, g, file, line, function);
    }

    /** For a literal tag: builds no string. */
    ScopedRecord (const char* tag, const juce::Component& component, const juce::Graphics& g, const char* file,
                  int line, const char* function) noexcept
    {
        juce::ignoreUnused (tag, component, g, file, line, function);
    }

    ScopedRecord (const ScopedRecord&) = delete;
    ScopedRecord& operator= (const ScopedRecord&) = delete;
};
} // namespace debug::hotspotPaint
