#include "Debug/DiagnosticLog.h"

#include <gtest/gtest.h>

#include <thread>

// The application's logger keeps developer diagnostics off standard error unless DEBUG_LOG
// asks for them, and lets every other line through.

namespace
{
TEST (ApplicationLog, ShowsPlainLinesAndDiagnosticsOnlyWhenAskedAndPutsBackTheLoggerBefore)
{
    auto* before = juce::Logger::getCurrentLogger();
    for (const bool showDiagnostics : {false, true})
    {
        SCOPED_TRACE (showDiagnostics ? "shown" : "kept off");
        juce::StringArray shown;
        {
            ApplicationLog log ([&shown] (const juce::String& line) { shown.add (line); }, showDiagnostics);
            EXPECT_EQ (juce::Logger::getCurrentLogger(), &log);
            juce::Logger::writeToLog ("Audio device init error: none");
            debug::writeDiagnostic ("=== Audio graph at startup ===");
            // The mark ends with its line, on its own thread only.
            juce::Logger::writeToLog ("Session save failed: disk full");
            std::thread other ([] { juce::Logger::writeToLog ("Recorder lost 12 samples"); });
            debug::writeDiagnostic ("TrackContent::handleAsyncUpdate");
            other.join();
        }
        EXPECT_EQ (juce::Logger::getCurrentLogger(), before);

        juce::StringArray expected {"Audio device init error: none", "Session save failed: disk full",
                                    "Recorder lost 12 samples"};
        if (showDiagnostics)
            expected = {"Audio device init error: none", "=== Audio graph at startup ===",
                        "Session save failed: disk full", "Recorder lost 12 samples", "TrackContent::handleAsyncUpdate"};
        shown.sort (false);
        expected.sort (false);
        EXPECT_EQ (shown, expected);
    }
}
} // namespace
