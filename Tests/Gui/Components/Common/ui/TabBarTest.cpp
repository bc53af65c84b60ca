/*
 * Drives a tab bar with synthesised mouse events and checks its layout, selection, hover and
 * painting. The fixture gives the bar a 600 by 30 area and four tabs, and its callback logs each
 * reported id together with the selection the bar shows at that moment. Tests take their click
 * points from the bar's current tab bounds, so they follow whatever widths the labels produce.
 */
#include "Gui/Components/Common/ui/TabBar.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace tab_bar_test
{
const juce::Colour accent { 0xffd7a256 };

struct TabBarTest : ::testing::Test
{
    TabBarTest()
    {
        bar.setBounds (0, 0, 600, 30);
        bar.setOnTabClicked ([this] (int id) {
            // The selection is already the clicked tab when the owner hears of it.
            clicked.add (id);
            selectedDuringCallback.add (bar.getSelectedTabId());
        });
        // Set after the callback is installed, so a notification sent by the initial selection
        // would land in the log and fail the silent-selection test.
        bar.setTabs ({ { 1, "Interface" }, { 2, "Transport" }, { 3, "Editing" }, { 4, "Mixing" } });
    }
    juce::Point<float> centreOf (int index) const { return bar.getTabBounds()[(size_t) index].getCentre().toFloat(); }
    void click (juce::Point<float> p) { bar.mouseDown (guitest::mouseEvent (bar, p, guitest::left)); }
    void move (juce::Point<float> p) { bar.mouseMove (guitest::mouseEvent (bar, p, guitest::none)); }

    TabBar bar;
    juce::Array<int> clicked, selectedDuringCallback;
};

TEST_F (TabBarTest, TabsTouchAndTakeTheirLabelWidthPlusPadding)
{
    const auto bounds = bar.getTabBounds();
    ASSERT_EQ (bounds.size(), 4u);
    EXPECT_EQ (bounds[0].getX(), 0);
    for (size_t i = 0; i < bounds.size(); ++i)
    {
        if (i > 0)
            EXPECT_EQ (bounds[i].getX(), bounds[i - 1].getRight()) << "no gaps";
        EXPECT_EQ (bounds[i].getHeight(), 30);
    }
    const int labelWidth = (int) std::ceil (juce::Font (14.0f).getStringWidthFloat ("Interface"));
    EXPECT_EQ (bounds[0].getWidth(), labelWidth + 24);
    // Only the second argument enters the width, once per side: 2 * 4 = 8. The 99 leaves it
    // unchanged.
    bar.setPadding (99, 4);
    EXPECT_EQ (bar.getTabBounds()[0].getWidth(), labelWidth + 8);
}

TEST_F (TabBarTest, SetTabsSelectsTheFirstSilentlyAndKeepsAnExistingSelection)
{
    EXPECT_EQ (bar.getSelectedTabId(), 1);
    EXPECT_TRUE (clicked.isEmpty());
    bar.setSelectedTab (3);
    bar.setTabs ({ { 7, "Device" } });
    EXPECT_EQ (bar.getSelectedTabId(), 3); // kept even though no tab has it
}

TEST_F (TabBarTest, ClicksSelectThenReportAndTheSelectedTabOrEmptySpaceDoNothing)
{
    click (centreOf (0));
    click ({ 590.0f, 10.0f }); // right of the last tab
    EXPECT_TRUE (clicked.isEmpty());
    click (centreOf (2));
    EXPECT_EQ (clicked, juce::Array<int> ({ 3 }));
    EXPECT_EQ (selectedDuringCallback, juce::Array<int> ({ 3 }));

    // A tab with id -1 takes no selection when clicked: the selection stays 3 and the log keeps
    // its one earlier entry.
    bar.setTabs ({ { -1, "Unselectable" }, { 5, "Five" } });
    click (centreOf (0));
    EXPECT_EQ (bar.getSelectedTabId(), 3);
    EXPECT_EQ (clicked.size(), 1);
}

TEST_F (TabBarTest, HoverFollowsTheMouseAcrossNeighboursAndClearsOnExit)
{
    // The right edge is exclusive: the last pixel before it still belongs to tab 2, and the edge
    // itself is already the first pixel of tab 3.
    const auto boundary = bar.getTabBounds()[1].getRight();
    move ({ (float) boundary - 1.0f, 10.0f });
    EXPECT_EQ (bar.getHoveredTabId(), 2);
    move ({ (float) boundary, 10.0f });
    EXPECT_EQ (bar.getHoveredTabId(), 3);
    bar.mouseExit (guitest::mouseEvent (bar, { 700.0f, 10.0f }, guitest::none));
    EXPECT_EQ (bar.getHoveredTabId(), -1);
}

TEST_F (TabBarTest, UnderlinesOnlyTheSelectedTab)
{
    auto underlineUnder = [&] (const juce::Image& image, int index) {
        return guitest::pixelNear (image, bar.getTabBounds()[(size_t) index].getCentreX(), 28, accent);
    };
    auto image = guitest::paintIntoImage (bar);
    EXPECT_TRUE (underlineUnder (image, 0));
    EXPECT_FALSE (underlineUnder (image, 1));
    EXPECT_EQ (image.getPixelAt (bar.getTabBounds()[1].getX() + 2, 5).getAlpha(), 0) << "transparent background";

    // No tab has id 42, so the selection is valid but nothing is underlined.
    bar.setSelectedTab (42);
    image = guitest::paintIntoImage (bar);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (underlineUnder (image, i)) << i;
}
} // namespace tab_bar_test
