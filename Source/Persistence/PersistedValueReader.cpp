/*
 * Looks up members of parsed JSON and converts them to model values, and translates fade curves,
 * colours and file paths from their stored texts. The property readers share one lookup that gives
 * a pointer or null, so a missing key is told apart from a present value that does not convert.
 * The integer and float readers build on the wider ones and add their own range check. The
 * functions keep no state, so they can be called in any order.
 */
#include "Persistence/PersistedValueReader.h"

#include "Persistence/PersistenceError.h"

#include <cmath>
#include <limits>

namespace persistedValues
{
namespace
{
// The pointer leads into the object's own property set, so it holds only while that object lives
// unchanged. A key whose value is null still gives a pointer.
const juce::var* findProperty (const juce::var& object, const juce::Identifier& key)
{
    if (auto* dynamicObject = object.getDynamicObject())
        return dynamicObject->getProperties().getVarPointer (key);
    return nullptr;
}

std::optional<int64_t> toInt64Checked (const juce::var& value)
{
    // Booleans count as 0 and 1. Null, arrays and objects match none of the branches and end as no
    // value.
    if (value.isInt() || value.isInt64() || value.isBool())
        return (int64_t) (juce::int64) value;
    if (value.isDouble())
    {
        const auto number = (double) value;
        // 2^63 is exactly representable; anything at or above it does not fit.
        constexpr double limit = 9223372036854775808.0;
        // The bounds are uneven because -2^63 fits a 64-bit integer and 2^63 does not. Converting
        // a double outside them would be undefined.
        if (! std::isfinite (number) || number >= limit || number < -limit)
            return std::nullopt;
        // The fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
        return (int64_t) number;
    }
    if (value.isString())
    {
        const auto text = value.toString().trim();
        // Eighteen digits stay below the 64-bit limit of about 9.22e18, so the conversion cannot
        // overflow; a longer text gives no value, even if its number would fit.
        if (text.isEmpty() || ! text.trimCharactersAtStart ("-").containsOnly ("0123456789")
            || text.trimCharactersAtStart ("-").length() > 18)
            return std::nullopt;
        return text.getLargeIntValue();
    }
    return std::nullopt;
}
} // namespace

juce::String readStringProperty (const juce::var& object, const juce::Identifier& key, const juce::String& fallback)
{
    // A present null gives an empty text here, not the fallback.
    if (const auto* value = findProperty (object, key))
        return value->toString();
    return fallback;
}

bool hasProperty (const juce::var& object, const juce::Identifier& key)
{
    return findProperty (object, key) != nullptr;
}

bool findMember (const juce::var& object, const juce::Identifier& key, Shape shape, const juce::var*& out,
                 const juce::String& owner, const juce::String& ownerId, juce::String* error)
{
    // Assigned before any return, so a pointer left from an earlier lookup does not survive.
    out = findProperty (object, key);
    if (out == nullptr)
        return true;
    // The framework counts an array as an object too: only a property set is an object.
    const bool fits = shape == Shape::array ? out->isArray() : out->getDynamicObject() != nullptr;
    if (fits)
        return true;
    // Cleared so that a caller cannot go on with a member of the wrong shape.
    out = nullptr;
    // Only the first 80 characters of the id are quoted, which bounds the message whatever the
    // file holds.
    return failWith (error, owner + " " + key.toString() + (shape == Shape::array ? " must be an array" : " must be an object")
                                + (ownerId.isNotEmpty() ? ": " + ownerId.substring (0, 80) : juce::String()));
}

std::optional<int64_t> readInt64Property (const juce::var& object, const juce::Identifier& key, int64_t fallback)
{
    if (const auto* value = findProperty (object, key))
        return toInt64Checked (*value);
    return fallback;
}

int readIntProperty (const juce::var& object, const juce::Identifier& key, int fallback)
{
    const auto value = readInt64Property (object, key, fallback);
    // Emptiness is tested before the value is used. For example, 3000000000 fits 64 bits but
    // exceeds 2147483647, so the fallback is returned.
    if (! value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return fallback;
    return (int) *value;
}

double readDoubleProperty (const juce::var& object, const juce::Identifier& key, double fallback)
{
    if (const auto* value = findProperty (object, key))
    {
        // The framework converts other types: null and a text such as "abc" give 0, not the
        // fallback.
        const auto number = (double) *value;
        return std::isfinite (number) ? number : fallback;
    }
    return fallback;
}

float readFloatProperty (const juce::var& object, const juce::Identifier& key, float fallback)
{
    const auto number = readDoubleProperty (object, key, fallback);
    // Compared as a double, before narrowing: 1e39 is finite there but beyond the float range, so
    // it gives the fallback.
    if (std::abs (number) > (double) std::numeric_limits<float>::max())
        return fallback;
    return (float) number;
}

bool readBoolProperty (const juce::var& object, const juce::Identifier& key, bool fallback)
{
    // A present null reads as false, not as the fallback.
    if (const auto* value = findProperty (object, key))
        return (bool) *value;
    return fallback;
}

std::optional<juce::File> readAbsoluteFile (const juce::String& path)
{
    // The framework counts a leading "~" as absolute, so it needs its own test to be refused.
    if (! juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
        return std::nullopt;
    return juce::File (path);
}

std::optional<juce::File> resolveStoredPath (const juce::String& path, const juce::File& persistenceRoot)
{
    if (path.isEmpty())
        return std::nullopt;
    // Tested before the root, so a full path resolves even when no root is given.
    if (path.startsWithChar ('/') || path.startsWithChar ('~'))
        return juce::File (path);
    if (persistenceRoot.getFullPathName().isEmpty())
        return std::nullopt;
    // With the root "/p", "media/a.wav" becomes "/p/media/a.wav".
    return persistenceRoot.getChildFile (path);
}

//==============================================================================
juce::String fadeCurveToken (FadeCurveType curve)
{
    switch (curve)
    {
        case FadeCurveType::ExponentialIn: return "ExponentialIn";
        case FadeCurveType::ExponentialOut: return "ExponentialOut";
        case FadeCurveType::ConstantPower: return "ConstantPower";
        case FadeCurveType::Linear:
        default: return "Linear";
    }
}

FadeCurveType fadeCurveFromToken (const juce::String& token)
{
    // Linear needs its own test because the default here is ExponentialIn, unlike in
    // fadeCurveToken; without it a stored linear fade would come back exponential.
    if (token == "Linear")
        return FadeCurveType::Linear;
    if (token == "ExponentialOut")
        return FadeCurveType::ExponentialOut;
    if (token == "ConstantPower")
        return FadeCurveType::ConstantPower;
    return FadeCurveType::ExponentialIn;
}

// A colour written and read back becomes opaque: 0x80ff8000 is stored as "#FF8000" and parsed as
// 0xffff8000.
juce::String colourToken (juce::Colour colour)
{
    return "#" + colour.toDisplayString (false).toUpperCase();
}

std::optional<juce::Colour> parseColourToken (const juce::String& text)
{
    auto token = text.trim().toUpperCase();
    if (token.isEmpty())
        return std::nullopt;
    // The "#" goes in before the lengths are tested, since both count it: "ff8000" becomes
    // "#FF8000" (7), then "#FFFF8000" (9).
    if (! token.startsWithChar ('#'))
        token = "#" + token;
    if (token.length() == 7)
        token = "#FF" + token.substring (1);
    if (token.length() != 9 || ! token.substring (1).containsOnly ("0123456789ABCDEF"))
        return std::nullopt;
    // Exactly eight digits remain, so the narrowing to 32 bits loses nothing.
    return juce::Colour ((juce::uint32) token.substring (1).getHexValue64());
}
} // namespace persistedValues
