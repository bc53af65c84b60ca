#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>

namespace debugtest
{
/** Collects what is written to the framework's logger while it lives. */
struct CapturedLog : juce::Logger
{
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

/** Runs this test executable again with the filter and the environment variables set
    (every other DEBUG_* variable unset), waiting at most two minutes, and returns what it
    printed; empty, with a test failure saying how it ended, when it did not exit with 0. */
juce::String runSelf (const juce::String& gtestFilter, const std::map<std::string, std::string>& environment);
} // namespace debugtest
