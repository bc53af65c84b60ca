#include "Persistence/GuardedJsonReader.h"

#include "Persistence/PersistedTextFile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// A recursive-descent grammar turned into a loop with an explicit stack of open containers.
class JsonTextScanner
{
public:
    JsonTextScanner (const char* text, size_t length) : p (text), end (text + length) {}

    bool scanDocument()
    {
        skipSpace();
        if (p == end || (*p != '{' && *p != '['))
            return false;

        enum class Expect
        {
            value,
            valueOrClose,
            keyOrClose,
            key,
            separatorOrClose
        };
        Expect expect = Expect::value;
        std::vector<char> open; // '{' or '['

        // Closes the innermost container; true when that closes the document.
        const auto closeContainer = [&]
        {
            ++p;
            open.pop_back();
            expect = Expect::separatorOrClose;
            return open.empty();
        };

        for (;;)
        {
            skipSpace();
            if (p == end)
                return false;

            switch (expect)
            {
                case Expect::value:
                case Expect::valueOrClose:
                {
                    const auto c = *p;
                    if (expect == Expect::valueOrClose && c == ']')
                    {
                        if (closeContainer())
                            return atEnd();
                        break;
                    }
                    if (c == '{' || c == '[')
                    {
                        if ((int) open.size() >= GuardedJsonReader::maxNestingDepth)
                            return false;
                        open.push_back (c);
                        ++p;
                        expect = c == '{' ? Expect::keyOrClose : Expect::valueOrClose;
                        break;
                    }
                    if (! scanScalar())
                        return false;
                    expect = Expect::separatorOrClose;
                    break;
                }
                case Expect::keyOrClose:
                case Expect::key:
                    if (expect == Expect::keyOrClose && *p == '}')
                    {
                        if (closeContainer())
                            return atEnd();
                        break;
                    }
                    // The framework refuses empty property names; so do we, up front.
                    if (*p != '"' || p + 1 >= end || p[1] == '"' || ! scanString())
                        return false;
                    skipSpace();
                    if (p == end || *p != ':')
                        return false;
                    ++p;
                    expect = Expect::value;
                    break;

                case Expect::separatorOrClose:
                {
                    const auto close = open.back() == '{' ? '}' : ']';
                    if (*p == ',')
                    {
                        ++p;
                        expect = open.back() == '{' ? Expect::key : Expect::value;
                    }
                    else if (*p == close)
                    {
                        if (closeContainer())
                            return atEnd();
                    }
                    else
                        return false;
                    break;
                }
            }
        }
    }

private:
    bool atEnd()
    {
        skipSpace();
        return p == end;
    }

    void skipSpace()
    {
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    }

    bool scanScalar()
    {
        const auto c = *p;
        if (c == '"')
            return scanString();
        if (c == '-' || (c >= '0' && c <= '9'))
            return scanNumber();
        for (const char* word : {"true", "false", "null"})
        {
            const auto n = std::strlen (word);
            if ((size_t) (end - p) >= n && std::memcmp (p, word, n) == 0)
            {
                p += n;
                return true;
            }
        }
        return false;
    }

    static bool isHexDigit (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool scanString()
    {
        ++p; // opening quote
        while (p != end)
        {
            const auto c = (unsigned char) *p++;
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c == '\\')
            {
                if (p == end)
                    return false;
                const auto e = *p++;
                if (e == 'u')
                {
                    for (int i = 0; i < 4; ++i)
                        if (p == end || ! isHexDigit (*p++))
                            return false;
                }
                else if (std::strchr ("\"\\/bfnrt", e) == nullptr || e == 0)
                    return false;
            }
        }
        return false;
    }

