/*
 * Checks the JSON text that PersistedJsonWriter produces and what GuardedJsonReader makes of it,
 * with JUCE's own JSON code as the main measure for both. The writer is compared with fixed texts,
 * with the framework's output where the two must agree, and with itself when it streams a text in
 * pieces. The reader is tried on texts to accept and to refuse, then compared value by value with
 * the framework's parser on the same bytes. The tests share no state and can run in any order.
 */
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/PersistenceLayout.h"
#include "Persistence/PersistenceManifest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Builds an object var whose properties keep the order of the list, which the exact text
// comparisons below depend on. A name given twice would keep its first place and take the later
// value.
juce::var jsonObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);
    return juce::var (object);
}

// Makes that many opening brackets and then as many closing ones, so depth 3 gives "[[[]]]".
juce::String nested (int depth)
{
    return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
}
} // namespace

TEST (PersistedJsonWriter, TheDefaultManifestByteForByte)
{
    const auto manifest = PersistenceManifest::toVar (
        PersistenceManifest::createFromLayout (PersistenceLayout::createDefaultV1(), 1));
    // Line ends are CR LF and nothing follows the last brace. The order of the properties counts
    // too, since whole texts are compared.
    const juce::String expected = "{\r\n"
                                  "  \"schemaVersion\": 1,\r\n"
                                  "  \"layoutVersion\": 1,\r\n"
                                  "  \"bucketFiles\": {\r\n"
                                  "    \"SessionCore\": \"session_core.bmjson\",\r\n"
                                  "    \"Automation\": \"automation.bmjson\",\r\n"
                                  "    \"Audio\": \"audio.bmjson\",\r\n"
                                  "    \"Video\": \"video.bmjson\"\r\n"
                                  "  },\r\n"
                                  "  \"domainToBucket\": {\r\n"
                                  "    \"SessionCore\": \"SessionCore\",\r\n"
                                  "    \"Automation\": \"Automation\",\r\n"
                                  "    \"Audio\": \"Audio\",\r\n"
                                  "    \"Video\": \"Video\"\r\n"
                                  "  },\r\n"
                                  "  \"derivedRoots\": {\r\n"
                                  "    \"PortableDerived\": \"cache\",\r\n"
                                  "    \"LocalDerived\": \"../.bm\"\r\n"
                                  "  }\r\n"
                                  "}";
    EXPECT_EQ (PersistedJsonWriter::toText (manifest), expected);
    EXPECT_EQ (PersistedJsonWriter::toText (manifest), juce::JSON::toString (manifest, false));

    // A saved manifest carries the project's id and generation last.
    auto saved = PersistenceManifest::createFromLayout (PersistenceLayout::createDefaultV1(), 1);
    saved.projectId = "0123456789abcdef0123456789abcdef";
    saved.generation = 9007199254740991;
    // The expected text is made from the one above: the last brace is cut off, the derivedRoots
    // block gets a comma after it, the two new properties follow, and the brace is put back.
    EXPECT_EQ (PersistedJsonWriter::toText (PersistenceManifest::toVar (saved)),
               expected.dropLastCharacters (1)
                   .replace ("\"LocalDerived\": \"../.bm\"\r\n  }\r\n",
                             "\"LocalDerived\": \"../.bm\"\r\n  },\r\n"
                             "  \"projectId\": \"0123456789abcdef0123456789abcdef\",\r\n"
                             "  \"generation\": 9007199254740991\r\n")
                   + "}");
}

