#include "Platform/Windows/WindowMenuBar.h"

#include <gtest/gtest.h>

// The menu bar inside a window: it sits above the content, is painted dark, can be replaced
// and removed, and once removed the model may go.

namespace
{
class TwoMenus final : public juce::MenuBarModel
{
public:
    juce::StringArray getMenuBarNames() override { return {"Project", "Settings"}; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}
};

TEST (WindowMenuBar, SitsAboveTheContentDarkAndGoesBeforeItsModel)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";

    juce::DocumentWindow window ("Menus", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    juce::Component content;
    content.setSize (400, 300);
    window.setContentNonOwned (&content, true);
    window.setVisible (true);
    const auto windowHeight = window.getHeight();

    auto first = std::make_unique<TwoMenus>();
    platform::installMenuBar (window, *first);
    auto* bar = window.getMenuBarComponent();
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (window.getHeight(), windowHeight) << "the window keeps its size";
    EXPECT_EQ (content.getY(), bar->getBottom()) << "the content takes the area below the bar";
    EXPECT_EQ (content.getHeight(), windowHeight - bar->getHeight());

    const auto image = bar->createComponentSnapshot (bar->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (bar->getWidth() - 4, 4).getARGB(), 0xff1a171cu) << "the dark bar, not the framework's";

    // Another model replaces the bar; the first may go once it is no longer shown.
    auto second = std::make_unique<TwoMenus>();
    platform::installMenuBar (window, *second);
    ASSERT_NE (window.getMenuBarComponent(), nullptr);
    EXPECT_EQ (static_cast<juce::MenuBarComponent*> (window.getMenuBarComponent())->getModel(), second.get());
    first.reset();

    platform::removeMenuBar (window);
    EXPECT_EQ (window.getMenuBarComponent(), nullptr);
    EXPECT_EQ (content.getY(), 0);
    EXPECT_EQ (content.getHeight(), windowHeight);
    platform::removeMenuBar (window);
    second.reset();
    window.clearContentComponent();
}
} // namespace
