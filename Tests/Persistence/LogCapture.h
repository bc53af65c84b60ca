#pragma once

#include <juce_core/juce_core.h>

namespace persistencetest
{
/** Collects the framework logger's lines while it lives. Test thread only. */
class LogCapture : public juce::Logger
{
public:
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    int count (const juce::String& prefix) const
    {
        int n = 0;
        for (const auto& line : lines)
            n += line.startsWith (prefix) ? 1 : 0;
        return n;
    }

    juce::StringArray lines;

private:
    void logMessage (const juce::String& message) override { lines.add (message); }
};
} // namespace persistencetest
