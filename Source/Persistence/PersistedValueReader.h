#pragma once

#include "Model/Fade.h"
#include "Model/TrackIdHash.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <optional>

/** How every bucket and template reader turns parsed JSON values into model values, so
    that a rule (a default, a token, a colour text) is the same in each file format.

    Values come from disk and are untrusted: numbers are read without undefined
    conversions, and a number that does not fit 64 bits reads as no value. Any thread.
*/
namespace persistedValues
{
/** The property's text form (numbers and booleans as their text), or the fallback when
    the value holds no object or the object lacks the key. */
juce::String readStringProperty (const juce::var& object, const juce::Identifier& key, const juce::String& fallback);

/** True when the object holds the key. */
bool hasProperty (const juce::var& object, const juce::Identifier& key);

/** The JSON shape a member must have when it is present. */
enum class Shape
{
    array,
    object
};

/** Checked access to a member a reader relies on: a list or object whose loss would lose
    what it holds, since a project opened without it would be saved without it. Absent:
    true with out null, and the reader keeps its default. Present in the shape: true with
    out pointing at it. Present in any other shape (null included): false with
    "<owner> <key> must be an array" (or "an object"), followed by ": " and the owner's id
    when one is given, in *error. */
bool findMember (const juce::var& object, const juce::Identifier& key, Shape shape, const juce::var*& out,
                 const juce::String& owner, const juce::String& ownerId, juce::String* error);

/** The property as a 64-bit integer: the fallback when missing; empty when it is a number
    that does not fit 64 bits (non-finite or out of range) or a text that is no integer. */
std::optional<int64_t> readInt64Property (const juce::var& object, const juce::Identifier& key, int64_t fallback);

/** The property as a 32-bit integer (schema versions): the fallback when missing; values
    outside 32 bits read as the fallback too. */
int readIntProperty (const juce::var& object, const juce::Identifier& key, int fallback);

/** The property as a number: the fallback when missing or not finite. */
double readDoubleProperty (const juce::var& object, const juce::Identifier& key, double fallback);
float readFloatProperty (const juce::var& object, const juce::Identifier& key, float fallback);

/** The property's truth value; the fallback when missing. */
bool readBoolProperty (const juce::var& object, const juce::Identifier& key, bool fallback);

/** The file at a stored full path; empty for an empty or relative text, which names no
    place of its own (the framework would quietly take it relative to the working folder). */
std::optional<juce::File> readAbsoluteFile (const juce::String& path);

/** The file a stored media path names: a full path (beginning with "/" or "~") as it
    stands; any other non-empty text relative to the persistence root, so a project folder
    moved with its media keeps them. Empty for an empty text, or a relative one while no
    root is given. */
std::optional<juce::File> resolveStoredPath (const juce::String& path, const juce::File& persistenceRoot);

//==============================================================================
/** "ExponentialIn", "ExponentialOut", "ConstantPower"; "Linear" for 0 and any value
    outside 1..3. */
juce::String fadeCurveToken (FadeCurveType curve);
/** "Linear" 0, "ExponentialOut" 2, "ConstantPower" 3; every other text ExponentialIn. */
FadeCurveType fadeCurveFromToken (const juce::String& token);

/** "#" and the colour's red, green and blue bytes as six upper-case hexadecimal digits;
    the alpha is not written. */
juce::String colourToken (juce::Colour colour);
/** Trimmed and upper-cased, "#" put in front when missing; "#RRGGBB" is opaque,
    "#AARRGGBB" keeps its alpha; any other text (or a non-hexadecimal digit) gives none. */
std::optional<juce::Colour> parseColourToken (const juce::String& text);

/** Stored ids hash by their UTF-8 bytes, as track ids do in the model. */
using Utf8Hash = TrackIdHash;
} // namespace persistedValues
