#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>

// Two kinds of lines reach the framework's logger: what a user should read (a device that
// does not open, a file that cannot be read, a save that failed) and developer diagnostics
// that some parts of the program write on every run (the channel topology and the audio
// graph at start-up, graph-build plug-in lists, lane rebuilds, selection dispatches). The
// second kind is written through writeDiagnostic, which marks it; the application's logger
// (ApplicationLog) keeps marked lines off standard error unless DEBUG_LOG is on. Without an
// application logger (tests, tools), both kinds reach the framework's logger alike.

namespace debug
{
/** Writes the line through the framework's logger, marked as a diagnostic. Any thread. */
void writeDiagnostic (const juce::String& line);

/** True while the calling thread is inside writeDiagnostic: the logger then knows that the
    line it is given is a diagnostic. Any thread. */
bool isWritingDiagnostic() noexcept;

/** DEBUG_LOG ("1", "true", "yes" or "on", any case), read once per process: diagnostics are
    shown on standard error too. Any thread. */
bool areDiagnosticsShown();
} // namespace debug

/** The application's logger: every line goes to the sink (standard error in the program),
    except diagnostics (debug::writeDiagnostic), which go only when DEBUG_LOG asks for them.
    Installs itself as the framework's logger while it lives, putting back the one before.

    Any thread: the framework's logger is called from wherever a line is written; the sink
    is called under a lock so that lines never interleave. */
class ApplicationLog final : public juce::Logger
{
public:
    using Sink = std::function<void (const juce::String& line)>;

    /** The sink gets each line shown; the default writes it to standard error with a line
        feed. showDiagnostics defaults to DEBUG_LOG. */
    explicit ApplicationLog (Sink sink = {}, bool showDiagnostics = debug::areDiagnosticsShown());
    ~ApplicationLog() override;

    void logMessage (const juce::String& message) override;

private:
    Sink sink;
    const bool showDiagnostics;
    juce::Logger* previous = nullptr;
    std::mutex mutex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApplicationLog)
};
