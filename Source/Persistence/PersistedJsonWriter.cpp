#include "Persistence/PersistedJsonWriter.h"

#include <algorithm>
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

/** The decimals the framework gives a number of that size in fixed notation, capped at the
    writer's limit (it may use up to 20 below 1.0). */
int fixedDecimalPlacesFor (double absolute)
{
    if (absolute < 1.0)
        return PersistedJsonWriter::maximumDecimalPlaces;
    if (absolute < 1.0e1)
        return 15;
    if (absolute < 1.0e2)
        return 14;
    if (absolute < 1.0e3)
        return 13;
    if (absolute < 1.0e4)
        return 12;
    if (absolute < 1.0e5)
        return 11;
    return 10;
}

/** Appends a number as the writer writes it. Fixed notation goes through std::to_chars,
    which rounds exactly as the framework's stream does, then drops trailing zeros after
    the point keeping one digit; the framework formats every double through a stream with
    its own locale, which made numbers most of the cost of a large bucket. */
void appendDouble (std::string& out, double value)
{
    if (! std::isfinite (value))
    {
        out += "null";
        return;
    }

    // Very large and very small numbers (zero included) the framework writes in exponent
    // form with 15 digits, already within the limit; they are rare in buckets.
    const auto absolute = std::abs (value);
    if (absolute >= 1.0e6 || absolute <= 1.0e-5)
    {
        out += juce::var (value).toString().toStdString();
        return;
    }

    const bool whole = (double) (int) value == value;
    char digits[64];
    const auto result = std::to_chars (digits, digits + sizeof (digits), value, std::chars_format::fixed,
                                       whole ? 1 : fixedDecimalPlacesFor (absolute));
    auto* end = result.ptr;
    const auto* point = std::find (digits, end, '.');
    if (point != end)
        while (end > point + 2 && end[-1] == '0')
            --end;
    out.append (digits, (size_t) (end - digits));
}

/** The text being written: whole in `text`, or, with a sink, passed on in pieces of about
    chunkBytes so a bucket of tens of megabytes never sits in memory at once. */
struct JsonOutput
{
    static constexpr size_t chunkBytes = 1 << 20;

    std::string text;
    const PersistedJsonWriter::Sink* sink = nullptr;
    bool refused = false;

    void passOn()
    {
        if (! refused && ! text.empty())
            refused = ! (*sink) (std::string_view (text));
        text.clear();
    }

    void passOnWhenFull()
    {
        if (sink != nullptr && text.size() >= chunkBytes)
            passOn();
    }
};

// Nesting is bounded by what the guarded reader accepts and what writers build (a few
// levels), so recursion here stays shallow.
void appendJsonValue (JsonOutput& output, const juce::var& v, int indent)
{
    auto& out = output.text;
    if (v.isString())
        appendJsonString (out, v.toString());
    else if (v.isBool())
        out += static_cast<bool> (v) ? "true" : "false";
    else if (v.isInt() || v.isInt64())
        appendInteger (out, (juce::int64) v);
    else if (v.isDouble())
        appendDouble (out, static_cast<double> (v));
    else if (const auto* array = v.getArray())
    {
        out += '[';
        if (! array->isEmpty())
        {
            out += "\r\n";
            for (int i = 0; i < array->size() && ! output.refused; ++i)
            {
                out.append ((size_t) (indent + jsonIndentStep), ' ');
                appendJsonValue (output, array->getReference (i), indent + jsonIndentStep);
                out += i < array->size() - 1 ? ",\r\n" : "\r\n";
                output.passOnWhenFull();
            }
            out.append ((size_t) indent, ' ');
        }
        out += ']';
    }
    else if (auto* object = v.getDynamicObject())
    {
        const auto& properties = object->getProperties();
        out += "{\r\n";
        for (int i = 0; i < properties.size() && ! output.refused; ++i)
        {
            out.append ((size_t) (indent + jsonIndentStep), ' ');
            appendJsonString (out, properties.getName (i).toString());
            out += ": ";
            appendJsonValue (output, properties.getValueAt (i), indent + jsonIndentStep);
            out += i < properties.size() - 1 ? ",\r\n" : "\r\n";
            output.passOnWhenFull();
        }
        out.append ((size_t) indent, ' ');
        out += '}';
    }
    else
        out += "null";
}

} // namespace

juce::String PersistedJsonWriter::toText (const juce::var& value)
{
    const auto out = toUtf8 (value);
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

std::string PersistedJsonWriter::toUtf8 (const juce::var& value)
{
    JsonOutput output;
    output.text.reserve (1 << 12);
    appendJsonValue (output, value, 0);
    return std::move (output.text);
}

bool PersistedJsonWriter::write (const juce::var& value, const Sink& sink)
{
    JsonOutput output;
    output.sink = &sink;
    output.text.reserve (JsonOutput::chunkBytes + (1 << 16));
    appendJsonValue (output, value, 0);
    output.passOn();
    return ! output.refused;
}

juce::String PersistedJsonWriter::formatDouble (double value)
{
    std::string out;
    appendDouble (out, value);
    return juce::String (out);
}