    bool scanNumber()
    {
        const bool negative = *p == '-';
        if (negative)
            ++p;
        if (p == end || *p < '0' || *p > '9')
            return false;

        // The framework accumulates the digits before any '.' or exponent in an int64, for
        // doubles too, so that part's magnitude must stay below 2^63.
        uint64_t magnitude = 0;
        bool overflow = false;
        if (*p == '0')
            ++p;
        else
            while (p != end && *p >= '0' && *p <= '9')
            {
                const auto digit = (uint64_t) (*p++ - '0');
                if (magnitude > ((uint64_t) INT64_MAX - digit) / 10)
                    overflow = true;
                else
                    magnitude = magnitude * 10 + digit;
            }

        if (p != end && *p == '.')
        {
            ++p;
            if (p == end || *p < '0' || *p > '9')
                return false;
            while (p != end && *p >= '0' && *p <= '9')
                ++p;
        }
        if (p != end && (*p == 'e' || *p == 'E'))
        {
            ++p;
            if (p != end && (*p == '+' || *p == '-'))
                ++p;
            if (p == end || *p < '0' || *p > '9')
                return false;
            // The framework accumulates the exponent in an int: keep it far from overflowing
            // (no double needs more than three digits of exponent).
            constexpr int maxExponentMagnitude = 9999;
            int exponent = 0;
            while (p != end && *p >= '0' && *p <= '9')
                exponent = std::min (exponent * 10 + (*p++ - '0'), maxExponentMagnitude + 1);
            if (exponent > maxExponentMagnitude)
                overflow = true;
        }
        return ! overflow;
    }

    const char* p;
    const char* end;
};

/** Strict UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF): for such text
    the framework's decoding and re-encoding of every character gives the same bytes. */
