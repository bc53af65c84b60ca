/*
 * Checks the arithmetic that moves a horizontal view, given in samples, so that a range keeps a
 * pixel margin from both edges. computeViewStart is fed plain numbers and returns the new start,
 * so no component is needed.
 */
#include "Gui/Components/Track/ViewAutoScroller.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace viewautoscrollertest
{
struct Case
{
    const char* what;
    // Views and range ends are in samples, the width is in pixels. The ends a and b may come in
    // either order.
    int64_t viewStart, viewEnd;
    float width;
    int64_t a, b;
    int64_t expected;
};

// A 10 px margin on a view of 1000 samples over 100 px: 10 samples per pixel, margin 100.
TEST (ViewAutoScroller, MovesTheViewOnlyAsFarAsTheMarginNeeds)
{
    const ViewAutoScroller scroller (10.0f);
    // The low end needs start = low - 100, so 1050 gives 950; the high end needs start = high +
    // 100 - 1000, so 1950 gives 1050. The result is kept at 0 or above. A view without a positive
    // width or length has no scale, so its start comes back unchanged.
    const std::vector<Case> cases {
        {"range well inside", 1000, 2000, 100.0f, 1200, 1800, 1000},
        {"range touching both margins exactly", 1000, 2000, 100.0f, 1100, 1900, 1000},
        {"low end inside the left margin", 1000, 2000, 100.0f, 1050, 1500, 950},
        {"ends given in reverse order", 1000, 2000, 100.0f, 1500, 1050, 950},
        {"low end far left stops at 0", 1000, 2000, 100.0f, 50, 1500, 0},
        {"high end inside the right margin", 1000, 2000, 100.0f, 1500, 1950, 1050},
        {"high end far right", 1000, 2000, 100.0f, 1500, 5000, 4100},
        {"both margins crossed: the left one wins", 1000, 2000, 100.0f, 1050, 1990, 950},
        {"zero width", 1000, 2000, 0.0f, 0, 5000, 1000},
        {"negative width", 1000, 2000, -5.0f, 0, 5000, 1000},
        {"empty view", 1000, 1000, 100.0f, 0, 5000, 1000},
        {"reversed view", 2000, 1000, 100.0f, 0, 5000, 2000},
        {"a negative start inside the margins is raised to 0", -500, 500, 100.0f, -300, 300, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (scroller.computeViewStart (c.viewStart, c.viewEnd, c.width, c.a, c.b), c.expected) << c.what;
}

TEST (ViewAutoScroller, MarginIsRoundedToWholeSamples)
{
    // 2.5 samples per pixel and a 3 px margin: round (7.5) = 8 samples.
    const ViewAutoScroller scroller (3.0f);
    // 107 - 8 = 99, whereas a margin of 7 would have left the view at 100. On the right, 343 + 8 =
    // 351 passes the end 350 by one sample, so the start moves to 101.
    EXPECT_EQ (scroller.computeViewStart (100, 350, 100.0f, 107, 200), 99);
    EXPECT_EQ (scroller.computeViewStart (100, 350, 100.0f, 108, 200), 100);
    EXPECT_EQ (scroller.computeViewStart (100, 350, 100.0f, 200, 343), 101);
}
} // namespace viewautoscrollertest
