#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <string_view>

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

    /** The same text in UTF-8. */
    static std::string toUtf8 (const juce::var& value);

    /** Receives the text piece by piece, in order; false stops the writing. */
    using Sink = std::function<bool (std::string_view piece)>;

    /** Passes the same text to the sink in pieces of about a megabyte as it is made: a
        bucket of tens of megabytes goes to its file without ever being held whole (fresh
        memory for it cost more than making it). False when the sink refused a piece. */
    static bool write (const juce::var& value, const Sink& sink);

    /** A number as the writer writes it. */
    static juce::String formatDouble (double value);
};
