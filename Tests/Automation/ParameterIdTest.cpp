/*
 * Checks the identity of an automatable parameter: an owner type, an owner id and a key, written
 * as one text "type:owner:key" and parsed back. Parsing returns an optional that is empty for
 * malformed text, so the tests assert on it before reading its fields. Equality and ordering
 * follow that text form, which lets ids serve as map keys in a predictable order. Being valid and
 * being parseable are separate: an id with an unknown owner type can be valid although its text is
 * rejected.
 */
#include "Automation/ParameterId.h"

#include <gtest/gtest.h>

#include <map>

TEST (ParameterId, TrackVolumeRoundTrips)
{
    const auto id = ParameterId::fromTrackId ("t1", "native.volume");
    EXPECT_EQ (id.toString(), "track:t1:native.volume");

    const auto parsed = ParameterId::fromString (id.toString());
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->ownerType, AutomationOwnerType::track);
    EXPECT_EQ (parsed->ownerId, "t1");
    EXPECT_EQ (parsed->key, "native.volume");
}

// Only the first two colons separate fields. In "plugin:p-42:gain:left" they end the type and the
// owner id, and the rest, "gain:left", is the key, so a plug-in may use colons in its keys.
TEST (ParameterId, PluginKeyWithColonsStaysWhole)
{
    const auto id = ParameterId::fromPluginId ("p-42", "gain:left");
    EXPECT_EQ (id.toString(), "plugin:p-42:gain:left");

    const auto parsed = ParameterId::fromString ("plugin:p-42:gain:left");
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->ownerType, AutomationOwnerType::plugin);
    EXPECT_EQ (parsed->ownerId, "p-42");
    EXPECT_EQ (parsed->key, "gain:left");
    EXPECT_EQ (*parsed, id);
}

TEST (ParameterId, OwnerConstructorAndClipToken)
{
    // Builds the id from an AutomationOwner, the other route besides the factory functions and the
    // three-argument constructor. It must print the same form.
    const ParameterId id (AutomationOwner {AutomationOwnerType::clip, "c9"}, "gain");
    EXPECT_EQ (id.toString(), "clip:c9:gain");
    const auto parsed = ParameterId::fromString (id.toString());
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->ownerType, AutomationOwnerType::clip);
}

TEST (ParameterId, MalformedTextsDoNotParse)
{
    const char* const texts[] = {
        "",                       // nothing
        "track",                  // no colon
        "track:t1",               // a single colon
        "track::native.volume",   // empty owner id
        ":t1:native.volume",      // empty token
        "track:t1:",              // empty key
        "Track:t1:native.volume", // token case differs
        "TRACK:t1:native.volume",
        "Plugin:p1:gain",
        "unknown:t1:native.volume", // what an out-of-range owner type prints
        "bus:t1:native.volume",
    };
    // The text is printed in quotes so that a failure on the empty string is still visible in the
    // output.
    for (const auto* text : texts)
        EXPECT_FALSE (ParameterId::fromString (text).has_value()) << "text: \"" << text << "\"";
}

TEST (ParameterId, ShortestValidTextParses)
{
    // One character each for owner id and key is enough; neither field has a minimum length beyond
    // not being empty.
    const auto parsed = ParameterId::fromString ("clip:c:k");
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->ownerId, "c");
    EXPECT_EQ (parsed->key, "k");
}

TEST (ParameterId, OutOfRangeOwnerTypePrintsUnknownAndDoesNotParseBack)
{
    // The value 7 has no token, so printing falls back to "unknown". That word is not accepted
    // when parsing, so the owner type is lost once such an id is stored as text.
    const ParameterId id ((AutomationOwnerType) 7, "t1", "native.volume");
    EXPECT_EQ (id.toString(), "unknown:t1:native.volume");
    EXPECT_FALSE (ParameterId::fromString (id.toString()).has_value());
    EXPECT_EQ (ParameterId::automationOwnerTypeToToken ((AutomationOwnerType) 7), "unknown");
}

