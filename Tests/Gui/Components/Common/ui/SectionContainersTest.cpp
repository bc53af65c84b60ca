/*
 * Tests two titled containers, checking the rectangles they compute for header and content and the
 * pixels they paint. Both reserve room for a title only when one is set, and inset their content
 * by 4 px. The rectangles follow the current size and title, so the tests change one of them and
 * ask again. Small sizes have to yield empty areas, never negative ones.
 */
#include "Gui/Components/Common/ui/PrimaryContainer.h"
#include "Gui/Components/Common/ui/SecondaryContainer.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace section_containers_test
{
// Painted behind the containers; unlike the fill, line and accent colours checked below, so an
// unpainted pixel stands out.
const juce::Colour base { 0xff000000 };
const juce::Colour accent { 0xffd7a256 };

TEST (PrimaryContainer, HeaderAndContentRectangles)
{
    PrimaryContainer container (nullptr);
    container.setBounds (0, 0, 200, 100);
    EXPECT_TRUE (container.getHeaderBounds().isEmpty());
    EXPECT_EQ (container.getContainerBounds(), juce::Rectangle<int> (4, 4, 192, 92));

    container.setTitle ("Inspector");
    EXPECT_EQ (container.getHeaderBounds(), juce::Rectangle<int> (0, 0, 200, 32));
    // The content starts 4 px under the 32 px header, and its height is 100 - 32 - 8 = 60.
    EXPECT_EQ (container.getContainerBounds(), juce::Rectangle<int> (4, 36, 192, 60));

    container.setSize (200, 20); // shorter than a header
    EXPECT_EQ (container.getHeaderBounds(), juce::Rectangle<int> (0, 0, 200, 20));
    EXPECT_EQ (container.getContainerBounds().getHeight(), 0);

    // Insets of 4 on each side would leave 6 - 8 = -2 by 5 - 8 = -3, and both become 0. The corner
    // still moves to (14, 24).
    EXPECT_EQ (PrimaryContainer::getContentBounds ({ 10, 20, 6, 5 }, false), juce::Rectangle<int> (14, 24, 0, 0));
}

TEST (PrimaryContainer, PaintsTheAccentBarOnlyWithATitle)
{
    PrimaryContainer container (nullptr);
    container.setBounds (0, 0, 200, 100);
    auto image = guitest::paintIntoImage (container, base);
    // Both points are probed again once a title is set; before that they show the plain fill.
    EXPECT_TRUE (guitest::pixelNear (image, 7, 16, juce::Colour (0xff1a171c)));
    EXPECT_TRUE (guitest::pixelNear (image, 100, 32, juce::Colour (0xff1a171c))) << "no header line";

    container.setTitle ("Sends");
    image = guitest::paintIntoImage (container, base);
    EXPECT_TRUE (guitest::pixelNear (image, 7, 16, accent)) << "accent bar at x 7, centred on the header";
    EXPECT_TRUE (guitest::pixelNear (image, 100, 32, juce::Colour (0xff2a262e), 12)) << "header line";
}

TEST (PrimaryContainer, BorderAndHeaderLineCoverOnePixelAtFullColour)
{
    PrimaryContainer container (nullptr);
    container.setBounds (0, 0, 200, 100);
    container.setTitle ("Sends");
    const auto image = guitest::paintIntoImage (container, base);
    const juce::Colour fill (0xff1a171c), border (0xff453f4a), line (0xff2a262e);
    EXPECT_TRUE (guitest::pixelNear (image, 0, 60, border)) << "left border";
    EXPECT_TRUE (guitest::pixelNear (image, 1, 60, fill));
    EXPECT_TRUE (guitest::pixelNear (image, 199, 60, border)) << "right border";
    EXPECT_TRUE (guitest::pixelNear (image, 100, 99, border)) << "bottom border";
    EXPECT_TRUE (guitest::pixelNear (image, 100, 31, fill));
    // The line is the first row below the header, which covers rows 0 to 31, and lies in the gap
    // before the content at 36.
    EXPECT_TRUE (guitest::pixelNear (image, 100, 32, line)) << "header line";
    EXPECT_TRUE (guitest::pixelNear (image, 100, 33, fill));
}

TEST (PrimaryContainer, AccessoryIsAddedOnceAndAnEarlierOneStays)
{
    PrimaryContainer container (nullptr);
    juce::Component first, second;
    container.setHeaderAccessoryComponent (&first);
    // Setting the same component twice must not add a second child.
    container.setHeaderAccessoryComponent (&first);
    EXPECT_EQ (container.getNumChildComponents(), 1);
    EXPECT_TRUE (first.isVisible());
    container.setHeaderAccessoryComponent (&second);
    EXPECT_EQ (container.getNumChildComponents(), 2);
    EXPECT_EQ (container.getHeaderAccessoryComponent(), &second);
    // Clears the stored accessory but removes no child, so a caller that swaps accessories has to
    // take the old one out itself.
    container.setHeaderAccessoryComponent (nullptr);
    EXPECT_EQ (container.getHeaderAccessoryComponent(), nullptr);
    EXPECT_EQ (container.getNumChildComponents(), 2);
}

TEST (SecondaryContainer, TitleAndContainerRectangles)
{
    SecondaryContainer card (nullptr);
    card.setBounds (0, 0, 150, 60);
    EXPECT_TRUE (card.getTitleBounds().isEmpty());
    EXPECT_EQ (card.getContainerBounds(), juce::Rectangle<int> (4, 4, 142, 52));

    card.setTitle ("Volume and pan");
    // The title band runs to the right edge, 150 - 4 = 146, while the container keeps its inset
    // there and starts at 4 + 16 + 4 = 24.
    EXPECT_EQ (card.getTitleBounds(), juce::Rectangle<int> (4, 4, 146, 16));
    EXPECT_EQ (card.getContainerBounds(), juce::Rectangle<int> (4, 24, 142, 32));

    card.setTitleInsets (-3, 10); // negative insets become 0; the container does not move
    EXPECT_EQ (card.getTitleBounds(), juce::Rectangle<int> (0, 10, 150, 16));
    EXPECT_EQ (card.getContainerBounds(), juce::Rectangle<int> (4, 24, 142, 32));

    card.setSize (150, 14); // the title band shrinks with a short card
    // At 14 px high, the container's top stops at 14 - 4 = 10 with no height, and the title, still
    // inset by 10, keeps 14 - 10 = 4 rows.
    EXPECT_EQ (card.getContainerBounds(), juce::Rectangle<int> (4, 10, 142, 0));
    EXPECT_EQ (card.getTitleBounds().getHeight(), 4);

    card.setSize (150, 60);
    EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (card, base), 75, 50, juce::Colour (0xff252129)));
}
} // namespace section_containers_test