TEST (PersistedJsonWriter, NumbersEscapesAndEmptyContainers)
{
    struct Case
    {
        juce::var value;
        const char* text;
    };
    // Whole doubles keep a ".0", so they read back as doubles and not as ints. The cut counts
    // places after the point, not significant digits: 0.001234567890123456789 keeps 15 places and
    // ends in 0123. Infinity has no JSON form and becomes null, and non-ASCII characters stay as
    // UTF-8. An empty array is "[]", while an empty object still gets a line break.
    const Case cases[] = {
        {juce::var (0), "0"},
        {juce::var (-7), "-7"},
        {juce::var ((juce::int64) 4294967296LL), "4294967296"},
        {juce::var ((juce::int64) INT64_MIN), "-9223372036854775808"},
        {juce::var (2.0), "2.0"},
        {juce::var (0.5), "0.5"},
        {juce::var (0.1), "0.1"},
        {juce::var (1.0 / 3.0), "0.333333333333333"},  // the framework writes 16 places here
        {juce::var (0.001234567890123456789), "0.001234567890123"},
        {juce::var (123.456), "123.456"},
        {juce::var (1.0e7), "1.0e7"},
        {juce::var (std::numeric_limits<double>::infinity()), "null"},
        {juce::var(), "null"},
        {juce::var (true), "true"},
        {juce::var (juce::String ("a\"b\\c\nd\re\tf\bg\fh")), "\"a\\\"b\\\\c\\nd\\re\\tf\\bg\\fh\""},
        {juce::var (juce::String::charToString (1) + juce::String::charToString (0x1f)), "\"\\u0001\\u001f\""},
        {juce::var (juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5")), "\"Caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5\""},
        {juce::var (juce::Array<juce::var>()), "[]"},
        {jsonObject ({}), "{\r\n}"},
        {jsonObject ({{"a", juce::var (juce::Array<juce::var>())}, {"b", jsonObject ({})}}),
         "{\r\n  \"a\": [],\r\n  \"b\": {\r\n  }\r\n}"},
        {juce::var (juce::Array<juce::var> {1, "x"}), "[\r\n  1,\r\n  \"x\"\r\n]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (PersistedJsonWriter::toText (c.value), juce::String::fromUTF8 (c.text)) << c.text;
}

// The writer formats numbers itself for speed; every number must still come out as the
// framework writes it, cut to 15 decimals below 1.0.
TEST (PersistedJsonWriter, NumbersMatchTheFrameworkCutToFifteenDecimals)
{
    // Gives the framework's text unchanged unless it has more than 15 decimals and the magnitude
    // lies between 1e-5 and 1e6; then the value is printed again with 15 decimals and its trailing
    // zeros go. 1.0 / 3.0 has 16 places in the framework's text and so becomes 0.333333333333333.
    const auto reference = [] (double value)
    {
        const auto framework = juce::var (value).toString();
        const auto absolute = std::abs (value);
        const auto point = framework.indexOfChar ('.');
        if (absolute >= 1.0e6 || absolute <= 1.0e-5 || point < 0 || framework.length() - point - 1 <= 15)
            return framework;
        auto cut = juce::String (value, 15);
        // Stops with one digit left after the point, so "0.500000000000000" would end as "0.5" and
        // a whole number would keep its ".0".
        while (cut.length() > cut.indexOfChar ('.') + 2 && cut.endsWithChar ('0'))
            cut = cut.dropLastCharacters (1);
        return cut;
    };

    // Covers both zeros, the two limits of the cut exactly, and values just inside them:
    // 0.00001000000001 is a little above 1e-5 and 999999.99999999 a little below 1e6.
    std::vector<double> values {0.0, -0.0, 1.0e-5, 1.0e6, 999999.99999999, 0.1, 0.25, 0.7777778, 2.5, 48000.0,
                                -1.0, 12345.678, 1.0 / 3.0, 2.0 / 3.0, 0.00001000000001, 0.999999999999999999};
    juce::Random random (17);
    for (int decade = -6; decade <= 6; ++decade)
        for (int i = 0; i < 400; ++i)
        {
            // nextDouble is in [0, 1), so the factor runs from 0.1 to below 1.1 and never comes
            // near zero. With the decades from -6 to 6 the values reach from 1e-7 to 1.1e6 and
            // cross both limits of the cut.
            const auto x = (random.nextDouble() + 0.1) * std::pow (10.0, decade);
            // The trip through float leaves a long tail of decimals, while the rounded forms have
            // none or at most three. 13 decades of 400 rounds with five forms each add 26000
            // values.
            values.insert (values.end(), {x, -x, (double) (float) x, std::round (x), std::round (x * 1000.0) / 1000.0});
        }

    for (const auto value : values)
        ASSERT_EQ (PersistedJsonWriter::formatDouble (value), reference (value)) << juce::String (value, 20);
}

TEST (PersistedJsonWriter, AsciiWithinFifteenDecimalsMatchesTheFramework)
{
    // Kept to ASCII text and short decimals, because the two writers are only expected to agree
    // there.
    const auto value = jsonObject ({{"name", "Dialogue 1"},
                                    {"gain", 0.7777778},
                                    {"rate", 48000},
                                    {"length", (juce::int64) 9000000000LL},
                                    {"points", juce::Array<juce::var> {0.25, 1.5, -3, jsonObject ({{"k", false}})}},
                                    {"none", juce::var()}});
    EXPECT_EQ (PersistedJsonWriter::toText (value), juce::JSON::toString (value, false));

    // What it writes reads back to the same value.
    const auto parsed = GuardedJsonReader::parse (PersistedJsonWriter::toText (value));
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (PersistedJsonWriter::toText (*parsed), PersistedJsonWriter::toText (value));
}

TEST (GuardedJsonReader, RefusesWhatTheFrameworkParserCannotTakeSafely)
{
    struct Case
    {
        juce::String text;
        bool accepted;
    };
    // Limits are tried from both sides. An exponent may go up to 9999 after leading zeros, so
    // 2.5e+0009999 passes and 1e10000 does not. A number with a fraction is still bound by its
    // integer part: 9223372036854775807.5 passes, thirty digits before the point do not. The
    // outermost value has to be an object or an array, so a bare 1 is refused.
    const Case cases[] = {
        {"{}", true},
        {"[]", true},
        {" {\"a\": [1, -2.5e3, true, false, null, \"x\\u00e9\\n\"]} ", true},
        {nested (GuardedJsonReader::maxNestingDepth), true},
        {nested (GuardedJsonReader::maxNestingDepth + 1), false},
        {nested (100000), false},
        {"[9223372036854775807, -9223372036854775807]", true},
        {"[9223372036854775808]", false},
        {"[-9223372036854775808]", false}, // its magnitude overflows the framework's reader
        {"[123456789012345678901234567890]", false},
        {"[1.0e400, 0.000000000000000000000000001, 9223372036854775807.5]", true},
        {"[123456789012345678901234567890.5]", false}, // the framework reads the integer part as int64
        // The framework reads the exponent into an int; found by fuzzing.
        {"[1e9999, 1E-9999, 2.5e+0009999]", true},
        {"[1e10000]", false},
        {"[5500000000000000E00000000000000000000000000000012764608204344804]", false},
        {"", false},
        {"1", false},
        {"\"text\"", false},
        {"[-]", false},
        {"[-", false},
        {"[1,]", false},
        {"{\"a\":1,}", false},
        {"{\"\": 1}", false},
        {"{\"a\" 1}", false},
        {"[\"abc", false},
        {"[\"a\\", false},
        {"[\"\\u12\"]", false},
        {"[\"\\x\"]", false},
        {"[01]", false},
        {"[1.]", false},
        {"[1e]", false},
        {"[tru]", false},
        {"[] []", false},
        {"{'a': 1}", false},
        {"[\"a\tb\"]", false}, // raw control characters in strings
    };
    for (const auto& c : cases)
    {
        // Both entry points must give the same verdict, or a caller that only asks first would be
        // misled. The label is cut to 60 characters because the deepest text is 200000 long.
        EXPECT_EQ (GuardedJsonReader::isAcceptable (c.text), c.accepted) << c.text.substring (0, 60);
        EXPECT_EQ (GuardedJsonReader::parse (c.text).has_value(), c.accepted) << c.text.substring (0, 60);
    }
}

namespace jsonbytes
{
/** Same types, same values (numbers bit for bit), same property order. */
::testing::AssertionResult sameValue (const juce::var& a, const juce::var& b)
{
    // Types come first because var's == converts between them and would take the int 1 and the
    // double 1.0 as equal. It also means that b holds an array or object wherever a does, which
    // the unchecked pointers below rely on.
    if (a.isInt() != b.isInt() || a.isInt64() != b.isInt64() || a.isDouble() != b.isDouble()
        || a.isString() != b.isString() || a.isBool() != b.isBool() || a.isVoid() != b.isVoid()
        || a.isArray() != b.isArray() || a.isObject() != b.isObject())
        return ::testing::AssertionFailure() << "types differ: " << a.toString() << " / " << b.toString();
    if (a.isDouble())
    {
        const auto x = (double) a, y = (double) b;
        // Comparing the bytes tells 0.0 from -0.0, which == would call equal.
        if (std::memcmp (&x, &y, sizeof (x)) != 0)
            return ::testing::AssertionFailure() << juce::String (x, 20) << " / " << juce::String (y, 20);
        return ::testing::AssertionSuccess();
    }
    if (const auto* array = a.getArray())
    {
        if (array->size() != b.getArray()->size())
            return ::testing::AssertionFailure() << "array sizes differ";
        for (int i = 0; i < array->size(); ++i)
            if (auto same = sameValue (array->getReference (i), b.getArray()->getReference (i)); ! same)
                return same;
        return ::testing::AssertionSuccess();
    }
    if (auto* object = a.getDynamicObject())
    {
        // Names are compared place by place, so the same properties in another order count as a
        // difference.
        const auto& x = object->getProperties();
        const auto& y = b.getDynamicObject()->getProperties();
        if (x.size() != y.size())
            return ::testing::AssertionFailure() << "property counts differ";
        for (int i = 0; i < x.size(); ++i)
        {
            if (x.getName (i) != y.getName (i))
                return ::testing::AssertionFailure() << x.getName (i).toString() << " / " << y.getName (i).toString();
            if (auto same = sameValue (*x.getVarPointerAt (i), *y.getVarPointerAt (i)); ! same)
                return same;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.isString() && a.toString().toStdString() != b.toString().toStdString())
        return ::testing::AssertionFailure() << a.toString() << " / " << b.toString();
    if (! a.isString() && a != b)
        return ::testing::AssertionFailure() << a.toString() << " / " << b.toString();
    return ::testing::AssertionSuccess();
}
} // namespace jsonbytes

// Texts and buckets are parsed by our own builder; the values must be those the framework's
// parser gives for the framework's string of the same bytes, refusals included.
TEST (GuardedJsonReader, ParsesToTheValuesOfTheFrameworksParser)
{
    // Texts with a NUL inside need an explicit length, since a plain literal would end there. The
    // 23 covers the 13 bytes of the first object, the NUL, the 8 bytes after it and the literal's
    // own end. The 6-byte text is "{}" in UTF-16 with a byte-order mark. The first text has
    // integers on both sides of the 32-bit limits, where the type of the value is at stake as well
    // as the number.
    const std::string cases[] = {
        "{\"a\": 2147483647, \"b\": 2147483648, \"c\": -2147483648, \"d\": -2147483647, \"e\": 9223372036854775807,"
        " \"f\": -0, \"g\": 0.1, \"h\": -1.5e-7, \"i\": 1E3, \"j\": 0.12345678901234567890123, \"k\": -0.0,"
        " \"l\": 123456.1234567891, \"m\": 1e308, \"n\": 5e-324, \"o\": 0, \"p\": 2.5E+2}",
        "{\"s\": \"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u00e9\\ud83c\\udfb5\\u2603\", \"\\u0041\\n\": \"key escaped\"}",
        "{\"Caf\xc3\xa9\": \"\xe2\x99\xab \xf0\x9f\x8e\xb5\", \"e\": \"\"}",
        "{\"a\": 1, \"a\": [true, false, null], \"b\": {}, \"c\": [], \"d\": [[[{\"x\": [1]}]]]}",
        " \r\n\t[ 1 , \"two\" , 3.0 , { \"k\" : null } ] \r\n",
        "\xef\xbb\xbf{\"bom\": 1}",
        std::string ("{\"before\": 1}\0{garbage", 23),
        "{\"bad\": \"\xff\"}",
        "{\"overlong\": \"\xc0\xaf\", \"surrogate\": \"\xed\xa0\x80\"}",
        std::string ("\xff\xfe{\0}\0", 6),
        "{\"nul\": \"a\\u0000b\"}",
        "{\"\\u0000\": 1}",
        "[1,]",
        "{\"a\" 1}",
        "{\"n\": 123456789012345678901234567890}",
        "{\"n\": 1e99999}",
        "{\"\": 1}",
        "{} x",
        "7",
    };
    std::vector<std::string> texts (std::begin (cases), std::end (cases));
    texts.push_back (PersistedJsonWriter::toText (juce::JSON::parse (cases[0])).toStdString());
    texts.push_back (PersistedJsonWriter::toText (
                         PersistenceManifest::toVar (PersistenceManifest::createFromLayout (PersistenceLayout::createDefaultV1(), 1)))
                         .toStdString());

    // Long strings, escaped or not: the framework's parser copes with a few megabytes.
    const auto longText = std::string (3 * 1024 * 1024, 'a');
    texts.push_back ("{\"long\": \"" + longText + "\", \"after\": 1}");
    texts.push_back ("[\"\xc3\xa9\\n" + longText + "\\u2603\"]");

    for (const auto& text : texts)
    {
        // The framework's own decoding sets the measure for byte-order marks, UTF-16 and invalid
        // UTF-8.
        const auto string = juce::String::createStringFromData (text.data(), (int) text.size());
        std::optional<juce::var> expected;
        // The guard is asked first, so the framework's parser never sees a text it refused. A
        // refusal by either leaves expected empty, and then both of our parses must fail too.
        if (juce::var value; GuardedJsonReader::isAcceptable (string) && juce::JSON::parse (string, value).wasOk())
            expected = value;
        const auto label = text.substr (0, 80);

        const auto fromString = GuardedJsonReader::parse (string);
        ASSERT_EQ (fromString.has_value(), expected.has_value()) << label;
        if (expected)
            EXPECT_TRUE (jsonbytes::sameValue (*fromString, *expected)) << label;

        // Exactly the text's bytes, no terminating NUL: a read past them is caught.
        const std::vector<char> bytes (text.begin(), text.end());
        const auto fromBytes = GuardedJsonReader::parseBytes (bytes.data(), bytes.size());
        ASSERT_EQ (fromBytes.has_value(), expected.has_value()) << label;
        if (expected)
            EXPECT_TRUE (jsonbytes::sameValue (*fromBytes, *expected)) << label;
    }
    EXPECT_FALSE (GuardedJsonReader::parseBytes ("", 0).has_value());
}

TEST (GuardedJsonReader, IntegersReadWithoutUndefinedConversions)
{
    struct Case
    {
        juce::var value;
        int64_t int64;
        int int32;
    };
    // Numbers out of range stop at the nearest limit: 5000000000 fits int64 but gives INT32_MAX as
    // an int32. NaN, void and text without leading digits give 0, and "12abc" gives the digits it
    // starts with.
    const Case cases[] = {
        {juce::var (7), 7, 7},
        {juce::var ((juce::int64) 5000000000LL), 5000000000LL, INT32_MAX},
        {juce::var (-5000000000.0), -5000000000LL, INT32_MIN},
        {juce::var (1.0e300), INT64_MAX, INT32_MAX},
        {juce::var (std::numeric_limits<double>::quiet_NaN()), 0, 0},
        {juce::var ("12abc"), 12, 12},
        {juce::var ("99999999999999999999999"), INT64_MAX, INT32_MAX},
        {juce::var ("x"), 0, 0},
        {juce::var (true), 1, 1},
        {juce::var(), 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (GuardedJsonReader::toInt64 (c.value), c.int64) << c.value.toString();
        EXPECT_EQ (GuardedJsonReader::toInt32 (c.value), c.int32) << c.value.toString();
    }
}

// A bucket goes to its file in pieces as it is made: the pieces must join into exactly the
// whole text, whatever falls on a piece's edge, and a refused piece ends the writing.
TEST (PersistedJsonWriter, StreamedPiecesJoinIntoTheWholeText)
{
    juce::Array<juce::var> records;
    // Each record carries a two-byte character, a quote that needs an escape and a number of its
    // own, so with 30000 of them a piece's edge has plenty of awkward places to fall on.
    for (int i = 0; i < 30000; ++i)
        records.add (jsonObject ({{"id", "clip-" + juce::String (i)},
                                  {"gain", 0.25 + i / 7.0},
                                  {"name", juce::String::fromUTF8 ("Caf\xc3\xa9 \"") + juce::String (i)},
                                  {"points", juce::Array<juce::var> {i, -i}}}));
    const auto value = jsonObject ({{"schemaVersion", 3}, {"clips", records}, {"after", "end"}});
    const auto whole = PersistedJsonWriter::toUtf8 (value);
    // 3 << 20 is 3145728 bytes. A short text could fit in so few pieces that the joins would go
    // untested.
    ASSERT_GT (whole.size(), (size_t) 3 << 20);

    std::string joined;
    int pieces = 0;
    ASSERT_TRUE (PersistedJsonWriter::write (value, [&] (std::string_view piece)
    {
        ++pieces;
        joined.append (piece);
        return true;
    }));
    EXPECT_GT (pieces, 2);
    EXPECT_TRUE (joined == whole);
    EXPECT_EQ (juce::String::fromUTF8 (whole.data(), (int) whole.size()), PersistedJsonWriter::toText (value));

    int offered = 0;
    // The callback accepts the first piece (1 < 2) and refuses the second (2 < 2 is false). The
    // write has to report failure, and a count still at 2 shows that no third piece was offered.
    EXPECT_FALSE (PersistedJsonWriter::write (value, [&] (std::string_view) { return ++offered < 2; }));
    EXPECT_EQ (offered, 2);
}
