#include "Persistence/PersistedJsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr int jsonIndentStep = 2;

// The text is built in one growing std::string, runs of plain characters copied in one
// piece: the writer handles bucket texts of tens of megabytes.
void appendJsonString (std::string& out, const juce::String& text)
{
    out += '"';
    const auto* p = text.toRawUTF8();
    const auto* runStart = p;
    for (;; ++p)
    {
        const auto c = (unsigned char) *p;
        if (c == 0)
            break;
        if (c >= 32 && c != '"' && c != '\\' && c != 127)
            continue; // printable ASCII, or a byte of a raw UTF-8 sequence
        out.append (runStart, (size_t) (p - runStart));
        runStart = p + 1;
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
            {
                char escaped[8];
                std::snprintf (escaped, sizeof (escaped), "\\u%04x", (unsigned) c);
                out += escaped;
                break;
            }
        }
    }
    out.append (runStart, (size_t) (p - runStart));
    out += '"';
}

void appendInteger (std::string& out, juce::int64 value)
{
    char digits[24];
    const auto result = std::to_chars (digits, digits + sizeof (digits), value);
    out.append (digits, (size_t) (result.ptr - digits));
}

// Nesting is bounded by what the guarded reader accepts and what writers build (a few
// levels), so recursion here stays shallow.
void appendJsonValue (std::string& out, const juce::var& v, int indent)
{
    if (v.isString())
        appendJsonString (out, v.toString());
    else if (v.isBool())
        out += static_cast<bool> (v) ? "true" : "false";
    else if (v.isInt() || v.isInt64())
        appendInteger (out, (juce::int64) v);
    else if (v.isDouble())
        out += PersistedJsonWriter::formatDouble (static_cast<double> (v)).toStdString();
    else if (const auto* array = v.getArray())
    {
        out += '[';
        if (! array->isEmpty())
        {
            out += "\r\n";
            for (int i = 0; i < array->size(); ++i)
            {
                out.append ((size_t) (indent + jsonIndentStep), ' ');
                appendJsonValue (out, array->getReference (i), indent + jsonIndentStep);
                out += i < array->size() - 1 ? ",\r\n" : "\r\n";
            }
            out.append ((size_t) indent, ' ');
        }
        out += ']';
    }
    else if (auto* object = v.getDynamicObject())
    {
        const auto& properties = object->getProperties();
        out += "{\r\n";
        for (int i = 0; i < properties.size(); ++i)
        {
            out.append ((size_t) (indent + jsonIndentStep), ' ');
            appendJsonString (out, properties.getName (i).toString());
            out += ": ";
            appendJsonValue (out, properties.getValueAt (i), indent + jsonIndentStep);
            out += i < properties.size() - 1 ? ",\r\n" : "\r\n";
        }
        out.append ((size_t) indent, ' ');
        out += '}';
    }
    else
        out += "null";
}

// Drops trailing zeros after the point, keeping one digit after it ("2.50" -> "2.5", "2.00" -> "2.0").
juce::String trimFractionZeros (const juce::String& text)
{
    const auto point = text.indexOfChar ('.');
    if (point < 0)
        return text;
    auto end = text.length();
    while (end > point + 2 && text[end - 1] == '0')
        --end;
    return text.substring (0, end);
}
} // namespace

juce::String PersistedJsonWriter::toText (const juce::var& value)
{
    std::string out;
    out.reserve (1 << 16);
    appendJsonValue (out, value, 0);
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

juce::String PersistedJsonWriter::formatDouble (double value)
{
    if (! std::isfinite (value))
        return "null";

    // The framework's form, except that it may use up to 20 decimal places below 1.0: those
    // are cut to 15. Very large and very small numbers it writes in exponent form with 15
    // digits, which is within the limit already.
    const auto absolute = std::abs (value);
    const auto framework = juce::var (value).toString();
    if (absolute >= 1.0e6 || absolute <= 1.0e-5)
        return framework;

    const auto point = framework.indexOfChar ('.');
    if (point < 0 || framework.length() - point - 1 <= maximumDecimalPlaces)
        return framework;
    return trimFractionZeros (juce::String (value, maximumDecimalPlaces));
}
