#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace audiotest
{
/** Collects every line written to the framework's logger while it lives. */
class LogCapture final : public juce::Logger
{
public:
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        lines.add (message);
    }

    /** The lines that contain the text. */
    juce::StringArray linesContaining (const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        juce::StringArray result;
        for (const auto& line : lines)
            if (line.contains (text))
                result.add (line);
        return result;
    }

private:
    std::mutex mutex;
    juce::StringArray lines;
};
} // namespace audiotest
