#pragma once

// The five files the crash child saves and the content of each generation; shared with the
// tests that check what a reopen finds.

#include <juce_core/juce_core.h>

namespace crashChildFiles
{
constexpr int count = 5;
inline const char* const names[count] = {"session_core.bmjson", "automation.bmjson", "audio.bmjson", "video.bmjson",
                                         "brindlemoor.manifest.json"};

/** "generation <g> file <i>" and then a filler that depends on both, up to about bytes. */
inline juce::String content (int generation, int index, size_t bytes)
{
    const auto line = juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) ('a' + (generation + index) % 26)), 63) + "\n";
    return "generation " + juce::String (generation) + " file " + juce::String (index) + "\n"
           + juce::String::repeatedString (line, (int) (bytes / 64));
}

/** The generation named by a file's first line, or -1. */
inline int generationOf (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return -1;
    const auto first = in.readNextLine();
    if (! first.startsWith ("generation "))
        return -1;
    return first.fromFirstOccurrenceOf ("generation ", false, false).getIntValue();
}

inline int currentGeneration (const juce::File& root)
{
    return juce::jmax (0, generationOf (root.getChildFile (names[count - 1])));
}
} // namespace crashChildFiles
