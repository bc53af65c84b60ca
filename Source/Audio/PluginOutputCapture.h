#pragma once

#include "Debug/DiagnosticLog.h"
#include "Platform/StandardErrorCapture.h"

#include <juce_core/juce_core.h>

/** While it lives, what a plug-in's library writes to standard error (its own assertions,
    settings, sample rate) goes to the log as diagnostics, each line after the given prefix:
    developer detail, not a message for the user. Captures do not nest.

    Message thread only. */
class PluginOutputCapture
{
public:
    explicit PluginOutputCapture (juce::String linePrefix) : prefix (std::move (linePrefix)) {}

    ~PluginOutputCapture()
    {
        for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (capture.finish().c_str())))
            if (line.trim().isNotEmpty())
                debug::writeDiagnostic (prefix + line);
    }

private:
    juce::String prefix;
    platform::StandardErrorCapture capture;

    JUCE_DECLARE_NON_COPYABLE (PluginOutputCapture)
};
