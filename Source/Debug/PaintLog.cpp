/*
 * Writes one log line per paint or repaint with a time, two rectangles and the call site, on
 * request followed by the call stack between separators. Both log functions test their own switch
 * before building any text, then share formatLine, the clock and the stack block.
 * DEBUG_PAINT_STACK has no effect alone, because it is tested only after a line has been written.
 */
#include "Debug/PaintLog.h"

#include "Debug/DebugSwitches.h"

#include <execinfo.h>

#include <cstdlib>

namespace debug
{
bool isPaintLogEnabled()
{
    static const bool enabled = isEnabledFromEnv ("DEBUG_PAINT");
    return enabled;
}

bool isRepaintLogEnabled()
{
    static const bool enabled = isEnabledFromEnv ("DEBUG_REPAINT");
    return enabled;
}

bool isPaintStackEnabled()
{
    static const bool enabled = isEnabledFromEnv ("DEBUG_PAINT_STACK");
    return enabled;
}

juce::String getStackBacktraceText()
{
    constexpr int maxFrames = 32;
    // The innermost frames are left out of the text. Of 10 captured frames, indices 2 to 9 are
    // kept; with 2 or fewer the loop adds nothing and the result is the empty-stack marker.
    constexpr int ownFrames = 2;
    void* addresses[maxFrames];
    const int count = backtrace (addresses, maxFrames);
    if (count <= 0)
        return "<empty stack backtrace>";

    char** symbols = backtrace_symbols (addresses, count);
    if (symbols == nullptr)
        return "<failed to resolve stack backtrace>";

    juce::StringArray lines;
    for (int i = ownFrames; i < count; ++i)
        lines.add (symbols[i]);
    // backtrace_symbols returns a single allocated block holding the pointers and their strings,
    // so one free releases it all. It must come after the loop, which has copied the texts by
    // then.
    std::free (symbols);

    auto text = lines.joinIntoString ("\n").trim();
    return text.isEmpty() ? juce::String ("<empty stack backtrace>") : text;
}

namespace paintLogDetail
{
static juce::String paintLogBoundsText (juce::Rectangle<int> r)
{
    return "(" + juce::String (r.getX()) + "," + juce::String (r.getY()) + "," + juce::String (r.getWidth()) + ","
           + juce::String (r.getHeight()) + ")";
}

juce::String formatLine (const juce::String& prefix, const juce::String& name, double seconds,
                         juce::Rectangle<int> componentBounds, const juce::String& secondLabel,
                         juce::Rectangle<int> secondBounds, const char* file, int line, const char* function)
{
    // A paint of "Knob" at 12.3456 s starts "[Paint] Knob t=12.346s componentBounds=(", with the
    // prefix bringing its own trailing space.
    return prefix + name + " t=" + juce::String (seconds, 3) + "s" + " componentBounds="
           + paintLogBoundsText (componentBounds) + " " + secondLabel + "=" + paintLogBoundsText (secondBounds)
           + " file=" + juce::String (file) + " line=" + juce::String (line) + " function=" + juce::String (function);
}
} // namespace paintLogDetail

static void writePaintLogBacktraceBlock()
{
    const juce::String separator = juce::String::repeatedString ("=", 39);
    juce::Logger::writeToLog (separator);
    juce::Logger::writeToLog (getStackBacktraceText());
    juce::Logger::writeToLog (separator);
}

// Seconds of a running counter, not the time of day; the differences between lines are what can be
// compared.
static double paintLogSeconds() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

namespace paint
{
void log (const juce::String& name, const juce::Component& component, const juce::Graphics& g, const char* file,
          int line, const char* function)
{
    if (! isPaintLogEnabled())
        return;

    // The two rectangles have different origins: getBounds is relative to the parent, the clip to
    // the component itself.
    juce::Logger::writeToLog (paintLogDetail::formatLine ("[Paint] ", name, paintLogSeconds(), component.getBounds(),
                                                          "clipBounds", g.getClipBounds(), file, line, function));
    if (isPaintStackEnabled())
        writePaintLogBacktraceBlock();
}
} // namespace paint

namespace repaint
{
void log (const juce::String& name, const juce::Component& component, const juce::Rectangle<int>& area,
          const char* file, int line, const char* function)
{
    if (! isRepaintLogEnabled())
        return;

    juce::Logger::writeToLog (paintLogDetail::formatLine ("[Repaint] ", name, paintLogSeconds(), component.getBounds(),
                                                          "repaintBounds", area, file, line, function));
    if (isPaintStackEnabled())
        writePaintLogBacktraceBlock();
}

void write (const juce::String& text)
{
    // Writes the text alone, with no stack block even when DEBUG_PAINT_STACK is on.
    if (isRepaintLogEnabled())
        juce::Logger::writeToLog ("[Repaint] " + text);
}
} // namespace repaint
} // namespace debug
