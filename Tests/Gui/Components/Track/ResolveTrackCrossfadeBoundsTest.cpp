/*
 * Checks the box of a crossfade in lane pixels, worked out from the crossfade's sample span, the
 * views of its two clips and the mapper from samples to x. Each table case starts from fresh
 * views, changes them or the mapper, and expects either an exact box or none. A further test
 * covers the optional start index, which the search both reads and writes.
 */
#include "CrossfadeLaneFixture.h"

#include "Gui/Components/Track/ResolveTrackCrossfadeBounds.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace crossfadetest
{
using CrossfadeBoundsTest = CrossfadeLaneFixture;

TEST_F (CrossfadeBoundsTest, BoxIsTheSpanCutToBothBodiesBelowTheTitles)
{
    const auto top = boxTop();
    const auto bottom = boxBottom();
    // The title height is taken from a layout 40 px high, the height given to the low view below,
    // because it need not equal that of a full-height lane.
    const auto title40 = resolveClipContentLayout ({0.0f, 0.0f, 125.0f, 40.0f}).titleBounds.getHeight();
    using Box = std::optional<juce::Rectangle<float>>;

    struct Case
    {
        const char* name;
        bool narrow; // bc instead of ab
        // Changes the fixture's own views, which is why the loop builds them anew for each case.
        std::function<void (CrossfadeLaneFixture&)> change;
        std::function<ViewRangeMapper (const CrossfadeLaneFixture&)> makeMapper;
        Box expected;
    };
    const auto noChange = [] (CrossfadeLaneFixture&) {};
    const auto laneMapper = [] (const CrossfadeLaneFixture& f) { return f.mapper(); };

    // At 8 samples per pixel the wide span 1904 to 2096 gives x 238 to 262, and the narrow one
    // 2960 to 3040 gives 370 to 380. A view 2 px wide has nothing left after 1 px is cut from each
    // side. A left view starting at 300 lies past the span's end, and a mapper starting at sample
    // 2096 begins exactly where the span ends; neither leaves a box.
    const Case cases[] = {
        {"wide crossfade inside both bodies", false, noChange, laneMapper,
         juce::Rectangle<float> (238.0f, top, 24.0f, bottom - top)},
        {"narrow crossfade", true, noChange, laneMapper, juce::Rectangle<float> (370.0f, top, 10.0f, bottom - top)},
        {"span cut 1 px inside both views", false,
         [] (CrossfadeLaneFixture& f)
         {
             // The left edge comes from this view, 240 + 1 = 241, and the right edge from the
             // other, 260 - 1 = 259, so the box is 18 px wide.
             f.views[0]->setBounds (240, 0, 10, laneHeight);
             f.views[1]->setBounds (240, 0, 20, laneHeight);
         },
         laneMapper, juce::Rectangle<float> (241.0f, top, 18.0f, bottom - top)},
        {"union of a low and a full-height body", false,
         [] (CrossfadeLaneFixture& f) { f.views[0]->setBounds (125, 10, 125, 40); }, laneMapper,
         juce::Rectangle<float> (238.0f, std::min (top, 10.0f + title40 + 1.0f), 24.0f,
                                 bottom - std::min (top, 10.0f + title40 + 1.0f))},
        {"left clip without a view", false, [] (CrossfadeLaneFixture& f) { f.views.erase (f.views.begin()); },
         laneMapper, std::nullopt},
        {"left view without inner width", false,
         [] (CrossfadeLaneFixture& f) { f.views[0]->setBounds (240, 0, 2, laneHeight); }, laneMapper, std::nullopt},
        {"right view without a body below its title", false,
         [] (CrossfadeLaneFixture& f) { f.views[1]->setBounds (250, 0, 125, 2); }, laneMapper, std::nullopt},
        {"views that leave nothing of the span", false,
         [] (CrossfadeLaneFixture& f) { f.views[0]->setBounds (300, 0, 125, laneHeight); }, laneMapper, std::nullopt},
        {"crossfade scrolled out of the view", false, noChange,
         [] (const CrossfadeLaneFixture&) { return ViewRangeMapper::fromValues (2096.0, samplesPerPixel, laneWidth); },
         std::nullopt},
        {"invalid mapper", false, noChange,
         [] (const CrossfadeLaneFixture& f) { return ViewRangeMapper (f.edit, 0.0f); }, std::nullopt},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        views.clear();
        for (const auto& clip : {a, b, c})
            addView (clip);
        testCase.change (*this);

        const auto box =
            resolveTrackCrossfadeBounds (crossfade (testCase.narrow ? bc : ab), views, testCase.makeMapper (*this));
        // Stops the test on a mismatch, so that expected is not read below when it is empty.
        ASSERT_EQ (box.has_value(), testCase.expected.has_value());
        if (box.has_value())
        {
            EXPECT_FLOAT_EQ (box->getX(), testCase.expected->getX());
            EXPECT_FLOAT_EQ (box->getY(), testCase.expected->getY());
            EXPECT_FLOAT_EQ (box->getWidth(), testCase.expected->getWidth());
            EXPECT_FLOAT_EQ (box->getHeight(), testCase.expected->getHeight());
        }
    }
}
} // namespace crossfadetest

namespace crossfadetest
{
TEST_F (CrossfadeBoundsTest, SearchFromAnyStartGoesRoundTheViewsAndKeepsTheLeftView)
{
    const auto expected = resolveTrackCrossfadeBounds (crossfade (bc), views, mapper());
    ASSERT_TRUE (expected.has_value());

    // bc's views are at 1 (b) and 2 (c): a start past them, at the right one or out of range
    // still finds both.
    for (const size_t start : {size_t {0}, size_t {1}, size_t {2}, size_t {3}, size_t {99}})
    {
        SCOPED_TRACE (start);
        // The call writes the index of the left view back, so each round passes a copy. From 2 the
        // search has to wrap round to reach b at 1.
        auto searchStart = start;
        EXPECT_EQ (resolveTrackCrossfadeBounds (crossfade (bc), views, mapper(), searchStart), expected);
        EXPECT_EQ (searchStart, 1u);
    }

    // Without c's view the search fails and must leave the index alone, even though 2 is now past
    // the end of the views.
    size_t untouched = 2;
    views.erase (views.begin() + 2);
    EXPECT_FALSE (resolveTrackCrossfadeBounds (crossfade (bc), views, mapper(), untouched).has_value());
    EXPECT_EQ (untouched, 2u);
}
} // namespace crossfadetest
