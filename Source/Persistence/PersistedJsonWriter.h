#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Writes the text of every persisted JSON file (manifest, buckets, templates): the
    framework's multi-line layout (two-space indent, `"key": value`, one member or element
    per line, property order kept, CR LF line ends) with non-ASCII characters written as
    raw UTF-8 and numbers with at most 15 decimal places. Integers are written as integers;
    non-finite numbers and values JSON cannot hold as null.

    The framework's own writer escapes every non-ASCII character and ignores its decimals
    limit; for ASCII texts and numbers within 15 decimals this writer's output equals
    `juce::JSON::toString (value, false)`.

    Any thread; no shared state.
*/
class PersistedJsonWriter
{
public:
    /** The largest number of decimal places a number is written with. */
    static constexpr int maximumDecimalPlaces = 15;

    static juce::String toText (const juce::var& value);

    /** The same text in UTF-8; for large texts, which the framework's string would copy
        character by character. Room for expectedBytes is made up front (a text that
        grows by doubling touches twice its size in new memory). */
    static std::string toUtf8 (const juce::var& value, size_t expectedBytes = 0);

    /** A number as the writer writes it. */
    static juce::String formatDouble (double value);
};
