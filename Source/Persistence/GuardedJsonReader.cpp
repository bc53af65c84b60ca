#include "Persistence/GuardedJsonReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
} // namespace

bool GuardedJsonReader::isAcceptable (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);
    if (length > maxTextBytes)
        return false;
    return JsonTextScanner (utf8, length).scanDocument();
}

std::optional<juce::var> GuardedJsonReader::parse (const juce::String& text)
{
    if (! isAcceptable (text))
        return std::nullopt;

    juce::var result;
    if (juce::JSON::parse (text, result).failed())
        return std::nullopt;
    return result;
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
