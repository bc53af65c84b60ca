/*
 * Checks how unique track names are given out and how the suffixes behind them are read and
 * written. An allocator learns the existing names and is then asked for names under a base; the
 * answers show its two kinds of state, the names in use and the highest suffix of a base. A base
 * ending in a digit takes letters (Take 1A), other bases take a space and a number (Audio 1). The
 * static parsers and the letter writer are tested without an allocator, up to the largest int.
 */
#include "Model/TrackNameAllocator.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
std::vector<juce::String> allocateAll (TrackNameAllocator& allocator, std::initializer_list<const char*> bases)
{
    std::vector<juce::String> names;
    for (const auto* base : bases)
        names.push_back (allocator.allocateUniqueName (base));
    return names;
}

using Names = std::vector<juce::String>;
} // namespace

//==============================================================================
TEST (TrackNameAllocator, AllocatesFromTheExistingNames)
{
    // In these rows an existing name raises the counter of its base, while one handed out does
    // not: with Audio 3 existing, Audio gives Audio 4, but after Audio 1 was handed out, Audio is
    // still given bare and the next request gives Audio 2. Letters work alike, where C leads to D
    // and Z to AA.
    const struct
    {
        const char* description;
        Names existing;
        std::initializer_list<const char*> requests;
        Names expected;
    } cases[] = {
        {"no tracks", {}, {"Audio", "Audio", "Audio"}, {"Audio", "Audio 1", "Audio 2"}},
        {"only a suffixed form exists", {"Audio 3"}, {"Audio"}, {"Audio 4"}},
        {"numbering continues after the highest suffix", {"Audio", "Audio 7", "Audio 2"}, {"Audio"}, {"Audio 8"}},
        {"a base ending in a digit gets letters", {"Take 1"}, {"Take 1", "Take 1"}, {"Take 1A", "Take 1B"}},
        {"letters continue after the highest", {"Take 1C"}, {"Take 1"}, {"Take 1D"}},
        {"letters are read case-insensitively", {"Take 1b"}, {"Take 1"}, {"Take 1C"}},
        {"zero is not a numeric suffix", {"Mix 0"}, {"Mix 0"}, {"Mix 0A"}},
        {"letters without a digit before them are a plain name", {"Bus A"}, {"Bus A", "Bus"}, {"Bus A 1", "Bus"}},
        {"names are compared exactly", {"Audio"}, {"audio"}, {"audio"}},
        {"a free base is handed out bare", {"Dialog 1"}, {"Music"}, {"Music"}},
        {"a free numbered name is handed out bare", {"Audio"}, {"Audio 5"}, {"Audio 5"}},
        {"suffixes handed out earlier are skipped", {}, {"Audio 1", "Audio", "Audio"}, {"Audio 1", "Audio", "Audio 2"}},
        {"a trailing space is no numeric suffix", {"Audio "}, {"Audio ", "Audio"}, {"Audio  1", "Audio"}},
        {"letter suffixes skip names in use", {"Take 1", "Take 1A"}, {"Take 1"}, {"Take 1B"}},
        {"a base with a letter form is never handed out bare", {"Take 2A"}, {"Take 2"}, {"Take 2B"}},
        {"z rolls over to two letters", {"Take 1Z"}, {"Take 1", "Take 1"}, {"Take 1AA", "Take 1AB"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        TrackNameAllocator allocator (c.existing);
        EXPECT_EQ (allocateAll (allocator, c.requests), c.expected);
    }
}

TEST (TrackNameAllocator, NeverHandsOutANameTwice)
{
    TrackNameAllocator allocator (Names {"Audio", "Audio 1", "Take 1", "Take 1A"});
    std::unordered_set<juce::String> seen {"Audio", "Audio 1", "Take 1", "Take 1A"};

    // The bases feed each other: suffixed names made from Audio compete with Audio 1 asked for as
    // a base, and Take with Take 1. The empty base has to yield distinct names as well. That makes
    // 1000 requests without a repeat.
    for (int i = 0; i < 200; ++i)
        for (const auto* base : {"Audio", "Audio 1", "Take 1", "Take", ""})
            EXPECT_TRUE (seen.insert (allocator.allocateUniqueName (base)).second);
}

TEST (TrackNameAllocator, RegisteringWithoutMarkingAsUsed)
{
    // Registering alone raises the counters; the name itself stays free to hand out
    // under another base.
    TrackNameAllocator allocator;
    allocator.registerExistingName ("Audio 2");
    // The counter for Audio stands at 2 after the registration, so the bare name is skipped
    // although nobody holds it.
    EXPECT_EQ (allocator.allocateUniqueName ("Audio"), "Audio 3");
    EXPECT_EQ (allocator.allocateUniqueName ("Audio 2"), "Audio 2");

    // The rename action seeds the allocator itself.
    TrackNameAllocator seeded;
    // Marking is what makes Vox itself unavailable; registering alone would leave it free, as
    // Audio 2 is above.
    seeded.markNameUsed ("Vox");
    seeded.registerExistingName ("Vox");
    EXPECT_EQ (seeded.allocateUniqueName ("Vox"), "Vox 1");
}

TEST (TrackNameAllocator, CountersAtTheTopOfTheRangeDoNotOverflow)
{
    // The highest suffix is the largest int, so highest plus one has no value. The allocator goes
    // back to the low numbers and takes the first free one, 1 and then 2.
    TrackNameAllocator numeric (Names {"Audio", "Audio 2147483647"});
    EXPECT_EQ (numeric.allocateUniqueName ("Audio"), "Audio 1");
    EXPECT_EQ (numeric.allocateUniqueName ("Audio"), "Audio 2");

    // FXSHRXW is 2147483647 in bijective base 26.
    TrackNameAllocator alpha (Names {"Take 1", "Take 1FXSHRXW"});
    EXPECT_EQ (alpha.allocateUniqueName ("Take 1"), "Take 1A");
}

//==============================================================================
TEST (TrackNameAllocator, NumericSuffixParsing)
{
    // A numeric suffix is a space and digits worth 1 to 2147483647, after a base that is not
    // empty. Leading zeros are dropped, so 007 reads as 7, while one past the top fails instead of
    // wrapping.
    const struct
    {
        const char* name;
        bool parses;
        const char* base;
        int number;
    } rows[] = {
        {"Audio 3", true, "Audio", 3},
        {"Audio 007", true, "Audio", 7},
        {"Lead Vox 12", true, "Lead Vox", 12},
        {"Audio 2147483647", true, "Audio", 2147483647},
        {"Audio 2147483648", false, "", 0},
        {"Audio 99999999999999999999", false, "", 0},
        {"Audio 0", false, "", 0},
        {"Audio 00", false, "", 0},
        {"Audio ", false, "", 0},
        {"Audio 3a", false, "", 0},
        {"Audio -3", false, "", 0},
        {" 3", false, "", 0},
        {"Audio3", false, "", 0},
        {"", false, "", 0},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::String base;
        int number = -1;
        EXPECT_EQ (TrackNameAllocator::tryParseSuffixForBaseName (row.name, base, number), row.parses);
        if (row.parses)
        {
            EXPECT_EQ (base, row.base);
            EXPECT_EQ (number, row.number);
        }
    }
}

TEST (TrackNameAllocator, AlphaSuffixParsing)
{
    // Letters count from A = 1, in either case: AB is 1 * 26 + 2 = 28 and aaa is 676 + 26 + 1 =
    // 703. The base has to end in a digit, which is why Bus A fails, and FXSHRXX fails because it
    // is one above the largest int.
    const struct
    {
        const char* name;
        bool parses;
        const char* base;
        int index;
    } rows[] = {
        {"Take 1A", true, "Take 1", 1},
        {"Take 1z", true, "Take 1", 26},
        {"Take 1AB", true, "Take 1", 28},
        {"Take 1aaa", true, "Take 1", 703},
        {"9Q", true, "9", 17},
        {"Take 1FXSHRXW", true, "Take 1", 2147483647},
        {"Take 1FXSHRXX", false, "", 0},
        {"Take 1AAAAAAAAAAAAAAAAA", false, "", 0},
        {"Bus A", false, "", 0},
        {"Take", false, "", 0},
        {"Take 1", false, "", 0},
        {"Take 1A ", false, "", 0},
        {"", false, "", 0},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::String base;
        int index = -1;
        EXPECT_EQ (TrackNameAllocator::tryParseAlphaSuffixForNumericEndingBaseName (row.name, base, index), row.parses);
        if (row.parses)
        {
            EXPECT_EQ (base, row.base);
            EXPECT_EQ (index, row.index);
        }
    }
}

TEST (TrackNameAllocator, AlphaSuffixFromIndexIsBijectiveBase26)
{
    // There is no zero digit, so Z (26) is followed by AA (27) and ZZ (702) by AAA. Indexes below
    // 1 have no letters and give an empty text.
    const std::pair<int, const char*> rows[] = {
        {-3, ""},
        {0, ""},
        {1, "A"},
        {26, "Z"},
        {27, "AA"},
        {28, "AB"},
        {52, "AZ"},
        {53, "BA"},
        {702, "ZZ"},
        {703, "AAA"},
        {std::numeric_limits<int>::max(), "FXSHRXW"},
    };

    for (const auto& [index, letters] : rows)
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (TrackNameAllocator::alphaSuffixFromIndex (index), letters);
    }

    // Parsing the letters gives the index back.
    for (int index = 1; index < 2000; ++index)
    {
        juce::String base;
        int parsed = 0;
        // T1 supplies the digit the parser demands before the letters. The range crosses both
        // length changes, at 27 and 703.
        ASSERT_TRUE (TrackNameAllocator::tryParseAlphaSuffixForNumericEndingBaseName (
            "T1" + TrackNameAllocator::alphaSuffixFromIndex (index), base, parsed));
        ASSERT_EQ (parsed, index);
    }
}
