#include "Automation/ParameterId.h"

#include <gtest/gtest.h>

#include <vector>

// Ids compare by their text forms without building them; the order must be exactly that of
// the texts.

namespace
{
int sign (int value)
{
    return (value > 0) - (value < 0);
}

void expectEveryPairComparesAsItsTexts (const std::vector<ParameterId>& ids)
{
    for (const auto& a : ids)
        for (const auto& b : ids)
        {
            SCOPED_TRACE (a.toString() + " vs " + b.toString());
            const auto expected = sign (a.toString().compare (b.toString()));
            EXPECT_EQ (sign (ParameterId::compareTextForms (a, b)), expected);
            EXPECT_EQ (sign (ParameterId::compareTextForm (a, b.toString())), expected);
            EXPECT_EQ (a < b, expected < 0);
            EXPECT_EQ (a == b, expected == 0);
            EXPECT_EQ (a != b, expected != 0);
        }
}
} // namespace

TEST (ParameterIdTextOrder, ComparisonsMatchTheTextFormsCodePointByCodePoint)
{
    const auto unicode = juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9"));
    // Ids that share their owner's or key's text (as a graph build's do) and ids that hold
    // equal texts of their own.
    const juce::String sharedOwner ("a");
    const juce::String sharedKey ("native.volume");
    const std::vector<ParameterId> ids = {
        {},
        ParameterId::fromTrackId (sharedOwner, sharedKey),
        ParameterId::fromTrackId (sharedOwner, "native.pan"),
        ParameterId::fromTrackId ("ab", sharedKey),
        ParameterId::fromPluginId (sharedOwner, sharedKey),
        ParameterId::fromTrackId ("a", "native.volume"),
        ParameterId::fromTrackId ("a", "native.pan"),
        ParameterId::fromTrackId ("a:b", "c"),
        ParameterId::fromTrackId ("a", "b:c"),
        ParameterId::fromTrackId ("ab", "c"),
        ParameterId::fromTrackId ("a", "bc"),
        ParameterId::fromPluginId ("a", "native.volume"),
        ParameterId (AutomationOwnerType::clip, "a", "x"),
        ParameterId (static_cast<AutomationOwnerType> (7), "a", "x"),
        ParameterId::fromPluginId (unicode, "k"),
        ParameterId::fromPluginId ("e", "k"),
        ParameterId::fromPluginId ("fx", ""),
        ParameterId::fromPluginId ("", "fx"),
    };

    expectEveryPairComparesAsItsTexts (ids);
}

// Ids of one owner type (every lookup of a graph build) compare by their bytes: where an
// owner id or a key holds characters beyond ASCII, ends inside the other, or is empty, the
// order is still that of the texts.
TEST (ParameterIdTextOrder, IdsOfOneOwnerTypeCompareAsTheirTexts)
{
    const auto accented = juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"));
    const auto beyondBmp = juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5"));
    const std::vector<ParameterId> ids = {
        ParameterId::fromTrackId ("z", "k"),
        ParameterId::fromTrackId (accented, "k"),
        ParameterId::fromTrackId (beyondBmp, "k"),
        ParameterId::fromTrackId ("a" + accented, "k"),
        ParameterId::fromTrackId ("a", accented),
        ParameterId::fromTrackId ("a", "z"),
        ParameterId::fromTrackId ("a", ""),
        ParameterId::fromTrackId ("", "a"),
        ParameterId::fromTrackId ("a9", "k"),
        ParameterId::fromTrackId ("a", "9"),
        ParameterId::fromTrackId ("track-0001", "native.send.volume.bus-2"),
        ParameterId::fromTrackId ("track-0001", "native.send.volume.bus-10"),
        ParameterId::fromTrackId ("track-00010", "native.pan"),
    };
    expectEveryPairComparesAsItsTexts (ids);
}

TEST (ParameterIdTextOrder, IdsWithTheSameTextAreTheSameParameter)
{
    // The owner id may itself contain the separator: only the texts count.
    EXPECT_EQ (ParameterId::fromTrackId ("a:b", "c"), ParameterId::fromTrackId ("a", "b:c"));
    EXPECT_NE (ParameterId::fromTrackId ("a", "c"), ParameterId::fromPluginId ("a", "c"));
}
