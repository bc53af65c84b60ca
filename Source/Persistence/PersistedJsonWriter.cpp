#include "Persistence/PersistedJsonWriter.h"

#include <cmath>

namespace
{
constexpr int jsonIndentStep = 2;

void appendJsonString (juce::MemoryOutputStream& out, const juce::String& text)
{
    out << '"';
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto start = p;
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case '"': out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\b': out << "\\b"; break;
            case '\f': out << "\\f"; break;
            case '\n': out << "\\n"; break;
            case '\r': out << "\\r"; break;
            case '\t': out << "\\t"; break;
            default:
                if (c < 32 || c == 127)
                    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else // raw UTF-8, copied byte for byte
                    out.write (start.getAddress(), (size_t) (p.getAddress() - start.getAddress()));
                break;
        }
    }
    out << '"';
}

void appendSpaces (juce::MemoryOutputStream& out, int count)
{
    out.writeRepeatedByte (' ', (size_t) count);
}

// Nesting is bounded by what the guarded reader accepts and what writers build (a few
// levels), so recursion here stays shallow.
void appendJsonValue (juce::MemoryOutputStream& out, const juce::var& v, int indent)
{
    if (v.isString())
        appendJsonString (out, v.toString());
    else if (v.isBool())
        out << (static_cast<bool> (v) ? "true" : "false");
    else if (v.isInt() || v.isInt64())
        out << juce::String ((juce::int64) v);
    else if (v.isDouble())
        out << PersistedJsonWriter::formatDouble (static_cast<double> (v));
    else if (const auto* array = v.getArray())
    {
        out << '[';
        if (! array->isEmpty())
        {
            out << "\r\n";
            for (int i = 0; i < array->size(); ++i)
            {
                appendSpaces (out, indent + jsonIndentStep);
                appendJsonValue (out, array->getReference (i), indent + jsonIndentStep);
                out << (i < array->size() - 1 ? ",\r\n" : "\r\n");
            }
            appendSpaces (out, indent);
        }
        out << ']';
    }
    else if (auto* object = v.getDynamicObject())
    {
        const auto& properties = object->getProperties();
        out << '{' << "\r\n";
        for (int i = 0; i < properties.size(); ++i)
        {
            appendSpaces (out, indent + jsonIndentStep);
            appendJsonString (out, properties.getName (i).toString());
            out << ": ";
            appendJsonValue (out, properties.getValueAt (i), indent + jsonIndentStep);
            out << (i < properties.size() - 1 ? ",\r\n" : "\r\n");
        }
        appendSpaces (out, indent);
        out << '}';
    }
    else
        out << "null";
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
    juce::MemoryOutputStream out;
    appendJsonValue (out, value, 0);
    return out.toUTF8();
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
