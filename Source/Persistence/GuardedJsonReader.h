#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>

/** Parses persisted JSON texts read from disk, which are untrusted. An iterative scan
    first checks that a text is well-formed JSON whose root is an object or an array, at
    most getTextByteLimit() bytes long, nested at most maxNestingDepth deep, with every integer, and the
    integer part of every number, within 64 bits and every exponent at most 9999. Then a
    builder of our own makes the values the framework's parser would make (the same types,
    numbers and texts), in time and memory linear in the text's size: the framework's parser
    recurses once per level, reads past the end of some malformed texts, overflows on long
    integers and exponents, and grows a string's buffer by at most a megabyte at a time, so
    one long string costs time quadratic in its length.

    A refused text is treated like one that does not parse: each caller reports it with its
    own message. Any thread; no shared state.
*/
class GuardedJsonReader
{
public:
    static constexpr size_t maxTextBytes = (size_t) 256 * 1024 * 1024;
    static constexpr int maxNestingDepth = 64;

    /** The largest text, in UTF-8 bytes, that parse and parseBytes accept: maxTextBytes,
        unless a test lowered it. A save checks its files against the same figure, so that
        it never publishes one this reader refuses. Any thread. */
    static size_t getTextByteLimit() noexcept;

    /** Lowers the limit while it lives, so that a test reaches it without texts of 256 MiB.
        Tests only: one at a time, with no parse running on another thread. */
    class ScopedTextByteLimitForTesting
    {
    public:
        explicit ScopedTextByteLimitForTesting (size_t limit);
        ~ScopedTextByteLimitForTesting();

    private:
        size_t previous;
    };

    /** The parsed value, or empty when the text is refused or does not parse. */
    static std::optional<juce::var> parse (const juce::String& text);

    /** The same for a file's bytes, giving the values parse gives for the framework's string
        of those bytes (a UTF-8 byte-order mark skipped, the text ending at a NUL byte), but
        read straight from the bytes: large buckets would otherwise be copied whole. Texts in
        UTF-16 or not valid UTF-8 are made into the framework's string first. */
    static std::optional<juce::var> parseBytes (const char* data, size_t size);

    /** True when the scan accepts the text's bytes. */
    static bool isAcceptable (const juce::String& text);

    /** A parsed value read as an integer without undefined conversions: integers as they
        are, finite numbers truncated and clamped to 64 bits, texts by their leading digits,
        booleans as 0 or 1, anything else as 0. */
    static int64_t toInt64 (const juce::var& value);

    /** toInt64 clamped to 32 bits. */
    static int toInt32 (const juce::var& value);
};
