#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Paint and repaint logs for developers, switched on by DEBUG_PAINT, DEBUG_REPAINT and
// DEBUG_PAINT_STACK (each read once per process, at its first use). With the switches off
// a call tests one cached flag and returns. Message thread (the logger itself is any thread).

namespace debug
{
/** DEBUG_PAINT, DEBUG_REPAINT and DEBUG_PAINT_STACK, read once per process. */
bool isPaintLogEnabled();
bool isRepaintLogEnabled();
bool isPaintStackEnabled();

/** Up to 32 frames of the calling stack as symbol lines, the logger's own two frames
    skipped; "<empty stack backtrace>" or "<failed to resolve stack backtrace>" when
    nothing can be had. */
juce::String getStackBacktraceText();

namespace paint
{
/** Writes "[Paint] <name> t=... componentBounds=(...) clipBounds=(...) file=... line=...
    function=..." when DEBUG_PAINT is on (a backtrace too with DEBUG_PAINT_STACK). Called at
    the start of a paint with the component's class name. */
void log (const juce::String& name, const juce::Component& component, const juce::Graphics& g,
          const char* file, int line, const char* function);

/** The same for a literal name: builds no string (allocates nothing) while the switch is off. */
inline void log (const char* name, const juce::Component& component, const juce::Graphics& g, const char* file,
                 int line, const char* function)
{
    if (isPaintLogEnabled())
        log (juce::String (name), component, g, file, line, function);
}
} // namespace paint

namespace repaint
{
/** Writes "[Repaint] <name> ... repaintBounds=(...)" when DEBUG_REPAINT is on. Called just
    before a repaint is requested, with the area repainted (local bounds for a full one). */
void log (const juce::String& name, const juce::Component& component, const juce::Rectangle<int>& area,
          const char* file, int line, const char* function);

/** The same for a literal name: builds no string (allocates nothing) while the switch is off. */
inline void log (const char* name, const juce::Component& component, const juce::Rectangle<int>& area,
                 const char* file, int line, const char* function)
{
    if (isRepaintLogEnabled())
        log (juce::String (name), component, area, file, line, function);
}

/** Writes "[Repaint] " + text when DEBUG_REPAINT is on. */
void write (const juce::String& text);
} // namespace repaint

//==============================================================================
// Implementation details, shared with the tests.
namespace paintLogDetail
{
/** One log line: prefix, name, time, component bounds, the second bounds under its label,
    call site. */
juce::String formatLine (const juce::String& prefix, const juce::String& name, double seconds,
                         juce::Rectangle<int> componentBounds, const juce::String& secondLabel,
                         juce::Rectangle<int> secondBounds, const char* file, int line, const char* function);
} // namespace paintLogDetail
} // namespace debug