TEST (ParameterId, TokenTable)
{
    EXPECT_EQ (ParameterId::automationOwnerTypeToToken (AutomationOwnerType::track), "track");
    EXPECT_EQ (ParameterId::automationOwnerTypeToToken (AutomationOwnerType::clip), "clip");
    EXPECT_EQ (ParameterId::automationOwnerTypeToToken (AutomationOwnerType::plugin), "plugin");
    EXPECT_EQ (ParameterId::automationOwnerTypeFromToken ("plugin"), AutomationOwnerType::plugin);
    EXPECT_FALSE (ParameterId::automationOwnerTypeFromToken ("unknown").has_value());
    // The trailing space matters: tokens are matched exactly and are not trimmed.
    EXPECT_FALSE (ParameterId::automationOwnerTypeFromToken ("track ").has_value());
}

TEST (ParameterId, ValidityNeedsOwnerIdAndKeyOnly)
{
    EXPECT_TRUE (ParameterId::fromTrackId ("t1", "native.pan").isValid());
    EXPECT_FALSE (ParameterId::fromTrackId ("", "native.pan").isValid());
    EXPECT_FALSE (ParameterId::fromPluginId ("", "gain").isValid());
    EXPECT_FALSE (ParameterId ((AutomationOwnerType) 7, "", "gain").isValid());
    EXPECT_FALSE (ParameterId::fromTrackId ("t1", "").isValid());
    EXPECT_FALSE (ParameterId().isValid());
    // The owner type plays no part in validity. This id counts as valid, yet its text starts with
    // "unknown" and would not parse, so isValid does not promise a round trip.
    EXPECT_TRUE (ParameterId ((AutomationOwnerType) 7, "t1", "gain").isValid());
}

TEST (ParameterId, OrderIsByTextNotByOwnerTypeValue)
{
    // The three ids share owner id and key, so only the owner type can decide their order.
    const auto plugin = ParameterId::fromPluginId ("x", "native.volume");
    const auto track = ParameterId::fromTrackId ("x", "native.volume");
    const auto clip = ParameterId (AutomationOwnerType::clip, "x", "native.volume");

    // plugin (2) sorts before track (0) because "plugin" < "track".
    EXPECT_TRUE (plugin < track);
    EXPECT_FALSE (track < plugin);
    EXPECT_TRUE (clip < plugin);
    // An id must not sort before itself; std::map relies on this strict ordering to recognise
    // equal keys.
    EXPECT_FALSE (track < track);

    // Within one owner the owner id decides before the key.
    EXPECT_TRUE (ParameterId::fromTrackId ("a", "z") < ParameterId::fromTrackId ("b", "a"));

    // Code point order: upper case before lower case, non-ASCII after both.
    EXPECT_TRUE (ParameterId::fromTrackId ("Z", "k") < ParameterId::fromTrackId ("a", "k"));
    // "z" is code point 122 and the accented letter is 233, so the accented one comes later. The
    // order is not a dictionary order.
    EXPECT_TRUE (ParameterId::fromTrackId ("z", "k") <
                 ParameterId::fromTrackId (juce::String::fromUTF8 ("\xc3\xa9"), "k"));

    // Inserted as track, plugin, clip, so the clip, plugin, track order read back below can only
    // come from the comparison.
    std::map<ParameterId, int> byId {{track, 0}, {plugin, 1}, {clip, 2}};
    std::vector<juce::String> order;
    for (const auto& [id, value] : byId)
        order.push_back (id.toString());
    EXPECT_EQ (order,
               (std::vector<juce::String> {"clip:x:native.volume", "plugin:x:native.volume", "track:x:native.volume"}));
}

TEST (ParameterId, SameParameterMeansSameText)
{
    EXPECT_EQ (ParameterId::fromTrackId ("t1", "native.volume"),
               ParameterId (AutomationOwner {AutomationOwnerType::track, "t1"}, "native.volume"));
    EXPECT_NE (ParameterId::fromTrackId ("t1", "native.volume"), ParameterId::fromPluginId ("t1", "native.volume"));
}
