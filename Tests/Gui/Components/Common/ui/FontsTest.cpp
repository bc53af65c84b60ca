/*
 * Checks the font helpers from both ends: the faces they produce when the embedded resources are
 * found, and the fonts they fall back to when a lookup yields nothing. Faces are compared by
 * family and style name, or by typeface pointer where the point is whether two fonts share one
 * loaded object. The resource lookup is state shared by the whole process, so the test that
 * replaces it does so through a scoped guard that puts the former lookup back.
 */
#include "Gui/Components/Common/ui/Fonts.h"

#include <gtest/gtest.h>

namespace
{
const char* noFontResource (const char*, int& size)
{
    // The size is written as well, so a caller that reads it gets 0 and not whatever its variable
    // held.
    size = 0;
    return nullptr;
}

/** Makes every resource missing for the loaders while it lives. */
struct MissingFontResources
{
    // Installing the replacement returns the lookup it displaced, which is kept for the destructor
    // to reinstate.
    MissingFontResources() : previous (Fonts::detail::setResourceLookup (&noFontResource)) {}
    ~MissingFontResources() { Fonts::detail::setResourceLookup (previous); }
    Fonts::detail::ResourceLookup previous;
};
} // namespace

TEST (Fonts, EmbeddedFacesCarryTheirFamilies)
{
    struct Case
    {
        juce::Font font;
        const char* family;
        bool bold;
    };
    const Case cases[] = {
        { Fonts::p (14.0f, Fonts::thin), "Roboto", false },
        { Fonts::p (14.0f, Fonts::regular), "Roboto", false },
        { Fonts::p (14.0f, Fonts::bold), "Roboto", true },
        { Fonts::h3 (Fonts::regular), "Roboto", false },
        { Fonts::tc (30.0f), "IBM Plex Mono", true },
        { Fonts::trackHeaderToggle (11.0f, Fonts::regular), "Nunito Sans", false },
        { Fonts::trackHeaderToggle (11.0f, Fonts::bold), "Nunito Sans", true },
    };
    for (const auto& c : cases)
    {
        auto* face = c.font.getTypefacePtr().get();
        ASSERT_NE (face, nullptr) << c.family;
        EXPECT_EQ (face->getName(), c.family);
        // Compared in both directions: a bold face under a regular weight fails just as a missing
        // bold one does.
        EXPECT_EQ (face->getStyle().containsIgnoreCase ("Bold"), c.bold) << face->getStyle();
    }
    EXPECT_EQ (Fonts::p (14.0f, Fonts::thin).getTypefacePtr()->getStyle(), "Thin");
}

TEST (Fonts, HeightsAreFontHeights)
{
    EXPECT_FLOAT_EQ (Fonts::p (14.0f, Fonts::regular).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (Fonts::h3 (Fonts::bold).getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (Fonts::tc (30.0f).getHeight(), 30.0f);
}

TEST (Fonts, PAndH3UseTheSameResourceThroughTheirOwnFaces)
{
    const auto body = Fonts::p (14.0f, Fonts::regular);
    const auto heading = Fonts::h3 (Fonts::regular);
    EXPECT_EQ (body.getTypefacePtr()->getName(), heading.getTypefacePtr()->getName());
    EXPECT_EQ (body.getTypefacePtr()->getStyle(), heading.getTypefacePtr()->getStyle());
    // Same family and style, yet two typeface objects: equal names alone would not show that each
    // helper keeps its own.
    EXPECT_NE (body.getTypefacePtr().get(), heading.getTypefacePtr().get());
}

TEST (Fonts, WeightOutsideTheEnumIsRegular)
{
    for (int weight : { -1, 3, 42 })
    {
        // The cast lets values with no enumerator through; -1, 3 and 42 must each give the very
        // face object of the regular weight.
        const auto font = Fonts::p (12.0f, (Fonts::Weight) weight);
        EXPECT_EQ (font.getTypefacePtr().get(), Fonts::p (12.0f, Fonts::regular).getTypefacePtr().get()) << weight;
    }
}

TEST (Fonts, LaterCallsShareTheLoadedFace)
{
    // Height belongs to the font and not to the face, so sizes 10 and 20 point at one typeface.
    EXPECT_EQ (Fonts::tc (10.0f).getTypefacePtr().get(), Fonts::tc (20.0f).getTypefacePtr().get());
}

TEST (Fonts, MissingResourcesFallBack)
{
    // Must stay alive for the whole test. The loaders have to ask the lookup on each call, since
    // faces loaded by earlier tests would otherwise hide the missing resources.
    const MissingFontResources missing;
    EXPECT_EQ (Fonts::loadRobotoTypeface (Fonts::regular), nullptr);
    EXPECT_EQ (Fonts::loadTimecodeTypeface(), nullptr);
    EXPECT_EQ (Fonts::loadTrackHeaderToggleTypeface(), nullptr);

    // Without the timecode face: p (30, bold).
    EXPECT_EQ (Fonts::detail::timecodeFontFrom (nullptr, 30.0f), Fonts::p (30.0f, Fonts::bold));
    // Without Nunito: p (11, bold), with no second bold flag.
    EXPECT_EQ (Fonts::detail::trackHeaderToggleFontFrom (nullptr, nullptr, 11.0f, Fonts::bold), Fonts::p (11.0f, Fonts::bold));

    // Without a Roboto face: the default font, bold only for weight bold (a thin face falls
    // back to plain).
    struct Case
    {
        Fonts::Weight weight;
        bool bold;
    };
    for (const auto c : { Case { Fonts::thin, false }, Case { Fonts::regular, false }, Case { Fonts::bold, true } })
    {
        const auto font = Fonts::detail::fontFromTypeface (nullptr, 13.0f, c.weight);
        EXPECT_EQ (font.isBold(), c.bold);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
    }
}

// Run after the fallback test in the same process, this also depends on the guard having restored
// the real lookup.
TEST (Fonts, LoadersFindEveryFace)
{
    EXPECT_NE (Fonts::loadRobotoTypeface (Fonts::thin), nullptr);
    EXPECT_NE (Fonts::loadRobotoTypeface (Fonts::bold), nullptr);
    EXPECT_NE (Fonts::loadTimecodeTypeface(), nullptr);
    EXPECT_NE (Fonts::loadTrackHeaderToggleTypeface(), nullptr);
    EXPECT_NE (Fonts::loadTrackHeaderToggleBoldTypeface(), nullptr);
}
