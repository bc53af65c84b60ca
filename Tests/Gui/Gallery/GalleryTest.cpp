#include "GalleryComponent.h"
#include "WidgetGalleryPage.h"

#include "Gui/Components/Common/ui/ContextualMenuBuilder.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace
{
using guitest::screenshotFolder;
using guitest::writePng;

/** Distinct colours in a coarse sample of the image: a blank or failed paint has one or two. */
size_t distinctColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size();
}
/** Shows the page (owned by the window) until it has painted, then writes its snapshot
    into the screenshot folder and checks that it holds a picture; with alsoAt2x, a second
    snapshot at twice the scale beside it ("-2x"). */
template <typename Page>
void showAndWriteScreenshot (juce::DocumentWindow& window, Page* page, const char* fileName, bool alsoAt2x)
{
    window.setContentOwned (page, true);
    window.setUsingNativeTitleBar (true);
    window.setTopLeftPosition (20, 20);
    window.setVisible (true);

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page->getPaintCount() > 0; }, std::chrono::seconds (20)))
        << "the window was never painted";

    const auto image = page->createComponentSnapshot (page->getLocalBounds());
    const auto file = screenshotFolder().getChildFile (fileName);
    ASSERT_TRUE (writePng (image, file)) << file.getFullPathName();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_GT (file.getSize(), 10000);
    EXPECT_GT (distinctColours (image), 50u);

    if (! alsoAt2x)
        return;
    // The same at twice the scale, as on a high-density screen.
    const auto doubled = page->createComponentSnapshot (page->getLocalBounds(), true, 2.0f);
    EXPECT_EQ (doubled.getWidth(), image.getWidth() * 2);
    ASSERT_TRUE (writePng (doubled, screenshotFolder().getChildFile (juce::File::createFileWithoutCheckingPath (fileName)
                                                                          .getFileNameWithoutExtension()
                                                                      + "-2x.png")));
}
} // namespace

TEST (Gallery, OpensInARealWindowAndWritesItsScreenshot)
{
    juce::DocumentWindow window ("Brindlemoor interface gallery", juce::Colours::black, 0);
    showAndWriteScreenshot (window, new GalleryComponent(), "gallery.png", true);
    if (HasFatalFailure())
        return;

    // The dark popup menu, shown beside the gallery.
    ContextualMenuModel model;
    using Item = ContextualMenuModel::Item;
    model.items = { { Item::item, 1, "Solo", true, {} },
                    { Item::item, 2, "Mute", true, {} },
                    { Item::separator, 0, {}, true, {} },
                    { Item::item, 3, "Delete Track", false, {} },
                    { Item::submenu, 0, "Colour", true, { { Item::item, 4, "Dialogue", true, {} } } } };
    // Menus of earlier tests in this process may still be closing: let them go first.
    test::runPostedMessages();
    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::Component*> before;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        before.add (desktop.getComponent (i));

    int result = -1;
    ContextualMenuBuilder::showAtMouseAsync (model, [&] (int chosen) { result = chosen; });
    // The framework closes a menu shortly after it finds no window of this process focused,
    // which on a display without a window manager can be at once: the snapshot is taken the
    // moment the menu is on screen, before any more messages run.
    juce::Image menuImage;
    ASSERT_TRUE (test::pumpMessagesUntil ([&] {
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); ! before.contains (c) && c->isVisible() && c->getWidth() > 20)
                menuImage = c->createComponentSnapshot (c->getLocalBounds());
        return menuImage.isValid();
    })) << "the menu never appeared";
    EXPECT_GT (distinctColours (menuImage), 2u);
    ASSERT_TRUE (writePng (menuImage, screenshotFolder().getChildFile ("menu.png")));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return result != -1; }));
}

TEST (Gallery, FrameworkDrawnTextUsesTheApplicationsFace)
{
    const auto faceOf = [] (const juce::Font& font) { return font.getTypefacePtr()->getName(); };
    {
        WidgetGalleryPage page;
        EXPECT_EQ (faceOf (juce::Font (14.0f)), "Roboto") << "the default font, which tabs and toggles draw with";
        int editors = 0;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
            if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
            {
                EXPECT_EQ (faceOf (editor->getFont()), "Roboto") << editor->getText();
                ++editors;
            }
            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (page);
        EXPECT_GT (editors, 0);
    }
    EXPECT_NE (faceOf (juce::Font (14.0f)), "Roboto") << "the framework's own default comes back";
}

TEST (Gallery, WidgetPageOpensInARealWindowAndWritesItsScreenshot)
{
    juce::DocumentWindow window ("Brindlemoor widget kit", juce::Colours::black, 0);
    showAndWriteScreenshot (window, new WidgetGalleryPage(), "gallery-widgets.png", true);
}