bool isValidUtf8 (const unsigned char* s, size_t n)
{
    size_t i = 0;
    while (i < n)
    {
        if (i + 8 <= n)
        {
            uint64_t block;
            std::memcpy (&block, s + i, 8);
            if ((block & 0x8080808080808080ull) == 0)
            {
                i += 8;
                continue;
            }
        }
        const auto c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t lowest = 0, value = 0;
        if (c >= 0xc2 && c <= 0xdf)
            length = 2, lowest = 0x80, value = c & 0x1fu;
        else if (c >= 0xe0 && c <= 0xef)
            length = 3, lowest = 0x800, value = c & 0x0fu;
        else if (c >= 0xf0 && c <= 0xf4)
            length = 4, lowest = 0x10000, value = c & 0x07u;
        else
            return false;
        if (i + length > n)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
            value = (value << 6) | (s[i + k] & 0x3fu);
        }
        if (value < lowest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

/** Builds the values of a text the scanner accepted, as the framework's parser does: the
    same integer and number types, the framework's own number reading, and the same text
    for strings. Nesting is bounded by the scan, so recursion stays shallow. */
class JsonValueBuilder
{
public:
    JsonValueBuilder (const char* text, const char* textEnd) : p (text), end (textEnd) {}

    /** Empty when the framework's parser would fail (a "\u0000" escape). */
    std::optional<juce::var> build()
    {
        skipSpace();
        auto value = parseValue();
        if (failed)
            return std::nullopt;
        return value;
    }

private:
    void skipSpace()
    {
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    }

    juce::var parseValue()
    {
        switch (*p)
        {
            case '{': return parseObject();
            case '[': return parseArray();
            case '"':
            {
                juce::var text (parseString());
                return text;
            }
            case 't': p += 4; return juce::var (true);
            case 'f': p += 5; return juce::var (false);
            case 'n': p += 4; return {};
            default: return parseNumber();
        }
    }

    juce::var parseObject()
    {
        auto* object = new juce::DynamicObject();
        juce::var result (object);
        auto& properties = object->getProperties();
        ++p;
        for (;;)
        {
            skipSpace();
            if (*p == '}')
            {
                ++p;
                return result;
            }
            if (*p == ',')
            {
                ++p;
                skipSpace();
            }
            const auto name = parseName();
            if (failed)
                return {};
            skipSpace();
            ++p; // ':'
            skipSpace();
            properties.set (name, parseValue());
            if (failed)
                return {};
        }
    }

    juce::var parseArray()
    {
        juce::var result (juce::Array<juce::var>{});
        auto* array = result.getArray();
        ++p;
        for (;;)
        {
            skipSpace();
            if (*p == ']')
            {
                ++p;
                return result;
            }
            if (*p == ',')
            {
                ++p;
                skipSpace();
            }
            array->add (parseValue());
            if (failed)
                return {};
        }
    }

    /** The raw bytes between the quotes, p left after the closing quote; whether any escape
        is inside. */
    std::string_view rawString (bool& escaped)
    {
        const auto* start = ++p;
        escaped = false;
        while (*p != '"')
        {
            if (*p == '\\')
            {
                escaped = true;
                ++p;
            }
            ++p;
        }
        return std::string_view (start, (size_t) (p++ - start));
    }

    /** An escaped string's text, decoded as the framework's parser does. */
    juce::String decode (std::string_view raw)
    {
        juce::MemoryOutputStream buffer (raw.size() + 1);
        for (size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] != '\\')
            {
                // The run up to the next escape in one write: a byte at a time costs several
                // calls per byte of a long string.
                const auto escape = std::min (raw.find ('\\', i), raw.size());
                buffer.write (raw.data() + i, escape - i);
                i = escape - 1;
                continue;
            }
            auto c = (juce::juce_wchar) raw[++i];
            switch (c)
            {
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                case 'u':
                {
                    c = 0;
                    for (int k = 0; k < 4; ++k)
                        c = (juce::juce_wchar) ((c << 4) + (juce::juce_wchar) juce::CharacterFunctions::getHexDigitValue (
                                                              (juce::juce_wchar) raw[++i]));
                    break;
                }
                default: break; // '"', '\\', '/'
            }
            if (c == 0)
                failed = true; // the framework takes it for the end of the text
            buffer.appendUTF8Char (c);
        }
        return buffer.toUTF8();
    }

    juce::String parseString()
    {
        bool escaped = false;
        const auto raw = rawString (escaped);
        return escaped ? decode (raw) : juce::String::fromUTF8 (raw.data(), (int) raw.size());
    }

    /** Property names repeat in every record: each is made an identifier once. */
    juce::Identifier parseName()
    {
        bool escaped = false;
        const auto raw = rawString (escaped);
        if (escaped)
        {
            auto name = decode (raw);
            return failed ? juce::Identifier() : juce::Identifier (name); // a NUL leaves no name
        }
        if (const auto found = names.find (raw); found != names.end())
            return found->second;
        return names.emplace (std::string (raw), juce::Identifier (juce::String::fromUTF8 (raw.data(), (int) raw.size())))
            .first->second;
    }

    juce::var parseNumber()
    {
        const bool negative = *p == '-';
        if (negative)
            ++p;
        const auto* digits = p;
        int64_t magnitude = 0; // the scan keeps it below 2^63
        while (p != end && *p >= '0' && *p <= '9')
            magnitude = magnitude * 10 + (*p++ - '0');

        if (p != end && (*p == '.' || *p == 'e' || *p == 'E'))
        {
            auto cursor = juce::CharPointer_UTF8 (digits);
            const auto value = juce::CharacterFunctions::readDoubleValue (cursor);
            p = cursor.getAddress();
            return juce::var (negative ? -value : value);
        }

        const auto corrected = negative ? -magnitude : magnitude;
        return (magnitude >> 31) != 0 ? juce::var ((juce::int64) corrected) : juce::var ((int) corrected);
    }

    const char* p;
    const char* end;
    bool failed = false;
    std::map<std::string, juce::Identifier, std::less<>> names;
};
} // namespace

namespace
{
std::atomic<size_t> textByteLimit {GuardedJsonReader::maxTextBytes};
} // namespace

size_t GuardedJsonReader::getTextByteLimit() noexcept
{
    return textByteLimit.load (std::memory_order_relaxed);
}

