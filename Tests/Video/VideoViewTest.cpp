#include "Editing/SelectionManager.h"
#include "Gui/GuiTestSupport.h"
#include "Model/Edit.h"
#include "Video/Views/ShotPanel.h"
#include "Video/Views/VideoView.h"

#include <gtest/gtest.h>

namespace
{
TEST (VideoViewTest, WithoutAVideoTheViewIsBlack)
{
    Edit edit;
    SelectionManager selection (edit);
    VideoView view (edit, selection);
    view.setSize (64, 36);
    const auto image = guitest::paintIntoImage (view, juce::Colours::white);
    for (auto [x, y] : {std::pair {0, 0}, std::pair {63, 35}, std::pair {32, 18}})
        EXPECT_TRUE (guitest::pixelNear (image, x, y, juce::Colours::black)) << x << "," << y;
}
} // namespace
