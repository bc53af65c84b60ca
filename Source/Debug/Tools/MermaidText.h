#pragma once

#include <juce_core/juce_core.h>

// The node and edge lines the two graph exporters share. Any thread.

namespace mermaidText
{
/** A double quote becomes a backslash and a double quote. */
inline juce::String escape (const juce::String& text)
{
    return text.replace ("\"", "\\\"");
}

/** `  <label>["<name>"]` and a line feed. */
inline juce::String nodeLine (const juce::String& label, const juce::String& name)
{
    return "  " + label + "[\"" + escape (name) + "\"]\n";
}

/** `  <source> -- "<text>" --> <destination>` and a line feed. */
inline juce::String edgeLine (const juce::String& source, const juce::String& text, const juce::String& destination)
{
    return "  " + source + " -- \"" + escape (text) + "\" --> " + destination + "\n";
}
} // namespace mermaidText