GuardedJsonReader::ScopedTextByteLimitForTesting::ScopedTextByteLimitForTesting (size_t limit)
    : previous (textByteLimit.exchange (std::min (limit, maxTextBytes)))
{
}

GuardedJsonReader::ScopedTextByteLimitForTesting::~ScopedTextByteLimitForTesting()
{
    textByteLimit.store (previous);
}


namespace
{
/** The values of a text: scanned first, then built by the builder. The bytes need not be
    valid UTF-8, as long as every character the framework's parser would read as ASCII is
    that ASCII byte. */
std::optional<juce::var> scanAndBuild (const char* text, size_t length)
{
    if (! JsonTextScanner (text, length).scanDocument())
        return std::nullopt;
    return JsonValueBuilder (text, text + length).build();
}

/** The text as the framework's parser reads it, one leniently decoded character at a time
    up to the first NUL, encoded again: an overlong form becomes its character (so that an
    overlong quote is a quote to the scanner too), and every other character keeps the
    bytes the framework would give it in a parsed string. */
std::string asTheFrameworkReadsIt (const char* utf8, size_t length)
{
    std::string out;
    out.reserve (length);
    auto p = juce::CharPointer_UTF8 (utf8);
    while (const auto c = p.getAndAdvance())
    {
        char encoded[8];
        auto end = juce::CharPointer_UTF8 (encoded);
        end.write (c);
        out.append (encoded, (size_t) (end.getAddress() - encoded));
    }
    return out;
}
} // namespace

bool GuardedJsonReader::isAcceptable (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);
    if (length > getTextByteLimit())
        return false;
    return JsonTextScanner (utf8, length).scanDocument();
}

std::optional<juce::var> GuardedJsonReader::parse (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);
    if (length > getTextByteLimit())
        return std::nullopt;
    if (isValidUtf8 (reinterpret_cast<const unsigned char*> (utf8), length))
        return scanAndBuild (utf8, length);

    const auto decoded = asTheFrameworkReadsIt (utf8, length);
    return scanAndBuild (decoded.data(), decoded.size());
}

std::optional<juce::var> GuardedJsonReader::parseBytes (const char* data, size_t size)
{
    if (data == nullptr || size == 0 || size > getTextByteLimit())
        return std::nullopt;

    // Where the framework's string of these bytes would not be the bytes themselves (UTF-16,
    // text that is not UTF-8), that string is made and parsed.
    const auto viaFrameworkString = [data, size]
    { return parse (PersistedTextFile::textOfStoredBytes (data, size)); };
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    if (size == 1 || (bytes[0] == 0xfe && bytes[1] == 0xff) || (bytes[0] == 0xff && bytes[1] == 0xfe))
        return viaFrameworkString();

    const char* start = data;
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        start += 3;
    const char* stop = data + size;
    if (const auto* nul = static_cast<const char*> (std::memchr (start, 0, (size_t) (stop - start))))
        stop = nul;
    if (! isValidUtf8 (reinterpret_cast<const unsigned char*> (start), (size_t) (stop - start)))
        return viaFrameworkString();
    return scanAndBuild (start, (size_t) (stop - start));
}

int64_t GuardedJsonReader::toInt64 (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return (int64_t) (juce::int64) value;
    if (value.isDouble())
    {
        const auto d = (double) value;
        if (! std::isfinite (d))
            return 0;
        if (d >= 9.2e18)
            return INT64_MAX;
        if (d <= -9.2e18)
            return INT64_MIN;
        return (int64_t) d;
    }
    if (value.isString())
        return (int64_t) std::strtoll (value.toString().toRawUTF8(), nullptr, 10); // clamps, unlike the framework's reader
    return 0;
}

int GuardedJsonReader::toInt32 (const juce::var& value)
{
    return (int) juce::jlimit ((int64_t) INT32_MIN, (int64_t) INT32_MAX, toInt64 (value));
}
