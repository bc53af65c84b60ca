/*
 * Tells diagnostics from plain lines by a flag, leaving the text unchanged. writeDiagnostic sets
 * the flag around the logger call, and ApplicationLog::logMessage, running inside that call, reads
 * it to decide whether the line reaches the sink.
 */
#include "Debug/DiagnosticLog.h"

#include "Debug/DebugSwitches.h"

#include <iostream>

namespace debug
{
namespace
{
// One flag per thread, so that a diagnostic on one thread does not hide a plain line written by
// another at the same moment.
thread_local bool writingDiagnostic = false;
}

void writeDiagnostic (const juce::String& line)
{
    // Restored even when a logger throws, so that the next plain line is not taken for one.
    struct Mark
    {
        Mark() { writingDiagnostic = true; }
        ~Mark() { writingDiagnostic = false; }
    } mark;
    juce::Logger::writeToLog (line);
}

bool isWritingDiagnostic() noexcept
{
    return writingDiagnostic;
}

bool areDiagnosticsShown()
{
    static const bool shown = isEnabledFromEnv ("DEBUG_LOG");
    return shown;
}
} // namespace debug

ApplicationLog::ApplicationLog (Sink sinkToUse, bool show)
    : sink (std::move (sinkToUse)), showDiagnostics (show), previous (juce::Logger::getCurrentLogger())
{
    if (! sink)
        sink = [] (const juce::String& line) { std::cerr << line << std::endl; };
    juce::Logger::setCurrentLogger (this);
}

ApplicationLog::~ApplicationLog()
{
    // If another logger has been installed since, it stays current.
    if (juce::Logger::getCurrentLogger() == this)
        juce::Logger::setCurrentLogger (previous);
}

void ApplicationLog::logMessage (const juce::String& message)
{
    if (debug::isWritingDiagnostic() && ! showDiagnostics)
        return;
    const std::lock_guard<std::mutex> lock (mutex);
    sink (message);
}
